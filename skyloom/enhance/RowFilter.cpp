// The per-sample rules of the file filters, a row at a time. Every road gives the same
// integers as summing the window's products (or sorting its values) sample by sample:
// box kernels slide their sums, the 3 x 3 rank filters sort each column of three once
// and take the median of nine from those, and other kernels skip their zero weights.
#include "FileFilter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace filefilter {

namespace {

// Box sums up to this many are looked up rather than divided.
constexpr long kLevelTable = 1L << 20;

// The weight every n x n cell of the kernel has, or 0 when they differ.
int BoxWeight(const FileKernel& k) {
    if (k.rule == Rule::Mean) return 1;
    if (k.rule != Rule::Kernel) return 0;
    const int w = k.kernel[0][0];
    for (int r = 0; r < k.window; ++r)
        for (int c = 0; c < k.window; ++c)
            if (k.kernel[r][c] != w) return 0;
    return w;
}

template <class T>
T Min3(T a, T b, T c) {
    return std::min(std::min(a, b), c);
}
template <class T>
T Max3(T a, T b, T c) {
    return std::max(std::max(a, b), c);
}
template <class T>
T Median3(T a, T b, T c) {
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The rank filters' two passes, with pointers the compiler may take as independent (the
// column buffers are the filter's own, never a window row or the output), so that both
// loops are vectorised: without that, clang gives up on the run-time overlap checks.
template <class T>
void SortColumns(const T* __restrict a, const T* __restrict b, const T* __restrict c, T* __restrict low,
                 T* __restrict mid, T* __restrict high, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const T lo = std::min(a[i], b[i]), hi = std::max(a[i], b[i]);
        low[i] = std::min(lo, c[i]);
        high[i] = std::max(hi, c[i]);
        mid[i] = std::max(lo, std::min(hi, c[i]));
    }
}

// The median of each 3 x 3 window: of the largest low, the middle middle and the
// smallest high of its three sorted columns, s samples apart.
template <class T>
void MedianOfNine(const T* __restrict low, const T* __restrict mid, const T* __restrict high, T* __restrict out,
                  std::size_t s, std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i)
        out[i] = Median3(Max3(low[i - s], low[i], low[i + s]), Median3(mid[i - s], mid[i], mid[i + s]),
                         Min3(high[i - s], high[i], high[i + s]));
}

}  // namespace

template <class T>
CRowFilter<T>::CRowFilter(const FileKernel& k, int stride, int width, int bits, bool zeroBorders)
    : m_k(k), m_stride(std::max(stride, 1)), m_width(std::max(width, 0)), m_h((k.window - 1) / 2),
      m_length(std::size_t(m_width) * m_stride), m_bits(bits), m_maxval((1L << bits) - 1),
      m_zero(zeroBorders && (k.rule == Rule::EdgeDetect || k.rule == Rule::Gradient)) {
    const int n = k.window;
    m_boxWeight = BoxWeight(k);
    if (m_boxWeight != 0) {
        m_columns.assign(m_length, 0);
        m_run.assign(std::size_t(m_stride), 0);
        // Indexed by the sum itself, so sized for the largest samples the type holds.
        const long top = long(n) * n * long(std::numeric_limits<T>::max());
        if (top < kLevelTable) {
            m_levels.resize(std::size_t(top) + 1);
            for (long s = 0; s <= top; ++s) m_levels[std::size_t(s)] = T(std::clamp(Finish(s), 0L, m_maxval));
        }
        return;
    }
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const int offset = (c - m_h) * m_stride;
            const int x = k.rule == Rule::EdgeDetect ? k.edgeX[r][c] : k.kernel[r][c];
            const int y = k.rule == Rule::EdgeDetect ? k.edgeY[r][c] : k.kernel[c][r];
            if (x != 0) m_taps.push_back({r, offset, x});
            if (y != 0 && (k.rule == Rule::EdgeDetect || k.rule == Rule::Gradient)) m_tapsY.push_back({r, offset, y});
        }
    if (k.rule == Rule::Rank && n == 3) {
        m_low.resize(m_length);
        m_mid.resize(m_length);
        m_high.resize(m_length);
    }
}

