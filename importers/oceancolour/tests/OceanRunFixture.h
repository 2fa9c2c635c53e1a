#pragma once
// What the run tests share: a product with its wind folder in a fresh folder, float
// TIFFs written and read back whole, and the listing of a folder.
#include "importers/oceancolour/OceanRuns.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include "platform/testing/TempDir.h"
#include "tools/common/GeoTiffImage.h"

#include <tiffio.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fixture {

// A float TIFF read back: its tags and every sample, pixel by pixel.
struct FloatImage {
    std::uint32_t rows = 0, columns = 0;
    std::uint16_t samples = 0, bits = 0, format = 0, planar = 0, compression = 0, photometric = 0;
    bool geoKeys = false;
    std::vector<float> values;
    float At(std::uint32_t r, std::uint32_t c, std::uint16_t s) const {
        return values[(std::size_t(r) * columns + c) * samples + s];
    }
};

inline FloatImage ReadFloatImage(const std::string& path) {
    FloatImage f;
    CGeoTiffImage image;
    if (!image.Open(path)) return f;
    TIFF* tif = image.Handle();
    f.rows = image.m_imageLength;
    f.columns = image.m_imageWidth;
    f.samples = image.m_samplesPerPixel;
    f.bits = image.m_bitsPerSample;
    f.planar = image.m_planarConfig;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &f.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
    std::uint16_t count = 0;
    void* keys = nullptr;
    f.geoKeys = TIFFGetField(tif, 34735, &count, &keys) == 1;
    if (f.bits != 32 || f.planar != 1) return f;
    f.values.resize(std::size_t(f.rows) * f.columns * f.samples);
    for (std::uint32_t r = 0; r < f.rows; ++r)
        if (image.ReadScanline(&f.values[std::size_t(r) * f.columns * f.samples], r) != 1) f.values.clear();
    return f;
}

// A pixel-interleaved TIFF of `samples` samples of `bits` bits (32: float).
inline bool WriteImage(const std::string& path, std::uint32_t rows, std::uint32_t columns, std::uint16_t samples,
                       std::uint16_t bits = 32, float value = 1.0f) {
    CGeoTiffImage out;
    if (!out.OpenForWrite(path, raster::ImageBytes(columns, rows, samples, bits))) return false;
    TIFF* tif = out.Handle();
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, columns);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, bits == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::vector<std::uint8_t> row(std::size_t(columns) * samples * bits / 8);
    for (std::size_t k = 0; bits == 32 && k < row.size() / 4; ++k) std::memcpy(&row[k * 4], &value, 4);
    for (std::uint32_t r = 0; r < rows; ++r)
        if (out.WriteScanline(row.data(), r) != 1) return false;
    return out.Close();
}

// File names in a folder (hidden temporary files included, so none can hide).
inline std::set<std::string> Listing(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename().string());
    return names;
}

// A product "scene.hdf", a wind folder "wind" holding "wspjan", and an output folder "out".
struct OceanScene {
    sky::testing::TempDir dir;
    std::string product = dir.file("scene.hdf");
    std::string wind = dir.file("wind");
    std::string out = dir.file("out");
    std::string base = "W6_TQM_10_12_05JAN2005";

    explicit OceanScene(const OceanRecipe& recipe = DefaultOceanRecipe()) {
        WriteOceanProduct(product, recipe);
        std::filesystem::create_directory(wind);
        std::filesystem::create_directory(out);
        sky::testing::writeFile(wind + "/wspjan", WindSpeedText(500));
    }
    std::string Out(const std::string& name) const { return out + "/" + name; }
};

}  // namespace fixture
