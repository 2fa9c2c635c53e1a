/*
 * Keeps per-band minimum, maximum and 256-value counts of 8-bit samples; Add folds batches in any
 * order and FormatLutText writes bands in index order.
 */
#include "BandStatistics.h"

#include <charconv>

namespace products {

namespace {
// The starting values of the document's running band ranges.
constexpr double kNoMinimum = 999999999999.0;
constexpr double kNoMaximum = -99999999999.0;

void appendFixed(std::string& out, double value) {
    char buf[64];
    // Fixed notation with six decimals matches "%lf" output without depending on the process
    // locale.
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    out.append(buf, result.ptr);
    out += '\n';
}
}  // namespace

CBandStatistics::CBandStatistics(int bands)
    : m_min(static_cast<std::size_t>(bands), kNoMinimum),
      m_max(static_cast<std::size_t>(bands), kNoMaximum),
      m_histogram(static_cast<std::size_t>(bands)) {
    for (auto& h : m_histogram) h.fill(0);
}

void CBandStatistics::Add(int band, const std::uint8_t* samples, std::size_t count) {
    // Band must lie in [0, bands), since it indexes the vectors directly.
    const auto b = static_cast<std::size_t>(band);
    auto& histogram = m_histogram[b];
    std::uint8_t lo = 255, hi = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t v = samples[i];
        ++histogram[v];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    // An empty batch would leave lo at 255 and hi at 0, so it returns before they can reach the
    // running range.
    if (count == 0) return;
    if (lo < m_min[b]) m_min[b] = lo;
    if (hi > m_max[b]) m_max[b] = hi;
}

std::string CBandStatistics::FormatLutText() const {
    std::string out;
    for (std::size_t b = 0; b < m_histogram.size(); ++b) {
        appendFixed(out, m_min[b]);
        appendFixed(out, m_max[b]);
        // Each band yields 258 lines.
        for (std::int64_t n : m_histogram[b]) {
            out += std::to_string(n);
            out += '\n';
        }
    }
    return out;
}

}  // namespace products
