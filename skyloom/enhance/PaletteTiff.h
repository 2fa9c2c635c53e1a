#pragma once
// GeoTIFFs that carry a colour table as their colour map: the open image itself made
// a palette image ("To Image"), and one band of an image written as a one-band palette
// GeoTIFF ("Save As", from strips or tiles). Outputs inherit the source's tags and
// keys and are written beside the destination, replacing it only when complete.
#include "raster/core/TiffRows.h"
#include "skyloom/enhance/ColourTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class IProgress;
}

namespace colour {

// Red, green and blue runs of a TIFF colour map, levels scaled to 0..65535 (x 257).
struct ColourMap {
    std::array<std::vector<std::uint16_t>, 3> channel;
    std::size_t Entries() const { return channel[0].size(); }
};

// The table's 256 shown levels.
ColourMap MapOf(const ColourTable& table);

// The value range whose 256 classes the table colours (the colour ramp).
struct ValueClasses {
    double min = 0.0;
    double max = 0.0;
};
// A map for samples of `bits` bits (signed or not): each of the 2^bits entries takes
// the colour of its value's class.
ColourMap ClassMapOf(const ColourTable& table, int bits, bool isSigned, const ValueClasses& classes);

// The colour map of the GeoTIFF at `path` into the table: maps of 8-bit levels as
// they are, maps scaled to 0..65535 (x 257, x 256) back to their levels; entries
// beyond a short map stay. False after a message when the file has no colour map.
bool ReadColourMap(const std::string& path, ColourTable& table);

// Every row of an open source (plane after plane) to `write`, which writes it, under
// the progress window "Saving to tif format ...."; a write that fails stops the walk.
enum class Outcome { Done, ReadFailed, WriteFailed };
using RowWrite = std::function<bool(int plane, std::uint32_t row, const std::uint8_t* samples)>;
Outcome CopyRows(TIFF* in, const raster::TiffLayout& layout, platform::IProgress* progress, const RowWrite& write);

// Messages of the writers.
inline constexpr const char* kMsgTiles = "Not implemented for tiles in this version";
inline constexpr const char* kMsgNoPalette = "Colour maps can be written for integer samples of up to 16 bits only";

// The image at `path`, strips only, keeps every sample and takes the table as its
// colour map: Photometric 3 (palette) for one band, else 1. A tiled image is refused
// with kMsgTiles and nothing is written. 1 written, -1 not.
int WritePaletteImage(const std::string& path, const ColourTable& table, platform::IProgress* progress);

// Band `band` (from 0) of the source as a one-band palette GeoTIFF at `destination`,
// strips or tiles as the source is organised. Samples of more than 8 bits need the
// value classes; floating-point and 32-bit samples are refused. With tellTiles set, a
// tiled source is written after kMsgTiles. 1 written, -1 not.
int WritePaletteBand(const std::string& source, const std::string& destination, int band, const ColourTable& table,
                     const std::optional<ValueClasses>& classes, platform::IProgress* progress,
                     bool tellTiles = false);

}  // namespace colour
