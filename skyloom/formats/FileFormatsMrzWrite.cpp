// The ".mrz" writers and conversions: a GeoTIFF into ".mrz", a ".mrz" into a GeoTIFF
// and a ".mrz" into another (or the same) ".mrz", each with the display's brightness
// and contrast burnt in. Outputs are written beside their destination and moved onto
// it when complete; a failed write leaves no partial file.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/SampleTransform.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffWriting.h"
#include "raster/core/RunHelpers.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <bit>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

// ".mrz" samples are little-endian and are moved here as they lie in memory.
static_assert(std::endian::native == std::endian::little);

namespace {

using raster::BandRule;
using raster::SampleKind;
using raster::TiffLayout;
using raster::detail::UniqueFd;

constexpr const char* kCannotWrite = "ERROR: Opening file for Writing \n Check Write Permission ";
constexpr const char* kWriteFailed = "Unable to Write to Disk";

// The system's reason for the step that has just failed, taken before anything else
// can change it; empty when it gave none.
std::string Reason() { return errno ? std::strerror(errno) : std::string(); }

// "Unable to Write to Disk", with the file, that writing it failed and why: the
// reason of the step that failed, else the output's own.
void SayWriteFailed(const std::string& path, std::string why, const raster::CSafeOutput& output) {
    if (why.empty()) why = output.Error();
    platform::AfxMessageBox(kWriteFailed, platform::MB_OK,
                            raster::WriteFailureDetail(path, why.empty() ? "the data could not be stored" : why));
}

BandRule BurnInRule(const CSkyloomDoc& doc, double top = INFINITY) {
    BandRule rule;
    rule.bc = raster::BrightContrast::FromDocument(doc.m_brightness, doc.m_contrast);
    rule.top = top;
    return rule;
}

// ---- GeoTIFF to ".mrz"

// 8- and 16-bit unsigned samples keep their width; every other kind is written as
// 32-bit reals, which hold their values.
SampleKind MrzKindFor(SampleKind kind) {
    if (kind == SampleKind::UInt8 || kind == SampleKind::UInt16) return kind;
    return SampleKind::Float32;
}

// A ".mrz" header cannot declare no-data. Reals mark it as no number; 8- and 16-bit
// samples keep the declared value itself, which the burnt-in table then gives no valid
// pixel, so the two stay apart.
std::optional<raster::NoDataRule> ImportNoData(TIFF* tif, SampleKind kind, SampleKind out) {
    const std::optional<double> declared = raster::ReadNoData(tif);
    const std::optional<double> held = declared ? raster::NoDataInKind(kind, *declared) : std::nullopt;
    if (!held) return std::nullopt;
    if (out == SampleKind::Float32) return raster::NoDataRule{*held, NAN};
    return raster::NoDataRule{*held, std::nullopt};
}

void FillImportRecord(CSkyloomDoc& doc, const TiffLayout& layout, SampleKind out) {
    CImageInfo& info = doc.m_image[0];
    const int bits = raster::BytesOf(out) * 8;
    info.m_bands = layout.bands;
    info.m_cols = static_cast<std::int32_t>(layout.cols);
    info.m_rows = static_cast<std::int32_t>(layout.rows);
    info.m_bitsPerPixel = bits;
    info.m_topLeftX = doc.m_display.originX;
    info.m_topLeftY = doc.m_display.originY;
    info.m_pixelSizeX = doc.m_display.pixelSizeX;
    info.m_pixelSizeY = doc.m_display.pixelSizeY;
    info.m_dataType = out == SampleKind::UInt8 ? MRZ_TYPE_UINT8 : out == SampleKind::UInt16 ? MRZ_TYPE_UINT16 : MRZ_TYPE_FLOAT32;
    info.m_interleave = 1;  // written band-interleaved by line
}

// The smallest and largest sample written, reals that are no number left out. The
// header carries them as its statistics, which the loaders scale the display by.
struct SampleRange {
    double lo = INFINITY, hi = -INFINITY;

