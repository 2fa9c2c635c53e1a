/*
 * Opens an ocean-colour product in stages: a regular-file test, the structural check of the HDF
 * container, then a child probe that opens the file and makes every read the programs make of it,
 * and only then opens it in this process. Attribute reads all pass through FindAttribute, which
 * checks type and count before anything is read. Dataset selection passes through SelectGrid,
 * which checks rank, type and a size bound. Band rows can be read only after SelectBands has
 * recorded the size. Each failure goes through Fail, so Error() holds the message of the last one.
 */
#include "OceanProduct.h"

#include "ChildProbe.h"
#include "HdfStructure.h"

#include <mfhdf.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace oceancolour {

namespace {

// Deflated data never shrinks more than this; a dataset claiming more is lying.
constexpr double kMaxCompression = 1024.0;
// Reading the structure of a product takes a fraction of a second.
constexpr std::chrono::milliseconds kProbeTime(5000);
// The probe's exit code for a file the library does not open (a crash reports 1).
constexpr int kNotOpened = 77;
// A text attribute longer than this is no header field.
constexpr std::int32_t kMaxTextAttribute = 1 << 20;

// Wraps a name in double quotes for error messages, e.g. Row becomes "Row".
std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

}  // namespace

// Band index 2 gives "L_490"; an index outside 0..7 makes kWavelengths.at throw std::out_of_range.
std::string BandDatasetName(int band) { return "L_" + std::to_string(kWavelengths.at(std::size_t(band))); }

// Returns false so that callers can write `return Fail(...)`, or pair it with the comma operator
// to return an empty optional or dataset.
bool COceanProduct::Fail(const std::string& error) {
    m_error = error;
    return false;
}

// Each stage refuses before the next one is reached, so a file reaches the library in this process
// only after the structural check and the probe both pass.
bool COceanProduct::Open(const std::string& path) {
    Close();
    m_path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("is no file that can be read");
    const HdfStructureCheck structure = CheckHdfStructure(path);
    if (!structure.hdf) return Fail("cannot be opened as an HDF product");
    if (!structure.fault.empty()) return Fail("is a damaged HDF product: " + structure.fault);
    // Everything the programs read of the structure, read once where a damaged file
    // can only end a child process.
    // The child also tells a file the library refuses to open: such a file is never
    // opened here, as the library keeps what it read of it (its vdata lists) for good
    // after a failed open, and a run over many products would grow with each.
    static CChildProbe structureProbe(
        [](const std::string& subject) {
            COceanProduct child;
            if (!child.OpenDirect(subject)) return kNotOpened;
            child.ReadEverything();
            return 0;
        },
        kProbeTime);
    // The probe object is static, so this one probe serves every Open call in the process.
    const auto probe = structureProbe.Ask(std::filesystem::absolute(path).string());
    // 0 means the child read everything; any other value, such as the 1 of a crash, marks the file
    // as damaged.
    if (probe == kNotOpened) return Fail("cannot be opened as an HDF product");
    if (probe != 0) return Fail("is a damaged HDF product");
    // Opens the file again here, now without checks, since the child has shown that these reads
    // complete.
    return OpenDirect(path);
}

// Opens without the structural check or the probe; it is used by the child and by Open once both
// have passed.
bool COceanProduct::OpenDirect(const std::string& path) {
    Close();
    m_path = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Fail("is no file that can be read");
    // Recorded for SelectGrid's limit on how many values a dataset may claim.
    m_fileBytes = std::uint64_t(st.st_size);
    m_file = OpenSdFile(path);
    if (!m_file) return Fail("cannot be opened as an HDF product");
    return true;
}

// Results are ignored: in the child, only whether these reads complete matters. Rows 0 and lines-1
// are read from each band; with one line, row 0 is read twice.
void COceanProduct::ReadEverything() {
    ReadHeader();
    ReadAngleCorners();
    const auto id = ReadIdentity();
    if (!id || !SelectBands(id->lines, id->pixels)) return;
    std::vector<float> row(std::size_t(id->pixels));
    for (int band = 0; band < kBandCount; ++band)
        for (std::int32_t r : {0, id->lines - 1}) ReadBandRow(band, std::uint32_t(r), row.data());
}

