/*
 * Reads a TIFF or GeoTIFF scene row by row and writes a one-band GeoTIFF result. CScanInput::Open
 * checks the path, opens the file with libtiff, attaches the GeoTIFF keys and records the planar
 * configuration; ReadHeader must follow, to fill ScanHeader and build the row reader that ReadRow
 * uses. CScanOutput is driven as Create, SetLayout, WriteRow for each row, Finish, then Commit,
 * writing through a raster::CSafeOutput that Commit hands to CommitTogether along with any other
 * outputs; Abandon and the destructor drop it. CopyClassicKeys and CopyTieAndScale carry the
 * georeference from an input to an output.
 */
#include "ScanTiff.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffWriting.h"

#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace classifier {

namespace {

constexpr const char* kCannotOpen = "File Can't be open";
constexpr const char* kNotProper = "File Type is not Proper";
constexpr const char* kReadError = "Error in Reading the Input File";

// What libtiff or libgeotiff said since it was made, else the fallback. The detail
// names the file already: the path the libraries put in front is left off.
class LibraryReason {
public:
    // The library error count is taken when the object is made, so Text reports only errors raised
    // after that; make one just before the library call it explains.
    LibraryReason(const char* fallback, const std::string& path) : m_fallback(fallback), m_path(path) {}
    std::string Text() const {
        const std::string said = raster::TiffFailureReason(m_path, m_errors);
        return said.empty() ? m_fallback : said;
    }

private:
    const char* m_fallback;
    std::string m_path;
    unsigned m_errors = raster::TiffErrorCount();
};

// Bits(12, text) gives "12 " followed by the text; the result is cut at 95 characters.
std::string Bits(int bits, const char* text) {
    char line[96];
    std::snprintf(line, sizeof line, "%d %s", bits, text);
    return line;
}

const char* KindName(raster::SampleKind kind) {
    switch (kind) {
    case raster::SampleKind::Int8: return "signed 8-bit integers";
    case raster::SampleKind::Int16: return "signed 16-bit integers";
    default: return "of a kind";
    }
}

}  // namespace

// Row and band are shown 1-based: row 0 of plane 2 with 3 planes reads "row 1 of band 3 cannot be
// read: ..."; with one plane the band is left out.
std::string UnreadableRowText(std::uint32_t row, int plane, int planes, const std::string& said) {
    const std::string band = planes > 1 ? " of band " + std::to_string(plane + 1) : std::string();
    return "row " + std::to_string(std::uint64_t(row) + 1) + band +
           " cannot be read: " + (said.empty() ? "its data are damaged" : said);
}

// Always returns false, so callers can return its result directly.
bool RefuseFile(const std::string& text, const std::string& path, const std::string& reason) {
    platform::MessageBox(text, "Error", platform::MB_OK, reason.empty() ? path : path + "\n" + reason);
    return false;
}

CScanInput::~CScanInput() { Close(); }

bool CScanInput::Refuse(const std::string& text, const std::string& reason) {
    return RefuseFile(text, m_path, reason);
}

// The row reader and the GeoTIFF keys are built on the TIFF handle, so they are released before
// it. Clearing the flags lets the next file report its own first read failure.
void CScanInput::Close() {
    m_rows.reset();
    m_gtif.reset();
    m_tif.reset();
    m_header = ScanHeader{};
    m_readFailed = m_told = false;
}

// Close runs first, so a refused file leaves nothing open, and m_path is set before any refusal so
// the message can name the file. missingPlanar is the title used when the planar tag is absent.
bool CScanInput::Open(const std::string& path, const char* missingPlanar) {
    Close();
    m_path = path;
    if (path.empty()) return Refuse("File Name is not valid", {});
    if (const std::string why = raster::DataFileProblem(path); !why.empty()) return Refuse(kCannotOpen, why);
    // Counting first means the reason covers only the errors of this open.
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return Refuse(kCannotOpen, raster::TiffOpenFailureReason(path, errors));
    const LibraryReason noKeys("its GeoTIFF keys cannot be read", path);
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    if (!gtif) return Refuse(kCannotOpen, noKeys.Text());
    std::uint16_t planar = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_PLANARCONFIG, &planar))
        return Refuse(missingPlanar, "it has no planar configuration");
    // Only contiguous (1) and separate (2) are taken. The handles move into the members only after
    // every check; on a refusal the local pointers release them.
    if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE)
        return Refuse(kNotProper, "planar configuration " + std::to_string(planar) + " (1 or 2 are taken)");
    m_header.planar = planar;
    m_tif = std::move(tif);
    m_gtif = std::move(gtif);
    return true;
}

