// The class signatures on GeoTIFFs: the signature of an area, and the classification
// of a whole image into a one-band 8-bit GeoTIFF of class numbers. Rows are read
// through the suite's row walker, so strips, tiles and band planes all serve.
#include "ClassSignature.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffReadFailure.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

const char* const kMsgFewBands = "Class signatures need an image of four bands or more";
const char* const kMsgNotSupported = "Not Supported";
const char* const kMsgEmptyArea = "The area of interest holds no pixel of the image";
const char* const kMsgReadError = "Error : Corrupt File / Memory Allocation";
const char* const kMsgWriteFailed = "Unable to Write to Disk";
const char* const kMsgNoOutput = "Error in creating outputfile : 1014";
const char* const kMsgCompleted = "Classification Completed";

constexpr int kBands = CClassSignature::kBands;

// Called with an image row and the four band values of each pixel of the columns
// asked for; returns false to stop.
using PixelRowVisitor = std::function<bool(std::uint32_t row, const double* values)>;

// Samples of the first four bands of one stored row into values[(c - left) * 4 + b].
void takeSamples(const raster::TiffLayout& layout, int plane, const std::uint8_t* samples, int left, int right,
                 double* values) {
    raster::WithSampleType(*layout.kind, [&](auto tag) {
        using T = decltype(tag);
        if (layout.Separate()) {
            if (plane >= kBands) return;
            for (int c = left; c < right; ++c)
                values[(c - left) * kBands + plane] = static_cast<double>(raster::LoadSample<T>(samples, std::size_t(c)));
            return;
        }
        for (int c = left; c < right; ++c)
            for (int b = 0; b < kBands; ++b)
                values[(c - left) * kBands + b] =
                    static_cast<double>(raster::LoadSample<T>(samples, std::size_t(c) * layout.bands + b));
    });
}

// The rows [top, bottom), columns [left, right) of the image, four values a pixel. One
// walk when the samples of a pixel lie together; with one plane per band, a walk per
// run of rows, each run's four planes held until its rows are handed on.
raster::RowsResult visitPixelRows(TIFF* tif, const raster::TiffLayout& layout, const platform::CRect& area,
                                  const PixelRowVisitor& visit) {
    const std::size_t width = static_cast<std::size_t>(area.Width());
    if (!layout.Separate()) {
        std::vector<double> values(width * kBands);
        return raster::VisitTiffRows(
            tif, layout, [&](std::uint32_t r) { return int(r) >= area.top && int(r) < area.bottom; },
            [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
                takeSamples(layout, plane, samples, area.left, area.right, values.data());
                return visit(r, values.data());
            },
            true);
    }
    std::uint32_t run = 64;
    if (layout.tiled) run = std::max(run, layout.tileLength);
    else if (std::uint32_t strip = 0; TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &strip) && strip > run) run = strip;
    for (std::uint32_t y0 = std::uint32_t(area.top); y0 < std::uint32_t(area.bottom); y0 += run) {
        const std::uint32_t y1 = std::min<std::uint32_t>(y0 + run, std::uint32_t(area.bottom));
        std::vector<double> values(std::size_t(y1 - y0) * width * kBands);
        const raster::RowsResult walked = raster::VisitTiffRows(
            tif, layout, [&](std::uint32_t r) { return r >= y0 && r < y1; },
            [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
                takeSamples(layout, plane, samples, area.left, area.right, values.data() + (r - y0) * width * kBands);
                return true;
            },
            true);
        if (walked != raster::RowsResult::Done) return walked;
        for (std::uint32_t r = y0; r < y1; ++r)
            if (!visit(r, values.data() + (r - y0) * width * kBands)) return raster::RowsResult::Stopped;
    }
    return raster::RowsResult::Done;
}

// The layout of an open source, or nothing after a message when its samples cannot be
// taken as four bands.
std::optional<raster::TiffLayout> fourBandLayout(TIFF* tif, const std::string& path) {
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif);
    if (layout.bands < kBands) {
        platform::AfxMessageBox(kMsgFewBands);
        return std::nullopt;
    }
    if (!layout.UnitsFit(tif)) {
        const std::string why = raster::WalkRefusal(tif, layout);
        platform::AfxMessageBox(kMsgNotSupported, platform::MB_OK,
                                path + ": " + (why.empty() ? "its strips or tiles cannot be read" : why));
        return std::nullopt;
    }
    return layout;
}

// The output's tags: the source's, less what a one-band 8-bit image of classes differs in.
void setClassTags(TIFF* tif) {
    // The source's extra samples would outnumber the one sample left.
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 0, nullptr);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
}

