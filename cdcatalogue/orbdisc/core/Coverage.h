#pragma once
// Which sheets a scene covers. The checks once laid grids over the sheets and the
// scene whose points met, as text rounded to hundredths of a degree, where they share
// ground; but the grids also meet along an edge that a sheet only touches, and can
// step over a thin overlap, so a sheet counts as covered by the one coverage rule that
// the sheet index and the CD component follow too (cdcatalogue/core/SheetCoverage.h):
// it overlaps the extent of the scene's four corners by at least 0.01 degree both
// ways. The 1:250,000 check tests every sheet of the two-character prefixes of the
// sheets that hold a scene corner or are covered; the 1:50,000 check tests the sheets
// whose first three characters are a 1:250,000 result.
#include "CatalogueDb.h"
#include "cdcatalogue/core/SheetCoverage.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbdisc {

// The scene's extent (bottom to top, left to right) and its top-left latitude.
struct CoverageScene {
    double bottom = 0, left = 0, topLeftLat = 0, top = 0, right = 0;
    double height() const { return topLeftLat - bottom; }
};

// Form2's four corners (left top, right top, left bottom, right bottom) as the scene
// the checks work on: the extent of all four; nothing when one is not finite.
std::optional<CoverageScene> coverageScene(const cdcatalogue::GeoPoint (&corners)[4]);

struct SheetRect {
    double bottom = 0, left = 0, top = 0, right = 0;
};

struct GridStep {
    double lat = 0, lon = 0;
};

// "##.00 ##.00": latitude, a blank, longitude.
std::string gridPointText(double latitude, double longitude);
// The same point as one number: two points have equal keys exactly when their texts
// are equal. The checks compare keys, which is the text comparison made fast.
using GridKey = long long;
std::optional<GridKey> gridPointKey(double latitude, double longitude);

// Latitudes from the bottom by repeated addition of 0.1 while not above the top; for
// each, longitudes left + an offset summed by repeated addition of 0.01 while not
// beyond the right edge. As texts, in that order.
std::vector<std::string> sheetGrid(const SheetRect& sheet);

// The scene grid's step by the scene height: 1:250,000: 0.02 for 1 <= h <= 1.1, else
// 0.01; 1:50,000: 0.05 for h > 3, 0.01 for h < 1, 0.02 for 1 <= h <= 1.1, 0.01 for
// 1.1 < h < 1.2, 0.01 by 0.02 (latitude by longitude) for h >= 1.2.
GridStep sceneStep250(double height);
GridStep sceneStep50(double height);

// Scene grids beyond this many points are refused (a scene is a degree or two).
inline constexpr double kMaxSceneGridPoints = 2'000'000;

// From (bottom, left) to (top, right), latitude outer, longitude inner, each summed by
// repeated addition of its step; the keys sorted. Nothing when the grid would exceed
// kMaxSceneGridPoints or a value is not finite.
std::optional<std::vector<GridKey>> sceneGrid(const CoverageScene& scene, GridStep step);
// The same points as texts, sorted by character code.
std::optional<std::vector<std::string>> sceneGridTexts(const CoverageScene& scene, GridStep step);

// The halving search over a sorted list: low 0, high the number of entries, middle
// the integer part of (low + high) / 2.
template <typename T, typename Key>
bool halvingSearch(const std::vector<T>& sorted, const Key& key) {
    std::size_t low = 0;
    std::size_t high = sorted.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (sorted[middle] == key) return true;
        if (sorted[middle] < key)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// How many points of the sheet's grid the sorted grid of the scene holds. Sheet points
// farther than 0.01 degree from the scene's rectangle cannot round onto a scene point
// and are not looked up.
int coveredPoints(const SheetRect& sheet, const CoverageScene& scene, const std::vector<GridKey>& sortedSceneGrid);

// The sheet's rectangle by the coverage window's reading of its packed degree texts;
// nothing for a row without a name or with a corner that does not read.
std::optional<SheetRect> coverageRect(const SheetRecord& row);

// Whether the scene (bottom to top, left to right) covers the sheet, by the one rule.
bool covered(const SheetRect& sheet, const CoverageScene& scene);

// The sorted, distinct two-character prefixes of the 1:250,000 sheets that hold one of
// the scene points (bottom, left), (top-left latitude, left), (top-left latitude,
// right), (bottom, right), bounds included, or that the scene covers.
std::vector<std::string> candidatePrefixes(const CoverageScene& scene, const std::vector<SheetRecord>& soi250);

enum class CoverageStatus { Ok, SceneTooLarge };

struct CoverageResult {
    CoverageStatus status = CoverageStatus::Ok;
    std::vector<std::string> sheets;  // in the order found
};

using CoverageProgress = std::function<void(int percent)>;

// The 1:250,000 check: every sheet of a candidate prefix that the scene covers.
CoverageResult check250(const CoverageScene& scene, const std::vector<SheetRecord>& soi250,
                        const CoverageProgress& progress = {});
// The 1:50,000 check: for every key (a 1:250,000 result), every sheet whose first three
// characters, trimmed, equal it that the scene covers.
CoverageResult check50(const CoverageScene& scene, const std::vector<std::string>& keys,
                       const std::vector<SheetRecord>& soi50, const CoverageProgress& progress = {});

}  // namespace orbdisc
