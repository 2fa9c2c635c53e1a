#pragma once
// Save As of the image view: the document's GeoTIFF (8-bit samples, three bands
// chosen through the band map) or Z9 image copied into a new ".mrz" file of a
// 5000-byte header and band-interleaved-by-line pixels. The source is only read; the
// target is written beside its place and replaces it only when complete.
#include "tessmark/core/TessmarkState.h"

#include <array>
#include <optional>
#include <string>

namespace tessmark {

namespace msg {
inline constexpr const char* kSaveAsFilter = "(*.mrz)|*.mrz|(*.*)|*.*|";
inline constexpr const char* kNotConverted = "R %d C %d Not Converted";
inline constexpr const char* kSaved = "Saved";
inline constexpr const char* kSavingCatch = "Saving in catch";
// Our own: a band sent to a target the ".mrz" file does not have.
inline constexpr const char* kSaveBandTarget = "Band %1 is mapped to band %2; the saved file has bands 1 to 3.";
}  // namespace msg

using SaveAsHeaderBytes = std::array<char, 5000>;

// Where a georeferenced source lies: its upper-left corner and pixel sizes in map units.
struct SaveAsGeoref {
    double upperLeftX = 0.0, upperLeftY = 0.0;
    double pixelSizeX = 1.0, pixelSizeY = 1.0;
};

// The header: rows, columns, bands, interleave 1, the data type (1: bytes, 2: 16-bit
// samples), two integers 0, the extension and version texts, and the bits per sample
// (so the suite's reader scales the samples right); "METER" and six zeros at 101; five
// zeros at 201. Every other byte is 0. With a georeference the block at 101 holds the
// map geometry as the suite's reader reads it instead (units, corners, centre, pixel
// and line positions, pixel sizes), which runs past byte 200.
SaveAsHeaderBytes SaveAsHeader(int rows, int cols, int bands, int dataType,
                               const std::optional<SaveAsGeoref>& georef = std::nullopt);

// 1 when the file was written; 0 when the band map was cancelled or the copy failed
// (the failure was shown, nothing was left behind). The GeoTIFF's first three bands go
// where the band map sends them; its further bands follow as bands 4, 5, ... so that
// every band the header names holds its samples; a tie point with a pixel scale
// becomes the header's map geometry.
int SaveTiffAsMrz(const TessmarkState& state, const std::string& source, const std::string& target);
int SaveZ9AsMrz(const std::string& source, const std::string& target);

enum class SaveAsSource { Other, Tiff, Z9 };
// The whole command: the save dialog, ".mrz" appended when missing, the overwrite
// question, then the copy of the document's kind (nothing for other kinds).
int SaveImageAsMrz(const TessmarkState& state, const std::string& imagePath, SaveAsSource kind);

}  // namespace tessmark
