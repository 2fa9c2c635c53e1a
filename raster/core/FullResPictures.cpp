// The picture readers of a full-resolution window: uncompressed BMP and JPEG. Both
// write display bytes only. BMP rows are stored bottom row first; the window counts
// rows from the top, as every other reader does, so display row j holds image row
// top + j and a click in the window names the same pixel as one in the overview.
#include "FullResReaders.h"
#include "FullResReadersImpl.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/BmpCodec.h"
#include "raster/core/JpegReader.h"
#include "raster/core/TiffHandles.h"

#include <cstdio>
#include <vector>

namespace fullres {

// Refusals come in this order: a file that does not open, then a target without rows, then a
// header the codec flagged, each with its own message; only after these is the window checked
// against the image's columns and rows.
int ReadBmp(const Source& src, Target& dst) {
    if (src.path.empty()) return detail::Refuse("Could not open file");
    CBmpFile bmp;
    const BmpStatus status = bmp.Open(src.path);
    if (!bmp.opened()) return detail::Refuse("Could not open file", raster::ReadFailureDetail(src.path, bmp.problem()));
    if (dst.size <= 0) return detail::Refuse("Irregular file");
    if (status != BmpStatus::Ok) return detail::Refuse(BmpStatusMessage(status).c_str(), src.path + ": " + bmp.problem());

    const BmpHeader& h = bmp.header();
    const int rows = static_cast<int>(h.rows());
    if (!detail::TargetFits(dst, static_cast<int>(h.cols()), rows)) return detail::Refuse("Irregular file");

    std::vector<std::uint8_t> line(static_cast<std::size_t>(h.rowBytes()));
    const bool rgb = h.bitsPerPixel == 24;
    for (int j = 0; j < WindowRows(dst); ++j) {
        platform::WaitCursor wait;
        // BMP keeps the bottom row first, so image row top + j is counted from the bottom: with
        // 100 rows, top 10 and j 0 this asks for row 89 from the bottom.
        const int fromBottom = rows - 1 - (dst.window.top + j);
        if (!bmp.ReadRowFromBottom(static_cast<std::uint32_t>(fromBottom), line.data()))
            return detail::Refuse("Irregular file", raster::ReadFailureDetail(src.path, bmp.problem()));
        std::uint8_t* out = dst.rgbRows[j];
        for (int i = 0; i < WindowCols(dst); ++i) {
            const std::size_t c = static_cast<std::size_t>(dst.window.left + i);
            if (rgb) {
                // 24-bit pixels are stored blue, green, red; the bytes are reversed here into red,
                // green, blue.
                out[3 * i] = line[3 * c + 2];
                out[3 * i + 1] = line[3 * c + 1];
                out[3 * i + 2] = line[3 * c];
            } else {
                // Any other depth takes one byte per column and repeats it in all three channels
                // as grey.
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = line[c];
            }
        }
    }
    return 1;
}

namespace {

// Frees the reader on every return, refusals included.
struct JpegSession {
    CJpegReader reader;
    ~JpegSession() { reader.Free(); }
};

// The row number and the window size, then the failure itself with the file and why.
int RowFailure(int j, int size, const std::string& detail) {
    char text[32];
    // The two numbers run together with nothing between them: j 3 and size 512 show as 3512.
    std::snprintf(text, sizeof text, "%d%d", j, size);
    platform::AfxMessageBox(text);
    return detail::Refuse("Error reading Bits!", detail);
}

}  // namespace

int ReadJpeg(const Source& src, Target& dst) {
    JpegSession session;
    CJpegReader& jpg = session.reader;
    if (jpg.Init() != JPEG_OK) return detail::Refuse("Erro in Opening jpg file");
    jpg.jpgFile = src.path;
    // The parameters read here supply the channel count, width and height that the checks below
    // use.
    if (const int rc = jpg.Read(JpegIo::ReadParams); rc != JPEG_OK)
        return detail::Refuse("Error Runtime jpg", raster::JpegFailureDetail(jpg, rc));
    if (jpg.jpgChannels != 1 && jpg.jpgChannels != 3) return detail::Refuse("JPEG version not supported");
    // An empty column range is refused too, as the line buffer would then have no bytes.
    if (!detail::TargetFits(dst, jpg.jpgWidth, jpg.jpgHeight) || WindowCols(dst) == 0)
        return detail::Refuse("Error in Memory allocation :  1006");

    const int channels = jpg.jpgChannels;
    const int cols = WindowCols(dst);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(cols) * channels);
    // The decoder writes into the line buffer as a one-row image of the window's width, unpadded,
    // with the file's own channel count.
    jpg.dibBytes = line.data();
    jpg.dibSize = line.size();
    jpg.dibWidth = cols;
    jpg.dibHeight = 1;
    jpg.dibPadBytes = 0;
    jpg.dibChannels = channels;
    jpg.dibColor = channels == 3 ? JPEG_COLOR_RGB : JPEG_COLOR_GRAY;
    for (int j = 0; j < WindowRows(dst); ++j) {
        platform::WaitCursor wait;
        // A region of exactly one row: left 100, top 40, 256 columns and j 2 give {100, 42, 356,
        // 43}.
        jpg.roi = {dst.window.left, dst.window.top + j, dst.window.left + cols, dst.window.top + j + 1};
        // Only JPEG_ROI_OK counts as success here, where the parameter read needs JPEG_OK.
        if (const int rc = jpg.Read(JpegIo::ReadRoi); rc != JPEG_ROI_OK)
            return RowFailure(j, dst.size, raster::JpegFailureDetail(jpg, rc));
        std::uint8_t* out = dst.rgbRows[j];
        for (int i = 0; i < cols; ++i) {
            if (channels == 3) {
                // The region already starts at window.left, so the line is indexed from 0, unlike
                // the BMP row.
                out[3 * i] = line[3 * i];
                out[3 * i + 1] = line[3 * i + 1];
                out[3 * i + 2] = line[3 * i + 2];
            } else {
                out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = line[i];
            }
        }
    }
    return 1;
}

}  // namespace fullres