// Band datasets are released before the file they belong to. m_path, m_error and m_fileBytes are
// left as they are.
void COceanProduct::Close() {
    for (SdDataset& band : m_bands) band.reset();
    m_file.reset();
    m_pixels = m_lines = 0;
}

// For text, `type` is ignored: char8 or uchar8 is accepted with a count from 0 to 1<<20. Otherwise
// the type must match exactly and the count must be 1. The failure message says integer only for
// DFNT_INT32, and real for every other type.
std::optional<std::int32_t> COceanProduct::FindAttribute(const char* name, std::int32_t type, bool text) {
    const std::int32_t index = SDfindattr(m_file.get(), name);
    if (index < 0) {
        Fail("Attribute " + Quoted(name) + " is missing");
        return std::nullopt;
    }
    char found[H4_MAX_NC_NAME + 1] = {};
    int32 foundType = 0, count = 0;
    if (SDattrinfo(m_file.get(), index, found, &foundType, &count) == FAIL) {
        Fail("Attribute " + Quoted(name) + " cannot be read");
        return std::nullopt;
    }
    if (text) {
        if (foundType != DFNT_CHAR8 && foundType != DFNT_UCHAR8) {
            Fail("Attribute " + Quoted(name) + " is not text");
            return std::nullopt;
        }
        if (count < 0 || count > kMaxTextAttribute) {
            Fail("Attribute " + Quoted(name) + " is too long");
            return std::nullopt;
        }
        return index;
    }
    if (foundType != type || count != 1) {
        Fail("Attribute " + Quoted(name) +
             (type == DFNT_INT32 ? " is not one 32-bit integer" : " is not one 32-bit real"));
        return std::nullopt;
    }
    return index;
}

std::optional<std::int32_t> COceanProduct::IntAttribute(const char* name) {
    const auto index = FindAttribute(name, DFNT_INT32, false);
    int32 value = 0;
    if (!index) return std::nullopt;
    if (SDreadattr(m_file.get(), *index, &value) == FAIL) {
        Fail("Attribute " + Quoted(name) + " cannot be read");
        return std::nullopt;
    }
    return value;
}

std::optional<float> COceanProduct::FloatAttribute(const char* name) {
    const auto index = FindAttribute(name, DFNT_FLOAT32, false);
    float32 value = 0.0f;
    if (!index) return std::nullopt;
    if (SDreadattr(m_file.get(), *index, &value) == FAIL) {
        Fail("Attribute " + Quoted(name) + " cannot be read");
        return std::nullopt;
    }
    return value;
}

// Asks for the count again, which FindAttribute has already bounded. The buffer has one extra zero
// byte, so strlen stops at the end or at the first embedded NUL. A 50-character name kept at 38 is
// cut to 38.
std::optional<std::string> COceanProduct::TextAttribute(const char* name, std::size_t keep) {
    const auto index = FindAttribute(name, DFNT_CHAR8, true);
    if (!index) return std::nullopt;
    char found[H4_MAX_NC_NAME + 1] = {};
    int32 type = 0, count = 0;
    SDattrinfo(m_file.get(), *index, found, &type, &count);
    // Read at the attribute's own length: a short name is never read past.
    std::vector<char> bytes(std::size_t(count) + 1, '\0');
    // A zero count skips the read and gives an empty string.
    if (count > 0 && SDreadattr(m_file.get(), *index, bytes.data()) == FAIL) {
        Fail("Attribute " + Quoted(name) + " cannot be read");
        return std::nullopt;
    }
    std::string value(bytes.data(), std::strlen(bytes.data()));
    if (value.size() > keep) value.resize(keep);
    return value;
}

// The name comes first, then the four integers in order; the first one missing or mistyped ends
// the read, and Error names it.
std::optional<ProductIdentity> COceanProduct::ReadIdentity() {
    if (!m_file) return Fail("is not open"), std::nullopt;
    ProductIdentity id;
    const auto name = TextAttribute("Product Name", kProductNameLength);
    if (!name) return std::nullopt;
    id.productName = *name;
    const char* numbers[] = {"Path", "Row", "Pixels per Scan Line", "Number of Scan Lines"};
    std::int32_t* targets[] = {&id.path, &id.row, &id.pixels, &id.lines};
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        const auto value = IntAttribute(numbers[k]);
        if (!value) return std::nullopt;
        *targets[k] = *value;
    }
    return id;
}