// Needs a successful Open. Each missing tag is refused with its own message, and a refusal leaves
// ScanHeader partly filled.
bool CScanInput::ReadHeader(SignedSamples signedSamples) {
    if (!m_tif) return false;
    TIFF* tif = m_tif.get();
    ScanHeader& h = m_header;
    if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h.rows)) return Refuse("No of lines found NULL", {});
    std::uint16_t samples = 0;
    // A missing or zero samples-per-pixel tag is taken as one band.
    if (!TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) || samples == 0) samples = 1;
    // Band numbers, buffers and the sample file count bands in one byte.
    if (samples > 255) return Refuse(std::to_string(samples) + " Bands are not supported in this module", {});
    h.bands = static_cast<std::uint8_t>(samples);
    // Separate planes give one plane per band, so a separate 4-band file has 4 planes; a
    // contiguous file has 1 plane holding all bands.
    h.planes = h.planar == PLANARCONFIG_SEPARATE ? h.bands : 1;
    std::uint16_t bits = 0;
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) return Refuse("BitsPerPixel found NULL", {});
    const char* unsupported = "Data type does not supported in this module";
    // The bits alone do not say what the samples are: a complex sample's count both its parts.
    std::uint16_t format = SAMPLEFORMAT_UINT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    const std::string kindRefused = "its samples are " + raster::SampleFormatText(bits, format) + "; " +
                                    (signedSamples == SignedSamples::Taken ? "unsigned or signed " : "unsigned ") +
                                    "8- or 16-bit integer samples are taken";
    // The bit depth is checked first; a 32-bit float file is refused here, with kindRefused naming
    // its format.
    if (bits != 8 && bits != 16) return Refuse(Bits(bits, unsupported), kindRefused);
    h.bits = static_cast<std::uint8_t>(bits);
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &h.columns)) return Refuse("Pixel Per Line value found NULL", {});
    if (h.columns == 0) return Refuse("Pixels Per Line found NULL", {});
    const raster::TiffLayout layout = raster::TiffLayout::Read(tif);
    // An empty kind means the layout is none of the kinds raster::TiffLayout recognises; it gets
    // the same message as an unsupported bit depth.
    if (!layout.kind) return Refuse(Bits(bits, unsupported), kindRefused);
    const bool isSigned = *layout.kind == raster::SampleKind::Int8 || *layout.kind == raster::SampleKind::Int16;
    if (isSigned && signedSamples == SignedSamples::Refused)
        return Refuse(Bits(bits, unsupported), std::string("its samples are ") + KindName(*layout.kind) +
                                                   "; unsigned 8- or 16-bit samples are taken");
    h.kind = *layout.kind;
    m_rows = std::make_unique<raster::CTiffPlaneRows>(tif, m_oneHandle ? std::string() : m_path);
    if (!m_rows->Usable()) {
        // When the layout's units fit, the row reader's own problem is shown; otherwise the
        // samples are reported as packed or subsampled.
        const std::string why = layout.UnitsFit(tif) ? m_rows->Problem() : "its samples are packed or subsampled";
        m_rows.reset();
        return Refuse(kNotProper, why);
    }
    if (const std::string cut = raster::CutShortText(tif, layout); !cut.empty()) {
        m_rows.reset();
        return Refuse(kCannotOpen, cut);
    }
    h.photometric = 0;
    // Stays 0 when the tag is absent.
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &h.photometric);
    // Read through libtiff's conversion, the samples are red, green and blue.
    if (raster::ReadsYCbCrAsRgb(tif)) h.photometric = PHOTOMETRIC_RGB;
    ReadGeoreference();
    return true;
}