    template <class T>
    void Fold(const T* samples, std::size_t n) {
        T a = std::numeric_limits<T>::max(), b = std::numeric_limits<T>::lowest();
        bool any = false;
        for (std::size_t i = 0; i < n; ++i) {
            const T v = samples[i];
            if (v != v) continue;  // NaN
            any = true;
            a = v < a ? v : a;
            b = v > b ? v : b;
        }
        if (!any) return;
        lo = std::min(lo, double(a));
        hi = std::max(hi, double(b));
    }
    // Into the record: maximum, then minimum; an image with no number keeps 0 and 0.
    void Store(CImageInfo& info) const {
        info.m_stats[0] = hi >= lo ? hi : 0.0;
        info.m_stats[1] = hi >= lo ? lo : 0.0;
    }
};

// Rows of the GeoTIFF, burnt in, at their band-interleaved-by-line places in the file.
template <class In, class Out>
raster::RowsResult ImportRows(TIFF* tif, const TiffLayout& layout, const BandRule& rule, const UniqueFd& fd,
                              raster::detail::ProgressRun& progress, SampleRange& range, bool& writeFailed) {
    const raster::CValueMap<In, Out> map(rule);
    const std::size_t cols = layout.cols;
    const int bands = layout.bands;
    std::vector<Out> out(layout.Separate() ? cols : cols * bands);
    return raster::VisitTiffRows(
        tif, layout, nullptr,
        [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
            std::uint64_t first = std::uint64_t(r) * bands;
            if (layout.Separate()) {
                map.Map(samples, 1, out.data(), 1, cols);
                first += plane;
            } else {
                for (int b = 0; b < bands; ++b) map.Map(samples + b * sizeof(In), bands, out.data() + b * cols, 1, cols);
            }
            range.Fold(out.data(), out.size());
            if (!fd.WriteAt(out.data(), out.size() * sizeof(Out), MRZ_HEADER_LENGTH + first * cols * sizeof(Out))) {
                writeFailed = true;
                return false;
            }
            progress.Step();
            return true;
        },
        true);
}

raster::RowsResult ImportAllRows(CFileFormats& ff, TIFF* tif, const TiffLayout& layout, SampleKind outKind,
                                 const UniqueFd& fd, SampleRange& range, bool& writeFailed) {
    raster::detail::ProgressRun progress(ff.m_pProgress.get(), "Importing to mrz format ....",
                                         std::int64_t(layout.rows) * layout.Planes());
    platform::WaitCursor wait;
    BandRule rule = BurnInRule(*ff.m_pDoc);
    rule.noData = ImportNoData(tif, *layout.kind, outKind);
    return raster::WithSampleType(*layout.kind, [&](auto in) {
        return raster::WithSampleType(outKind, [&](auto out) {
            return ImportRows<decltype(in), decltype(out)>(tif, layout, rule, fd, progress, range, writeFailed);
        });
    });
}

constexpr const char* kCannotImport = "Unsupported || Error in reading";

// Why a GeoTIFF's layout cannot become a ".mrz", in words; "" when it can.
std::string ImportProblem(const TiffLayout& l) {
    if (l.cols < 1 || l.rows < 1) return "it holds no pixels";
    if (l.bands < 1 || l.bands > MRZ_MAX_BANDS)
        return "it has " + std::to_string(l.bands) + " bands; a \".mrz\" file holds 1 to " +
               std::to_string(MRZ_MAX_BANDS);
    if (!l.kind)
        return "its samples are " + raster::SampleFormatText(l.bits, l.format) +
               ", not 8-, 16- or 32-bit integers or 32-bit reals";
    return {};
}

bool RefuseImport(const std::string& tiffPath, const TiffLayout& l) {
    const std::string problem = ImportProblem(l);
    if (problem.empty()) return false;
    char text[160];
    std::snprintf(text, sizeof text, "cols : %d rows : %d  samp : %d bts : %d", int(l.cols), int(l.rows), int(l.bands),
                  int(l.bits));
    platform::AfxMessageBox(text);
    platform::AfxMessageBox(kCannotImport, platform::MB_OK, tiffPath + ": " + problem);
    return true;
}

// The walk stopped at the source: refused before any read (the file cannot back what
// its tags claim), or a strip or tile that does not decode.
void SayImportUnread(TIFF* tif, const std::string& tiffPath, const TiffLayout& layout, raster::RowsResult rows,
                     unsigned errors) {
    std::string detail;
    if (rows == raster::RowsResult::Refused) {
        const std::string why = raster::WalkRefusal(tif, layout);
        detail = tiffPath + ": " + (why.empty() ? "its strips or tiles cannot be read" : why);
    } else {
        detail = raster::ReadFailureDetail(tiffPath, raster::ReadFailureReason(tiffPath, 0, errors));
    }
    platform::AfxMessageBox(kCannotImport, platform::MB_OK, detail);
}

// The key set of a GeoTIFF just opened (read: without keys that cannot be read, as
// the opening of the document said); null after the message of the step that failed.
raster::GtifPtr GeoKeysOf(TIFF* tif, const std::string& whyNot, bool reading) {
    if (!tif) {
        platform::AfxMessageBox("Error Opening Geotiff File\n", platform::MB_OK, whyNot);
        return nullptr;
    }
    std::string keysDropped;
    raster::GtifPtr gtif = reading ? raster::NewGtifOrNoKeys(tif, keysDropped) : raster::NewGtif(tif);
    if (!gtif) platform::AfxMessageBox("failed in GTIFNew\n");
    return gtif;
}

std::int32_t Import(CFileFormats& ff, const std::string& tiffPath, const std::string& mrzPath) {
    raster::TiffPtr tif = raster::OpenTiff(tiffPath, "r");
    raster::GtifPtr gtif = GeoKeysOf(tif.get(), tiffPath + ": it cannot be read as a TIFF file", true);
    if (!gtif) return -1;
    const TiffLayout layout = TiffLayout::Read(tif.get());
    if (RefuseImport(tiffPath, layout)) return -1;
    const SampleKind outKind = MrzKindFor(*layout.kind);
    FillImportRecord(*ff.m_pDoc, layout, outKind);
    raster::CSafeOutput output(mrzPath);
    if (!output.IsOpen()) {
        platform::AfxMessageBox(kCannotWrite, platform::MB_OK, mrzPath + ": " + output.Error());
        return -1;
    }
    errno = 0;
    UniqueFd fd = UniqueFd::Open(output.WritePath(), O_WRONLY);
    bool writeFailed = !fd.IsOpen();
    SampleRange range;
    const unsigned errors = raster::TiffErrorCount();
    const auto rows =
        writeFailed ? raster::RowsResult::Stopped : ImportAllRows(ff, tif.get(), layout, outKind, fd, range, writeFailed);
    std::string why = writeFailed ? Reason() : std::string();
    if (rows == raster::RowsResult::ReadError || rows == raster::RowsResult::Refused) {
        SayImportUnread(tif.get(), tiffPath, layout, rows, errors);
        return -1;
    }
    // The header follows the samples: its statistics are those of the samples written.
    range.Store(ff.m_pDoc->m_image[0]);
    if (!writeFailed && ff.WriteMRZHeader(output.WritePath()) != 1) return -1;
    if (!writeFailed && !fd.Close()) writeFailed = true, why = Reason();
    if (writeFailed || !output.Commit()) {
        SayWriteFailed(mrzPath, why, output);
        return -1;
    }
    ff.m_writtenPath = output.FinalPath();
    return 1;
}

// ---- ".mrz" to GeoTIFF

std::optional<SampleKind> KindOfMrz(int dataType) {
    switch (dataType) {
    case MRZ_TYPE_UINT8:
    case MRZ_TYPE_THEMATIC: return SampleKind::UInt8;
    case MRZ_TYPE_UINT16: return SampleKind::UInt16;
    case MRZ_TYPE_FLOAT32: return SampleKind::Float32;
    default: return std::nullopt;
    }
}

// Top of the samples' bit width for integers (a 12-bit image in 16-bit samples stops
// at 4095); reals have none.
double TopOfBits(SampleKind kind, int bits) {
    if (kind == SampleKind::Float32 || bits < 1 || bits > 32) return INFINITY;
    return std::ldexp(1.0, bits) - 1.0;
}

void SetExportTags(TIFF* tif, const CImageInfo& info, SampleKind kind) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(info.m_cols));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(info.m_rows));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(raster::BytesOf(kind) * 8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(info.m_bands));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, kind == SampleKind::Float32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    raster::SetExtraSamples(tif, PHOTOMETRIC_MINISBLACK, std::uint16_t(info.m_bands));
    raster::SetBoundedRowsPerStrip(tif);
}