// Reads the identity again, then the rest in the product's table order; the || chain stops at the
// first failure, so Error names that attribute.
std::optional<ProductHeader> COceanProduct::ReadHeader() {
    const auto id = ReadIdentity();
    if (!id) return std::nullopt;
    ProductHeader h;
    h.id = *id;
    // The attributes in the product's table order, each into its field.
    struct Real {
        const char* name;
        float ProductHeader::*field;
    };
    struct Place {
        const char* lat;
        const char* lon;
        LatLon ProductHeader::*field;
    };
    const auto readPlace = [&](const Place& p) {
        const auto lat = FloatAttribute(p.lat);
        // The longitude is asked for only when the latitude was found, so a missing latitude stays
        // the reported error.
        const auto lon = lat ? FloatAttribute(p.lon) : std::nullopt;
        if (lon) h.*p.field = LatLon{*lat, *lon};
        return lon.has_value();
    };
    const auto readReal = [&](const Real& r) {
        const auto v = FloatAttribute(r.name);
        if (v) h.*r.field = *v;
        return v.has_value();
    };
    const auto readInt = [&](const char* name, std::int32_t& field) {
        const auto v = IntAttribute(name);
        if (v) field = *v;
        return v.has_value();
    };
    if (!readPlace({"Scene Center Latitude", "Scene Center Longitude", &ProductHeader::centre}) ||
        !readInt("Scene Center Scan Line", h.centreScan) ||
        !readPlace({"Upper Left Latitude", "Upper Left Longitude", &ProductHeader::upperLeft}) ||
        !readPlace({"Upper Right Latitude", "Upper Right Longitude", &ProductHeader::upperRight}) ||
        !readPlace({"Lower Left Latitude", "Lower Left Longitude", &ProductHeader::lowerLeft}) ||
        !readPlace({"Lower Right Latitude", "Lower Right Longitude", &ProductHeader::lowerRight}) ||
        !readReal({"Sat Altitude", &ProductHeader::altitude}) || !readInt("Orbit Number", h.orbit) ||
        !readReal({"Across Track Resolution", &ProductHeader::acrossTrack}) ||
        !readReal({"Sun Azimuth Angle", &ProductHeader::sunAzimuth}) ||
        !readReal({"Sun Elevation Angle", &ProductHeader::sunElevation}) ||
        !readReal({"Tilt", &ProductHeader::tilt}))
        return std::nullopt;
    const auto level = TextAttribute("Product Level", 3);
    if (!level) return std::nullopt;
    h.productLevel = *level;
    for (int band = 0; band < kBandCount; ++band) {
        // Band index 0 reads "Saturation Radiance Band 1", and index 7 reads "Saturation Radiance
        // Band 8".
        const std::string name = "Saturation Radiance Band " + std::to_string(band + 1);
        const auto v = FloatAttribute(name.c_str());
        if (!v) return std::nullopt;
        h.saturation[std::size_t(band)] = *v;
    }
    if (!readInt("Start Day", h.startDay)) return std::nullopt;
    return h;
}

// rows and columns are written only when every check passes; on failure the returned dataset is
// empty and the error is set.
SdDataset COceanProduct::SelectGrid(const char* name, std::int32_t& rows, std::int32_t& columns) {
    const std::int32_t index = SDnametoindex(m_file.get(), name);
    if (index < 0) return Fail("Dataset " + Quoted(name) + " is missing"), SdDataset();
    SdDataset dataset(SDselect(m_file.get(), index));
    char found[H4_MAX_NC_NAME + 1] = {};
    int32 rank = 0, type = 0, attributes = 0;
    // Sized to the library's maximum rank, because SDgetinfo fills one entry per dimension before
    // the rank is checked here.
    int32 dims[H4_MAX_VAR_DIMS] = {};
    if (!dataset || SDgetinfo(dataset.get(), found, &rank, dims, &type, &attributes) == FAIL)
        return Fail("Dataset " + Quoted(name) + " cannot be read"), SdDataset();
    if (rank != 2) return Fail("Dataset " + Quoted(name) + " is not two-dimensional"), SdDataset();
    if (type != DFNT_FLOAT32) return Fail("Dataset " + Quoted(name) + " is not 32-bit real"), SdDataset();
    if (dims[0] <= 0 || dims[1] <= 0) return Fail("Dataset " + Quoted(name) + " is empty"), SdDataset();
    // A dataset claiming far more values than the file holds is refused before any
    // buffer is sized by it.
    if (4.0 * double(dims[0]) * double(dims[1]) > double(m_fileBytes) * kMaxCompression)
        return Fail("Dataset " + Quoted(name) + " claims more values than the file holds"), SdDataset();
    // Reached only when 4 × rows × columns bytes ≤ file bytes × 1024, computed in double so that a
    // 46341 × 46341 grid cannot overflow int32. A 10,000,000-byte file allows 10,240,000,000
    // bytes, or 2,560,000,000 values.
    rows = dims[0];
    columns = dims[1];
    return dataset;
}

