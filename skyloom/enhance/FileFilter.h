#pragma once
// Filtering whole image files: the filter name of the last preview becomes a kernel,
// window, divisor and offset (ChooseKernel), and every sample of every band is
// computed from the n x n window of its own band (FilterRows). Two roads stream the
// rows of an 8-bit ".mrz" file or a GeoTIFF of up to 16 bits a sample, holding n rows,
// into a new file written beside its destination and moved onto it when complete.
#include "platform/core/Progress.h"

#include <cstdint>
#include <string>
#include <vector>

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

// The same rows one after another. Each window after the first is the one before moved
// down by one image row (its first row dropped, a row added below; edge rows may
// repeat), which lets box kernels carry their column sums from row to row: a 7 x 7
// mean costs a few additions a sample instead of 49. Restart before a window that does
// not follow on. The results are those of FilterRows, sample for sample.
template <class T>
class CRowFilter {
public:
    CRowFilter(const FileKernel& k, int stride, int width, int bits, bool zeroBorders);
    void Filter(const T* const* window, T* out);
    void Restart() { m_primed = false; }

private:
    struct Tap {
        int row, offset, weight;  // offset in samples from the centre column
    };
    long Finish(long sum) const;
    void Box(const T* const* window, T* out);
    template <class Level>
    void Slide(const std::int32_t* columns, T* out, Level level);
    void Taps(const T* const* window, T* out);
    void Rank3(const T* const* window, T* out);
    void Sorted(const T* const* window, T* out);
    void Borders(const T* const* window, T* out) const;

    FileKernel m_k;
    int m_stride, m_width, m_h;
    std::size_t m_length;  // samples of a row
    int m_bits;
    long m_maxval;
    bool m_zero;
    int m_boxWeight = 0;           // kernels whose weights are all this: sums of the box
    std::vector<Tap> m_taps, m_tapsY;  // the non-zero weights; the second kernel of edge detect
    std::vector<std::int32_t> m_columns, m_run;  // column sums kept between windows
    std::vector<T> m_levels;       // the results of every box sum, when they are few
    std::vector<T> m_low, m_mid, m_high;  // each column of a 3-row window in order
    std::vector<long> m_values;
    bool m_primed = false;
};

// What each road checks of its source before it writes (the data type and layout, the
// window, the sizes against the file): 1, or -1 after the message of the first check
// that fails. The dialog asks before it asks for an output name.
int CheckMrzSource(const std::string& source, const CImageInfo& info, const FileKernel& k);
// Why the ".mrz" road cannot take the samples, interleaving or sizes the header gives,
// or empty when it can.
std::string MrzSourceRefusal(const CImageInfo& info);
// "Cannot Support data type", with the file and the reason as its detail; -1.
int RefuseDataType(const std::string& source, const std::string& reason);
int CheckGeoTiffSource(const std::string& source, const FileKernel& k);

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
