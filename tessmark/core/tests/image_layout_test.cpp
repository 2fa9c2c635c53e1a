// Reduction of a file to the main window and placement of the overview window.
#include "tessmark/core/ImageLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace tessmark;

// Each row gives a file size and window sizes, then the expected view, the single step shared by
// both axes, the overview size and the stored sample counts; in the first row the larger side,
// 1000, over the window, 400, rounds up to step 3.
TEST(ImageLayout, AspectRuleTakesOneStepFromTheLargerSide) {
    const struct {
        int rows, cols, main, child;
        // The stored counts in every row follow rounding up at the step: 1000 / 3 gives 334, 600 /
        // 3 gives 200, and 10 / 25 still gives 1.
        int viewRows, viewCols, step, ovRows, ovCols, storedRows, storedCols;
    } cases[] = {
        {1000, 600, 400, 400, 400, 400, 3, 400, 400, 334, 200},
        {600, 1000, 400, 400, 400, 400, 3, 400, 400, 200, 334},
        {300, 300, 400, 400, 300, 300, 1, 300, 300, 300, 300},
        {400, 250, 400, 400, 400, 250, 1, 400, 250, 400, 250},  // larger side equal: not reduced
        {1200, 1200, 400, 300, 400, 400, 3, 300, 300, 400, 400},
        {10, 1000, 400, 400, 4, 400, 3, 10, 400, 4, 334},
        {1000, 10, 400, 400, 400, 4, 3, 400, 10, 334, 4},
        {10000, 10, 400, 400, 400, 1, 25, 400, 10, 400, 1}, // a thin strip still shows a column
        {801, 400, 400, 400, 400, 200, 3, 400, 400, 267, 134},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " in " << c.main);
        const Reduction r = ReduceByAspect(c.rows, c.cols, c.main, c.child);
        EXPECT_EQ(r.viewRows, c.viewRows);
        EXPECT_EQ(r.viewCols, c.viewCols);
        // The aspect rule uses one step for rows and columns, so a 10 x 1000 file is stepped by 3
        // across its 10 rows too, leaving 4 stored rows.
        EXPECT_EQ(r.rowStep, c.step);
        EXPECT_EQ(r.colStep, c.step);
        EXPECT_EQ(r.overviewRows, c.ovRows);
        EXPECT_EQ(r.overviewCols, c.ovCols);
        EXPECT_EQ(SampledCount(c.rows, r.rowStep, r.viewRows), c.storedRows);
        EXPECT_EQ(SampledCount(c.cols, r.colStep, r.viewCols), c.storedCols);
    }
}

// Here each side gets its own step: 10046 / 400 rounds up to 26 and 10660 / 400 rounds up to 27.
TEST(ImageLayout, AxisRuleReducesEachSideByItself) {
    const struct {
        int rows, cols, main;
        int rowStep, colStep, shownRows, shownCols, sampledRows, sampledCols;
    } cases[] = {
        {10046, 10660, 400, 26, 27, 386, 394, 387, 395},
        {10046, 10660, 1200, 9, 9, 1116, 1184, 1117, 1185},
        {1000, 300, 400, 3, 1, 333, 300, 334, 300},
        {300, 300, 400, 1, 1, 300, 300, 300, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " in " << c.main);
        const Reduction r = ReduceByAxis(c.rows, c.cols, c.main);
        EXPECT_EQ(r.rowStep, c.rowStep);
        EXPECT_EQ(r.colStep, c.colStep);
        // Shown counts are whole steps, while sampled counts include a partial last step: 10046 /
        // 26 gives 386 shown but 387 sampled, and 1000 / 3 gives 333 and 334.
        EXPECT_EQ(ShownByAxis(r.viewRows, c.rows, r.rowStep), c.shownRows);
        EXPECT_EQ(ShownByAxis(r.viewCols, c.cols, r.colStep), c.shownCols);
        // Every sampled row and column fits the buffer, shown or not.
        EXPECT_EQ(SampledCount(c.rows, r.rowStep, r.viewRows), c.sampledRows);
        EXPECT_EQ(SampledCount(c.cols, r.colStep, r.viewCols), c.sampledCols);
    }
}

TEST(ImageLayout, OverviewIsMovedInsideTheFileWithItsClipDistances) {
    using platform::CPoint;
    using platform::CRect;
    const struct {
        const char* name;
        CPoint viewPoint;
        int colStep, rowStep, ovCols, ovRows, fileCols, fileRows;
        CPoint centre;
        CRect rect, clip;
        bool clipped;
    } cases[] = {
        {"inside", {100, 200}, 2, 2, 100, 50, 1000, 1000, {200, 400}, {150, 375, 250, 425}, {}, false},
        {"10 from the left", {10, 200}, 1, 1, 400, 400, 1000, 1000, {10, 200}, {1, 0, 210, 400}, {10, 0, 0, 0}, true},
        {"bottom right", {990, 995}, 1, 1, 100, 100, 1000, 1000, {990, 995}, {900, 900, 1000, 1000}, {0, 0, 10, 5}, true},
        {"grid corner", {0, 0}, 27, 26, 300, 300, 10660, 10046, {0, 0}, {1, 1, 150, 150}, {0, 0, 0, 0}, true},
        {"no wider than the window", {0, 3}, 1, 1, 6, 6, 6, 20, {0, 3}, {1, 0, 3, 6}, {0, 0, 0, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OverviewPlacement p =
            PlaceOverview(c.viewPoint, c.colStep, c.rowStep, c.ovCols, c.ovRows, c.fileCols, c.fileRows);
        EXPECT_EQ(p.centre, c.centre);
        EXPECT_EQ(p.rect, c.rect);
        EXPECT_EQ(p.clip, c.clip);
        // Near an edge the rectangle is pulled into the file and clip records by how much, for
        // example 10 on the left for a centre at column 10.
        EXPECT_EQ(p.clipped, c.clipped);
    }
}

}  // namespace
