// The small tools' GeoTIFF image: opening and refusals, rows of every layout,
// statistics by hand and across layouts, Create's layout, the georeference copy
// (read back by libgeotiff and by gdalinfo) and failed writes.
#include "tools/common/GeoTiffImage.h"

#include "platform/testing/Programs.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/GdalFiles.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <type_traits>

namespace {

using sky::testing::TempDir;

// Copying would give one file handle two owners, so the build breaks if copying ever becomes
// possible.
static_assert(!std::is_copy_constructible_v<CGeoTiffImage> && !std::is_copy_assignable_v<CGeoTiffImage>,
              "an image owns its file handle");

// A recipe with a fixed sample pattern that varies with band, row and column, so misplaced samples
// are caught.
fixture::TiffRecipe Recipe(std::uint32_t cols, std::uint32_t rows, std::uint16_t bands, std::uint16_t bits) {
    fixture::TiffRecipe r;
    r.cols = cols;
    r.rows = rows;
    r.bands = bands;
    r.bits = bits;
    // 16-bit samples are scaled by 251 so values reach the high byte: band 0, row 1, column 2
    // gives (0 + 11 + 10 + 2 % 7) % 256 = 23, and 23 × 251 = 5773.
    const double scale = bits == 16 ? 251.0 : 1.0;
    r.value = [scale](int b, std::uint32_t row, std::uint32_t c) {
        return double((b * 37 + row * 11 + c * 5 + (row * c) % 7) % 256) * scale;
    };
    return r;
}

TEST(GeoTiffImageOpen, ReadsTheLayoutOfTheFile) {
    TempDir dir;
    fixture::TiffRecipe r = Recipe(7, 5, 3, 16);
    // Separate planes, so a scanline holds one band's row.
    r.planar = PLANARCONFIG_SEPARATE;
    ASSERT_TRUE(fixture::writeTiff(dir.file("a.tif"), r));
    CGeoTiffImage image;
    ASSERT_TRUE(image.Open(dir.file("a.tif")));
    EXPECT_EQ(image.m_imageLength, 5u);
    EXPECT_EQ(image.m_imageWidth, 7u);
    EXPECT_EQ(image.m_samplesPerPixel, 3);
    EXPECT_EQ(image.m_bitsPerSample, 16);
    EXPECT_EQ(image.m_planarConfig, PLANARCONFIG_SEPARATE);
    EXPECT_TRUE(image.IsAnalysable());
    // 14 bytes is 7 samples of 2 bytes, one band's row.
    EXPECT_EQ(image.GetScanlineBuffer().size(), 14u);
    EXPECT_TRUE(image.Close());
    EXPECT_FALSE(image.IsOpen());
}

TEST(GeoTiffImageOpen, RefusesWhatItCannotRead) {
    TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("good.tif"), Recipe(40, 30, 2, 16)));
    const std::string good = sky::testing::readFile(dir.file("good.tif"));
    sky::testing::writeFile(dir.file("text.tif"), "not a tiff at all");
    // The pixel data sit before the directory: cutting the file keeps the directory
    // readable only when the directory is rewritten, so lie about the size instead.
    fixture::TiffRecipe big = Recipe(40, 30, 2, 16);
    // short.tif starts as a valid 40 x 30 image and is then rewritten below to claim 3000 rows.
    ASSERT_TRUE(fixture::writeTiff(dir.file("short.tif"), big));
    {
        TIFF* tif = TIFFOpen(dir.file("short.tif").c_str(), "r+");
        ASSERT_NE(tif, nullptr);
        // Only the length changes, so the strip tags still describe the old 30 rows while the
        // image claims 3000.
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 3000u);
        TIFFRewriteDirectory(tif);
        TIFFClose(tif);
    }
    // A folder with a TIFF's name is refused by its kind, with libtiff never reading it.
    std::filesystem::create_directory(dir.file("folder.tif"));
    // Opening a pipe for reading would wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    // The pixels come after the directory: a copy cut short has lost its last rows.
    const std::string whole = fixture::BuildPlainTiff(fixture::PlainImage{});
    // Dropping the last 50 bytes removes pixel data while the directory stays readable, so libtiff
    // still takes the file as a TIFF.
    sky::testing::writeFile(dir.file("cut.tif"), whole.substr(0, whole.size() - 50));
    // Like /proc/self/stat below, an empty file is refused by its size of 0, and libtiff never
    // takes it as a TIFF.
    sky::testing::writeFile(dir.file("empty.tif"), "");
    // 1-bit tiles claiming 65536 x 419495936 pixels in a few bytes; 47288 bits a sample.
    sky::testing::writeFile(
        dir.file("huge.tif"),
        fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {419495936}}, {259, 3, {8}}, {262, 3, {1}}, {277, 3, {1}},
                            {322, 4, {65536}}, {323, 4, {65536}}, {324, 4, {0}}, {325, 4, {16}}},
                           std::string(16, '\x11')));
    // wide.tif claims 47288 bits a sample in a file of 64 data bytes.
    sky::testing::writeFile(
        dir.file("wide.tif"),
        fixture::BuildTiff({{256, 4, {65297}}, {257, 4, {9}}, {258, 3, {47288, 47288, 47288}}, {259, 3, {7}},
                            {262, 3, {2}}, {273, 4, {0}}, {277, 3, {3}}, {278, 4, {9}}, {279, 4, {64}}},
                           std::string(64, '\x11')));
    // 3 bands in planes of 2 strips each, with byte counts for 3 of the 6 strips.
    sky::testing::writeFile(
        dir.file("counts.tif"),
        fixture::BuildTiff({{256, 4, {5}}, {257, 4, {4}}, {258, 3, {8, 8, 8}}, {259, 3, {1}}, {262, 3, {1}},
                            {273, 4, {0, 10, 20, 30, 40, 50}}, {277, 3, {3}}, {278, 4, {2}}, {279, 4, {10, 10, 10}},
                            {284, 3, {2}}},
                           std::string(60, '\x11')));
    // Each case gives the file, a piece of the expected Problem text, and whether libtiff took the
    // file as a TIFF before it was refused.
    const struct {
        const char* name;
        std::string path;
        const char* reason;
        bool tiff;  // libtiff reads it as one
    } cases[] = {{"missing", dir.file("none.tif"), "No such file", false},
                 {"folder", dir.file("folder.tif"), "folder", false},
                 {"named pipe", dir.file("pipe.tif"), "named pipe", false},
                 {"empty", dir.file("empty.tif"), "it holds no data: its size is 0", false},
                 {"a system file sized 0", "/proc/self/stat", "it holds no data: its size is 0", false},
                 {"not a TIFF", dir.file("text.tif"), "not a TIFF", false},
                 {"rows beyond the file", dir.file("short.tif"), "its tags list 1 strip where its size needs 59", true},
                 {"byte counts short of the image", dir.file("counts.tif"),
                  "its tags list 3 strip byte counts where its 3 bands, stored apart, need 6", true},
                 {"cut short", dir.file("cut.tif"), "cut short", true},
                 {"1-bit tiles far beyond the file", dir.file("huge.tif"),
                  "its tags claim tiles of 65536 x 65536 pixels of 1 band of 1 bit (536870912 bytes each), more "
                  "than its",
                  true},
                 {"47288 bits a sample", dir.file("wide.tif"), "its tags claim 47288 bits a sample", true},
                 {"empty name", "", "no file", false}};
    for (const auto& c : cases) {
        CGeoTiffImage image;
        // A fresh image for each case, so no state from one refusal reaches the next.
        EXPECT_FALSE(image.Open(c.path)) << c.name;
        EXPECT_EQ(image.IsTiff(), c.tiff) << c.name;
        EXPECT_FALSE(image.IsOpen()) << c.name;
        EXPECT_FALSE(image.IsAnalysable()) << c.name;
        // Problem is matched by substring, so the message may say more around the reason.
        EXPECT_NE(image.Problem().find(c.reason), std::string::npos) << c.name << ": " << image.Problem();
        // Nothing of a refused file sizes an output made from it.
        EXPECT_EQ(image.m_imageLength, 0u) << c.name;
        EXPECT_EQ(image.m_imageWidth, 0u) << c.name;
    }
}

