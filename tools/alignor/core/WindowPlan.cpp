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
    t.row0 = int(lineLo) / grid.tileLines;
    t.row1 = int(lineHi) / grid.tileLines + 1;
    t.col0 = (int(colLo) + prefix) / grid.tileColumns;
    t.col1 = (int(colHi) + prefix) / grid.tileColumns + 1;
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

std::vector<ChunkTiles> WindowGeometry::BlockTiles(int block) const {
    std::vector<ChunkTiles> chunks;
    if (out.pixels <= 0 || grid.lines <= 0 || grid.recordLength <= 0 || cols <= 0) return chunks;
    const double y0 = out.RowY(block * kBlockRows), y1 = out.RowY(std::min((block + 1) * kBlockRows, out.lines) - 1);
    for (int c0 = 0; c0 < out.pixels; c0 += kChunkColumns) {
        const int end = std::min(c0 + kChunkColumns, out.pixels);
        const TileRange t = TilesUnder(BoundModel(inverse, out.ColumnX(c0), out.ColumnX(end - 1), y0, y1), grid, prefix,
                                       cols, method);
        if (!t.Empty()) chunks.push_back({c0, end, t});
    }
    return chunks;
}

TileShape TileShapeFor(const PolyModel& inverse, const OutputGrid& out, int lines, int recordLength) {
    constexpr double kArea = 2048, kLeastColumns = 64, kMostColumns = 4096;
    // The direction of the rows through the input, about the middle of the grid.
    const double x = out.ColumnX(out.pixels / 2), y = out.RowY(out.lines / 2);
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    inverse.Evaluate(x, y, &u0, &v0);
    inverse.Evaluate(x + out.px, y, &u1, &v1);
    const double along = std::fabs(u1 - u0), across = std::fabs(v1 - v0);
    // Columns over lines as the rows' run over their rise, for the least extent across them.
    double columns = kMostColumns;
    if (across > 0 && std::isfinite(along / across)) columns = std::sqrt(kArea * along / across);
    columns = std::clamp(std::isfinite(columns) ? columns : kMostColumns, kLeastColumns, kMostColumns);
    TileShape shape;
    shape.columns = std::clamp(int(columns), 1, std::max(recordLength, 1));
    shape.lines = std::min(std::max(int(kArea / columns), 8), std::max(lines, 1));
    return shape;
}

WindowPlan PlanWindow(const WindowGeometry& geometry) {
    WindowPlan plan;
    plan.geometry = geometry;
    const int blocks = geometry.Blocks();
    if (blocks == 0) return plan;
    const TileGrid& grid = geometry.grid;
    plan.lastUse.assign(grid.Count(), WindowPlan::kNever);
    // Tiles held while each block is resampled: those first used so far less those
    // let go after the blocks before.
    std::vector<std::int64_t> opened(std::size_t(blocks), 0), closed(std::size_t(blocks), 0);
    for (int b = 0; b < blocks; ++b)
        for (const ChunkTiles& chunk : geometry.BlockTiles(b)) {
            const TileRange& t = chunk.tiles;
            plan.chunkTiles = std::max(plan.chunkTiles, t.Count());
            for (int r = t.row0; r < t.row1; ++r)
                for (int c = t.col0; c < t.col1; ++c) {
                    std::uint32_t& last = plan.lastUse[grid.Index(r, c)];
                    if (last == WindowPlan::kNever) ++opened[std::size_t(b)];
                    last = std::uint32_t(b);
                }
        }
    for (std::uint32_t last : plan.lastUse)
        if (last != WindowPlan::kNever) ++closed[last];
    std::int64_t held = 0;
    for (int b = 0; b < blocks; ++b) {
        held += opened[std::size_t(b)];
        plan.peakTiles = std::max(plan.peakTiles, std::uint64_t(held));
        held -= closed[std::size_t(b)];
    }
    return plan;
}

}  // namespace alignor
