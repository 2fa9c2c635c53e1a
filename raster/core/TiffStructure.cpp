/*
 * Reads a TIFF's layout tags, georeferencing tags and a fixed table of GeoKeys into this object's
 * fields, and writes those same fields to another file so that a copy carries the source's
 * structure. OpenForRead opens a file and its key set, then fills the fields and the header report
 * through ReadTagsAndKeys. OpenForWrite opens a destination and runs CopyFrom, which reads the
 * source's tags into this object, writes them out, then copies every key the source holds. The
 * report text is rebuilt on each read and handed to one program-wide viewer on request. Close
 * writes keys and flushes only for a file opened for writing.
 */
#include "TiffStructure.h"

#include "platform/core/Messages.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffWriting.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// One viewer for the whole program, made on first use; SetReportViewer replaces it, and
// GetHeaderReport calls it only when it holds a target.
CTiffStructure::ReportViewer& reportViewer() {
    static CTiffStructure::ReportViewer viewer;
    return viewer;
}

// snprintf writes at most 511 characters and a terminator, so longer text ends at that point.
std::string format(const char* fmt, auto... args) {
    char text[512];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// Citation set in every key set this code writes, in place of whatever citation the source held.
constexpr const char* kCitation = "VANTOREL V1.0";

}  // namespace

// Each key's position here is its slot in GeoKeySet::keys, which Find relies on, and its type
// picks the typed getter in ReadKeys and the setter in WriteKeys.
const std::array<GeoKeyDef, kGeoKeyCount> kGeoKeyDefs = {{
    {GTModelTypeGeoKey, TYPE_SHORT},
    {GTRasterTypeGeoKey, TYPE_SHORT},
    {GeographicTypeGeoKey, TYPE_SHORT},
    {GeogGeodeticDatumGeoKey, TYPE_SHORT},
    {GeogPrimeMeridianGeoKey, TYPE_SHORT},
    {GeogLinearUnitsGeoKey, TYPE_SHORT},
    {GeogLinearUnitSizeGeoKey, TYPE_DOUBLE},
    {GeogAngularUnitsGeoKey, TYPE_SHORT},
    {GeogAngularUnitSizeGeoKey, TYPE_DOUBLE},
    {GeogEllipsoidGeoKey, TYPE_SHORT},
    {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE},
    {GeogSemiMinorAxisGeoKey, TYPE_DOUBLE},
    {GeogInvFlatteningGeoKey, TYPE_DOUBLE},
    {GeogAzimuthUnitsGeoKey, TYPE_SHORT},
    {GeogPrimeMeridianLongGeoKey, TYPE_DOUBLE},
    {ProjectedCSTypeGeoKey, TYPE_SHORT},
    {ProjectionGeoKey, TYPE_SHORT},
    {ProjCoordTransGeoKey, TYPE_SHORT},
    {ProjLinearUnitsGeoKey, TYPE_SHORT},
    {ProjLinearUnitSizeGeoKey, TYPE_DOUBLE},
    {ProjStdParallel1GeoKey, TYPE_DOUBLE},
    {ProjStdParallel2GeoKey, TYPE_DOUBLE},
    {ProjNatOriginLongGeoKey, TYPE_DOUBLE},
    {ProjNatOriginLatGeoKey, TYPE_DOUBLE},
    {ProjFalseEastingGeoKey, TYPE_DOUBLE},
    {ProjFalseNorthingGeoKey, TYPE_DOUBLE},
    {ProjFalseOriginLongGeoKey, TYPE_DOUBLE},
    {ProjFalseOriginLatGeoKey, TYPE_DOUBLE},
    {ProjFalseOriginEastingGeoKey, TYPE_DOUBLE},
    {ProjFalseOriginNorthingGeoKey, TYPE_DOUBLE},
    {ProjCenterLongGeoKey, TYPE_DOUBLE},
    {ProjCenterLatGeoKey, TYPE_DOUBLE},
    {ProjCenterEastingGeoKey, TYPE_DOUBLE},
    {ProjCenterNorthingGeoKey, TYPE_DOUBLE},
    {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE},
    {ProjScaleAtCenterGeoKey, TYPE_DOUBLE},
    {ProjAzimuthAngleGeoKey, TYPE_DOUBLE},
    {ProjStraightVertPoleLongGeoKey, TYPE_DOUBLE},
    {VerticalCSTypeGeoKey, TYPE_SHORT},
    {VerticalDatumGeoKey, TYPE_SHORT},
    {VerticalUnitsGeoKey, TYPE_SHORT},
}};