TEST(GeoTiffImageOpen, Takes8And16BitIntegerSamplesForAnalysis) {
    TempDir dir;
    for (const fixture::Kind& kind : fixture::kKinds) {
        fixture::TiffRecipe r = fixture::recipeOf(kind);
        ASSERT_TRUE(fixture::writeTiff(dir.file("k.tif"), r));
        CGeoTiffImage image;
        ASSERT_TRUE(image.Open(dir.file("k.tif"))) << kind.name;
        // Every 8-bit kind is taken; 16-bit kinds only when they are not floating point.
        const bool taken = kind.bits == 8 || (kind.bits == 16 && kind.format != SAMPLEFORMAT_IEEEFP);
        EXPECT_EQ(image.IsAnalysable(), taken) << kind.name;
        // Problem is empty exactly when the image can be analysed.
        EXPECT_EQ(image.Problem().empty(), taken) << kind.name;
    }
    // Kinds no reader takes stay open, unread, and are named in the suite's words.
    const struct {
        std::uint16_t bits, format;
        const char* words;
    } unread[] = {{16, SAMPLEFORMAT_IEEEFP, "16-bit reals"}, {32, SAMPLEFORMAT_COMPLEXINT, "complex 16-bit integers"}};
    for (const auto& u : unread) {
        // A one-row image of two samples in the given sample format, with a strip of bits/4 bytes
        // (two samples of bits/8 bytes each); unlike the refusals above, it opens.
        sky::testing::writeFile(dir.file("u.tif"),
                                fixture::BuildTiff({{256, 4, {2}}, {257, 4, {1}}, {258, 3, {u.bits}}, {259, 3, {1}},
                                                    {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}}, {278, 4, {1}},
                                                    {279, 4, {u.bits / 4u}}, {339, 3, {u.format}}},
                                                   std::string(u.bits / 4u, '\x11')));
        CGeoTiffImage image;
        ASSERT_TRUE(image.Open(dir.file("u.tif"))) << u.words << ": " << image.Problem();
        EXPECT_FALSE(image.IsAnalysable()) << u.words;
        EXPECT_EQ(image.Problem(), std::string("its samples are of a kind that is not read (") + u.words + ")");
    }
    // One band more than kMaxBands; the message below gives the count as 501.
    fixture::TiffRecipe many = Recipe(2, 1, CGeoTiffImage::kMaxBands + 1, 8);
    ASSERT_TRUE(fixture::writeTiff(dir.file("many.tif"), many));
    CGeoTiffImage image;
    ASSERT_TRUE(image.Open(dir.file("many.tif")));
    EXPECT_FALSE(image.IsAnalysable());
    EXPECT_NE(image.Problem().find("501 bands"), std::string::npos) << image.Problem();
    // Statistics are refused for an image that cannot be analysed.
    EXPECT_FALSE(image.ComputeStatistics());
}

