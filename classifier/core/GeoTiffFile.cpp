/*
 * Reads a GeoTIFF scene for the classifier, writes the 8-bit palette image of a classification,
 * and turns a displayed point into position text. Open, then ReadHeader, must come before
 * ReadLine. ReadHeader refuses photometric kinds the view cannot draw, then copies sizes, origin
 * and pixel size from the scan header. ReadProjection then fills the Lambert or transverse
 * Mercator object, from the stored method keys or, when there are none, from libgeotiff's
 * definition of the EPSG code. FormatPosition and ToGeographic use that projection state. Writing
 * goes through m_written, and CopyHeaderFrom takes size, keys and tie points from an opened
 * source.
 */
#include "GeoTiffFile.h"

#include "raster/core/TiffHandles.h"

#include <geo_normalize.h>
#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kDegree = "\xC2\xB0";

// A pixel size in map units as the file has it: 0 (or none) counts as 1.
double PixelSize(double v) { return std::isfinite(v) && v != 0.0 ? v : 1.0; }

// Gives `absent` unless the key yields exactly one double, so a missing key or one of another
// count falls back.
double KeyDouble(GTIF* gtif, geokey_t key, double absent) {
    double v = 0.0;
    return GTIFKeyGetDOUBLE(gtif, key, &v, 0, 1) == 1 ? v : absent;
}

// A parameter of a normalised definition: degrees, metres or a scale.
double DefnParameter(const GTIFDefn& defn, geokey_t key, double absent) {
    // Bounded by both the definition's own count and the array's capacity, so a count larger than
    // the array is never followed past its end.
    for (int i = 0; i < defn.nParms && i < MAX_GTIF_PROJPARMS; ++i)
        if (defn.ProjParmId[i] == key) return defn.ProjParm[i];
    return absent;
}

// Degrees and minutes, truncated toward zero, with the sign written once.
std::string DegreesMinutes(double value) {
    // A projection fed nonsense parameters gives nonsense; keep it printable.
    if (!std::isfinite(value)) value = 0.0;
    // The magnitude is capped so the cast to long long below stays in range. Example: -10.5 gives
    // d = 10, m = 30 and "-10", kDegree, "30'". -0.001 gives d = 0 and m = 0, so no minus sign is
    // written.
    const double magnitude = std::min(std::fabs(value), 1e9);
    const auto d = static_cast<long long>(magnitude);
    const auto m = static_cast<long long>((magnitude - double(d)) * 60.0);
    // The minus sign is written only when something non-zero follows, so a value that truncates to
    // 0 degrees 0 minutes never prints as "-0".
    const bool negative = value < 0.0 && (d != 0 || m != 0);
    return (negative ? "-" : "") + std::to_string(d) + kDegree + std::to_string(m) + "'";
}

// What a photometric interpretation the scene cannot be shown in is called.
std::string PhotometricName(std::uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_MASK: return "transparency mask";
    case PHOTOMETRIC_SEPARATED: return "separated, such as CMYK";
    case PHOTOMETRIC_YCBCR: return "YCbCr, not JPEG-compressed";
    case PHOTOMETRIC_CIELAB: return "CIE L*a*b*";
    case PHOTOMETRIC_ICCLAB: return "ICC L*a*b*";
    case PHOTOMETRIC_ITULAB: return "ITU L*a*b*";
    case PHOTOMETRIC_LOGL: return "LogL";
    case PHOTOMETRIC_LOGLUV: return "LogLuv";
    default: return "unknown";
    }
}

}  // namespace

std::string PositionText(double pixelSizeX, double pixelSizeY, double x, double y, long long rasterX,
                         long long rasterY) {
    char text[512];
    // Pixel sizes use %.10g, so 28.5 prints as 28.5 and 23.0 as 23. Coordinates get three
    // decimals. Output longer than 511 characters is cut by snprintf.
    std::snprintf(text, sizeof text, "%s%.10g%s %.10g %s%.3lf%s %s%.3lf%s  Raster:%lld %lld", "Pixel Size:",
                  pixelSizeX, " ", pixelSizeY, "  X:", x, "E", "  Y:", y, "N  ", rasterX, rasterY);
    return text;
}

std::string PositionText(double lat, double lon, double pixelSizeX, double pixelSizeY, double x, double y,
                         long long rasterX, long long rasterY) {
    // Latitude and longitude are put in front of the text of the shorter overload, so both forms
    // end the same way.
    return "Lat:" + DegreesMinutes(lat) + "  Long:" + DegreesMinutes(lon) + "  " +
           PositionText(pixelSizeX, pixelSizeY, x, y, rasterX, rasterY);
}

