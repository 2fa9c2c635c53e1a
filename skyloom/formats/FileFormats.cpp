/*
 * Binds the format handler to its document: reads and writes the ".mrz" header of the first image
 * record, sizes and allocates the display rows under a fixed memory budget, and copies display
 * rows into the saved rows. ReadMRZHeader parses into m_image[0] and then mirrors sizes, origin
 * and pixel size into m_display. AllocDisplayBuffers reads m_displayWidth and m_displayHeight as
 * already computed, and remembers a refusal so AllocDisplayRows can stay silent after it. Each
 * member that touches the document returns failure when none is bound.
 */
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Reads up to the header's 5000 bytes; a short file gives what it has. A path that is
// no regular file with data is not read at all (a pipe or /proc/kmsg would wait for
// ever): `problem` then says why.
bool ReadHeaderBytes(const std::string& path, MrzHeaderBytes& header, std::size_t& got, std::string& problem) {
    // The path is vetted before opening, so a non-regular path never reaches the open call; an
    // empty problem means it may be opened.
    problem = raster::DataFileProblem(path);
    raster::OpenedFile file = problem.empty() ? raster::OpenRegularFile(path) : raster::OpenedFile{};
    if (!file.fp) {
        // Only an open failure leaves problem empty here, so errno from that open explains it.
        if (problem.empty()) problem = std::strerror(errno);
        return false;
    }
    // Zero-filled first so bytes past a short read are NUL; `got` tells the parser how many are
    // real.
    header.fill('\0');
    got = std::fread(header.data(), 1, header.size(), file.fp.get());
    return true;
}

// Writes the header over the start of an existing file, never creating or truncating it.
bool WriteHeaderBytes(const std::string& path, const MrzHeaderBytes& header) {
    // O_RDWR without O_CREAT or O_TRUNC: a missing file fails, and bytes after the header stay as
    // they were.
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < header.size()) {
        // Writes at explicit offsets and loops over partial writes; a zero or failed write stops
        // the loop, leaving done short so the result is false.
        const ssize_t n = ::pwrite(fd, header.data() + done, header.size() - done, static_cast<off_t>(done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // The close result counts too, since a write error may only be reported at close.
    const bool closed = ::close(fd) == 0;
    return done == header.size() && closed;
}

}  // namespace

CFileFormats::CFileFormats() : m_pProgress(platform::makeProgress()) {}

CFileFormats::~CFileFormats() = default;

std::int32_t CFileFormats::WriteMRZHeader(const std::string& path) {
    if (!m_pDoc) return -1;
    CImageInfo& info = m_pDoc->m_image[0];
    MrzHeaderBytes header;
    FormatMrzHeader(info, header);
    // Cleared so the failure detail shows the errno of this write and not an older one.
    errno = 0;
    if (!WriteHeaderBytes(path, header)) {
        platform::AfxMessageBox("ERROR: Opening file for Writing \n Check Write Permission ", platform::MB_OK,
                                raster::WriteFailureDetail(path, errno, raster::TiffErrorCount()));
        return -1;
    }
    return 1;
}

bool CFileFormats::ReadMRZHeader(const std::string& path) {
    if (!m_pDoc) return false;
    MrzHeaderBytes header;
    std::size_t got = 0;
    std::string problem;
    if (!ReadHeaderBytes(path, header, got, problem)) {
        platform::AfxMessageBox("Could not open file :: ReadMRZHeader", platform::MB_OK, path + ": " + problem);
        return false;
    }
    CImageInfo& info = m_pDoc->m_image[0];
    std::string text;
    MrzHeaderRefusal refusal;
    // Parsing gets the real byte count, so a short file is judged by the parser; a refusal carries
    // its message and the offending field.
    if (!ParseMrzHeader(header.data(), got, info, text, refusal)) {
        platform::AfxMessageBox(refusal.message, platform::MB_OK, path + ": " + refusal.field);
        return false;
    }
    CDisplayImageInfo& d = m_pDoc->m_display;
    // The parsed record is narrowed into the display's unsigned fields.
    d.bands = static_cast<std::uint16_t>(info.m_bands);
    d.cols = static_cast<std::uint32_t>(info.m_cols);
    d.rows = static_cast<std::uint32_t>(info.m_rows);
    d.originX = info.m_topLeftX;
    d.originY = info.m_topLeftY;
    d.pixelSizeX = info.m_pixelSizeX;
    d.pixelSizeY = info.m_pixelSizeY;
    m_headerText = text;
    m_pDoc->m_strHeaderText = text;
    return true;
}

// Negative sizes count as 0. A 1000 x 1000 display with 8-byte pointers takes 1,000,000 * 22 +
// 1000 * 24 = 22,024,000 bytes; an overflowing product returns UINT64_MAX, which always exceeds
// the budget.
std::uint64_t CFileFormats::DisplayBytes(std::int64_t width, std::int64_t height) {
    // Three bytes, three reals and three bytes a pixel in the rows, four in the bitmap.
    constexpr std::uint64_t kPerPixel = 3 + 12 + 3 + 4;
    constexpr std::uint64_t kPerRow = 3 * sizeof(void*);
    const std::uint64_t w = static_cast<std::uint64_t>(std::max<std::int64_t>(width, 0));
    const std::uint64_t h = static_cast<std::uint64_t>(std::max<std::int64_t>(height, 0));
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(w, h, &bytes) || __builtin_mul_overflow(bytes, kPerPixel, &bytes) ||
        __builtin_add_overflow(bytes, h * kPerRow, &bytes))
        return UINT64_MAX;
    return bytes;
}

