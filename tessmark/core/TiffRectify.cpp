// The GeoTIFF class's rectification and registration: source lines read through
// libtiff (strips or tiles, samples together or in planes) as whole lines with the
// samples of a pixel together; the output a new GeoTIFF written line by line.
#include "platform/core/Messages.h"
#include "raster/core/GeoKeyCopy.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <cstring>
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

// A source line is held whole; lines beyond this are no image the program can show.
constexpr std::uint64_t kMaxLineBytes = 512ull << 20;

bool CTiffImages::CanRectify() const {
    return m_tif && m_layout.kind && m_layout.UnitsFit(m_tif.get()) &&
           std::uint64_t(m_layout.cols) * m_layout.bands * raster::BytesOf(*m_layout.kind) <= kMaxLineBytes;
}

LineCache::Reader CTiffImages::LineReader() {
    const std::size_t width = raster::BytesOf(*m_layout.kind);
    const std::size_t bands = m_layout.bands;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_COMPRESSION, &compression);
    if (!m_layout.tiled && !m_layout.Separate() && compression == COMPRESSION_NONE)
        return [this](int line, std::uint8_t* out) {
            return line >= 0 && std::uint32_t(line) < m_layout.rows && TIFFReadScanline(m_tif.get(), out, std::uint32_t(line), 0) >= 0;
        };
    return [this, width, bands](int line, std::uint8_t* out) {
        if (line < 0 || std::uint32_t(line) >= m_layout.rows) return false;
        const bool separate = m_layout.Separate();
        const auto result = raster::VisitTiffRows(
            m_tif.get(), m_layout, [line](std::uint32_t r) { return r == std::uint32_t(line); },
            [&](int plane, std::uint32_t, const std::uint8_t* samples) {
                if (!separate) {
                    std::memcpy(out, samples, std::size_t(m_layout.cols) * bands * width);
                    return true;
                }
                for (std::size_t c = 0; c < m_layout.cols; ++c)
                    std::memcpy(out + (c * bands + std::size_t(plane)) * width, samples + c * width, width);
                return true;
            },
            true);
        return result == raster::RowsResult::Done;
    };
}

bool CTiffImages::Rectify(int rows, int cols) {
    if (m_outputPath.empty()) return false;
    if (!CanRectify()) {
        RefuseSource();
        m_progress.DestroyWindow();
        return false;
    }
    raster::CSafeOutput safe(m_outputPath);
    const unsigned openErrors = raster::TiffErrorCount();
    raster::TiffPtr out = safe.IsOpen() ? raster::OpenTiff(safe.WritePath(), "w") : nullptr;
    if (!out) {
        const std::string why = safe.IsOpen() ? "the file cannot be written" : safe.Error();
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             TiffFailureDetail(m_outputPath, openErrors, why.empty() ? "the folder cannot be written" : why));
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
    if (m_layout.bands > 1) {
        // The bands after the first are plain extra samples of a grey image.
        const std::vector<std::uint16_t> extra(m_layout.bands - 1u, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(out.get(), TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
    }
    TIFFSetField(out.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out.get(), 0));
    if (m_masterGrid.known) {
        SetGeoreference(out.get(), m_masterGrid, m_outputOrigin);
        CopyMasterKeys(m_masterGrid.geoTiffPath, keys.get());
    }
    const SourceMapping map(Polynomial::Inverse(m_state), Rounding::Nearest, m_tiffRows, m_tiffCols);
    LineCache cache(std::size_t(m_tiffCols) * m_layout.bands * width, kLineCacheBytes, LineReader());
    const RectifyJob job{map, cache, LineLayout::ByPixel(m_layout.bands), LineLayout::ByPixel(m_layout.bands), width,
                         m_layout.bands, rows, cols, m_outputOrigin, std::size_t(cols) * m_layout.bands * width};
    const unsigned errors = raster::TiffErrorCount();
    bool ok = RunInverseMapping(*this, job, [&](int i, const std::uint8_t* bytes) {
        return TIFFWriteScanline(out.get(), const_cast<std::uint8_t*>(bytes), std::uint32_t(i), 0) >= 0;
    });
    ok = raster::FlushGeoTiff(out.get(), keys.get()) && ok;
    keys.reset();
    out.reset();
    ok = ok && raster::TiffErrorCount() == errors && safe.Commit();
    if (!ok) platform::MessageBox(msg::kTiffRectifyError, kAppTitle);
    m_progress.DestroyWindow();
    return ok;
}

void CTiffImages::RefuseSource() const {
    if (m_tif) platform::MessageBox(msg::kTiffDataType, kAppTitle);
    else NotOpen(msg::kTiffOpen);
}

bool CTiffImages::RegisterImage(int rows, int cols, int x0, int y0) {
    if (!CanRectify()) {
        RefuseSource();
        m_progress.DestroyWindow();
        return false;
    }
    RegisterSource s;
    RegistrationSource(s);
    return RegisterInto(*this, s, rows, cols, x0, y0);
}

bool CTiffImages::RegistrationSource(RegisterSource& s) {
    if (!CanRectify()) return false;
    const int width = raster::BytesOf(*m_layout.kind);
    s.bands = m_layout.bands;
    s.sampleBytes = width;
    s.in = LineLayout::ByPixel(m_layout.bands);
    s.lineBytes = std::size_t(m_tiffCols) * m_layout.bands * width;
    s.reader = LineReader();
    s.rounding = Rounding::Nearest;
    s.askBands = true;
    s.failure = msg::kTiffRectifyError;
    return true;
}

}  // namespace tessmark
