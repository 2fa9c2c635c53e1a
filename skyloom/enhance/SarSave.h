#pragma once
// The gain-corrected copy of a GeoTIFF that the DATA PROFILE dialog saves: every
// sample v becomes v x gain + offset (gain = contrast / 100, offset = brightness - 127)
// and, past the reference part of the profile, is scaled by the reference mean of its
// display channel over the sampled mean of its column (horizontal) or line (vertical):
// the same means and the same cut the preview applies to the display, so the file
// holds what the preview showed. Values are clipped to the sample width.
// "SARMeans.txt" beside the output lists, for every image column (horizontal) or line
// (vertical), "%d  : %lf\n" of its number and the sampled mean of the red channel.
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
    int colStep = 1;  // image columns a display pixel stands for
    int rowStep = 1;  // image lines a display pixel stands for
    std::array<std::vector<double>, 3> means;  // sampled column (line) means per channel
    std::array<int, 3> channelBands{0, 1, 2};  // band shown in red, green, blue (0-based)
};

// One sample: v x gain + offset, times scale, clipped to [lo, hi].
double Transform(double v, double gain, double offset, double scale, double lo, double hi);

// Mean of one band's samples over a row; exactly 0 becomes 0.01.
double RowMean(const double* values, std::size_t count);

// The sampled mean an image column (line) belongs to: that of display pixel
// position / step, sample display / factor; past the last sample the last one's.
double SampledMean(const std::vector<double>& means, long position, int factor, int step);
// Whether an image column (line) lies past the reference part, as its display pixel
// does in the preview.
bool InCorrectedPart(long position, double refCount, int step);

// 1 written, -1 on any failure (reported through the message seam).
int SaveSarCorrected(const std::string& input, const std::string& output, const SaveSettings& settings,
                     platform::IProgress& progress);

// Folder of a path ("." when it has none).
std::string FolderOf(const std::string& path);

}  // namespace sar
