/*
 * Tests the profile routines on small displays built from formulas: line profiles, means and
 * standard deviations over sampled rows or columns, the curve built from means, and the gain
 * applied to raw rows. Rows fills three interleaved channels per pixel, raw floats and 8-bit
 * levels, and passes its row pointers through profile::Display. Each test calls one routine with a
 * sampling factor and checks numbers worked by hand.
 */
#include "skyloom/enhance/DataProfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A display whose raw value of channel c at (x, y) and level are given by functions.
struct Rows {
    int width, height;
    // `rawRows` and `levelRows` point into `raw` and `levels`, so those vectors must not be
    // resized. A copy of Rows would still point into the original's data.
    std::vector<std::vector<float>> raw;
    std::vector<std::vector<std::uint8_t>> levels;
    std::vector<float*> rawRows;
    std::vector<const std::uint8_t*> levelRows;

    Rows(int w, int h, const std::function<float(int, int, int)>& value,
         const std::function<int(int, int, int)>& level = [](int x, int y, int) { return x + y; })
        : width(w), height(h), raw(h, std::vector<float>(3 * w)), levels(h, std::vector<std::uint8_t>(3 * w)) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    raw[y][3 * x + c] = value(x, y, c);
                    levels[y][3 * x + c] = std::uint8_t(level(x, y, c));
                }
            rawRows.push_back(raw[y].data());
            levelRows.push_back(levels[y].data());
        }
    }
    profile::Display Display() const { return {width, height, rawRows.data(), levelRows.data(), 1, 1}; }
};

// Channel c adds 100 × c, so at (3, 3) channel 0 is 33 and channel 2 is 233.
float Grid(int x, int y, int c) { return float(10 * y + x + 100 * c); }

TEST(DataProfile, SamplingGridOfFactor3) {
    const Rows rows(100, 100, Grid);
    const profile::Sampling s{3};
    // A factor of 3 on 100 rows and columns gives 33 samples each way.
    EXPECT_EQ(s.Rows(rows.Display()), 33);
    EXPECT_EQ(s.Cols(rows.Display()), 33);
    // Both results equal the product of the three arguments: 2 × 1 × 3 and 2 × 4 × 3.
    EXPECT_EQ(profile::ImageLineOf(2, 1, 3), 6);
    EXPECT_EQ(profile::ImageLineOf(2, 4, 3), 24);
}

TEST(DataProfile, LineProfilesOfRawValuesAndLevels) {
    const Rows rows(7, 6, Grid);
    // On 7 by 6 with factor 3, display row 3 samples columns 0 and 3, which hold raw values 30 and
    // 33.
    const profile::Table h = profile::LineProfile(rows.Display(), {3}, true, 1, true);
    ASSERT_EQ(h.size(), 2u);  // sampled columns 0 and 3 of display row 3
    EXPECT_EQ(h[0][0], 30);
    EXPECT_EQ(h[1][0], 33);
    EXPECT_EQ(h[1][2], 233);
    const profile::Table v = profile::LineProfile(rows.Display(), {3}, false, 1, true);
    ASSERT_EQ(v.size(), 2u);  // sampled rows 0 and 3 of display column 3
    EXPECT_EQ(v[0][0], 3);
    EXPECT_EQ(v[1][0], 33);
    const profile::Table levels = profile::LineProfile(rows.Display(), {3}, true, 1, false);
    // Levels default to x + y, so column 3 of row 3 has level 6.
    EXPECT_EQ(levels[1][1], 6);
    // With 2 in place of 1 the profile comes back empty.
    EXPECT_TRUE(profile::LineProfile(rows.Display(), {3}, true, 2, true).empty());
}

TEST(DataProfile, MeansWithAndWithoutZeros) {
    const Rows rows(7, 6, Grid);
    // Each sampled column is averaged over sampled rows 0 and 3, and channel 1 adds 100 to each
    // value.
    const profile::Table with = profile::Means(rows.Display(), {3}, true, true, true);
    ASSERT_EQ(with.size(), 2u);
    EXPECT_DOUBLE_EQ(with[0][0], 15.0);  // (0 + 30) / 2
    EXPECT_DOUBLE_EQ(with[1][0], 18.0);  // (3 + 33) / 2
    EXPECT_DOUBLE_EQ(with[0][1], 115.0);
    const profile::Table without = profile::Means(rows.Display(), {3}, true, true, false);
    EXPECT_DOUBLE_EQ(without[0][0], 30.0);  // the 0 at (0, 0) left out
    EXPECT_DOUBLE_EQ(without[0][1], 115.0);
    const profile::Table vertical = profile::Means(rows.Display(), {3}, false, true, true);
    EXPECT_DOUBLE_EQ(vertical[1][0], 31.5);  // row 3: (30 + 33) / 2

    // Zeros are judged by the raw values, also when the levels are charted.
    const Rows zeros(6, 6, [](int x, int, int) { return x == 0 ? 0.0f : 5.0f; });
    EXPECT_DOUBLE_EQ(profile::Means(zeros.Display(), {3}, true, true, false)[0][0], 0.0);
    EXPECT_DOUBLE_EQ(profile::Means(zeros.Display(), {3}, true, false, false)[0][0], 0.0);
    // When zeros are left out, the column has no values left and its mean is 0. When zeros are
    // counted, the level mean is (0 + 3) / 2.
    EXPECT_DOUBLE_EQ(profile::Means(zeros.Display(), {3}, true, false, true)[0][0], 1.5);  // levels 0 and 3
}

