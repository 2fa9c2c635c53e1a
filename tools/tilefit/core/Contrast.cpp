/*
 * Builds a 256-level histogram for each plane and applies one of two contrast rules in place.
 * StretchPlane uses FindLevelRange to get the used levels and maps them linearly onto 0..255,
 * leaving zeros alone. EqualizePlane maps each byte through EqualizationTable, a running count of
 * the histogram scaled down by 64.
 */
#include "tools/tilefit/core/Contrast.h"

#include <algorithm>

namespace tilefit {

Histogram MakeHistogram(std::span<const std::uint8_t> plane) {
    Histogram h{};
    for (std::uint8_t v : plane) ++h[v];
    return h;
}

LevelRange FindLevelRange(const Histogram& histogram) {
    LevelRange r;
    // Level 0 is never taken as the lowest level, so background zeros do not widen the range.
    for (int v = 1; v <= 254; ++v)
        if (histogram[std::size_t(v)] > 0) {
            r.low = v;
            break;
        }
    for (int v = 255; v >= 2; --v)
        if (histogram[std::size_t(v)] > 0) {
            r.high = v;
            break;
        }
    return r;
}

void StretchPlane(std::span<std::uint8_t> plane) {
    LevelRange r = FindLevelRange(MakeHistogram(plane));
    // A plane with a single level would otherwise divide by zero; widening the range maps that
    // level to 0. With low 40 and high 200, the level 120 becomes 80 x 255 / 160 = 127.
    if (r.high == r.low) r.high = r.low + 1;
    const int span = r.high - r.low;
    for (std::uint8_t& v : plane) {
        if (v == 0) continue;
        // Levels outside the range (only when no level lies inside it) clamp.
        v = std::uint8_t(std::clamp((int(v) - r.low) * 255 / span, 0, 255));
    }
}

std::array<std::uint8_t, 256> EqualizationTable(const Histogram& histogram) {
    std::array<std::uint8_t, 256> table{};
    std::uint64_t below = 0;  // H[1] + ... + H[v - 2]
    for (int v = 0; v < 256; ++v) {
        // The running sum lags two levels behind v, so H[0] and H[v - 1] are never added. A full
        // chip has 16,384 pixels, which divided by 64 reaches 256; the mask wraps that to 0.
        if (v >= 3) below += histogram[std::size_t(v - 2)];
        table[std::size_t(v)] = std::uint8_t(((histogram[std::size_t(v)] + below) / 64) & 0xFF);
    }
    return table;
}

void EqualizePlane(std::span<std::uint8_t> plane) {
    const auto table = EqualizationTable(MakeHistogram(plane));
    for (std::uint8_t& v : plane) v = table[v];
}

}  // namespace tilefit
