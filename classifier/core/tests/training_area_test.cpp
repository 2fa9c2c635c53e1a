/*
 * Checks how training areas become pixels and samples. PolygonRuns is compared with a reference
 * that tests every pixel centre one by one with pointInRing. The shapes include a triangle, a
 * self-crossing bow tie, a square and a triangle reaching left of column 0. Two triangles sharing
 * a diagonal must split a square with no pixel in both, and fewer than three vertices must give no
 * runs. ReadAreaSamples is run on small GeoTIFFs in both planar layouts, and each record's
 * position and band values are checked against the formula that wrote the file.
 */
#include "classifier/core/TrainingArea.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using platform::CPoint;
using Pixels = std::set<std::pair<int, int>>;

// Expands runs into the set of (x, y) pixels they cover, with last excluded: a run with first 0
// and last 4 gives x = 0 to 3. Being a set, overlaps collapse and the comparison ignores run
// order.
Pixels Taken(const std::vector<classifier::PixelRun>& runs) {
    Pixels out;
    for (const auto& r : runs)
        for (int x = r.first; x < r.last; ++x) out.insert({x, r.y});
    return out;
}

// The pixels whose centres the polygon holds, tested one by one.
Pixels ByCentres(const std::vector<CPoint>& vertices, int x0, int y0, int x1, int y1) {
    // The ring takes the vertices as doubles so that centres at .5 can be tested against it.
    platform::Ring ring;
    for (const CPoint& p : vertices) ring.push_back({double(p.x), double(p.y)});
    Pixels out;
    // Scans the inclusive box but starts at 0, so no pixel with a negative coordinate is ever
    // expected; equality with this set therefore requires PolygonRuns to leave such pixels out
    // too.
    for (int y = std::max(y0, 0); y <= y1; ++y)
        for (int x = std::max(x0, 0); x <= x1; ++x)
            if (platform::pointInRing(ring, x + 0.5, y + 0.5)) out.insert({x, y});
    return out;
}

TEST(PolygonRuns, TakeThePixelsWhoseCentresAreInside) {
    const struct {
        const char* name;
        std::vector<CPoint> vertices;
        int x0, y0, x1, y1;
    } cases[] = {
        {"triangle", {{2, 2}, {12, 3}, {5, 11}}, 2, 2, 12, 11},
        // The box reaches a closing click far outside: the area stays the triangle.
        {"triangle closed far away", {{2, 2}, {12, 3}, {5, 11}}, 2, 2, 40, 30},
        {"bow tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, 0, 0, 10, 10},
        {"square", {{3, 3}, {7, 3}, {7, 6}, {3, 6}}, 3, 3, 7, 6},
        {"beyond the block's left edge", {{-5, 1}, {6, 1}, {6, 8}}, -5, 1, 6, 8},
    };
    // Each case must equal the reference and also be non-empty, so a result cannot pass by
    // matching an empty reference.
    for (const auto& c : cases) {
        const Pixels got = Taken(classifier::PolygonRuns(c.vertices, c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(got, ByCentres(c.vertices, c.x0, c.y0, c.x1, c.y1)) << c.name;
        EXPECT_FALSE(got.empty()) << c.name;
    }
    // The square's edges are half-open: 4 x 3 pixels.
    EXPECT_EQ(classifier::PixelCount(classifier::PolygonRuns({{3, 3}, {7, 3}, {7, 6}, {3, 6}}, 3, 3, 7, 6)), 12u);
}

// The centres with x + y = 8 lie exactly on the shared diagonal from (9, 0) to (0, 9), so this
// test depends on the rule deciding which side such a centre belongs to.
TEST(PolygonRuns, AreasSharingAnEdgeShareNoPixel) {
    const std::vector<CPoint> left = {{0, 0}, {9, 0}, {0, 9}};
    const std::vector<CPoint> right = {{9, 0}, {9, 9}, {0, 9}};
    const Pixels a = Taken(classifier::PolygonRuns(left, 0, 0, 9, 9));
    const Pixels b = Taken(classifier::PolygonRuns(right, 0, 0, 9, 9));
    for (const auto& p : a) EXPECT_EQ(b.count(p), 0u) << p.first << "," << p.second;
    // Pixels 0..8 each way make 81; column and row 9 have centres at 9.5, outside both triangles.
    EXPECT_EQ(a.size() + b.size(), 81u);  // together they tile the 9 x 9 square
}

// An empty list, one point and a segment enclose no area, so no runs are expected even with a box
// around them.
TEST(PolygonRuns, FewerThanThreeVerticesHoldNothing) {
    EXPECT_TRUE(classifier::PolygonRuns({}, 0, 0, 5, 5).empty());
    EXPECT_TRUE(classifier::PolygonRuns({{4, 4}}, 4, 4, 9, 9).empty());
    EXPECT_TRUE(classifier::PolygonRuns({{0, 0}, {8, 8}}, 0, 0, 8, 8).empty());
}

TEST(AreaSamples, ReadTheScenesValuesAndLeaveOutPixelsOutsideIt) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    // Both TIFF planar configurations, 1 (bands interleaved per pixel) and 2 (one plane per band),
    // must give the same samples.
    for (int planar : {1, 2}) {
        fixture::TiffRecipe r;
        r.cols = 8;
        r.rows = 5;
        r.bands = 3;
        r.planar = std::uint16_t(planar);
        // The value is distinct for every band, row and column of this 8 x 5 scene: band 1, row 3,
        // column 5 gives 80 + 24 + 5 = 109.
        r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(b * 80 + row * 8 + c); };
        ASSERT_TRUE(fixture::writeTiff(dir.file("s.tif"), r));
        CGeoTiffFile file;
        file.m_path = dir.file("s.tif");
        ASSERT_TRUE(file.Open() && file.ReadHeader());
        Buffer8 buffer;
        buffer.m_values = 3;
        // Block pixels (0..3, 0) and (0..1, 1) at offset (5, 3): columns 5..8 of row 3, 5..6 of row 4.
        const std::vector<classifier::PixelRun> runs = {{0, 0, 4}, {1, 0, 2}};
        // The runs are in block coordinates; the offset (5, 3) is added to reach the scene columns
        // and rows that the records report.
        const classifier::AreaSamples area = classifier::ReadAreaSamples(classifier::RowsOf(file), buffer, runs, 5, 3);
        ASSERT_EQ(area.records.size(), 5u);  // column 8 lies outside the scene
        const std::pair<int, int> expected[5] = {{5, 3}, {6, 3}, {7, 3}, {5, 4}, {6, 4}};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(area.records[i].column, std::uint32_t(expected[i].first));
            EXPECT_EQ(area.records[i].row, std::uint32_t(expected[i].second));
            // Each band value must equal the recipe's value at that scene row and column, which
            // proves the offset was applied.
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(area.records[i].values[b], r.value(b, expected[i].second, expected[i].first))
                    << "planar " << planar << " record " << i << " band " << b;
        }
    }
}

}  // namespace
