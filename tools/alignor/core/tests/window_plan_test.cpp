// The plan of the input tiles each band of output rows needs: the bounds of the model
// it rests on, that it holds every tile a row samples, and that what it holds at once
// follows the width of the image, not its size.
#include "tools/alignor/core/WindowPlan.h"

#include "tools/alignor/core/Resampling.h"

#include <gtest/gtest.h>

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

// Every point a rule reads around an output pixel centre lies in a tile of its block.
TEST(WindowPlan, BlocksHoldTheTilesTheirRowsRead) {
    const PolyModel m = Model({30, 0.8, 0.3, 0.0004, -0.0002, 0}, {500, -0.35, 0.9, 0, 0.0003, -0.0001});
    OutputGrid out;
    out.ulx = 0, out.uly = 600, out.px = out.py = 1, out.pixels = 700, out.lines = 600;
    const TileGrid grid{900, 810};  // lines, record length: a prefix of 10 and 800 pixels
    const WindowPlan plan = PlanWindow({m, out, grid, 10, 800, kCubic});
    ASSERT_EQ(plan.geometry.Blocks(), (600 + kBlockRows - 1) / kBlockRows);
    std::vector<std::vector<TileRange>> blocks;
    for (int b = 0; b < plan.geometry.Blocks(); ++b) blocks.push_back(plan.geometry.BlockTiles(b));
    int checked = 0;
    for (int r = 0; r < out.lines; ++r)
        for (int c = 0; c < out.pixels; ++c) {
            double u, v;
            m.Evaluate(out.ColumnX(c), out.RowY(r), &u, &v);
            if (u < 2 || v < 2 || u > 800 - 3 || v > 900 - 3) continue;
            const auto& ranges = blocks[std::size_t(r / kBlockRows)];
            for (int line : {int(std::floor(v)) - 1, int(std::floor(v)) + 2})
                for (int col : {int(std::floor(u)) - 1 + 10, int(std::floor(u)) + 2 + 10}) {
                    const int tr = line / kTileLines, tc = col / kTileColumns;
                    bool held = false;
                    for (const TileRange& t : ranges) held |= tr >= t.row0 && tr < t.row1 && tc >= t.col0 && tc < t.col1;
                    ASSERT_TRUE(held) << "row " << r << " column " << c << " reads line " << line << " column " << col;
                    const std::size_t i = std::size_t(tr) * grid.Columns() + tc;
                    ASSERT_FALSE(plan.Done(i, r / kBlockRows));
                    ++checked;
                }
        }
    EXPECT_GT(checked, 400000);
}

// What the window holds at once is a band of some tens of input lines across the
// image, however large the image and however turned: never the span of a turned
// block across the whole width.
TEST(WindowPlan, HeldLinesDoNotGrowWithTheImage) {
    for (double degrees : {0.0, 3.0, 15.0, -40.0})
        for (int size : {1000, 4000}) {
            const PolyModel m = Turned(degrees, 1.0);
            OutputGrid out;
            out.ulx = 0, out.uly = size, out.px = out.py = 1, out.pixels = out.lines = size;
            const TileGrid grid{2 * size, 2 * size};
            const WindowPlan plan = PlanWindow({m, out, grid, 0, 2 * size, kNearest});
            const double heldLines = double(plan.peakTiles) * kTileLines * kTileColumns / grid.recordLength;
            EXPECT_LT(heldLines, 200) << degrees << " degrees, " << size;
            EXPECT_GT(plan.peakTiles, 0u);
        }
}

// Past 65,534 blocks the last uses count in groups of blocks: a tile is never let go
// before its last use, and at most a group of blocks after it.
TEST(WindowPlan, LastUsesOfVeryTallOutputsCountInGroups) {
    OutputGrid out;
    out.ulx = 0, out.uly = 0, out.px = out.py = 1, out.pixels = 1, out.lines = 600000, out.mapOriented = false;
    const PolyModel down = Model({0.5, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0});  // v = y: row r reads line r
    const WindowPlan plan = PlanWindow({down, out, {600000, 64}, 0, 64, kNearest});
    ASSERT_GE(plan.shift, 1);
    ASSERT_LT((plan.geometry.Blocks() - 1) >> plan.shift, int(WindowPlan::kNever));
    for (int tileRow : {0, 1, 500, 37499, 74999}) {
        // The last row to read the tile is its last line's.
        const int last = (tileRow * kTileLines + kTileLines - 1) / kBlockRows;
        const int groupEnd = (((last >> plan.shift) + 1) << plan.shift) - 1;
        const std::size_t i = std::size_t(tileRow) * plan.geometry.grid.Columns();
        EXPECT_FALSE(plan.Done(i, last)) << tileRow;
        EXPECT_FALSE(plan.Done(i, groupEnd)) << tileRow;
        EXPECT_TRUE(plan.Done(i, groupEnd + 1)) << tileRow;
    }
}
