/*
 * Builds small ocean-colour HDF4 products for tests and writes them through the SD interface. An
 * OceanRecipe holds the global attributes and the datasets, and each dataset computes its values
 * from a (row, column) function. Tests take DefaultOceanRecipe, edit it through Attribute, Dataset
 * and Remove, then pass it to WriteOceanProduct. That function writes every attribute first, then
 * every dataset. WindSpeedText separately produces the text of a wind-speed file.
 */
#include "OceanFixture.h"

#include <mfhdf.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace fixture {

// Returns the first attribute whose name matches exactly, or nullptr when none does. The pointer
// points into the vector, so a later push_back on attributes can leave it dangling.
OceanAttribute* OceanRecipe::Attribute(const std::string& name) {
    for (OceanAttribute& a : attributes)
        if (a.name == name) return &a;
    return nullptr;
}

// Same lookup over datasets: the first exact match, or nullptr, pointing into the vector.
OceanDataset* OceanRecipe::Dataset(const std::string& name) {
    for (OceanDataset& d : datasets)
        if (d.name == name) return &d;
    return nullptr;
}

// Drops every attribute and every dataset carrying this name, so a name used in both lists leaves
// both. A name that is absent changes nothing.
void OceanRecipe::Remove(const std::string& name) {
    std::erase_if(attributes, [&](const OceanAttribute& a) { return a.name == name; });
    std::erase_if(datasets, [&](const OceanDataset& d) { return d.name == name; });
}

float OceanRadiance(int band, int row, int column) {
    // One value per band index 0..7; operator[] does no bounds check, so the band must stay in
    // that range.
    static constexpr std::array<float, 8> kClear = {10.0f, 9.0f, 7.0f, 5.75f, 4.25f, 2.25f, 1.5f, 0.875f};
    // Rows and columns repeat every 8, so the scene is an 8 x 8 tile. Band 0 at row 9, column 3:
    // 10 * (1 + 0.01 * 1 + 0.005 * 3) = 10.25.
    return kClear[std::size_t(band)] * (1.0f + 0.01f * float(row % 8) + 0.005f * float(column % 8));
}

OceanRecipe DefaultOceanRecipe(int lines, int pixels) {
    using A = OceanAttribute;
    OceanRecipe r;
    // Numbers are held as double and narrowed to each attribute's kind by WriteAttribute. Text
    // attributes use the text field, and every entry keeps count 1.
    r.attributes = {
        {"Product Name", A::Text, "OCM05JAN2005P010R012 GEO LEVEL-1B PRODUCT SCENE"},
        {"Path", A::Int32, "", 10},
        {"Row", A::Int32, "", 12},
        {"Pixels per Scan Line", A::Int32, "", double(pixels)},
        {"Number of Scan Lines", A::Int32, "", double(lines)},
        {"Scene Center Latitude", A::Float32, "", 15.5},
        {"Scene Center Longitude", A::Float32, "", 72.25},
        {"Scene Center Scan Line", A::Int32, "", double(lines / 2)},
        {"Upper Left Latitude", A::Float32, "", 17.5},
        {"Upper Left Longitude", A::Float32, "", 70.75},
        {"Upper Right Latitude", A::Float32, "", 17.25},
        {"Upper Right Longitude", A::Float32, "", 73.5},
        {"Lower Left Latitude", A::Float32, "", 13.75},
        {"Lower Left Longitude", A::Float32, "", 71.0},
        {"Lower Right Latitude", A::Float32, "", 13.5},
        {"Lower Right Longitude", A::Float32, "", 73.75},
        {"Sat Altitude", A::Float32, "", 720000.0},
        {"Orbit Number", A::Int32, "", 4321},
        {"Across Track Resolution", A::Float32, "", 360.0},
        {"Sun Azimuth Angle", A::Float32, "", 140.5},
        {"Sun Elevation Angle", A::Float32, "", 48.25},
        {"Tilt", A::Float32, "", 10.0},
        {"Product Level", A::Text, "L1BGEO"},
    };
    // Band b gets 20 + 0.5 b, so band 1 is 20.5 and band 8 is 24.0.
    for (int b = 1; b <= 8; ++b)
        r.attributes.push_back({"Saturation Radiance Band " + std::to_string(b), A::Float32, "", 20.0 + b * 0.5});
    r.attributes.push_back({"Start Day", A::Int32, "", 5});
    // Band index b picks both the name and the radiance. For example, b = 0 gives "L_412", filled
    // with OceanRadiance(0, ...).
    for (int b = 0; b < 8; ++b) {
        static constexpr int kNames[8] = {412, 443, 490, 510, 555, 620, 740, 865};
        // The lambda captures b by value, so each dataset keeps its own band after the loop moves
        // on.
        r.datasets.push_back({"L_" + std::to_string(kNames[b]), lines, pixels, OceanDataset::Float32, 2,
                              [b](int row, int column) { return OceanRadiance(b, row, column); }});
    }
    // The grid is always 3 x 4, whatever lines and pixels are. Row 2, column 3 gives 30 + 4 + 1.5
    // = 35.5.
    r.datasets.push_back(
        {"solz", 3, 4, OceanDataset::Float32, 2, [](int row, int column) { return 30.0f + row * 2.0f + column * 0.5f; }});
    // Row 0, column 3 gives 41.5 - 0 - 27 = 14.5.
    r.datasets.push_back(
        {"senz", 3, 4, OceanDataset::Float32, 2, [](int row, int column) { return 41.5f - row * 0.25f - column * 9.0f; }});
    return r;
}