TEST(DataProfile, SpreadOfColumns) {
    const Rows rows(7, 6, Grid);
    // Column 0 holds 0 and 30, and the result 15 is the spread about their mean of 15.
    EXPECT_DOUBLE_EQ(profile::StdDevs(rows.Display(), {3}, true, true)[0][0], 15.0);
    const Rows flat(6, 6, [](int, int, int) { return 42.0f; });
    for (const auto& v : profile::StdDevs(flat.Display(), {2}, false, true))
        for (double s : v) EXPECT_DOUBLE_EQ(s, 0.0);
}

TEST(DataProfile, ProcessFromCurve) {
    profile::Table means(10);
    for (int i = 0; i < 10; ++i) means[i] = {2.0 * i, 5.0, 100.0 - i};
    // With 60 percent of 10 entries the cut is entry 6. The reference mean averages entries 0 to
    // 6, seven values in all.
    const profile::SarCurve curve = profile::ProcessFrom(means, 60, 3, 2);
    EXPECT_EQ(curve.cut, 6);
    EXPECT_EQ(curve.refCount, 36);  // 60 * 10 * 3 * 2 / 100
    EXPECT_DOUBLE_EQ(curve.refMean[0], 6.0);  // (0 + 2 + ... + 12) / 7
    EXPECT_DOUBLE_EQ(curve.refMean[1], 5.0);
    const double slope = std::tan(std::tanh((18.0 - 12.0) / 4.0));
    for (int i = 0; i <= 6; ++i) EXPECT_DOUBLE_EQ(curve.chart[i][0], 2.0 * i);
    // Entries up to the cut are kept. Later entries drop by the slope times their distance past
    // the cut; the expected slope is built here from the last mean (18) and the cut's mean (12).
    for (int i = 7; i < 10; ++i) EXPECT_DOUBLE_EQ(curve.chart[i][0], 2.0 * i - slope * (i - 6));
    EXPECT_DOUBLE_EQ(curve.chart[9][1], 5.0);  // a flat channel stays flat

    // At 0 percent the cut and count are 0, and the reference mean is entry 0 itself.
    const profile::SarCurve first = profile::ProcessFrom(means, 0, 3, 2);
    EXPECT_EQ(first.cut, 0);
    EXPECT_EQ(first.refCount, 0);
    EXPECT_DOUBLE_EQ(first.refMean[2], 100.0);
    EXPECT_TRUE(profile::ProcessFrom({}, 60, 3, 1).chart.empty());
}

TEST(DataProfile, GainScalesPastTheReferencePart) {
    Rows rows(5, 2, [](int, int, int c) { return c == 2 ? 0.0f : 8.0f; });
    const profile::Table means = {{4.0, 4.0, 0.0}, {2.0, 0.0, 0.0}};
    // Columns before 2 are kept. Each later column is multiplied by the reference mean over the
    // mean of the sample it falls in; columns past the last sample use that sample's mean.
    profile::ApplySarGain(rows.rawRows.data(), 5, 2, true, 2, 1, {4.0, 4.0, 4.0}, means, 2);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(rows.raw[y][0], 8.0f);       // column 0: reference part
        EXPECT_EQ(rows.raw[y][3 * 1], 8.0f);   // column 1: reference part
        EXPECT_EQ(rows.raw[y][3 * 2], 16.0f);  // column 2: 8 * 4 / 2
        EXPECT_EQ(rows.raw[y][3 * 4], 16.0f);  // past the last sample: its mean
        EXPECT_EQ(rows.raw[y][3 * 2 + 1], 8.0f);  // a zero mean leaves the value
        EXPECT_EQ(rows.raw[y][3 * 2 + 2], 0.0f);
    }
    // Vertically, raw value y + 1 is scaled by row, and rows 0 and 1 are the reference part.
    Rows vertical(2, 4, [](int, int y, int) { return float(y + 1); });
    profile::ApplySarGain(vertical.rawRows.data(), 2, 4, false, 2, 1, {2.0, 2.0, 2.0}, {{1.0, 1.0, 1.0}, {4.0, 4.0, 4.0}},
                          2);
    EXPECT_EQ(vertical.raw[1][0], 2.0f);
    EXPECT_EQ(vertical.raw[2][0], 1.5f);  // 3 * 2 / 4
    // Row 3, column 1, channel 2 holds 4, and 4 × 2 / 4 gives 2.
    EXPECT_EQ(vertical.raw[3][5], 2.0f);  // 4 * 2 / 4
}

}  // namespace
