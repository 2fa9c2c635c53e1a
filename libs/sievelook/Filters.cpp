/*
 * Applies median, mode, high-boost or kernel convolution filters to 16-bit images whose bands are
 * interleaved within each row and whose rows are given as pointer arrays. Each exported entry
 * builds a Frame through makeFrame, which rejects bad sizes, null rows and outputs that overlap
 * the input; if rejected, nothing is written. forEachFiltered then computes each interior pixel
 * from its n×n window, and fillBorder writes the n/2-wide edge, with zeros for the rank and
 * high-boost filters and input copies for convolution. Results are reduced to 16 bits.
 */
#include "libs/sievelook/Sievelook.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

// One filter call's image and window, checked once before any sample is touched.
struct Frame {
    short** in;
    short** out;
    int width;
    int height;
    int bands;
    int n;
    int h;  // the border width, n / 2

    int rowSamples() const { return width * bands; }
    // Bands are interleaved: band k of pixel x sits at index x·bands + k.
    short sample(int y, int x, int band) const { return in[y][x * bands + band]; }
};

// True when some output row shares memory with some input row. Rows all have
// the same length, so two of them overlap when their starts are closer than that.
bool outputOverlapsInput(const Frame& f) {
    // Two ranges of the same length L overlap exactly when their starts differ by less than L. For
    // each output row, the code looks for an input start in [o-(L-1), o+L).
    const uintptr_t length = uintptr_t(f.rowSamples()) * sizeof(short);
    std::vector<uintptr_t> starts(f.height);
    for (int y = 0; y < f.height; ++y) starts[y] = reinterpret_cast<uintptr_t>(f.in[y]);
    std::sort(starts.begin(), starts.end());
    for (int y = 0; y < f.height; ++y) {
        const uintptr_t o = reinterpret_cast<uintptr_t>(f.out[y]);
        // The low bound is clamped at 0 to keep the unsigned subtraction from wrapping.
        const uintptr_t low = o >= length - 1 ? o - (length - 1) : 0;
        auto it = std::lower_bound(starts.begin(), starts.end(), low);
        if (it != starts.end() && *it < o + length) return true;
    }
    return false;
}

std::optional<Frame> makeFrame(short** in, short** out, unsigned short width, unsigned short height,
                               unsigned char bands, short n) {
    // The output must not share memory with the input, because interior pixels read neighbours
    // that the output loop may already have written.
    if (!in || !out || in == out || width == 0 || height == 0 || bands == 0) return std::nullopt;
    // The window side n must be between 1 and the smaller image dimension. For an even n, such as
    // 4 with h = 2, the window covers offsets -2..+1.
    if (n <= 0 || n > width || n > height) return std::nullopt;
    Frame f{in, out, width, height, bands, n, n / 2};
    for (int y = 0; y < f.height; ++y)
        if (!in[y] || !out[y]) return std::nullopt;
    if (outputOverlapsInput(f)) return std::nullopt;
    return f;
}

bool inBorder(const Frame& f, int y, int x) {
    return y < f.h || y >= f.height - f.h || x < f.h || x >= f.width - f.h;
}

// The pixels the window cannot cover: zeroed, or copied from the input.
void fillBorder(const Frame& f, bool copy) {
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            if (!inBorder(f, y, x)) {
                // Jumps to the first right-border column after ++x. For rows wholly inside the
                // border, every x is written.
                x = f.width - f.h - 1;  // skip the filtered span of this row
                continue;
            }
            for (int k = 0; k < f.bands; ++k)
                f.out[y][x * f.bands + k] = copy ? f.sample(y, x, k) : short(0);
        }
}

// Low 16 bits of a value truncated toward zero; values that are not finite
// give 0.
short low16(double v) {
    if (!std::isfinite(v)) return 0;
    // Example: 70000 wraps to 4464. -1.7 truncates to -1 and comes back as short -1.
    const double wrapped = std::fmod(std::trunc(v), 65536.0);
    return static_cast<short>(static_cast<uint16_t>(static_cast<int64_t>(wrapped)));
}

// Sorted window of one band, compared as unsigned 16-bit values.
void gatherSorted(const Frame& f, int y, int x, int band, std::vector<uint16_t>& window) {
    size_t i = 0;
    for (int r = 0; r < f.n; ++r)
        for (int c = 0; c < f.n; ++c)
            window[i++] = static_cast<uint16_t>(f.sample(y - f.h + r, x - f.h + c, band));
    std::sort(window.begin(), window.end());
}