// Close also releases the scan; an output still being written is left to m_written.
CGeoTiffFile::~CGeoTiffFile() { Close(); }

bool CGeoTiffFile::Open() {
    // m_open stays false while the scan opens, so a failed Open leaves the object unreadable. The
    // planar configuration is taken from the scan either way.
    m_open = false;
    const bool opened = m_scan.Open(m_path, "File Type is not Specified");
    m_planarConfig = m_scan.Planar();
    m_open = opened;
    return opened;
}

// m_path is cleared, so it must be set again before the next Open.
void CGeoTiffFile::Close() {
    m_scan.Close();
    m_open = false;
    m_path.clear();
}

bool CGeoTiffFile::ReadHeader() {
    // The photometric check runs first, so an unshowable file is refused before its header is
    // read. The scan's own checks, including its refusal of signed samples, come after.
    if (!m_open || !ShowablePhotometric() || !m_scan.ReadHeader(classifier::SignedSamples::Refused)) return false;
    const classifier::ScanHeader& h = m_scan.Header();
    m_rows = h.rows;
    m_columns = h.columns;
    m_samplesPerPixel = h.bands;
    m_planeCount = h.planes;
    m_bitsPerSample = h.bits;
    m_photometric = h.photometric;
    m_originX = h.tieX;
    m_originY = h.tieY;
    // PixelSize turns a 0 or non-finite scale into 1, so position arithmetic never multiplies by
    // 0.
    m_pixelSizeX = PixelSize(h.scaleX);
    m_pixelSizeY = PixelSize(h.scaleY);
    ReadProjection();
    return true;
}

// The view draws grey, RGB and palette samples only: a scene of any other kind would
// stay grey, so it is refused before anything is read.
bool CGeoTiffFile::ShowablePhotometric() {
    TIFF* tif = m_scan.Tiff();
    // If the file has no photometric tag, TIFFGetField leaves this grey value in place, and the
    // file is accepted.
    std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    // Values up to PHOTOMETRIC_PALETTE are the libtiff codes for white-is-zero and black-is-zero
    // grey, RGB and palette. YCbCr passes only when the handle reads it as RGB.
    if (photometric <= PHOTOMETRIC_PALETTE || raster::ReadsYCbCrAsRgb(tif)) return true;
    return classifier::RefuseFile("File Type is not Proper", m_path,
                                  "photometric interpretation " + std::to_string(photometric) + " (" +
                                      PhotometricName(photometric) +
                                      ") cannot be shown: grey, RGB, palette and JPEG-compressed YCbCr are taken");
}

void CGeoTiffFile::ReadProjection() {
    GTIF* gtif = m_scan.Keys();
    // -1 marks a false easting or northing the keys do not give. The method-key branches below use
    // these values as fallbacks.
    m_falseEasting = KeyDouble(gtif, ProjFalseEastingGeoKey, -1.0);
    m_falseNorthing = KeyDouble(gtif, ProjFalseNorthingGeoKey, -1.0);
    std::uint16_t transform = 0;
    // When no coordinate-transformation key is stored, transform stays 0, so both flags below come
    // out false until ReadProjectionByCode sets one.
    const bool methodStored = GTIFKeyGetSHORT(gtif, ProjCoordTransGeoKey, &transform, 0, 1) == 1;
    m_isLambert = transform == CT_LambertConfConic_2SP;
    m_isMercator = transform == CT_TransverseMercator;
    // Fresh objects: a projection keeps its constants from its first conversion.
    m_lambert = Lambert();
    m_mercator = TMercator();
    m_metresPerUnit = 1.0;
    // Nothing is read from the parameter keys here; only the EPSG code path can still give a
    // projection.
    if (!methodStored) {
        ReadProjectionByCode(gtif);
        return;
    }
    if (m_isLambert) {
        m_lambert.m_stdParallel1 = KeyDouble(gtif, ProjStdParallel1GeoKey, 0.0);
        m_lambert.m_stdParallel2 = KeyDouble(gtif, ProjStdParallel2GeoKey, 0.0);
        m_lambert.m_centralParallel = KeyDouble(gtif, ProjFalseOriginLatGeoKey, 0.0);
        m_lambert.m_centralMeridian = KeyDouble(gtif, ProjFalseOriginLongGeoKey, 0.0);
        // A Lambert file of two parallels may give its false origin only in the keys the
        // GeoTIFF standard names for it (as GDAL writes them).
        const double easting = KeyDouble(gtif, ProjFalseEastingGeoKey,
                                         KeyDouble(gtif, ProjFalseOriginEastingGeoKey, m_falseEasting));
        const double northing = KeyDouble(gtif, ProjFalseNorthingGeoKey,
                                          KeyDouble(gtif, ProjFalseOriginNorthingGeoKey, m_falseNorthing));
        m_lambert.SetFalseOrigin(easting, northing);
    } else if (m_isMercator) {
        // A missing scale key gives 0 here. In the EPSG code path the same scale defaults to 1.
        const double scale = KeyDouble(gtif, ProjScaleAtNatOriginGeoKey, 0.0);
        const double lat0 = KeyDouble(gtif, ProjNatOriginLatGeoKey, 0.0);
        const double lon0 = KeyDouble(gtif, ProjNatOriginLongGeoKey, 0.0);
        m_mercator.SetProParameters(lat0, lon0, scale, m_falseEasting, m_falseNorthing);
    }
}

