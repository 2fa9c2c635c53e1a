/*
 * Decides which topographic sheets a scene covers, and lays out grid points for sheets and scenes.
 * coverageScene turns four corners into a CoverageScene. candidatePrefixes picks the two-character
 * prefixes of soi250 sheets the scene touches. checkKeys then tests each sheet whose trimmed name
 * starts with a key, using coverageRect and covered. sheetGrid and sceneGrid lay points as text or
 * as integer keys, and coveredPoints counts sheet points found in a sorted scene grid by
 * halvingSearch. usable and kMaxSceneGridPoints bound every walk.
 */
#include "Coverage.h"

#include "PackedDegrees.h"
#include "cdcatalogue/core/DegreeText.h"
#include "cdcatalogue/core/HeaderFields.h"
#include "cdcatalogue/core/TopoSheets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orbdisc {

namespace {

// Coordinates beyond this are no scene or sheet on the earth; they also keep the
// repeated additions moving.
constexpr double kMaxDegrees = 1000;

bool usable(double v) {
    // NaN and infinities fail std::isfinite, so they are refused along with out-of-range values.
    return std::isfinite(v) && std::fabs(v) <= kMaxDegrees;
}

// Trimmed first characters of a sheet name, as the checks compare them.
std::string keyOf(std::string_view name, std::size_t count) {
    // For example, keyOf("47 A", 3) takes "47 " and trims it to "47".
    return cdcatalogue::trimmedText(name.substr(0, std::min(count, name.size())));
}

bool holdsPoint(const SheetRect& r, double latitude, double longitude) {
    // Bounds are inclusive, and the rectangle is assumed to have bottom at most top and left at
    // most right.
    return r.bottom <= latitude && latitude <= r.top && r.left <= longitude && longitude <= r.right;
}

// Walks the sheet's grid as sheetGrid lays it, handing each point to the visitor;
// latitudes for which wantRow is false are passed without walking their longitudes,
// and a row ends once the visitor answers false.
template <typename WantRow, typename Visit>
void walkSheetGrid(const SheetRect& sheet, WantRow wantRow, Visit visit) {
    // Latitudes step by 0.1 through repeated addition. Each longitude is recomputed as left plus a
    // running offset stepped by 0.01.
    if (!usable(sheet.bottom) || !usable(sheet.top) || !usable(sheet.left) || !usable(sheet.right)) return;
    for (double lat = sheet.bottom; lat <= sheet.top; lat += 0.1) {
        if (!wantRow(lat)) continue;
        double offset = 0;
        for (double lon = sheet.left; lon <= sheet.right; offset += 0.01, lon = sheet.left + offset)
            if (!visit(lat, lon)) break;
    }
}

// Whether the scene's grid at this step is one the checks take on.
bool gridFits(const CoverageScene& scene, GridStep step) {
    if (!usable(scene.bottom) || !usable(scene.top) || !usable(scene.left) || !usable(scene.right)) return false;
    // The span divided by the step, floored, plus two, gives an upper bound on the points per
    // axis, and zero for an inverted span. For example, a span of 1.0 at step 0.02 gives 52.
    const double rows = std::max(0.0, std::floor((scene.top - scene.bottom) / step.lat) + 2);
    const double cols = std::max(0.0, std::floor((scene.right - scene.left) / step.lon) + 2);
    return rows * cols <= kMaxSceneGridPoints;
}

// Tests the rows of each key in turn, sheets of the same key in the table's order.
CoverageResult checkKeys(const CoverageScene& scene, GridStep step, const std::vector<std::string>& keys,
                         std::size_t keyLength, const std::vector<SheetRecord>& rows, const CoverageProgress& progress) {
    // An oversized scene returns SceneTooLarge before any sheet is tested.
    if (!gridFits(scene, step)) return {CoverageStatus::SceneTooLarge, {}};
    CoverageResult result;
    for (const auto& key : keys) {
        const std::string wanted = cdcatalogue::trimmedText(key);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            const SheetRecord& row = rows[j];
            if (!row.sheet || keyOf(*row.sheet, keyLength) != wanted) continue;
            // Progress is the row's position as a percentage of the table; row 50 of 200 reports
            // 25. It is reported only for rows whose key matches.
            if (progress) progress(static_cast<int>(100 * j / rows.size()));
            const auto rect = coverageRect(row);
            if (rect && covered(*rect, scene)) result.sheets.push_back(*row.sheet);
        }
    }
    return result;
}

}  // namespace

