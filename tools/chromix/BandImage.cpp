#include "BandImage.h"

#include "platform/core/Messages.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffRows.h"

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
constexpr const char* kNotProper = "File Type is not Proper";

bool IsRegularFile(const std::string& path, std::uint64_t* size) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

// A whole number of map units for a pixel: 0 (or none) counts as 1.
std::int16_t WholePixelSize(double v) {
    const double t = std::trunc(v);
    if (!std::isfinite(t) || t == 0.0) return 1;
    return static_cast<std::int16_t>(std::clamp(t, -32768.0, 32767.0));
}

double KeyDouble(GTIF* gtif, geokey_t key, double absent) {
    double v = 0.0;
    return GTIFKeyGetDOUBLE(gtif, key, &v, 0, 1) == 1 ? v : absent;
}

// The decoded image cannot be larger than its file (uncompressed) or than any codec
// expands it; small images always pass, so a damaged file still gives what it holds.
// A few hundred bytes of tags never make the reader allocate or walk gigabytes.
bool BackedByFile(std::uint64_t imageBytes, std::uint64_t fileBytes, bool compressed) {
    constexpr std::uint64_t kSmall = 16u << 20;
    constexpr std::uint64_t kBestRatio = 4096;
    if (imageBytes <= kSmall) return true;
    return compressed ? imageBytes / kBestRatio <= fileBytes : imageBytes <= fileBytes;
}

// Keys every output takes from its source: SHORT codes, then the axes. The map units
// (3076) come along, or a user-defined projection would lose its metre.
constexpr geokey_t kShortKeys[] = {GTModelTypeGeoKey,       GTRasterTypeGeoKey,    GeographicTypeGeoKey,
                                   GeogAngularUnitsGeoKey,  GeogLinearUnitsGeoKey, ProjLinearUnitsGeoKey,
                                   ProjectedCSTypeGeoKey,   ProjectionGeoKey,      GeogGeodeticDatumGeoKey,
                                   GeogEllipsoidGeoKey};
constexpr geokey_t kAxisKeys[] = {GeogSemiMajorAxisGeoKey, GeogSemiMinorAxisGeoKey};
// The parameters of the two transformations the suite's programs know.
constexpr geokey_t kLambertKeys[] = {ProjStdParallel1GeoKey, ProjStdParallel2GeoKey, ProjFalseOriginLatGeoKey,
                                     ProjFalseOriginLongGeoKey};
constexpr geokey_t kMercatorKeys[] = {ProjScaleAtNatOriginGeoKey, ProjNatOriginLatGeoKey, ProjNatOriginLongGeoKey};

