// The GeoTIFF class's rectification and registration: source lines read through
// libtiff (strips or tiles, samples together or in planes) as whole lines with the
// samples of a pixel together; the output a new GeoTIFF written line by line.
#include "platform/core/Messages.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"
#include "raster/core/TiffWriting.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tessmark {
namespace {

void SetGeoreference(TIFF* out, const MapGrid& g, platform::CPoint origin) {
    double tie[6] = {0, 0, 0, g.upperLeftX + origin.x * g.pixelSizeX, g.upperLeftY - origin.y * g.pixelSizeY, 0};
    double scale[3] = {g.pixelSizeX, g.pixelSizeY, 0};
    TIFFSetField(out, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(out, TIFFTAG_GEOPIXELSCALE, 3, scale);
}

// The master's GeoKeys, when the master is a GeoTIFF that has them.
void CopyMasterKeys(const std::string& masterPath, GTIF* out) {
    if (masterPath.empty()) return;
    raster::TiffPtr master = raster::OpenTiff(masterPath, "r");
    if (!master) return;
    raster::GtifPtr keys = raster::NewGtif(master.get());
    if (keys) raster::CopyGeoKeys(keys.get(), out);
}

}  // namespace

// A source line is held whole, and the blocks its lines come from, asked in any order
// (a turned image), all within what reading one file may hold.
CTiffImages::SourceRefusal CTiffImages::RectifyRefusal() const {
    if (!m_layout.kind || !m_layout.UnitsFit(m_tif.get()))
        return {msg::kTiffDataType, raster::WalkRefusal(m_tif.get(), m_layout)};
    const std::uint64_t line = std::uint64_t(m_layout.cols) * m_layout.bands * raster::BytesOf(*m_layout.kind);
    if (line > raster::BlockBudget())
        return {msg::kTiffDataType,
                "one of its lines takes " + raster::OverBudgetText(line, "reading one file may hold")};
    if (ReadsByScanline()) return {};
    const raster::CTiffPlaneRows rows(m_tif.get(), {}, raster::ReadOrder::Any);
    if (rows.Usable()) return {};
    // Bands apart and tiles are rectified: only the memory they need refuses them.
    return {msg::kTiffRectifyError, rows.Problem()};
}

bool CTiffImages::SourceReadable() {
    if (!m_tif) {
        NotOpen(msg::kTiffOpen);
        return false;
    }
    const SourceRefusal refusal = RectifyRefusal();
    if (refusal.why.empty()) return true;
    platform::MessageBox(refusal.message, kAppTitle, platform::MB_OK, m_path + ": " + refusal.why);
    return false;
}

bool CTiffImages::ReadsByScanline() const {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_COMPRESSION, &compression);
    return !m_layout.tiled && !m_layout.Separate() && compression == COMPRESSION_NONE;
}

LineCache::Reader CTiffImages::LineReader() {
    auto striles = std::make_shared<raster::CTiffStriles>(m_tif.get());
    return [this, striles](int line, std::uint8_t* out) {
        return line >= 0 && std::uint32_t(line) < m_layout.rows && striles->ReadScanline(out, std::uint32_t(line), 0);
    };
}

int CTiffImages::BlockLines(std::size_t lineBytes) const {
    // A row of tiles decodes whole, and so does a compressed strip up to the line
    // asked for: read one such block at a time. Blocks too tall to hold are read in
    // parts that still leave the cache room for several; the reader keeps the strip or
    // the row of tiles they come from, so no part decodes it again.
    std::uint32_t lines = m_layout.tileLength;
    if (!m_layout.tiled) {
        lines = 1;
        TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_ROWSPERSTRIP, &lines);
    }
    lines = std::clamp<std::uint32_t>(lines, 1, std::max<std::uint32_t>(m_layout.rows, 1));
    const std::size_t most = std::max<std::size_t>(1, kLineCacheBytes / 4 / std::max<std::size_t>(lineBytes, 1));
    return int(std::min<std::size_t>(lines, most));
}

LineCache::BlockReader CTiffImages::BlockReader() {
    const std::size_t width = raster::BytesOf(*m_layout.kind);
    const std::size_t bands = m_layout.bands;
    // One reader for every block, told that blocks come in any order (a turned or
    // flipped image): it keeps the strip or row of tiles of each plane while its rows
    // are asked, so that no block is decoded from its start again for each slice of
    // it; a file whose blocks of every plane cannot all be kept is refused before any
    // work (RectifyRefusal), never halfway.
    auto rows = std::make_shared<raster::CTiffPlaneRows>(m_tif.get(), m_path, raster::ReadOrder::Any);
    auto plane = std::make_shared<std::vector<std::uint8_t>>(rows->RowBytes());
    return [this, rows, plane, width, bands](int first, int count, std::uint8_t* out) {
        if (first < 0 || count < 1 || std::uint32_t(first) >= m_layout.rows || !rows->Usable()) return false;
        const std::uint32_t from = std::uint32_t(first);
        const std::uint32_t to = std::min<std::uint32_t>(from + std::uint32_t(count), m_layout.rows);
        const std::size_t lineBytes = std::size_t(m_layout.cols) * bands * width;
        if (!m_layout.Separate()) {
            for (std::uint32_t r = from; r < to; ++r)
                if (!rows->Read(0, r, out + std::size_t(r - from) * lineBytes)) return false;
            return true;
        }
        for (int p = 0; p < m_layout.Planes(); ++p)
            for (std::uint32_t r = from; r < to; ++r) {
                if (!rows->Read(p, r, plane->data())) return false;
                std::uint8_t* line = out + std::size_t(r - from) * lineBytes;
                for (std::size_t c = 0; c < m_layout.cols; ++c)
                    std::memcpy(line + (c * bands + std::size_t(p)) * width, plane->data() + c * width, width);
            }
        return true;
    };
}

