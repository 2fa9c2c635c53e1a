/*
 * Reads ".mrz" images and builds their displays. ReadHeader reads the fixed-length header, parses
 * it with the suite's parser, turns it into a CMrzHeaderRecord, applies RefusalReason's checks and
 * only then copies the accepted fields into the image's members and m_header. StoreImage and
 * StoreView then fill the reduced image and the overview planes. Both go through Fill, which reads
 * m_header for the layout and the 16-to-8-bit conversion, so ReadHeader must succeed before either
 * is called. Each refusal shows one message box holding the path, the reason and, when the header
 * parsed, its description.
 */
#include "tessmark/core/MrzImages.h"

#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

namespace tessmark {
namespace {

// Any type other than the 16-bit one counts as one byte per sample. RefusalReason refuses every
// type but the 8-bit and 16-bit ones before a layout is used for reading.
int SampleBytes(int dataType) { return dataType == MRZ_TYPE_UINT16 ? 2 : 1; }

BilLayout LayoutOf(const CMrzHeaderRecord& h) {
    BilLayout l;
    // The header size is always the fixed length, not the record's m_headerLength field.
    l.headerSize = MRZ_HEADER_LENGTH;
    l.rows = h.m_rows;
    l.cols = h.m_cols;
    l.bands = h.m_bands;
    l.sampleBytes = SampleBytes(h.m_dataType);
    return l;
}

// One box: the fixed text, and beneath it the file, the field that failed and, for a
// header that reads, the header's description.
void Refuse(const std::string& path, const std::string& reason, const std::string& description = {}) {
    std::string detail = path + ": " + reason;
    // The description is set off by a blank line and is left out when empty, as it is for a header
    // the parser refused.
    if (!description.empty()) detail += "\n\n" + description;
    platform::MessageBox(msg::kMrzHeaderError, kAppTitle, platform::MB_OK, detail);
}

}  // namespace

// The checks run in order and the first that fails is returned. Example: 12 columns and 5 rows
// give "its rows are 5, outside 10 to 10000". The band count is not checked on its own; it enters
// only through the layout's byte count.
std::string CMrzImages::RefusalReason(const CMrzHeaderRecord& h, std::uint64_t fileSize) {
    if (h.m_cols < 10) return raster::CFormat("its columns are %d, fewer than 10", {h.m_cols});
    if (h.m_rows < 10 || h.m_rows > 10000)
        return raster::CFormat("its rows are %d, outside 10 to 10000", {h.m_rows});
    // The displays read 8-bit and 16-bit samples only.
    if (h.m_dataType != MRZ_TYPE_UINT8 && h.m_dataType != MRZ_TYPE_UINT16)
        return raster::CFormat("its data type is %d; only 1 (8-bit) and 2 (16-bit) are read", {h.m_dataType});
    if (h.m_interleave != 1)
        return raster::CFormat("its interleave is %d; only 1 (by line) is read", {h.m_interleave});
    // A file shorter than the layout's full byte count is refused here, before any sample is read.
    const std::uint64_t needed = LayoutOf(h).FileBytes();
    if (fileSize < needed)
        return raster::CFormat("its %d rows of %d columns and %d bands need %lu bytes; the file holds %lu",
                               {h.m_rows, h.m_cols, h.m_bands, static_cast<unsigned long>(needed),
                                static_cast<unsigned long>(fileSize)});
    return {};
}

std::string CMrzImages::Refusal(const CMrzHeaderRecord& h, std::uint64_t fileSize) {
    // This returns the header's description, not the reason; the reason only decides whether it is
    // empty.
    return RefusalReason(h, fileSize).empty() ? std::string() : DescribeMrzHeader(h);
}

BilLayout CMrzImages::Layout() const { return LayoutOf(m_header); }

bool CMrzImages::ReadHeader() {
    if (!m_file.IsOpen()) {
        // Beside the old text: the file and why, as its opening found them.
        const std::string why = m_file.Error().empty() ? "no file is open" : m_file.Error();
        platform::MessageBox(msg::kMrzCannotOpen, kAppTitle, platform::MB_OK,
                             m_file.Path().empty() ? why : m_file.Path() + ": " + why);
        return false;
    }
    MrzHeaderBytes bytes{};
    // errno is cleared so that ReadFailureDetail reports the error of this read and not one left
    // over from earlier.
    errno = 0;
    if (!m_file.ReadAt(0, bytes.data(), bytes.size())) {
        platform::MessageBox(msg::kMrzCannotOpen, kAppTitle, platform::MB_OK, raster::ReadFailureDetail(m_file.Path(), errno));
        return false;
    }
    auto info = std::make_unique<CImageInfo>();
    std::string text;
    MrzHeaderRefusal refusal;
    // The parser is given the smaller of the file size and the buffer size. For a file shorter
    // than the header, the rest of the buffer stays zero from its initialisation.
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(m_file.Size(), bytes.size()));
    if (!ParseMrzHeader(bytes.data(), size, *info, text, refusal)) {
        // The field by name where the reader names one; its own words otherwise.
        Refuse(m_file.Path(), refusal.field.empty() ? refusal.message : refusal.field);
        return false;
    }
    const CMrzHeaderRecord header = RecordFromImageInfo(*info);
    // The whole file size is passed here, so the raster check counts the header bytes and the
    // samples together.
    if (const std::string why = RefusalReason(header, m_file.Size()); !why.empty()) {
        Refuse(m_file.Path(), why, DescribeMrzHeader(header));
        return false;
    }
    m_header = header;
    m_headerText = DescribeMrzHeader(header);
    SetRows(header.m_rows);
    SetCols(header.m_cols);
    m_bands = header.m_bands;
    // The samples start directly after the fixed-length header.
    m_dataOffset = m_headerSize = MRZ_HEADER_LENGTH;
    // The two accepted type codes are 1 and 2, the same as their byte counts, so the code is
    // stored directly as bytes per sample.
    m_bytesPerSample = static_cast<std::uint8_t>(header.m_dataType);
    m_interleave = header.m_interleave;
    m_units = header.m_units;
    m_upperLeftX = header.m_mapCoords[0];
    m_upperLeftY = header.m_mapCoords[1];
    m_lowerRightX = header.m_mapCoords[2];
    m_lowerRightY = header.m_mapCoords[3];
    m_pixelSizeX = header.m_pixelSizeX;
    m_pixelSizeY = header.m_pixelSizeY;
    m_bitsPerSample = header.m_dataType == MRZ_TYPE_UINT16 ? 16 : 8;
    return GetRows() >= 1 && GetCols() >= 1;
}