// A GeoTIFF tie point is I, J, K, X, Y, Z, so values 3 and 4 are the map X and Y of the first tie
// point and need at least 5 values. The pixel scale's X and Y are its first two values. Each pair
// stays 0 when its tag is missing or too short.
void CScanInput::ReadGeoreference() {
    std::uint16_t count = 0;
    double* values = nullptr;
    m_header.tieX = m_header.tieY = 0.0;
    if (TIFFGetField(m_tif.get(), TIFFTAG_GEOTIEPOINTS, &count, &values) && values && count >= 5) {
        m_header.tieX = values[3];
        m_header.tieY = values[4];
    }
    count = 0;
    values = nullptr;
    m_header.scaleX = m_header.scaleY = 0.0;
    if (TIFFGetField(m_tif.get(), TIFFTAG_GEOPIXELSCALE, &count, &values) && values && count >= 2) {
        m_header.scaleX = values[0];
        m_header.scaleY = values[1];
    }
}

// 0 until ReadHeader has built the row reader.
std::size_t CScanInput::LineBytes() const { return m_rows ? m_rows->RowBytes() : 0; }

// Returns 1 or -1. The error count is taken before the read, so the reason given is this read's
// own. A row or plane outside the image fails without a message.
int CScanInput::ReadRow(int plane, std::uint32_t row, void* buffer) {
    if (!m_rows) return -1;
    const unsigned errors = raster::TiffErrorCount();
    if (m_rows->Read(plane, row, static_cast<std::uint8_t*>(buffer))) return 1;
    if (row < m_header.rows && plane < m_header.planes)
        TellUnreadable(UnreadableRowText(row, plane, m_header.planes, raster::TiffFailureReason(m_path, errors)));
    return -1;
}

// Every failure sets m_readFailed, but only the first one after Open shows a message, so a damaged
// file does not raise one message per row.
void CScanInput::TellUnreadable(const std::string& where) {
    m_readFailed = true;
    if (m_told) return;
    m_told = true;
    RefuseFile(kReadError, m_path, where);
}

// ---------------------------------------------------------------- keys

namespace {

constexpr geokey_t kShortKeys[] = {GTModelTypeGeoKey,      GTRasterTypeGeoKey,      GeographicTypeGeoKey,
                                   GeogAngularUnitsGeoKey, GeogLinearUnitsGeoKey,   ProjLinearUnitsGeoKey,
                                   ProjectedCSTypeGeoKey,  ProjectionGeoKey,        GeogGeodeticDatumGeoKey,
                                   GeogEllipsoidGeoKey,    ProjCoordTransGeoKey};
constexpr geokey_t kAxisKeys[] = {GeogSemiMajorAxisGeoKey, GeogSemiMinorAxisGeoKey};
constexpr geokey_t kLambertKeys[] = {ProjStdParallel1GeoKey, ProjStdParallel2GeoKey, ProjFalseOriginLatGeoKey,
                                     ProjFalseOriginLongGeoKey};
constexpr geokey_t kMercatorKeys[] = {ProjScaleAtNatOriginGeoKey, ProjNatOriginLatGeoKey, ProjNatOriginLongGeoKey};

// Copied only when exactly one value was read; an absent key stays unset in the target.
void CopyDoubleKey(GTIF* from, GTIF* to, geokey_t key) {
    double v = 0.0;
    if (GTIFKeyGetDOUBLE(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_DOUBLE, 1, v);
}

}  // namespace

// The parameter keys follow the transformation: Lambert conformal conic 2SP copies the standard
// parallels and false origin, Transverse Mercator the scale and natural origin, and any other
// transformation copies none. The citation buffer keeps at most 30 characters.
void CopyClassicKeys(GTIF* from, GTIF* to) {
    if (!from || !to) return;
    for (geokey_t key : kShortKeys) {
        unsigned short v = 0;
        if (GTIFKeyGetSHORT(from, key, &v, 0, 1) == 1) GTIFKeySet(to, key, TYPE_SHORT, 1, int(v));
    }
    for (geokey_t key : kAxisKeys) CopyDoubleKey(from, to, key);
    char citation[31] = {};
    if (GTIFKeyGetASCII(from, GTCitationGeoKey, citation, sizeof citation) > 0)
        GTIFKeySet(to, GTCitationGeoKey, TYPE_ASCII, 0, citation);
    unsigned short transform = 0;
    // Stays 0 when the key is absent, which matches neither transformation.
    GTIFKeyGetSHORT(from, ProjCoordTransGeoKey, &transform, 0, 1);
    if (transform == CT_LambertConfConic_2SP)
        for (geokey_t key : kLambertKeys) CopyDoubleKey(from, to, key);
    if (transform == CT_TransverseMercator)
        for (geokey_t key : kMercatorKeys) CopyDoubleKey(from, to, key);
}

// Tie points are copied as they are. A pixel scale's zero X or Y becomes 1, and a source with no
// scale gets 1, 1, 0, so the output always carries a pixel scale.
void CopyTieAndScale(TIFF* from, TIFF* to) {
    if (!from || !to) return;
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

// ---------------------------------------------------------------- output

CScanOutput::CScanOutput() = default;

CScanOutput::~CScanOutput() { Abandon(); }

bool CScanOutput::Create(const std::string& destination, std::uint64_t sampleBytes) {
    Abandon();
    m_error.clear();
    auto target = std::make_unique<raster::CSafeOutput>(destination);
    // An empty destination is refused with its own reason, before the folder error is consulted.
    if (destination.empty() || !target->IsOpen()) {
        m_error = destination.empty() ? "no file name was given" : "no file can be made in its folder: " + target->Error();
        return RefuseFile(kCannotOpen, destination, m_error);
    }
    // Made before OpenTiff, so its text holds only this open's errors. The write mode is chosen
    // from sampleBytes.
    const LibraryReason unwritable("the file cannot be written", target->WritePath());
    m_tif = raster::OpenTiff(target->WritePath(), raster::TiffWriteMode(sampleBytes));
    m_gtif = raster::NewGtif(m_tif.get());
    if (!m_tif || !m_gtif) {
        m_error = unwritable.Text();
        Abandon();
        return RefuseFile(kCannotOpen, destination, m_error);
    }
    m_target = std::move(target);
    return true;
}

// Call after Create and before WriteRow. One uncompressed sample per pixel; a format of 0 leaves
// SampleFormat unset. Pixel bytes are bits / 8 with a floor of 1, so 16 bits give 2. The writer is
// dropped so the next row builds one for this layout.
void CScanOutput::SetLayout(std::uint32_t columns, std::uint32_t rows, std::uint16_t bits,
                            std::uint16_t photometric, std::uint16_t planar, std::uint16_t format) {
    TIFF* tif = m_tif.get();
    if (!tif) return;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, columns);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, planar);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    if (format) TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    raster::SetBoundedRowsPerStrip(tif);
    m_pixelBytes = std::max<std::size_t>(bits / 8, 1);
    m_writer.reset();
}

