/*
 * Tests the output-grid computation. ComputeGeometry takes image-to-map GCPs, the image size, an
 * optional reference and an optional mosaic polygon. It fits the inverse model and derives bounds,
 * pixel sizes and counts. GridCount turns a quotient into a whole count, ConvertReferenceColumns
 * turns reference pixel columns into the coordinates the fit uses, and ApplyKillFocus redoes the
 * dependent grid fields after one edit in a given mode. The GCPs come from the exact affine map
 * ToMap, so each expected bound can be worked out from ToMap itself.
 */
#include "tools/alignor/core/OutputGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace alignor;

namespace {

// Image pixel and line to map metres: 20 m pixels, north up, slightly turned.
void ToMap(double p, double l, double* x, double* y) {
    *x = 500000.0 + 20.0 * p + 0.5 * l;
    *y = 2000000.0 - 20.0 * l + 0.25 * p;
}

std::vector<Gcp> Gcps(int n) {
    std::vector<Gcp> g;
    for (int i = 0; i < n; ++i) {
        const double p = 10 + 37 * (i % 4) + 3 * i, l = 15 + 41 * (i / 4) + 2 * (i % 3);
        double x, y;
        ToMap(p, l, &x, &y);
        // The map x and y go in the second and third fields, which ConvertReferenceColumns treats
        // as the reference columns. The image column and line come last, and the id counts from 1.
        g.push_back({i + 1, x, y, p, l});
    }
    return g;
}

// A 200 × 150 image carrying the given number of GCPs. mapOriented decides whether the grid's
// upper edge takes the larger northing (map units) or the smaller value (lines counting downward).
GeometryInput Input(int gcps, bool mapOriented = true) {
    GeometryInput in;
    in.gcps = Gcps(gcps);
    in.inputCols = 200;
    in.inputRows = 150;
    in.mapOriented = mapOriented;
    return in;
}

}  // namespace

TEST(OutputGrid, BoundsFromTheImageCornersInBothOrientations) {
    for (bool mapOriented : {true, false}) {
        // Eight GCPs are more than the six that a second-order fit needs.
        const Geometry g = ComputeGeometry(Input(8, mapOriented));
        ASSERT_TRUE(g.inverse.Computed());
        double x[4], y[4];
        // The image's edges, half a pixel beyond the centres of its outer pixels.
        ToMap(-0.5, -0.5, &x[0], &y[0]), ToMap(199.5, -0.5, &x[1], &y[1]), ToMap(199.5, 149.5, &x[2], &y[2]),
            ToMap(-0.5, 149.5, &x[3], &y[3]);
        // The small turn makes the extremes fall on opposite corners. minX is 499989.75 at (−0.5,
        // −0.5) and maxX is 504064.75 at (199.5, 149.5), so the width is 4075 m. The height runs
        // from 1997009.875 to 2000059.875, which is 3050 m.
        const double minX = *std::min_element(x, x + 4), maxX = *std::max_element(x, x + 4);
        const double minY = *std::min_element(y, y + 4), maxY = *std::max_element(y, y + 4);
        const GridValues& v = g.grid;
        EXPECT_NEAR(v.ulx, minX, 1e-6);
        EXPECT_NEAR(v.lrx, maxX, 1e-6);
        // A map-oriented grid puts its upper edge at the larger northing. Otherwise the upper-left
        // takes the smaller y, because lines count downward.
        EXPECT_NEAR(v.uly, mapOriented ? maxY : minY, 1e-6);
        EXPECT_NEAR(v.lry, mapOriented ? minY : maxY, 1e-6);
        // The shown edit values start out identical to the internal bounds.
        EXPECT_EQ(v.ulE, v.ulx);
        EXPECT_EQ(v.lrN, v.lry);
        EXPECT_EQ(v.pixels, 200);
        // The grid keeps the image's 200 columns, and the size is the width over them: 4075 / 200
        // = 20.375, held as formatted text. The y size copies it.
        EXPECT_EQ(v.sizeX, FormatPixelSize((maxX - minX) / 200));
        EXPECT_EQ(v.sizeY, v.sizeX);
        // The line count comes from the height and the formatted size: 3050 / 20.375 = 149.69,
        // which gives 149.
        EXPECT_EQ(v.lines, int((maxY - minY) / std::stod(v.sizeY)));
        EXPECT_STREQ(g.unitLabel, mapOriented ? "Meters" : "Pixels of Ref. Resolution");
        // The model left is the inverse one: map back to image.
        double p, l;
        // The image's outer lower-right edge (199.5, 149.5) must come back exactly, because the
        // GCPs lie on an affine map.
        g.inverse.Evaluate(x[2], y[2], &p, &l);
        EXPECT_NEAR(p, 199.5, 1e-6);
        EXPECT_NEAR(l, 149.5, 1e-6);
    }
}

