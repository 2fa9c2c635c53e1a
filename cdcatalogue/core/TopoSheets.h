#pragma once
// Which states and topographic sheets a scene falls into, from the scene's top-left
// and bottom-right corners and the three tables of the sheet database. Each table is
// read whole and every row tested here; a comparison with a null corner is false.
#include "cdcatalogue/core/SheetIndex.h"

#include <string>
#include <string_view>
#include <vector>

namespace cdcatalogue {

struct SceneBounds {
    double top = 0, bottom = 0, left = 0, right = 0;
};

// The leading numbers of the four corner texts (top = top-left latitude, bottom =
// bottom-right latitude, left = top-left longitude, right = bottom-right longitude);
// all four 0 when any text is empty.
SceneBounds sceneBounds(std::string_view topLeftLat, std::string_view bottomRightLat, std::string_view topLeftLon,
                        std::string_view bottomRightLon);

// A state overlaps the scene, edges excluded.
bool stateMatches(const SceneBounds& scene, const SheetRow& row);
// A 1:250,000 sheet holds, strictly inside, one of the scene's corners moved 0.01
// degree toward the scene's inside, or shares area with the scene (a sheet inside a
// larger scene, or across its edge between two corners).
bool sheet250Matches(const SceneBounds& scene, const SheetRow& row);
// A 1:50,000 sheet has one of its corners, moved 0.01 degree toward the sheet's
// inside, within the scene, edges included, or shares area with the scene (a sheet
// larger than the scene). A sheet that only touches the scene matches neither way.
bool sheet50Matches(const SceneBounds& scene, const SheetRow& row);

// The names as sorted list boxes show them: case folded first, then byte order.
void sortListNames(std::vector<std::string>& names);

struct TopoSheetLists {
    std::vector<std::string> states;     // sorted
    std::vector<std::string> sheets250;  // sorted
    std::vector<std::string> sheets50;   // sorted
    // False when the search stopped: the database could not be opened, a table was
    // missing, unreadable or empty, or a matching row had no name. The lists hold
    // what was found before.
    bool complete = false;
    bool databaseOpened = false;  // false: the database could not be opened at all
};

// States, then 1:250,000 sheets, then 1:50,000 sheets, from the sheet database at the
// path, opened read-only.
TopoSheetLists FindTopoSheets(const std::string& databasePath, const SceneBounds& scene);

}  // namespace cdcatalogue