void SetExportGeoreference(TIFF* tif, CDisplayImageInfo& d) {
    double tie[6] = {0, 0, 0, d.originX, d.originY, 0};
    double scale[4] = {d.pixelSizeX, d.pixelSizeY, 0, 0};
    if (TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie) && TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 4, scale)) return;
    platform::AfxMessageBox("Unable to set Georef info");
    d.originX = d.originY = 0.0;
    d.pixelSizeX = 1.0;
}

// Each row of every band, read as the file is interleaved and written as one
// pixel-interleaved scanline. False with readFailed set when the file ends early.
// Real samples that are no number were no data where they came from: the GeoTIFF
// declares them so.
template <class T>
bool HoldsNoNumber(const std::vector<T>& samples) {
    if constexpr (std::is_floating_point_v<T>)
        return std::any_of(samples.begin(), samples.end(), [](T v) { return std::isnan(v); });
    return false;
}

template <class T>
bool ExportRows(const CImageInfo& info, const UniqueFd& in, TIFF* tif, const BandRule& rule,
                raster::detail::ProgressRun& progress, bool& readFailed, bool& noNumber) {
    const raster::CValueMap<T, T> map(rule);
    const std::size_t cols = info.m_cols, bands = info.m_bands, count = cols * bands;
    std::vector<T> row(count), scan(count);
    for (std::int32_t r = 0; r < info.m_rows; ++r) {
        if (!in.ReadAt(row.data(), count * sizeof(T), MRZ_HEADER_LENGTH + std::uint64_t(r) * count * sizeof(T))) {
            readFailed = true;
            return false;
        }
        if (info.m_interleave == 0) {
            map.Map(row.data(), 1, scan.data(), 1, count);
        } else {
            for (std::size_t b = 0; b < bands; ++b) map.Map(row.data() + b * cols, 1, scan.data() + b, bands, cols);
        }
        noNumber = noNumber || HoldsNoNumber(scan);
        if (TIFFWriteScanline(tif, scan.data(), std::uint32_t(r), 0) < 0) return false;
        progress.Step();
    }
    return true;
}