// A linear search: the index of the matching id is the slot in keys; an id absent from the table
// gives null.
const GeoKeyValue* GeoKeySet::Find(geokey_t id) const {
    for (std::size_t i = 0; i < kGeoKeyCount; ++i)
        if (kGeoKeyDefs[i].id == id) return &keys[i];
    return nullptr;
}

GeoKeyValue* GeoKeySet::Find(geokey_t id) {
    // Shares the const lookup; casting const away holds because this overload is reached only
    // through a non-const object.
    return const_cast<GeoKeyValue*>(static_cast<const GeoKeySet*>(this)->Find(id));
}

std::size_t GeoKeySet::PresentCount() const {
    std::size_t n = 0;
    // Counts the keys whose typed read succeeded, not the keys whose values are non-zero.
    for (const auto& k : keys) n += k.present ? 1 : 0;
    return n;
}

CTiffStructure::CTiffStructure() = default;

CTiffStructure::~CTiffStructure() = default;

void CTiffStructure::SetReportViewer(ReportViewer viewer) { reportViewer() = std::move(viewer); }

bool CTiffStructure::CanEncode(std::uint16_t compression) {
    // General lossless codecs that take samples of any width; the others either only
    // decode or need particular samples.
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_LZMA:
    case COMPRESSION_ZSTD:
        // Listed codecs also need to be built into libtiff; WriteBasicTags writes no compression
        // whenever this is false.
        return TIFFIsCODECConfigured(compression) != 0;
    default:
        return false;
    }
}

// Why a file could not be opened, beside the old text: what libtiff said, else the
// file's own problem. A file being written failed writing.
static std::string OpenFailure(const std::string& path, bool reading, int error, unsigned errorsBefore) {
    // A write failure is explained from the errno caught right after the open; a read names what
    // libtiff reported since errorsBefore, else FileProblem's reason, else that the file is not a
    // TIFF.
    if (!reading) return raster::WriteFailureDetail(path, error, errorsBefore);
    const std::string problem = raster::FileProblem(path);
    return raster::TiffFailureDetail(path, errorsBefore, problem.empty() ? "it is not a TIFF file" : problem);
}

// Opens the file and its key set; false after the message of the step that failed,
// holding neither then. A file read whose keys cannot be read is read without them,
// noted in keysDropped.
static bool OpenFileAndKeys(raster::TiffPtr& tif, raster::GtifPtr& gtif, const std::string& path, const char* mode,
                            std::string& keysDropped) {
    gtif.reset();
    keysDropped.clear();
    const bool reading = mode[0] == 'r';
    // The error count and errno are taken before the open, so the message covers only what this
    // open caused.
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    tif = raster::OpenTiff(path, mode);
    if (!tif) {
        const int error = errno;
        platform::AfxMessageBox("failure in opening tif file\n", platform::MB_OK, OpenFailure(path, reading, error, errors));
        return false;
    }
    // A read whose keys fail to parse goes on with an empty key set and the reason in keysDropped;
    // for a write, a failed key set is fatal.
    gtif = reading ? raster::NewGtifOrNoKeys(tif.get(), keysDropped) : raster::NewGtif(tif.get());
    if (!gtif) {
        platform::AfxMessageBox("failed in GTIFNew\n", platform::MB_OK,
                                raster::TiffFailureDetail(path, errors, "its GeoKeys cannot be read"));
        // The TIFF handle is dropped too, so a failure leaves neither handle open.
        tif.reset();
        return false;
    }
    return true;
}

bool CTiffStructure::OpenForRead(const std::string& path) {
    // On failure m_path and m_writing keep what they held before.
    if (!OpenFileAndKeys(m_tif, m_gtif, path, "r", m_keysDropped)) return false;
    m_writing = false;
    m_path = path;
    // ReadTagsAndKeys returns true whenever both handles exist, so a successful open reports true
    // here.
    return ReadTagsAndKeys(m_tif.get(), m_gtif.get());
}