// Longest run of equal values in a sorted window; the smaller value wins a tie.
uint16_t modeOf(const std::vector<uint16_t>& sorted) {
    // run counts repeats beyond the first, and the loop goes one past the end to close the last
    // run. For {2, 2, 5, 5, 7}, the 5s do not beat the 2s' run of 1, so the result is 2. When all
    // values differ, the result is the smallest.
    uint16_t result = sorted.front();
    int best = 0;
    int run = 0;
    for (size_t i = 1; i <= sorted.size(); ++i) {
        if (i < sorted.size() && sorted[i] == sorted[i - 1]) {
            ++run;
            continue;
        }
        if (run > best) {
            best = run;
            result = sorted[i - 1];
        }
        run = 0;
    }
    return result;
}

template <typename PixelFn>
void forEachFiltered(const Frame& f, PixelFn pixel) {
    for (int y = f.h; y < f.height - f.h; ++y)
        for (int x = f.h; x < f.width - f.h; ++x)
            for (int k = 0; k < f.bands; ++k) f.out[y][x * f.bands + k] = pixel(y, x, k);
}

void rankFilter(const Frame& f, bool mode) {
    std::vector<uint16_t> window(size_t(f.n) * size_t(f.n));
    // For n = 3 this is index 4 of 9, the median. For an even count such as 16 it is index 8, the
    // upper of the two middle values.
    const size_t middle = window.size() / 2;
    forEachFiltered(f, [&](int y, int x, int k) {
        gatherSorted(f, y, x, k, window);
        return static_cast<short>(mode ? modeOf(window) : window[middle]);
    });
    fillBorder(f, false);
}

void highBoost(const Frame& f) {
    const double count = double(f.n) * double(f.n);
    forEachFiltered(f, [&](int y, int x, int k) {
        double sum = 0.0;
        for (int r = 0; r < f.n; ++r)
            for (int c = 0; c < f.n; ++c) sum += f.sample(y - f.h + r, x - f.h + c, k);
        // Twice the centre minus the window mean. Example: centre 10 with eight neighbours of 1
        // gives sum 18, mean 2, result 18.
        return low16(2.0 * f.sample(y, x, k) - sum / count);
    });
    fillBorder(f, false);
}

void convolve(const Frame& f, float** kernel) {
    forEachFiltered(f, [&](int y, int x, int k) {
        double sum = 0.0;
        for (int r = 0; r < f.n; ++r)
            for (int c = 0; c < f.n; ++c)
                sum += double(kernel[r][c]) * f.sample(y - f.h + r, x - f.h + c, k);
        return low16(sum);
    });
    fillBorder(f, true);
}

bool kernelUsable(float** kernel, int n) {
    if (!kernel) return false;
    // Only the n row pointers are checked, not the length of each row.
    for (int r = 0; r < n; ++r)
        if (!kernel[r]) return false;
    return true;
}

}  // namespace

extern "C" {

// The unnamed int parameter is not used.
void DoMedianFilter(short** in, short** out, unsigned short width, unsigned short height,
                    unsigned char bands, int, short n) {
    if (auto f = makeFrame(in, out, width, height, bands, n)) rankFilter(*f, false);
}

void DoModeFilter(short** in, short** out, unsigned short width, unsigned short height,
                  unsigned char bands, int, short n) {
    if (auto f = makeFrame(in, out, width, height, bands, n)) rankFilter(*f, true);
}

void DoFilter(short** in, short** out, unsigned short width, unsigned short height, unsigned char bands,
              short type, int reserved, short n, float** kernel) {
    // Types 1 to 3 pick the median, mode and high-boost filters. Any other type convolves with
    // kernel.
    switch (type) {
    case 1:
        DoMedianFilter(in, out, width, height, bands, reserved, n);
        return;
    case 2:
        DoModeFilter(in, out, width, height, bands, reserved, n);
        return;
    case 3:
        if (auto f = makeFrame(in, out, width, height, bands, n)) highBoost(*f);
        return;
    default:
        // A negative n makes the row check cover no rows, and makeFrame then rejects that n.
        if (!kernelUsable(kernel, n > 0 ? n : 0)) return;
        if (auto f = makeFrame(in, out, width, height, bands, n)) convolve(*f, kernel);
        return;
    }
}

// Always reports 0.
unsigned char GetPercent() { return 0; }

}  // extern "C"