std::string gridPointText(double latitude, double longitude) {
    return cdcatalogue::formatHundredths(latitude).value_or("") + " " +
           cdcatalogue::formatHundredths(longitude).value_or("");
}

// The key is latitude hundredths times 2^20 plus longitude hundredths shifted up by 2^19. Sorting
// keys therefore orders by latitude, then longitude. For example, 12.34 and 77.50 give 1234 ×
// 1048576 + 532038 = 1294474822.
std::optional<GridKey> gridPointKey(double latitude, double longitude) {
    // Hundredths of up to kMaxDegrees each: the longitude's fits below 2^20.
    constexpr GridKey kSpan = GridKey(1) << 20;
    const auto lat = cdcatalogue::hundredthsOf(latitude);
    const auto lon = cdcatalogue::hundredthsOf(longitude);
    // The 2^19 limit on each value keeps the longitude part between 0 and 2^20, so two points
    // share a key only when both hundredths match.
    if (!lat || !lon || std::llabs(*lat) >= kSpan / 2 || std::llabs(*lon) >= kSpan / 2) return std::nullopt;
    return *lat * kSpan + (*lon + kSpan / 2);
}

std::vector<std::string> sheetGrid(const SheetRect& sheet) {
    std::vector<std::string> points;
    walkSheetGrid(
        sheet, [](double) { return true; },
        [&](double lat, double lon) {
            points.push_back(gridPointText(lat, lon));
            return true;
        });
    return points;
}

GridStep sceneStep250(double h) {
    // Only heights from 1 to 1.1 inclusive use the coarser 0.02 step.
    if (h >= 1 && h <= 1.1) return {0.02, 0.02};
    return {0.01, 0.01};
}

// For example, a height of 2 gives {0.01, 0.02}, 1.05 gives 0.02 on both axes, 1.15 gives 0.01,
// and anything above 3 gives 0.05.
GridStep sceneStep50(double h) {
    if (h > 3) return {0.05, 0.05};
    if (h < 1) return {0.01, 0.01};
    if (h <= 1.1) return {0.02, 0.02};
    if (h < 1.2) return {0.01, 0.01};
    return {0.01, 0.02};
}

// Walks the scene's grid, refusing one beyond kMaxSceneGridPoints.
template <typename Visit>
bool walkSceneGrid(const CoverageScene& scene, GridStep step, Visit visit) {
    if (!usable(scene.bottom) || !usable(scene.top) || !usable(scene.left) || !usable(scene.right)) return false;
    const double rows = std::max(0.0, std::floor((scene.top - scene.bottom) / step.lat) + 2);
    const double cols = std::max(0.0, std::floor((scene.right - scene.left) / step.lon) + 2);
    if (rows * cols > kMaxSceneGridPoints) return false;
    // Both axes step by repeated addition, starting from the bottom-left corner.
    for (double lat = scene.bottom; lat <= scene.top; lat += step.lat)
        for (double lon = scene.left; lon <= scene.right; lon += step.lon) visit(lat, lon);
    return true;
}