bool CTiffStructure::OpenForWrite(const std::string& path, const CTiffStructure& source, std::uint16_t samplesPerPixel,
                                  std::uint16_t bitsPerSample) {
    m_path = path;
    std::string none;
    // Zero arguments take the source's samples or bits; they only size the file for TiffWriteMode,
    // since CopyFrom then writes the source's own sample count and bit depth.
    const std::uint64_t bytes =
        raster::ImageBytes(source.m_cols, source.m_rows, samplesPerPixel ? samplesPerPixel : source.m_samplesPerPixel,
                           bitsPerSample ? bitsPerSample : source.m_bitsPerSample);
    if (!OpenFileAndKeys(m_tif, m_gtif, path, raster::TiffWriteMode(bytes), none)) return false;
    m_writing = true;
    return CopyFrom(source);
}

bool CTiffStructure::CopyFrom(const CTiffStructure& source) {
    // Both objects need both handles open; otherwise nothing is read or written.
    if (!source.m_tif || !source.m_gtif || !m_tif || !m_gtif) return false;
    return CopyTagsAndKeys(source.m_tif.get(), source.m_gtif.get(), m_tif.get(), m_gtif.get());
}

bool CTiffStructure::CopyTagsAndKeys(TIFF* srcTif, GTIF* srcGtif, TIFF* dstTif, GTIF* dstGtif) {
    // Reads the source into this object's own fields, replacing what they held, so the write below
    // emits the source's tags; the report is rebuilt too, under this object's path.
    if (!ReadTagsAndKeys(srcTif, srcGtif)) return false;
    if (!WriteTagsAndKeys(dstTif, dstGtif)) return false;
    // Copies every key the source holds, beyond the fixed table; its result is not checked here.
    CopyEveryKey(srcGtif, dstGtif);
    return true;
}

bool CTiffStructure::CopyEveryKey(GTIF* source, GTIF* dst) {
    if (!source || !dst) return false;
    // Keys the copy could not carry are gathered afresh for each copy.
    m_keysLeftOut.clear();
    const bool copied = raster::CopyGeoKeys(source, dst, &m_keysLeftOut);
    // The source's citation may be stored in any type; the suite's own replaces it.
    return raster::SetTextKey(dst, GTCitationGeoKey, kCitation) && copied;
}

bool CTiffStructure::ReadTagsAndKeys(TIFF* tif, GTIF* gtif) {
    if (!tif || !gtif) return false;
    m_tiled = TIFFIsTiled(tif) != 0;
    // Only the sizes that apply are read; the others keep whatever values they held before.
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
    } else {
        TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    }
    m_defn = GTIFDefn{};
    raster::RouteProjMessages(gtif);
    // m_defn is reset first so a failed lookup keeps no values from an earlier file; m_defnValid
    // records whether it was filled.
    m_defnValid = GTIFGetDefn(gtif, &m_defn) != 0;
    ReadBasicTags(tif);
    ReadGeoreference(tif);
    ReadKeys(gtif);
    // The report goes last, as it prints the tags read above and the definition.
    BuildReport(gtif);
    return true;
}

void CTiffStructure::ReadBasicTags(TIFF* tif) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_cols);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_rows);
    std::uint16_t orientation = 0;
    // Orientation and resolutions are kept only when the tag is present, so an absent orientation
    // stays unset and is not written later.
    if (TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation)) m_orientation = orientation;
    float resolution = 0;
    if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &resolution)) m_xResolution = resolution;
    if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &resolution)) m_yResolution = resolution;
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &m_samplesPerPixel);
    TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &m_sampleFormat);
    // These three have a default in TIFF itself, which a file may rely on.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &m_bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &m_planarConfig);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &m_compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &m_photometric);
    // Read through libtiff's conversion, the samples are red, green and blue.
    if (raster::ReadsYCbCrAsRgb(tif)) m_photometric = PHOTOMETRIC_RGB;
    m_extraSamples = raster::ReadExtraSamples(tif);
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    for (auto& c : m_colorMap) c.clear();
    if (m_bitsPerSample <= 16 && TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red && green && blue) {
        // A map holds 2^bits entries per colour, 256 for 8 bits; the check of at most 16 bits
        // above also keeps this shift in range.
        std::size_t n = std::size_t{1} << m_bitsPerSample;
        m_colorMap[0].assign(red, red + n);
        m_colorMap[1].assign(green, green + n);
        m_colorMap[2].assign(blue, blue + n);
    }
}

