#include "GeoTiffFile.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffRows.h"

#include <geo_normalize.h>
#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kCannotOpen = "File Can't be open";
constexpr const char* kDegree = "\xC2\xB0";

void ShowError(const std::string& text) { platform::MessageBox(text, "Error", platform::MB_OK); }

bool IsReadableRegularFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// A pixel size in map units as a whole number: 0 (or none) counts as 1.
std::uint16_t WholePixelSize(double v) {
    const double t = std::trunc(v);
    if (!(t >= 1.0)) return 1;
    return t > 65535.0 ? 65535 : static_cast<std::uint16_t>(t);
}

double KeyDouble(GTIF* gtif, geokey_t key, double absent) {
    double v = 0.0;
    return GTIFKeyGetDOUBLE(gtif, key, &v, 0, 1) == 1 ? v : absent;
}

// Degrees and minutes, truncated toward zero, with the sign written once.
std::string DegreesMinutes(double value) {
    // A projection fed nonsense parameters gives nonsense; keep it printable.
    if (!std::isfinite(value)) value = 0.0;
    const double magnitude = std::min(std::fabs(value), 1e9);
    const auto d = static_cast<long long>(magnitude);
    const auto m = static_cast<long long>((magnitude - double(d)) * 60.0);
    const bool negative = value < 0.0 && (d != 0 || m != 0);
    return (negative ? "-" : "") + std::to_string(d) + kDegree + std::to_string(m) + "'";
}

}  // namespace

CGeoTiffFile::~CGeoTiffFile() { Close(); }

bool CGeoTiffFile::Refuse(const std::string& text) {
    ShowError(text);
    return false;
}

bool CGeoTiffFile::Open() {
    m_open = false;
    if (m_path.empty()) return Refuse("File Name is not valid");
    if (!IsReadableRegularFile(m_path)) return Refuse(kCannotOpen);
    raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    if (!tif || !gtif) return Refuse(kCannotOpen);
    // libtiff answers the TIFF default (1) for a file without the tag.
    std::uint16_t planar = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar)) return Refuse("File Type is not Specified");
    if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) {
        m_planarConfig = 0;
        return Refuse("File Type is not Proper");
    }
    m_planarConfig = planar;
    m_gtif.reset();
    m_tif = std::move(tif);
    m_gtif = std::move(gtif);
    m_open = true;
    return true;
}

void CGeoTiffFile::Close() {
    m_gtif.reset();
    m_tif.reset();
    m_planeHandles.clear();
    m_nextRow.clear();
    m_tileBands.clear();
    m_tile.clear();
    m_open = false;
    m_path.clear();
}

bool CGeoTiffFile::ReadHeader() {
    if (!m_open) return false;
    TIFF* tif = m_tif.get();
    if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_rows)) return Refuse("No of lines found NULL");
    std::uint16_t samples = 0;
    if (!TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) || samples == 0) samples = 1;
    // The chosen bands and the sample file count bands in one byte.
    if (samples > 255) return Refuse(std::to_string(samples) + " Bands are not supported in this module");
    m_samplesPerPixel = static_cast<std::uint8_t>(samples);
    m_planeCount = m_planarConfig == PLANARCONFIG_SEPARATE ? m_samplesPerPixel : 1;
    std::uint16_t bits = 0;
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) return Refuse("BitsPerPixel found NULL");
    if (bits != 8 && bits != 16) {
        char text[96];
        std::snprintf(text, sizeof text, "%d %s", bits, "Data type does not supported in this module");
        return Refuse(text);
    }
    m_bitsPerSample = static_cast<std::uint8_t>(bits);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_columns)) return Refuse("Pixel Per Line value found NULL");
    if (m_columns == 0) return Refuse("Pixels Per Line found NULL");
    // Packed or subsampled data would not fill whole samples per pixel.
    if (!raster::TiffLayout::Read(tif).UnitsFit(tif)) return Refuse("File Type is not Proper");
    m_photometric = 0;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &m_photometric);
    ReadGeoreference();
    ReadProjection();
    PrepareRows();
    return true;
}

