// The plan of the input tiles each band of output rows needs: the bounds of the model
// it rests on, that it holds every tile a row samples, and that what it holds at once
// follows the width of the image, not its size.
#include "tools/alignor/core/WindowPlan.h"

#include "tools/alignor/core/Resampling.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace alignor;

namespace {

PolyModel Model(std::array<double, 6> p, std::array<double, 6> q) {
    PolyModel m;
    m.order = 2, m.terms = 6, m.P = p, m.Q = q;
    return m;
}

// A turn by `degrees` and a scale, input pixels per output unit; bent when asked.
PolyModel Turned(double degrees, double scale, double bend = 0) {
    const double a = degrees * M_PI / 180, c = std::cos(a) * scale, s = std::sin(a) * scale;
    return Model({10, c, s, 0, bend, 0}, {10 + 0.3 * s * 4000, -s, c, bend, 0, bend});
}

}  // namespace

TEST(WindowPlan, ModelBoundsHoldEveryPointAndAreReached) {
    const PolyModel models[] = {Model({3, 0.9, 0.2, 0, 0, 0}, {-4, -0.3, 1.1, 0, 0, 0}),
                                Model({1, 0.5, -0.2, 0.01, -0.02, 0.015}, {2, -0.4, 0.3, -0.02, 0.01, 0.03}),
                                Model({0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 1, -1})};  // saddles inside the box
    for (const PolyModel& m : models) {
        const ModelBounds b = BoundModel(m, -7, 9, 5, -6);
        double uMin = 1e300, uMax = -1e300, vMin = 1e300, vMax = -1e300;
        for (int i = 0; i <= 400; ++i)
            for (int j = 0; j <= 400; ++j) {
                double u, v;
                m.Evaluate(-7 + 16.0 * i / 400, -6 + 11.0 * j / 400, &u, &v);
                uMin = std::min(uMin, u), uMax = std::max(uMax, u), vMin = std::min(vMin, v), vMax = std::max(vMax, v);
            }
        EXPECT_LE(b.uMin, uMin);
        EXPECT_GE(b.uMax, uMax);
        EXPECT_LE(b.vMin, vMin);
        EXPECT_GE(b.vMax, vMax);
        EXPECT_NEAR(b.uMin, uMin, 1e-3);
        EXPECT_NEAR(b.uMax, uMax, 1e-3);
        EXPECT_NEAR(b.vMin, vMin, 1e-3);
        EXPECT_NEAR(b.vMax, vMax, 1e-3);
    }
}

// Every point a rule reads around an output pixel centre lies in a tile of its chunk,
// for tiles of any size (the file's own need not be powers of two).
TEST(WindowPlan, ChunksHoldTheTilesTheirPixelsRead) {
    const PolyModel m = Model({30, 0.8, 0.3, 0.0004, -0.0002, 0}, {500, -0.35, 0.9, 0, 0.0003, -0.0001});
    OutputGrid out;
    out.ulx = 0, out.uly = 600, out.px = out.py = 1, out.pixels = 700, out.lines = 600;
    for (const auto& [lines, columns] : {std::pair{8, 64}, std::pair{48, 100}, std::pair{900, 810}}) {
        const TileGrid grid{900, 810, lines, columns};  // a prefix of 10 and 800 pixels
        const WindowPlan plan = PlanWindow({m, out, grid, 10, 800, kCubic});
        ASSERT_EQ(plan.geometry.Blocks(), (600 + kBlockRows - 1) / kBlockRows);
        std::vector<std::vector<ChunkTiles>> blocks;
        for (int b = 0; b < plan.geometry.Blocks(); ++b) blocks.push_back(plan.geometry.BlockTiles(b));
        int checked = 0;
        for (int r = 0; r < out.lines; ++r)
            for (int c = 0; c < out.pixels; ++c) {
                double u, v;
                m.Evaluate(out.ColumnX(c), out.RowY(r), &u, &v);
                if (!Inside(kCubic, u, v, 800, 900)) continue;
                const auto& chunks = blocks[std::size_t(r / kBlockRows)];
                const auto chunk = std::find_if(chunks.begin(), chunks.end(), [c](const ChunkTiles& k) { return c >= k.first && c < k.end; });
                ASSERT_NE(chunk, chunks.end()) << "row " << r << " column " << c;
                for (int line : {int(std::floor(v)) - 1, int(std::floor(v)) + 2})
                    for (int col : {int(std::floor(u)) - 1 + 10, int(std::floor(u)) + 2 + 10}) {
                        const int tr = line / lines, tc = col / columns;
                        const TileRange& t = chunk->tiles;
                        ASSERT_TRUE(tr >= t.row0 && tr < t.row1 && tc >= t.col0 && tc < t.col1)
                            << "row " << r << " column " << c << " reads line " << line << " column " << col;
                        ASSERT_LE(t.Count(), plan.chunkTiles);
                        ASSERT_FALSE(plan.Done(grid.Index(tr, tc), r / kBlockRows));
                        ++checked;
                    }
            }
        EXPECT_GT(checked, 400000) << lines << " x " << columns;
    }
}

