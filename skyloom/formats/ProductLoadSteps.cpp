/*
 * Shared steps of the product loaders, built on the document's display fields. ResolveReadArea
 * picks the area a load reads. The Check functions refuse or warn when a file holds fewer lines
 * than the scene, before anything is allocated. BeginConversion chooses the output name, warns
 * when the disk looks short and opens the GeoTIFF. The OrThrow wrappers turn a failed open, read,
 * write or close into raster::RunFailure, which ReportCaughtFailure shows from a catch block.
 * ProgressRun borrows the progress window that CFileFormats keeps between loads, and hides and
 * destroys it on scope exit.
 */
#include "ProductLoadSteps.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <filesystem>
#include <new>

namespace products {

const char* const kMsgNotOpen = "not open / shared by another program";
const char* const kMsgWriteFailed = "Unable to Write to Disk";
const char* const kMsgChannel = "Channel does not Exist";
const char* const kMsgShortFile = "The imagery file ends before its last line; the missing samples are shown as 0";

namespace {
// Messages used only by the steps below; the four above are shared with the loaders.
const char* const kMsgAreaOutside = "The area of interest lies outside the image";
const char* const kMsgDiskLow = "Disk space Appears to be low. \n Continuing any how";
const char* const kMsgOpenOutput = "Error Opening File / Unable to write to disk\n";
const char* const kMsgGtifNew = "failed in GTIFNew\n";
const char* const kMsgGeoref = "Unable to set Georef info";
// Display rows a short file cannot fill are allocated up to this cost: a truncated
// scene still shows at window size, while a few hundred bytes cannot claim gigabytes.
constexpr std::uint64_t kUnfilledDisplayBytes = std::uint64_t(64) << 20;

// Each byte goes through unsigned char, since std::tolower is undefined for negative char values
// such as bytes of UTF-8 names.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

// Starts as the whole image, (0, 0, cols, rows). For example, an image of 100x80 and a crop
// rectangle (-10, 20, 150, 60) give (0, 20, 100, 60). A rectangle (120, 0, 200, 50) gives right =
// min(200, 100) = 100, so its width is -20 and the load is refused.
std::optional<ReadArea> ResolveReadArea(const CSkyloomDoc& doc, bool toDisk) {
    ReadArea area;
    area.right = static_cast<int>(doc.m_display.cols);
    area.bottom = static_cast<int>(doc.m_display.rows);
    // A display load ignores the crop even in area-of-interest mode; only a load to disk is
    // clipped.
    if (!toDisk || !doc.m_bAoiMode) return area;
    const platform::CRect& r = doc.m_productRect;
    area.left = std::max(r.left, 0);
    area.top = std::max(r.top, 0);
    area.right = std::min(r.right, area.right);
    area.bottom = std::min(r.bottom, area.bottom);
    area.cropping = true;
    // This test catches a rectangle wholly outside the image and an empty or inverted one alike.
    if (area.Width() <= 0 || area.Height() <= 0) {
        platform::AfxMessageBox(kMsgAreaOutside);
        return std::nullopt;
    }
    return area;
}

void ReportInterleave(const std::string& interleave) {
    platform::AfxMessageBox("Unknown band interleaving : \"" + interleave + "\"");
}

// The default proposes "*.tif" and offers only the tif filter.
std::optional<std::string> ChooseOutputPath(const CUtilities& utilities) {
    return ChooseOutputPath(utilities, "*.tif", "(*.tif)|*.tif|");
}

std::optional<std::string> ChooseOutputPath(const CUtilities& utilities, const std::string& proposedName,
                                            const std::string& filter) {
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = filter;
    request.initialName = proposedName;
    auto chosen = platform::GetSaveFileName(request);
    // Both a cancelled dialog and an empty name count as cancelling.
    if (!chosen || chosen->empty()) return std::nullopt;
    std::string path = *chosen;
    // The extension is compared in lower case, so any letter case of "tif" is kept. Any other
    // extension stays, and ".tif" is appended after it.
    if (lower(utilities.GetExtension(path)) != "tif") path += ".tif";
    return path;
}

void OpenOrThrow(CProductRowReader& reader, const std::string& path, const RecordLayout& layout) {
    // errno is cleared first, so the detail carries the errno of this Open and not a stale one, or
    // 0 when Open failed without setting it.
    errno = 0;
    if (!reader.Open(path, layout)) throw raster::RunFailure(raster::ReadFailureDetail(path, errno));
}

void ReadRecordOrThrow(CProductRowReader& reader, std::int64_t line, int record, std::uint8_t* dst) {
    errno = 0;
    if (!reader.ReadRecord(line, record, dst)) throw raster::RunFailure(raster::ReadFailureDetail(reader.Path(), errno));
}

void WriteScanlineOrThrow(CProductTiffWriter& writer, const std::uint8_t* line, std::uint32_t row,
                          std::uint16_t plane) {
    // The library's error count is taken before the write and passed to the detail together with
    // errno.
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    if (!writer.WriteScanline(line, row, plane))
        throw raster::RunFailure(raster::WriteFailureDetail(writer.Path(), errno, errors));
}

void CloseOrThrow(CProductTiffWriter& writer) {
    // The path is copied before Close, so the message names the file whatever state Close leaves
    // the writer in.
    const std::string path = writer.Path();
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    if (!writer.Close()) throw raster::RunFailure(raster::WriteFailureDetail(path, errno, errors));
}

// Returning -1 lets a catch block end with `return ReportCaughtFailure(...)`.
int ReportCaughtFailure(const char* text) {
    platform::AfxMessageBox(text, platform::MB_OK, raster::CaughtFailureDetail());
    return -1;
}

void WarnIfDiskShort(const CUtilities& utilities, const std::string& path, std::uint64_t bytes) {
    if (!utilities.HasEnoughDiskSpace(path, bytes)) platform::AfxMessageBox(kMsgDiskLow);
}

bool OpenOutput(CProductTiffWriter& writer, CSkyloomDoc& doc, const std::string& path,
                const TiffLayout& layout, const ReadArea& area) {
    errno = 0;
    const unsigned errors = raster::TiffErrorCount();
    switch (writer.Open(path, layout)) {
    case CProductTiffWriter::OpenResult::CannotOpen:
        platform::AfxMessageBox(kMsgOpenOutput, platform::MB_OK, raster::WriteFailureDetail(path, errno, errors));
        return false;
    case CProductTiffWriter::OpenResult::NoKeys:
        platform::AfxMessageBox(kMsgGtifNew);
        return false;
    case CProductTiffWriter::OpenResult::Ok:
        break;
    }
    // When cropping, the crop's left and top pixel offsets become the origin. Otherwise the
    // document's own origin is used.
    double x = area.cropping ? area.left : doc.m_display.originX;
    double y = area.cropping ? area.top : doc.m_display.originY;
    // A failed georeference still leaves the output open and returns true. The document's display
    // georeference is reset to origin 0 and pixel size 1.
    if (!writer.SetGeoreference(x, y, doc.m_display.pixelSizeX, doc.m_display.pixelSizeY)) {
        platform::AfxMessageBox(kMsgGeoref);
        doc.m_display.originX = doc.m_display.originY = 0.0;
        doc.m_display.pixelSizeX = doc.m_display.pixelSizeY = 1.0;
    }
    return true;
}

bool BeginConversion(CFileFormats& formats, CSkyloomDoc& doc, CProductTiffWriter& writer, const ReadArea& area,
                     int bands, std::uint16_t planar) {
    auto output = ChooseOutputPath(formats.m_utilities);
    if (!output) return false;
    doc.m_strOutputPath = *output;
    // One byte per sample, computed in 64 bits: 3 bands of 40000 x 30000 give 3.6e9 bytes, more
    // than an int holds. Too little space only warns; the conversion goes on.
    const auto bytes = static_cast<std::uint64_t>(bands) * static_cast<std::uint64_t>(area.Width()) *
                       static_cast<std::uint64_t>(area.Height());
    WarnIfDiskShort(formats.m_utilities, *output, bytes);
    TiffLayout layout{static_cast<std::uint32_t>(area.Width()), static_cast<std::uint32_t>(area.Height()),
                      static_cast<std::uint16_t>(bands), planar};
    return OpenOutput(writer, doc, *output, layout, area);
}

// Counts lines from the end of the first line's last record. With firstEnd 290 and lineBytes 200,
// a file of 289 bytes holds 0 lines, 290 to 489 bytes hold 1, and 490 bytes hold 2.
std::int64_t LinesHeld(const std::string& path, const RecordLayout& layout) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    const std::int64_t lineBytes = std::int64_t(layout.recordLength) * layout.recordsPerLine;
    // A missing file, an unsound layout or a zero line length all give 0; the last also keeps the
    // division below from dividing by zero.
    if (ec || !layout.IsSound() || lineBytes <= 0) return 0;
    // The end of the samples of the first line's last record.
    const std::int64_t firstEnd = layout.RecordOffset(0, layout.recordsPerLine - 1) + layout.prefix + layout.SampleBytes();
    if (firstEnd < 0 || std::int64_t(size) < firstEnd) return 0;
    return (std::int64_t(size) - firstEnd) / lineBytes + 1;
}

// held + 1 also reads the first cut line, whose missing samples show as 0. Held 7 of 10 gives 8,
// held 12 gives 10, held 0 gives 1, and negative rows give 0.
int LinesToShow(std::int64_t held, int rows) {
    return static_cast<int>(std::clamp<std::int64_t>(held + 1, 0, std::max(rows, 0)));
}

// The file that ends early, and where.
std::string ShortFileDetail(const std::string& file, std::int64_t held) {
    // A held count below 0 is reported as 0.
    return file + ": the file ends after " + std::to_string(std::max<std::int64_t>(held, 0)) + " whole lines";
}

// Only the files FileEndsEarly flags are listed, joined by newlines.
std::string ShortFilesDetail(const std::vector<std::string>& files, const RecordLayout& layout, std::int64_t rows) {
    std::string detail;
    for (const std::string& file : files) {
        if (!FileEndsEarly(file, layout, rows)) continue;
        if (!detail.empty()) detail += "\n";
        detail += ShortFileDetail(file, LinesHeld(file, layout));
    }
    return detail;
}

// A complete file passes silently. Otherwise the shown display rows are ceil(LinesToShow / stepY),
// and the rest of the display height is costed. For example, held 99 of 1000 rows with stepY 2
// fill 50 rows; a display 500 high then costs DisplayBytes for 450 empty rows against the 64 MB
// cap.
bool CheckLinesForDisplay(const CSkyloomDoc& doc, std::int64_t held, int rows, const std::string& file) {
    if (held >= rows) return true;
    const std::int64_t step = std::max<std::int64_t>(doc.m_display.stepY, 1);
    const std::int64_t filled = (LinesToShow(held, rows) + step - 1) / step;
    const std::int64_t empty = std::max<std::int64_t>(doc.m_displayHeight - filled, 0);
    if (CFileFormats::DisplayBytes(doc.m_displayWidth, empty) > kUnfilledDisplayBytes) {
        platform::AfxMessageBox(Format("The imagery holds %lld of the %d lines of the image; nothing was loaded",
                                       static_cast<long long>(std::max<std::int64_t>(held, 0)), rows),
                                platform::MB_OK, ShortFileDetail(file, held));
        return false;
    }
    platform::AfxMessageBox(kMsgShortFile, platform::MB_OK, ShortFileDetail(file, held));
    return true;
}

bool CheckLinesForConversion(std::int64_t lines, const ReadArea& area, const std::string& file) {
    // Every line up to the area's bottom must exist. With top 100, bottom 300 and 250 lines, the
    // message reads "150 of the 200 lines".
    if (lines >= area.bottom) return true;
    const long long held = std::max<std::int64_t>(0, lines - area.top);
    platform::AfxMessageBox(
        Format("The imagery holds %lld of the %d lines to convert; nothing was converted", held, area.Height()),
        platform::MB_OK, ShortFileDetail(file, lines));
    return false;
}

bool CheckDisplayBands(const CSkyloomDoc& doc, int bands) {
    // The first of red, green and blue outside [0, bands) shows one message and stops the check.
    for (int band : {doc.m_redBand, doc.m_greenBand, doc.m_blueBand}) {
        if (band < 0 || band >= bands) {
            platform::AfxMessageBox(kMsgChannel);
            return false;
        }
    }
    return true;
}

// Rounds up, then caps at the display height: 1001 rows with stepY 2 give 501, or 500 on a display
// 500 high.
int ShownRows(const CSkyloomDoc& doc, std::int64_t rows) {
    const std::int64_t stepY = std::max<std::int64_t>(doc.m_display.stepY, 1);
    return static_cast<int>(std::clamp<std::int64_t>((rows + stepY - 1) / stepY, 0, std::max(doc.m_displayHeight, 0)));
}

// The window object is made once and kept in formats, so later runs reuse it. Each run sets its
// caption, creates the window and then sets the status, in that order.
ProgressRun::ProgressRun(CFileFormats& formats, const std::string& status, int range) {
    if (!formats.m_pProgress) formats.m_pProgress = platform::makeProgress();
    m_progress = formats.m_pProgress.get();
    m_progress->SetCaption("Progress Monitor");
    m_progress->Create();
    SetStatus(status, range);
}

// Only the window is destroyed; the object stays owned by formats, and m_progress is a borrowed
// pointer that must not outlive it.
ProgressRun::~ProgressRun() {
    m_progress->Hide();
    m_progress->DestroyWindow();
}

// With range n and step 1, n calls to Step fill the bar.
void ProgressRun::SetStatus(const std::string& status, int range) {
    m_progress->SetStatus(status);
    m_progress->SetRange(0, range);
    m_progress->SetStep(1);
}

void ProgressRun::Step() { m_progress->StepIt(); }

void ProgressRun::Pos(int pos) { m_progress->SetPos(pos); }

}  // namespace products