void CGeoTiffFile::ReadGeoreference() {
    std::uint16_t count = 0;
    double* values = nullptr;
    m_originX = m_originY = 0.0;
    if (TIFFGetField(m_tif.get(), TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count >= 6) {
        m_originX = values[3];
        m_originY = values[4];
    }
    count = 0;
    values = nullptr;
    double sx = 0.0, sy = 0.0;
    if (TIFFGetField(m_tif.get(), TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count >= 2) {
        sx = values[0];
        sy = values[1];
    }
    m_pixelSizeX = WholePixelSize(sx);
    m_pixelSizeY = WholePixelSize(sy);
}

void CGeoTiffFile::ReadProjection() {
    GTIF* gtif = m_gtif.get();
    m_falseEasting = KeyDouble(gtif, ProjFalseEastingGeoKey, -1.0);
    m_falseNorthing = KeyDouble(gtif, ProjFalseNorthingGeoKey, -1.0);
    std::uint16_t transform = 0;
    GTIFKeyGetSHORT(gtif, ProjCoordTransGeoKey, &transform, 0, 1);
    m_isLambert = transform == CT_LambertConfConic_2SP;
    m_isMercator = transform == CT_TransverseMercator;
    // Fresh objects: a projection keeps its constants from its first conversion.
    m_lambert = Lambert();
    m_mercator = TMercator();
    if (m_isLambert) {
        m_lambert.m_stdParallel1 = KeyDouble(gtif, ProjStdParallel1GeoKey, 0.0);
        m_lambert.m_stdParallel2 = KeyDouble(gtif, ProjStdParallel2GeoKey, 0.0);
        m_lambert.m_centralParallel = KeyDouble(gtif, ProjFalseOriginLatGeoKey, 0.0);
        m_lambert.m_centralMeridian = KeyDouble(gtif, ProjFalseOriginLongGeoKey, 0.0);
        m_lambert.SetFalseOrigin(m_falseEasting, m_falseNorthing);
    } else if (m_isMercator) {
        const double scale = KeyDouble(gtif, ProjScaleAtNatOriginGeoKey, 0.0);
        const double lat0 = KeyDouble(gtif, ProjNatOriginLatGeoKey, 0.0);
        const double lon0 = KeyDouble(gtif, ProjNatOriginLongGeoKey, 0.0);
        m_mercator.SetProParameters(lat0, lon0, scale, m_falseEasting, m_falseNorthing);
    }
}

void CGeoTiffFile::PrepareRows() {
    TIFF* tif = m_tif.get();
    const std::size_t bytes = m_bitsPerSample / 8;
    m_lineBytes = std::size_t(m_columns) * (m_planeCount > 1 ? 1 : m_samplesPerPixel) * bytes;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_compressed = compression != COMPRESSION_NONE;
    m_tiled = TIFFIsTiled(tif) != 0;
    m_planeHandles.clear();
    m_planeHandles.resize(m_planeCount);
    m_nextRow.assign(m_planeCount, UINT32_MAX);
    m_rowsPerStrip = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, m_rows);
    m_tileBands.assign(m_tiled ? m_planeCount : 0, TileBand{});
    m_tile.clear();
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
    }
}

std::size_t CGeoTiffFile::LineBytes() const { return m_lineBytes; }

TIFF* CGeoTiffFile::PlaneHandle(std::uint8_t plane) {
    if (plane == 0) return m_tif.get();
    raster::TiffPtr& handle = m_planeHandles[plane];
    if (!handle) handle = raster::OpenTiff(m_path, "r");
    return handle.get();
}

int CGeoTiffFile::ReadLine(void* buffer, std::uint32_t row) {
    if (!m_open || m_lineBytes == 0 || row >= m_rows || m_currentSample >= m_planeCount) return -1;
    if (m_tiled) return ReadTiledLine(buffer, row);
    if (m_compressed) return ReadStripLine(buffer, row);
    return TIFFReadScanline(m_tif.get(), buffer, row, m_currentSample) < 0 ? -1 : 1;
}

int CGeoTiffFile::ReadStripLine(void* buffer, std::uint32_t row) {
    const std::uint8_t plane = m_currentSample;
    TIFF* tif = PlaneHandle(plane);
    if (!tif) return -1;
    std::uint32_t& next = m_nextRow[plane];
    if (row != next) {
        // Decode from the strip's first row, or on from where the handle stands in it.
        const std::uint32_t start = row - row % m_rowsPerStrip;
        const std::uint32_t from = next != UINT32_MAX && next > start && next < row ? next : start;
        m_skipped.resize(m_lineBytes);
        for (std::uint32_t q = from; q < row; ++q)
            if (TIFFReadScanline(tif, m_skipped.data(), q, plane) < 0) {
                next = UINT32_MAX;
                return -1;
            }
    }
    const bool read = TIFFReadScanline(tif, buffer, row, plane) >= 0;
    next = read ? row + 1 : UINT32_MAX;
    return read ? 1 : -1;
}