namespace {

// Writes one global attribute, with count copies of the same number converted to the attribute's
// kind. Text ignores count and writes text.size() characters with no terminator. The result is
// false only when SDsetattr returns FAIL.
bool WriteAttribute(int32 file, const OceanAttribute& a) {
    // A count of zero or less still writes one value.
    const int count = std::max(a.count, 1);
    switch (a.kind) {
        case OceanAttribute::Text:
            return SDsetattr(file, a.name.c_str(), DFNT_CHAR8, int32(a.text.size()), a.text.data()) != FAIL;
        case OceanAttribute::Int32: {
            std::vector<int32> v(std::size_t(count), int32(a.number));
            return SDsetattr(file, a.name.c_str(), DFNT_INT32, count, v.data()) != FAIL;
        }
        case OceanAttribute::Int16: {
            std::vector<int16> v(std::size_t(count), int16(a.number));
            return SDsetattr(file, a.name.c_str(), DFNT_INT16, count, v.data()) != FAIL;
        }
        case OceanAttribute::Float64: {
            std::vector<float64> v(std::size_t(count), a.number);
            return SDsetattr(file, a.name.c_str(), DFNT_FLOAT64, count, v.data()) != FAIL;
        }
        case OceanAttribute::Float32:
        // Float32 and any unlisted kind fall through to a 32-bit float.
        default: {
            std::vector<float32> v(std::size_t(count), float32(a.number));
            return SDsetattr(file, a.name.c_str(), DFNT_FLOAT32, count, v.data()) != FAIL;
        }
    }
}

// Creates the dataset with rank d.rank over {rows, columns, 1}; rank 2 uses the first two sizes.
// It fills a row-major float buffer from d.value, then converts that buffer to the stored type
// before writing.
bool WriteDataset(int32 file, const OceanDataset& d) {
    const int32 type = d.kind == OceanDataset::Int16 ? DFNT_INT16 : d.kind == OceanDataset::Float64 ? DFNT_FLOAT64
                                                                                                       : DFNT_FLOAT32;
    int32 dims[3] = {d.rows, d.columns, 1};
    const int32 sds = SDcreate(file, d.name.c_str(), type, d.rank, dims);
    if (sds == FAIL) return false;
    // The product is taken in size_t, so large rows * columns does not overflow int.
    const std::size_t n = std::size_t(d.rows) * std::size_t(d.columns);
    std::vector<float32> f(n);
    for (int r = 0; r < d.rows; ++r)
        for (int c = 0; c < d.columns; ++c) f[std::size_t(r) * std::size_t(d.columns) + std::size_t(c)] = d.value(r, c);
    int32 start[3] = {0, 0, 0};
    intn written = FAIL;
    // An empty dataset is created but not written, and counts as written.
    if (n == 0) {
        written = SUCCEED;
    } else if (type == DFNT_FLOAT32) {
        written = SDwritedata(sds, start, nullptr, dims, f.data());
    } else if (type == DFNT_FLOAT64) {
        std::vector<float64> v(f.begin(), f.end());
        written = SDwritedata(sds, start, nullptr, dims, v.data());
    } else {
        // Float-to-int16 conversion truncates toward zero, so 10.25 is stored as 10.
        std::vector<int16> v(f.begin(), f.end());
        written = SDwritedata(sds, start, nullptr, dims, v.data());
    }
    // SDendaccess runs even when the write failed, so the dataset handle is always released before
    // the result is reported.
    return SDendaccess(sds) != FAIL && written != FAIL;
}

}  // namespace

// Creates the file, replacing any existing one. Each write is evaluated before the "&& ok", so one
// failure does not skip the attributes or datasets after it; every item is attempted. SDend is
// always reached, and the result is false if anything failed.
bool WriteOceanProduct(const std::string& path, const OceanRecipe& recipe) {
    // Clears the netCDF-layer error options of the mfhdf library, so failures come back as return
    // values rather than messages or exits.
    ncopts = 0;
    const int32 file = SDstart(path.c_str(), DFACC_CREATE);
    if (file == FAIL) return false;
    bool ok = true;
    for (const OceanAttribute& a : recipe.attributes) ok = WriteAttribute(file, a) && ok;
    for (const OceanDataset& d : recipe.datasets) ok = WriteDataset(file, d) && ok;
    return SDend(file) != FAIL && ok;
}

namespace {

// A number as "%.2f" prints it in the C locale, whatever the process locale is.
std::string Fixed2(double v) {
    char digits[32];
    // std::to_chars ignores the process locale, which "%.2f" through printf would not.
    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 2).ptr;
    return std::string(digits, end);
}

}  // namespace

// Record k uses latitude 30 - 0.5 (k % 40), longitude 41 + 0.5 (k / 40) and speed 3 + 0.5 (k % 7).
// For k = 41 the line is "29.50 41.50 6.00". Zero or fewer records give an empty string.
std::string WindSpeedText(int records) {
    std::string text;
    for (int k = 0; k < records; ++k)
        text += Fixed2(30.0 - (k % 40) * 0.5) + " " + Fixed2(41.0 + (k / 40) * 0.5) + " " + Fixed2(3.0 + (k % 7) * 0.5) +
                "\n";
    return text;
}

}  // namespace fixture
