#include "tessmark/core/Resample.h"

#include "tessmark/core/PolyFit.h"

#include <algorithm>
#include <cmath>

namespace tessmark {

Polynomial Polynomial::Inverse(const TessmarkState& state) {
    return {state.inverseCoefX, state.inverseCoefY, state.firstOrder ? 1 : 2};
}

Polynomial Polynomial::Forward(const TessmarkState& state) {
    return {state.forwardCoefX, state.forwardCoefY, state.firstOrder ? 1 : 2};
}

std::optional<int> ToIndex(float value) {
    const double v = std::floor(double(value) + 0.5);
    // No image reaches this far; a value beyond it (or no number) is outside.
    constexpr double kFar = 1e9;
    if (!(v > -kFar && v < kFar)) return std::nullopt;
    return static_cast<int>(v);
}

std::optional<SourcePixel> SourceMapping::operator()(int x, int y) const {
    const auto [X, Y] = m_poly.Map(x, y);
    const auto pixel = ToIndex(X);
    const auto line = ToIndex(Y);
    if (!pixel || !line || *line < 0 || *line >= m_rows || *pixel < 0 || *pixel >= m_cols) return std::nullopt;
    return SourcePixel{*line, *pixel};
}

namespace {

struct Extent {
    double lo = 0, hi = 0;
};

// What a polynomial pair takes over the positions [xa, xb] x [ya, yb]: the range of
// its values at the corners, widened for a second order by how far it bends away from
// the straight line between two corners (from its value half way) along the edges,
// which bounds a second order exactly.
struct Reach {
    Extent x, y;
    bool finite = true;
};

Reach ReachOver(const Polynomial& p, double xa, double xb, double ya, double yb) {
    using Value = std::pair<float, float>;
    const Value corners[] = {p.Map(xa, ya), p.Map(xb, ya), p.Map(xa, yb), p.Map(xb, yb)};
    Reach r{{corners[0].first, corners[0].first}, {corners[0].second, corners[0].second}, true};
    for (const auto& [X, Y] : corners) {
        r.x = {std::min<double>(r.x.lo, X), std::max<double>(r.x.hi, X)};
        r.y = {std::min<double>(r.y.lo, Y), std::max<double>(r.y.hi, Y)};
    }
    if (p.order != 1) {
        const double xm = (xa + xb) / 2, ym = (ya + yb) / 2;
        const auto bend = [](const Value& a, const Value& middle, const Value& b) {
            return std::pair{std::abs(middle.first - (double(a.first) + b.first) / 2),
                             std::abs(middle.second - (double(a.second) + b.second) / 2)};
        };
        const auto top = bend(corners[0], p.Map(xm, ya), corners[1]);
        const auto bottom = bend(corners[2], p.Map(xm, yb), corners[3]);
        const auto left = bend(corners[0], p.Map(xa, ym), corners[2]);
        const auto right = bend(corners[1], p.Map(xb, ym), corners[3]);
        const double bx = std::max(top.first, bottom.first) + std::max(left.first, right.first);
        const double by = std::max(top.second, bottom.second) + std::max(left.second, right.second);
        r.x = {r.x.lo - bx, r.x.hi + bx};
        r.y = {r.y.lo - by, r.y.hi + by};
    }
    r.finite = std::isfinite(r.x.lo) && std::isfinite(r.x.hi) && std::isfinite(r.y.lo) && std::isfinite(r.y.hi);
    return r;
}

// The first and last index floor(v + 0.5) in [0, n) of the values in `e`, one more on
// either side for the single-precision rounding of the values between the corners
// (and as many more as that rounding may reach far from 0); false when there is none.
bool IndicesWithin(const Extent& e, int n, int& first, int& last) {
    const double margin = 1 + std::floor(1e-6 * std::max(std::abs(e.lo), std::abs(e.hi)));
    const double lo = std::floor(e.lo + 0.5) - margin, hi = std::floor(e.hi + 0.5) + margin;
    if (!(hi >= 0 && lo <= n - 1.0)) return false;
    first = int(std::max(lo, 0.0));
    last = int(std::min(hi, n - 1.0));
    return true;
}

// The pixels of a rows x cols target that a reach may take, less `shift`; all of them
// when it is no number.
PixelBox BoxOf(Reach r, platform::CPoint shift, int rows, int cols) {
    PixelBox b;
    if (!r.finite) return {0, rows - 1, 0, cols - 1};
    r.x = {r.x.lo - shift.x, r.x.hi - shift.x};
    r.y = {r.y.lo - shift.y, r.y.hi - shift.y};
    if (!IndicesWithin(r.y, rows, b.l0, b.l1) || !IndicesWithin(r.x, cols, b.c0, b.c1)) return {};
    return b;
}

}  // namespace

PixelBox GridReach(const Polynomial& p, const PositionGrid& g, int i0, int i1, int j0, int j1, platform::CPoint shift,
                   int rows, int cols) {
    const auto x = [&g](double i) { return g.x0 + i * g.stepX; };
    const auto y = [&g](double j) { return g.y0 + j * g.stepY; };
    return BoxOf(ReachOver(p, x(i0), x(i1 - 1), y(j0), y(j1 - 1)), shift, rows, cols);
}

LineSpan ReachedLines(const Polynomial& poly, const PositionGrid& g, platform::CPoint shift, int targetRows,
                      int targetCols, int blockLines) {
    LineSpan most;
    if (g.cols < 1 || g.rows < 1 || targetRows < 1 || targetCols < 1) return most;
    const int block = std::max(blockLines, 1);
    // At most 64K cells: each is taken whole, also where part of it maps beyond the
    // target, so the more across, the less beside the target is counted.
    const int ny = std::clamp(g.rows - 1, 1, 1024), nx = std::clamp(g.cols - 1, 1, std::max(65536 / ny, 1));
    // Grid index of lattice node k of n: the first and the last position are nodes.
    const auto index = [](int count, int n, int k) { return int(std::int64_t(count - 1) * k / n); };
    for (int k = 0; k < ny; ++k) {
        // Every pair of neighbouring grid lines lies within one of these bands.
        const int j0 = index(g.rows, ny, k), j1 = index(g.rows, ny, k + 1) + 1;
        int first = INT32_MAX, last = -1;
        for (int i = 0; i < nx; ++i) {
            const PixelBox b = GridReach(poly, g, index(g.cols, nx, i), index(g.cols, nx, i + 1) + 1, j0, j1, shift,
                                  targetRows, targetCols);
            if (!b.Empty()) first = std::min(first, b.l0), last = std::max(last, b.l1);
        }
        if (first > last) continue;
        most.lines = std::max(most.lines, last - first + 1);
        most.blocks = std::max(most.blocks, last / block - first / block + 1);
    }
    return most;
}

namespace {

// A forward-mapped coordinate: truncated toward zero, never below 0, and held to a
// range that any later sum stays within.
int CornerCoordinate(float v) {
    constexpr float kTop = 1e9f;
    if (!(v > 0.0f)) return 0;
    return static_cast<int>(std::min(std::trunc(v), kTop));
}

}  // namespace

CornerRecord MapCorners(const Polynomial& forward, int rows, int cols) {
    CornerRecord r;
    const platform::CPoint source[4] = {{0, 0}, {cols, 0}, {cols, rows}, {0, rows}};
    for (int i = 0; i < 4; ++i) {
        const auto [X, Y] = forward.Map(source[i].x, source[i].y);
        r.points[static_cast<std::size_t>(i)] = {CornerCoordinate(X), CornerCoordinate(Y)};
    }
    platform::CPoint lo = r.points[0], hi = r.points[0];
    for (int i = 1; i < 4; ++i) {
        const auto& p = r.points[static_cast<std::size_t>(i)];
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    r.points[4] = lo;
    r.points[5] = hi;
    return r;
}

RegisterArea::RegisterArea(const TessmarkState& state, int rows, int cols) : m_rows(rows), m_cols(cols) {
    m_polygon = state.mosaicDefined;
    if (!m_polygon) return;
    const int last = std::min(state.mosaicLast, kMosaicVertices - 1);
    platform::Ring ring;
    for (int i = 0; i <= last; ++i) {
        const auto& p = state.mosaicMasterPts[static_cast<std::size_t>(i)];
        ring.push_back({double(p.x), double(p.y)});
    }
    m_rings.push_back(std::move(ring));
}

bool RegisterArea::Contains(int col, int line) const {
    if (!m_polygon) return col >= 0 && col < m_cols && line >= 0 && line < m_rows;
    return platform::pointInRings(m_rings, col + 0.5, line + 0.5, platform::FillRule::Winding);
}

platform::CRect RegisterArea::Bounds() const {
    if (!m_polygon) return {0, 0, m_cols, m_rows};
    double left = 0, top = 0, right = -1, bottom = -1;
    bool any = false;
    for (const auto& ring : m_rings)
        for (const auto& p : ring) {
            left = any ? std::min(left, p.x) : p.x, right = any ? std::max(right, p.x) : p.x;
            top = any ? std::min(top, p.y) : p.y, bottom = any ? std::max(bottom, p.y) : p.y;
            any = true;
        }
    if (!any) return {};
    // Pixel centres c + 0.5 from the smallest to the largest vertex.
    static constexpr double kFar = 1e9;
    const auto low = [](double v) { return static_cast<int>(std::clamp(std::floor(v - 0.5), -kFar, kFar)); };
    const auto high = [](double v) { return static_cast<int>(std::clamp(std::floor(v - 0.5) + 1, -kFar, kFar)); };
    return {low(left), low(top), high(right), high(bottom)};
}

std::vector<std::pair<int, int>> RegisterArea::Spans(int line, int x0, int x1) const {
    std::vector<std::pair<int, int>> spans;
    auto add = [&](int first, int last) {
        first = std::max(first, x0);
        last = std::min(last, x1);
        if (first >= last) return;
        if (!spans.empty() && spans.back().second >= first) spans.back().second = std::max(spans.back().second, last);
        else spans.emplace_back(first, last);
    };
    if (!m_polygon) {
        if (line >= 0 && line < m_rows) add(0, m_cols);
        return spans;
    }
    // Between two neighbouring crossings the winding number does not change: one
    // test at the middle decides for every pixel centre in [a, b).
    const double y = line + 0.5;
    const std::vector<double> crossings = platform::rowCrossings(m_rings, y);
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        const double a = crossings[i], b = crossings[i + 1];
        if (!(b > a) || !platform::pointInRings(m_rings, (a + b) / 2, y, platform::FillRule::Winding)) continue;
        constexpr double kFar = 1e9;
        add(static_cast<int>(std::clamp(std::ceil(a - 0.5), -kFar, kFar)),
            static_cast<int>(std::clamp(std::ceil(b - 0.5), -kFar, kFar)));
    }
    return spans;
}

}  // namespace tessmark
