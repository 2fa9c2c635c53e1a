/*
 * Reads a single image line of a GeoTIFF into a float array and shapes it into chart tables.
 * ReadLine checks the path, then opens the TIFF and its GeoTIFF keys. ReadOpened then validates
 * the layout and the buffer sizes, and decodes only the requested row through
 * raster::VisitTiffRows while a progress window shows. Each plane's samples are scattered into
 * cols x bands order. DepthChart and LineChart read that array and need a Line filled by a read
 * that returned ReadStatus::Read.
 */
#include "ProfileRead.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <cstdio>
#include <new>

namespace depth {

namespace {

// A work buffer past this is refused before it is allocated.
constexpr std::uint64_t kMaxBufferBytes = std::uint64_t(1) << 30;

std::string Printf(const char* format, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // A path that is missing, a directory or a device fails here before any TIFF open is tried.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Stored bytes of the strips or tiles of every plane that hold line y.
std::uint64_t StoredBytesOfLine(TIFF* tif, const raster::TiffLayout& l, std::uint32_t y) {
    std::uint64_t bytes = 0;
    for (int p = 0; p < l.Planes(); ++p) {
        const auto plane = static_cast<std::uint16_t>(p);
        if (!l.tiled) {
            // With strips, one strip per plane holds line y.
            bytes += TIFFGetStrileByteCount(tif, TIFFComputeStrip(tif, y, plane));
            continue;
        }
        // With tiles, every tile crossing line y is counted across the width. For example, 1000
        // columns with tileWidth 256 give 4 tiles per plane.
        for (std::uint32_t x0 = 0; x0 < l.cols; x0 += l.tileWidth)
            bytes += TIFFGetStrileByteCount(tif, TIFFComputeTile(tif, x0, y, 0, plane));
    }
    return bytes;
}

bool BuffersFit(const raster::TiffLayout& l) {
    // Each size assumes 4 bytes a sample. line is the float result, walk is one decoded band of
    // tileLength rows (one row for strips), and tile is one whole tile. For example, 20000 columns
    // by 8 bands give a 640000-byte line.
    const std::uint64_t line = std::uint64_t(l.cols) * l.bands * 4;
    const std::uint64_t tileRows = l.tiled ? l.tileLength : 1;
    const std::uint64_t walk = std::uint64_t(l.cols) * (l.Separate() ? 1 : l.bands) * 4 * tileRows;
    const std::uint64_t tile = l.tiled ? std::uint64_t(l.tileWidth) * l.tileLength * l.bands * 4 : 0;
    return line <= kMaxBufferBytes && walk <= kMaxBufferBytes && tile <= kMaxBufferBytes;
}

ReadStatus Fail(const char* message, const std::string& detail = {}) {
    platform::AfxMessageBox(message, platform::MB_OK, detail);
    return ReadStatus::Failed;
}

ReadStatus ReadOpened(TIFF* tif, int x, int y, Line& line, platform::IProgress& progress) {
    const raster::TiffLayout l = raster::TiffLayout::Read(tif);
    // The file's sample type is not one the reader handles.
    if (!l.kind) return Fail("Not Supported");
    if (l.cols < 1 || l.rows < 1 || l.bands < 1) return Fail("Irregular file size or format");
    // Checked before any allocation or progress window. The caller gets Outside and nothing is
    // shown.
    if (x < 0 || y < 0 || std::uint32_t(x) >= l.cols || std::uint32_t(y) >= l.rows) return ReadStatus::Outside;
    if (!l.UnitsFit(tif) || !BuffersFit(l)) return Fail("Error : Corrupt File / Memory Allocation");
    // Zero-filled, so any slot the visitor does not write stays 0.
    std::vector<float> values(std::size_t(l.cols) * l.bands, 0.0f);
    progress.SetCaption("Progress Monitor");
    progress.Create();
    progress.SetStatus("Profiling Data ....");
    // One step for each plane the visitor delivers.
    progress.SetRange(0, l.Planes());
    progress.SetStep(1);
    progress.Show();
    platform::WaitCursor wait;
    const auto row = static_cast<std::uint32_t>(y);
    // The TIFF error count taken before the read, handed to the failure detail together with the
    // row.
    const unsigned errors = raster::TiffErrorCount();
    const raster::RowsResult result = raster::WithSampleType(*l.kind, [&](auto tag) {
        using T = decltype(tag);
        return raster::VisitTiffRows(
            tif, l, raster::RowSpan{row, row + 1}, nullptr,
            [&](int plane, std::uint32_t, const std::uint8_t* samples) {
                // Separate planes carry one sample per pixel, written at slot plane of each
                // column. Contiguous data carries every band, and plane is not used. For example,
                // with 3 bands, band 1 of column 2 lands at index 7.
                const int inRow = l.Separate() ? 1 : l.bands;
                for (std::uint32_t c = 0; c < l.cols; ++c)
                    for (int b = 0; b < inRow; ++b)
                        values[std::size_t(c) * l.bands + (l.Separate() ? plane : b)] =
                            static_cast<float>(raster::LoadSample<T>(samples, std::size_t(c) * inRow + b));
                progress.StepIt();
                return true;
            },
            true);
    });
    progress.Hide();
    progress.DestroyWindow();
    if (result != raster::RowsResult::Done) {
        // y+1 gives the 1-based line number used in the message.
        const std::string otherwise = "line " + std::to_string(y + 1) + " cannot be read";
        return Fail("Error : Corrupt File / Memory Allocation",
                    raster::TiffFailureDetail(TIFFFileName(tif), errors, otherwise));
    }
    line.bands = l.bands;
    line.cols = int(l.cols);
    line.rows = int(l.rows);
    line.values = std::move(values);
    // Taken from the file's strip or tile byte counts once the read has succeeded.
    line.bytesRead = StoredBytesOfLine(tif, l, row);
    return ReadStatus::Read;
}

}  // namespace

ReadStatus ReadLine(const std::string& path, int x, int y, Line& line, platform::IProgress& progress) {
    const char* openFailed = "Unable Opening Geotiff File : \r\n Check for permission\n";
    const unsigned errors = raster::TiffErrorCount();
    // A non-regular path gets the same open-failure message as a failed open.
    if (!IsRegularFile(path)) return Fail(openFailed, raster::TiffOpenFailureDetail(path, errors));
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return Fail(openFailed, raster::TiffOpenFailureDetail(path, errors));
    std::string keysDropped;  // the opening said so already
    // Missing keys are tolerated; only failing to create the handle stops the read.
    raster::GtifPtr gtif = raster::NewGtifOrNoKeys(tif.get(), keysDropped);
    if (!gtif) return Fail("failed in GTIFNew\n");
    try {
        return ReadOpened(tif.get(), x, y, line, progress);
    } catch (const std::bad_alloc&) {
        return Fail("Error : Corrupt File / Memory Allocation");
    }
}

Chart DepthChart(const Line& line, int x, int y) {
    Chart chart;
    chart.title = " SPECTRAL DATA PROFILE ";
    chart.info = Printf("       Point  X: %d              Y:  %d  ", x, y) + " Spectral Profile ";
    chart.seriesLabels = {"Depth Profile"};
    for (int b = 0; b < line.bands; ++b) {
        // Precondition: x lies in 0..cols-1. The value is band b of column x.
        chart.data.push_back({double(line.values[std::size_t(x) * line.bands + b])});
        chart.rowLabels.push_back("Band " + std::to_string(b + 1));
    }
    return chart;
}

Chart LineChart(const Line& line, int x, int y) {
    Chart chart;
    chart.title = " HORIZONTAL DATA PROFILE ";
    chart.info = Printf("       Point  X: %d              Y:  %d ", x, y) + " Line Profile ";
    for (int b = 0; b < line.bands; ++b) chart.seriesLabels.push_back("Band " + std::to_string(b + 1) + " ");
    // One chart row per column and one series per band; y appears only in the info text.
    chart.data.resize(line.cols);
    for (int c = 0; c < line.cols; ++c) {
        chart.data[c].resize(line.bands);
        for (int b = 0; b < line.bands; ++b) chart.data[c][b] = line.values[std::size_t(c) * line.bands + b];
        chart.rowLabels.push_back(std::to_string(c + 1) + " ");
    }
    return chart;
}

}  // namespace depth