// Signed samples keep their sign: a DEM's -32768 is its lowest value, not its highest.
TEST(GeoTiffImageRows, SignedSamplesAreReadAsSigned) {
    TempDir dir;
    const struct {
        const char* name;
        std::uint16_t bits;
        int offset;
        std::vector<double> values;  // of the four pixels
    } cases[] = {{"16 bits", 16, -32768, {-32768, -1, 0, 32767}}, {"8 bits", 8, -128, {-128, -3, 5, 127}}};
    for (const auto& c : cases) {
        fixture::TiffRecipe r = Recipe(2, 2, 1, c.bits);
        r.format = SAMPLEFORMAT_INT;
        // Pixels take c.values in row order, and the samples are stored as signed.
        r.value = [&c](int, std::uint32_t row, std::uint32_t col) { return c.values[row * 2 + col]; };
        ASSERT_TRUE(fixture::writeTiff(dir.file("dem.tif"), r));
        CGeoTiffImage image;
        ASSERT_TRUE(image.Open(dir.file("dem.tif")));
        ASSERT_TRUE(image.IsAnalysable()) << c.name << ": " << image.Problem();
        // ReadPixels shifts samples to unsigned, and adding SampleOffset restores them: 16-bit -1
        // is read as 32767, and 32767 - 32768 = -1.
        EXPECT_EQ(image.SampleOffset(), c.offset) << c.name;
        std::uint16_t line[2];
        for (std::uint32_t row = 0; row < 2; ++row) {
            ASSERT_TRUE(image.ReadPixels(row, line));
            for (int col = 0; col < 2; ++col) EXPECT_EQ(line[col] + c.offset, c.values[row * 2 + col]) << c.name;
        }
        ASSERT_TRUE(image.ComputeStatistics());
        // Mean and population variance by hand; for 8 bits the mean is (-128 - 3 + 5 + 127) / 4 =
        // 0.25.
        double mean = 0, squares = 0;
        for (double v : c.values) mean += v / 4;
        for (double v : c.values) squares += (v - mean) * (v - mean) / 4;
        EXPECT_DOUBLE_EQ(image.m_mean[0], mean) << c.name;
        EXPECT_DOUBLE_EQ(image.m_variance[0], squares) << c.name;
        // The covariance gets a relative tolerance, while mean and variance must match as doubles.
        EXPECT_NEAR(image.m_covariance[0][0], squares, 1e-6 * squares) << c.name;
    }
}

// Every layout read row by row, forwards and backwards, gives the file's samples.
TEST(GeoTiffImageRows, EveryLayoutReadsTheSamplesOfTheFile) {
    TempDir dir;
    // Rows are read forwards and then backwards, so a reader that works only in order fails the
    // second pass.
    for (const fixture::Layout& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe r = Recipe(37, 21, 3, bits);
            fixture::applyLayout(r, layout);
            const std::string path = dir.file("rows.tif");
            ASSERT_TRUE(fixture::writeTiff(path, r));
            const auto expected = fixture::readImage(path);
            ASSERT_TRUE(expected);
            CGeoTiffImage image;
            ASSERT_TRUE(image.Open(path)) << layout.name;
            std::vector<std::uint16_t> line(37 * 3);
            for (int pass = 0; pass < 2; ++pass)
                for (std::uint32_t i = 0; i < r.rows; ++i) {
                    const std::uint32_t row = pass == 0 ? i : r.rows - 1 - i;
                    ASSERT_TRUE(image.ReadPixels(row, line.data())) << layout.name << " row " << row;
                    for (std::uint32_t c = 0; c < r.cols; ++c)
                        for (int b = 0; b < 3; ++b)
                            ASSERT_EQ(line[c * 3 + b], expected->at(b, row, c))
                                << layout.name << " " << bits << " bits, row " << row << " column " << c;
                }
            // Row r.rows, one past the last, gives -1.
            EXPECT_EQ(image.ReadScanline(line.data(), r.rows), -1) << layout.name;
        }
}