enum class Outcome { Done, ReadFailed, WriteFailed };

Outcome classifyRows(const CClassSignature& owner, TIFF* in, const raster::TiffLayout& layout, TIFF* out,
                     platform::IProgress& progress) {
    raster::CTiffRowWriter writer(out, 1);
    std::vector<std::uint8_t> classes(layout.cols);
    bool writeFailed = false;
    const platform::CRect all{0, 0, int(layout.cols), int(layout.rows)};
    const raster::RowsResult walked = visitPixelRows(in, layout, all, [&](std::uint32_t r, const double* x) {
        for (std::uint32_t c = 0; c < layout.cols; ++c)
            classes[c] = static_cast<std::uint8_t>(std::clamp(owner.ClassOf(x + std::size_t(c) * kBands), 0, 255));
        if (!writer.Write(r, classes.data())) {
            writeFailed = true;
            return false;
        }
        progress.StepIt();
        return true;
    });
    if (writeFailed) return Outcome::WriteFailed;
    return walked == raster::RowsResult::Done ? Outcome::Done : Outcome::ReadFailed;
}

}  // namespace

bool GatherSignature(const std::string& path, const platform::CRect& area, CClassSignature& signature) {
    CTiffStructure source;
    if (!source.OpenForRead(path)) return false;
    auto layout = fourBandLayout(source.m_tif.get(), path);
    if (!layout) return false;
    const platform::CRect clipped{std::max(area.left, 0), std::max(area.top, 0),
                                  std::min<int>(area.right, int(std::min<std::uint32_t>(layout->cols, INT32_MAX))),
                                  std::min<int>(area.bottom, int(std::min<std::uint32_t>(layout->rows, INT32_MAX)))};
    if (clipped.IsRectEmpty()) {
        platform::AfxMessageBox(kMsgEmptyArea);
        return false;
    }
    const unsigned errors = raster::TiffErrorCount();
    const raster::RowsResult walked = visitPixelRows(source.m_tif.get(), *layout, clipped, [&](std::uint32_t, const double* x) {
        for (int c = 0; c < clipped.Width(); ++c) signature.AddSample(x + std::size_t(c) * kBands);
        return true;
    });
    if (walked != raster::RowsResult::Done) {
        platform::AfxMessageBox(kMsgReadError, platform::MB_OK,
                                raster::RowsFailureDetail(path, source.m_tif.get(), *layout, errors));
        return false;
    }
    return true;
}

int CClassSignature::Classify(const std::string& sourcePath, const std::string& outputPath, platform::IProgress& progress) {
    CTiffStructure source;
    if (!source.OpenForRead(sourcePath)) return -1;
    auto layout = fourBandLayout(source.m_tif.get(), sourcePath);
    if (!layout) return -1;
    PrepareClasses();
    raster::CSafeOutput output(outputPath);
    if (!output.IsOpen()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(outputPath, output.Error()));
        return -1;
    }
    CTiffStructure classified;
    if (!classified.OpenForWrite(output.WritePath(), source, 1, 8)) return -1;
    setClassTags(classified.m_tif.get());
    progress.SetCaption("Progress Monitor");
    progress.Create();
    progress.SetStatus("Classifying ....");
    progress.SetRange(0, int(std::min<std::uint32_t>(layout->rows, INT32_MAX)));
    progress.SetStep(1);
    Outcome outcome;
    errno = 0;
    const unsigned errors = raster::TiffErrorCount();
    {
        platform::WaitCursor wait;
        outcome = classifyRows(*this, source.m_tif.get(), *layout, classified.m_tif.get(), progress);
    }
    int error = errno;  // the reason of a failed write, before anything else sets it
    progress.Hide();
    progress.DestroyWindow();
    errno = 0;
    const bool closed = classified.Close();
    if (outcome != Outcome::WriteFailed) error = errno;
    if (outcome == Outcome::ReadFailed) {
        platform::AfxMessageBox(kMsgReadError, platform::MB_OK,
                                raster::RowsFailureDetail(sourcePath, source.m_tif.get(), *layout, errors));
        return -1;
    }
    if (outcome == Outcome::WriteFailed || !closed) {
        platform::AfxMessageBox(kMsgWriteFailed, platform::MB_OK,
                                raster::WriteFailureDetail(outputPath, error, raster::TiffErrorCount()));
        return -1;
    }
    if (!output.Commit()) {
        platform::AfxMessageBox(kMsgNoOutput, platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(outputPath, output.Error()));
        return -1;
    }
    platform::AfxMessageBox(kMsgCompleted);
    return 1;
}
