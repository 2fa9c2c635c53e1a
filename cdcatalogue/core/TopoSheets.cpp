#include "TopoSheets.h"

#include "CdFiles.h"
#include "DegreeText.h"

#include <algorithm>

namespace cdcatalogue {

namespace {

constexpr double kInward = 0.01;

struct LatLon {
    double lat, lon;
};

bool strictlyInside(const SheetRow& row, LatLon p) {
    return row.bllat < p.lat && p.lat < row.trlat && row.bllon < p.lon && p.lon < row.trlon;
}

// Touching along an edge or at a corner is not sharing area.
bool sharesArea(const SceneBounds& s, const SheetRow& row) {
    return row.bllat < s.top && row.trlat > s.bottom && row.bllon < s.right && row.trlon > s.left;
}

bool withinScene(const SceneBounds& scene, LatLon p) {
    return scene.bottom <= p.lat && p.lat <= scene.top && scene.left <= p.lon && p.lon <= scene.right;
}

// One table read whole into the list; false when the search must stop.
template <typename Match>
bool collect(SheetIndex& index, SheetTable table, const SceneBounds& scene, Match matches,
             std::vector<std::string>& names) {
    const SheetRows rows = index.allRows(table);
    if (!rows.ok() || rows.rows.empty()) return false;
    for (const SheetRow& row : rows.rows) {
        if (!matches(scene, row)) continue;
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

SceneBounds sceneBounds(std::string_view topLeftLat, std::string_view bottomRightLat, std::string_view topLeftLon,
                        std::string_view bottomRightLon) {
    if (topLeftLat.empty() || bottomRightLat.empty() || topLeftLon.empty() || bottomRightLon.empty()) return {};
    return {leadingNumber(topLeftLat), leadingNumber(bottomRightLat), leadingNumber(topLeftLon),
            leadingNumber(bottomRightLon)};
}

bool stateMatches(const SceneBounds& s, const SheetRow& row) {
    return s.bottom < row.trlat && s.top > row.bllat && s.left < row.trlon && s.right > row.bllon;
}

bool sheet250Matches(const SceneBounds& s, const SheetRow& row) {
    const LatLon corners[] = {{s.bottom + kInward, s.left + kInward},
                              {s.bottom + kInward, s.right - kInward},
                              {s.top - kInward, s.right - kInward},
                              {s.top - kInward, s.left + kInward}};
    return std::any_of(std::begin(corners), std::end(corners), [&](LatLon p) { return strictlyInside(row, p); }) ||
           sharesArea(s, row);
}

bool sheet50Matches(const SceneBounds& s, const SheetRow& row) {
    const LatLon corners[] = {{row.bllat + kInward, row.bllon + kInward},
                              {row.trlat - kInward, row.bllon + kInward},
                              {row.trlat - kInward, row.trlon - kInward},
                              {row.bllat + kInward, row.trlon - kInward}};
    return std::any_of(std::begin(corners), std::end(corners), [&](LatLon p) { return withinScene(s, p); }) ||
           sharesArea(s, row);
}

void sortListNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return lessInNameOrder(a, b); });
}

TopoSheetLists FindTopoSheets(const std::string& databasePath, const SceneBounds& scene) {
    TopoSheetLists lists;
    SheetIndex index;
    if (!index.open(databasePath)) return lists;
    lists.databaseOpened = true;
    lists.complete = collect(index, SheetTable::States, scene, stateMatches, lists.states) &&
                     collect(index, SheetTable::Soi250, scene, sheet250Matches, lists.sheets250) &&
                     collect(index, SheetTable::Soi50, scene, sheet50Matches, lists.sheets50);
    return lists;
}

}  // namespace cdcatalogue