// Masks as GDAL writes them (ZSTD, LZMA, LERC, sparse files) open and read with the
// values GDAL reads, however far their image exceeds any ratio of their file.
TEST(GeoTiffImageRows, GdalMasksOfEveryCodecReadAsGdalReadsThem) {
    // The masks are written by GDAL's programs, so the test is skipped without them.
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    TempDir dir;
    for (const fixture::gdal::Mask& m : fixture::gdal::kMasks) {
        const std::string path = dir.file("mask.tif");
        ASSERT_TRUE(m.Write(path)) << m.name;
        CGeoTiffImage image;
        ASSERT_TRUE(image.Open(path)) << m.name << ": " << image.Problem();
        EXPECT_TRUE(image.IsAnalysable()) << m.name;
        std::vector<std::uint16_t> line(m.side);
        // Only the rows and columns that MaskRows and MaskColumns give are compared.
        for (std::uint32_t r : fixture::gdal::MaskRows(m)) {
            ASSERT_TRUE(image.ReadPixels(r, line.data())) << m.name << " row " << r;
            for (std::uint32_t c : fixture::gdal::MaskColumns(m))
                ASSERT_EQ(line[c], m.At(r, c)) << m.name << " row " << r << " column " << c;
        }
    }
}

TEST(GeoTiffImageStatistics, HandComputedImages) {
    TempDir dir;
    // 1 2 3 4 has mean 2.5, and its squared deviations 2.25, 0.25, 0.25 and 2.25 sum to 5, giving
    // a population variance of 5 / 4 = 1.25.
    const double var = 1.25;
    const struct {
        const char* name;
        std::uint16_t bands;
        std::function<double(int, std::uint32_t, std::uint32_t)> value;
        std::vector<double> mean;
        std::vector<std::vector<double>> covariance;
    } cases[] = {
        {"one band 1 2 3 4", 1, [](int, std::uint32_t r, std::uint32_t c) { return double(1 + r * 2 + c); },
         {2.5}, {{var}}},
        {"second band twice the first", 2,
         [](int b, std::uint32_t r, std::uint32_t c) { return double((1 + r * 2 + c) * (b + 1)); }, {2.5, 5.0},
         {{var, 2 * var}, {2 * var, 4 * var}}},
    };
    // Doubling a band doubles its mean and multiplies the covariances by 2 and 4, as the second
    // case expects.
    for (const auto& c : cases)
        for (std::uint16_t planar : {PLANARCONFIG_CONTIG, PLANARCONFIG_SEPARATE}) {
            fixture::TiffRecipe r = Recipe(2, 2, c.bands, 8);
            r.value = c.value;
            r.planar = planar;
            ASSERT_TRUE(fixture::writeTiff(dir.file("s.tif"), r));
            CGeoTiffImage image;
            ASSERT_TRUE(image.Open(dir.file("s.tif")));
            ASSERT_TRUE(image.ComputeStatistics()) << c.name;
            for (std::size_t b = 0; b < c.mean.size(); ++b) {
                EXPECT_DOUBLE_EQ(image.m_mean[b], c.mean[b]) << c.name;
                EXPECT_DOUBLE_EQ(image.m_variance[b], c.covariance[b][b]) << c.name;
                EXPECT_DOUBLE_EQ(image.m_sd[b], std::sqrt(c.covariance[b][b])) << c.name;
                for (std::size_t m = 0; m < c.mean.size(); ++m)
                    EXPECT_DOUBLE_EQ(image.m_covariance[b][m], c.covariance[b][m]) << c.name;
            }
            // In band 0, value 1 occurs once and value 0 never.
            EXPECT_EQ(image.m_histogram[0][1], 1u);
            EXPECT_EQ(image.m_histogram[0][0], 0u);
        }
}

