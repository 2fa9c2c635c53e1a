#pragma once
// The two contrast rules of Tilefit's pictures, per plane of bytes: the linear
// stretch between the lowest and highest used levels (zeros, the background, stay
// zero) and the chip equalisation with its 8-bit table.
#include <array>
#include <cstdint>
#include <span>

namespace tilefit {

using Histogram = std::array<std::uint32_t, 256>;

Histogram MakeHistogram(std::span<const std::uint8_t> plane);

struct LevelRange {
    int low = 255;
    int high = 1;
};
// low: the first level from 1 up to 254 with a count (255 if none); high: the last
// level from 255 down to 2 with a count (1 if none).
LevelRange FindLevelRange(const Histogram& histogram);

// Every non-zero v becomes (v - low) x 255 / (high - low), with high = low + 1 when
// the two are equal.
void StretchPlane(std::span<std::uint8_t> plane);

// Table value of level v: (H[v] + H[1] + ... + H[v - 2]) / 64, kept in 8 bits (256 is 0).
std::array<std::uint8_t, 256> EqualizationTable(const Histogram& histogram);
void EqualizePlane(std::span<std::uint8_t> plane);

}  // namespace tilefit