std::int32_t Export(CFileFormats& ff, const std::string& mrzPath, const std::string& tiffPath) {
    CSkyloomDoc& doc = *ff.m_pDoc;
    const CImageInfo& info = doc.m_image[0];
    errno = 0;
    UniqueFd in = UniqueFd::Open(mrzPath, O_RDONLY);
    if (!in.IsOpen()) {
        platform::AfxMessageBox("Could not open file for reading", platform::MB_OK,
                                raster::ReadFailureDetail(mrzPath, errno));
        return -1;
    }
    const auto kind = KindOfMrz(info.m_dataType);
    if (!kind || info.m_cols < 1 || info.m_rows < 1 || info.m_bands < 1 || info.m_bands > MRZ_MAX_BANDS) {
        platform::AfxMessageBox("Unsupported In this version ");
        return -1;
    }
    raster::CSafeOutput output(tiffPath);
    const std::uint64_t bytes = raster::ImageBytes(std::uint32_t(info.m_cols), std::uint32_t(info.m_rows),
                                                   std::uint32_t(info.m_bands), 8 * raster::BytesOf(*kind));
    raster::TiffPtr tif = output.IsOpen() ? raster::OpenTiff(output.WritePath(), raster::TiffWriteMode(bytes)) : nullptr;
    raster::GtifPtr gtif = GeoKeysOf(tif.get(), tiffPath + ": " + (output.IsOpen() ? "the TIFF file cannot be created"
                                                                                    : output.Error()),
                                      false);
    if (!gtif) return -1;
    SetExportTags(tif.get(), info, *kind);
    SetExportGeoreference(tif.get(), doc.m_display);
    bool readFailed = false, written = false, noNumber = false;
    errno = 0;
    {
        raster::detail::ProgressRun progress(ff.m_pProgress.get(), "Exporting to GeoTiff format ....", info.m_rows, "");
        platform::WaitCursor wait;
        const BandRule rule = BurnInRule(doc, TopOfBits(*kind, info.m_bitsPerPixel));
        written = raster::WithSampleType(*kind, [&](auto tag) {
            return ExportRows<decltype(tag)>(info, in, tif.get(), rule, progress, readFailed, noNumber);
        });
    }
    std::string why = written ? std::string() : Reason();
    if (noNumber) written = raster::WriteNoData(tif.get(), "nan") && written;
    if (!raster::FlushGeoTiff(tif.get(), gtif.get()) && written) written = false, why = Reason();
    gtif.reset();
    tif.reset();
    if (readFailed) {
        // It opened: a failure while copying, told as Save As to ".mrz" tells it, with
        // the source named as the file that failed.
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK, MrzUnreadDetail(mrzPath, info, in.Get(), errno));
        return -1;
    }
    if (!written || !output.Commit()) {
        SayWriteFailed(tiffPath, why, output);
        return -1;
    }
    ff.m_writtenPath = output.FinalPath();
    return 1;
}

