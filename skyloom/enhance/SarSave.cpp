/*
 * Writes a gain-corrected copy of a TIFF, plus a text file of sampled means placed beside it.
 * SaveSarCorrected opens the means file and the input. SaveOpened checks the layout, opens the
 * output, writes the means, then has CopyRows walk every stored row through Job::Row, which scales
 * each sample with Transform and writes the scanline. The output is closed and committed first,
 * and the means file after it. Every path returns 1 or -1, and every -1 except a failed open of
 * the input or output TIFF first shows a message.
 */
#include "SarSave.h"

#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace sar {

namespace {

constexpr const char* kMeansFile = "SARMeans.txt";

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The range a stored sample can hold; reals are clipped above as 32-bit values are.
template <class T>
std::pair<double, double> LimitsOf() {
    if constexpr (std::is_floating_point_v<T>)
        return {-std::numeric_limits<double>::infinity(), 4294967295.0};
    else
        return {double(std::numeric_limits<T>::min()), double(std::numeric_limits<T>::max())};
}

// Channel 0..2 of a band, or -1 when the band is not displayed.
int ChannelOf(const SaveSettings& s, int band) {
    // The first matching channel wins when a band is listed twice: with channelBands {2, 2, 0},
    // band 2 gives 0.
    for (int c = 0; c < 3; ++c)
        if (s.channelBands[c] == band) return c;
    return -1;
}

// A zero mean gives scale 1 rather than dividing by zero; refMean 80 over mean 40 gives 2.
double Scale(double refMean, double mean) { return mean == 0.0 ? 1.0 : refMean / mean; }

// Holds references, so it must not outlive the settings, layout or progress. writeFailed lets
// CopyRows tell a failed write from a stopped or failed read.
struct Job {
    const SaveSettings& s;
    const raster::TiffLayout& layout;
    TIFF* out;
    platform::IProgress& progress;
    double gain = 1.0;
    double offset = 0.0;
    bool writeFailed = false;

    std::vector<std::uint8_t> buffer;  // one row, reused

