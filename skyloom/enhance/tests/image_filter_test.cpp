/*
 * These tests run named image filters in place on small grey images whose three bytes per pixel
 * are equal, then compare rows with hand-computed values. Filter copies a FilterRun's window,
 * divisor and threshold into a CImageFilter, points it at the rows and calls RunByName, then reads
 * channel 0 back. Step builds a vertical edge and Constant a flat image. The cases cover the
 * results inside and on the borders, divisor correction, images too small for the window, user
 * kernels and unknown names.
 */
#include "skyloom/enhance/ImageFilter.h"

#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Grey = std::vector<std::vector<int>>;

// Rows of three bytes a pixel, every byte of a pixel the same grey.
struct Rows {
    // The row pointers are taken only after every row exists, since emplace_back can reallocate
    // the outer vector and move the rows.
    Rows(int w, int h, const std::function<int(int, int)>& grey) : width(w), height(h) {
        for (int y = 0; y < h; ++y) {
            bytes.emplace_back(std::size_t(3 * w));
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) bytes[y][3 * x + c] = std::uint8_t(grey(x, y));
        }
        for (auto& r : bytes) pointers.push_back(r.data());
    }
    // Gathers channel c into a grid indexed [y][x], read from byte 3 * x + c of each row.
    Grey Channel(int c = 0) const {
        Grey g(height, std::vector<int>(width));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) g[y][x] = bytes[y][3 * x + c];
        return g;
    }
    int width, height;
    std::vector<std::vector<std::uint8_t>> bytes;
    std::vector<std::uint8_t*> pointers;
};

// By default a run uses divisor 9, threshold 20 and a 3 x 3 window, so a case lists only what it
// changes.
struct FilterRun {
    std::string name;
    int divisor = 9;
    int threshold = 20;
    int window = 3;
};

// The filter changes the rows' bytes in place, so the channel returned afterwards is the result.
// An unknown name fails the EXPECT but still returns the rows.
Grey Filter(Rows& rows, const FilterRun& run, CImageFilter& engine) {
    engine.m_nWindow = run.window;
    engine.m_nDivisor = run.divisor;
    engine.m_nThreshold = run.threshold;
    engine.m_ppRows = rows.pointers.data();
    engine.m_nRows = rows.height;
    engine.m_nCols = rows.width;
    EXPECT_TRUE(engine.RunByName(run.name, run.window)) << run.name;
    return rows.Channel();
}

// Takes the rows by value so that a temporary Step or Constant can be passed, and uses a fresh
// engine each time.
Grey Filter(Rows rows, const FilterRun& run) {
    CImageFilter engine;
    return Filter(rows, run, engine);
}

Rows Constant(int w, int h, int v) { return Rows(w, h, [v](int, int) { return v; }); }
// A vertical edge: columns 0-2 dark, 3-5 at `bright`, 4 rows.
Rows Step(int bright) { return Rows(6, 4, [bright](int x, int) { return x >= 3 ? bright : 0; }); }

struct RowCase {
    FilterRun run;
    int bright;
    std::vector<int> row1;  // the second row, all rows of the edge being alike inside
};

