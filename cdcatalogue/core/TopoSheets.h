#pragma once
// Which states and topographic sheets a scene falls into, from the scene's corners and
// the three tables of the sheet database, by the one coverage rule of SheetCoverage.h.
// Each table is read whole and every row tested here; a null corner never matches.
#include "cdcatalogue/core/SheetCoverage.h"
#include "cdcatalogue/core/SheetIndex.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cdcatalogue {

// The texts of a corner's latitude and longitude boxes.
struct CornerBoxTexts {
    std::string_view lat, lon;
};

// The scene the component searches: the extent of the top-left and bottom-right
// corners, read from their box texts by their leading numbers, and of the further
// corners given; all 0 when a text of the first two is empty.
Extent componentScene(CornerBoxTexts topLeft, CornerBoxTexts bottomRight, std::span<const GeoPoint> others = {});

// A row's rectangle (NaN where a corner is null).
Extent rowRect(const SheetRow& row);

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

// States, then 1:250,000 sheets, then 1:50,000 sheets that the scene covers, from the
// sheet database at the path, opened read-only.
TopoSheetLists FindTopoSheets(const std::string& databasePath, const Extent& scene);

}  // namespace cdcatalogue
