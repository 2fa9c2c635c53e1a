#pragma once
// The ocean-colour product: an HDF4 file of eight radiance bands "L_412" .. "L_865",
// its scene header as global attributes, and the solar and sensor zenith grids
// "solz" and "senz". Read through the scientific data interface only, never written.
//
// Every attribute is checked for its type and count before it is read, and every
// dataset for its rank, type and size, so a product that lacks one or holds another
// kind is refused with Error() naming it, instead of being read into the wrong place.
#include "HdfHandles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace oceancolour {

constexpr int kBandCount = 8;
// Nominal centre wavelength of band 1..8 (index 0..7), in nm: the number in its name.
constexpr std::array<int, kBandCount> kWavelengths = {412, 443, 490, 510, 555, 620, 740, 865};
// Only this much of the product name is used.
constexpr std::size_t kProductNameLength = 38;

// "L_412" for band index 0, ... "L_865" for 7.
std::string BandDatasetName(int band);

// What names the files made from a product, and its size.
struct ProductIdentity {
    std::string productName;  // at most kProductNameLength characters
    std::int32_t path = 0;
    std::int32_t row = 0;
    std::int32_t pixels = 0;  // "Pixels per Scan Line"
    std::int32_t lines = 0;   // "Number of Scan Lines"
};

struct LatLon {
    float lat = 0.0f;
    float lon = 0.0f;
};

// Every global attribute the side files take, in the product's own types.
struct ProductHeader {
    ProductIdentity id;
    LatLon centre;
    std::int32_t centreScan = 0;
    LatLon upperLeft, upperRight, lowerLeft, lowerRight;
    float altitude = 0.0f;
    std::int32_t orbit = 0;
    float acrossTrack = 0.0f;
    float sunAzimuth = 0.0f;
    float sunElevation = 0.0f;
    float tilt = 0.0f;
    std::string productLevel;  // at most 3 characters
    std::array<float, kBandCount> saturation{};
    std::int32_t startDay = 0;
};

// The corner elements of the angle grids.
struct AngleCorners {
    std::array<float, 4> solz{};  // rows x columns corners: (0,0), (0,last), (last,0), (last,last)
    std::array<float, 2> senz{};  // (0,0), (0,last)
};

class COceanProduct {
public:
    // Opens a regular file for reading; false (Error() says why) when it is none, not
    // an HDF file, or so damaged that the HDF library cannot read its structure.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return bool(m_file); }
    const std::string& Path() const { return m_path; }
    // What the last failing call met: "Attribute \"Row\" is missing" and the like.
    const std::string& Error() const { return m_error; }

    std::optional<ProductIdentity> ReadIdentity();
    std::optional<ProductHeader> ReadHeader();
    std::optional<AngleCorners> ReadAngleCorners();

    // Selects the eight band datasets: each two-dimensional float32 of lines x pixels,
    // no larger than the file can plausibly hold.
    bool SelectBands(std::int32_t lines, std::int32_t pixels);
    // Row `row` of one selected band (index 0..7) into `pixels` floats.
    bool ReadBandRow(int band, std::uint32_t row, float* values);

private:
    bool OpenDirect(const std::string& path);
    // Every read the programs make of the structure, and the first and last rows.
    void ReadEverything();
    std::optional<std::int32_t> IntAttribute(const char* name);
    std::optional<float> FloatAttribute(const char* name);
    std::optional<std::string> TextAttribute(const char* name, std::size_t keep);
    // The attribute's index when it exists with this type (or the other text type) and
    // count rule; else nothing, with the error set.
    std::optional<std::int32_t> FindAttribute(const char* name, std::int32_t type, bool text);
    SdDataset SelectGrid(const char* name, std::int32_t& rows, std::int32_t& columns);
    bool Fail(const std::string& error);

    SdFile m_file;
    std::string m_path;
    std::string m_error;
    std::uint64_t m_fileBytes = 0;
    std::array<SdDataset, kBandCount> m_bands;
    std::int32_t m_pixels = 0;
    std::int32_t m_lines = 0;
};

}  // namespace oceancolour