// Pixels of which a band holds the declared no-data value are left out of the
// statistics and counted; a declaration no sample can hold leaves every pixel in.
TEST(GeoTiffImageStatistics, DeclaredNoDataIsLeftOut) {
    TempDir dir;
    // value is the no-data as ReadPixels gives it, so signed 16-bit 4 becomes 32768 + 4; leftOut
    // counts the pixels excluded.
    const struct {
        const char* name;
        std::uint16_t bits, format;
        const char* noData;
        std::optional<std::uint16_t> value;  // as ReadPixels gives it
        std::uint64_t leftOut;
        std::vector<double> mean;
    } cases[] = {
        // Band 0: 1 2 / 3 4; band 1: 10 20 / 30 40, with 4 in band 0 or 10 in band 1 marking the pixel.
        {"8 bits, 4", 8, SAMPLEFORMAT_UINT, "4", 4, 1, {2.0, 20.0}},
        {"8 bits, 10", 8, SAMPLEFORMAT_UINT, "10", 10, 1, {3.0, 30.0}},
        {"signed 16 bits, 4", 16, SAMPLEFORMAT_INT, "4", 32768 + 4, 1, {2.0, 20.0}},
        {"beyond 8 bits", 8, SAMPLEFORMAT_UINT, "300", std::nullopt, 0, {2.5, 25.0}},
        {"a fraction", 8, SAMPLEFORMAT_UINT, "4.5", std::nullopt, 0, {2.5, 25.0}},
        {"none", 8, SAMPLEFORMAT_UINT, "", std::nullopt, 0, {2.5, 25.0}},
    };
    for (const auto& c : cases) {
        fixture::TiffRecipe r = Recipe(2, 2, 2, c.bits);
        r.format = c.format;
        r.noData = c.noData;
        r.value = [](int b, std::uint32_t row, std::uint32_t col) { return double((1 + row * 2 + col) * (b ? 10 : 1)); };
        ASSERT_TRUE(fixture::writeTiff(dir.file("nd.tif"), r));
        CGeoTiffImage image;
        ASSERT_TRUE(image.Open(dir.file("nd.tif"))) << c.name;
        // A value out of the sample range or with a fraction gives no no-data value, yet
        // NoDataText keeps the text as written.
        EXPECT_EQ(image.NoDataValue(), c.value) << c.name;
        EXPECT_EQ(image.NoDataText(), c.noData) << c.name;
        ASSERT_TRUE(image.ComputeStatistics()) << c.name;
        // 4 marks pixel (1,1), leaving 1 2 3 and 10 20 30, with means 2 and 20; 10 marks pixel
        // (0,0), leaving means 3 and 30.
        EXPECT_EQ(image.m_noDataPixels, c.leftOut) << c.name;
        EXPECT_DOUBLE_EQ(image.m_mean[0], c.mean[0]) << c.name;
        EXPECT_DOUBLE_EQ(image.m_mean[1], c.mean[1]) << c.name;
    }
    // Every pixel without data: nothing to describe, and no number made of nothing.
    fixture::TiffRecipe r = Recipe(2, 1, 1, 8);
    r.value = [](int, std::uint32_t, std::uint32_t) { return 7.0; };
    r.noData = "7";
    ASSERT_TRUE(fixture::writeTiff(dir.file("empty.tif"), r));
    CGeoTiffImage image;
    ASSERT_TRUE(image.Open(dir.file("empty.tif")));
    ASSERT_TRUE(image.ComputeStatistics());
    EXPECT_EQ(image.m_noDataPixels, 2u);
    // With no pixel left, mean and covariance are exactly 0; a NaN would fail these equality
    // checks.
    EXPECT_EQ(image.m_mean[0], 0.0);
    EXPECT_EQ(image.m_covariance[0][0], 0.0);
}

// Compared with ==, so layout twins must agree exactly, not just within a tolerance.
struct Statistics {
    std::vector<double> mean, sd, variance;
    std::vector<std::vector<double>> covariance;
    bool operator==(const Statistics&) const = default;
};

Statistics StatisticsOf(const std::string& path) {
    CGeoTiffImage image;
    // EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(image.Open(path));
    EXPECT_TRUE(image.ComputeStatistics());
    return {image.m_mean, image.m_sd, image.m_variance, image.m_covariance};
}

// The twins of one image in every layout give identical figures, which agree with
// a plain two-pass computation over the samples.
TEST(GeoTiffImageStatistics, LayoutTwinsAgreeExactlyAndWithATwoPassComputation) {
    TempDir dir;
    for (std::uint16_t bands : {3, 12})
        for (std::uint16_t bits : {8, 16}) {
            fixture::TiffRecipe r = Recipe(29, 17, bands, bits);
            ASSERT_TRUE(fixture::writeTiff(dir.file("base.tif"), r));
            const Statistics base = StatisticsOf(dir.file("base.tif"));
            const auto im = fixture::readImage(dir.file("base.tif"));
            // n is the pixel count, and each term is divided by it as it is added.
            const double n = double(r.cols) * r.rows;
            for (int l = 0; l < bands; ++l) {
                double mean = 0;
                for (double v : im->samples[l]) mean += v / n;
                EXPECT_NEAR(base.mean[l], mean, 1e-9 * (1 + mean));
                for (int m = 0; m < bands; ++m) {
                    double meanM = 0, cov = 0;
                    for (double v : im->samples[m]) meanM += v / n;
                    for (std::size_t i = 0; i < im->samples[l].size(); ++i)
                        cov += (im->samples[l][i] - mean) * (im->samples[m][i] - meanM) / n;
                    // Covariance sums products of deviations, so it gets a looser tolerance than
                    // the mean.
                    EXPECT_NEAR(base.covariance[l][m], cov, 1e-7 * (1 + std::fabs(cov))) << l << "," << m;
                }
            }
            for (const fixture::Layout& layout : fixture::kLayouts) {
                fixture::applyLayout(r, layout);
                ASSERT_TRUE(fixture::writeTiff(dir.file("twin.tif"), r));
                // Each layout is applied to the same recipe, so the samples stay the same and only
                // their storage differs.
                EXPECT_TRUE(StatisticsOf(dir.file("twin.tif")) == base) << layout.name << " " << bands << " bands";
            }
        }
}