void CopyShortKey(GTIF* from, GTIF* to, geokey_t key) {
    unsigned short v = 0;
    if (GTIFKeyGetSHORT(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_SHORT, 1, int(v));
}

void CopyDoubleKey(GTIF* from, GTIF* to, geokey_t key) {
    double v = 0.0;
    if (GTIFKeyGetDOUBLE(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_DOUBLE, 1, v);
}

// The false origin is always written, -1 where the source has none; the false easting
// and northing follow it, so a source without them passes on the false origin.
void CopyFalseOrigin(GTIF* from, GTIF* to) {
    double easting = KeyDouble(from, ProjFalseOriginEastingGeoKey, -1.0);
    double northing = KeyDouble(from, ProjFalseOriginNorthingGeoKey, -1.0);
    GTIFKeySet(to, ProjFalseOriginEastingGeoKey, TYPE_DOUBLE, 1, easting);
    GTIFKeySet(to, ProjFalseOriginNorthingGeoKey, TYPE_DOUBLE, 1, northing);
    easting = KeyDouble(from, ProjFalseEastingGeoKey, easting);
    northing = KeyDouble(from, ProjFalseNorthingGeoKey, northing);
    GTIFKeySet(to, ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, easting);
    GTIFKeySet(to, ProjFalseNorthingGeoKey, TYPE_DOUBLE, 1, northing);
}

void CopyKeys(GTIF* from, GTIF* to) {
    CopyFalseOrigin(from, to);
    for (geokey_t key : kShortKeys) CopyShortKey(from, to, key);
    for (geokey_t key : kAxisKeys) CopyDoubleKey(from, to, key);
    char citation[31] = {};
    if (GTIFKeyGetASCII(from, GTCitationGeoKey, citation, sizeof citation) > 0)
        GTIFKeySet(to, GTCitationGeoKey, TYPE_ASCII, 0, citation);
    CopyShortKey(from, to, ProjCoordTransGeoKey);
    unsigned short transform = 0;
    GTIFKeyGetSHORT(from, ProjCoordTransGeoKey, &transform, 0, 1);
    if (transform == CT_LambertConfConic_2SP)
        for (geokey_t key : kLambertKeys) CopyDoubleKey(from, to, key);
    if (transform == CT_TransverseMercator)
        for (geokey_t key : kMercatorKeys) CopyDoubleKey(from, to, key);
}

void CopyGeoreferenceTags(TIFF* from, TIFF* to) {
    std::uint16_t count = 0;
    double* values = nullptr;
    if (TIFFGetField(from, TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count > 0)
        TIFFSetField(to, TIFFTAG_GEOTIEPOINTS, count, values);
    count = 0;
    values = nullptr;
    if (TIFFGetField(from, TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count > 0) {
        std::vector<double> scale(values, values + count);
        for (std::size_t i = 0; i < 2 && i < scale.size(); ++i)
            if (scale[i] == 0.0) scale[i] = 1.0;
        TIFFSetField(to, TIFFTAG_GEOPIXELSCALE, count, scale.data());
    } else {
        double scale[3] = {1.0, 1.0, 0.0};
        TIFFSetField(to, TIFFTAG_GEOPIXELSCALE, 3, scale);
    }
}

}  // namespace

CBandImage::CBandImage() = default;

CBandImage::~CBandImage() { ReleaseHandles(); }

bool CBandImage::Refuse(const std::string& text) {
    platform::MessageBox(text, "Error", platform::MB_OK);
    return false;
}

void CBandImage::ReleaseHandles() {
    m_geoKeys.reset();
    m_tiff.reset();
    m_planeHandles.clear();
    m_nextRow.clear();
    m_tileBands.clear();
    m_tile.clear();
    m_skipped.clear();
    m_safeOutput.reset();
    m_open = false;
}

bool CBandImage::Open() {
    ReleaseHandles();
    if (m_path.empty()) return Refuse("File Name is not valid");
    std::uint64_t size = 0;
    if (!IsRegularFile(m_path, &size)) return Refuse(kCannotOpen);
    raster::TiffPtr tif = raster::OpenTiff(m_path, "r");
    if (!tif) return Refuse(kCannotOpen);
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    if (!gtif) return Refuse(kCannotOpen);
    std::uint16_t planar = 0;
    TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) {
        m_planar = 0;
        return Refuse(kNotProper);
    }
    m_planar = static_cast<std::uint8_t>(planar);
    m_tiff = std::move(tif);
    m_geoKeys = std::move(gtif);
    m_open = true;
    return true;
}

void CBandImage::Close() {
    ReleaseHandles();
    m_path.clear();
}

bool CBandImage::ReadHeader() {
    if (!m_open) return false;
    TIFF* tif = m_tiff.get();
    if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_rows)) return Refuse("No of lines found NULL");
    std::uint16_t samples = 0;
    if (!TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) || samples == 0) samples = 1;
    // Band numbers, buffers and the term table count bands in one byte.
    if (samples > 255) return Refuse(std::to_string(samples) + " Bands are not supported in this module");
    m_bands = static_cast<std::uint8_t>(samples);
    m_lineBuffers = m_planar == PLANARCONFIG_SEPARATE ? m_bands : 1;
    std::uint16_t bits = 0;
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) return Refuse("BitsPerPixel found NULL");
    if (bits != 8 && bits != 16) {
        char text[96];
        std::snprintf(text, sizeof text, "%d %s", bits, "Data type does not supported in this module");
        return Refuse(text);
    }
    m_bits = static_cast<std::uint8_t>(bits);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_columns)) return Refuse("Pixel Per Line value found NULL");
    if (m_columns == 0) return Refuse("Pixels Per Line found NULL");
    // Packed or subsampled samples would not fill whole values per pixel; claimed
    // sizes far beyond the file are damage.
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif);
    std::uint64_t fileBytes = 0;
    IsRegularFile(m_path, &fileBytes);
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_compressed = compression != COMPRESSION_NONE;
    const std::uint64_t imageBytes = std::uint64_t(LineBytes()) * m_rows * m_lineBuffers;
    if (!layout.UnitsFit(tif) || !BackedByFile(imageBytes, fileBytes, m_compressed)) return Refuse(kNotProper);
    ReadGeoreference();
    PrepareRows();
    return true;
}

