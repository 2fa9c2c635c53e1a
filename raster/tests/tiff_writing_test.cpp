#include "raster/core/TiffWriting.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/Programs.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

// Every sample of every pixel, each row of a sample in whole bytes; a count past 64
// bits stays at the largest.
TEST(ImageBytes, CountsEverySampleAndRoundsRowsToBytes) {
    const struct {
        std::uint64_t cols, rows, samples, bits, bytes;
    } cases[] = {
        {1, 1, 1, 8, 1},
        {10, 10, 3, 16, 600},
        {32768, 32768, 1, 32, 4294967296ull},
        {9, 2, 1, 1, 4},  // 9 one-bit samples take 2 bytes a row
        {9, 2, 3, 1, 12},
        {0, 10, 1, 8, 0},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 65535, 64, kMost},
        {kMost, kMost, kMost, kMost, kMost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(raster::ImageBytes(c.cols, c.rows, c.samples, c.bits), c.bytes)
            << c.cols << " x " << c.rows << " x " << c.samples << " of " << c.bits << " bits";
}

// Classic up to 4.2e9 bytes of samples, BigTIFF past them, whatever lies between
// that and the 4 GiB a classic TIFF addresses.
TEST(TiffWriteMode, BigTiffPastTheClassicLimit) {
    const struct {
        std::uint64_t bytes;
        const char* mode;
    } cases[] = {
        {0, "w"},           {1, "w"},           {4199999999ull, "w"}, {4200000000ull, "w"},
        {4200000001ull, "w8"}, {4294967295ull, "w8"}, {4294967296ull, "w8"}, {kMost, "w8"},
    };
    for (const auto& c : cases) EXPECT_STREQ(raster::TiffWriteMode(c.bytes), c.mode) << c.bytes << " bytes";
}

// The sizes on either side of where GDAL's own writer turns to BigTIFF (its default,
// BIGTIFF=IF_NEEDED, uncompressed), against gdal_translate of an empty image: with
// SPARSE_OK and a plane a band it writes the header and tables only.
TEST(TiffWriteMode, ChoosesAsGdalDoes) {
    if (!fixture::HaveProgram("gdal_translate")) GTEST_SKIP() << "gdal_translate is missing";
    sky::testing::TempDir dir;
    const struct {
        std::uint32_t cols, rows, bands;
        const char* type;
        std::uint32_t bits;
    } cases[] = {
        {70000, 60000, 1, "Byte", 8},     {70000, 60001, 1, "Byte", 8},     {35000, 60000, 1, "UInt16", 16},
        {35000, 60001, 1, "UInt16", 16},  {32768, 32768, 1, "Float32", 32}, {32768, 32768, 3, "Byte", 8},
        {20000, 21000, 10, "Byte", 8},    {20000, 21001, 10, "Byte", 8},
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.cols) + " x " + std::to_string(c.rows) + " x " +
                                 std::to_string(c.bands) + " " + c.type;
        const std::string vrt = dir.file("empty.vrt"), tif = dir.file("gdal.tif");
        {
            std::ofstream out(vrt);
            out << "<VRTDataset rasterXSize=\"" << c.cols << "\" rasterYSize=\"" << c.rows << "\">\n";
            for (std::uint32_t b = 1; b <= c.bands; ++b)
                out << "  <VRTRasterBand dataType=\"" << c.type << "\" band=\"" << b << "\"/>\n";
            out << "</VRTDataset>\n";
        }
        std::remove(tif.c_str());
        ASSERT_TRUE(fixture::RunProgram("gdal_translate",
                                        {"-q", "-co", "SPARSE_OK=TRUE", "-co", "INTERLEAVE=BAND", vrt, tif}))
            << name;
        const bool big = std::string(raster::TiffWriteMode(raster::ImageBytes(c.cols, c.rows, c.bands, c.bits))) == "w8";
        EXPECT_EQ(fixture::TiffVersion(tif), big ? 43 : 42) << name;
    }
}

