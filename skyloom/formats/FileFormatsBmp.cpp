// BMP pictures: shown straight into the display rows, and the 8-bit ".mrz" image
// exported as a 24-bit picture.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/BmpCodec.h"
#include "raster/core/ImageInfo.h"
#include "raster/core/TiffHandles.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Lets FilePtr close its file when it is destroyed.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// One stored BMP row into one display row: every sx-th pixel, as red, green, blue.
void FillDisplayRow(const std::uint8_t* file, unsigned bits, std::uint32_t width, int sx, std::uint8_t* rgb,
                    int displayWidth) {
    // Display pixel u takes stored pixel u * sx (sx 4, u 3: pixel 12) and stops at the stored
    // width; 24-bit rows are stored blue, green, red and are swapped, while any other depth is
    // read as one grey byte copied to all three channels.
    for (int u = 0; u < displayWidth; ++u) {
        const std::uint64_t k = static_cast<std::uint64_t>(u) * sx;
        if (k >= width) break;
        std::uint8_t* px = rgb + 3 * u;
        if (bits == 24) {
            px[0] = file[3 * k + 2];
            px[1] = file[3 * k + 1];
            px[2] = file[3 * k];
        } else {
            px[0] = px[1] = px[2] = file[k];
        }
    }
}

// Where the ".mrz" samples of band b of image row y start, and how far apart the
// samples of one band lie.
struct MrzBandRow {
    std::uint64_t offset;
    std::uint64_t stride;
};

// Interleave 0 puts all bands of a pixel together; otherwise each band holds a whole row in turn.
// With header 512, 100 columns and 3 bands, row 2 band 1 starts at 512 + 600 + 1 = 1113 with
// stride 3, or at 512 + 7 * 100 = 1212 with stride 1.
MrzBandRow LocateBandRow(const CImageInfo& info, std::uint32_t y, int b) {
    const std::uint64_t cols = static_cast<std::uint64_t>(info.m_cols);
    const std::uint64_t bands = static_cast<std::uint64_t>(info.m_bands);
    const std::uint64_t start = static_cast<std::uint64_t>(info.m_headerLength);
    if (info.m_interleave == 0) return {start + y * cols * bands + static_cast<std::uint64_t>(b), bands};
    return {start + (y * bands + static_cast<std::uint64_t>(b)) * cols, 1};
}

// A failed fstat gives 0, which the export's size check then refuses.
std::uint64_t FileSizeOf(std::FILE* f) {
    struct stat st {};
    return fstat(fileno(f), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// Why a ".mrz" cannot become a BMP: no pixel, a picture past the 32-bit sizes of its
// header, or a file shorter than its header promises.
std::string ExportRefusal(const CImageInfo& info, std::uint32_t rows, std::uint32_t cols, std::uint64_t fileBytes) {
    if (rows == 0 || cols == 0) return "its header gives " + std::to_string(rows) + " rows of " + std::to_string(cols) + " pixels";
    // A non-empty text from the size check explains a short file; only when it is empty is the 4
    // GB limit the reason.
    if (std::string cut = MrzSizeRefusal(info, fileBytes); !cut.empty()) return cut;
    return "a BMP picture of " + std::to_string(rows) + " rows of " + std::to_string(cols) +
           " pixels would exceed the 4 GB its header can give";
}

// Header and rows of the export, bottom row first, with the progress window shown.
bool WriteBmpRows(std::FILE* source, std::FILE* out, const CImageInfo& info, platform::IProgress& progress) {
    const auto rows = static_cast<std::uint32_t>(info.m_rows);
    const auto cols = static_cast<std::uint32_t>(info.m_cols);
    const auto header = FormatBmp24Header(cols, rows);
    // Padding that brings a row up to the BMP row stride: with 5 columns and rows padded to four
    // bytes, 15 bytes plus 1.
    const std::size_t pad = static_cast<std::size_t>(BmpRowStride(cols, 24) - 3ull * cols);
    std::vector<std::uint8_t> band[3], line(3ull * cols + pad, 0);
    const bool bip = info.m_interleave == 0;
    // Pixel-interleaved rows are read whole with all bands; otherwise each buffer holds one band's
    // row.
    for (auto& b : band) b.resize(bip ? static_cast<std::size_t>(cols) * info.m_bands : cols);

    progress.SetCaption("Exporting to BMP file....");
    progress.Create();
    progress.SetRange(0, static_cast<int>(rows));
    progress.SetPos(0);
    progress.SetStep(1);
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    // The loop stops at the first failed seek, read or write, and the progress window is still
    // closed afterwards.
    for (std::uint32_t i = 0; ok && i < rows; ++i) {
        platform::WaitCursor wait;
        // The first row written is the image's last, as BMP stores rows from the bottom up.
        const std::uint32_t y = rows - 1 - i;
        for (int b = 0; ok && b < 3; ++b) {
            const MrzBandRow at = LocateBandRow(info, y, bip ? 0 : b);
            ok = fseeko(source, static_cast<off_t>(at.offset), SEEK_SET) == 0 &&
                 std::fread(band[b].data(), 1, band[b].size(), source) == band[b].size();
            if (bip) break;  // one read holds all bands of the row
        }
        for (std::uint32_t x = 0; ok && x < cols; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int b = 2 - c;  // blue, green, red: bands 3, 2, 1
                // Takes band b of pixel x from whichever layout was read.
                line[3 * x + c] = bip ? band[0][static_cast<std::size_t>(x) * info.m_bands + b] : band[b][x];
            }
        }
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size();
        progress.StepIt();
    }
    progress.Hide();
    progress.DestroyWindow();
    return ok;
}

}  // namespace

