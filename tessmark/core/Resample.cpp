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
