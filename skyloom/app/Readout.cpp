#include "Readout.h"

#include <cmath>
#include <cstdio>

namespace sky::readout {

namespace {

template <class... A>
std::string Format(const char* fmt, A... args) {
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// A value cut to an integer; values that no int holds read as 0.
int CutToInt(float v) {
    if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) return 0;
    return static_cast<int>(v);
}

}  // namespace

bool IsGeoreferenced(const std::string& extension, int units, double topLeftX) {
    if (extension == "mrz") return units == 1 || topLeftX != 0.0;
    return extension == "tif";
}

std::string CoordinateText(bool georeferenced, int coordMode, int x, int y, const MapFrame& f) {
    if (!georeferenced) return Format("X : %d Y : %d", x, y);
    if (coordMode == kCoordsGeocoded) {
        const double mapX = x * f.pixelSizeX + f.originX;
        const double mapY = f.originY - y * f.pixelSizeY;
        return Format("X : %lf  Y : %lf", mapX, mapY);
    }
    return Format("X : %d  Y : %d", x, y);
}

std::string ValuesText(const std::string& label, bool rawOn, bool enhancedOn, int bits, const PixelValues& v) {
    if (enhancedOn) return Format("R: %3d  G: %3d  B: %3d", v.shown[0], v.shown[1], v.shown[2]);
    if (!rawOn) return label;
    if (bits <= 16)
        return Format("%d: %3d  %d: %3d  %d: %3d", v.bands[0], CutToInt(v.raw[0]), v.bands[1], CutToInt(v.raw[1]),
                      v.bands[2], CutToInt(v.raw[2]));
    return Format("%d: %f  %d: %f  %d: %f", v.bands[0], double(v.raw[0]), v.bands[1], double(v.raw[1]), v.bands[2],
                  double(v.raw[2]));
}

}  // namespace sky::readout
