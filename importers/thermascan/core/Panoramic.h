#pragma once
// Panoramic correction of a scan line: the ground distance of every scan-angle
// sample, and the table that picks an input column for every output column of equal
// ground spacing.
#include <optional>
#include <string>
#include <vector>

namespace thermascan {

struct PanoramicParameters {
    double altitude = 833.0;       // km
    double largestScanAngle = 55.4;  // degrees
    double pixelSize = 1.1;        // km, output
    double alongTrackAngle = 0.0;  // degrees
    int samples = 2048;            // per scan
    double earthRadius = 6378.388;  // km
    double pi = 3.1411593;         // the value the table was built with
};

struct GroundXyz {
    double x = 0, y = 0, z = 0;
};

// Earth-centred position of the ground point seen at along-track angle a and scan
// angle b (radians) from altitude h (km).
GroundXyz GroundPoint(const PanoramicParameters& p, double a, double b, double h);

// The search of the cumulative distances looks at most this many entries.
constexpr int kDistanceEntries = 5000;

struct PanoramicTable {
    std::vector<int> columns;  // 1-based input column of every output column
    int width() const { return int(columns.size()); }
};

// The table, or the reason the parameters are refused.
struct PanoramicBuild {
    std::optional<PanoramicTable> table;
    std::string refusal;
};
PanoramicBuild BuildPanoramicTable(const PanoramicParameters& p);

// The character before ".tif" (five from the end of the path) is 'd' or 'D'.
bool IsDescendingPass(const std::string& path);

}  // namespace thermascan
