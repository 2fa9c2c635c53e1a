// The display look-up tables: ".lut" files with either line end, values over 255,
// short files, Mount Lut's failure, the LUT dialog's ramps and "Tessmark.lut".
#include "tessmark/core/DisplayLut.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using tessmark::DisplayLut;

// Line v holds base + v, 255 - v and v / 2, then `end`: with base 0, v = 10 gives "10 245 5"; with
// base 250 it gives "260 245 5".
std::string Lines(int count, const char* end, int base = 0) {
    std::string text;
    for (int v = 0; v < count; ++v)
        text += std::to_string(base + v) + ' ' + std::to_string(255 - v) + ' ' + std::to_string(v / 2) + end;
    return text;
}

// Each case checks one input level v of the three tables. Values keep their low 8 bits (260 gives
// 4, -1 gives 255, -256 gives 0), a 3-line file fills levels 3 to 255 from its last line "2 253
// 1", and a last line without its end still counts.
TEST(DisplayLut, ReadsEitherLineEndShortFilesAndLowBytes) {
    const struct {
        const char* name;
        std::string text;
        int v;
        std::array<int, 3> expected;
    } cases[] = {
        {"LF", Lines(256, "\n"), 10, {10, 245, 5}},
        {"CR LF", Lines(256, "\r\n"), 200, {200, 55, 100}},
        {"values over 255 keep their low 8 bits", Lines(256, "\n", 250), 10, {(250 + 10) & 0xFF, 245, 5}},
        {"negative values too", "-1 -2 -256\n", 0, {255, 254, 0}},
        {"a short file repeats its last line", Lines(3, "\r\n"), 200, {2, 253, 1}},
        {"without a last line end", "7 8 9\n1 2 3", 5, {1, 2, 3}},
        {"what follows level 255 is not read", Lines(256, "\n") + "junk", 255, {255, 0, 127}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayLut lut;
        // Set to 77 first so any level the reader fails to write shows up.
        for (auto& t : lut) t.fill(77);
        std::istringstream in(c.text);
        EXPECT_FALSE(tessmark::ReadDisplayLut(in, lut).has_value());
        // lut[k] is the table of channel k (red, green, blue), indexed by input level.
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(lut[k][std::size_t(c.v)], c.expected[k]) << k;
    }
}

// A table that cannot be read is told with its line, and the tables stay as they were
// (reading on used to leave zeros: a black display).
TEST(DisplayLut, BrokenTablesAreToldWithTheirLine) {
    const struct {
        const char* name;
        std::string text;
        int line;
        std::string why;
    } cases[] = {
        {"a word", "abc\n1 2\n", 1, "\"abc\" is not a whole number"},
        {"a record cut short", "1 2\n", 1, "the file ends after 2 of the 3 levels (red, green, blue) of input level 0"},
        {"junk inside", "7 8 9\r\n1 x 3\r\n", 2, "\"x\" is not a whole number"},
        {"letters after digits", "7 8 9\n\n\n1 2 3cm\n", 4, "\"3cm\" is not a whole number"},
        {"a cut record after whole ones", Lines(10, "\n") + "4 5", 11,
         "the file ends after 2 of the 3 levels (red, green, blue) of input level 10"},
        {"an empty file", "", 1, "it holds no levels"},
        {"only blank lines", "\n\n  \n", 4, "it holds no levels"},
        {"a number too long to hold", "1234567890123456789012 0 0\n", 1,
         "\"1234567890123456789012\" is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayLut lut;
        for (auto& t : lut) t.fill(77);
        std::istringstream in(c.text);
        const auto problem = tessmark::ReadDisplayLut(in, lut);
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->line, c.line);
        EXPECT_EQ(problem->why, c.why);
        // Every failure must leave all levels of all three tables at 77.
        for (const auto& t : lut) EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](int v) { return v == 77; }));
    }
}

TEST(DisplayLut, MountLutReadsTheFileOrShowsItsError) {
    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
    state.lutRed[3] = 42;
    EXPECT_FALSE(tessmark::MountLut(state, dir.file("missing.lut")));
    EXPECT_EQ(ui.lastText(), "Error Loading Lut");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing.lut") + ": No such file or directory");
    EXPECT_EQ(state.lutRed[3], 42);
    sky::testing::writeFile(dir.file("broken.lut"), "abc\n1 2\n");
    EXPECT_FALSE(tessmark::MountLut(state, dir.file("broken.lut")));
    EXPECT_EQ(ui.lastText(), "Error Loading Lut");
    EXPECT_EQ(ui.messages.back().detail, dir.file("broken.lut") + ", line 1: \"abc\" is not a whole number");
    EXPECT_EQ(state.lutRed[3], 42);
    // Cleared so the successful mount can be shown to add no message.
    ui.messages.clear();
    sky::testing::writeFile(dir.file("a.lut"), Lines(256, "\r\n"));
    EXPECT_TRUE(tessmark::MountLut(state, dir.file("a.lut")));
    EXPECT_EQ(state.lutGreen[3], 252);
    EXPECT_TRUE(ui.messages.empty());
}

TEST(DisplayLut, RampsOfTheLutDialog) {
    const struct {
        const char* name;
        int i, f;
        std::vector<std::pair<int, int>> levels;  // input, output
    } cases[] = {
        {"all sliders at 0: 255 everywhere", 0, 0, {{0, 255}, {1, 255}, {255, 255}}},
        {"initial 20, final 60", 20, 60, {{0, 0}, {19, 0}, {20, 0}, {40, 128}, {59, 249}, {60, 255}, {255, 255}}},
        {"initial above final: a step at final", 70, 30, {{29, 0}, {30, 255}, {69, 255}, {80, 255}}},
        {"equal: a step at that level", 50, 50, {{49, 0}, {50, 255}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // LutRamp takes the initial and final sliders of red, green and blue. Between them the
        // output climbs to 255 in proportion, (v - i) * 255 / (f - i): at 40 with 20 and 60 that
        // is 127.5, shown as 128, and at 59 it is 248.6, shown as 249.
        const DisplayLut lut = tessmark::LutRamp({c.i, 0, 0}, {c.f, 0, 100});
        for (auto [v, out] : c.levels) EXPECT_EQ(lut[0][std::size_t(v)], out) << v;
        // The other channels follow their own sliders.
        EXPECT_EQ(lut[1][0], 255);
        EXPECT_EQ(lut[2][50], 128);
    }
}

TEST(DisplayLut, TessmarkLutIsWrittenWithCrLfAndReadsBack) {
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
    state.workingFolder = dir.path().string();
    // Red 20 to 60, green 0 to 100, blue 10 to 11: level 0 is "0 0 0" and level 1 is "0 3 0",
    // green's 2.55 showing as 3.
    const DisplayLut ramp = tessmark::LutRamp({20, 0, 10}, {60, 100, 11});
    ASSERT_TRUE(tessmark::WriteDisplayLut(tessmark::TessmarkLutPath(state), ramp));
    const std::string text = sky::testing::readFile(dir.file("Tessmark.lut"));
    EXPECT_EQ(text.substr(0, 14), "0 0 0\r\n0 3 0\r\n");
    // One CRLF-ended line per level, 256 in all.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
    DisplayLut back{};
    ASSERT_TRUE(tessmark::LoadDisplayLut(tessmark::TessmarkLutPath(state), back));
    EXPECT_EQ(back, ramp);
}

}  // namespace
