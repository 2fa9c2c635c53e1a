#include "tessmark/core/Resample.h"

#include "tessmark/core/PolyFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessmark {

Polynomial Polynomial::Inverse(const TessmarkState& state) {
    return {state.inverseCoefX, state.inverseCoefY, state.firstOrder ? 1 : 2};
}

Polynomial Polynomial::Forward(const TessmarkState& state) {
    return {state.forwardCoefX, state.forwardCoefY, state.firstOrder ? 1 : 2};
}

std::pair<float, float> Polynomial::Map(double px, double py) const {
    return {static_cast<float>(EvaluatePolynomial(x, order, px, py)),
            static_cast<float>(EvaluatePolynomial(y, order, px, py))};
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

// The nearest pixel needs no line beyond the one a position rounds to; one more on
// either side covers the single-precision rounding of the mapping between the lattice
// and the grid's own positions.
constexpr int kKernelMargin = 1;

struct Mapped {
    double x = 0, y = 0;
};

// How far a function may bend away from the straight line between two of its values,
// from its value half way: for a second order exactly, for a third nearly so.
Mapped Bend(const Mapped& a, const Mapped& middle, const Mapped& b) {
    return {std::abs(middle.x - (a.x + b.x) / 2), std::abs(middle.y - (a.y + b.y) / 2)};
}

}  // namespace