// An output whose pixels take more than a classic TIFF can address is written as
// BigTIFF (Axiform's ten float components of a 60000 x 2048 scene failed at 4 GB): a
// template of 40000 x 40000 pixels, whose tiles a sparse file leaves out.
TEST(GeoTiffImageCreate, AnOutputBeyondFourGigabytesIsBigTiff) {
    TempDir dir;
    // 40000 / 4096 rounds up to 10 tiles a side, 100 in all; every tile points nowhere with a byte
    // count of 0, so the file holds only tags.
    const std::vector<std::uint32_t> nowhere(100, fixture::kNowhere), none(100, 0);
    sky::testing::writeFile(dir.file("in.tif"),
                            fixture::BuildTiff({{256, 4, {40000}}, {257, 4, {40000}}, {258, 3, {8}}, {259, 3, {8}},
                                                {262, 3, {1}}, {277, 3, {1}}, {322, 4, {4096}}, {323, 4, {4096}},
                                                {324, 4, nowhere}, {325, 4, none}},
                                               ""));
    CGeoTiffImage in;
    ASSERT_TRUE(in.Open(dir.file("in.tif"))) << in.Problem();
    // At 1 byte a pixel, 40000² is 1.6e9 bytes, under 4 GiB; at 4 bytes it is 6.4e9, over it.
    for (const auto& [pixelBytes, big] : {std::pair<std::uint64_t, bool>{1, false}, {4, true}}) {
        CGeoTiffImage out;
        ASSERT_TRUE(out.Create(dir.file("out.tif"), in, pixelBytes));
        EXPECT_EQ(TIFFIsBigTIFF(out.Handle()) != 0, big) << pixelBytes << " bytes a pixel";
    }
}

TEST(GeoTiffImageCreate, GivesAn8BitOneSampleFileOfTheTemplatesSize) {
    TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), Recipe(9, 4, 3, 16)));
    CGeoTiffImage in, out;
    ASSERT_TRUE(in.Open(dir.file("in.tif")));
    // Create gives one 8-bit sample a pixel, whatever the template's three 16-bit bands.
    ASSERT_TRUE(out.Create(dir.file("out.tif"), in));
    std::vector<std::uint8_t> row(9, 7);
    for (std::uint32_t r = 0; r < 4; ++r) ASSERT_EQ(out.WriteScanline(row.data(), r), 1);
    ASSERT_TRUE(out.Close());
    TIFF* tif = TIFFOpen(dir.file("out.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint32_t width = 0, length = 0;
    std::uint16_t spp = 0, bits = 0, planar = 0, compression = 0, photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(tif);
    EXPECT_EQ(width, 9u);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(spp, 1);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    // Create fails when the folder does not exist.
    EXPECT_FALSE(out.Create(dir.file("no/such/folder/out.tif"), in));
}

std::uint32_t RowsPerStripOf(const std::string& path, std::uint32_t& strips, std::uint16_t& extraSamples) {
    // As written: without "c" libtiff cuts one uncompressed strip into small ones on reading.
    TIFF* tif = TIFFOpen(path.c_str(), "rc");
    std::uint32_t rows = 0;
    // Defaulted, so an absent tag still yields a number.
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    strips = TIFFNumberOfStrips(tif);
    std::uint16_t* kinds = nullptr;
    extraSamples = 0;
    // extraSamples stays 0 when the tag is absent.
    TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extraSamples, &kinds);
    TIFFClose(tif);
    return rows;
}

