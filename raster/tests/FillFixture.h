#pragma once
// An elevation model with a border of fill, in each kind of sample a display takes:
// the fill declared as no-data (below or above the relief), NaN, or a plain value
// when nothing is declared. The relief runs 0 .. 300, so every stretch that leaves the
// fill out shows the same grey levels whatever the kind of sample.
#include "raster/tests/TiffFixture.h"

#include <cmath>
#include <cstdint>

namespace fixture {

struct FillCase {
    const char* name;
    std::uint16_t bits, format;
    const char* noData;  // GDAL_NODATA as written, or empty
    double fill;
};

inline constexpr std::uint32_t kFillSide = 24;
inline constexpr double kReliefTop = 300.0;

inline const FillCase kFillCases[] = {
    {"int16, no-data -32768", 16, SAMPLEFORMAT_INT, "-32768", -32768.0},
    {"float32, no-data -32768", 32, SAMPLEFORMAT_IEEEFP, "-32768", -32768.0},
    {"float32, no-data above the relief", 32, SAMPLEFORMAT_IEEEFP, "3.4e+38", 3.4e38},
    {"float32, NaN", 32, SAMPLEFORMAT_IEEEFP, "", NAN},
    {"float32, nothing declared, no fill", 32, SAMPLEFORMAT_IEEEFP, "", 0.0},
};

inline bool OnBorder(std::uint32_t r, std::uint32_t c) {
    return r == 0 || c == 0 || r + 1 == kFillSide || c + 1 == kFillSide;
}

// 0 at (1, 1), 300 at (16, 15).
inline double Relief(std::uint32_t r, std::uint32_t c) { return double(((r - 1) * 13 + (c - 1) * 7) % 301); }

inline TiffRecipe FillRecipe(const FillCase& c) {
    TiffRecipe s;
    s.rows = s.cols = kFillSide;
    s.bits = c.bits;
    s.format = c.format;
    s.noData = c.noData;
    const double fill = c.fill;
    s.value = [fill](int, std::uint32_t r, std::uint32_t col) { return OnBorder(r, col) ? fill : Relief(r, col); };
    return s;
}

// The grey level of (r, c) in a stretch over the relief alone; the fill shows 0.
inline int ReliefLevel(std::uint32_t r, std::uint32_t c) {
    return OnBorder(r, c) ? 0 : int(Relief(r, c) * 255.0 / kReliefTop);
}

}  // namespace fixture