// A box sum as the mean or the kernel rule makes it a sample.
template <class T>
long CRowFilter<T>::Finish(long sum) const {
    const int divisor = std::max(m_k.divisor, 1);
    if (m_k.rule == Rule::Mean) return long(m_k.offset + sum) / divisor;
    return long(std::fabs(double(m_k.offset) + double(long(m_boxWeight) * sum))) / divisor;
}

template <class T>
void CRowFilter<T>::Borders(const T* const* window, T* out) const {
    const T* centre = window[m_h];
    const auto border = [&](int x) {
        for (int s = 0; s < m_stride; ++s) {
            const std::size_t i = std::size_t(x) * m_stride + s;
            out[i] = m_zero ? T(0) : centre[i];
        }
    };
    const int left = std::min(m_h, m_width);
    for (int x = 0; x < left; ++x) border(x);
    for (int x = std::max(m_width - m_h, left); x < m_width; ++x) border(x);
}

template <class T>
void CRowFilter<T>::Filter(const T* const* window, T* out) {
    Borders(window, out);
    if (m_width - 2 * m_h <= 0) return;
    if (m_boxWeight != 0) Box(window, out);
    else if (m_k.rule == Rule::Rank && m_k.window == 3) Rank3(window, out);
    else if (m_k.rule == Rule::Rank) Sorted(window, out);
    else Taps(window, out);
}

// Column sums over the window's rows (carried on from the window before), then a sum
// that slides along the row.
template <class T>
void CRowFilter<T>::Box(const T* const* window, T* out) {
    const int n = m_k.window;
    std::int32_t* columns = m_columns.data();
    if (!m_primed) {
        std::fill(m_columns.begin(), m_columns.end(), 0);
        for (int r = 0; r < n; ++r)
            for (std::size_t i = 0; i < m_length; ++i) columns[i] += window[r][i];
        m_primed = true;
    } else {
        const T* added = window[n - 1];
        for (std::size_t i = 0; i < m_length; ++i) columns[i] += added[i];
    }
    if (!m_levels.empty())
        Slide(columns, out, [levels = m_levels.data()](std::int32_t sum) { return levels[sum]; });
    else
        Slide(columns, out, [this](std::int32_t sum) { return T(std::clamp(Finish(sum), 0L, m_maxval)); });
    // The row leaving the window goes now, while it is still there to subtract.
    const T* dropped = window[0];
    for (std::size_t i = 0; i < m_length; ++i) columns[i] -= dropped[i];
}

// The sums of n columns along the row, one running sum per sample of a pixel.
template <class T>
template <class Level>
void CRowFilter<T>::Slide(const std::int32_t* columns, T* out, Level level) {
    const int n = m_k.window, stride = m_stride, last = m_width - m_h;
    if (stride == 1) {  // one band: a single sum, kept in a register
        std::int32_t run = 0;
        for (int c = 0; c < n; ++c) run += columns[c];
        for (int x = m_h;; ++x) {
            out[x] = level(run);
            if (x + 1 == last) break;
            run += columns[x + m_h + 1] - columns[x - m_h];
        }
        return;
    }
    std::int32_t* run = m_run.data();
    std::fill(m_run.begin(), m_run.end(), 0);
    for (int c = 0; c < n; ++c)
        for (int s = 0; s < stride; ++s) run[s] += columns[std::size_t(c) * stride + s];
    for (int x = m_h;; ++x) {
        const std::size_t i = std::size_t(x) * stride;
        for (int s = 0; s < stride; ++s) out[i + s] = level(run[s]);
        if (x + 1 == last) break;
        const std::int32_t* in = columns + i + std::size_t(m_h + 1) * stride;
        const std::int32_t* gone = columns + i - std::size_t(m_h) * stride;
        for (int s = 0; s < stride; ++s) run[s] += in[s] - gone[s];
    }
}