// GDAL and most other writers name a projection by its EPSG code alone (a UTM zone,
// say) and store no method key: libgeotiff's definition of the code gives the method,
// its parameters in degrees and metres, and the datum's ellipsoid.
void CGeoTiffFile::ReadProjectionByCode(GTIF* gtif) {
    std::uint16_t code = 0;
    // The projected coordinate system code is tried first, then the projection code. With neither,
    // both projection flags stay false and ToGeographic returns false.
    if (GTIFKeyGetSHORT(gtif, ProjectedCSTypeGeoKey, &code, 0, 1) != 1 &&
        GTIFKeyGetSHORT(gtif, ProjectionGeoKey, &code, 0, 1) != 1)
        return;
    GTIFDefn defn{};
    raster::RouteProjMessages(gtif);
    // A failed definition, or a model that is not projected (such as a geographic one), leaves no
    // projection set.
    if (!GTIFGetDefn(gtif, &defn) || defn.Model != ModelTypeProjected) return;
    const bool mercator = defn.CTProjection == CT_TransverseMercator;
    const bool lambert = defn.CTProjection == CT_LambertConfConic_2SP;
    if (!mercator && !lambert) return;
    // The ellipsoid is taken only when both axes are finite, the minor axis is positive and it
    // does not exceed the major axis. Otherwise the projection object keeps its default ellipse.
    const bool ellipsoidKnown = std::isfinite(defn.SemiMajor) && std::isfinite(defn.SemiMinor) &&
                                defn.SemiMinor > 0.0 && defn.SemiMinor <= defn.SemiMajor;
    // Map units are scaled to metres before conversion. A unit of 0.3048 m turns x = 1000 into
    // 304.8 m.
    if (std::isfinite(defn.UOMLengthInMeters) && defn.UOMLengthInMeters > 0.0) m_metresPerUnit = defn.UOMLengthInMeters;
    // Longitudes of the definition count from its prime meridian; those shown, from Greenwich.
    const double meridianShift = defn.PMLongToGreenwich;
    if (mercator) {
        // Only the GEllipse base part of the projection object is replaced; its projection fields
        // are set by the next call.
        if (ellipsoidKnown) static_cast<GEllipse&>(m_mercator) = GEllipse(defn.SemiMajor, defn.SemiMinor);
        m_mercator.SetProParameters(DefnParameter(defn, ProjNatOriginLatGeoKey, 0.0),
                                    DefnParameter(defn, ProjNatOriginLongGeoKey, 0.0) + meridianShift,
                                    DefnParameter(defn, ProjScaleAtNatOriginGeoKey, 1.0),
                                    DefnParameter(defn, ProjFalseEastingGeoKey, 0.0),
                                    DefnParameter(defn, ProjFalseNorthingGeoKey, 0.0));
        // The flag is set here because transform was 0 when ReadProjection computed it.
        m_isMercator = true;
        return;
    }
    if (ellipsoidKnown) static_cast<GEllipse&>(m_lambert) = GEllipse(defn.SemiMajor, defn.SemiMinor);
    // Both standard parallels default to 0 when the definition lacks them.
    m_lambert.SetStandardParallels(DefnParameter(defn, ProjStdParallel1GeoKey, 0.0),
                                   DefnParameter(defn, ProjStdParallel2GeoKey, 0.0));
    m_lambert.SetTrueOrigin(DefnParameter(defn, ProjFalseOriginLongGeoKey, 0.0) + meridianShift,
                            DefnParameter(defn, ProjFalseOriginLatGeoKey, 0.0));
    // libgeotiff gives the false origin's easting and northing under the plain false keys.
    m_lambert.SetFalseOrigin(
        DefnParameter(defn, ProjFalseOriginEastingGeoKey, DefnParameter(defn, ProjFalseEastingGeoKey, 0.0)),
        DefnParameter(defn, ProjFalseOriginNorthingGeoKey, DefnParameter(defn, ProjFalseNorthingGeoKey, 0.0)));
    m_isLambert = true;
}