void CBandImage::ReadGeoreference() {
    std::uint16_t count = 0;
    double* values = nullptr;
    m_tieX = m_tieY = 0.0;
    if (TIFFGetField(m_tiff.get(), TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count >= 5) {
        m_tieX = values[3];
        m_tieY = values[4];
    }
    count = 0;
    values = nullptr;
    double sx = 0.0, sy = 0.0;
    if (TIFFGetField(m_tiff.get(), TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count >= 2) {
        sx = values[0];
        sy = values[1];
    }
    m_pixelSizeX = WholePixelSize(sx);
    m_pixelSizeY = WholePixelSize(sy);
    m_falseOriginEasting = KeyDouble(m_geoKeys.get(), ProjFalseOriginEastingGeoKey, -1.0);
    m_falseOriginNorthing = KeyDouble(m_geoKeys.get(), ProjFalseOriginNorthingGeoKey, -1.0);
}

void CBandImage::PrepareRows() {
    TIFF* tif = m_tiff.get();
    m_tiled = TIFFIsTiled(tif) != 0;
    m_planeHandles.clear();
    m_planeHandles.resize(m_lineBuffers);
    m_nextRow.assign(m_lineBuffers, UINT32_MAX);
    m_rowsPerStrip = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, std::max<std::uint32_t>(m_rows, 1));
    m_tileBands.assign(m_tiled ? m_lineBuffers : 0, TileBand{});
    m_tile.clear();
    m_tileWidth = m_tileLength = 0;
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
    }
}

std::size_t CBandImage::LineBytes() const {
    const std::size_t perPixel = m_planar == PLANARCONFIG_SEPARATE ? 1 : m_bands;
    return std::size_t(m_columns) * perPixel * (m_bits / 8);
}

TIFF* CBandImage::PlaneHandle(std::uint8_t plane) {
    if (plane == 0 || !m_compressed) return m_tiff.get();
    raster::TiffPtr& handle = m_planeHandles[plane];
    if (!handle) handle = raster::OpenTiff(m_path, "r");
    return handle.get();
}

int CBandImage::ReadScanline(void* buffer, std::uint32_t row) {
    if (!m_open || m_bits == 0 || row >= m_rows || m_plane >= m_lineBuffers) return -1;
    if (m_tiled) return ReadTiledRow(buffer, row);
    if (m_compressed) return ReadStripRow(buffer, row);
    return TIFFReadScanline(m_tiff.get(), buffer, row, m_plane) < 0 ? -1 : 1;
}

int CBandImage::ReadStripRow(void* buffer, std::uint32_t row) {
    const std::uint8_t plane = m_plane;
    TIFF* tif = PlaneHandle(plane);
    if (!tif) return -1;
    std::uint32_t& next = m_nextRow[plane];
    if (row != next) {
        // Decode from the strip's first row, or on from where the handle stands in it.
        const std::uint32_t start = row - row % m_rowsPerStrip;
        const std::uint32_t from = next != UINT32_MAX && next > start && next < row ? next : start;
        m_skipped.resize(LineBytes());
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

int CBandImage::ReadTiledRow(void* buffer, std::uint32_t row) {
    if (m_tileWidth == 0 || m_tileLength == 0) return -1;
    const std::size_t lineBytes = LineBytes();
    TileBand& band = m_tileBands[m_plane];
    if (band.firstRow == UINT32_MAX || row < band.firstRow || row - band.firstRow >= m_tileLength) {
        const std::size_t pixelBytes = lineBytes / m_columns;
        const std::size_t tileRowBytes = std::size_t(m_tileWidth) * pixelBytes;
        m_tile.resize(std::size_t(TIFFTileSize64(m_tiff.get())));
        const std::uint32_t y0 = row - row % m_tileLength;
        const std::uint32_t height = std::min(m_tileLength, m_rows - y0);
        band.rows.assign(lineBytes * height, 0);
        band.firstRow = UINT32_MAX;
        for (std::uint32_t x0 = 0; x0 < m_columns; x0 += m_tileWidth) {
            if (TIFFReadTile(m_tiff.get(), m_tile.data(), x0, y0, 0, m_plane) < 0) return -1;
            const std::size_t width = std::min(m_tileWidth, m_columns - x0) * pixelBytes;
            for (std::uint32_t j = 0; j < height; ++j)
                std::memcpy(band.rows.data() + j * lineBytes + x0 * pixelBytes, m_tile.data() + j * tileRowBytes,
                            width);
            if (x0 > UINT32_MAX - m_tileWidth) break;
        }
        band.firstRow = y0;
    }
    std::memcpy(buffer, band.rows.data() + std::size_t(row - band.firstRow) * lineBytes, lineBytes);
    return 1;
}

bool CBandImage::OpenForWrite() {
    ReleaseHandles();
    auto safe = std::make_unique<raster::CSafeOutput>(m_path);
    if (m_path.empty() || !safe->IsOpen()) return Refuse(kCannotOpen);
    raster::TiffPtr tif = raster::OpenTiff(safe->WritePath(), "w");
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    if (!tif || !gtif) return Refuse(kCannotOpen);
    m_tiff = std::move(tif);
    m_geoKeys = std::move(gtif);
    m_safeOutput = std::move(safe);
    return true;
}

void CBandImage::CopyHeader(const CBandImage& source) {
    TIFF* tif = m_tiff.get();
    if (!tif || !m_geoKeys || !source.m_tiff || !source.m_geoKeys) return;
    CopyKeys(source.m_geoKeys.get(), m_geoKeys.get());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, source.m_columns);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, source.m_rows);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 source.m_planar == PLANARCONFIG_CONTIG ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, m_bits);
    if (m_bits == 32) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, m_dataType);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    CopyGeoreferenceTags(source.m_tiff.get(), tif);
    m_columns = source.m_columns;
    m_rows = source.m_rows;
    m_bands = 1;
}