// The row writer is built on the first row, from the pixel size that SetLayout stored. errno is
// cleared so the failure reason is this write's.
int CScanOutput::WriteRow(std::uint32_t row, const void* samples) {
    if (!m_tif || !m_target) return -1;
    if (!m_writer) m_writer = std::make_unique<raster::CTiffRowWriter>(m_tif.get(), m_pixelBytes);
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    if (m_writer->Write(row, static_cast<const std::uint8_t*>(samples))) return 1;
    // The first failure is the one to tell.
    if (m_error.empty()) m_error = raster::WriteFailureReason(TIFFFileName(m_tif.get()), errno, errors);
    return -1;
}

// Commit refuses while the TIFF handle is open, so Finish must come first; a failed flush abandons
// the target.
bool CScanOutput::Finish() {
    if (!m_tif || !m_target) return false;
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    const bool ok = raster::FlushGeoTiff(m_tif.get(), m_gtif.get());
    if (!ok && m_error.empty()) m_error = raster::WriteFailureReason(TIFFFileName(m_tif.get()), errno, errors);
    m_writer.reset();
    m_gtif.reset();
    m_tif.reset();
    if (!ok) Abandon();
    return ok;
}

// Needs a finished file and a target still held. The target is released whether or not the commit
// succeeds, so each output is committed at most once.
bool CScanOutput::Commit(const std::vector<raster::CSafeOutput*>& others) {
    if (!m_target || m_tif) return false;
    std::vector<raster::CSafeOutput*> group{m_target.get()};
    group.insert(group.end(), others.begin(), others.end());
    const bool ok = raster::CSafeOutput::CommitTogether(group);
    if (!ok) m_error = m_target->Error();
    m_target.reset();
    return ok;
}

// Each step is guarded or a plain reset, so a second call only resets what is already empty.
void CScanOutput::Abandon() {
    m_writer.reset();
    m_gtif.reset();
    m_tif.reset();
    if (m_target) m_target->Abandon();
    m_target.reset();
}

}  // namespace classifier
