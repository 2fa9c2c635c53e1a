#include "classifier/core/DisplayStretch.h"
#include "classifier/core/PathRules.h"

#include <gtest/gtest.h>

namespace {

using classifier::Histogram;

Histogram Counts(std::initializer_list<std::pair<int, std::uint32_t>> bins) {
    Histogram h{};
    for (const auto& [v, n] : bins) h[v] = n;
    return h;
}

TEST(DisplayStep, FitToWindowAndReduction) {
    struct Case {
        std::uint32_t rows, columns;
        int width, height;
        int step;
    } cases[] = {
        {6000, 6000, 600, 600, 11},   // the longer side over the view, plus one
        {6000, 3000, 600, 500, 13},   // more rows than columns: rows over the view's height
        {300, 200, 600, 600, 1},      // smaller than the view
        {1000, 1000, 0, 0, 255},      // a view of no size counts as one pixel; the step stays 8-bit
        {80000, 80000, 100, 100, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classifier::FitStep(c.rows, c.columns, c.width, c.height), c.step)
            << c.rows << " x " << c.columns << " in " << c.width << " x " << c.height;
    EXPECT_EQ(classifier::ReductionStep(25), 4);
    EXPECT_EQ(classifier::ReductionStep(5), 20);
    EXPECT_EQ(classifier::ReductionStep(100), 1);
}

TEST(Stretches, LinearAndLogarithmicValues) {
    struct Case {
        unsigned v, lo, hi;
        int linear, log;
    } cases[] = {
        {50, 50, 150, 0, 0},       // at the minimum
        {150, 50, 150, 255, 255},  // at the maximum
        {100, 50, 150, 127, 160},  // (log10 100 - log10 50) * 255 / (log10 150 - log10 50) = 160.9, truncated
        {10, 50, 150, 0, 0},       // clamped below
        {250, 50, 150, 255, 255},  // clamped above
        {77, 77, 77, 0, 0},        // equal limits: everything at the minimum, no division by zero
        {200, 150, 50, 0, 0},      // crossed limits never wrap
        {0, 0, 100, 0, 0},         // a minimum of 0 counts as 1 for the logarithm
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classifier::LinearValue(c.v, c.lo, c.hi), c.linear) << c.v << " in " << c.lo << ".." << c.hi;
        EXPECT_EQ(classifier::LogValue(c.v, c.lo, c.hi), c.log) << c.v << " in " << c.lo << ".." << c.hi;
    }
}

TEST(Stretches, EqualisationClampsAndCopesWithFewPixels) {
    // 1000 pixels (N / 256 = 3): the brightest bin reaches (990 + 5) / 3 = 331, drawn as 255.
    const Histogram many = Counts({{0, 10}, {100, 980}, {255, 10}});
    const classifier::Equalizer e(many, 1000);
    EXPECT_EQ(e(0), 1);    // (0 + 5) / 3
    EXPECT_EQ(e(100), 166);  // (10 + 490) / 3
    EXPECT_EQ(e(255), 255);
    // 100 pixels (N / 256 = 0): the same quotient as (C + H / 2) * 256 / N.
    const Histogram few = Counts({{10, 50}, {20, 50}});
    const classifier::Equalizer f(few, 100);
    EXPECT_EQ(f(10), 64);   // 25 * 256 / 100
    EXPECT_EQ(f(20), 192);  // 75 * 256 / 100
    // No pixels at all draw black.
    const classifier::Equalizer none(Histogram{}, 0);
    EXPECT_EQ(none(10), 0);
}

TEST(Stretches, OnePercentClip) {
    // 10,000 displayed pixels, T = 100: red values 60 x 5, 60 x 6, 9880 x 200.
    const Histogram red = Counts({{5, 60}, {6, 60}, {200, 9880}});
    EXPECT_EQ(classifier::ClipMinimum(red, 5, 100), 7u);    // the value after the bins that reach 100
    EXPECT_EQ(classifier::ClipMaximum(red, 200, 100), 200u);  // its own count passes 100
    const Histogram dark = Counts({{0, 5}, {1, 5}, {2, 200}});
    EXPECT_EQ(classifier::ClipMaximum(dark, 2, 100), 2u);
    EXPECT_EQ(classifier::ClipMaximum(Counts({{3, 50}, {2, 60}, {1, 10}}), 3, 100), 1u);
    // T never reached: the limit stays.
    EXPECT_EQ(classifier::ClipMinimum(Counts({{10, 5}}), 10, 100), 10u);
    EXPECT_EQ(classifier::ClipMaximum(Counts({{10, 5}}), 10, 100), 10u);
}

TEST(Stretches, ThreeClipPassesOfTheFullResolutionBlock) {
    // A 600 x 400 block (T = 2400) with 1000 pixels in each of the values 1..240.
    Histogram h{};
    for (int v = 1; v <= 240; ++v) h[v] = 1000;
    unsigned lo = 1, hi = 240;
    for (int pass = 0; pass < 3; ++pass) lo = classifier::ClipMinimum(h, lo, 2400);
    for (int pass = 0; pass < 3; ++pass) hi = classifier::ClipMaximum(h, hi, 2400);
    // Each pass adds three bins (3000 >= 2400) and moves on by three values.
    EXPECT_EQ(lo, 10u);
    EXPECT_EQ(hi, 231u);
}

TEST(CustomEnhancement, TailTrimBarsAndStretchedPlaces) {
    // Pixel count 10,000, choice 2 %: T = 200; counts 150 at 0 and 100 at 1 give a minimum of 2.
    const Histogram red = Counts({{0, 150}, {1, 100}, {128, 9500}, {254, 100}, {255, 150}});
    EXPECT_EQ(classifier::TailTrimMinimum(red, 9, 200), 2u);
    EXPECT_EQ(classifier::TailTrimMaximum(red, 9, 200), 253u);
    // The search running out keeps the limit.
    EXPECT_EQ(classifier::TailTrimMinimum(Counts({{0, 1}}), 9, 200), 9u);

    EXPECT_EQ(classifier::HistogramBar(500, 1000), 32);
    EXPECT_EQ(classifier::HistogramBar(1000, 1000), 65);
    EXPECT_EQ(classifier::HistogramBar(5000, 1000), 65);
    EXPECT_EQ(classifier::HistogramBar(3, 0), 65);  // a peak of 0 counts as 1

    EXPECT_EQ(classifier::StretchedTarget(10, 50, 150), 0);
    EXPECT_EQ(classifier::StretchedTarget(100, 50, 150), 127);
    EXPECT_EQ(classifier::StretchedTarget(200, 50, 150), 255);
    EXPECT_EQ(classifier::StretchedTarget(60, 50, 50), 255);   // equal limits: a difference of 1
    EXPECT_EQ(classifier::StretchedTarget(120, 100, 40), 0);   // crossed limits never wrap
}

TEST(ReportPath, TheInputsNameWithTxt) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/scene.tif", "/data/scene.txt"},
        {"/data/a.b/scene.tif", "/data/a.b/scene.txt"},  // a dot in a folder does not count
        {"/data/scene.x.tif", "/data/scene.x.txt"},
        {"/data/scene", "/data/scene.txt"},
        {"/data/.scene", "/data/.scene.txt"},
        {"scene.TIF", "scene.txt"},
        {"/data/scene.txt", "/data/scene.txt.txt"},  // never the input itself
        {"/data/scene.TXT", "/data/scene.TXT.txt"},
    };
    for (const auto& [input, report] : cases) EXPECT_EQ(classifier::ReportPath(input), report) << input;
}

}  // namespace