// What the window holds at once is a band of the input across the image, as wide
// whatever the image's size and however turned: the tiles shaped for the turn keep
// it narrow.
TEST(WindowPlan, HeldLinesDoNotGrowWithTheImage) {
    for (double degrees : {0.0, 0.5, 6.0, 45.0, -40.0, 90.0}) {
        double held[2] = {};
        for (int k = 0; k < 2; ++k) {
            const int size = k == 0 ? 1000 : 4000;
            // The output's centre on the input's, turned: all of it lies inside.
            const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), h = size / 2.0;
            const PolyModel m = Model({size - c * h - s * h, c, s, 0, 0, 0}, {size + s * h - c * h, -s, c, 0, 0, 0});
            OutputGrid out;
            out.ulx = 0, out.uly = 0, out.px = out.py = 1, out.pixels = out.lines = size, out.mapOriented = false;
            const TileShape shape = TileShapeFor(m, out, 2 * size, 2 * size);
            const TileGrid grid{2 * size, 2 * size, shape.lines, shape.columns};
            const WindowPlan plan = PlanWindow({m, out, grid, 0, 2 * size, kNearest});
            ASSERT_GT(plan.peakTiles, 0u);
            // Input lines' worth of samples held, over the width of the output.
            held[k] = double(plan.peakTiles) * shape.lines * shape.columns / size;
        }
        EXPECT_LT(held[1], held[0] * 1.1 + 20) << degrees << " degrees";
        EXPECT_LT(held[1], 200) << degrees << " degrees";
    }
}

// Tiles are long along the direction the rows take through the input: wide for a
// small turn, square at 45 degrees, tall at 90; never narrower than 64 columns nor
// shorter than 8 lines, nor larger than the image.
TEST(WindowPlan, TilesAreShapedForTheTurn) {
    struct Case {
        double degrees;
        int lines, columns;
    };
    const Case cases[] = {{0, 8, 4096}, {0.5, 8, 484}, {6, 14, 139}, {45, 32, 64}, {-45, 32, 64}, {90, 32, 64}};
    for (const Case& c : cases) {
        OutputGrid out;
        out.ulx = 0, out.uly = 5000, out.px = out.py = 1, out.pixels = out.lines = 5000;
        const TileShape shape = TileShapeFor(Turned(c.degrees, 1.0), out, 10000, 10000);
        EXPECT_NEAR(shape.lines, c.lines, 1) << c.degrees;
        EXPECT_NEAR(shape.columns, c.columns, 2) << c.degrees;
    }
    OutputGrid out;
    out.ulx = 0, out.uly = 50, out.px = out.py = 1, out.pixels = out.lines = 50;
    const TileShape small = TileShapeFor(Turned(0, 1.0), out, 5, 30);
    EXPECT_EQ(small.columns, 30);
    EXPECT_EQ(small.lines, 5);
}

// Last uses count every block, however tall the output.
TEST(WindowPlan, LastUsesOfVeryTallOutputsAreExact) {
    OutputGrid out;
    out.ulx = 0, out.uly = 0, out.px = out.py = 1, out.pixels = 1, out.lines = 600000, out.mapOriented = false;
    const PolyModel down = Model({0.5, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0});  // v = y: row r reads line r
    const WindowPlan plan = PlanWindow({down, out, {600000, 64, 8, 64}, 0, 64, kNearest});
    ASSERT_GT(plan.geometry.Blocks(), 0xFFFF);
    for (int tileRow : {0, 1, 500, 37499, 74999}) {
        // The last row to read the tile is its last line's.
        const int last = (tileRow * 8 + 8 - 1) / kBlockRows;
        const std::size_t i = plan.geometry.grid.Index(tileRow, 0);
        EXPECT_FALSE(plan.Done(i, last)) << tileRow;
        EXPECT_TRUE(plan.Done(i, last + 1)) << tileRow;
    }
}

TEST(WindowPlan, DividerDividesEveryThirtyTwoBitNumber) {
    for (std::uint32_t d : {1u, 2u, 3u, 7u, 16u, 100u, 1000u, 4096u, 65535u, 2147483647u, 4294967295u}) {
        const Divider divide(d);
        for (std::uint32_t n : {0u, 1u, d - 1, d, d + 1, 2 * d - 1, 123456789u, 2147483647u, 4294967294u, 4294967295u})
            EXPECT_EQ(divide(n), n / d) << n << " / " << d;
    }
}