// Median, largest and smallest of nine from the sorted columns of three: the median of
// a 3 x 3 window is the median of the largest low, the middle middle and the smallest
// high of its columns.
template <class T>
void CRowFilter<T>::Rank3(const T* const* window, T* out) {
    if (m_maxval < long(std::numeric_limits<T>::max())) {  // samples may lie above the bits
        Sorted(window, out);
        return;
    }
    T *low = m_low.data(), *mid = m_mid.data(), *high = m_high.data();
    SortColumns(window[0], window[1], window[2], low, mid, high, m_length);
    const std::size_t s = std::size_t(m_stride), first = s, end = m_length - s;
    switch (m_k.rank) {
    case RankKind::Median: MedianOfNine(low, mid, high, out, s, first, end); break;
    case RankKind::Maximum:
        for (std::size_t i = first; i < end; ++i) out[i] = Max3(high[i - s], high[i], high[i + s]);
        break;
    case RankKind::Minimum:
        for (std::size_t i = first; i < end; ++i) out[i] = Min3(low[i - s], low[i], low[i + s]);
        break;
    case RankKind::Range:
        for (std::size_t i = first; i < end; ++i)
            out[i] = T(Max3(high[i - s], high[i], high[i + s]) - Min3(low[i - s], low[i], low[i + s]));
        break;
    }
}

// Larger windows: the n x n values ordered largest first, as far as the statistic needs.
template <class T>
void CRowFilter<T>::Sorted(const T* const* window, T* out) {
    const int n = m_k.window;
    m_values.resize(std::size_t(n) * n);
    for (int x = m_h; x < m_width - m_h; ++x)
        for (int s = 0; s < m_stride; ++s) {
            const std::size_t i = std::size_t(x) * m_stride + s;
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    m_values[std::size_t(r) * n + c] = window[r][i + std::ptrdiff_t(c - m_h) * m_stride];
            const auto [smallest, largest] = std::minmax_element(m_values.begin(), m_values.end());
            long v = 0;
            switch (m_k.rank) {
            case RankKind::Median: {
                const auto middle = m_values.begin() + std::ptrdiff_t(m_values.size() / 2);
                std::nth_element(m_values.begin(), middle, m_values.end(), std::greater<long>());
                v = *middle;
                break;
            }
            case RankKind::Range: v = *largest - *smallest; break;
            case RankKind::Maximum: v = *largest; break;
            case RankKind::Minimum: v = *smallest; break;
            }
            out[i] = T(std::clamp(v, 0L, m_maxval));
        }
}

// Weighted sums over the non-zero weights only.
template <class T>
void CRowFilter<T>::Taps(const T* const* window, T* out) {
    const std::size_t first = std::size_t(m_h) * m_stride, end = std::size_t(m_width - m_h) * m_stride;
    auto sum = [window](const std::vector<Tap>& taps, std::size_t i) {
        long s = 0;
        for (const Tap& t : taps) s += long(t.weight) * window[t.row][std::ptrdiff_t(i) + t.offset];
        return s;
    };
    for (std::size_t i = first; i < end; ++i) {
        long v = 0;
        switch (m_k.rule) {
        case Rule::Kernel:
            v = long(std::fabs(double(m_k.offset) + double(sum(m_taps, i)))) / std::max(m_k.divisor, 1);
            break;
        case Rule::EdgeDetect: {
            const double gx = double(sum(m_taps, i)), gy = double(sum(m_tapsY, i));
            const long m = long(std::sqrt(gx * gx + gy * gy) + 0.5);
            v = m >= (1L << m_bits) / 2 ? m_maxval : 0;
            break;
        }
        case Rule::Gradient: {
            const long g = (sum(m_taps, i) + sum(m_tapsY, i)) / std::max(m_k.divisor, 1);
            v = g > m_k.threshold ? g : 0;
            break;
        }
        default: v = window[m_h][i]; break;
        }
        out[i] = T(std::clamp(v, 0L, m_maxval));
    }
}

template <class T>
void FilterRows(const FileKernel& k, const T* const* window, T* out, int stride, int width, int bits,
                bool zeroBorders) {
    CRowFilter<T>(k, stride, width, bits, zeroBorders).Filter(window, out);
}

template class CRowFilter<std::uint8_t>;
template class CRowFilter<std::uint16_t>;
template void FilterRows<std::uint8_t>(const FileKernel&, const std::uint8_t* const*, std::uint8_t*, int, int, int,
                                       bool);
template void FilterRows<std::uint16_t>(const FileKernel&, const std::uint16_t* const*, std::uint16_t*, int, int,
                                        int, bool);

}  // namespace filefilter