// A limit set for a test holds while it lives; the one before comes back after.
TEST(ScopedClassicTiffLimit, HoldsWhileItLives) {
    {
        const raster::ScopedClassicTiffLimit limit(100);
        EXPECT_STREQ(raster::TiffWriteMode(100), "w");
        EXPECT_STREQ(raster::TiffWriteMode(101), "w8");
    }
    EXPECT_STREQ(raster::TiffWriteMode(101), "w");
    EXPECT_STREQ(raster::TiffWriteMode(4200000001ull), "w8");
}

// A file written row by row through the writer holds the bytes of the same rows
// written by TIFFWriteScanline, whatever the strips, planes, byte order and fill
// order (rows of one-row strips go to the file from the caller's bytes, others
// through libtiff's buffer).
TEST(CTiffRowWriter, WritesTheBytesOfScanlines) {
    const struct {
        const char* name;
        const char* mode;
        std::uint16_t bands, bits, planar, fillOrder;
        std::uint32_t rowsPerStrip;
    } cases[] = {
        {"one-row strips, samples together", "w", 3, 8, PLANARCONFIG_CONTIG, FILLORDER_MSB2LSB, 1},
        {"one-row strips, 16 bits", "w", 4, 16, PLANARCONFIG_CONTIG, FILLORDER_MSB2LSB, 1},
        {"one-row strips, a plane a band", "w", 2, 16, PLANARCONFIG_SEPARATE, FILLORDER_MSB2LSB, 1},
        {"one-row strips, bytes swapped", "wb", 2, 16, PLANARCONFIG_CONTIG, FILLORDER_MSB2LSB, 1},
        {"one-row strips, bits reversed", "w", 1, 8, PLANARCONFIG_CONTIG, FILLORDER_LSB2MSB, 1},
        {"strips of three rows", "w", 3, 8, PLANARCONFIG_CONTIG, FILLORDER_MSB2LSB, 3},
    };
    const sky::testing::TempDir dir;
    const std::uint32_t width = 13, height = 7;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool separate = c.planar == PLANARCONFIG_SEPARATE;
        const std::size_t rowBytes = std::size_t(width) * (separate ? 1 : c.bands) * (c.bits / 8);
        const auto row = [&](std::uint32_t r, std::uint16_t p) {
            std::vector<std::uint8_t> bytes(rowBytes);
            for (std::size_t i = 0; i < rowBytes; ++i) bytes[i] = std::uint8_t(r * 31 + p * 7 + i * 5 + 1);
            return bytes;
        };
        const auto write = [&](const std::string& path, bool throughWriter) {
            TIFF* tif = TIFFOpen(path.c_str(), c.mode);
            ASSERT_NE(tif, nullptr);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.bands);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, c.planar);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            TIFFSetField(tif, TIFFTAG_FILLORDER, c.fillOrder);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
            raster::SetExtraSamples(tif, PHOTOMETRIC_MINISBLACK, c.bands);
            raster::CTiffRowWriter writer(tif, rowBytes / width);
            for (std::uint16_t p = 0; p < (separate ? c.bands : 1); ++p)
                for (std::uint32_t r = 0; r < height; ++r) {
                    std::vector<std::uint8_t> bytes = row(r, p);
                    const bool ok = throughWriter ? writer.Write(r, bytes.data(), p)
                                                  : TIFFWriteScanline(tif, bytes.data(), r, p) == 1;
                    EXPECT_TRUE(ok) << "row " << r << " plane " << p;
                }
            TIFFClose(tif);
        };
        write(dir.file("writer.tif"), true);
        write(dir.file("scanlines.tif"), false);
        const std::string written = sky::testing::readFile(dir.file("writer.tif"));
        EXPECT_GT(written.size(), std::size_t(height) * rowBytes);
        EXPECT_EQ(written, sky::testing::readFile(dir.file("scanlines.tif")));
    }
}

}  // namespace