std::size_t CGeoTiffFile::LineBytes() const { return m_scan.LineBytes(); }

int CGeoTiffFile::ReadLine(void* buffer, std::uint32_t row) {
    // Returns -1 before the file is open, for a row past the last, and for a plane index at or
    // beyond the plane count. In each case nothing is read.
    if (!m_open || row >= m_rows || m_currentSample >= m_planeCount) return -1;
    return m_scan.ReadRow(m_currentSample, row, buffer);
}

int CGeoTiffFile::GetColorMap(std::uint16_t** red, std::uint16_t** green, std::uint16_t** blue) const {
    // With no open TIFF handle, 0 means no colour map and the pointers are left untouched.
    if (!m_scan.Tiff()) return 0;
    return TIFFGetField(m_scan.Tiff(), TIFFTAG_COLORMAP, red, green, blue);
}

bool CGeoTiffFile::CreateForWrite(std::uint64_t sampleBytes) { return m_written.Create(m_path, sampleBytes); }

void CGeoTiffFile::CopyHeaderFrom(const CGeoTiffFile& source) {
    if (!m_written.IsOpen() || !source.m_scan.Tiff() || !source.m_scan.Keys()) return;
    // The output is always one contiguous 8-bit palette band of the source's width and height,
    // whatever the source's bands.
    m_written.SetLayout(source.m_columns, source.m_rows, 8, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG);
    m_columns = source.m_columns;
    m_rows = source.m_rows;
    // The palette output's false origin is always 1,000,000, whatever the source holds.
    for (geokey_t key : {ProjFalseOriginEastingGeoKey, ProjFalseOriginNorthingGeoKey, ProjFalseEastingGeoKey,
                         ProjFalseNorthingGeoKey})
        GTIFKeySet(m_written.Keys(), key, TYPE_DOUBLE, 1, 1000000.0);
    // The source's classic keys and its tie and scale tags are copied only when both the output
    // and the source handles are open; otherwise the function has already returned.
    classifier::CopyClassicKeys(source.m_scan.Keys(), m_written.Keys());
    classifier::CopyTieAndScale(source.m_scan.Tiff(), m_written.Tiff());
}

void CGeoTiffFile::SetColorMap(const std::uint16_t* red, const std::uint16_t* green, const std::uint16_t* blue) {
    // Ignored when no output has been created.
    if (m_written.IsOpen()) TIFFSetField(m_written.Tiff(), TIFFTAG_COLORMAP, red, green, blue);
}

int CGeoTiffFile::WriteLine(const void* buffer, std::uint32_t row) { return m_written.WriteRow(row, buffer); }

bool CGeoTiffFile::ToGeographic(double x, double y, double* lat, double* lon) {
    *lat = *lon = 0.0;
    if (m_isLambert) {
        // x and y are first converted to metres. The Lambert call takes longitude first and
        // returns radians, which are converted to degrees below.
        m_lambert.ConvertToLL(lon, lat, x * m_metresPerUnit, y * m_metresPerUnit);
        *lon *= 180.0 / m_lambert.m_pi;
        *lat *= 180.0 / m_lambert.m_pi;
        return true;
    }
    if (m_isMercator) {
        // The Mercator call takes latitude first, and its results are used as they come.
        m_mercator.ConvertToLL(x * m_metresPerUnit, y * m_metresPerUnit, lat, lon);
        return true;
    }
    return false;
}

void CGeoTiffFile::FormatPosition(std::uint32_t column, std::uint32_t row, std::uint8_t step) {
    // Displayed positions are scaled back to scene pixels by the display step. Column 10, row 20
    // at step 2 give raster 20, 40. With origin 500000, 4000000 and 30-unit pixels, that is x =
    // 500600 and y = 3998800. Y falls as rows go down.
    const long long rasterX = static_cast<long long>(column) * step;
    const long long rasterY = static_cast<long long>(row) * step;
    const double x = m_originX + double(rasterX) * m_pixelSizeX;
    const double y = m_originY - double(rasterY) * m_pixelSizeY;
    double lat = 0.0, lon = 0.0;
    m_positionText = ToGeographic(x, y, &lat, &lon)
                         ? PositionText(lat, lon, m_pixelSizeX, m_pixelSizeY, x, y, rasterX, rasterY)
                         : PositionText(m_pixelSizeX, m_pixelSizeY, x, y, rasterX, rasterY);
}
