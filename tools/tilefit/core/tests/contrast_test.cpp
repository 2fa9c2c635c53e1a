// The overview's sampling step and the contrast rules of the overview and the chips.
#include "tools/tilefit/core/Contrast.h"
#include "tools/tilefit/core/ProductImage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tilefit;

TEST(OverviewStep, IsAtLeastOneAndAWholeDivisionBy384) {
    const struct {
        int size, step;
    } cases[] = {{0, 1}, {1, 1}, {100, 1}, {383, 1}, {384, 1}, {767, 1}, {768, 2}, {7680, 20}, {8000, 20}};
    for (const auto& c : cases) EXPECT_EQ(OverviewStep(c.size), c.step) << c.size;
}

TEST(FindLevelRange, TakesTheFirstAndLastUsedLevelsInsideTheirBounds) {
    const struct {
        std::vector<int> levels;
        int low, high;
    } cases[] = {
        {{}, 255, 1},             // nothing but zeros
        {{0, 0, 9}, 9, 9},
        {{1, 200}, 1, 200},
        {{255}, 255, 255},        // 255 is no low level
        {{1}, 1, 1},              // 1 is no high level
        {{254, 3}, 3, 254},
    };
    for (const auto& c : cases) {
        Histogram h{};
        for (int v : c.levels) ++h[std::size_t(v)];
        const LevelRange r = FindLevelRange(h);
        EXPECT_EQ(r.low, c.low);
        EXPECT_EQ(r.high, c.high);
    }
}

TEST(StretchPlane, StretchesNonZeroValuesAndKeepsZeros) {
    const struct {
        std::vector<std::uint8_t> in, out;
    } cases[] = {
        {{0, 10, 20, 30}, {0, 0, 127, 255}},
        {{7, 7, 0}, {0, 0, 0}},            // low equal to high: high becomes low + 1
        {{255, 0}, {0, 0}},                // low 255, high 256
        {{1, 0, 1}, {0, 0, 0}},            // low 1, high 1 -> 2
        {{50, 100, 1}, {126, 255, 0}},     // low 1, high 100: 49 x 255 / 99
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> plane = c.in;
        StretchPlane(plane);
        EXPECT_EQ(plane, c.out);
    }
}

TEST(Equalization, TableSumsLevelOneUpToTwoBelowPlusTheLevelItself) {
    Histogram h{};
    h[0] = 64, h[1] = 128, h[2] = 640, h[3] = 64, h[5] = 6400;
    const auto t = EqualizationTable(h);
    EXPECT_EQ(t[0], 1);                            // H[0] / 64
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[2], 10);                           // empty sum below 3
    EXPECT_EQ(t[3], (64 + 128) / 64);              // H[3] + H[1]
    EXPECT_EQ(t[4], (0 + 128 + 640) / 64);         // H[4] + H[1] + H[2]
    EXPECT_EQ(t[5], (6400 + 128 + 640 + 64) / 64 & 0xFF);
}

TEST(Equalization, WrapsTo8BitsSoLevel255BecomesZeroWithoutLevels0And254) {
    std::vector<std::uint8_t> plane(16384, 255);
    for (int i = 0; i < 4000; ++i) plane[std::size_t(i)] = std::uint8_t(1 + i % 200);
    const auto table = EqualizationTable(MakeHistogram(plane));
    EXPECT_EQ(table[255], 0);  // 16,384 / 64 = 256
    EqualizePlane(plane);
    EXPECT_EQ(plane.back(), 0);
    // With one pixel at level 254 the sum stays below 256 x 64.
    std::vector<std::uint8_t> other(16384, 255);
    other[0] = 254;
    EXPECT_EQ(EqualizationTable(MakeHistogram(other))[255], 255);
}
