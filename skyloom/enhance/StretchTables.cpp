/*
 * Builds histograms of the display's three-byte pixels and turns counts and limits into 256-entry
 * stretch tables. A caller counts one channel with CountChannel, derives limits with
 * LimitsFromSource or clips each end with TrailLimits, and passes them to MinMaxTable, or hands
 * the counts to HistEqTable or RootTable. LogLevel maps raw floats without a table. No function
 * keeps state; HistEqTable and RootTable fill a caller's table and leave entries they do not reach
 * as they were.
 */
#include "StretchTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace stretch {

Table IdentityTable() {
    Table t;
    for (int v = 0; v < 256; ++v) t[v] = static_cast<std::uint16_t>(v);
    return t;
}

// The array always has 256 entries, so max_element never meets an empty range; an all-zero
// histogram gives 0.
std::int32_t HistogramMax(const Histogram& histo) { return *std::max_element(histo.begin(), histo.end()); }

Histogram CountChannel(const std::uint8_t* const* rows, int nRows, int nCols, int channel) {
    Histogram h{};
    if (!rows) return h;
    for (int i = 0; i < nRows; ++i) {
        const std::uint8_t* row = rows[i];
        // Pixel j's channels sit at bytes 3j..3j+2, so channel 2 of pixel 4 is byte 14; each row
        // must hold 3 x nCols bytes.
        for (int j = 0; j < nCols; ++j) ++h[row[3 * j + channel]];
    }
    return h;
}

Histogram CountChannel(const std::uint8_t* const* rows, int nRows, int nCols, int channel,
                       const float* const* values, const raster::ShownSamples& shown) {
    if (!values) return CountChannel(rows, nRows, nCols, channel);
    Histogram h{};
    if (!rows) return h;
    for (int i = 0; i < nRows; ++i) {
        const std::uint8_t* row = rows[i];
        const float* value = values[i];
        // The float at the same index as the byte decides: only a value shown.Counts accepts adds
        // to the byte's bin, so values must share the rows' layout.
        for (int j = 0; j < nCols; ++j)
            if (shown.Counts(value[3 * j + channel])) ++h[row[3 * j + channel]];
    }
    return h;
}

std::int64_t HistogramTotal(const Histogram& histo) {
    std::int64_t total = 0;
    for (std::int32_t count : histo) total += count;
    return total;
}

Limits LimitsFromSource(const Histogram& histo, bool includeZeros) {
    // min starts above every level and max below. With zeros excluded and only level 0 present,
    // max becomes 0 while min stays 255; the swap then gives 0..255, as for an empty histogram.
    Limits l{255, 0};
    const int lowest = includeZeros ? 0 : 1;
    for (int v = 0; v < 256; ++v) {
        if (histo[v] == 0) continue;
        if (v > l.max) l.max = v;
        if (v >= lowest && v < l.min) l.min = v;
    }
    if (l.min > l.max) std::swap(l.min, l.max);
    return l;
}

Limits LimitsFromLut(const Table& table) {
    Limits l{99999999, 0};
    for (std::uint16_t entry : table) {
        if (entry == 0) continue;
        if (entry < l.min) l.min = entry;
        if (entry > l.max) l.max = entry;
    }
    return l;
}

Table MinMaxTable(Limits limits) {
    Table t;
    // With limits 50..150, entries below 150 are 0 and those from 150 up 255; the loop then
    // overwrites 50..150, and crossing limits keep only this step.
    for (int v = 0; v < 256; ++v) t[v] = v < limits.max ? 0 : 255;
    if (limits.min > limits.max) return t;
    const long double span = static_cast<long double>(limits.max) - limits.min;
    const int from = std::max(limits.min, 0), to = std::min(limits.max, 255);
    for (int v = from; v <= to; ++v) {
        if (span == 0) {
            t[v] = 0;
            continue;
        }
        // Example: limits 50..150 give span 100; v = 100 gives 50 x 255 / 100 + 0.5 = 128.0, so
        // 128, and v = 150 gives 255.5, truncated to 255.
        const long double level = (v - limits.min) * 255.0L / span + 0.5L;
        t[v] = static_cast<std::uint16_t>(level);
    }
    return t;
}