// libtiff holds a file of one strip whole until it closes: every output goes out in
// strips of about a megabyte at most, whatever its height, or in the caller's smaller ones.
TEST(GeoTiffImageCreate, WritesBoundedStrips) {
    TempDir dir;
    // Rows of 3000 one-byte pixels: one band fits 349 rows in a megabyte, so 400 rows need at
    // least two strips.
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), Recipe(3000, 400, 1, 8)));
    const struct {
        const char* name;
        std::uint16_t samples;
        std::uint32_t asked;  // RowsPerStrip the caller sets, 0 none
        std::uint32_t most;
    } cases[] = {{"one band", 1, 0, 400}, {"three bands", 3, 0, 400}, {"caller's strips", 2, 7, 7},
                 {"caller's strips too large", 1, 5000, (1u << 20) / 3000}};
    for (const auto& c : cases) {
        CGeoTiffImage in, out;
        ASSERT_TRUE(in.Open(dir.file("in.tif")));
        ASSERT_TRUE(out.Create(dir.file("out.tif"), in));
        // The sample count and strip height are changed after Create but before the first row is
        // written.
        TIFFSetField(out.Handle(), TIFFTAG_SAMPLESPERPIXEL, c.samples);
        if (c.asked) TIFFSetField(out.Handle(), TIFFTAG_ROWSPERSTRIP, c.asked);
        std::vector<std::uint8_t> row(3000 * c.samples);
        for (std::uint32_t r = 0; r < 400; ++r) {
            for (std::size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(r * 3 + i);
            ASSERT_EQ(out.WriteScanline(row.data(), r), 1) << c.name;
        }
        ASSERT_TRUE(out.Close());
        std::uint32_t strips = 0;
        std::uint16_t extra = 0;
        const std::uint32_t rows = RowsPerStripOf(dir.file("out.tif"), strips, extra);
        // The bound is rows × 3000 × samples ≤ 2^20; three bands allow 116 rows a strip.
        EXPECT_LE(std::uint64_t(rows) * 3000 * c.samples, std::uint64_t(1) << 20) << c.name;
        EXPECT_LE(rows, c.most) << c.name;
        EXPECT_GT(strips, 1u) << c.name;
        // Every sample beyond the first is written as an extra sample.
        EXPECT_EQ(extra, c.samples - 1) << c.name;
        const auto back = fixture::readImage(dir.file("out.tif"));
        ASSERT_TRUE(back);
        for (std::uint32_t r : {0u, 199u, 399u})
            for (std::uint32_t col : {0u, 2999u})
                EXPECT_EQ(back->at(c.samples - 1, r, col), std::uint8_t(r * 3 + col * c.samples + c.samples - 1))
                    << c.name;
    }
}

// A full disk fails the write of a row or the close, and the system says why.
TEST(GeoTiffImageCreate, AFullDiskFailsTheWriteOrTheCloseWithTheSystemsReason) {
    TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), Recipe(400, 100, 1, 8)));
    const struct {
        const char* name;
        std::uint32_t rows;  // written before the close
    } cases[] = {{"while rows are written", 100}, {"when the file closes", 10}};
    for (const auto& c : cases) {
        CGeoTiffImage in, out;
        ASSERT_TRUE(in.Open(dir.file("in.tif")));
        ASSERT_TRUE(out.Create(dir.file("out.tif"), in)) << c.name;
        EXPECT_EQ(out.Problem(), "") << c.name;
        bool ok = true;
        {
            // A 10000-byte limit stops 100 rows of 400 bytes while they are written; a 100-byte
            // limit lets 10 rows be written and fails only at the close.
            fixture::FileSizeLimit limit(c.rows == 100 ? 10000 : 100);
            std::vector<std::uint8_t> row(400, 1);
            for (std::uint32_t r = 0; r < c.rows && ok; ++r) ok = out.WriteScanline(row.data(), r) == 1;
            // Close runs even after a failed row, and either failure makes ok false.
            ok = out.Close() && ok;
        }
        EXPECT_FALSE(ok) << c.name;
        // Problem holds the system's text for EFBIG.
        EXPECT_EQ(out.Problem(), std::strerror(EFBIG)) << c.name;
    }
}

// The georeference of the source, as libgeotiff and gdalinfo read it back.
struct Georeference {
    std::vector<double> tiePoints, pixelScale, transformation;
    std::vector<std::pair<int, std::string>> keys;
};

std::vector<double> DoublesTag(TIFF* tif, ttag_t tag) {
    std::uint16_t count = 0;
    double* values = nullptr;
    // An absent tag, or one without values, gives an empty list.
    if (!TIFFGetField(tif, tag, &count, &values) || !values) return {};
    return std::vector<double>(values, values + count);
}

Georeference GeoreferenceOf(const std::string& path) {
    Georeference g;
    // XTIFFOpen registers the GeoTIFF tags, so their values can be read.
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return g;
    g.tiePoints = DoublesTag(tif, TIFFTAG_GEOTIEPOINTS);
    g.pixelScale = DoublesTag(tif, TIFFTAG_GEOPIXELSCALE);
    g.transformation = DoublesTag(tif, TIFFTAG_GEOTRANSMATRIX);
    GTIF* gtif = GTIFNew(tif);
    // Every key number from 1024 to 4199 is tried; keys the file lacks give a count of 0 and are
    // skipped.
    for (int key = 1024; gtif && key < 4200; ++key) {
        int size = 0;
        tagtype_t type = TYPE_UNKNOWN;
        const int count = GTIFKeyInfo(gtif, geokey_t(key), &size, &type);
        if (count <= 0) continue;
        std::string text;
        if (type == TYPE_ASCII) {
            // One char more than the count keeps the text terminated.
            std::vector<char> s(count + 1, 0);
            GTIFKeyGet(gtif, geokey_t(key), s.data(), 0, count);
            text = s.data();
        } else if (type == TYPE_DOUBLE) {
            std::vector<double> v(count);
            GTIFKeyGet(gtif, geokey_t(key), v.data(), 0, count);
            for (double d : v) text += std::to_string(d) + " ";
        } else {
            std::vector<unsigned short> v(count);
            GTIFKeyGet(gtif, geokey_t(key), v.data(), 0, count);
            for (auto s : v) text += std::to_string(s) + " ";
        }
        g.keys.emplace_back(key, text);
    }
    if (gtif) GTIFFree(gtif);
    XTIFFClose(tif);
    return g;
}

