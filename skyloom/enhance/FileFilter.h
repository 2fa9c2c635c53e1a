#pragma once
// Filtering whole image files: the filter name of the last preview becomes a kernel,
// window, divisor and offset (ChooseKernel), and every sample of every band is
// computed from the n x n window of its own band (FilterRows). Two roads stream the
// rows of an 8-bit ".mrz" file or a GeoTIFF of up to 16 bits a sample, holding n rows,
// into a new file written beside its destination and moved onto it when complete.
#include "platform/core/Progress.h"

#include <cstdint>
#include <string>

class CImageInfo;

namespace filefilter {

enum class Rule { None, Mean, Rank, Kernel, EdgeDetect, Gradient };
enum class RankKind { Median, Range, Maximum, Minimum };

using Kernel = std::int32_t[10][10];

struct FileKernel {
    Rule rule = Rule::None;
    RankKind rank = RankKind::Median;
    int window = 3;
    Kernel kernel = {};
    Kernel edgeX = {};
    Kernel edgeY = {};
    int divisor = 1;
    float offset = 0.0f;
    int threshold = 20;  // Sobel and Prewitt keep sums above it
};

// What the FILTERS dialog and its engine hold when Apply starts.
struct KernelSettings {
    std::string name;
    int dimension = 3;
    int divisor = 1;  // the dialog's file divisor, kept by the rank filters
    float offset = 0.0f;
    int engineDivisor = 1;
    int engineThreshold = 20;
    const Kernel* userKernel = nullptr;
};

struct KernelChoice {
    FileKernel kernel;
    bool incorrectDimensions = false;  // the dimension was neither 3 nor 5
    int dimension = 3;                 // the dialog's dimension afterwards: the window chosen
    int engineThreshold = 20;
    bool rankWindow = false;  // the engine's window becomes 3 as well
};

KernelChoice ChooseKernel(const KernelSettings& settings);

// One output row from n window rows (the centre is row (n-1)/2): sample s of column x
// at x * stride + s for s < stride. Border columns (x < h, x >= width - h) copy the
// centre sample, or write 0 for edge detect and the gradients when zeroBorders is set.
// Results are held to 0 .. 2^bits - 1.
template <class T>
void FilterRows(const FileKernel& k, const T* const* window, T* out, int stride, int width, int bits,
                bool zeroBorders);

// 1 written, -1 after the message of the step that failed. The source is opened for
// reading only; the destination may be the source itself.
int FilterMrzFile(const std::string& source, const std::string& destination, const CImageInfo& info,
                  const FileKernel& k, platform::IProgress* progress);
int FilterGeoTiffFile(const std::string& source, const std::string& destination, const FileKernel& k,
                      platform::IProgress* progress);

// The output name a save dialog's answer becomes: an empty answer takes the title, and
// the extension from the first dot of the file name on is replaced by ".ext".
std::string OutputName(const std::string& chosen, const std::string& title, const std::string& ext);

}  // namespace filefilter
