// The colour tables: ".cmt" bytes and reading, the ramp's LUT file, cell colours and
// the ramp's value classes.
#include "skyloom/enhance/ColourTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using colour::ColourTable;

// A grey ramp with entry 0 set to (5, 17, 255) and red entry 255 set to 300, a value above the
// 8-bit range, so files must carry values over 255.
ColourTable Sample() {
    ColourTable t = ColourTable::Grey();
    t.level[0][0] = 5;
    t.level[1][0] = 17;
    t.level[2][0] = 255;
    t.level[0][255] = 300;
    return t;
}

// Each entry is one 12-byte line "RRR-GGG-BBB\n" with each value right-aligned in three places,
// giving 256 × 12 = 3072 bytes. Lines end in a bare '\n'.
TEST(CmtFile, GoldenBytes) {
    const std::string text = colour::FormatCmt(Sample());
    ASSERT_EQ(text.size(), 256u * 12u);
    EXPECT_EQ(text.substr(0, 24), "  5- 17-255\n  1-  1-  1\n");
    EXPECT_EQ(text.substr(255 * 12), "300-255-255\n");
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(CmtFile, RoundTripAndValuesAbove255KeptAsRead) {
    ColourTable read = ColourTable::Grey();
    // ParseCmt returns the number of complete entries, here all 256. The value 300 is kept as
    // read, and only ShownLevel clamps it to 255.
    EXPECT_EQ(colour::ParseCmt(colour::FormatCmt(Sample()), read), 256);
    EXPECT_EQ(read, Sample());
    EXPECT_EQ(read.level[0][255], 300);
    EXPECT_EQ(colour::ShownLevel(read.level[0][255]), 255);
}

TEST(CmtFile, ShortAndBrokenFiles) {
    struct Case {
        const char* name;
        std::string text;
        int complete;
        int entry;  // an entry to look at
        int r, g, b;
    };
    std::string tenLines;
    // Line i is "10i-i-7", so the last line makes entry 9 (90, 9, 7). Entry 200 equals it, as
    // entries past the file's end copy the last one.
    for (int i = 0; i < 10; ++i) tenLines += std::to_string(i * 10) + "-" + std::to_string(i) + "-7\n";
    const Case cases[] = {
        {"ten lines: the rest repeat entry 9", tenLines, 10, 200, 90, 9, 7},
        {"ten lines: entry 9 itself", tenLines, 10, 9, 90, 9, 7},
        {"unreadable first line keeps the grey ramp", "x-1-2\n3-4-5\n", 0, 100, 100, 100, 100},
        {"empty file keeps the grey ramp", "", 0, 0, 0, 0, 0},
        {"a line cut short keeps the previous blue", "1-2-3\n4-5\n", 1, 1, 4, 5, 3},
        {"blanks and carriage returns are skipped", " 9- 8- 7\r\n", 1, 0, 9, 8, 7},
        {"negative value kept", "-4-1-1\n", 1, 0, -4, 1, 1},
    };
    for (const Case& c : cases) {
        ColourTable t = ColourTable::Grey();
        EXPECT_EQ(colour::ParseCmt(c.text, t), c.complete) << c.name;
        const auto i = std::size_t(c.entry);
        EXPECT_EQ(t.level[0][i], c.r) << c.name;
        EXPECT_EQ(t.level[1][i], c.g) << c.name;
        EXPECT_EQ(t.level[2][i], c.b) << c.name;
    }
}

TEST(RampLutFile, RoundTripAndShortFile) {
    ColourTable ramp = Sample();
    ramp.level[2][7] = 1000;
    const std::string text = colour::FormatRampLut(ramp);
    // LUT lines are the three values separated by single spaces, with no padding.
    EXPECT_EQ(text.substr(0, 13), "5 17 255\n1 1 ");
    ColourTable read = ColourTable::Grey();
    ASSERT_TRUE(colour::ParseRampLut(text, read));
    EXPECT_EQ(read, ramp);

    // 255 lines: refused, table unchanged.
    const std::string short255 = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    ColourTable kept = ColourTable::Grey();
    EXPECT_FALSE(colour::ParseRampLut(short255, kept));
    EXPECT_EQ(kept, ColourTable::Grey());
    // A line that is not numbers is refused as well, and again leaves the table unchanged.
    EXPECT_FALSE(colour::ParseRampLut("1 2 3\nfoo\n", kept));
    EXPECT_EQ(kept, ColourTable::Grey());
}

TEST(ColourCells, ZeroShowsAsOneAndLevelsAreHeld) {
    // Only the all-zero colour is replaced by (1, 1, 1). Other levels are clamped into 0 to 255
    // per channel, so 300 becomes 255 and -5 becomes 0.
    EXPECT_EQ(colour::CellColour(0, 0, 0), platform::RGB(1, 1, 1));
    EXPECT_EQ(colour::CellColour(0, 0, 1), platform::RGB(0, 0, 1));
    EXPECT_EQ(colour::CellColour(300, -5, 44), platform::RGB(255, 0, 44));
    const platform::COLORREF set[1] = {platform::RGB(10, 20, 30)};
    std::vector<platform::COLORREF> colours(256, set[0]);
    const ColourTable t = ColourTable::FromColours(colours.data());
    EXPECT_EQ(t.level[0][3], 10);
    EXPECT_EQ(t.level[1][3], 20);
    EXPECT_EQ(t.level[2][3], 30);
}

TEST(RampClasses, BoundsOfABandRange) {
    // The range is split into 256 equal classes of width (max - min) / 256. With 0 to 511 that
    // width is 1.99609375, so class 255 starts at 255 × 1.99609375 = 509.00390625.
    auto b = colour::ClassBounds(0, 511, 0);
    EXPECT_DOUBLE_EQ(b.first, 0.0);
    EXPECT_DOUBLE_EQ(b.second, 1.99609375);
    b = colour::ClassBounds(0, 511, 255);
    EXPECT_DOUBLE_EQ(b.first, 509.00390625);
    EXPECT_DOUBLE_EQ(b.second, 511.0);
    char text[32];
    // "%lf" prints six decimals, the same text as the ramp grid.
    std::snprintf(text, sizeof text, "%lf", b.first);
    EXPECT_STREQ(text, "509.003906");
    // When min equals max the width is zero, so every class collapses to that single value.
    b = colour::ClassBounds(42, 42, 100);
    EXPECT_EQ(b.first, 42);
    EXPECT_EQ(b.second, 42);
}

TEST(RampClasses, ClassOfValue) {
    struct Case {
        double v, min, max;
        int k;
    };
    // The cases match the floor of (v - min) / width, clamped to 0 to 255. For example, 2 /
    // 1.99609375 ≈ 1.002 gives class 1, -1 gives class 0 and 600 gives class 255. With min equal
    // to max, a value at min falls in class 0 and any value above it in class 255.
    const Case cases[] = {
        {-1, 0, 511, 0},   {0, 0, 511, 0},     {1.99, 0, 511, 0},  {2, 0, 511, 1},
        {510, 0, 511, 255}, {511, 0, 511, 255}, {600, 0, 511, 255}, {100, 100, 356, 0},
        {355.5, 100, 356, 255}, {7, 7, 7, 0}, {8, 7, 7, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(colour::ClassOfValue(c.v, c.min, c.max), c.k) << c.v << " in " << c.min << ".." << c.max;
}

}  // namespace