TEST(OutputGrid, FewerThanSixGcpsForceTheFirstOrder) {
    struct Case {
        int gcps, order, expected;
        bool secondAllowed;
    };
    // Each case gives the GCP count, the requested order, the resulting order and whether a second
    // order is offered. Six points allow order 2 but still honour a request for order 1. Four or
    // five points force order 1 whatever is asked.
    for (const Case& c : {Case{5, 2, 1, false}, Case{6, 2, 2, true}, Case{6, 1, 1, true}, Case{4, 2, 1, false}}) {
        GeometryInput in = Input(c.gcps);
        in.order = c.order;
        const Geometry g = ComputeGeometry(in);
        EXPECT_EQ(g.order, c.expected) << c.gcps;
        EXPECT_EQ(g.inverse.order, c.expected) << c.gcps;
        EXPECT_EQ(g.secondOrderAllowed, c.secondAllowed) << c.gcps;
    }
}

TEST(OutputGrid, NoModelFromTwoGcps) {
    // Two points cannot fix even an affine model. With no model, the grid keeps zero pixels.
    const Geometry g = ComputeGeometry(Input(2));
    EXPECT_FALSE(g.inverse.Computed());
    EXPECT_EQ(g.grid.pixels, 0);
}

TEST(OutputGrid, MosaicSetsWidthCornersAndClip) {
    GeometryInput in = Input(8);
    // A map-oriented reference with tie point (1000, 5000) and pixel sizes 2 across and 3 down.
    in.reference = ReferenceGeo{1000.0, 5000.0, 2.0, 3.0, 1};
    // Each vertex pairs an image point with a reference pixel. The ring is closed by repeating its
    // first vertex. Fractional values such as 100.7, 200.2 and 40.9 exercise truncation.
    in.mosaic = {{100.7, 200, 10, 20}, {400, 200.2, 40.9, 20}, {400, 500, 40, 50}, {100, 500, 10, 50}, {100.7, 200, 10, 20}};
    const Geometry g = ComputeGeometry(in);
    EXPECT_TRUE(g.mosaicDerived);
    // The truncated image columns run from 100 to 400, which must give 300 output pixels.
    EXPECT_EQ(g.grid.pixels, 300);
    double x0, y0, x1, y1;
    ToMap(100, 200, &x0, &y0), ToMap(400, 500, &x1, &y1);
    EXPECT_NEAR(g.grid.ulx, std::min(x0, x1), 1e-6);
    // Input polygon vertices keep the image point truncated, so 100.7 becomes 100.
    EXPECT_EQ(g.inputPolygon[0], (platform::PointD{100, 200}));
    // The centre of reference pixel (40.9, 20) in map units, truncated:
    // 1000 + 2 * 41.4, 5000 - 3 * 20.5.
    EXPECT_EQ(g.clipPolygon[1], (platform::PointD{1082, 4938}));
}

// A reference pixel names its centre: map units when the reference is map-oriented,
// its own pixels (corner at 0) otherwise; map coordinates without a reference stay.
// A table that maps every image pixel onto the same reference pixel gives the
// reference's own grid, corners and size, whatever its tie point and pixel sizes.
TEST(OutputGrid, ExactTableGivesTheReferenceGrid) {
    // Three references: a map-oriented one with 28.5 m pixels, one in its own unit pixels at 0,
    // and a map-oriented one with 10 m pixels.
    const ReferenceGeo refs[] = {{500000, 2000000, 28.5, 28.5, 1}, {0, 0, 1, 1, 0}, {1000, 3000, 10, 10, 1}};
    for (const ReferenceGeo& ref : refs) {
        std::vector<Gcp> table;
        for (int i = 0; i < 9; ++i) {
            // Nine points on a 3 × 3 layout, offset by index so that none repeats. Each image
            // point names the reference pixel with the same numbers.
            const double p = 5 + 40 * (i % 3) + i, l = 7 + 30 * (i / 3) + (i % 2);
            table.push_back({i + 1, p, l, p, l});
        }
        GeometryInput in;
        in.gcps = ConvertReferenceColumns(table, ref);
        in.inputCols = 120, in.inputRows = 90;
        in.mapOriented = ref.MapOriented();
        in.reference = ref;
        const Geometry g = ComputeGeometry(in);
        // For the first reference the right edge is 500000 + 120 × 28.5 = 503420 and the bottom is
        // 2000000 − 90 × 28.5 = 1997435. The pixel-based reference gives 0 to 120 across and 0 to
        // 90 downward.
        const double right = ref.MapOriented() ? ref.x0 + 120 * ref.sx : 120;
        const double top = ref.MapOriented() ? ref.y0 : 0, bottom = ref.MapOriented() ? ref.y0 - 90 * ref.sy : 90;
        EXPECT_NEAR(g.grid.ulx, ref.MapOriented() ? ref.x0 : 0, 1e-6) << ref.x0;
        EXPECT_NEAR(g.grid.uly, top, 1e-6) << ref.x0;
        EXPECT_NEAR(g.grid.lrx, right, 1e-6) << ref.x0;
        EXPECT_NEAR(g.grid.lry, bottom, 1e-6) << ref.x0;
        EXPECT_EQ(g.grid.pixels, 120) << ref.x0;
    }
}