int CBandImage::WriteScanline(const void* buffer, std::uint32_t row) {
    if (!m_tiff || !m_safeOutput) return -1;
    return TIFFWriteScanline(m_tiff.get(), const_cast<void*>(buffer), row, 0) < 0 ? -1 : 1;
}

bool CBandImage::CloseOutput() {
    if (!m_tiff || !m_safeOutput) return false;
    bool ok = raster::FlushGeoTiff(m_tiff.get(), m_geoKeys.get());
    m_geoKeys.reset();
    m_tiff.reset();
    ok = ok && m_safeOutput->Commit();
    m_safeOutput.reset();
    return ok;
}

void CBandImage::AbandonOutput() {
    m_geoKeys.reset();
    m_tiff.reset();
    if (m_safeOutput) m_safeOutput->Abandon();
    m_safeOutput.reset();
}

void CBandImage::ResetInfo() {
    m_rows = m_columns = 0;
    m_bands = m_bits = 0;
    m_pixelSizeX = m_pixelSizeY = 0;
    m_tieX = m_tieY = 0.0;
    m_falseOriginEasting = m_falseOriginNorthing = -1.0;
}

int CBandImage::GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const {
    return m_tiff ? TIFFGetField(m_tiff.get(), TIFFTAG_COLORMAP, red, green, blue) : 0;
}

int CBandImage::SetColorMap(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) {
    return m_tiff ? TIFFSetField(m_tiff.get(), TIFFTAG_COLORMAP, red, green, blue) : 0;
}

CBandImage::MapPoint CBandImage::PixelToMap(std::uint32_t column, std::uint32_t line) const {
    const double x = double(column) * m_pixelSizeX + m_tieX;
    const double y = m_tieY - double(line) * m_pixelSizeY;
    auto whole = [](double v) {
        return std::isfinite(v) ? static_cast<long long>(std::clamp(v, -9.2e18, 9.2e18)) : 0LL;
    };
    return {whole(x), whole(y)};
}

void CBandImage::FormatCoordinates(std::uint32_t column, std::uint32_t line, std::uint8_t factor) {
    const double x = m_tieX + double(factor) * m_pixelSizeX * column;
    const double y = m_tieY - double(factor) * m_pixelSizeY * line;
    char text[256];
    if (m_falseOriginEasting == -1.0 && m_falseOriginNorthing == -1.0)
        std::snprintf(text, sizeof text, "%s %lf %s %lf %s %d %s %d", "X:", x, "Y:", y, " Pixel Size: ", m_pixelSizeX,
                      "  ", m_pixelSizeY);
    else
        std::snprintf(text, sizeof text, "%s %lf %s %s %lf %s %s %d %s %d", "X:", x, "E", "  Y:", y, "N  ",
                      " Pixel Size: ", m_pixelSizeX, "  ", m_pixelSizeY);
    m_text = text;
}

std::string CBandImage::GetFolder() const {
    const auto slash = m_path.find_last_of('/');
    return slash == std::string::npos ? std::string() : m_path.substr(0, slash);
}