namespace {
// 2 << 30 bytes, reported as 2048 MB.
constexpr std::uint64_t kDisplayBudget = std::uint64_t(2) << 30;
}

bool CFileFormats::DisplayFits(std::int64_t width, std::int64_t height) {
    return DisplayBytes(width, height) <= kDisplayBudget;
}

std::string CFileFormats::DisplayRefusal(const std::string& path, std::int64_t cols, std::int64_t rows,
                                         std::int64_t width, std::int64_t height) {
    const std::uint64_t bytes = DisplayBytes(width, height);
    // Megabytes by shifting 20 bits, so fractions of a megabyte are dropped.
    const std::string need = bytes == UINT64_MAX ? std::string("more than 2^64 bytes")
                                                 : std::to_string(bytes >> 20) + " MB";
    return path + ": it claims " + std::to_string(rows) + " lines of " + std::to_string(cols) +
           " pixels; their display of " + std::to_string(width) + " x " + std::to_string(height) + " pixels would take " +
           need + ", more than the " + std::to_string(kDisplayBudget >> 20) + " MB a display may take";
}

bool CFileFormats::AllocDisplayBuffers() {
    if (!m_pDoc) return false;
    CSkyloomDoc& doc = *m_pDoc;
    // Old rows are freed and the count reset first, so every failure below leaves no rows and
    // m_allocatedRows at 0.
    doc.FreeDisplayRows();
    m_allocatedRows = 0;
    m_displayRefused = !DisplayFits(doc.m_displayWidth, doc.m_displayHeight);
    if (m_displayRefused) {
        platform::AfxMessageBox("Not enough memory to display the image", platform::MB_OK,
                                DisplayRefusal(doc.m_strImagePath, doc.m_display.cols, doc.m_display.rows,
                                               doc.m_displayWidth, doc.m_displayHeight));
        return false;
    }
    const int height = std::max(doc.m_displayHeight, 0);
    const std::size_t width = static_cast<std::size_t>(std::max(doc.m_displayWidth, 0));
    // Three buffers of height rows, each width * 3 bytes; if any one fails, all are freed
    // together.
    if (!doc.m_ppRgbRows.Allocate(height, width * 3) || !doc.m_ppFloatRows.Allocate(height, width * 3) ||
        !doc.m_ppSavedRows.Allocate(height, width * 3)) {
        doc.FreeDisplayRows();
        return false;
    }
    m_allocatedRows = height;
    return true;
}

bool CFileFormats::AllocDisplayRows(const std::string& failure) {
    if (AllocDisplayBuffers()) return true;
    // A refusal already showed its message, so only an allocation failure with a non-empty text is
    // reported.
    if (!m_displayRefused && !failure.empty()) platform::AfxMessageBox(failure);
    return false;
}

std::int32_t CFileFormats::SaveDisplayBuffer() {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    if (doc.m_state.bImageLoaded != 1) return -1;
    // Bounded by the smallest row count and the shortest row length of both buffers, so buffers of
    // different sizes are never overrun; width 100 copies 300 bytes a row unless a row is shorter.
    const int rows = std::min({doc.m_displayHeight, doc.m_ppRgbRows.Count(), doc.m_ppSavedRows.Count()});
    const std::size_t bytes = std::min<std::size_t>(static_cast<std::size_t>(std::max(doc.m_displayWidth, 0)) * 3,
                                                    std::min(doc.m_ppRgbRows.Length(), doc.m_ppSavedRows.Length()));
    for (int v = 0; v < rows; ++v) std::memcpy(doc.m_ppSavedRows[v], doc.m_ppRgbRows[v], bytes);
    return 1;
}
