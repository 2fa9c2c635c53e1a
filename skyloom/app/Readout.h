#pragma once
// Status-bar read-out of the overview: the coordinates of an image pixel (pane 1) and
// the band values under it (pane 2).
#include "raster/core/TiffSamples.h"

#include <cstdint>
#include <string>

namespace sky::readout {

constexpr int kCoordsImage = 11024;
constexpr int kCoordsGeocoded = 11025;

// An ".mrz" image with map units or a map origin, or any "tif" image (exact extension).
bool IsGeoreferenced(const std::string& extension, int units, double topLeftX);

struct MapFrame {
    double originX = 0.0, originY = 0.0;
    double pixelSizeX = 0.0, pixelSizeY = 0.0;
};

// "X : %lf  Y : %lf" (map), "X : %d  Y : %d" (georeferenced, image mode) or
// "X : %d Y : %d" (not georeferenced).
std::string CoordinateText(bool georeferenced, int coordMode, int x, int y, const MapFrame& frame);

struct PixelValues {
    int bands[3] = {1, 2, 3};        // 1-based band numbers of red, green, blue
    double raw[3] = {0.0, 0.0, 0.0};  // values of the pixel's three channels
    int shown[3] = {0, 0, 0};        // red, green, blue of the rendered pixel
};

// The label alone, or the raw values ("%d: %3d" for integer samples, exactly;
// "%d: %f" for reals), or the rendered levels; the rendered levels win when both
// switches are on.
std::string ValuesText(const std::string& label, bool rawOn, bool enhancedOn, bool integers, const PixelValues& v);

// The value a read-out shows for an entry of the value rows: the exact 32-bit integer
// sample kept beside it (raster::ExactWord; a null `exact` when none is) while the row
// still holds that sample, else the row's own value.
inline double ReadoutValue(float row, const std::uint32_t* exact, bool isSigned) {
    if (!exact) return row;
    const double v = raster::ExactValue(*exact, isSigned);
    return static_cast<float>(v) == row ? v : row;
}

}  // namespace sky::readout