void CTiffStructure::ReadGeoreference(TIFF* tif) {
    std::uint16_t count = 0;
    double* values = nullptr;
    m_tiePoints.clear();
    m_pixelScale.clear();
    if (TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &count, &values) && values) m_tiePoints.assign(values, values + count);
    count = 0;
    values = nullptr;
    if (TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &count, &values) && values) m_pixelScale.assign(values, values + count);
    // The top-left is the model point of the first tie point, values 3 and 4 of its six; with
    // fewer than six values it is 0, 0, while pixel sizes keep earlier values when the scale has
    // fewer than two.
    m_topLeftX = m_tiePoints.size() >= 6 ? m_tiePoints[3] : 0.0;
    m_topLeftY = m_tiePoints.size() >= 6 ? m_tiePoints[4] : 0.0;
    if (m_pixelScale.size() >= 2) {
        m_pixelSizeX = m_pixelScale[0];
        m_pixelSizeY = m_pixelScale[1];
    }
}

void CTiffStructure::ReadKeys(GTIF* gtif) {
    for (std::size_t i = 0; i < kGeoKeyCount; ++i) {
        GeoKeyValue& key = m_keys.keys[i];
        // Each slot is cleared first so a key this file lacks keeps no value from an earlier file.
        key = GeoKeyValue{};
        // The typed getters refuse a key stored with another type, which would
        // otherwise be copied over a value of the wrong size.
        if (kGeoKeyDefs[i].type == TYPE_SHORT)
            key.present = GTIFKeyGetSHORT(gtif, kGeoKeyDefs[i].id, &key.code, 0, 1) == 1;
        else
            key.present = GTIFKeyGetDOUBLE(gtif, kGeoKeyDefs[i].id, &key.value, 0, 1) == 1;
    }
}

bool CTiffStructure::WriteTagsAndKeys(TIFF* tif, GTIF* gtif) {
    if (!tif || !gtif) return false;
    WriteBasicTags(tif);
    // The colour map's length follows BitsPerSample, so it is set after it.
    if (m_photometric == PHOTOMETRIC_PALETTE) {
        // An 8-bit palette needs exactly 256 entries per colour; a map of another length, or more
        // than 16 bits, is not set and the user is told.
        bool set = m_bitsPerSample <= 16 && m_colorMap[0].size() == (std::size_t{1} << m_bitsPerSample) &&
                   TIFFSetField(tif, TIFFTAG_COLORMAP, m_colorMap[0].data(), m_colorMap[1].data(),
                                m_colorMap[2].data());
        if (!set) platform::AfxMessageBox("Unable to write colormap");
    }
    WriteGeoreference(tif);
    WriteKeys(gtif);
    return true;
}

void CTiffStructure::WriteBasicTags(TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, m_cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, m_rows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, m_samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, m_bitsPerSample);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, m_sampleFormat);
    // Orientation is written only when it was read, and the planar configuration only when
    // non-zero.
    if (m_orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, *m_orientation);
    if (m_planarConfig != 0) TIFFSetField(tif, TIFFTAG_PLANARCONFIG, m_planarConfig);
    // A codec this program cannot encode is replaced by no compression instead of failing the
    // write.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, CanEncode(m_compression) ? m_compression : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, m_photometric);
    raster::SetExtraSamples(tif, m_photometric, m_samplesPerPixel, m_extraSamples);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, m_xResolution);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, m_yResolution);
    // The strip size needs the size and sample tags above.
    if (m_tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, m_tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, m_tileLength);
    } else {
        raster::SetBoundedRowsPerStrip(tif, m_rowsPerStrip);
    }
}

void CTiffStructure::WriteGeoreference(TIFF* tif) {
    // Each tag is written only when it holds values, its count narrowed to 16 bits.
    if (!m_tiePoints.empty())
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, static_cast<std::uint16_t>(m_tiePoints.size()), m_tiePoints.data());
    if (!m_pixelScale.empty())
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, static_cast<std::uint16_t>(m_pixelScale.size()), m_pixelScale.data());
}