int CGeoTiffFile::ReadTiledLine(void* buffer, std::uint32_t row) {
    TileBand& band = m_tileBands[m_currentSample];
    if (band.firstRow == UINT32_MAX || row < band.firstRow || row - band.firstRow >= m_tileLength) {
        const std::size_t pixelBytes = m_lineBytes / m_columns;
        const std::size_t tileRowBytes = std::size_t(m_tileWidth) * pixelBytes;
        m_tile.resize(std::size_t(TIFFTileSize64(m_tif.get())));
        band.rows.assign(m_lineBytes * m_tileLength, 0);
        band.firstRow = UINT32_MAX;
        const std::uint32_t y0 = row - row % m_tileLength;
        const std::uint32_t height = std::min(m_tileLength, m_rows - y0);
        for (std::uint32_t x0 = 0; x0 < m_columns; x0 += m_tileWidth) {
            if (TIFFReadTile(m_tif.get(), m_tile.data(), x0, y0, 0, m_currentSample) < 0) return -1;
            const std::size_t width = std::min(m_tileWidth, m_columns - x0) * pixelBytes;
            for (std::uint32_t j = 0; j < height; ++j)
                std::memcpy(band.rows.data() + j * m_lineBytes + x0 * pixelBytes, m_tile.data() + j * tileRowBytes,
                            width);
        }
        band.firstRow = y0;
    }
    std::memcpy(buffer, band.rows.data() + std::size_t(row - band.firstRow) * m_lineBytes, m_lineBytes);
    return 1;
}

int CGeoTiffFile::GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const {
    if (!m_tif) return 0;
    return TIFFGetField(m_tif.get(), TIFFTAG_COLORMAP, red, green, blue);
}

bool CGeoTiffFile::CreateForWrite() {
    m_tif = raster::OpenTiff(m_path, "w");
    m_gtif = raster::NewGtif(m_tif.get());
    if (m_tif && m_gtif) return true;
    m_gtif.reset();
    m_tif.reset();
    return Refuse(kCannotOpen);
}

