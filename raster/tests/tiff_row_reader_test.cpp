// Rows of a TIFF in any order: every organisation gives the file's samples whatever
// order the rows and planes are asked in, and files whose tags claim what the file
// cannot hold are refused with a reason before anything is allocated for them.
#include "raster/core/TiffRowReader.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

namespace {

using sky::testing::TempDir;

// The layouts of the fixture and those a row-by-row decoder meets: compressed strips
// of pixels (entered only from their start), one strip for the whole image.
std::vector<fixture::Layout> Layouts() {
    std::vector<fixture::Layout> all(std::begin(fixture::kLayouts), std::end(fixture::kLayouts));
    all.push_back({"strips/contig/lzw/5 rows", false, PLANARCONFIG_CONTIG, COMPRESSION_LZW, 5});
    all.push_back({"strips/contig/deflate/one strip", false, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 1000});
    all.push_back({"strips/separate/deflate/one strip", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 1000});
    return all;
}

// The orders rows are asked in: top to bottom, bottom to top, shuffled.
std::vector<std::uint32_t> Order(int which, std::uint32_t rows) {
    std::vector<std::uint32_t> order(rows);
    for (std::uint32_t r = 0; r < rows; ++r) order[r] = which == 1 ? rows - 1 - r : r;
    if (which == 2) std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

double SampleAt(const std::uint8_t* samples, std::size_t i, std::uint16_t bits) {
    return bits == 16 ? double(raster::LoadSample<std::uint16_t>(samples, i)) : double(samples[i]);
}

TEST(TiffRowReader, EveryLayoutGivesTheFilesSamplesInAnyOrder) {
    TempDir dir;
    for (const fixture::Layout& layout : Layouts())
        for (std::uint16_t bits : {8, 16})
            for (std::uint16_t bands : {1, 3}) {
                fixture::TiffRecipe r;
                r.cols = 37;
                r.rows = 23;
                r.bands = bands;
                r.bits = bits;
                fixture::applyLayout(r, layout);
                const std::string path = dir.file("rows.tif");
                ASSERT_TRUE(fixture::writeTiff(path, r));
                const auto expected = fixture::readImage(path);
                ASSERT_TRUE(expected);
                const std::string name = std::string(layout.name) + " " + std::to_string(bits) + " bits " +
                                         std::to_string(bands) + " bands";
                raster::TiffPtr tif = raster::OpenTiff(path, "r");
                raster::CTiffRowReader reader;
                ASSERT_TRUE(reader.Open(tif.get())) << name << ": " << reader.Problem();
                const int planes = reader.Layout().Planes();
                std::vector<std::uint8_t> pixels(std::size_t(r.cols) * bands * bits / 8);
                for (int which = 0; which < 3; ++which)
                    for (std::uint32_t row : Order(which, r.rows)) {
                        // Planes in turn, as a reader gathering pixels asks for them.
                        for (int p = 0; p < planes; ++p) {
                            const std::uint8_t* samples = reader.Row(row, p);
                            ASSERT_NE(samples, nullptr) << name << " row " << row;
                            for (std::uint32_t c = 0; c < r.cols; ++c)
                                for (int b = 0; b < bands / planes; ++b)
                                    ASSERT_EQ(SampleAt(samples, c * (bands / planes) + b, bits),
                                              expected->at(planes > 1 ? p : b, row, c))
                                        << name << " row " << row << " column " << c;
                        }
                        ASSERT_TRUE(reader.ReadPixels(row, pixels.data())) << name;
                        for (std::uint32_t c = 0; c < r.cols; ++c)
                            for (int b = 0; b < bands; ++b)
                                ASSERT_EQ(SampleAt(pixels.data(), c * bands + b, bits), expected->at(b, row, c))
                                    << name << " pixels of row " << row;
                    }
                EXPECT_EQ(reader.Row(r.rows, 0), nullptr) << name;
                EXPECT_EQ(reader.Row(0, planes), nullptr) << name;
            }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A 64 x 40 image of bytes in four strips of ten rows, its data after the directory.
std::vector<fixture::TiffEntry> Strips(std::uint32_t cols, std::uint32_t rows, std::uint32_t compression) {
    const std::uint32_t strip = cols * 10;
    return {{256, 4, {cols}},
            {257, 4, {rows}},
            {258, 3, {8}},
            {259, 3, {compression}},
            {262, 3, {1}},
            {273, 4, {0, strip, 2 * strip, 3 * strip}},
            {277, 3, {1}},
            {278, 4, {10}},
            {279, 4, {strip, strip, strip, strip}}};
}

TEST(TiffRowReader, RefusesWhatTheFileCannotBackWithAReason) {
    TempDir dir;
    const std::string whole(64 * 40, '\x5');
    std::vector<fixture::TiffEntry> lying = Strips(64, 40, 1);
    lying[1].values = {40000};  // ten thousand rows more than the strips hold
    // Tiles of a gigabyte each, claimed in a file of a few hundred bytes.
    const std::vector<fixture::TiffEntry> hugeTiles = {
        {256, 4, {37}},    {257, 4, {7}},      {258, 3, {8}},       {259, 3, {8}}, {262, 3, {1}},
        {277, 3, {1}},     {322, 4, {65536}},  {323, 4, {16384}},   {324, 4, {0}}, {325, 4, {100}}};
    std::vector<fixture::TiffEntry> twelveBits = Strips(64, 40, 1);
    twelveBits[2].values = {12};
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut short", fixture::BuildTiff(Strips(64, 40, 1), whole.substr(0, 64 * 25)), "cut short"},
        {"more rows than the strips hold", fixture::BuildTiff(lying, whole), "claim more image data"},
        {"gigabyte tiles", fixture::BuildTiff(hugeTiles, std::string(100, '\0')), "claim more image data"},
        {"12-bit samples", fixture::BuildTiff(twelveBits, whole), "12 bits"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("bad.tif");
        WriteBytes(path, c.bytes);
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_NE(tif, nullptr) << c.name;
        raster::CTiffRowReader reader;
        EXPECT_FALSE(reader.Open(tif.get())) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
        EXPECT_NE(reader.Problem().find(c.reason), std::string::npos) << c.name << ": " << reader.Problem();
        EXPECT_EQ(reader.Row(0, 0), nullptr) << c.name;
    }
    // The same strips whole are read.
    WriteBytes(dir.file("good.tif"), fixture::BuildTiff(Strips(64, 40, 1), whole));
    raster::TiffPtr tif = raster::OpenTiff(dir.file("good.tif"), "r");
    raster::CTiffRowReader reader;
    ASSERT_TRUE(reader.Open(tif.get())) << reader.Problem();
    ASSERT_NE(reader.Row(39, 0), nullptr);
    EXPECT_EQ(reader.Row(39, 0)[63], 5);
}

// A strip whose compressed data are damaged gives no row, and the rows of the
// other strips stay readable.
TEST(TiffRowReader, ADamagedStripFailsOnlyItsRows) {
    TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 50;
    r.rows = 30;
    r.compression = COMPRESSION_ADOBE_DEFLATE;
    r.rowsPerStrip = 10;
    const std::string path = dir.file("damaged.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    {
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const std::uint64_t offset = TIFFGetStrileOffset(tif.get(), 1);
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(offset));
        f.write("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
    }
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffRowReader reader;
    ASSERT_TRUE(reader.Open(tif.get()));
    EXPECT_EQ(reader.Row(15, 0), nullptr);
    EXPECT_NE(reader.Row(25, 0), nullptr);
    EXPECT_NE(reader.Row(5, 0), nullptr);
}

}  // namespace
