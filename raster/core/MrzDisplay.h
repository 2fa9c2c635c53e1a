#pragma once
// Grey levels of ".mrz" samples of 16 bits, and of real samples of images that are not
// ocean-colour ("tqm") scenes, for the overview and the full-resolution window alike.
// Both scale between the header's minimum and maximum statistics, which the suite's
// writers take from the samples they write. A header without a range (its maximum not
// above its minimum) keeps the older scales: 2^bits above the minimum for 16 bits, and
// for reals the largest of 1 and the statistics' magnitudes from 0. Files written
// with 2^bits as their maximum and 0 as their minimum show as they always did.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace raster {

class MrzGreyScale {
public:
    static MrzGreyScale For16(double statMax, double statMin, int bits) {
        if (HasRange(statMax, statMin)) return {statMin, statMax - statMin};
        return {std::isfinite(statMin) ? statMin : 0.0, std::ldexp(1.0, std::clamp(bits, 1, 32))};
    }
    static MrzGreyScale ForReal(double statMax, double statMin) {
        if (HasRange(statMax, statMin)) return {statMin, statMax - statMin};
        const double m = std::max({1.0, std::isfinite(statMax) ? std::fabs(statMax) : 1.0,
                                   std::isfinite(statMin) ? std::fabs(statMin) : 1.0});
        return {0.0, m};
    }

    // The integer part of (v - minimum) x 255 / span, held to 0..255 (NaN gives 0).
    std::uint8_t Level(double v) const {
        const double level = std::floor((v - m_lo) * 255.0 / m_span);
        if (!(level > 0.0)) return 0;
        if (level >= 255.0) return 255;
        return static_cast<std::uint8_t>(level);
    }

private:
    MrzGreyScale(double lo, double span) : m_lo(lo), m_span(span) {}
    static bool HasRange(double statMax, double statMin) {
        return std::isfinite(statMax) && std::isfinite(statMin) && statMax > statMin &&
               std::isfinite(statMax - statMin);
    }

    double m_lo;
    double m_span;
};

}  // namespace raster
