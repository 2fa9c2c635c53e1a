/*
 * Applies the coverage rule. sceneExtent bounds the corners. coverageBand shrinks that rectangle
 * by the margin and rounds each edge through its 15-digit text. covers tests a rectangle against
 * that band with meetsBand.
 */
#include "SheetCoverage.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cdcatalogue {

namespace {

// The value the decimal text of the band would carry.
double asDecimalText(double value) {
    const std::string text = decimalText(value);
    double back = value;
    // If parsing fails, back keeps the unrounded value.
    std::from_chars(text.data(), text.data() + text.size(), back);
    return back;
}

}  // namespace

std::string decimalText(double value) {
    char buffer[40];
    // General format with precision 15 drops trailing zeros, so 20.01 is written "20.01".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

std::optional<Extent> sceneExtent(std::span<const GeoPoint> corners) {
    if (corners.empty()) return std::nullopt;
    // Starting from the first corner avoids any sentinel value.
    Extent e{corners.front().lat, corners.front().lat, corners.front().lon, corners.front().lon};
    for (const GeoPoint& p : corners) {
        if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) return std::nullopt;
        e.south = std::min(e.south, p.lat);
        e.north = std::max(e.north, p.lat);
        e.west = std::min(e.west, p.lon);
        e.east = std::max(e.east, p.lon);
    }
    return e;
}

Extent coverageBand(const Extent& s) {
    // A scene from 20.0 to 21.5 latitude gives a band from 20.01 to 21.49.
    return {asDecimalText(s.south + kCoverageMargin), asDecimalText(s.north - kCoverageMargin),
            asDecimalText(s.west + kCoverageMargin), asDecimalText(s.east - kCoverageMargin)};
}

bool meetsBand(const Extent& band, const Extent& r) {
    // Any NaN edge makes a comparison false, so such a rectangle never meets the band.
    return band.south <= r.north && band.north >= r.south && band.west <= r.east && band.east >= r.west;
}

bool covers(const Extent& scene, const Extent& rect) {
    return meetsBand(coverageBand(scene), rect);
}

}  // namespace cdcatalogue
