/*
 * Checks the window's pure rules one function at a time against tables of worked cases. The rules
 * covered are extent text parsing, the query band and its decimal text, and the corner order. They
 * also include where names land in the sheet and state grids and how those grids grow. The last
 * group is the degrees-minutes-seconds checks and formatting the converter uses. Failures print
 * the inputs, so the row that broke can be found.
 */
#include "cdcatalogue/gridlocus/DmsRules.h"
#include "cdcatalogue/gridlocus/GridlocusRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace gridlocus;

TEST(ExtentText, ASignDigitsAndOnePointAreNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Only a leading minus, digits and one point are read. Blanks, exponents and a plus sign are
    // refused even though stod would take them, and a trailing point reads as the whole number.
    const Case cases[] = {
        {"0", 0.0},    {"78.55", 78.55}, {"12.", 12.0},       {".5", 0.5},          {"020", 20.0},
        {"", {}},      {".", {}},        {"1.2.3", {}},       {"..5", {}},          {"!2", {}},
        {"2>", {}},    {"-5", -5.0},     {" 5", {}},          {"1e3", {}},
        {"-12.5", -12.5}, {"-", {}},     {"-.", {}},          {"--5", {}},          {"5-", {}},
        {"+5", {}},    {"-77.12345", -77.12345},
    };
    for (const auto& c : cases) EXPECT_EQ(parseExtentText(c.text), c.value) << '"' << c.text << '"';
}

TEST(QueryBand, ShrinksByAHundredthAndCarriesTheQueryTextValue) {
    struct Case {
        TypedExtent typed;
        const char* text;  // south north west east as the query text writes them
    };
    // Each side moves 0.01 inward. With 20..20.01 the south bound, 20.01, ends above the north
    // bound, 20, and the band is still returned unchanged.
    const Case cases[] = {
        {{20, 21, 78, 79}, "20.01 20.99 78.01 78.99"},
        {{16.01, 17, 70.01, 71}, "16.02 16.99 70.02 70.99"},  // 16.01 + 0.01 is 16.020000000000003
        {{20, 20.01, 76, 77}, "20.01 20 76.01 76.99"},        // south above north
        {{0, 0.1, 0.05, 1}, "0.01 0.09 0.06 0.99"},
    };
    for (const auto& c : cases) {
        const QueryExtent q = queryExtent(c.typed);
        const std::string text = decimalText(q.south) + " " + decimalText(q.north) + " " + decimalText(q.west) +
                                 " " + decimalText(q.east);
        EXPECT_EQ(text, c.text);
        // The bound value is exactly the number of its text.
        EXPECT_EQ(q.south, std::stod(decimalText(q.south))) << c.text;
        EXPECT_EQ(q.west, std::stod(decimalText(q.west))) << c.text;
    }
    // The plain sum misses 16.02, so the band's south is compared with the literal 16.02.
    EXPECT_NE(16.01 + 0.01, 16.02);
    EXPECT_EQ(queryExtent({16.01, 17, 70, 71}).south, 16.02);
}

