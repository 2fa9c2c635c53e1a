#include "tools/alignor/core/WindowPlan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace alignor {

namespace {

// Where f = c0 + c1 x + c2 y + c3 xy + c4 x² + c5 y² may turn: along the edges y = y0
// and y = y1 (in x), the edges x = x0 and x = x1 (in y), and inside (in both).
template <class Add>
void TurningPoints(const std::array<double, 6>& c, double x0, double x1, double y0, double y1, Add add) {
    const double xl = std::min(x0, x1), xh = std::max(x0, x1), yl = std::min(y0, y1), yh = std::max(y0, y1);
    if (c[4] != 0.0)
        for (double y : {y0, y1}) {
            const double x = -(c[1] + c[3] * y) / (2.0 * c[4]);
            if (x > xl && x < xh) add(x, y);
        }
    if (c[5] != 0.0)
        for (double x : {x0, x1}) {
            const double y = -(c[2] + c[3] * x) / (2.0 * c[5]);
            if (y > yl && y < yh) add(x, y);
        }
    const double det = 4.0 * c[4] * c[5] - c[3] * c[3];
    if (det != 0.0) {
        const double x = (-2.0 * c[5] * c[1] + c[3] * c[2]) / det, y = (-2.0 * c[4] * c[2] + c[3] * c[1]) / det;
        if (x > xl && x < xh && y > yl && y < yh) add(x, y);
    }
}

// Tiles of the lines and record columns a rule may read around the points of the box:
// nearest rounds, bilinear reads the next line and column, cubic one before and two
// after; a thousandth of a pixel covers the rounding of the bounds.
TileRange TilesUnder(const ModelBounds& b, const TileGrid& grid, int prefix, int cols, int method) {
    constexpr double kPad = 1e-3;
    const double before = method == 3 ? 1.0 : 0.0, after = method == 3 ? 2.0 : 1.0;
    if (!(b.uMax >= b.uMin) || !(b.vMax >= b.vMin)) return {};  // NaN: nothing is sampled
    const double lineLo = std::max(std::floor(b.vMin - kPad) - before, 0.0);
    const double lineHi = std::min(std::floor(b.vMax + kPad) + after, double(grid.lines - 1));
    const double colLo = std::max(std::floor(b.uMin - kPad) - before, 0.0);
    const double colHi = std::min(std::floor(b.uMax + kPad) + after, double(cols - 1));
    if (lineLo > lineHi || colLo > colHi) return {};
    TileRange t;
    t.row0 = int(lineLo) >> kTileLineShift;
    t.row1 = (int(lineHi) >> kTileLineShift) + 1;
    t.col0 = (int(colLo) + prefix) >> kTileColumnShift;
    t.col1 = ((int(colHi) + prefix) >> kTileColumnShift) + 1;
    return t;
}

}  // namespace

ModelBounds BoundModel(const PolyModel& m, double x0, double x1, double y0, double y1) {
    ModelBounds b{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    auto add = [&](double x, double y) {
        double u = 0.0, v = 0.0;
        m.Evaluate(x, y, &u, &v);
        if (std::isnan(u) || std::isnan(v)) {
            b.uMin = b.uMax = b.vMin = b.vMax = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (std::isnan(b.uMin)) return;
        b.uMin = std::min(b.uMin, u), b.uMax = std::max(b.uMax, u);
        b.vMin = std::min(b.vMin, v), b.vMax = std::max(b.vMax, v);
    };
    for (double x : {x0, x1})
        for (double y : {y0, y1}) add(x, y);
    if (m.terms == 6) {
        TurningPoints(m.P, x0, x1, y0, y1, add);
        TurningPoints(m.Q, x0, x1, y0, y1, add);
    }
    return b;
}

std::vector<TileRange> WindowGeometry::BlockTiles(int block) const {
    std::vector<TileRange> tiles;
    if (out.pixels <= 0 || grid.lines <= 0 || grid.recordLength <= 0 || cols <= 0) return tiles;
    const double y0 = out.RowY(block * kBlockRows), y1 = out.RowY(std::min((block + 1) * kBlockRows, out.lines) - 1);
    for (int c0 = 0; c0 < out.pixels; c0 += kChunkColumns) {
        const double x0 = out.ColumnX(c0), x1 = out.ColumnX(std::min(c0 + kChunkColumns, out.pixels) - 1);
        const TileRange t = TilesUnder(BoundModel(inverse, x0, x1, y0, y1), grid, prefix, cols, method);
        if (!t.Empty()) tiles.push_back(t);
    }
    return tiles;
}

WindowPlan PlanWindow(const WindowGeometry& geometry) {
    WindowPlan plan;
    plan.geometry = geometry;
    const int blocks = geometry.Blocks();
    if (blocks == 0) return plan;
    while (((blocks - 1) >> plan.shift) >= WindowPlan::kNever) ++plan.shift;
    const TileGrid& grid = geometry.grid;
    plan.lastUse.assign(grid.Count(), WindowPlan::kNever);
    // Tiles held while each block is resampled: those first used so far less those
    // let go after the blocks before.
    std::vector<std::int64_t> opened(std::size_t(blocks), 0), closed(std::size_t(blocks), 0);
    for (int b = 0; b < blocks; ++b)
        for (const TileRange& t : geometry.BlockTiles(b))
            for (int r = t.row0; r < t.row1; ++r)
                for (int c = t.col0; c < t.col1; ++c) {
                    std::uint16_t& last = plan.lastUse[std::size_t(r) * std::size_t(grid.Columns()) + std::size_t(c)];
                    if (last == WindowPlan::kNever) ++opened[std::size_t(b)];
                    last = std::uint16_t(b >> plan.shift);
                }
    for (std::uint16_t last : plan.lastUse)
        if (last != WindowPlan::kNever)
            ++closed[std::size_t(std::min<std::int64_t>(((std::int64_t(last) + 1) << plan.shift) - 1, blocks - 1))];
    std::int64_t held = 0;
    for (int b = 0; b < blocks; ++b) {
        held += opened[std::size_t(b)];
        plan.peakTiles = std::max(plan.peakTiles, std::uint64_t(held));
        held -= closed[std::size_t(b)];
    }
    return plan;
}

}  // namespace alignor
