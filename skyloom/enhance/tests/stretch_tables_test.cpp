// The stretch arithmetic against hand-computed tables.
#include "skyloom/enhance/StretchTables.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <limits>
#include <utility>

namespace {

using namespace stretch;

// Levels not listed keep a count of 0.
Histogram Histo(std::initializer_list<std::pair<int, int>> counts) {
    Histogram h{};
    for (auto [level, count] : counts) h[level] = count;
    return h;
}

// Expected table from a rule for each level.
template <class F>
Table TableOf(F rule) {
    Table t;
    // Each level's rule result is stored as an unsigned 16-bit entry.
    for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint16_t>(rule(v));
    return t;
}

void ExpectTable(const Table& got, const Table& want, const std::string& what) {
    for (int v = 0; v < 256; ++v) EXPECT_EQ(got[v], want[v]) << what << " at level " << v;
}

TEST(StretchTables, LinearBetweenLimits) {
    struct Case {
        const char* what;
        Limits limits;
        int (*rule)(int);
    };
    const Case cases[] = {
        {"0..255 is the identity", {0, 255}, [](int v) { return v; }},
        {"12..200", {12, 200}, [](int v) { return v < 12 ? 0 : v > 200 ? 255 : int((v - 12) * 255.0 / 188 + 0.5); }},
        {"equal limits: 0 up to 50, 255 above", {50, 50}, [](int v) { return v <= 50 ? 0 : 255; }},
        {"crossing limits: a step at the maximum", {200, 100}, [](int v) { return v < 100 ? 0 : 255; }},
        {"limits of an all-zero table: 255 everywhere", {99999999, 0}, [](int) { return 255; }},
    };
    for (const Case& c : cases) ExpectTable(MinMaxTable(c.limits), TableOf(c.rule), c.what);
    EXPECT_EQ(MinMaxTable({12, 200})[100], 119);  // 88 x 255 / 188 + 0.5 = 119.86
}

TEST(StretchTables, LimitsOfTheSource) {
    struct Case {
        const char* what;
        Histogram histo;
        bool includeZeros;
        Limits want;
    };
    const Case cases[] = {
        {"zeros counted", Histo({{0, 5}, {3, 1}, {250, 2}}), true, {0, 250}},
        {"zeros left out", Histo({{0, 5}, {3, 1}, {250, 2}}), false, {3, 250}},
        {"only zeros, counted", Histo({{0, 9}}), true, {0, 0}},
        {"only zeros, left out: the whole range", Histo({{0, 9}}), false, {0, 255}},
        {"empty channel", Histo({}), true, {0, 255}},
        {"one level", Histo({{77, 4}}), false, {77, 77}},
    };
    // The limits are the lowest and highest counted levels. With zeros left out and nothing else
    // counted, or with an empty histogram, the whole 0..255 range comes back. Counted zeros alone
    // give 0..0.
    for (const Case& c : cases) EXPECT_EQ(LimitsFromSource(c.histo, c.includeZeros), c.want) << c.what;
}

TEST(StretchTables, LimitsOfATable) {
    Table zeros{};
    Table high{};
    high[10] = 300;
    high[20] = 7;
    // Zero entries never give the low limit, so the identity table's lowest is 1. An all-zero
    // table keeps the starting pair 99999999 and 0.
    EXPECT_EQ(LimitsFromLut(IdentityTable()), (Limits{1, 255}));
    EXPECT_EQ(LimitsFromLut(zeros), (Limits{99999999, 0}));
    EXPECT_EQ(LimitsFromLut(high), (Limits{7, 300}));
}

TEST(StretchTables, TrailsCutBothEnds) {
    struct Case {
        const char* what;
        Histogram histo;
        int percent;  // both trails
        int pixels;
        bool includeZeros;
        Limits want;
    };
    const Case cases[] = {
        // Dark 2 % reached at 12 (1 + 1), bright 2 % at 200 (1 + 1).
        {"dark 12, bright 200", Histo({{10, 1}, {12, 1}, {50, 96}, {200, 1}, {220, 1}}), 2, 100, true, {12, 200}},
        // Zeros count in the pixels but not in the walks: the cuts cross.
        {"crossing cuts", Histo({{0, 80}, {20, 10}, {30, 10}}), 15, 100, false, {30, 20}},
        // Neither cut is reached: both limits stay.
        {"cuts never reached", Histo({{0, 95}, {40, 5}}), 10, 100, false, {40, 40}},
    };
    for (const Case& c : cases) {
        const Limits page = LimitsFromSource(c.histo, c.includeZeros);
        // Each trail's cut is percent of pixels over 100, so 2 % of 100 pixels cuts 2 pixels at
        // each end.
        const double cut = c.percent * double(c.pixels) * 0.01;
        // Each end is walked inward from the source limits until the summed counts reach the cut.
        // In the crossing case the dark walk reaches 20 at level 30, while the bright walk reaches
        // 20 at level 20.
        EXPECT_EQ(TrailLimits(c.histo, page, cut, cut, c.includeZeros, nullptr), c.want) << c.what;
    }
    // The table of the first case: 0 below 12, 255 from 200, linear between.
    ExpectTable(MinMaxTable({12, 200}),
                TableOf([](int v) { return v < 12 ? 0 : v >= 200 ? 255 : int((v - 12) * 255.0 / 188 + 0.5); }),
                "trails 2 % and 2 %");
    // For crossing limits the step falls at the larger bound's partner, 20, as with {200, 100}
    // above.
    EXPECT_EQ(MinMaxTable({30, 20})[19], 0);
    EXPECT_EQ(MinMaxTable({30, 20})[20], 255);
}

TEST(StretchTables, TrailTraceOfTheBrightEnd) {
    TrailTrace trace;
    const Histogram h = Histo({{3, 2}, {5, 1}});
    // Only the bright end's walk is traced, with dark cut 1 and bright cut 2.
    TrailLimits(h, {3, 5}, 1, 2, true, &trace);
    // The walk lists each level from 5 down with its count, until the sum 1 + 0 + 2 = 3 reaches
    // the cut of 2. The last line gives the cut and that sum.
    EXPECT_EQ(trace.text, "5 - 1\n4 - 0\n3 - 2\nTrail- 2   Total - 3 \n");
}

TEST(StretchTables, HistogramEqualisation) {
    const Histogram h = Histo({{0, 256}, {10, 256}});  // 512 pixels: divisor 2
    Table counted = IdentityTable();
    ASSERT_TRUE(HistEqTable(h, 512, true, counted));
    // Each entry is the cumulative count divided by 2. Levels 0 to 9 give 256 / 2 = 128. From
    // level 10, 512 / 2 = 256 is capped to 255.
    ExpectTable(counted, TableOf([](int v) { return v < 10 ? 128 : 255; }), "zeros counted");

    Table skipped = IdentityTable();
    ASSERT_TRUE(HistEqTable(h, 512, false, skipped));
    // With zeros left out, level 0 stays 0 and levels 1 to 9 sum nothing. From level 10 the sum is
    // 256 / 2 = 128.
    ExpectTable(skipped, TableOf([](int v) { return v == 0 ? 0 : v < 10 ? 0 : 128; }), "zeros left out");

    Table small = IdentityTable();
    // With fewer than 256 pixels the function returns false and leaves the table as it was.
    EXPECT_FALSE(HistEqTable(Histo({{5, 255}}), 255, true, small));
    ExpectTable(small, IdentityTable(), "fewer than 256 pixels: unchanged");
}

TEST(StretchTables, NthRootEqualisation) {
    // n = 1 is equalisation in floating point with rounding: 256 / 512 x 255 + 0.5.
    Table root1 = IdentityTable();
    RootTable(Histo({{0, 256}, {10, 256}}), 1, true, root1);
    ExpectTable(root1, TableOf([](int v) { return v < 10 ? 128 : 255; }), "n = 1");

    // n = 2: square roots 10 and 20 of a total 30.
    Table root2 = IdentityTable();
    RootTable(Histo({{0, 100}, {10, 400}}), 2, true, root2);
    // Levels below 10 give 10 / 30 * 255 + 0.5 = 85.5, which truncates to 85. From 10 the whole
    // total is reached, giving 255.
    ExpectTable(root2, TableOf([](int v) { return v < 10 ? 85 : 255; }), "n = 2");

    // Nothing counted from level 1: every entry from there is 0, level 0 keeps its own.
    Table empty = IdentityTable();
    RootTable(Histo({{0, 50}}), 3, false, empty);
    ExpectTable(empty, TableOf([](int) { return 0; }), "no counts");
}

TEST(StretchTables, LogarithmicLevels) {
    struct Case {
        float raw, lo, hi;
        int want;
    };
    const Case cases[] = {
        {100, 10, 1000, 127},   // (2 - 1) / 2 x 255 = 127.5
        {10, 10, 1000, 0},      {1000, 10, 1000, 255},
        {0, 10, 1000, 0},       {-5, 10, 1000, 0},     // raw of 0 or below
        {5, 0, 100, 0},         {5, -3, 100, 0},       // band minimum of 0 or below
        {2000, 10, 1000, 255},  // above the maximum
        {5, 10, 1000, 0},       // below the minimum
        {10, 10, 10, 0},        // no range: divided by 1
        {5, 1.0e15f, -1.0e15f, 0},  // a channel without positive values
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogLevel(c.raw, c.lo, c.hi), c.want) << c.raw << " in " << c.lo << ".." << c.hi;
}

TEST(StretchTables, CountsAndShownLevels) {
    std::uint8_t row0[] = {1, 2, 3, 1, 9, 3};
    std::uint8_t row1[] = {1, 2, 4, 0, 0, 0};
    std::uint8_t* rows[] = {row0, row1};
    // The rows hold 2 pixels of 3 interleaved channels, and the arguments are 2 lines, 2 pixels
    // and channel 0. The red bytes are 1, 1, 1 and 0, giving three 1s and one 0.
    const Histogram red = CountChannel(rows, 2, 2, 0);
    EXPECT_EQ(red[1], 3);
    EXPECT_EQ(red[0], 1);
    EXPECT_EQ(HistogramMax(red), 3);
    // Channel 2 holds 3, 3, 4 and 0, so level 3 counts 2.
    EXPECT_EQ(CountChannel(rows, 2, 2, 2)[3], 2);
    EXPECT_EQ(ShownLevel(255), 255);
    // Levels above 255 are shown as 255.
    EXPECT_EQ(ShownLevel(300), 255);
    EXPECT_EQ(ShownLevel(44), 44);
}

// Counted with their values, pixels whose value the display leaves out (the declared
// no-data value, NaN, infinities) take no place; without values every pixel counts.
TEST(StretchTables, CountsLeaveNoDataOut) {
    std::uint8_t row0[] = {0, 0, 0, 7, 7, 7, 0, 0, 0};
    std::uint8_t row1[] = {0, 0, 0, 0, 0, 0, 9, 9, 9};
    std::uint8_t* rows[] = {row0, row1};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    float values0[] = {-32768, -32768, 5, 3, 3, 3, -40, nan, -40};
    float values1[] = {-32768, inf, -40, -40, -40, -40, 12, 12, 12};
    float* values[] = {values0, values1};
    const raster::ShownSamples shown(-32768.0);
    const Histogram red = CountChannel(rows, 2, 3, 0, values, shown);
    EXPECT_EQ(red[0], 2);  // -40 twice; -32768 twice left out
    EXPECT_EQ(red[7], 1);
    EXPECT_EQ(red[9], 1);
    EXPECT_EQ(HistogramTotal(red), 4);
    const Histogram green = CountChannel(rows, 2, 3, 1, values, shown);
    EXPECT_EQ(HistogramTotal(green), 3);  // -32768, NaN and infinity left out
    // The blue values 5, 3, -40, -40, -40 and 12 are all shown, so all 6 pixels count.
    EXPECT_EQ(HistogramTotal(CountChannel(rows, 2, 3, 2, values, shown)), 6);
    // Passing no values counts every pixel, the same as the overload without values.
    EXPECT_EQ(CountChannel(rows, 2, 3, 0, nullptr, shown), CountChannel(rows, 2, 3, 0));
    // With no declared no-data value, only green's NaN and infinity are dropped, leaving 4 of 6.
    EXPECT_EQ(HistogramTotal(CountChannel(rows, 2, 3, 1, values, raster::ShownSamples())), 4);
}

}  // namespace