// Worked lowpass case with divisor 9: column 2 sees three bright pixels, 270 / 9 = 30; column 3
// sees six, giving 60; column 4 sees nine, giving 90. With the median, column 2 has three of nine
// bright, giving 0, and column 3 has six, giving 90.
TEST(ImageFilter, StepEdgeRowsMatchHandComputedValues) {
    const RowCase cases[] = {
        {{"SobelEdge", 9}, 90, {0, 0, 40, 40, 0, 90}},       // 360 / 9; borders unfiltered
        {{"SobelEdge", 1}, 90, {0, 0, 255, 255, 0, 90}},     // 360 held to 255
        {{"Perwitt", 9}, 90, {0, 0, 30, 30, 0, 90}},         // 270 / 9
        {{"krisch", 9}, 90, {0, 0, 90, 150, 0, 90}},         // |-810 / 9|, |-1350 / 9|
        {{"krisch", 1}, 90, {0, 0, 255, 255, 0, 90}},
        {{"highpass", 1}, 90, {0, 0, 255, 255, 0, 90}},      // |-270| held to 255, not 14
        {{"lowpass", 9}, 90, {0, 0, 30, 60, 90, 90}},
        {{"SimpleEdge"}, 90, {0, 0, 255, 255, 0, 255}},      // binarised, borders included
        {{"Median"}, 90, {0, 0, 0, 90, 90, 90}},
        {{"Maximum"}, 90, {0, 0, 90, 90, 90, 90}},
        {{"Minimum"}, 90, {0, 0, 0, 0, 90, 90}},
        {{"Range", 9, 20}, 90, {0, 0, 255, 255, 0, 90}},
        {{"Range", 9, 90}, 90, {0, 0, 0, 0, 0, 90}},         // 90 is not above 90
        {{"Guassian"}, 90, {0, 5, 23, 68, 86, 90}},
        {{"Mean", 9, 20, 5}, 90, {0, 18, 40, 66, 75, 74}},   // the second pass reads its own results
        {{"Mean", 9, 20, 3}, 90, {0, 0, 30, 70, 83, 85}},    // three points at dimension 3
        {{"Emboss"}, 90, {128, 128, 218, 218, 128, 128}},
        {{"EdgeDetect"}, 90, {0, 0, 255, 255, 0, 0}},        // magnitude 360
        {{"EdgeDetect"}, 30, {0, 0, 0, 0, 0, 0}},            // magnitude 120 stays below 128
        {{"EdgeSharpen"}, 90, {0, 0, 0, 120, 90, 90}},       // -270 / 9 held to 0; 1080 / 9
        {{"wavelets"}, 90, {0, 0, 0, 90, 90, 90}},
    };
    // Each case filters a fresh edge and compares only row 1.
    for (const RowCase& c : cases) {
        const Grey g = Filter(Step(c.bright), c.run);
        EXPECT_EQ(g[1], c.row1) << c.run.name << " divisor " << c.run.divisor;
    }
}

// On a flat 5 x 5 image of 100, every filter is checked at the centre pixel and at the corner.
TEST(ImageFilter, ConstantImagesKeepTheirValueOrTheFiltersConstant) {
    const std::pair<FilterRun, int> cases[] = {
        {{"Guassian"}, 100}, {{"Mean"}, 100}, {{"Emboss"}, 128}, {{"Median"}, 100},
        {{"EdgeSharpen"}, 100}, {{"EdgeDetect"}, 0}, {{"lowpass", 9}, 100}, {{"wavelets"}, 100},
    };
    for (const auto& [run, inside] : cases) {
        const Grey g = Filter(Constant(5, 5, 100), run);
        EXPECT_EQ(g[2][2], inside) << run.name;
        // Image filters fill the borders through mirroring; row filters keep them.
        EXPECT_EQ(g[0][0], run.name == "Emboss" || run.name == "EdgeDetect" ? inside : 100) << run.name;
    }
    // With threshold 255 the range filter writes 0 inside, and the top border row keeps 100.
    const Grey range = Filter(Constant(5, 5, 100), {"Range", 9, 255});
    EXPECT_EQ(range[2][2], 0);
    EXPECT_EQ(range[0][2], 100);
    const Grey edge = Filter(Constant(5, 5, 100), {"SimpleEdge"});
    EXPECT_EQ(edge[2][2], 0);
    EXPECT_EQ(edge[0][0], 255);
}

// A divisor of 0 shows "Correcting to 9" once for each convolution: twice for SobelEdge and
// Perwitt, once for the others. The run then matches the divisor 9 result.
TEST(ImageFilter, DivisorBelowOneIsCorrectedToNineOncePerConvolution) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"SobelEdge", 2}, {"Perwitt", 2}, {"krisch", 1}, {"highpass", 1}, {"lowpass", 1}};
    for (const auto& [name, shown] : cases) {
        sky::testing::ScriptedUi ui;
        CImageFilter engine;
        Rows rows = Step(90);
        const Grey g = Filter(rows, {name, 0}, engine);
        EXPECT_EQ(ui.texts(), std::vector<std::string>(shown, "Correcting to 9")) << name;
        EXPECT_EQ(engine.m_nDivisor, 0) << "the member keeps its value";
        EXPECT_EQ(g[1], Filter(Step(90), {name, 9})[1]) << name;
    }
}

