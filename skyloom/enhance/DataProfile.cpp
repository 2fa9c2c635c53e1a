/*
 * Reads the display buffers through their row pointers, three interleaved channels a pixel, only
 * at the sampled positions (row*factor, col*factor). LineProfile takes one sampled line or column,
 * while Means and StdDevs fold every sampled column or line into one entry. ProcessFrom turns a
 * Means table into the corrected chart and the reference means, and ApplySarGain then scales the
 * raw buffer in place. Nothing is kept between calls.
 */
#include "DataProfile.h"

#include <algorithm>
#include <cmath>

namespace profile {

namespace {

// Channel c of pixel (row, col) sits at 3*col + c of its row; levels come back as 0..255 doubles.
double Sample(const Display& d, int row, int col, int c, bool raw) {
    return raw ? d.raw[row][3 * col + c] : d.levels[row][3 * col + c];
}

// The n samples of sampled column (horizontal) or line (vertical) j, in order.
template <class F>
void ForEachSample(const Display& d, Sampling s, bool horizontal, int j, F&& f) {
    // Horizontal walks down sampled column j through every sampled line. With factor 3 and height
    // 100, that is rows 0, 3, ..., 96, which makes 33 samples.
    const int n = horizontal ? s.Rows(d) : s.Cols(d);
    for (int i = 0; i < n; ++i) {
        const int row = horizontal ? i * s.factor : j * s.factor;
        const int col = horizontal ? j * s.factor : i * s.factor;
        f(row, col);
    }
}

int Positions(const Display& d, Sampling s, bool horizontal) { return horizontal ? s.Cols(d) : s.Rows(d); }

bool Usable(const Display& d, bool raw) { return raw ? d.raw != nullptr : d.levels != nullptr; }

}  // namespace

Table LineProfile(const Display& d, Sampling s, bool horizontal, int entry, bool raw) {
    Table t;
    const int lines = horizontal ? s.Rows(d) : s.Cols(d);
    // A missing buffer, or an entry past the sampled lines (columns), gives an empty table.
    if (!Usable(d, raw) || entry < 0 || entry >= lines) return t;
    const int n = Positions(d, s, horizontal);
    t.resize(n);
    for (int i = 0; i < n; ++i) {
        const int row = horizontal ? entry * s.factor : i * s.factor;
        const int col = horizontal ? i * s.factor : entry * s.factor;
        for (int c = 0; c < 3; ++c) t[i][c] = Sample(d, row, col, c, raw);
    }
    return t;
}

Table Means(const Display& d, Sampling s, bool horizontal, bool raw, bool includeZeros) {
    Table t;
    // The zero test always reads the raw buffer, even when levels are averaged, so leaving zeros
    // out needs raw values.
    if (!Usable(d, raw) || (!includeZeros && !d.raw)) return t;
    t.resize(Positions(d, s, horizontal));
    for (int j = 0; j < int(t.size()); ++j)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            long count = 0;
            ForEachSample(d, s, horizontal, j, [&](int row, int col) {
                if (!includeZeros && d.raw[row][3 * col + c] == 0.0f) return;
                sum += Sample(d, row, col, c, raw);
                ++count;
            });
            t[j][c] = count ? sum / double(count) : 0.0;
        }
    return t;
}

Table StdDevs(const Display& d, Sampling s, bool horizontal, bool raw) {
    Table t;
    if (!Usable(d, raw)) return t;
    t.resize(Positions(d, s, horizontal));
    for (int j = 0; j < int(t.size()); ++j)
        for (int c = 0; c < 3; ++c) {
            double sum = 0.0;
            long n = 0;
            ForEachSample(d, s, horizontal, j, [&](int row, int col) {
                sum += Sample(d, row, col, c, raw);
                ++n;
            });
            // With no samples, the zeros that the resize put in stay.
            if (!n) continue;
            const double mean = sum / double(n);
            double squares = 0.0;
            ForEachSample(d, s, horizontal, j, [&](int row, int col) {
                const double v = Sample(d, row, col, c, raw) - mean;
                squares += v * v;
            });
            t[j][c] = std::sqrt(squares / double(n));
        }
    return t;
}

SarCurve ProcessFrom(const Table& means, int percentEntry, int factor, int step) {
    SarCurve curve;
    const int n = int(means.size());
    curve.chart = means;
    if (n == 0) return curve;
    // Clamping to 99 keeps cut = p*n/100 below n, so means[cut] exists. For example, n 200 and p
    // 25 give cut 50, and with factor 3 and step 2 they give refCount 25*200*3*2/100 = 300, worked
    // in 64 bits.
    const int p = std::clamp(percentEntry, 0, 99);
    curve.refCount = static_cast<int>(static_cast<long long>(p) * n * factor * step / 100);
    const int cut = p * n / 100;
    curve.cut = cut;
    for (int k = 0; k < 3; ++k) {
        const double start = means[cut][k];
        const double end = means[n - 1][k];
        // tanh bounds the mean rise per sample past the cut to (-1, 1), so the slope stays below
        // tan 1 in size. Each later entry loses the slope times its distance from the cut.
        const double slope = std::tan(std::tanh((end - start) / double(n - cut)));
        double sum = 0.0;
        for (int i = 0; i <= cut; ++i) sum += means[i][k];
        // The reference mean spans entries 0..cut inclusive, which is cut + 1 of them.
        curve.refMean[k] = sum / double(cut + 1);
        for (int i = cut + 1; i < n; ++i) curve.chart[i][k] = means[i][k] - slope * double(i - cut);
    }
    return curve;
}

void ApplySarGain(float* const* raw, int width, int height, bool horizontal, int refCount, int step,
                  const std::array<double, 3>& refMean, const Table& means, int factor) {
    if (!raw || means.empty() || factor < 1 || step < 1) return;
    // This turns image lines back into display pixels: 300 / 2 = 150, which is cut 50 times factor
    // 3. Only pixels past the reference part are scaled.
    const int d0 = std::max(0, refCount / step);
    const int last = int(means.size()) - 1;
    for (int c = 0; c < 3; ++c)
        for (int y = horizontal ? 0 : d0; y < height; ++y)
            for (int x = horizontal ? d0 : 0; x < width; ++x) {
                // A pixel past the last whole sample uses the last mean. For example, x 299 with
                // factor 3 and 99 means uses entry 98.
                const int k = std::min((horizontal ? x : y) / factor, last);
                const double mean = means[k][c];
                if (mean == 0.0) continue;
                raw[y][3 * x + c] = static_cast<float>(raw[y][3 * x + c] * (refMean[c] / mean));
            }
}

int ImageLineOf(int entry, int step, int factor) { return step * entry * factor; }

}  // namespace profile