LineSpan ReachedLines(const Polynomial& poly, const PositionGrid& g, platform::CPoint shift, int targetRows,
                      int targetCols, int blockLines) {
    LineSpan most;
    if (g.cols < 1 || g.rows < 1 || targetRows < 1 || targetCols < 1) return most;
    const std::int64_t block = std::max(blockLines, 1);
    constexpr int kCells = 1024;
    const int nx = std::clamp(g.cols - 1, 1, kCells), ny = std::clamp(g.rows - 1, 1, kCells);
    // Grid index of lattice node k of n: the first and the last position are nodes, and
    // every node is a position of the grid, mapped as the mapping maps it.
    const auto index = [](int count, int n, int k) { return double(std::int64_t(count - 1) * k / n); };
    const auto map = [&](double i, double j) {
        const auto [X, Y] = poly.Map(g.x0 + i * g.stepX, g.y0 + j * g.stepY);
        return Mapped{double(X) - shift.x, double(Y) - shift.y};
    };
    // One lattice row: its nodes and the bend of each cell edge between them.
    const auto row = [&](int k, std::vector<Mapped>& nodes, std::vector<Mapped>& bends) {
        const double j = index(g.rows, ny, k);
        for (int i = 0; i <= nx; ++i) nodes[std::size_t(i)] = map(index(g.cols, nx, i), j);
        for (int i = 0; i < nx; ++i) {
            const double middle = (index(g.cols, nx, i) + index(g.cols, nx, i + 1)) / 2;
            bends[std::size_t(i)] = Bend(nodes[std::size_t(i)], map(middle, j), nodes[std::size_t(i) + 1]);
        }
    };
    const std::size_t nodes = std::size_t(nx) + 1, edges = std::size_t(nx);
    std::vector<Mapped> top(nodes), bottom(nodes), sideBends(nodes), topBends(edges), bottomBends(edges);
    row(0, top, topBends);
    for (int k = 0; k < ny; ++k) {
        row(k + 1, bottom, bottomBends);
        const double middle = (index(g.rows, ny, k) + index(g.rows, ny, k + 1)) / 2;
        for (int i = 0; i <= nx; ++i)
            sideBends[std::size_t(i)] =
                Bend(top[std::size_t(i)], map(index(g.cols, nx, i), middle), bottom[std::size_t(i)]);
        // Every grid line from lattice row k to k + 1 lies in this band, and so does
        // every pair of neighbouring lines but those across its lower edge, which the
        // next band holds.
        std::int64_t first = INT64_MAX, last = INT64_MIN;
        for (int i = 0; i < nx; ++i) {
            const std::size_t a = std::size_t(i), b = a + 1;
            const Mapped corners[] = {top[a], top[b], bottom[a], bottom[b]};
            double xlo = corners[0].x, xhi = xlo, ylo = corners[0].y, yhi = ylo;
            bool finite = true;
            for (const Mapped& m : corners) {
                finite = finite && std::isfinite(m.x) && std::isfinite(m.y);
                xlo = std::min(xlo, m.x), xhi = std::max(xhi, m.x);
                ylo = std::min(ylo, m.y), yhi = std::max(yhi, m.y);
            }
            const double bendX = std::max(topBends[a].x, bottomBends[a].x) + std::max(sideBends[a].x, sideBends[b].x);
            const double bendY = std::max(topBends[a].y, bottomBends[a].y) + std::max(sideBends[a].y, sideBends[b].y);
            xlo -= bendX, xhi += bendX, ylo -= bendY, yhi += bendY;
            if (!finite || !std::isfinite(bendX) || !std::isfinite(bendY)) {
                // Nothing to go by: every line may be reached.
                first = 0, last = targetRows - 1;
                continue;
            }
            // Index floor(v + 0.5) lies in [0, n) for v in [-0.5, n - 0.5).
            if (xhi < -0.5 || xlo >= targetCols - 0.5 || yhi < -0.5 || ylo >= targetRows - 0.5) continue;
            const double lowest = std::floor(std::max(ylo, -1.0) + 0.5);
            const double highest = std::floor(std::min(yhi, double(targetRows)) + 0.5);
            first = std::min(first, std::max<std::int64_t>(std::int64_t(lowest) - kKernelMargin, 0));
            last = std::max(last, std::min<std::int64_t>(std::int64_t(highest) + kKernelMargin, targetRows - 1));
        }
        if (first <= last) {
            most.lines = std::max(most.lines, int(last - first + 1));
            most.blocks = std::max(most.blocks, int(last / block - first / block + 1));
        }
        std::swap(top, bottom);
        std::swap(topBends, bottomBends);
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

LineCache::LineCache(std::size_t lineBytes, std::size_t budgetBytes, Reader reader)
    : m_lineBytes(lineBytes),
      m_capacity(std::max<std::size_t>(2, lineBytes ? budgetBytes / lineBytes : 2)),
      m_reader([read = std::move(reader)](int first, int, std::uint8_t* out) { return read(first, out); }) {}

LineCache::LineCache(std::size_t lineBytes, std::size_t budgetBytes, int lines, int blockLines, BlockReader reader)
    : m_lineBytes(lineBytes),
      m_lines(std::max(lines, 0)),
      m_blockLines(std::max(blockLines, 1)),
      m_capacity(std::max<std::size_t>(2, lineBytes ? budgetBytes / (lineBytes * std::size_t(m_blockLines)) : 2)),
      m_reader(std::move(reader)) {}

const std::uint8_t* LineCache::Line(int line) {
    if (m_lines >= 0 && (line < 0 || line >= m_lines)) return nullptr;
    // Blocks are numbered from line 0 (single lines keep their own number).
    const int block = m_blockLines == 1 ? line : line / m_blockLines;
    const std::size_t offset = std::size_t(line - block * m_blockLines) * m_lineBytes;
    if (const auto it = m_index.find(block); it != m_index.end()) {
        m_lru.splice(m_lru.begin(), m_lru, it->second);
        return it->second->bytes.data() + offset;
    }
    if (m_lru.size() >= m_capacity) {
        // The least recently used block's buffer is read into again.
        m_index.erase(m_lru.back().block);
        m_lru.splice(m_lru.begin(), m_lru, std::prev(m_lru.end()));
        m_lru.front().block = block;
    } else {
        m_lru.push_front(Entry{block, raster::CZeroedArray<std::uint8_t>(m_lineBytes * std::size_t(m_blockLines))});
    }
    ++m_reads;
    const int first = block * m_blockLines;
    const int count = m_lines >= 0 ? std::min(m_blockLines, m_lines - first) : m_blockLines;
    if (!m_reader(first, count, m_lru.front().bytes.data())) {
        m_lru.pop_front();
        return nullptr;
    }
    m_index[block] = m_lru.begin();
    return m_lru.front().bytes.data() + offset;
}

namespace {

// Copies one sample of a fixed width (a call of memcpy per sample would cost more
// than the mapping itself).
template <std::size_t W>
void CopySamples(const std::vector<std::pair<std::size_t, std::size_t>>& offsets, std::uint8_t* dst,
                 const std::uint8_t* src) {
    for (const auto& [out, in] : offsets) std::memcpy(dst + out, src + in, W);
}

}  // namespace

bool ResampleLine(const LineResample& r, int y, int x0, int first, int last, std::uint8_t* outLine) {
    const auto w = static_cast<std::size_t>(r.sampleBytes);
    // Byte offsets of each (output band, source band) pair within a pixel's column,
    // and the bytes from one column to the next.
    std::vector<std::pair<std::size_t, std::size_t>> offsets;
    bool together = r.in.bandStride == 1 && r.out.bandStride == 1 && r.in.colStride == r.out.colStride &&
                    r.bands.size() == r.in.colStride;
    for (std::size_t i = 0; i < r.bands.size(); ++i) {
        const auto [outBand, inBand] = r.bands[i];
        offsets.emplace_back(r.out.At(outBand, 0) * w, r.in.At(inBand, 0) * w);
        together = together && outBand == int(i) && inBand == int(i);
    }
    const std::size_t outStep = r.out.colStride * w, inStep = r.in.colStride * w;
    // All the bands of a pixel, side by side in both lines: one copy per pixel.
    const std::size_t pixelBytes = together ? offsets.size() * w : 0;
    int cachedLine = -1;
    const std::uint8_t* src = nullptr;
    for (int k = first; k < last; ++k) {
        const auto p = r.map(k, y);
        if (!p) continue;
        if (p->line != cachedLine) {
            src = r.source.Line(p->line);
            if (!src) return false;
            cachedLine = p->line;
        }
        std::uint8_t* dst = outLine + std::size_t(k - x0) * outStep;
        const std::uint8_t* from = src + std::size_t(p->pixel) * inStep;
        if (pixelBytes) {
            std::memcpy(dst, from, pixelBytes);
            continue;
        }
        switch (w) {
        case 1: CopySamples<1>(offsets, dst, from); break;
        case 2: CopySamples<2>(offsets, dst, from); break;
        case 4: CopySamples<4>(offsets, dst, from); break;
        default:
            for (const auto& [out, in] : offsets) std::memcpy(dst + out, from + in, w);
        }
    }
    return true;
}

}  // namespace tessmark