// ---- ".mrz" to ".mrz"

// The destination's header: the source's own bytes when it replaces the source
// (`path`, both), else the document's record.
bool WriteSaveHeader(CFileFormats& ff, bool sameFile, const UniqueFd& src, const std::string& path,
                     const std::string& writePath) {
    if (!sameFile) {
        if (ff.WriteMRZHeader(writePath) == 1) return true;
        platform::AfxMessageBox("Unable to Openfile for saving");
        return false;
    }
    const std::size_t length = std::size_t(std::max(ff.m_pDoc->m_image[0].m_headerLength, 0));
    std::vector<char> header(length);
    errno = 0;
    if (!src.ReadAt(header.data(), length, 0)) {
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK, raster::ReadFailureDetail(path, errno));
        return false;
    }
    UniqueFd out = UniqueFd::Open(writePath, O_WRONLY);
    if (out.WriteAt(header.data(), length, 0) && out.Close()) return true;
    platform::AfxMessageBox(kWriteFailed, platform::MB_OK, raster::WriteFailureDetail(path, errno, raster::TiffErrorCount()));
    return false;
}

// Bytes after the pixel area of a file being replaced stay as they were.
bool CopyTail(const UniqueFd& src, const UniqueFd& out, std::uint64_t from) {
    std::vector<char> chunk(1 << 20);
    for (std::uint64_t at = from;; at += chunk.size()) {
        const ssize_t n = ::pread(src.Get(), chunk.data(), chunk.size(), static_cast<off_t>(at));
        if (n < 0) return false;
        if (n == 0) return true;
        if (!out.WriteAt(chunk.data(), std::size_t(n), at)) return false;
    }
}

template <class T>
bool SaveRows(const CImageInfo& info, const UniqueFd& src, const UniqueFd& out, const BandRule& rule,
              raster::detail::ProgressRun& progress, bool& readFailed) {
    const raster::CValueMap<T, T> map(rule);
    const std::size_t count = std::size_t(info.m_cols) * info.m_bands;
    std::vector<T> row(count);
    for (std::int32_t r = 0; r < info.m_rows; ++r) {
        const std::uint64_t at = info.m_headerLength + std::uint64_t(r) * count * sizeof(T);
        if (!src.ReadAt(row.data(), count * sizeof(T), at)) {
            readFailed = true;
            return false;
        }
        map.Map(row.data(), 1, row.data(), 1, count);
        if (!out.WriteAt(row.data(), count * sizeof(T), at)) return false;
        progress.Step();
    }
    return true;
}