// Images whose sides are 2 or less have no interior pixel for 3 x 3 row filters, so the bytes are
// left as they were.
TEST(ImageFilter, TwoRowAndTwoColumnImagesStayInside) {
    for (auto [w, h] : {std::pair{2, 4}, {4, 2}, {2, 2}, {1, 1}}) {
        // 3 x 3 row filters have no interior pixel.
        for (const char* name : {"SobelEdge", "Median", "lowpass", "krisch"}) {
            Rows rows = Rows(w, h, [](int x, int y) { return 10 * x + 40 * y; });
            const Grey before = rows.Channel();
            EXPECT_EQ(Filter(rows, {name}), before) << name << " " << w << "x" << h;
        }
    }
    // 3 x 3 image filters fill every pixel of a 2 x 2 image through mirroring.
    EXPECT_EQ(Filter(Constant(2, 2, 100), {"Emboss"}), Grey(2, std::vector<int>(2, 128)));
    EXPECT_EQ(Filter(Constant(2, 2, 100), {"EdgeSharpen"}), Grey(2, std::vector<int>(2, 100)));
    // A 5 x 5 window does not fit a 2-pixel side: the image is left as it is.
    for (const char* name : {"Guassian", "Mean"}) {
        Rows rows = Rows(2, 4, [](int x, int y) { return 10 * x + 40 * y; });
        const Grey before = rows.Channel();
        EXPECT_EQ(Filter(rows, {name, 9, 20, 5}), before) << name;
    }
}

// The kernel is indexed [row][column] within the window; row 1, column 1 is the centre of a 3 x 3
// window.
TEST(ImageFilter, UserKernelUsesItsWindowAndIsHeldToBytes) {
    CImageFilter engine;
    engine.m_userKernel[1][1] = 3;   // centre of a 3 x 3 window
    engine.m_userKernel[1][2] = -1;  // the right neighbour
    Rows rows = Step(90);
    const Grey g = Filter(rows, {"UserDefined", 1, 20, 3}, engine);
    // 3 x 0 - 0 = 0, 3 x 0 - 90 held to 0, 3 x 90 - 90 = 180, 3 x 90 - 90
    EXPECT_EQ(g[1], (std::vector<int>{0, 0, 0, 180, 180, 180}));
    Rows big = Step(90);
    engine.m_userKernel[1][1] = 20;
    // At column 4, the centre weight 20 gives 20 * 90 - 90 = 1710, which is held to 255.
    EXPECT_EQ(Filter(big, {"userdef", 1, 20, 3}, engine)[1][4], 255);
}

// Only red has an edge, yet green and blue come out with the same edge. The result computed from
// the first byte is therefore written to all three bytes.
TEST(ImageFilter, EdgeDetectReadsTheFirstByteOnly) {
    Rows rows(6, 4, [](int x, int) { return x >= 3 ? 90 : 0; });
    for (auto& r : rows.bytes)
        for (int x = 0; x < 6; ++x) r[3 * x + 1] = r[3 * x + 2] = 0;  // only red steps
    CImageFilter engine;
    Filter(rows, {"EdgeDetect"}, engine);
    EXPECT_EQ(rows.Channel(1)[1], (std::vector<int>{0, 0, 255, 255, 0, 0}));
    EXPECT_EQ(rows.Channel(2)[1], (std::vector<int>{0, 0, 255, 255, 0, 0}));
}

// RunByName returns false for names it does not know, and the bytes stay as they were.
TEST(ImageFilter, UnknownNamesChangeNothing) {
    CImageFilter engine;
    Rows rows = Step(90);
    engine.m_ppRows = rows.pointers.data();
    engine.m_nRows = rows.height;
    engine.m_nCols = rows.width;
    const Grey before = rows.Channel();
    EXPECT_FALSE(engine.RunByName("wavelet", 3));
    EXPECT_FALSE(engine.RunByName("", 3));
    EXPECT_FALSE(engine.RunByName("range", 3));  // the lower-case name selects no filter
    EXPECT_EQ(rows.Channel(), before);
}

}  // namespace
