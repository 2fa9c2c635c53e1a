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
// two lines and columns of margin each way cover every rule and the rounding.
TileRange TilesUnder(const ModelBounds& b, const TileGrid& grid, int prefix, int cols) {
    constexpr double kMargin = 2.0;
    if (!(b.uMax >= b.uMin) || !(b.vMax >= b.vMin)) return {};  // NaN: nothing is sampled
    const double lineLo = std::max(std::floor(b.vMin) - kMargin, 0.0);
    const double lineHi = std::min(std::floor(b.vMax) + kMargin + 1.0, double(grid.lines - 1));
    const double colLo = std::max(std::floor(b.uMin) - kMargin, 0.0);
    const double colHi = std::min(std::floor(b.uMax) + kMargin + 1.0, double(cols - 1));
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

WindowPlan PlanWindow(const PolyModel& m, const OutputGrid& out, const TileGrid& grid, int prefix, int cols) {
    WindowPlan plan;
    plan.grid = grid;
    if (out.lines <= 0 || out.pixels <= 0 || grid.lines <= 0 || grid.recordLength <= 0 || cols <= 0) return plan;
    plan.firstUse.assign(grid.Count(), -1);
    plan.lastUse.assign(grid.Count(), -1);
    const int blocks = (out.lines + kBlockRows - 1) / kBlockRows;
    plan.blocks.resize(std::size_t(blocks));
    for (int b = 0; b < blocks; ++b) {
        const double y0 = out.RowY(b * kBlockRows), y1 = out.RowY(std::min((b + 1) * kBlockRows, out.lines) - 1);
        for (int c0 = 0; c0 < out.pixels; c0 += kChunkColumns) {
            const double x0 = out.ColumnX(c0), x1 = out.ColumnX(std::min(c0 + kChunkColumns, out.pixels) - 1);
            const TileRange t = TilesUnder(BoundModel(m, x0, x1, y0, y1), grid, prefix, cols);
            if (t.Empty()) continue;
            plan.blocks[std::size_t(b)].push_back(t);
            for (int r = t.row0; r < t.row1; ++r)
                for (int c = t.col0; c < t.col1; ++c) {
                    const std::size_t i = std::size_t(r) * std::size_t(grid.Columns()) + std::size_t(c);
                    if (plan.firstUse[i] < 0) plan.firstUse[i] = b;
                    plan.lastUse[i] = b;
                }
        }
    }
    // Tiles held while each block is resampled: those first used so far less those
    // whose last use has passed.
    std::vector<std::int64_t> opened(std::size_t(blocks) + 1, 0), closed(std::size_t(blocks) + 1, 0);
    for (std::size_t i = 0; i < plan.firstUse.size(); ++i)
        if (plan.firstUse[i] >= 0) ++opened[std::size_t(plan.firstUse[i])], ++closed[std::size_t(plan.lastUse[i])];
    std::int64_t held = 0;
    for (int b = 0; b < blocks; ++b) {
        held += opened[std::size_t(b)];
        plan.peakTiles = std::max(plan.peakTiles, std::uint64_t(held));
        held -= closed[std::size_t(b)];
    }
    return plan;
}

}  // namespace alignor
