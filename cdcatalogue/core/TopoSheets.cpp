/*
 * Finds the states and sheets a scene covers. FindTopoSheets opens the sheet index, then collect
 * reads the states, 1:250,000 and 1:50,000 tables in that order and tests each row's rectangle
 * against the band derived from the scene. The && chain stops at the first table that fails,
 * leaving the later lists empty and complete false.
 */
#include "TopoSheets.h"

#include "CdFiles.h"
#include "DegreeText.h"

#include <algorithm>
#include <vector>

namespace cdcatalogue {

namespace {

// One table read whole into the list; false when the search must stop.
bool collect(SheetIndex& index, SheetTable table, const Extent& scene, std::vector<std::string>& names) {
    const SheetRows rows = index.allRows(table);
    if (!rows.ok() || rows.rows.empty()) return false;
    const Extent band = coverageBand(scene);
    for (const SheetRow& row : rows.rows) {
        if (!meetsBand(band, rowRect(row))) continue;
        // A matching row without a name ends the search, but the names gathered so far are still
        // sorted.
        if (!row.name) {
            sortListNames(names);
            return false;
        }
        names.push_back(*row.name);
    }
    sortListNames(names);
    return true;
}

}  // namespace

Extent componentScene(CornerBoxTexts topLeft, CornerBoxTexts bottomRight, std::span<const GeoPoint> others) {
    for (std::string_view text : {topLeft.lat, topLeft.lon, bottomRight.lat, bottomRight.lon})
        if (text.empty()) return {};
    // leadingNumber reads only the number at the start of a box's text, so "12.5N" gives 12.5.
    std::vector<GeoPoint> corners{{leadingNumber(topLeft.lat), leadingNumber(topLeft.lon)},
                                  {leadingNumber(bottomRight.lat), leadingNumber(bottomRight.lon)}};
    corners.insert(corners.end(), others.begin(), others.end());
    // When no extent can be formed from the corners, the result is a default Extent, the same as
    // for an empty text.
    return sceneExtent(corners).value_or(Extent{});
}

Extent rowRect(const SheetRow& row) {
    return {row.bllat, row.trlat, row.bllon, row.trlon};
}

void sortListNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lessInNameOrder(a, b); });
}

TopoSheetLists FindTopoSheets(const std::string& databasePath, const Extent& scene) {
    TopoSheetLists lists;
    SheetIndex index;
    if (!index.open(databasePath)) return lists;
    lists.databaseOpened = true;
    lists.complete = collect(index, SheetTable::States, scene, lists.states) &&
                     collect(index, SheetTable::Soi250, scene, lists.sheets250) &&
                     collect(index, SheetTable::Soi50, scene, lists.sheets50);
    return lists;
}

}  // namespace cdcatalogue