void CTiffStructure::WriteKeys(GTIF* gtif) {
    for (std::size_t i = 0; i < kGeoKeyCount; ++i) {
        const GeoKeyValue& key = m_keys.keys[i];
        if (!key.present) continue;
        // Only keys read as present are written, each with its table's type; the citation is set
        // last.
        if (kGeoKeyDefs[i].type == TYPE_SHORT)
            GTIFKeySet(gtif, kGeoKeyDefs[i].id, TYPE_SHORT, 1, static_cast<int>(key.code));
        else
            GTIFKeySet(gtif, kGeoKeyDefs[i].id, TYPE_DOUBLE, 1, key.value);
    }
    raster::SetTextKey(gtif, GTCitationGeoKey, kCitation);
}

// Builds from the key set held now; without one, the report has only its general part.
bool CTiffStructure::BuildHeaderReport() { return BuildReport(m_gtif.get()); }

bool CTiffStructure::BuildReport(GTIF* gtif) {
    std::string r = " Header Report for  : ";
    r += "\r\n " + m_path;
    r += "\r\n  ---------------------------\r\n";
    r += "  General Info";
    r += "\r\n  ---------------------------\r\n";
    r += format("  No of Rows = %d \r\n  No of Cols = %d \r\n  No of Bands = %d \r\n  No of Bits = %d \r\n",
                static_cast<int>(m_rows), static_cast<int>(m_cols), int{m_samplesPerPixel}, int{m_bitsPerSample});
    r += format("  GeoPixRes X = %f  \r\n  GeoPixRes Y = %f  \r\n", m_pixelSizeX, m_pixelSizeY);
    r += format("  TopLeft X = %f  \r\n  TopLeft Y = %f  \r\n", m_topLeftX, m_topLeftY);
    r += format("  Interleaving/Config X = %d \r\n", int{m_planarConfig});
    // Only configurations 1 and 2 get a name; any other value shows as the number alone.
    if (m_planarConfig == 1) r += "  CONFIG X = BIP \r\n";
    if (m_planarConfig == 2) r += "  CONFIG X = BSQ \r\n";
    if (m_tiled) r += "  Tiled \r\n";
    r += "\r\n  ---------------------------\r\n";
    r += "  Georefe Info";
    r += "\r\n  ---------------------------\r\n";
    m_report = r;
    // Without a key set the report ends after the heading and counts as built; a definition that
    // cannot be printed leaves the general part in m_report and returns false after a message.
    if (!gtif) return true;
    auto words = ProjectionText(gtif);
    if (!words) {
        platform::AfxMessageBox("Error in retreiving few parameters");
        return false;
    }
    m_report += *words;
    return true;
}

// The printed projection definition with one blank after each word, its line breaks
// dropped. Printed into memory, so no file is involved.
std::optional<std::string> CTiffStructure::ProjectionText(GTIF* gtif) {
    char* buffer = nullptr;
    std::size_t size = 0;
    // open_memstream grows the buffer as text is written; buffer and size are final only after
    // fclose, and the buffer must then be freed.
    std::FILE* out = open_memstream(&buffer, &size);
    if (!out) return std::nullopt;
    GTIFPrintDefnEx(gtif, &m_defn, out);
    std::fclose(out);
    std::istringstream in(std::string(buffer ? buffer : "", size));
    std::free(buffer);
    std::string word, text;
    while (in >> word) text += word + " ";
    return text;
}

std::string CTiffStructure::GetHeaderReport(bool show) {
    // The viewer is called only when asked and when one is set; the text is returned either way.
    if (show && reportViewer()) reportViewer()(m_report);
    return m_report;
}

bool CTiffStructure::Close() {
    bool ok = true;
    if (m_gtif) {
        // Keys are written before the flush so they reach the directory it writes; a failure in
        // either makes the result false, but both handles are still released.
        if (m_writing && !GTIFWriteKeys(m_gtif.get())) ok = false;
        m_gtif.reset();
    }
    if (m_tif) {
        if (m_writing && !TIFFFlush(m_tif.get())) ok = false;
        m_tif.reset();
    }
    return ok;
}