// A count a hair short of a whole number (a size shown to four places dividing its
// own grid's extent) is that number; anything further off still truncates.
TEST(OutputGrid, CountsWithinAMillionthOfAWholeNumberAreThatNumber) {
    const struct {
        double quotient;
        int count;
    } cases[] = {
        {351.99999999, 352}, {352.0000001, 352},  {351.9999, 351}, {351.999998, 351}, {351.5, 351},
        {352.0, 352},        {0.9999999999, 1},   {0.0, 0},        {0.4, 0},          {-2.99999999, -3},
        {-2.5, -2},          {1e12, INT32_MAX},   {NAN, 0},        {INFINITY, INT32_MAX},
    };
    // Values far beyond INT32_MAX, and infinity, saturate to INT32_MAX, and NaN gives 0. Negatives
    // truncate toward zero (−2.5 gives −2) unless they lie within a millionth of a whole number
    // (−2.99999999 gives −3). 351.999998 is two millionths short, so it still truncates to 351.
    for (const auto& c : cases) EXPECT_EQ(GridCount(c.quotient), c.count) << c.quotient;
}

// A 349 x 352 scene of 28.49999999927 m pixels registered onto a reference on its own
// grid: the size shows 28.5000, and 352 x 28.49999999927 / 28.5 falls just short of
// 352. Every way of deriving the lines keeps the last one, and the pixels too.
TEST(OutputGrid, ASameGridRegistrationKeepsTheLastLine) {
    const double size = 28.49999999927;
    // The reference's pixel size equals the scene's, so the identity table below registers the
    // scene onto the reference's own grid.
    const ReferenceGeo ref{400000, 2100000, size, size, 1};
    std::vector<Gcp> table;
    // Six points in two rows of three spread over the 349 × 352 scene. That is enough for the
    // first-order fit that the order setting below forces.
    for (int i = 0; i < 6; ++i) {
        const double p = 20 + 150 * (i % 3) + 7 * i, l = 30 + 280 * (i / 3) + 5 * (i % 2);
        table.push_back({i + 1, p, l, p, l});
    }
    GeometryInput in;
    in.gcps = ConvertReferenceColumns(table, ref);
    in.order = 1;
    in.inputCols = 349, in.inputRows = 352;
    in.reference = ref;
    const Geometry g = ComputeGeometry(in);
    ASSERT_TRUE(g.inverse.Computed());
    EXPECT_EQ(g.grid.sizeY, "28.5000");
    // 352 × 28.49999999927 / 28.5 is about 352 − 9e-9. That lies within a millionth of 352, so
    // GridCount gives 352 where plain truncation would give 351.
    EXPECT_LT((g.grid.uly - g.grid.lry) / 28.5, 352.0);  // what truncation would cut to 351
    EXPECT_EQ(g.grid.pixels, 349);
    EXPECT_EQ(g.grid.lines, 352);
    // The bounds and resolution mode derives the counts again from any edit.
    for (GridEdit edit : {GridEdit::LowerRightN, GridEdit::SizeY, GridEdit::LowerRightE, GridEdit::SizeX}) {
        GridValues v = g.grid;
        // The counts are zeroed so that each edit must derive them again rather than keep the old
        // value.
        v.pixels = v.lines = 0;
        ApplyKillFocus(v, edit, kBoundsAndResolution);
        // North-side edits must give back the lines, and east-side edits the pixels.
        const bool north = edit == GridEdit::LowerRightN || edit == GridEdit::SizeY;
        EXPECT_EQ(north ? v.lines : v.pixels, north ? 352 : 349) << int(edit);
    }
}