CMrzImages::PlaneFill CMrzImages::Fill(bool overview) const {
    PlaneFill f;
    f.layout = Layout();
    // The red, green and blue band members count from 1, and the planes count from 0, hence the
    // minus one.
    f.bands = {m_redBand - 1, m_greenBand - 1, m_blueBand - 1};
    if (m_header.m_dataType != MRZ_TYPE_UINT16) {
        f.toByte = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
    } else if (overview) {
        // The overview shows 16-bit samples by their high byte. Example: 0x1234 shows as 0x12.
        f.toByte = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    } else {
        // Scaled by the header's bits per pixel; a depth the samples cannot have
        // counts as 16 bits.
        const int bits = m_header.m_bitsPerPixel >= 1 && m_header.m_bitsPerPixel <= 16 ? m_header.m_bitsPerPixel : 16;
        const double full = static_cast<double>(1u << bits);
        f.toByte = [full](std::uint16_t v) {
            // Example: at 12 bits, full is 4096. A sample of 4095 gives 254.9, stored as 254. A
            // sample of 65535 gives 4079.9, held to 255.
            return static_cast<std::uint8_t>(std::min(v * 255.0 / full, 255.0));
        };
    }
    return f;
}

bool CMrzImages::StoreImage() {
    // The progress window is created only if it does not exist yet, so repeated calls reuse it.
    if (!m_progress.Exists()) m_progress.Create();
    const Reduction red = ReduceByAspect(GetRows(), GetCols(), MainSize(), ChildSize());
    m_viewRows = red.viewRows;
    m_viewCols = red.viewCols;
    m_rowStep = red.rowStep;
    m_colStep = red.colStep;
    m_overviewRows = red.overviewRows;
    m_overviewCols = red.overviewCols;
    try {
        // The old planes are freed before the new ones are allocated. A bad_alloc from either step
        // closes the progress window and returns false.
        DeleteImage();
        m_imageBytes = Planes(m_viewRows, m_viewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kMrzStoreImage, kAppTitle);
        m_progress.DestroyWindow();
        return false;
    }
    PlaneFill f = Fill(false);
    f.lineStep = m_rowStep;
    f.colStep = m_colStep;
    f.rows = SampledCount(GetRows(), m_rowStep, m_viewRows);
    f.cols = SampledCount(GetCols(), m_colStep, m_viewCols);
    m_progress.m_percent = 1;
    // Example: 9000 rows at a row step of 2 give 9000 / 90 = 100 lines between progress updates.
    // Fewer than 45 × step rows give 0.
    const std::int64_t interval = GetRows() / (std::int64_t(m_rowStep) * 45);
    f.afterRow = [&](int, std::int64_t line) { AdvanceEvery(line, interval, 100); };
    m_storedRows = FillPlanes(f, m_imageBytes);
    // The column count is recorded only when at least one row was filled, so an empty fill reports
    // 0 × 0.
    m_storedCols = m_storedRows > 0 ? f.cols : 0;
    // A short fill shows the message and closes progress but still returns true, and the rows that
    // were filled stay displayed.
    if (m_storedRows < f.rows) {
        platform::MessageBox(msg::kMrzStoreImage, kAppTitle);
        m_progress.DestroyWindow();
    }
    return true;
}

bool CMrzImages::StoreView() {
    // The overview planes are rebuilt from the file on each call, at the rectangle that
    // PlaceOverviewWindow sets.
    DeleteOverview();
    PlaceOverviewWindow(true);
    try {
        m_overviewBytes = Planes(m_overviewRows, m_overviewCols);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(msg::kStoreView, kAppTitle);
        return false;
    }
    PlaneFill f = Fill(true);
    f.firstLine = m_overviewRect.top;  // the line a click on overview row 0 records
    f.firstCol = m_overviewRect.left;
    f.rows = m_overviewRows;
    f.cols = m_overviewCols;
    // Example: 400 overview rows update progress every 20 rows.
    const int interval = m_overviewRows / 20;
    f.afterRow = [&](int r, std::int64_t) { AdvanceEvery(r, interval, 100); };
    // As in StoreImage, a short fill shows a message and still returns true.
    if (FillPlanes(f, m_overviewBytes) < f.rows) platform::MessageBox(msg::kStoreView, kAppTitle);
    m_firstOverview = 0;
    return true;
}

}  // namespace tessmark
