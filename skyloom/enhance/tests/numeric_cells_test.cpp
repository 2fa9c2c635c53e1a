/*
 * Checks the text cells that ComputeCells builds around a display position. For each of three
 * channels it makes a grid of five rows by three columns, where row r, column k shows the pixel at
 * (x − 1 + k, y − 2 + r). A synthetic display feeds raw values and shown levels through lambdas.
 * Cells off the display stay empty, the centre cell is bracketed, and the last argument switches
 * from raw values to shown levels. Separate tests pin RawText's number formats and the fixed label
 * and caption texts.
 */
#include "skyloom/enhance/NumericCells.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 6 x 5 display whose raw value of channel c at (x, y) is 100c + 10y + x and whose
// shown levels are (x, y, c + 7).
struct Display {
    int width = 6, height = 5;
    std::vector<float> raw = std::vector<float>(std::size_t(width) * height * 3);
    float scale = 1.0f;
    // Source refills raw from the current scale on every call, so changing scale and calling it
    // again rebuilds the values. The raw lambda reads this Display, which must outlive the
    // returned source. Up to 16 bits counts as integers.
    numvals::DisplaySource Source(int bits) {
        numvals::DisplaySource s;
        s.width = width;
        s.height = height;
        s.integers = bits <= 16;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) raw[(std::size_t(y) * width + x) * 3 + c] = (100 * c + 10 * y + x) * scale;
        s.raw = [this](int x, int y, int c) { return double(raw[(std::size_t(y) * width + x) * 3 + c]); };
        // Shown levels are x for channel 0, y for channel 1 and 7 for channel 2, at every
        // position.
        s.shown = [](int x, int y) { return std::array<int, 3>{x, y, 7}; };
        return s;
    }
};

struct EdgeCase {
    const char* name;
    int x, y;
    int filledCells;  // of 15 in each grid
};

class NumericEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(NumericEdges, CellsOutsideTheDisplayStayBlank) {
    Display d;
    const EdgeCase& e = GetParam();
    const numvals::Neighbourhood n = numvals::ComputeCells(d.Source(8), e.x, e.y, false);
    int filled = 0;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 3; ++k) {
            // For "left" (x = 0) the first column is off the display, leaving 2 × 5 = 10 cells.
            // For "top" (y = 0) the rows y − 2 and y − 1 are off, leaving 3 × 3 = 9. For "corner"
            // 2 × 3 = 6 cells remain.
            const int px = e.x - 1 + k, py = e.y - 2 + r;
            const bool inside = px >= 0 && py >= 0 && px < d.width && py < d.height;
            for (int c = 0; c < 3; ++c) EXPECT_EQ(n.cells[c][r][k].empty(), !inside) << e.name << " " << r << "," << k;
            filled += inside;
        }
    EXPECT_EQ(filled, e.filledCells) << e.name;
    EXPECT_EQ(n.any, filled > 0);
}

INSTANTIATE_TEST_SUITE_P(Edges, NumericEdges,
                         ::testing::Values(EdgeCase{"inside", 2, 2, 15}, EdgeCase{"left", 0, 2, 10},
                                           EdgeCase{"top", 2, 0, 9}, EdgeCase{"right", 5, 2, 10},
                                           EdgeCase{"bottom", 2, 4, 9}, EdgeCase{"corner", 0, 0, 6},
                                           EdgeCase{"outside", 40, 40, 0}, EdgeCase{"negative", -3, -4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NumericCells, RawIntegersFloatsAndLevels) {
    Display d;
    numvals::Neighbourhood n = numvals::ComputeCells(d.Source(16), 2, 2, false);
    EXPECT_EQ(n.cells[0][0][0], "  1");  // (1, 0): "%3d"
    // The centre is (2, 2), and channel 1 there is 100 + 20 + 2 = 122, shown in brackets.
    EXPECT_EQ(n.cells[1][2][1], "(122)");
    EXPECT_EQ(n.cells[2][4][2], "243");
    // At 32 bits the values are reals. The centre gives 22 × 0.5 = 11 with six decimals, and (1,
    // 0) gives 0.5.
    d.scale = 0.5f;
    n = numvals::ComputeCells(d.Source(32), 2, 2, false);
    EXPECT_EQ(n.cells[0][2][1], "(11.000000)");
    EXPECT_EQ(n.cells[0][0][0], "0.500000");
    n = numvals::ComputeCells(d.Source(8), 2, 2, false);
    EXPECT_EQ(n.cells[0][2][1], "( 11)");  // 11 cut from 11.0 even with scaled values at 8 bits
    // With true the cells show levels instead: channel 0 is x, channel 1 is y, and channel 2 is
    // always 7.
    n = numvals::ComputeCells(d.Source(8), 2, 2, true);
    EXPECT_EQ(n.cells[0][2][1], "(  2)");
    EXPECT_EQ(n.cells[1][4][0], "  4");
    EXPECT_EQ(n.cells[2][0][0], "  7");
}

// Integers in full, however wide; reals with six decimals.
TEST(NumericCells, RawTextOfWideValues) {
    struct Case { double v; bool integer; const char* text; };
    // −7.9 truncates toward zero to −7, and 1e20, past any integer, shows 0. Integers are padded
    // to three characters but never cut.
    const Case cases[] = {
        {4000000111.0, true, "4000000111"}, {-2147483648.0, true, "-2147483648"}, {-7.9, true, " -7"},
        {5.0, true, "  5"},                 {1e20, true, "  0"},                   {-32768.0, false, "-32768.000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(numvals::RawText(c.v, c.integer), c.text) << c.v;
}

TEST(NumericCells, Texts) {
    EXPECT_EQ(numvals::BandLabel(0), " Band : 1");
    EXPECT_EQ(numvals::PositionText(12, 340), "X: 12 Y: 340");
    EXPECT_EQ(numvals::CaptionWithTitle(" NumVals : ", "abc"), " NumVals : abc");
    // An 18-character title keeps only its last 15 characters.
    EXPECT_EQ(numvals::CaptionWithTitle(" NumVals : ", "0123456789abcdefgh"), " NumVals : 3456789abcdefgh");
}

}  // namespace