// gdalinfo's coordinate system and geotransform: the lines from the coordinate
// system up to the corner coordinates.
std::string GdalGeoreference(const std::string& path) {
    const auto out = fixture::RunProgram("gdalinfo", {"-nomd", path});
    if (!out) return {};
    const std::size_t from = out->find("Coordinate System is");
    const std::size_t to = out->find("Corner Coordinates");
    // Empty when gdalinfo cannot run or its output lacks either line.
    return from == std::string::npos || to == std::string::npos ? std::string() : out->substr(from, to - from);
}

TEST(GeoTiffImageGeoreference, EveryTagAndKeyIsCopied) {
    TempDir dir;
    fixture::TiffRecipe withMatrix = Recipe(6, 4, 2, 8);
    withMatrix.tiePoints.clear();
    withMatrix.pixelScale.clear();
    // A 4 x 4 matrix of 16 values replaces the tie point and pixel scale.
    withMatrix.transformation = {30, 2, 0, 500000, 3, -30, 0, 4000000, 0, 0, 0, 0, 0, 0, 0, 1};
    fixture::TiffRecipe plain = Recipe(6, 4, 2, 8);
    plain.keys.push_back({GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 43N"});
    plain.keys.push_back({ProjFalseEastingGeoKey, TYPE_DOUBLE, 500000.5});
    fixture::TiffRecipe bare = Recipe(6, 4, 2, 8);
    bare.tiePoints.clear();
    bare.pixelScale.clear();
    // bare has no georeference at all: the copy must still succeed and add nothing.
    bare.keys.clear();
    const struct {
        const char* name;
        fixture::TiffRecipe recipe;
    } cases[] = {{"tie point and pixel scale", plain}, {"transformation matrix", withMatrix}, {"no georeference", bare}};
    for (const auto& c : cases) {
        ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), c.recipe));
        CGeoTiffImage in, out;
        ASSERT_TRUE(in.Open(dir.file("in.tif")));
        ASSERT_TRUE(out.Create(dir.file("out.tif"), in));
        std::vector<std::uint8_t> row(6, 0);
        // Rows are written before the copy and Close after it, the order FinishImageAndReport
        // uses.
        for (std::uint32_t r = 0; r < 4; ++r) ASSERT_EQ(out.WriteScanline(row.data(), r), 1);
        ASSERT_TRUE(in.CopyGeoreference(out)) << c.name;
        ASSERT_TRUE(out.Close());
        const Georeference source = GeoreferenceOf(dir.file("in.tif"));
        const Georeference copy = GeoreferenceOf(dir.file("out.tif"));
        EXPECT_EQ(copy.tiePoints, source.tiePoints) << c.name;
        EXPECT_EQ(copy.pixelScale, source.pixelScale) << c.name;
        EXPECT_EQ(copy.transformation, source.transformation) << c.name;
        EXPECT_EQ(copy.keys, source.keys) << c.name;
        // The key count equals the recipe's, so no key is added or lost.
        EXPECT_EQ(copy.keys.size(), c.recipe.keys.size());
        // gdalinfo is compared only when there are keys, and the input's text must then name the
        // zone.
        if (fixture::HaveProgram("gdalinfo") && !c.recipe.keys.empty()) {
            const std::string expected = GdalGeoreference(dir.file("in.tif"));
            EXPECT_NE(expected.find("UTM zone 43N"), std::string::npos) << expected;
            EXPECT_EQ(GdalGeoreference(dir.file("out.tif")), expected) << c.name;
        }
    }
}

TEST(GeoTiffImageGeoreference, NeedsAnOpenSourceAndAWritableDestination) {
    TempDir dir;
    ASSERT_TRUE(fixture::writeTiff(dir.file("in.tif"), Recipe(3, 3, 1, 8)));
    CGeoTiffImage in, other, closed;
    ASSERT_TRUE(in.Open(dir.file("in.tif")));
    ASSERT_TRUE(other.Open(dir.file("in.tif")));
    // An image opened for reading is refused as a destination; a closed image is neither a source
    // nor a destination.
    EXPECT_FALSE(in.CopyGeoreference(other));
    EXPECT_FALSE(in.CopyGeoreference(closed));
    EXPECT_FALSE(closed.CopyGeoreference(in));
}

}  // namespace
