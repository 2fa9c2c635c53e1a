/*
 * Wraps one GeoTIFF band image, either as an input read through m_scan or as an output written
 * through m_written, and copies header facts into public members. Open then ReadHeader fill rows,
 * columns, bands, plane count, bit depth, signedness, no-data and georeference. ReadScanline then
 * reads rows of the plane set in m_plane. For output, OpenForWrite closes the reader, the caller
 * sets m_bits (and m_dataType), and CopyHeader takes layout and keys from a still-open source.
 * Rows are then written until CloseOutput or AbandonOutput. PixelToMap and FormatCoordinates turn
 * pixel positions into map coordinates from the tie point and whole pixel sizes.
 */
#include "BandImage.h"

#include "raster/core/NoDataTag.h"

#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A whole number of map units for a pixel: 0 (or none) counts as 1.
std::int16_t WholePixelSize(double v) {
    // Truncates toward zero, so 30.7 gives 30, and -0.5 gives 0 and then 1. NaN and infinity also
    // give 1, and values beyond int16 are clamped, so 100000 becomes 32767.
    const double t = std::trunc(v);
    if (!std::isfinite(t) || t == 0.0) return 1;
    return static_cast<std::int16_t>(std::clamp(t, -32768.0, 32767.0));
}

// GTIFKeyGetDOUBLE returns how many values it read, so anything but 1 (an absent or unreadable
// key) yields the caller's fallback.
double KeyDouble(GTIF* gtif, geokey_t key, double absent) {
    double v = 0.0;
    return GTIFKeyGetDOUBLE(gtif, key, &v, 0, 1) == 1 ? v : absent;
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

}  // namespace

CBandImage::CBandImage() = default;

CBandImage::~CBandImage() = default;

bool CBandImage::Open() {
    // Any unfinished output from an earlier use is dropped first. m_open stays false until the
    // open succeeds, so ReadHeader and ReadScanline refuse a file that failed to open.
    m_written.Abandon();
    m_open = false;
    // The evaluator reads the planes it needs through handles of its own.
    m_scan.ReadPlanesThroughOneHandle();
    const bool opened = m_scan.Open(m_path, "File Type is not Proper");
    // Taken from the reader even when the open failed. LineBytes and CopyHeader depend on this
    // value.
    m_planar = static_cast<std::uint8_t>(m_scan.Planar());
    m_open = opened;
    return opened;
}

void CBandImage::Close() {
    m_scan.Close();
    m_written.Abandon();
    m_open = false;
    m_path.clear();
}

bool CBandImage::ReadHeader() {
    // On refusal it returns before touching any field, so values from an earlier header stay as
    // they were.
    if (!m_open || !m_scan.ReadHeader(classifier::SignedSamples::Taken)) return false;
    const classifier::ScanHeader& h = m_scan.Header();
    m_rows = h.rows;
    m_columns = h.columns;
    m_bands = h.bands;
    m_lineBuffers = h.planes;
    m_bits = h.bits;
    // Only the 8- and 16-bit signed kinds count as signed.
    m_signed = h.kind == raster::SampleKind::Int8 || h.kind == raster::SampleKind::Int16;
    m_noData = raster::ReadNoData(m_scan.Tiff());
    ReadGeoreference();
    return true;
}

void CBandImage::ReadGeoreference() {
    const classifier::ScanHeader& h = m_scan.Header();
    m_tieX = h.tieX;
    m_tieY = h.tieY;
    m_pixelSizeX = WholePixelSize(h.scaleX);
    m_pixelSizeY = WholePixelSize(h.scaleY);
    // -1 marks a missing false origin. FormatCoordinates chooses the plain X/Y text only when both
    // values are -1.
    m_falseOriginEasting = KeyDouble(m_scan.Keys(), ProjFalseOriginEastingGeoKey, -1.0);
    m_falseOriginNorthing = KeyDouble(m_scan.Keys(), ProjFalseOriginNorthingGeoKey, -1.0);
}

std::size_t CBandImage::LineBytes() const {
    // With separate planes a line holds one band; with contiguous ones it holds all bands
    // interleaved. For example, 1000 columns, 3 bands and 16 bits give 1000*3*2 = 6000 bytes
    // contiguous, or 2000 bytes separate.
    const std::size_t perPixel = m_planar == PLANARCONFIG_SEPARATE ? 1 : m_bands;
    return std::size_t(m_columns) * perPixel * (m_bits / 8);
}

