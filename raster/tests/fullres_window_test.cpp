/*
 * Checks the full-resolution view helpers on hand-worked cases: the square window ComputeWindow
 * places around a click, ViewPlacement's mapping between view, image and buffer points, the marker
 * size table, CropRectangle's clipping and PrintScale's rounding. Every test compares exact
 * integers, so a change in rounding or clamping fails the case whose text names it.
 */
#include "raster/core/FullResWindow.h"

#include <gtest/gtest.h>

namespace {

using fullres::CPoint;
using fullres::CRect;

// The expected sizes fit min(larger client side, larger image side). The square then starts half =
// size / 2, rounded down, before the click, is shifted back inside the image and is cut to it per
// axis. For example, x 1990 with size 600 gives 1690..2290, which is shifted to 1400..2000.
TEST(FullResComputeWindow, CentresOnTheClickAndStaysInsideTheImage) {
    struct Case {
        const char* what;
        int clientW, clientH;
        CPoint click;
        int cols, rows;
        int size;
        CRect window;
    };
    const Case cases[] = {
        {"top-left corner clamps", 600, 400, {10, 10}, 2000, 2000, 600, {0, 0, 600, 600}},
        {"right edge shifts left", 600, 400, {1990, 1000}, 2000, 2000, 600, {1400, 700, 2000, 1300}},
        {"narrow image limits its width only", 600, 400, {10, 500}, 300, 800, 600, {0, 200, 300, 800}},
        {"odd client size clamped at an edge", 601, 400, {10, 500}, 2000, 2000, 601, {0, 200, 601, 801}},
        {"odd size keeps its last column and row", 301, 301, {1000, 1000}, 2000, 2000, 301,
         {850, 850, 1151, 1151}},
        {"image one pixel wide", 400, 400, {0, 700}, 1, 2000, 400, {0, 500, 1, 900}},
        {"image one pixel high", 400, 400, {900, 0}, 2000, 1, 400, {700, 0, 1100, 1}},
        {"image of one pixel", 400, 400, {0, 0}, 1, 1, 1, {0, 0, 1, 1}},
        {"three by three image", 400, 400, {1, 1}, 3, 3, 3, {0, 0, 3, 3}},
        {"bottom edge shifts up", 400, 400, {50, 1999}, 1000, 2000, 400, {0, 1600, 400, 2000}},
        {"image smaller than the client", 800, 800, {5, 5}, 100, 60, 100, {0, 0, 100, 60}},
        {"a 101 x 77 image shows 101 x 77", 600, 500, {50, 38}, 101, 77, 101, {0, 0, 101, 77}},
        {"click outside the image", 100, 100, {-500, 5000}, 1000, 1000, 100, {0, 900, 100, 1000}},
    };
    // Besides the exact window, each case checks that the centre stays the click as given, even
    // when the click lies outside the image.
    for (const Case& c : cases) {
        const fullres::WindowGeometry g = fullres::ComputeWindow(c.clientW, c.clientH, c.click, c.cols, c.rows);
        EXPECT_EQ(g.size, c.size) << c.what;
        EXPECT_EQ(g.window, c.window) << c.what;
        EXPECT_EQ(g.centre, c.click) << c.what;
        EXPECT_GE(g.window.left, 0) << c.what;
        EXPECT_GE(g.window.top, 0) << c.what;
        EXPECT_LE(g.window.right, c.cols) << c.what;
        EXPECT_LE(g.window.bottom, c.rows) << c.what;
    }
}

TEST(FullResComputeWindow, EmptyImageGivesAnEmptyWindow) {
    const fullres::WindowGeometry g = fullres::ComputeWindow(500, 500, {10, 10}, 0, 0);
    EXPECT_EQ(g.size, 0);
    EXPECT_TRUE(g.window.IsRectEmpty());
}

TEST(FullResPlacement, MapsViewPointsToImagePixelsAndBack) {
    fullres::ViewPlacement p;
    p.zoom = 2;
    p.origin = {10, 20};
    p.window = {300, 400, 800, 900};
    // The points fit integer halving plus origin and window corner: (101 / 2 + 10 + 300, 51 / 2 +
    // 20 + 400) = (360, 445). The return trip gives (100, 50), not (101, 51), because view columns
    // 100 and 101 land on one image pixel.
    EXPECT_EQ(p.ViewToImage({101, 51}), (CPoint{360, 445}));
    EXPECT_EQ(p.ImageToBuffer({360, 445}), (CPoint{60, 45}));
    EXPECT_EQ(p.ImageToView({360, 445}), (CPoint{100, 50}));

    p.zoom = 1;
    p.origin = {0, 0};
    EXPECT_EQ(p.ViewToImage({0, 0}), (CPoint{300, 400}));
    EXPECT_EQ(p.ImageToView({300, 400}), (CPoint{0, 0}));
}

TEST(FullResPlacement, MarkerBoxFollowsTheZoomTable) {
    struct Case { int zoom, painting, moving; };
    // Only zoom 2 differs between painting and moving; zooms not in the table, 3 and 0, fall back
    // to 10.
    const Case cases[] = {{1, 10, 10}, {2, 16, 20}, {4, 16, 16}, {8, 32, 32}, {16, 64, 64}, {3, 10, 10}, {0, 10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(fullres::MarkerHalfSize(c.zoom, true), c.painting) << c.zoom;
        EXPECT_EQ(fullres::MarkerHalfSize(c.zoom, false), c.moving) << c.zoom;
    }
}

TEST(FullResCrop, TrackerRectangleBecomesImagePixels) {
    fullres::ViewPlacement p;
    p.zoom = 2;
    p.window = {1000, 2000, 1500, 2500};
    // With the default origin the numbers work out as 40 / 2 + 1000 = 1020, 140 / 2 + 1000 = 1070
    // and 90 / 2 + 2000 = 2045.
    EXPECT_EQ(fullres::CropRectangle({40, 40, 140, 90}, p, 5000, 5000), (CRect{1020, 2020, 1070, 2045}));
    // Dragged inside out: the same rectangle.
    EXPECT_EQ(fullres::CropRectangle({140, 90, 40, 40}, p, 5000, 5000), (CRect{1020, 2020, 1070, 2045}));
}

TEST(FullResCrop, RectangleIsClippedToTheImage) {
    fullres::ViewPlacement p;
    // At the default zoom the tracker is offset by the window corner, so 400 + 100 = 500. Its far
    // corner, 800, 800, is then cut to the 550 x 520 image.
    p.window = {100, 100, 600, 600};
    // Reaches past the right and bottom edges of a 550 x 520 image.
    EXPECT_EQ(fullres::CropRectangle({400, 380, 700, 700}, p, 550, 520), (CRect{500, 480, 550, 520}));
    // Dragged left of and above the view.
    p.window = {0, 0, 500, 500};
    EXPECT_EQ(fullres::CropRectangle({-50, -30, 40, 20}, p, 550, 520), (CRect{0, 0, 40, 20}));
    // Wholly outside the image: nothing to crop.
    p.window = {0, 0, 500, 500};
    EXPECT_TRUE(fullres::CropRectangle({600, 600, 700, 700}, p, 550, 520).IsRectEmpty());
}

TEST(FullResPrint, ScaleIsTheCeilingOfTheResolutionRatio) {
    // 600 / 96 = 6.25 rounds up to 7. A zero second argument gives 1 rather than a division by
    // zero.
    EXPECT_EQ(fullres::PrintScale(600, 96), 7);
    EXPECT_EQ(fullres::PrintScale(96, 96), 1);
    EXPECT_EQ(fullres::PrintScale(300, 100), 3);
    EXPECT_EQ(fullres::PrintScale(600, 0), 1);
}

}  // namespace