bool CTiffImages::Rectify(int rows, int cols) {
    if (m_outputPath.empty()) return false;
    if (!SourceReadable()) {
        m_progress.DestroyWindow();
        return false;
    }
    const SourceMapping map(Polynomial::Inverse(m_state), m_tiffRows, m_tiffCols);
    RegisterSource source;
    RegistrationSource(source);
    const CachePlan plan = PlanSourceCache(source, map, RectifyGrid(m_outputOrigin, rows, cols));
    if (!plan.Fits()) {
        platform::MessageBox(msg::kTiffRectifyError, kAppTitle, platform::MB_OK, m_path + ": " + plan.Problem());
        m_progress.DestroyWindow();
        return false;
    }
    raster::CSafeOutput safe(m_outputPath);
    const unsigned openErrors = raster::TiffErrorCount();
    const std::uint64_t bytes = raster::ImageBytes(std::uint32_t(cols), std::uint32_t(rows), m_layout.bands, m_layout.bits);
    raster::TiffPtr out = safe.IsOpen() ? raster::OpenTiff(safe.WritePath(), raster::TiffWriteMode(bytes)) : nullptr;
    if (!out) {
        const std::string why = safe.IsOpen() ? "the file cannot be written" : safe.Error();
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             raster::TiffFailureDetail(m_outputPath, openErrors, why.empty() ? "the folder cannot be written" : why));
        m_progress.DestroyWindow();
        return false;
    }
    m_progress.m_percent = 0;
    raster::GtifPtr keys = raster::NewGtif(out.get());
    if (!keys) {
        platform::MessageBox(msg::kTiffGtifNew, kAppTitle);
        m_progress.DestroyWindow();
        return false;
    }
    const int width = raster::BytesOf(*m_layout.kind);
    TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, std::uint32_t(cols));
    TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, std::uint32_t(rows));
    TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, m_layout.bits);
    TIFFSetField(out.get(), TIFFTAG_SAMPLESPERPIXEL, m_layout.bands);
    TIFFSetField(out.get(), TIFFTAG_SAMPLEFORMAT, m_layout.format);
    TIFFSetField(out.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // The bands after the first are plain extra samples of a grey image.
    raster::SetExtraSamples(out.get(), PHOTOMETRIC_MINISBLACK, m_layout.bands);
    TIFFSetField(out.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    raster::SetBoundedRowsPerStrip(out.get());
    if (m_masterGrid.known) {
        SetGeoreference(out.get(), m_masterGrid, m_outputOrigin);
        CopyMasterKeys(m_masterGrid.geoTiffPath, keys.get());
    }
    LineCache cache = SourceCache(source, plan.Budget());
    const RectifyJob job{map, cache, LineLayout::ByPixel(m_layout.bands), LineLayout::ByPixel(m_layout.bands), width,
                         m_layout.bands, rows, cols, m_outputOrigin, std::size_t(cols) * m_layout.bands * width};
    const unsigned errors = raster::TiffErrorCount();
    raster::CTiffRowWriter writer(out.get(), std::size_t(m_layout.bands) * width);
    bool written = true;
    errno = 0;
    bool ok = RunInverseMapping(*this, job, [&](int i, const std::uint8_t* bytes) {
        return written = writer.Write(std::uint32_t(i), bytes);
    });
    int error = errno;  // the reason of a failed write, before the flush sets its own
    // The loop ends at the first line that fails: a source line it could not read, or
    // an output line it could not write.
    const bool readFailed = !ok && written;
    ok = raster::FlushGeoTiff(out.get(), keys.get()) && ok;
    if (error == 0) error = errno;
    keys.reset();
    out.reset();
    ok = ok && raster::TiffErrorCount() == errors && safe.Commit();
    if (!ok) {
        // Beside the old text: the source and why it could not be read, or the output
        // and why (the system's reason, libtiff's, or the move into place).
        const std::string why =
            !safe.Error().empty() ? safe.Error() : raster::WriteFailureReason(m_outputPath, error, errors);
        const std::string detail = readFailed ? raster::TiffFailureDetail(m_path, errors, "a line of it could not be read")
                                              : raster::WriteFailureDetail(m_outputPath, why);
        platform::MessageBox(msg::kTiffRectifyError, kAppTitle, platform::MB_OK, detail);
    }
    m_progress.DestroyWindow();
    return ok;
}

bool CTiffImages::RegisterImage(int rows, int cols, int x0, int y0) {
    if (!SourceReadable()) {
        m_progress.DestroyWindow();
        return false;
    }
    RegisterSource s;
    RegistrationSource(s);
    return RegisterInto(*this, s, rows, cols, x0, y0);
}

bool CTiffImages::RegistrationSource(RegisterSource& s) {
    // The reads of a rectification are a step of their own.
    EndStep();
    if (!m_tif || !RectifyRefusal().why.empty()) return false;
    const int width = raster::BytesOf(*m_layout.kind);
    s.bands = m_layout.bands;
    s.sampleBytes = width;
    s.in = LineLayout::ByPixel(m_layout.bands);
    s.lineBytes = std::size_t(m_tiffCols) * m_layout.bands * width;
    if (ReadsByScanline()) {
        s.reader = LineReader();
    } else {
        s.blockReader = BlockReader();
        s.blockLines = BlockLines(s.lineBytes);
        s.lines = m_tiffRows;
    }
    s.askBands = true;
    s.failure = msg::kTiffRectifyError;
    s.rectifyFailure = msg::kTiffRectifyError;
    s.readFailure = [this, errors = raster::TiffErrorCount()] {
        return raster::TiffFailureDetail(m_path, errors, "a line of it could not be read");
    };
    return true;
}

}  // namespace tessmark