TEST(QueryBand, LatitudesAreCheckedBeforeLongitudes) {
    struct Case {
        TypedExtent typed;
        ExtentOrder order;
    };
    // Equal corners count as reversed. A latitude fault is reported even when the longitudes are
    // reversed as well.
    const Case cases[] = {
        {{20, 21, 78, 79}, ExtentOrder::Proper},
        {{20, 20.01, 78, 78.01}, ExtentOrder::Proper},
        {{21, 20, 78, 79}, ExtentOrder::LatitudeReversed},
        {{20, 20, 78, 79}, ExtentOrder::LatitudeReversed},
        {{21, 20, 79, 78}, ExtentOrder::LatitudeReversed},
        {{20, 21, 79, 78}, ExtentOrder::LongitudeReversed},
        {{20, 21, 79, 79}, ExtentOrder::LongitudeReversed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkExtentOrder(c.typed), c.order) << c.typed.blLat << " " << c.typed.trLat << " "
                                                      << c.typed.blLon << " " << c.typed.trLon;
}

TEST(SheetGrid, TenNamesAColumnAndCountsOnlyRaised) {
    struct Case {
        int n, current, columns;
        std::vector<int> widened;
    };
    // Reading one row: 25 names from one column give round(3.5) = 4 columns. Columns 0 to 2 hold
    // names, and column 2 is also the one after the last full column, so it is listed once.
    const Case cases[] = {
        {1, 1, 1, {0}},          {9, 1, 1, {0}},
        {10, 1, 1, {0}},         {10, 2, 2, {0, 1}},      // the column after the last full one
        {11, 1, 2, {0, 1}},      {15, 1, 2, {0, 1}},      // 2.5 rounds to 2
        {20, 1, 3, {0, 1, 2}},   {25, 1, 4, {0, 1, 2}},   // 3.5 rounds to 4
        {35, 1, 4, {0, 1, 2, 3}}, {45, 1, 6, {0, 1, 2, 3, 4}},
        {11, 4, 4, {0, 1}},      {3, 4, 4, {0}},          // a smaller answer keeps the columns
    };
    for (const auto& c : cases) {
        const int columns = sheetColumnCount(c.current, c.n);
        EXPECT_EQ(columns, c.columns) << c.n << " from " << c.current;
        EXPECT_EQ(sheetColumnsToWiden(c.n, columns), c.widened) << c.n << " from " << c.current;
        // The last name, at index n - 1, must land inside the columns the count allows and no
        // lower than row 10.
        const GridCell last = sheetCell(c.n - 1);
        EXPECT_LT(last.col, columns) << c.n;
        EXPECT_LE(last.row, 10) << c.n;
    }
    EXPECT_EQ(sheetCell(0).row, 1);
    EXPECT_EQ(sheetCell(9).row, 10);
    EXPECT_EQ(sheetCell(10).row, 1);
    EXPECT_EQ(sheetCell(10).col, 1);
}

TEST(StateGrid, FiveNamesARowAndCountsOnlyRaised) {
    struct Case {
        int n, current, rows;
        std::vector<int> heightened;
    };
    // For 13 names, 13 / 5 + 2 = 4.6 rounds to 5 rows. Rows 1 to 3 hold names, and the row after
    // the last full one, row 3, is already among them.
    const Case cases[] = {
        {1, 3, 3, {1}},        {5, 3, 3, {1, 2}},          {6, 3, 3, {1, 2}},
        {10, 3, 4, {1, 2, 3}}, {11, 3, 4, {1, 2, 3}},      {12, 3, 4, {1, 2, 3}},
        {13, 3, 5, {1, 2, 3}}, {6, 5, 5, {1, 2}},
    };
    for (const auto& c : cases) {
        const int rows = stateRowCount(c.current, c.n);
        EXPECT_EQ(rows, c.rows) << c.n << " from " << c.current;
        EXPECT_EQ(stateRowsToHeighten(c.n, rows), c.heightened) << c.n;
        // row < rows holds because names start at row 1, below the fixed row 0.
        EXPECT_LT(stateCell(c.n - 1).row, rows) << c.n;
    }
    EXPECT_EQ(stateCell(4).row, 1);
    EXPECT_EQ(stateCell(4).col, 4);
    EXPECT_EQ(stateCell(5).row, 2);
    EXPECT_EQ(stateCell(5).col, 0);
}

TEST(Dms, RangesAndTheBoxToReset) {
    struct Case {
        const char *dg, *mn, *sc;
        bool ok;
        std::optional<DmsBox> reset;
    };
    // The rows show the order of checks: a non-numeric box is reported before any range, and
    // seconds before minutes. Values are rounded halves to even before the range test, so 60.5
    // passes as 60 and 61.5 fails as 62.
    const Case cases[] = {
        {"0", "0", "0", true, {}},
        {"90", "60", "60", true, {}},
        {"90.4", "60.5", "60.5", true, {}},                 // halves to even: 60.5 is 60
        {"12.25", " 30 ", "1.5e1", true, {}},
        {"10", "61", "0", false, DmsBox::Minutes},
        {"10", "0", "61", false, DmsBox::Seconds},
        {"10", "0", "60.6", false, DmsBox::Seconds},
        {"10", "0", "61.5", false, DmsBox::Seconds},        // 62
        {"90.5", "0", "0", true, {}},                       // 90
        {"91", "0", "0", false, DmsBox::Degrees},
        {"-1", "0", "0", true, {}},                         // south or west
        {"-91", "0", "0", false, DmsBox::Degrees},
        {"10", "-1", "0", false, DmsBox::Minutes},
        {"-0.4", "0", "0", true, {}},                       // rounds to 0
        {"x", "61", "abc", false, DmsBox::Degrees},         // not numeric comes first
        {"10", "", "61", false, DmsBox::Minutes},
        {"10", "61", "9e999", false, DmsBox::Seconds},      // seconds before minutes
        {"10", "0", "99999999999999999999999999", false, DmsBox::Seconds},
        {"10", "0", "1e-999", true, {}},
        {"1,5", "0", "0", false, DmsBox::Degrees},
        {"nan", "0", "0", false, DmsBox::Degrees},
        {"inf", "0", "0", false, DmsBox::Degrees},
        {".", "0", "0", false, DmsBox::Degrees},
        {"1e", "0", "0", false, DmsBox::Degrees},
    };
    for (const auto& c : cases) {
        const DmsCheck check = checkDms(c.dg, c.mn, c.sc);
        EXPECT_EQ(check.ok, c.ok) << c.dg << " " << c.mn << " " << c.sc;
        EXPECT_EQ(check.reset, c.reset) << c.dg << " " << c.mn << " " << c.sc;
    }
}

// Five decimals, as many as an extent box takes, so the value can be copied into one.
TEST(Dms, FiveDecimalsShownInTheShortestForm) {
    struct Case {
        double d, m, s;
        const char* shown;
    };
    // The result is rounded to five decimals and trailing zeros are dropped, so 10 + 10/60 +
    // 10/3600 = 10.169444 shows as 10.16944. A value that rounds to zero loses its minus, and -17
    // 30 45 gives -17.5125.
    const Case cases[] = {
        {12, 30, 0, "12.5"},         {17, 30, 45, "17.5125"},   {90, 60, 60, "91.01667"}, {0, 0, 0, "0"},
        {10, 10, 10, "10.16944"},    {0, 0, 1, "0.00028"},      {0, 0, 18, "0.005"},      {45, 0, 0, "45"},
        {12.5, 0.3, 0, "12.505"},    {-0.4, 0, 0, "-0.4"},      {-0.000004, 0, 0, "0"},   {-17, 30, 45, "-17.5125"},
        {1.000005, 0, 0, "1.00001"},  // a written half rounds up
        {0.125, 0, 0, "0.125"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resultText(dmsToDecimal(c.d, c.m, c.s)), c.shown) << c.d << " " << c.m << " " << c.s;
    EXPECT_EQ(resultText(91.0200000001), "91.02");
    EXPECT_EQ(resultText(7.1234567), "7.12345");
    EXPECT_EQ(resultText(dmsToDecimal(0, 0, 0.036)), "0.00001");  // never an exponent
}

TEST(Dms, RefusalsNameTheBoxItsRangeAndTheText) {
    EXPECT_EQ(gridlocus::dmsRefusal(DmsBox::Minutes, "75"), "Minutes must be a number from 0 to 60: \"75\" is refused.");
    EXPECT_EQ(gridlocus::dmsRefusal(DmsBox::Degrees, "x"), "Degrees must be a number from -90 to 90: \"x\" is refused.");
}

}  // namespace
