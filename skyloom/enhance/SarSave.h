#pragma once
// The gain-corrected copy of a GeoTIFF that the DATA PROFILE dialog saves: every
// sample v becomes v x gain + offset (gain = contrast / 100, offset = brightness - 127)
// and, past the reference part of the profile, is scaled by the reference mean of its
// display channel over the current mean (the row's own mean in a vertical profile,
// the sampled column's mean in a horizontal one). Values are clipped to the sample
// width. A vertical profile of samples stored together also writes "SARMeans.txt"
// beside the output: "%d  : %lf\n" of every row and the mean of its first band.
//
// Both files are written through temporary files and replace their destinations only
// when everything succeeded, so a failure leaves no partial output and the source
// (which may be the destination) untouched.
#include "platform/core/Progress.h"

#include <array>
#include <string>
#include <vector>

namespace sar {

struct SaveSettings {
    bool horizontal = true;
    int contrast = 100;
    int brightness = 127;
    std::array<double, 3> refMean{};
    double refCount = 0.0;  // image lines (columns) of the reference part
    int factor = 3;
    int colStep = 1;
    std::array<std::vector<double>, 3> means;  // sampled column means per channel (horizontal)
    std::array<int, 3> channelBands{0, 1, 2};  // band shown in red, green, blue (0-based)
};

// One sample: v x gain + offset, times scale, clipped to [lo, hi].
double Transform(double v, double gain, double offset, double scale, double lo, double hi);

// Mean of one band's samples over a row; exactly 0 becomes 0.01.
double RowMean(const double* values, std::size_t count);

// The sampled mean a column uses in a horizontal save (clamped to the samples).
double ColumnMean(const std::vector<double>& means, int column, int factor, int colStep);

// 1 written, -1 on any failure (reported through the message seam).
int SaveSarCorrected(const std::string& input, const std::string& output, const SaveSettings& settings,
                     platform::IProgress& progress);

// Folder of a path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace sar