// Each element is read alone with a 1 × 1 edge. solz gives all four corners and senz only the two
// top ones. rows and columns are overwritten by the second SelectGrid call.
std::optional<AngleCorners> COceanProduct::ReadAngleCorners() {
    if (!m_file) return Fail("is not open"), std::nullopt;
    AngleCorners corners;
    const auto readAt = [&](const SdDataset& dataset, const char* name, std::int32_t r, std::int32_t c, float& out) {
        int32 start[2] = {r, c};
        int32 edge[2] = {1, 1};
        float32 value = 0.0f;
        // A null stride means a contiguous read of the edge.
        if (SDreaddata(dataset.get(), start, nullptr, edge, &value) == FAIL)
            return Fail("Dataset " + Quoted(name) + " cannot be read");
        out = value;
        return true;
    };
    std::int32_t rows = 0, columns = 0;
    const SdDataset solz = SelectGrid("solz", rows, columns);
    if (!solz || !readAt(solz, "solz", 0, 0, corners.solz[0]) ||
        !readAt(solz, "solz", 0, columns - 1, corners.solz[1]) ||
        !readAt(solz, "solz", rows - 1, 0, corners.solz[2]) ||
        !readAt(solz, "solz", rows - 1, columns - 1, corners.solz[3]))
        return std::nullopt;
    const SdDataset senz = SelectGrid("senz", rows, columns);
    if (!senz || !readAt(senz, "senz", 0, 0, corners.senz[0]) ||
        !readAt(senz, "senz", 0, columns - 1, corners.senz[1]))
        return std::nullopt;
    return corners;
}

// The size comes from the identity attributes, and each of the eight bands must match it exactly.
// m_lines and m_pixels are set only after all eight pass, and ReadBandRow uses them as bounds.
bool COceanProduct::SelectBands(std::int32_t lines, std::int32_t pixels) {
    if (!m_file) return Fail("is not open");
    if (lines <= 0 || pixels <= 0)
        return Fail("Its size of " + std::to_string(lines) + " lines of " + std::to_string(pixels) +
                    " pixels is empty");
    for (int band = 0; band < kBandCount; ++band) {
        const std::string name = BandDatasetName(band);
        std::int32_t rows = 0, columns = 0;
        m_bands[std::size_t(band)] = SelectGrid(name.c_str(), rows, columns);
        if (!m_bands[std::size_t(band)]) return false;
        if (rows != lines || columns != pixels)
            return Fail("Dataset " + Quoted(name.c_str()) + " holds " + std::to_string(rows) + " x " +
                        std::to_string(columns) + " values, not " + std::to_string(lines) + " x " +
                        std::to_string(pixels));
    }
    m_lines = lines;
    m_pixels = pixels;
    return true;
}

bool COceanProduct::ReadBandRow(int band, std::uint32_t row, float* values) {
    // The same message covers a band index outside 0..7, an unselected band, and a row past the
    // last line. While m_lines is 0, as after Close, every row is refused.
    if (band < 0 || band >= kBandCount || !m_bands[std::size_t(band)] || row >= std::uint32_t(m_lines))
        return Fail("Band " + std::to_string(band + 1) + " is not selected");
    int32 start[2] = {int32(row), 0};
    // Reads a whole row, so `values` must hold m_pixels floats.
    int32 edge[2] = {1, m_pixels};
    if (SDreaddata(m_bands[std::size_t(band)].get(), start, nullptr, edge, values) == FAIL)
        return Fail("Row " + std::to_string(row) + " of dataset " + Quoted(BandDatasetName(band).c_str()) +
                    " cannot be read");
    return true;
}

}  // namespace oceancolour
