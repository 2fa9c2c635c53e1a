#pragma once
// The rules of the sheet index window without its widgets: reading the typed extent,
// the query band, the order check, and where the answers go in the grids.
#include "cdcatalogue/core/SheetCoverage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gridlocus {

inline constexpr const char* kExtentsNotProper = "Extents Are Not Proper";
inline constexpr const char* kLatitudeNotProper = "Lattitude Extents Are Not Proper";
inline constexpr const char* kLongitudeNotProper = "Longitude Extents Are Not Proper";
inline constexpr const char* kDatabaseMissing = "Error Database does not exist";
inline constexpr const char* kNoStates = "Lat Long Extents are not available in DataBase for States";
inline constexpr const char* kNo250Sheets = " Lat Long Extents are not available in DataBase for 250,000 Sheets";
inline constexpr const char* kNo50Sheets = " Lat Long Extents are not available in DataBase for 50,000 Sheets";

// An extent box's text as a number: a leading minus (south, west), digits with at most
// one full stop and at least one digit. Empty text, a lone sign or full stop, a second
// full stop, or any other character: nothing.
std::optional<double> parseExtentText(std::string_view text);

// The decimals an extent box takes, and the converter shows for copying into one.
inline constexpr int kExtentDecimals = 5;

struct TypedExtent {
    double blLat, trLat, blLon, trLon;
};

// The band the queries ask for: the coverage band of the typed extent (the extent
// shrunk by 0.01 degree on every side, so that sheets touching it only along an edge
// stay out), the one rule by which the CD component and the catalogue list sheets too.
using QueryExtent = cdcatalogue::Extent;
QueryExtent queryExtent(const TypedExtent& typed);

// The shortest decimal text of at most 15 significant digits ("20.01", "16.02").
using cdcatalogue::decimalText;

enum class ExtentOrder { Proper, LatitudeReversed, LongitudeReversed };
// Latitudes first: the top-right value must be greater than the bottom-left one.
ExtentOrder checkExtentOrder(const TypedExtent& typed);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double value);

struct GridCell {
    int row, col;
};

// Sheet grids: ten names a column under the fixed row.
GridCell sheetCell(int k);
// The column count for n names: raised to n / 10 + 1 (halves to even) when n > 10,
// never lowered.
int sheetColumnCount(int current, int n);
// Columns made 650 twips wide: those that receive names and the one after the last
// full column where the grid has it.
std::vector<int> sheetColumnsToWiden(int n, int columnCount);

// The states grid: five names a row under the fixed row.
GridCell stateCell(int k);
// The row count for n names: raised to n / 5 + 2 (halves to even) when n > 5, never
// lowered.
int stateRowCount(int current, int n);
// Rows made 350 twips high: those that receive names and the one after the last full
// row where the grid has it.
std::vector<int> stateRowsToHeighten(int n, int rowCount);

}  // namespace gridlocus