namespace {

void TraceLine(TrailTrace* trace, const char* format, long a, long b) {
    if (!trace) return;
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    trace->text += line;
}

}  // namespace

Limits TrailLimits(const Histogram& histo, Limits page, double darkCut, double brightCut, bool includeZeros,
                   TrailTrace* trace) {
    Limits out = page;
    double sum = 0;
    // The walk stops before 255, so 255 never becomes the minimum; if darkCut is never reached,
    // the page minimum stays.
    for (int v = std::max(page.min, 0); v < 255; ++v) {
        sum += histo[v];
        if (sum >= darkCut) {
            out.min = v;
            break;
        }
    }
    const int lowest = includeZeros ? 0 : 1;
    sum = 0;
    for (int v = std::min(page.max, 255); v >= lowest; --v) {
        TraceLine(trace, "%ld - %ld\n", v, histo[v]);
        sum += histo[v];
        if (sum >= brightCut) {
            TraceLine(trace, "Trail- %ld   Total - %ld \n", static_cast<long>(brightCut), static_cast<long>(sum));
            out.max = v;
            break;
        }
    }
    return out;
}

bool HistEqTable(const Histogram& histo, std::int64_t pixelCount, bool includeZeros, Table& table) {
    // Below 256 pixels d would be 0.
    if (pixelCount < 256) return false;
    // d is pixels per output level: 1024 pixels give d = 4, so a running count of 10 maps to 2.
    const std::int64_t d = pixelCount / 256;
    std::int64_t sum = 0;
    for (int v = includeZeros ? 0 : 1; v < 256; ++v) {
        sum += histo[v];
        const std::int64_t level = sum / d;
        table[v] = static_cast<std::uint16_t>(level >= 255 ? 255 : level);
    }
    return true;
}

void RootTable(const Histogram& histo, int n, bool includeZeros, Table& table) {
    const int start = includeZeros ? 0 : 1;
    const double power = 1.0 / std::max(n, 1);
    float total = 0;
    for (int v = start; v < 256; ++v) total += static_cast<float>(std::pow(static_cast<double>(histo[v]), power));
    float sum = 0;
    for (int v = start; v < 256; ++v) {
        // With no counts, every entry from the start level is 0, avoiding a division by zero.
        if (total == 0) {
            table[v] = 0;
            continue;
        }
        sum += static_cast<float>(std::pow(static_cast<double>(histo[v]), power));
        // Example, n = 2, counts 4 at level 1 and 16 at level 2 only: total 2 + 4 = 6; entry 1
        // gets 2/6 x 255 + 0.5 = 85.5, so 85; entry 2 gets 255.5, clamped to 255.
        const double level = static_cast<double>(sum) / total * 255.0 + 0.5;
        table[v] = static_cast<std::uint16_t>(std::min(level, 255.0));
    }
}

std::uint8_t LogLevel(float raw, float lo, float hi) {
    // The negated comparisons also send NaN to 0.
    if (!(raw > 0) || !(lo > 0) || !(hi > 0)) return 0;
    if (raw > hi) return 255;
    // In double precision, so the band maximum itself reaches 255.
    double range = std::log10(static_cast<double>(hi)) - std::log10(static_cast<double>(lo));
    if (range == 0) range = 1;
    // Example: lo = 1 and hi = 1000 span 3 decades, so raw = 10 gives 1 / 3 x 255 = 85; raw below
    // lo gives a negative level and 0.
    const double level = (std::log10(static_cast<double>(raw)) - std::log10(static_cast<double>(lo))) / range * 255.0;
    if (!(level > 0)) return 0;
    if (level >= 255) return 255;
    return static_cast<std::uint8_t>(level);
}

}  // namespace stretch
