#pragma once
// The classifier's display arithmetic: display step and size, the 0-255 stretches of
// the reduced scene and of the full-resolution block, the clipping of histogram
// tails and the custom-enhancement helpers. Pure functions over 256-bin histograms.
#include <array>
#include <cstdint>

namespace classifier {

using Histogram = std::array<std::uint32_t, 256>;

// Display step of "Fit To window": the longer side of the scene over the matching
// side of the view, plus one; kept within 1..255 (an 8-bit step), and a view side of
// 0 counts as 1.
std::uint8_t FitStep(std::uint32_t rows, std::uint32_t columns, int viewWidth, int viewHeight);
// Display step of a reduction percentage (1..100): 100 / percentage.
std::uint8_t ReductionStep(std::uint32_t percent);

// Stretched values. lo and hi are a channel's limits; values are 0..255.
// Linear: v clamped to lo..hi, then (v - lo) * 255 / (hi - lo), a difference of 0
// counted as 1. Limits that cross (lo > hi) draw 0, as equal ones do.
std::uint8_t LinearValue(unsigned v, unsigned lo, unsigned hi);
// Logarithmic: (log10 v - log10 lo) * 255 / (log10 hi - log10 lo) of the clamped v,
// truncated; equal or crossed limits draw 0; values below 1 count as 1.
std::uint8_t LogValue(unsigned v, unsigned lo, unsigned hi);

// Histogram equalisation over N pixels: (C(v) + H(v) / 2) / (N / 256), C(v) the
// pixels below v, clamped at 255. Under 256 pixels, where N / 256 is 0, the same
// quotient is taken as (C(v) + H(v) / 2) * 256 / N.
class Equalizer {
public:
    Equalizer(const Histogram& histogram, std::uint64_t pixels);
    std::uint8_t operator()(unsigned v) const { return m_table[v & 0xFF]; }

private:
    std::array<std::uint8_t, 256> m_table{};
};

// One clipping pass of a lower limit: when fewer than T pixels have the limit's
// value, the values above it are added one by one until T is reached, and the value
// after the last one added becomes the limit. Unchanged when T is never reached.
unsigned ClipMinimum(const Histogram& histogram, unsigned minimum, std::uint64_t threshold);
// The same downward for an upper limit.
unsigned ClipMaximum(const Histogram& histogram, unsigned maximum, std::uint64_t threshold);

// Tail trimming of the Custom Enhancement dialog with T pixels at each end:
// from 0 upward (255 downward) the counts are added while their sum stays below T;
// the value reached then becomes the limit. Unchanged when the search runs out.
unsigned TailTrimMinimum(const Histogram& histogram, unsigned minimum, std::uint64_t threshold);
unsigned TailTrimMaximum(const Histogram& histogram, unsigned maximum, std::uint64_t threshold);

// Height of a histogram bar in the Custom Enhancement dialog: count * 65 / peak, at
// most 65; a peak of 0 counts as 1.
int HistogramBar(std::uint32_t count, std::uint32_t peak);
// Where the linear stretch puts value k: 0 below the minimum, else
// 255 * (k - minimum) / (maximum - minimum), within 0..255 (a difference of 0 counted
// as 1; crossed limits put every value at 0).
int StretchedTarget(int k, int minimum, int maximum);

}  // namespace classifier