int CBandImage::ReadScanline(void* buffer, std::uint32_t row) {
    // m_bits is 0 until a header has been read. m_plane must be below the plane count that
    // ReadHeader stored in m_lineBuffers.
    if (!m_open || m_bits == 0 || row >= m_rows || m_plane >= m_lineBuffers) return -1;
    return m_scan.ReadRow(m_plane, row, buffer);
}

void CBandImage::TellUnreadableRow(std::uint32_t row, int plane, const std::string& said) {
    m_scan.TellUnreadable(classifier::UnreadableRowText(row, plane, m_lineBuffers, said));
}

bool CBandImage::OpenForWrite(std::uint64_t sampleBytes) {
    // Closes whatever input this object had open, so from here on it serves only as an output.
    m_scan.Close();
    m_open = false;
    return m_written.Create(m_path, sampleBytes);
}

void CBandImage::CopyHeader(const CBandImage& source) {
    TIFF* from = source.m_scan.Tiff();
    GTIF* keys = source.m_scan.Keys();
    // Does nothing unless OpenForWrite has succeeded and the source is still open with both a TIFF
    // handle and GeoKeys.
    if (!m_written.IsOpen() || !from || !keys) return;
    CopyFalseOrigin(keys, m_written.Keys());
    classifier::CopyClassicKeys(keys, m_written.Keys());
    // Any planar value other than contiguous (1) becomes separate (2).
    const std::uint16_t planar = source.m_planar == PLANARCONFIG_CONTIG ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE;
    // m_bits must already be set by the caller. m_dataType is passed only for 32-bit output and is
    // 0 otherwise.
    m_written.SetLayout(source.m_columns, source.m_rows, m_bits, PHOTOMETRIC_MINISBLACK, planar,
                        m_bits == 32 ? m_dataType : 0);
    classifier::CopyTieAndScale(from, m_written.Tiff());
    m_columns = source.m_columns;
    m_rows = source.m_rows;
    // The output is always single-band, whatever the source's band count.
    m_bands = 1;
}

int CBandImage::WriteScanline(const void* buffer, std::uint32_t row) { return m_written.WriteRow(row, buffer); }

bool CBandImage::CloseOutput() { return m_written.Close(); }

void CBandImage::AbandonOutput() { m_written.Abandon(); }

void CBandImage::ResetInfo() {
    m_rows = m_columns = 0;
    m_bands = m_bits = 0;
    m_pixelSizeX = m_pixelSizeY = 0;
    m_tieX = m_tieY = 0.0;
    // -1 restores the "no false origin" state that FormatCoordinates tests for.
    m_falseOriginEasting = m_falseOriginNorthing = -1.0;
}

int CBandImage::GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const {
    return m_scan.Tiff() ? TIFFGetField(m_scan.Tiff(), TIFFTAG_COLORMAP, red, green, blue) : 0;
}

int CBandImage::SetColorMap(std::uint16_t* red, std::uint16_t* green, std::uint16_t* blue) {
    return m_written.IsOpen() ? TIFFSetField(m_written.Tiff(), TIFFTAG_COLORMAP, red, green, blue) : 0;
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
    // factor multiplies the pixel step, so factor 4 with 30-unit pixels moves 120 units per
    // column.
    const double x = m_tieX + double(factor) * m_pixelSizeX * column;
    const double y = m_tieY - double(factor) * m_pixelSizeY * line;
    char text[256];
    // Both still -1 means no false origin was read, so plain X/Y is shown; otherwise the E and N
    // labels are added.
    if (m_falseOriginEasting == -1.0 && m_falseOriginNorthing == -1.0)
        std::snprintf(text, sizeof text, "%s %lf %s %lf %s %d %s %d", "X:", x, "Y:", y, " Pixel Size: ", m_pixelSizeX,
                      "  ", m_pixelSizeY);
    else
        std::snprintf(text, sizeof text, "%s %lf %s %s %lf %s %s %d %s %d", "X:", x, "E", "  Y:", y, "N  ",
                      " Pixel Size: ", m_pixelSizeX, "  ", m_pixelSizeY);
    m_text = text;
}

std::string CBandImage::GetFolder() const {
    // Only '/' counts as a separator here.
    const auto slash = m_path.find_last_of('/');
    return slash == std::string::npos ? std::string() : m_path.substr(0, slash);
}