TEST(OutputGrid, ReferenceColumnsNamePixelCentres) {
    // One GCP whose reference columns hold reference pixel (10, 20).
    const std::vector<Gcp> gcps = {{1, 10, 20, 1, 2}};
    struct Case {
        std::optional<ReferenceGeo> ref;
        double x, y;
    };
    // With no reference the columns stay as they are. The second case adds half a pixel to name
    // the centre: 10.5, 20.5. The third scales the centre from a zero tie point: 2 × 10.5 = 21 and
    // −3 × 20.5 = −61.5. The fourth gives 100 + 2 × 10.5 = 121 and 900 − 3 × 20.5 = 838.5.
    const Case cases[] = {{std::nullopt, 10, 20},
                          {ReferenceGeo{0, 0, 2, 2, 0}, 10.5, 20.5},
                          {ReferenceGeo{0, 0, 2, 3, 1}, 21, -61.5},
                          {ReferenceGeo{100, 900, 2, 3, 0}, 121, 838.5}};
    for (const Case& c : cases) {
        const auto out = ConvertReferenceColumns(gcps, c.ref);
        EXPECT_EQ(out[0].refX, c.x);
        EXPECT_EQ(out[0].refY, c.y);
    }
}

TEST(OutputGrid, KillFocusRules) {
    // Bounds 1000..2000 east, 5000 down to 4000 north; 100 x 50 at 10 x 20.
    auto start = [](bool mapOriented) {
        GridValues g;
        g.mapOriented = mapOriented;
        g.ulx = g.ulE = 1000, g.lrx = g.lrE = 2000;
        g.uly = g.ulN = mapOriented ? 5000 : 4000, g.lry = g.lrN = mapOriented ? 4000 : 5000;
        g.pixels = 100, g.lines = 50;
        g.sizeX = "10.0000", g.sizeY = "20.0000";
        return g;
    };
    struct Case {
        const char* name;
        GridEdit edit;
        int mode;
        std::function<void(GridValues&)> change, expect;
    };
    // Mode 0 keeps the bounds and recomputes the size: 200 pixels gives 1000 / 200 = 5. Mode 1
    // keeps the size and moves the lower-right corner: 1000 + 200 × 10 = 3000. Mode 2 keeps the
    // size and recomputes counts from the bounds: (2000 − 1505) / 10 = 49.5, truncated to 49. A
    // pixels edit in mode 2 changes nothing. A size of 0 becomes 1.0000. A lower-right east typed
    // but not yet applied is taken up by a pixels edit: (1200 − 1000) / 100 = 2.
    const Case cases[] = {
        {"pixels, mode 0", GridEdit::Pixels, 0, [](GridValues& g) { g.pixels = 200; }, [](GridValues& g) { g.sizeX = "5.0000"; }},
        {"pixels, mode 1", GridEdit::Pixels, 1, [](GridValues& g) { g.pixels = 200; },
         [](GridValues& g) { g.lrx = g.lrE = 3000; }},
        {"pixels, mode 2", GridEdit::Pixels, 2, [](GridValues& g) { g.pixels = 200; }, [](GridValues&) {}},
        {"lines, mode 0", GridEdit::Lines, 0, [](GridValues& g) { g.lines = 40; }, [](GridValues& g) { g.sizeY = "25.0000"; }},
        {"lines, mode 1", GridEdit::Lines, 1, [](GridValues& g) { g.lines = 10; },
         [](GridValues& g) { g.lry = g.lrN = 4800; }},
        {"east, mode 0", GridEdit::LowerRightE, 0, [](GridValues& g) { g.lrE = 1500; },
         [](GridValues& g) { g.lrx = 1500, g.sizeX = "5.0000"; }},
        {"east narrowed, mode 2", GridEdit::UpperLeftE, 2, [](GridValues& g) { g.ulE = 1505; },
         [](GridValues& g) { g.ulx = 1505, g.pixels = 49; }},
        {"east, mode 1", GridEdit::UpperLeftE, 1, [](GridValues& g) { g.ulE = 1100; }, [](GridValues& g) { g.ulx = 1100; }},
        {"north, mode 0", GridEdit::UpperLeftN, 0, [](GridValues& g) { g.ulN = 4500; },
         [](GridValues& g) { g.uly = 4500, g.sizeY = "10.0000"; }},
        {"north, mode 2", GridEdit::LowerRightN, 2, [](GridValues& g) { g.lrN = 4500; },
         [](GridValues& g) { g.lry = 4500, g.lines = 25; }},
        {"x size, mode 1", GridEdit::SizeX, 1, [](GridValues& g) { g.sizeX = "2.5"; },
         [](GridValues& g) { g.sizeX = "2.5", g.lrx = g.lrE = 1250; }},
        {"x size, mode 2", GridEdit::SizeX, 2, [](GridValues& g) { g.sizeX = "30"; }, [](GridValues& g) { g.sizeX = "30", g.pixels = 33; }},
        {"x size 0, mode 2", GridEdit::SizeX, 2, [](GridValues& g) { g.sizeX = "0"; },
         [](GridValues& g) { g.sizeX = "1.0000", g.pixels = 1000; }},
        {"x size 0, mode 1", GridEdit::SizeX, 1, [](GridValues& g) { g.sizeX = "0.0"; },
         [](GridValues& g) { g.sizeX = "1.0000", g.lrx = g.lrE = 1100; }},
        {"x size, mode 0", GridEdit::SizeX, 0, [](GridValues& g) { g.sizeX = "30"; }, [](GridValues& g) { g.sizeX = "30"; }},
        {"y size 0, mode 2", GridEdit::SizeY, 2, [](GridValues& g) { g.sizeY = "0"; },
         [](GridValues& g) { g.sizeY = "1.0000", g.lines = 1000; }},
        {"y size, mode 1", GridEdit::SizeY, 1, [](GridValues& g) { g.sizeY = "4"; },
         [](GridValues& g) { g.sizeY = "4", g.lry = g.lrN = 4800; }},
        {"east shown, taken by a pixels edit", GridEdit::Pixels, 0, [](GridValues& g) { g.lrE = 1200, g.pixels = 100; },
         [](GridValues& g) { g.lrx = 1200, g.sizeX = "2.0000"; }},
        {"no division by zero pixels", GridEdit::Pixels, 0, [](GridValues& g) { g.pixels = 0; }, [](GridValues&) {}},
    };
    for (const Case& c : cases) {
        // Every case here starts map-oriented. The downward orientation is checked separately
        // below.
        GridValues g = start(true);
        c.change(g);
        // The expected grid starts from the changed one, so any field a case does not list must
        // stay as typed.
        GridValues expected = g;
        c.expect(expected);
        ApplyKillFocus(g, c.edit, c.mode);
        EXPECT_EQ(g.sizeX, expected.sizeX) << c.name;
        EXPECT_EQ(g.sizeY, expected.sizeY) << c.name;
        EXPECT_EQ(g.pixels, expected.pixels) << c.name;
        EXPECT_EQ(g.lines, expected.lines) << c.name;
        EXPECT_DOUBLE_EQ(g.ulx, expected.ulx) << c.name;
        EXPECT_DOUBLE_EQ(g.lrx, expected.lrx) << c.name;
        EXPECT_DOUBLE_EQ(g.lrE, expected.lrE) << c.name;
        EXPECT_DOUBLE_EQ(g.uly, expected.uly) << c.name;
        EXPECT_DOUBLE_EQ(g.lry, expected.lry) << c.name;
        EXPECT_DOUBLE_EQ(g.lrN, expected.lrN) << c.name;
    }
    // In reference pixels the lines run downward: sizes stay positive and the lower
    // edge lies below the upper one.
    struct Down {
        GridEdit edit;
        int mode;
        const char* sizeY;
        int lines;
        double lry;
    };
    // Each edit applies to a grid that is already consistent. With lines running downward, the
    // size 20.0000, the 50 lines and the lower edge 5000 must all stay put.
    for (const Down& d : {Down{GridEdit::Lines, 0, "20.0000", 50, 5000}, Down{GridEdit::LowerRightN, 0, "20.0000", 50, 5000},
                          Down{GridEdit::LowerRightN, 2, "20.0000", 50, 5000}, Down{GridEdit::SizeY, 2, "20.0000", 50, 5000}}) {
        GridValues g = start(false);
        ApplyKillFocus(g, d.edit, d.mode);
        EXPECT_EQ(g.sizeY, d.sizeY);
        EXPECT_EQ(g.lines, d.lines);
        EXPECT_EQ(g.lry, d.lry);
    }
    GridValues g = start(false);
    g.lines = 10;
    // In mode 1, ten lines of 20 move the lower edge from 4000 down to 4000 + 10 × 20 = 4200, in
    // both the shown and the internal value.
    ApplyKillFocus(g, GridEdit::Lines, 1);
    EXPECT_EQ(g.lry, 4200);
    EXPECT_EQ(g.lrN, 4200);
}
