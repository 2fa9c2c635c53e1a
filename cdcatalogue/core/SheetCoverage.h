#pragma once
// The one rule by which every reader of the sheets decides what a scene covers: the
// sheet index for the extent a user types, the CD component and the catalogue's
// coverage checks for a scene's corners. A scene's extent is the smallest rectangle
// that holds all its corners (a scene lies tilted on the sheets, so no two corners
// give it alone). A state or sheet is covered when it overlaps that extent by at least
// kCoverageMargin degree in latitude and in longitude: one that only touches the
// extent along an edge, or overlaps it by less, is not.
#include <optional>
#include <span>
#include <string>

namespace cdcatalogue {

struct GeoPoint {
    double lat = 0, lon = 0;
};

// Decimal degrees, south <= north and west <= east for a proper rectangle.
struct Extent {
    double south = 0, north = 0, west = 0, east = 0;
};

inline constexpr double kCoverageMargin = 0.01;

// The smallest rectangle holding the points; nothing for no points or a value that is
// not finite.
std::optional<Extent> sceneExtent(std::span<const GeoPoint> corners);

// The extent shrunk by the margin on every side: what a covered rectangle must meet.
// Each value is the number its shortest decimal text of at most 15 significant digits
// stands for, so that the band written into a query's text is the band compared here.
Extent coverageBand(const Extent& scene);

// Whether the rectangle meets the band, edges included; false for a NaN (null) corner.
bool meetsBand(const Extent& band, const Extent& rect);

// The rule: the rectangle meets the scene's coverage band.
bool covers(const Extent& scene, const Extent& rect);

// The shortest decimal text of at most 15 significant digits ("20.01", "16.02").
std::string decimalText(double value);

}  // namespace cdcatalogue