bool SaveAllRows(CFileFormats& ff, const UniqueFd& src, const UniqueFd& out, bool& readFailed) {
    const CImageInfo& info = ff.m_pDoc->m_image[0];
    raster::detail::ProgressRun progress(ff.m_pProgress.get(), "Saving to mrz format ....", info.m_rows);
    platform::WaitCursor wait;
    const BandRule rule = BurnInRule(*ff.m_pDoc, TopOfBits(SampleKind::UInt16, info.m_bitsPerPixel));
    if (info.m_dataType == MRZ_TYPE_UINT8) return SaveRows<std::uint8_t>(info, src, out, rule, progress, readFailed);
    return SaveRows<std::uint16_t>(info, src, out, rule, progress, readFailed);
}

std::int32_t SaveMrz(CFileFormats& ff, const std::string& sourcePath, const std::string& destPath) {
    const CImageInfo& info = ff.m_pDoc->m_image[0];
    if (info.m_dataType != MRZ_TYPE_UINT8 && info.m_dataType != MRZ_TYPE_UINT16) {
        platform::AfxMessageBox("Unsupported In this version ");
        return -1;
    }
    if (info.m_bitsPerPixel < 8 || info.m_bitsPerPixel > 16) {
        platform::AfxMessageBox("Unsupported in this Version ");
        return -1;
    }
    const bool sameFile = raster::IsSameFile(sourcePath, destPath);
    UniqueFd src = UniqueFd::Open(sourcePath, O_RDONLY);
    raster::CSafeOutput output(destPath);
    if (!src.IsOpen() || !output.IsOpen()) {
        platform::AfxMessageBox(kCannotWrite, platform::MB_OK,
                                src.IsOpen() ? destPath + ": " + output.Error() : sourcePath + ": it cannot be read");
        return -1;
    }
    if (!WriteSaveHeader(ff, sameFile, src, destPath, output.WritePath())) return -1;
    errno = 0;
    UniqueFd out = UniqueFd::Open(output.WritePath(), O_WRONLY);
    bool readFailed = false;
    bool ok = out.IsOpen() && SaveAllRows(ff, src, out, readFailed);
    if (readFailed) {
        // The old text, with the source named as the file that failed.
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK, MrzUnreadDetail(sourcePath, info, src.Get(), errno));
        return -1;
    }
    const std::uint64_t pixelEnd = info.m_headerLength + std::uint64_t(info.m_rows) * info.m_cols * info.m_bands *
                                                             (info.m_dataType == MRZ_TYPE_UINT8 ? 1 : 2);
    if (ok && sameFile) ok = CopyTail(src, out, pixelEnd);
    std::string why = ok ? std::string() : Reason();
    if (!out.Close() && ok) ok = false, why = Reason();
    if (!ok || !output.Commit()) {
        SayWriteFailed(destPath, why, output);
        return -1;
    }
    ff.m_writtenPath = output.FinalPath();
    return 1;
}

template <class F>
std::int32_t Guarded(CFileFormats& ff, F&& run) {
    ff.m_writtenPath.clear();
    try {
        return run();
    } catch (...) {
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK, raster::CaughtFailureDetail());
        return -1;
    }
}

}  // namespace

std::int32_t CFileFormats::ImportGeoTiffToMrz(const std::string& tiffPath, const std::string& mrzPath) {
    return Guarded(*this, [&] { return Import(*this, tiffPath, mrzPath); });
}

std::int32_t CFileFormats::ExportMrzToGeoTiff(const std::string& mrzPath, const std::string& tiffPath) {
    return Guarded(*this, [&] { return Export(*this, mrzPath, tiffPath); });
}

std::int32_t CFileFormats::SaveAsMrz(const std::string& sourcePath, const std::string& destPath) {
    return Guarded(*this, [&] { return SaveMrz(*this, sourcePath, destPath); });
}
