#pragma once
// The computations of the DATA PROFILE dialog over the document's display buffers:
// a sampling grid thinned by a factor (sample (r, c) is display pixel (r*f, c*f)),
// the values of one sampled line or column, the mean and the spread of every sampled
// column or line, the "Process from" range correction and the gain correction of the
// raw display values. Every table is [position][channel], three channels.
#include <array>
#include <cstdint>
#include <vector>

namespace profile {

using Table = std::vector<std::array<double, 3>>;

// The display: three raw values (floats) and three levels (bytes) a pixel.
struct Display {
    int width = 0;
    int height = 0;
    const float* const* raw = nullptr;
    const std::uint8_t* const* levels = nullptr;
    int colStep = 1;  // image columns a display pixel stands for
    int rowStep = 1;  // image lines a display pixel stands for
};

struct Sampling {
    int factor = 3;
    int Rows(const Display& d) const { return factor > 0 ? d.height / factor : 0; }
    int Cols(const Display& d) const { return factor > 0 ? d.width / factor : 0; }
};

// Horizontal: the sampled columns of sampled line `entry`; vertical: the sampled
// lines of sampled column `entry`. Raw values or levels.
Table LineProfile(const Display& d, Sampling s, bool horizontal, int entry, bool raw);
// Horizontal: the mean of every sampled column over the sampled lines; vertical: of
// every sampled line over the sampled columns. Without zeros, samples whose raw value
// is 0 are left out; nothing counted gives 0.
Table Means(const Display& d, Sampling s, bool horizontal, bool raw, bool includeZeros);
// The same grouping; the population spread of all samples (zeros always counted).
Table StdDevs(const Display& d, Sampling s, bool horizontal, bool raw);

// "Process from": the means corrected after the cut, the reference means of the
// samples up to it and the image lines (columns) in the reference part.
struct SarCurve {
    Table chart;
    std::array<double, 3> refMean{};
    int refCount = 0;
    int cut = 0;
};
// percentEntry 0..99 of "% samp"; step = colStep (horizontal) or rowStep (vertical).
SarCurve ProcessFrom(const Table& means, int percentEntry, int factor, int step);

// Multiplies the raw display values past the reference part by refMean / the mean of
// their sampled column (horizontal) or line (vertical). A pixel past the last whole
// sample takes the last sample's mean; a zero mean leaves the value as it is.
void ApplySarGain(float* const* raw, int width, int height, bool horizontal, int refCount, int step,
                  const std::array<double, 3>& refMean, const Table& means, int factor);

// The image line (column) of every sampled line (column): " %d " texts of the combo.
int ImageLineOf(int entry, int step, int factor);

}  // namespace profile
