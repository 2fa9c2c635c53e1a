// The ocean-colour legend's files and layout: the colour table and value file as far
// as the legend reads them, their paths, a row's text and the row a click picks.
#include "ProductFixture.h"

#include "skyloom/products/LegendTable.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace products;
namespace fx = products::fixture;

TEST(LegendFiles, ColourTableLinesUpToTheFirstThatIsNotThreeIntegers) {
    struct Case {
        const char* text;
        std::size_t rows;
    };
    const Case cases[] = {
        {"1 2 3\n4 5 6\n", 2},
        {"1 2 3\r\n4 5 6\r\n7 8 9", 3},       // CR LF lines, no final newline
        {"  10\t20  30 trailing\n1 2 3\n", 2},  // blanks and tabs; text after the numbers
        {"1 2 3\n1 2\n4 5 6\n", 1},           // a short line ends the table
        {"1 2 3\n\n4 5 6\n", 1},              // so does an empty one
        {"x 2 3\n", 0},
        {"99999999999 1 1\n", 0},             // out of range
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseStandardLut(c.text).size(), c.rows) << c.text;
    const auto t = ParseStandardLut("255 128 0\n-1 +7 300\n");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].red, 255);
    EXPECT_EQ(t[0].green, 128);
    EXPECT_EQ(t[1].red, -1);
    EXPECT_EQ(t[1].green, 7);
    EXPECT_EQ(t[1].blue, 300);
}

TEST(LegendFiles, ValueLinesAndTheLimit) {
    const auto v = ParseLegendValues("0 120 0.125000\n1 3 12.5\n2 7 x\n3 1 1.0\n");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].frequency, 120);
    EXPECT_EQ(v[0].value, 0.125);
    EXPECT_EQ(v[1].classNumber, 1);
    EXPECT_EQ(v[1].value, 12.5);
    EXPECT_EQ(ParseLegendValues(fx::LegendValueText(300)).size(), 256u);
    EXPECT_EQ(ParseStandardLut(fx::StandardLutText(300)).size(), 256u);
    EXPECT_EQ(ParseStandardLut(fx::StandardLutText(300), 10).size(), 10u);
}

TEST(LegendFiles, ReadsOnlyTheHeadOfARegularFile) {
    sky::testing::TempDir dir;
    const std::string big = dir.file("standardlut.sys");
    std::string text = fx::StandardLutText(256);
    text.resize(200000, '7');
    sky::testing::writeFile(big, text);
    auto head = ReadLegendFile(big);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->size(), kLegendFileBytes);
    EXPECT_EQ(ParseStandardLut(*head).size(), 256u);
    EXPECT_FALSE(ReadLegendFile(dir.path().string()));  // a folder
    EXPECT_FALSE(ReadLegendFile(dir.file("missing.wdg")));
}

TEST(LegendFiles, Paths) {
    EXPECT_EQ(StandardLutPath("/data/tqmdp", "/opt/vantorel/bin"), "/data/tqmdp/program files/standardlut.sys");
    EXPECT_EQ(StandardLutPath("/data/tqmdp/", "/opt/vantorel/bin"), "/data/tqmdp/program files/standardlut.sys");
    EXPECT_EQ(StandardLutPath(nullptr, "/opt/vantorel/bin"), "/opt/vantorel/program files/standardlut.sys");
    EXPECT_EQ(StandardLutPath("", "/opt/vantorel/bin"), "/opt/vantorel/program files/standardlut.sys");
    EXPECT_EQ(LegendValuePath("/scenes/ocean.tif"), "/scenes/ocean.wdg");
    EXPECT_EQ(LegendValuePath("/scenes/TQM_10_12.TIF"), "/scenes/TQM_10_12.wdg");
    EXPECT_EQ(LegendValuePath("x"), ".wdg");
}

TEST(LegendLayout, RowTextAndClickedRow) {
    EXPECT_EQ(FormatLegendRow(0.125, 7), "0.125000         7");
    EXPECT_EQ(FormatLegendRow(12.5, 1234), "12.500000       1234");
    EXPECT_EQ(FormatLegendRow(-3.0, 0), "-3.000000         0");
    struct Case {
        int x, y, rows, row;
    };
    const Case cases[] = {
        {5, 15, 3, 0},    // above the first row: (15 - 30) / 20 truncates to 0
        {5, 30, 3, 0},   {5, 49, 3, 0},  {5, 50, 3, 1},  {39, 89, 3, 2},
        {5, 90, 3, -1},   // below the last row drawn
        {40, 35, 3, -1},  // right of the swatches
        {5, 0, 3, -1},   {5, -25, 3, -1}, {5, 35, 0, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(LegendRowAt(c.x, c.y, c.rows), c.row) << c.x << "," << c.y;
}

}  // namespace
