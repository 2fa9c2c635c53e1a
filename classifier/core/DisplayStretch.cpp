/*
 * Pure helpers that turn band values and histograms into 0 to 255 display values. They cover
 * sampling steps for fitting or shrinking a view, linear and logarithmic stretches, equalization,
 * clip points and histogram bar heights. Each function reads only its arguments and returns a
 * clamped result, so no call order or shared state is involved.
 */
#include "DisplayStretch.h"

#include <algorithm>
#include <cmath>

namespace classifier {

std::uint8_t FitStep(std::uint32_t rows, std::uint32_t columns, int viewWidth, int viewHeight) {
    const std::uint64_t width = std::uint64_t(std::max(viewWidth, 1));
    const std::uint64_t height = std::uint64_t(std::max(viewHeight, 1));
    // The longer side decides the step. 3000 rows by 2000 columns in a 500-high view gives 3000 /
    // 500 + 1 = 7. View sizes below 1 count as 1, and the step is capped at 255.
    const std::uint64_t step = columns < rows ? rows / height + 1 : columns / width + 1;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(step, 255));
}

std::uint8_t ReductionStep(std::uint32_t percent) {
    // 25 percent gives a step of 4 and 30 gives 3. A percent of 0 gives 255, and anything above
    // 100 is raised to 1.
    const std::uint32_t step = percent == 0 ? 255 : 100 / percent;
    return static_cast<std::uint8_t>(std::clamp<std::uint32_t>(step, 1, 255));
}

std::uint8_t LinearValue(unsigned v, unsigned lo, unsigned hi) {
    if (lo >= hi) return 0;
    v = std::clamp(v, lo, hi);
    // With lo 50, hi 150 and v 100: 50 * 255 / 100 = 127.
    return static_cast<std::uint8_t>(std::min<unsigned>((v - lo) * 255u / (hi - lo), 255u));
}

std::uint8_t LogValue(unsigned v, unsigned lo, unsigned hi) {
    // Both bounds are raised to 1 so log10 never sees 0. With lo 1, hi 100 and v 10 the result is
    // 127.
    lo = std::max(lo, 1u);
    hi = std::max(hi, 1u);
    if (lo >= hi) return 0;
    v = std::clamp(v, lo, hi);
    const double value = (std::log10(double(v)) - std::log10(double(lo))) * 255.0 /
                         (std::log10(double(hi)) - std::log10(double(lo)));
    return static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
}

Equalizer::Equalizer(const Histogram& histogram, std::uint64_t pixels) {
    const std::uint64_t divisor = pixels / 256;
    std::uint64_t below = 0;
    for (int v = 0; v < 256; ++v) {
        // Each value maps to the middle of its cumulative run. With 1024 pixels the divisor is 4,
        // and a value with 512 pixels below it and 8 of its own gives 516 / 4 = 129. With fewer
        // than 256 pixels the divisor is 0, so the value is scaled by multiplying instead.
        const std::uint64_t centre = below + histogram[v] / 2;
        std::uint64_t out = 0;
        if (divisor > 0) out = centre / divisor;
        else if (pixels > 0) out = centre * 256 / pixels;
        m_table[v] = static_cast<std::uint8_t>(std::min<std::uint64_t>(out, 255));
        below += histogram[v];
    }
}

unsigned ClipMinimum(const Histogram& histogram, unsigned minimum, std::uint64_t threshold) {
    if (minimum > 255) return minimum;
    std::uint64_t sum = histogram[minimum];
    if (sum >= threshold) return minimum;
    unsigned v = minimum + 1;
    while (sum < threshold && v <= 255) sum += histogram[v++];
    return sum >= threshold && v <= 255 ? v : minimum;
}

unsigned ClipMaximum(const Histogram& histogram, unsigned maximum, std::uint64_t threshold) {
    if (maximum > 255) return maximum;
    std::uint64_t sum = histogram[maximum];
    if (sum >= threshold) return maximum;
    int v = int(maximum) - 1;
    while (sum < threshold && v >= 0) sum += histogram[v--];
    // The result is one below the value that reached the threshold, or maximum when the walk
    // passes 0.
    return sum >= threshold && v >= 0 ? unsigned(v) : maximum;
}

unsigned TailTrimMinimum(const Histogram& histogram, unsigned minimum, std::uint64_t threshold) {
    // Counting starts at 0; minimum is only the fallback. 5 pixels at 0 with threshold 5 return 1.
    std::uint64_t sum = histogram[0];
    for (unsigned v = 1; v <= 255; ++v) {
        if (sum >= threshold) return v;
        sum += histogram[v];
    }
    return minimum;
}

unsigned TailTrimMaximum(const Histogram& histogram, unsigned maximum, std::uint64_t threshold) {
    // Counting starts at 255, and the result is the v whose higher values hold threshold pixels.
    std::uint64_t sum = histogram[255];
    for (int v = 254; v >= 0; --v) {
        if (sum >= threshold) return unsigned(v);
        sum += histogram[v];
    }
    return maximum;
}

int HistogramBar(std::uint32_t count, std::uint32_t peak) {
    // Count 50 with peak 200 gives a bar of 16; a peak of 0 counts as 1.
    const std::uint64_t bar = std::uint64_t(count) * 65 / std::max<std::uint32_t>(peak, 1);
    return int(std::min<std::uint64_t>(bar, 65));
}

int StretchedTarget(int k, int minimum, int maximum) {
    if (k < minimum) return 0;
    // Equal bounds divide by 1. Minimum 20, maximum 220 and k 120 give 255 * 100 / 200 = 127.
    const int difference = maximum == minimum ? 1 : maximum - minimum;
    return std::clamp(255 * (k - minimum) / difference, 0, 255);
}

}  // namespace classifier