namespace {

// Keys the palette output takes from its source, by type.
constexpr geokey_t kShortKeys[] = {GTModelTypeGeoKey,       GTRasterTypeGeoKey,      GeographicTypeGeoKey,
                                   GeogAngularUnitsGeoKey,  GeogLinearUnitsGeoKey,   ProjLinearUnitsGeoKey,
                                   ProjectedCSTypeGeoKey,   ProjectionGeoKey,        GeogGeodeticDatumGeoKey,
                                   GeogEllipsoidGeoKey,     ProjCoordTransGeoKey};
constexpr geokey_t kDoubleKeys[] = {GeogSemiMajorAxisGeoKey, GeogSemiMinorAxisGeoKey};
constexpr geokey_t kLambertKeys[] = {ProjStdParallel1GeoKey, ProjStdParallel2GeoKey, ProjFalseOriginLatGeoKey,
                                     ProjFalseOriginLongGeoKey};
constexpr geokey_t kMercatorKeys[] = {ProjScaleAtNatOriginGeoKey, ProjNatOriginLatGeoKey, ProjNatOriginLongGeoKey};
constexpr geokey_t kFalseOriginKeys[] = {ProjFalseOriginEastingGeoKey, ProjFalseOriginNorthingGeoKey,
                                         ProjFalseEastingGeoKey, ProjFalseNorthingGeoKey};

void CopyDoubleKey(GTIF* from, GTIF* to, geokey_t key) {
    double v = 0.0;
    if (GTIFKeyGetDOUBLE(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_DOUBLE, 1, v);
}

void CopyKeys(GTIF* from, GTIF* to) {
    for (geokey_t key : kFalseOriginKeys) GTIFKeySet(to, key, TYPE_DOUBLE, 1, 1000000.0);
    for (geokey_t key : kShortKeys) {
        unsigned short v = 0;
        if (GTIFKeyGetSHORT(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_SHORT, 1, int(v));
    }
    for (geokey_t key : kDoubleKeys) CopyDoubleKey(from, to, key);
    char citation[31] = {};
    if (GTIFKeyGetASCII(from, GTCitationGeoKey, citation, sizeof citation) > 0)
        GTIFKeySet(to, GTCitationGeoKey, TYPE_ASCII, 0, citation);
    unsigned short transform = 0;
    GTIFKeyGetSHORT(from, ProjCoordTransGeoKey, &transform, 0, 1);
    if (transform == CT_LambertConfConic_2SP)
        for (geokey_t key : kLambertKeys) CopyDoubleKey(from, to, key);
    if (transform == CT_TransverseMercator)
        for (geokey_t key : kMercatorKeys) CopyDoubleKey(from, to, key);
}

void CopyGeoreference(TIFF* from, TIFF* to) {
    std::uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(from, TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count > 0)
        TIFFSetField(to, TIFFTAG_GEOTIEPOINTS, count, values);
    count = 0;
    values = nullptr;
    double scale[3] = {1.0, 1.0, 0.0};
    if (TIFFGetField(from, TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count > 0) {
        std::vector<double> copy(values, values + count);
        for (std::size_t i = 0; i < 2 && i < copy.size(); ++i)
            if (copy[i] == 0.0) copy[i] = 1.0;
        TIFFSetField(to, TIFFTAG_GEOPIXELSCALE, count, copy.data());
    } else {
        TIFFSetField(to, TIFFTAG_GEOPIXELSCALE, 3, scale);
    }
}

}  // namespace

void CGeoTiffFile::CopyHeaderFrom(const CGeoTiffFile& source) {
    TIFF* tif = m_tif.get();
    if (!tif || !source.m_tif || !source.m_gtif) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, source.m_columns);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, source.m_rows);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    m_columns = source.m_columns;
    m_rows = source.m_rows;
    CopyKeys(source.m_gtif.get(), m_gtif.get());
    CopyGeoreference(source.m_tif.get(), tif);
}

void CGeoTiffFile::SetColorMap(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue) {
    if (m_tif) TIFFSetField(m_tif.get(), TIFFTAG_COLORMAP, red, green, blue);
}

int CGeoTiffFile::WriteLine(const void* buffer, std::uint32_t row) {
    if (!m_tif) return -1;
    return TIFFWriteScanline(m_tif.get(), const_cast<void*>(buffer), row, 0) < 0 ? -1 : 1;
}

bool CGeoTiffFile::CloseWrite() {
    if (!m_tif) return false;
    const bool ok = raster::FlushGeoTiff(m_tif.get(), m_gtif.get());
    m_gtif.reset();
    m_tif.reset();
    return ok;
}

std::string PositionText(double lat, double lon, std::uint16_t pixelSizeX, std::uint16_t pixelSizeY, double x,
                         double y, long long rasterX, long long rasterY) {
    char text[512];
    std::snprintf(text, sizeof text, "%s%s %s%s %s%d%s %d %s%.3lf%s %s%.3lf%s  Raster:%lld %lld", "Lat:",
                  DegreesMinutes(lat).c_str(), " Long:", DegreesMinutes(lon).c_str(), " Pixel Size:", pixelSizeX, " ",
                  pixelSizeY, "  X:", x, "E", "  Y:", y, "N  ", rasterX, rasterY);
    return text;
}

void CGeoTiffFile::ToGeographic(double x, double y, double* lat, double* lon) {
    *lat = *lon = 0.0;
    if (m_isLambert) {
        m_lambert.ConvertToLL(lon, lat, x, y);
        *lon *= 180.0 / m_lambert.m_pi;
        *lat *= 180.0 / m_lambert.m_pi;
    } else if (m_isMercator) {
        m_mercator.ConvertToLL(x, y, lat, lon);
    }
}

void CGeoTiffFile::FormatPosition(std::uint32_t column, std::uint32_t row, std::uint8_t step) {
    const long long rasterX = static_cast<long long>(column) * step;
    const long long rasterY = static_cast<long long>(row) * step;
    const double x = m_originX + double(rasterX * m_pixelSizeX);
    const double y = m_originY - double(rasterY * m_pixelSizeY);
    double lat = 0.0, lon = 0.0;
    ToGeographic(x, y, &lat, &lon);
    m_positionText = PositionText(lat, lon, m_pixelSizeX, m_pixelSizeY, x, y, rasterX, rasterY);
}