    // Transforms one row (a plane's row when planes are separate) and writes it.
    template <class T>
    bool Row(int plane, std::uint32_t row, const std::uint8_t* samples) {
        // With separate planes each scanline holds a single band, and the plane number picks the
        // channel.
        const int bands = layout.Separate() ? 1 : layout.bands;
        const std::size_t cols = layout.cols, count = cols * bands;
        buffer.resize(count * sizeof(T));
        T* values = reinterpret_cast<T*>(buffer.data());
        // The row is copied into the job's own buffer, so the walker's samples are never written
        // to.
        std::memcpy(values, samples, count * sizeof(T));
        const auto [lo, hi] = LimitsOf<T>();
        // In vertical mode the correction depends only on the row, so it is settled once here. In
        // horizontal mode it is decided for each column inside the loop below.
        const bool rowCorrected = !s.horizontal && InCorrectedPart(long(row), s.refCount, s.rowStep);
        for (int b = 0; b < bands; ++b) {
            const int channel = ChannelOf(s, layout.Separate() ? plane : b);
            double scale = 1.0;
            // A band that is not displayed keeps scale 1 but still gets gain and offset.
            if (channel >= 0 && rowCorrected)
                scale = Scale(s.refMean[channel], SampledMean(s.means[channel], long(row), s.factor, s.rowStep));
            for (std::size_t c = 0; c < cols; ++c) {
                if (channel >= 0 && s.horizontal)
                    scale = InCorrectedPart(long(c), s.refCount, s.colStep)
                                ? Scale(s.refMean[channel], SampledMean(s.means[channel], long(c), s.factor, s.colStep))
                                : 1.0;
                T& v = values[c * bands + b];
                v = static_cast<T>(Transform(double(v), gain, offset, scale, lo, hi));
            }
        }
        // Returning false here stops the row walk.
        if (TIFFWriteScanline(out, values, row, static_cast<std::uint16_t>(plane)) < 0) {
            writeFailed = true;
            return false;
        }
        progress.StepIt();
        return true;
    }
};

// One line per image column (line): the sampled mean of the red channel it is divided by.
bool WriteMeans(std::FILE* file, const SaveSettings& s, const raster::TiffLayout& layout) {
    // Writes one line per column or row. It uses means[0] only, and an empty vector writes 0 for
    // every line.
    const long count = long(s.horizontal ? layout.cols : layout.rows);
    const int step = s.horizontal ? s.colStep : s.rowStep;
    for (long i = 0; i < count; ++i)
        if (std::fprintf(file, "%ld  : %lf\n", i, SampledMean(s.means[0], i, s.factor, step)) < 0) return false;
    return true;
}

int Fail(const char* message, unsigned flags = platform::MB_OK, const std::string& detail = {}) {
    platform::AfxMessageBox(message, flags, detail);
    return -1;
}

// The rows of the open input, transformed into the open output.
int CopyRows(const SaveSettings& s, CTiffStructure& in, CTiffStructure& out, const raster::TiffLayout& layout,
             platform::IProgress& progress, const std::string& output) {
    Job job{s, layout, out.m_tif.get(), progress};
    job.gain = s.contrast / 100.0;
    // Defaults contrast 100 and brightness 127 give gain 1 and offset 0, which leaves samples
    // unchanged.
    job.offset = s.brightness - 127;
    progress.SetCaption("Progress Monitor");
    progress.Create();
    progress.SetStatus("Saving to tif format ....");
    // Rows times planes is capped at the largest int, since the range is given as int.
    progress.SetRange(0, int(std::min<std::uint64_t>(std::uint64_t(layout.rows) * layout.Planes(), 2147483647u)));
    progress.SetStep(1);
    progress.Show();
    platform::WaitCursor wait;
    // The TIFF error count is taken before the walk and errno is cleared, so the failure detail
    // reflects only this copy.
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    const raster::RowsResult result = raster::WithSampleType(*layout.kind, [&](auto tag) {
        using T = decltype(tag);
        return raster::VisitTiffRows(
            in.m_tif.get(), layout, nullptr,
            [&](int plane, std::uint32_t row, const std::uint8_t* samples) { return job.Row<T>(plane, row, samples); },
            true);
    });
    // errno is read at once, before the progress calls can overwrite it.
    const int error = errno;
    progress.Hide();
    progress.DestroyWindow();
    // A read error is reported first. Any other unfinished walk is reported as a write failure.
    if (result == raster::RowsResult::ReadError) return Fail("Error : Corrupt File / Memory Allocation");
    if (job.writeFailed || result != raster::RowsResult::Done)
        return Fail("Unable to Write to Disk", platform::MB_OK, raster::WriteFailureDetail(output, error, errors));
    return 1;
}

int SaveOpened(const std::string& input, const std::string& output, const SaveSettings& s, CTiffStructure& in,
               raster::CSafeOutput& meansOut, FilePtr& means, platform::IProgress& progress) {
    if (in.m_tiled) return Fail("To be Implemented for this format");
    const raster::TiffLayout layout = raster::TiffLayout::Read(in.m_tif.get());
    if (!layout.UnitsFit(in.m_tif.get())) return Fail("Not Supported");
    raster::CSafeOutput target(output);
    if (!target.IsOpen()) {
        const std::string detail = raster::WriteFailureDetail(output, target.Error());
        // The same-file case gets its own message and icon.
        if (raster::IsSameFile(input, output))
            return Fail("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION, detail);
        return Fail("failure in opening tif file\n", platform::MB_OK, detail);
    }
    CTiffStructure dest;
    if (!dest.OpenForWrite(target.WritePath(), in)) return -1;
    // A single-band output is forced to contiguous planes.
    if (layout.bands == 1) TIFFSetField(dest.m_tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The means are written before any row is copied, so a means failure leaves the output
    // uncommitted.
    if (!WriteMeans(means.get(), s, layout)) return Fail("Unable to write means file");
    if (CopyRows(s, in, dest, layout, progress, output) != 1) return -1;
    errno = 0;
    if (!dest.Close())
        return Fail("Unable to Write to Disk", platform::MB_OK,
                    raster::WriteFailureDetail(output, errno, raster::TiffErrorCount()));
    // release() hands the FILE to fclose, so FileCloser does not close it a second time. fflush
    // runs first so its error is seen.
    const bool meansWritten = std::fflush(means.get()) == 0 && std::fclose(means.release()) == 0;
    if (!meansWritten) return Fail("Unable to write means file");
    // The output is committed before the means file, so a failed means commit leaves the new
    // output in place.
    if (!target.Commit())
        return Fail("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION,
                    raster::WriteFailureDetail(output, target.Error()));
    if (!meansOut.Commit()) return Fail("Unable to write means file");
    return 1;
}

}  // namespace

double Transform(double v, double gain, double offset, double scale, double lo, double hi) {
    // For example, v 100, gain 1.2, offset -7 and scale 1.5 give (120 - 7) x 1.5 = 169.5 before
    // clamping. An integer sample then truncates this to 169 on the cast.
    double y = (v * gain + offset) * scale;
    // A NaN input stays NaN. A NaN made from other input, such as infinity times gain 0, becomes
    // 0.
    if (std::isnan(y)) return std::isnan(v) ? v : 0.0;
    return std::clamp(y, lo, hi);
}

double RowMean(const double* values, std::size_t count) {
    // An empty row and a zero mean both give 0.01.
    if (count == 0) return 0.01;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) sum += values[i];
    const double mean = sum / double(count);
    return mean == 0.0 ? 0.01 : mean;
}

double SampledMean(const std::vector<double>& means, long position, int factor, int step) {
    if (means.empty()) return 0.0;
    // For example, position 10, step 2 and factor 3 give display 5 and index 1. Negative positions
    // count as 0, step and factor below 1 count as 1, and an index past the end gives the last
    // mean.
    const long display = std::max(position, 0L) / std::max(step, 1);
    return means[std::min(display / std::max(factor, 1), long(means.size()) - 1)];
}

bool InCorrectedPart(long position, double refCount, int step) {
    // Both sides are compared in display pixels. With refCount 7.9 and step 2, the limit is 7 / 2
    // = 3, so position 6 (3) is corrected and position 5 (2) is not.
    const long s = std::max(step, 1);
    return position / s >= long(refCount) / s;
}

std::string FolderOf(const std::string& path) {
    // Only '/' separates folders: "/a" gives "/" and "a" gives ".".
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int SaveSarCorrected(const std::string& input, const std::string& output, const SaveSettings& s,
                     platform::IProgress& progress) {
    try {
        // The means file is opened before the input is read. The catch below turns any exception
        // into a message and -1.
        raster::CSafeOutput meansOut(FolderOf(output) + "/" + kMeansFile);
        FilePtr means(meansOut.IsOpen() ? std::fopen(meansOut.WritePath().c_str(), "w") : nullptr);
        if (!means) return Fail("Unable to write means file");
        CTiffStructure in;
        if (!in.OpenForRead(input)) return -1;
        return SaveOpened(input, output, s, in, meansOut, means, progress);
    } catch (...) {
        return Fail("Unable to Write to Disk", platform::MB_OK, raster::CaughtFailureDetail());
    }
}

}  // namespace sar