std::int32_t CFileFormats::LoadBmp(const std::string& path) {
    if (path.empty()) return -1;
    CBmpFile bmp;
    // opened() separates a file that could not be opened from one whose header was refused by
    // status.
    const BmpStatus status = bmp.Open(path);
    if (!bmp.opened()) {
        platform::AfxMessageBox("Could not open file", platform::MB_OK, raster::ReadFailureDetail(path, bmp.problem()));
        return -1;
    }
    if (status != BmpStatus::Ok) {
        platform::AfxMessageBox(BmpStatusMessage(status), platform::MB_OK, path + ": " + bmp.problem());
        return -1;
    }
    CSkyloomDoc& doc = *m_pDoc;
    const BmpHeader& h = bmp.header();
    doc.m_display.cols = h.cols();
    doc.m_display.rows = h.rows();
    // Sets the display size and the step fields read below from the BMP's columns and rows.
    doc.ComputeDisplaySize();
    if (doc.m_displayWidth <= 0 || doc.m_displayHeight <= 0) {
        platform::AfxMessageBox("Irregular file");
        return -1;
    }
    doc.SetTitle(path);
    // No failure text: an allocation failure returns without a message.
    if (!AllocDisplayRows({})) return -1;

    std::vector<std::uint8_t> row(static_cast<std::size_t>(h.rowBytes()));
    const int sx = doc.m_display.stepX, sy = doc.m_display.stepY;
    platform::WaitCursor wait;
    // The bottom row lands in the last display row and the display fills upwards.
    for (int r = doc.m_displayHeight - 1; r >= 0; --r) {
        // With display height 100 and sy 2, display row 99 takes the stored bottom row and display
        // row 0 takes row 198; rows past the picture end the loop and stay unfilled.
        const std::uint64_t fromBottom = static_cast<std::uint64_t>(doc.m_displayHeight - 1 - r) * sy;
        if (fromBottom >= h.rows()) break;
        if (!bmp.ReadRowFromBottom(static_cast<std::uint32_t>(fromBottom), row.data())) {
            platform::AfxMessageBox("Irregular file", platform::MB_OK, raster::ReadFailureDetail(path, bmp.problem()));
            return -1;
        }
        FillDisplayRow(row.data(), h.bitsPerPixel, h.cols(), sx, doc.m_ppRgbRows[r], doc.m_displayWidth);
    }
    return 1;
}

std::int32_t CFileFormats::ExportBmp(const std::string& name) {
    const CImageInfo& info = m_pDoc->m_image[0];
    // Only 8-bit images in either interleave are accepted, and only their first three bands are
    // exported.
    if (info.m_dataType != MRZ_TYPE_UINT8 || (info.m_interleave != 0 && info.m_interleave != 1)) {
        platform::AfxMessageBox("Datatype not compatible");
        return -1;
    }
    char text[64];
    if (info.m_bands < 3) {
        std::snprintf(text, sizeof text, "Invalid No of bands : %d", info.m_bands);
        platform::AfxMessageBox(text);
        return -1;
    }
    const std::string& sourcePath = m_pDoc->m_strImagePath;
    errno = 0;
    FilePtr source(std::fopen(sourcePath.c_str(), "rb"));
    if (!source) {
        platform::AfxMessageBox("Could not open file", platform::MB_OK,
                                raster::OpenFailureDetail(sourcePath, errno));
        return -1;
    }
    const auto rows = static_cast<std::uint32_t>(std::max(info.m_rows, 0));
    const auto cols = static_cast<std::uint32_t>(std::max(info.m_cols, 0));
    const std::uint64_t stride = BmpRowStride(cols, 24);
    const std::uint64_t samples = static_cast<std::uint64_t>(rows) * cols * static_cast<std::uint64_t>(info.m_bands);
    // The picture's size fields are 32 bits; the source must hold every sample it claims.
    if (rows == 0 || cols == 0 || kBmpHeaderBytes + stride * rows > UINT32_MAX ||
        FileSizeOf(source.get()) < static_cast<std::uint64_t>(info.m_headerLength) + samples) {
        platform::AfxMessageBox("Irregular file", platform::MB_OK,
                                sourcePath + ": " + ExportRefusal(info, rows, cols, FileSizeOf(source.get())));
        return -1;
    }
    // An empty name writes "exp.bmp" in the current directory.
    const std::string outName = name.empty() ? "exp.bmp" : name;
    errno = 0;
    FilePtr out(std::fopen(outName.c_str(), "wb"));
    if (!out) {
        platform::AfxMessageBox("Could not open file", platform::MB_OK,
                                raster::WriteFailureDetail(outName, std::strerror(errno)));
        return -1;
    }
    errno = 0;
    const bool written = WriteBmpRows(source.get(), out.get(), info, *m_pProgress);
    // errno is taken before fclose, which could change it.
    int error = written ? 0 : errno;
    const bool closed = std::fclose(out.release()) == 0;
    // A close error replaces the error only when the rows were written.
    if (!closed && written) error = errno;
    if (!written || !closed) {
        platform::AfxMessageBox("Unable to Write to Disk", platform::MB_OK,
                                raster::WriteFailureDetail(outName, error, raster::TiffErrorCount()));
        return 1;
    }
    platform::AfxMessageBox(outName + " Prepared");
    return 1;
}

