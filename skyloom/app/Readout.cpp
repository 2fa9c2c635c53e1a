/*
 * Builds the status-bar read-out strings through printf-style formatting. IsGeoreferenced decides
 * which coordinate form CoordinateText writes, and ValuesText chooses between the label, the three
 * raw band values and the rendered levels.
 */
#include "Readout.h"

#include "skyloom/enhance/NumericCells.h"

#include <cmath>
#include <cstdio>

namespace sky::readout {

namespace {

template <class... A>
std::string Format(const char* fmt, A... args) {
    char text[256];
    // A result longer than 255 characters is cut off by snprintf.
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

}  // namespace

bool IsGeoreferenced(const std::string& extension, int units, double topLeftX) {
    // Both comparisons are case-sensitive.
    if (extension == "mrz") return units == 1 || topLeftX != 0.0;
    return extension == "tif";
}

std::string CoordinateText(bool georeferenced, int coordMode, int x, int y, const MapFrame& f) {
    if (!georeferenced) return Format("X : %d Y : %d", x, y);
    if (coordMode == kCoordsGeocoded) {
        const double mapX = x * f.pixelSizeX + f.originX;
        // Map Y falls as rows go down: originY 4000000, pixelSizeY 30 and y 2 give 3999940.
        const double mapY = f.originY - y * f.pixelSizeY;
        return Format("X : %lf  Y : %lf", mapX, mapY);
    }
    return Format("X : %d  Y : %d", x, y);
}

std::string ValuesText(const std::string& label, bool rawOn, bool enhancedOn, bool integers, const PixelValues& v) {
    if (enhancedOn) return Format("R: %3d  G: %3d  B: %3d", v.shown[0], v.shown[1], v.shown[2]);
    if (!rawOn) return label;
    std::string text;
    for (int c = 0; c < 3; ++c)
        text += (c ? "  " : "") + std::to_string(v.bands[c]) + ": " + numvals::RawText(v.raw[c], integers);
    return text;
}

}  // namespace sky::readout