std::optional<std::vector<GridKey>> sceneGrid(const CoverageScene& scene, GridStep step) {
    std::vector<GridKey> keys;
    if (!walkSceneGrid(scene, step, [&](double lat, double lon) { keys.push_back(*gridPointKey(lat, lon)); }))
        return std::nullopt;
    // The keys are sorted so that coveredPoints can search them with halvingSearch.
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::optional<std::vector<std::string>> sceneGridTexts(const CoverageScene& scene, GridStep step) {
    std::vector<std::string> points;
    if (!walkSceneGrid(scene, step, [&](double lat, double lon) { points.push_back(gridPointText(lat, lon)); }))
        return std::nullopt;
    // Texts are sorted as strings, not by their numeric value.
    std::sort(points.begin(), points.end());
    return points;
}

// The scene grid must already be sorted.
int coveredPoints(const SheetRect& sheet, const CoverageScene& scene, const std::vector<GridKey>& sortedSceneGrid) {
    constexpr double kNear = 0.01;
    // The scene bounds are normalised and widened by 0.01. Sheet rows outside that band of
    // latitude are skipped whole.
    const double south = std::min(scene.bottom, scene.top) - kNear, north = std::max(scene.bottom, scene.top) + kNear;
    const double west = std::min(scene.left, scene.right) - kNear, east = std::max(scene.left, scene.right) + kNear;
    int count = 0;
    walkSheetGrid(
        sheet, [&](double lat) { return south <= lat && lat <= north; },
        [&](double lat, double lon) {
            // Past the east bound the rest of the row cannot count, so the row ends. Points west
            // of the bound are passed over without ending it.
            if (lon > east) return false;
            const auto key = gridPointKey(lat, lon);
            if (lon >= west && key && halvingSearch(sortedSceneGrid, *key)) ++count;
            return true;
        });
    return count;
}

std::optional<SheetRect> coverageRect(const SheetRecord& row) {
    // A missing name or corner, or a corner text that does not convert, gives nothing.
    if (!row.sheet || !row.bottomLat || !row.leftLon || !row.topLat || !row.rightLon) return std::nullopt;
    const auto bottom = DMS_DD(*row.bottomLat);
    const auto left = DMS_DD(*row.leftLon);
    const auto top = DMS_DD(*row.topLat);
    const auto right = DMS_DD(*row.rightLon);
    if (!bottom || !left || !top || !right) return std::nullopt;
    return SheetRect{*bottom, *left, *top, *right};
}

bool covered(const SheetRect& sheet, const CoverageScene& scene) {
    // The scene's corners are put in order first, so a scene with swapped edges is tested the same
    // way.
    const double south = std::min(scene.bottom, scene.top), north = std::max(scene.bottom, scene.top);
    const double west = std::min(scene.left, scene.right), east = std::max(scene.left, scene.right);
    return cdcatalogue::covers({south, north, west, east}, {sheet.bottom, sheet.top, sheet.left, sheet.right});
}

std::optional<CoverageScene> coverageScene(const cdcatalogue::GeoPoint (&corners)[4]) {
    const auto extent = cdcatalogue::sceneExtent(corners);
    if (!extent) return std::nullopt;
    // topLeftLat keeps the first corner's own latitude; the other bounds come from the extent.
    return CoverageScene{extent->south, extent->west, corners[0].lat, extent->north, extent->east};
}

std::vector<std::string> candidatePrefixes(const CoverageScene& scene, const std::vector<SheetRecord>& soi250) {
    // These are the points treated as the scene's four corners. The upper two use topLeftLat, not
    // top.
    const double points[4][2] = {{scene.bottom, scene.left},
                                 {scene.topLeftLat, scene.left},
                                 {scene.topLeftLat, scene.right},
                                 {scene.bottom, scene.right}};
    std::vector<std::string> sheets;
    for (const auto& p : points)
        for (const auto& row : soi250)
            if (const auto rect = coverageRect(row); rect && holdsPoint(*rect, p[0], p[1])) sheets.push_back(*row.sheet);
    // A sheet that the scene covers but that holds none of its corners is tested too,
    // or its prefix could go untried.
    for (const auto& row : soi250)
        if (const auto rect = coverageRect(row); rect && covered(*rect, scene)) sheets.push_back(*row.sheet);
    // Prefixes are gathered in the sorted order of sheet names, keeping the first occurrence of
    // each. For example, "47A", "47B" and "48C" give "47" and "48".
    cdcatalogue::sortListNames(sheets);
    std::vector<std::string> prefixes;
    for (const auto& sheet : sheets) {
        std::string prefix = sheet.substr(0, std::min<std::size_t>(2, sheet.size()));
        if (std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end()) prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

CoverageResult check250(const CoverageScene& scene, const std::vector<SheetRecord>& soi250,
                        const CoverageProgress& progress) {
    // The soi250 check uses two-character keys, with the step chosen from the scene's height.
    return checkKeys(scene, sceneStep250(scene.height()), candidatePrefixes(scene, soi250), 2, soi250, progress);
}

CoverageResult check50(const CoverageScene& scene, const std::vector<std::string>& keys,
                       const std::vector<SheetRecord>& soi50, const CoverageProgress& progress) {
    // The soi50 check uses three-character keys supplied by the caller, and its own step table.
    return checkKeys(scene, sceneStep50(scene.height()), keys, 3, soi50, progress);
}

}  // namespace orbdisc
