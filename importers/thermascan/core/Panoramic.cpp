/*
 * Builds the table that resamples a scan line to equal ground spacing. CumulativeDistances steps
 * through the scan angles from one swath edge. It turns each angle into an earth-centred point
 * with GroundPoint and sums the straight-line distances between neighbouring points.
 * BuildPanoramicTable splits the total into output columns of equal spacing. For each output
 * column it picks the first sample whose running distance reaches that column's distance.
 * IsDescendingPass reads the pass direction from one character of a file name.
 */
#include "Panoramic.h"

#include <algorithm>
#include <cmath>

namespace thermascan {

GroundXyz GroundPoint(const PanoramicParameters& p, double a, double b, double h) {
    const double r = p.earthRadius;
    const double s = std::sin(b);
    const double gamma = std::asin((h + r) * s / r);
    const double e = p.pi - (p.pi - gamma) - b;  // central angle
    const double phi = std::atan(std::sin(a) / (std::cos(a) * s));
    return {r * std::sin(phi) * std::sin(e), r * std::cos(e), r * std::cos(phi) * std::sin(e)};
}

namespace {

double Distance(const GroundXyz& p, const GroundXyz& q) {
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// Ground distance from the swath edge to every sample; the entry after the last
// holds the whole swath.
std::vector<float> CumulativeDistances(const PanoramicParameters& p) {
    const int n = p.samples;
    const double k = p.pi / 180.0;
    const double edge = p.largestScanAngle * k;
    const double along = p.alongTrackAngle * k;
    // The n samples span -edge to +edge in n - 1 intervals; for example, 2048 samples at 55.4
    // degrees give 110.8 / 2047, about 0.054 degrees a step.
    const double step = (2.0 * p.largestScanAngle / (n - 1)) * k;
    std::vector<float> c(std::size_t(n) + 1, 0.0f);
    GroundXyz point = GroundPoint(p, along, edge, p.altitude);
    GroundXyz previous = point;
    float total = 0, kept = 0;
    double first = 0, last = 0;
    bool keptSet = false;
    for (int i = 1; i < n; ++i) {
        // The samples on both sides of the nadir mirror onto one side: the step that
        // crosses it is left out here and its neighbour's length added at the end.
        if (i >= 2 && point.z < first && !keptSet) {
            kept = float(last);
            keptSet = true;
        } else {
            point = GroundPoint(p, along, std::fabs(edge - i * step), p.altitude);
        }
        const double d = Distance(point, previous);
        if (i == 1) first = d;
        total += float(d);
        c[i] = total;
        previous = point;
        last = d;
    }
    // Only an even sample count adds the stored step back into the total.
    if (n % 2 == 0) total += kept;
    c[n] = total;
    return c;
}

}  // namespace

PanoramicBuild BuildPanoramicTable(const PanoramicParameters& p) {
    // Accepts 2 to 4999 samples and a positive pixel size; the negated test also refuses a NaN
    // size.
    if (p.samples < 2 || p.samples >= kDistanceEntries || !(p.pixelSize > 0))
        return {std::nullopt, " param (km/pixel) too small: integer overflow \n"};
    const std::vector<float> c = CumulativeDistances(p);
    const float total = c[p.samples];
    // For example, a 2900 km swath at 1.1 km gives 2636.36 + 1.5, and the width becomes
    // int(2638.86) = 2638.
    const double columns = total / p.pixelSize + 1.5;
    // Refuses 32768 or more columns, and NaN; a width of at least 2 keeps the divisor of spacing
    // nonzero.
    if (!(columns < 32768.0) || !(columns + 1.0 >= 2.0))
        return {std::nullopt, " param (km/pixel) too small: integer overflow \n"};
    const int width = int(columns + 1.0);
    const float spacing = total / float(width - 1);
    PanoramicTable table;
    table.columns.assign(std::size_t(width), 1);
    int start = 0;
    const int last = std::min(p.samples, kDistanceEntries - 1);
    for (int j = 1; j < width; ++j) {
        const float target = float(j) * spacing;
        int i = start;
        while (i <= last && c[std::size_t(i)] < target) ++i;
        if (i > last) {  // rounding left the target past the last distance
            table.columns[j] = table.columns[j - 1];
            continue;
        }
        table.columns[j] = i;
        start = std::max(i - 1, 0);
    }
    // The last output column always takes the last input sample, whatever the rounding gave.
    table.columns[width - 1] = p.samples;
    return {table, {}};
}

bool IsDescendingPass(const std::string& path) {
    if (path.size() < 5) return false;
    const char c = path[path.size() - 5];
    return c == 'd' || c == 'D';
}

}  // namespace thermascan
