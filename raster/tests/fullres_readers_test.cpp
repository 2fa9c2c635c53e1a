/*
 * Exercises the full-resolution readers that fill one viewing window of a GeoTIFF, BMP, JPEG or
 * MRZ image. Each reader takes a Source describing the file, its size, bands, bits and the bands
 * shown as red, green and blue, plus a Target holding the window, the buffer size, row pointers
 * and per-band ranges. It returns 1 after filling three bytes per pixel, and for some formats
 * three float values and the ranges, or -1 after raising a message that ScriptedUi collects with
 * its detail. Rows builds a Target the way the view allocates one.
 */
#include "raster/core/FullResReaders.h"
#include "raster/core/FullResWindow.h"

#include "BmpFixture.h"
#include "JpegFixtures.h"
#include "TiffFixture.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Rows and ranges of one window, as the view allocates them.
struct Rows {
    // The buffers are square: size rows of 3 * size samples, with size defaulting to the window
    // width; a window shorter than that leaves the lower rows unused.
    explicit Rows(platform::CRect window, int size = 0) {
        if (size == 0) size = window.Width();
        rgb.assign(size, std::vector<std::uint8_t>(3 * size, 0));
        raw.assign(size, std::vector<float>(3 * size, 0.0f));
        for (auto& r : rgb) rgbPtr.push_back(r.data());
        for (auto& r : raw) rawPtr.push_back(r.data());
        // Ranges start at the no-minimum and no-maximum markers, so the first folded value sets
        // both ends, and a reader that gathers none leaves kNoMaximum in place.
        std::fill(std::begin(bandMin), std::end(bandMin), fullres::kNoMinimum);
        std::fill(std::begin(bandMax), std::end(bandMax), fullres::kNoMaximum);
        target.window = window;
        target.size = size;
        // target keeps raw pointers into this object's vectors and arrays, so a copy of a Rows
        // would still point at the original.
        target.rgbRows = rgbPtr.data();
        target.rawRows = rawPtr.data();
        target.ranges = {bandMin, bandMax};
    }
    // Three bytes per pixel in red, green, blue order, as the BMP test reads them; value gives the
    // float triple of the same pixel.
    const std::uint8_t* px(int x, int y) const { return &rgb[y][3 * x]; }
    const float* value(int x, int y) const { return &raw[y][3 * x]; }

    std::vector<std::vector<std::uint8_t>> rgb;
    std::vector<std::vector<float>> raw;
    std::vector<std::uint8_t*> rgbPtr;
    std::vector<float*> rawPtr;
    double bandMin[fullres::kMaxBands];
    double bandMax[fullres::kMaxBands];
    fullres::Target target;
};

// Only the fields every reader needs are set; band choices, sensor, statistics and class colours
// are set by the tests that use them.
fullres::Source SourceOf(const std::string& path, const std::string& ext, int cols, int rows, int bands, int bits) {
    fullres::Source s;
    s.path = path;
    s.extension = ext;
    s.cols = cols;
    s.rows = rows;
    s.bands = bands;
    s.bits = bits;
    return s;
}

// ---------------------------------------------------------------- GeoTIFF

double TiffValue(int b, std::uint32_t r, std::uint32_t c) { return double(b * 1000 + r * 3 + c) ; }

TEST(FullResGeoTiff, TilesAndStripsGiveTheSamePixels) {
    TempDir dir;
    fixture::TiffRecipe tiff;
    tiff.cols = 600;
    tiff.rows = 400;
    tiff.bands = 3;
    tiff.bits = 16;
    tiff.value = TiffValue;
    ASSERT_TRUE(fixture::writeTiff(dir.file("strips.tif"), tiff));
    tiff.tiled = true;
    tiff.tileWidth = 256;
    tiff.tileLength = 128;
    ASSERT_TRUE(fixture::writeTiff(dir.file("tiles.tif"), tiff));

    // The resulting 300 x 300 window is centred on column 250 and row 200 of the 600 x 400 image.
    const auto g = fullres::ComputeWindow(300, 200, {250, 200}, 600, 400);
    ASSERT_EQ(g.window, (platform::CRect{100, 50, 400, 350}));
    for (const char* name : {"strips.tif", "tiles.tif"}) {
        Rows rows(g.window);
        auto src = SourceOf(dir.file(name), "tif", 600, 400, 3, 16);
        // Bands are shuffled, so a reader that ignores the choice shows the wrong values.
        src.redBand = 2;
        src.greenBand = 0;
        src.blueBand = 1;
        ASSERT_EQ(fullres::ReadGeoTiff(src, rows.target), 1) << name;
        // The GeoTIFF reader fills float value rows and gathers the ranges.
        EXPECT_TRUE(rows.target.valueRows && rows.target.rangesGathered);
        for (int y : {0, 77, 299})
            for (int x : {0, 150, 299}) {
                const float* v = rows.value(x, y);
                // v[0] is band 2 at image row 50 + y and column 100 + x; at x = y = 0 that is 2000
                // + 150 + 100 = 2250.
                EXPECT_EQ(v[0], TiffValue(2, 50 + y, 100 + x)) << name << " " << x << "," << y;
                EXPECT_EQ(v[1], TiffValue(0, 50 + y, 100 + x)) << name;
                EXPECT_EQ(v[2], TiffValue(1, 50 + y, 100 + x)) << name;
            }
        // Ranges cover the window, not the whole image: band 2 runs from 2250 at its top-left to
        // 2000 + 1047 + 399 = 3446 at its bottom-right.
        EXPECT_EQ(rows.bandMin[2], TiffValue(2, 50, 100)) << name;
        EXPECT_EQ(rows.bandMax[2], TiffValue(2, 349, 399)) << name;
        EXPECT_EQ(rows.bandMin[0], TiffValue(0, 50, 100)) << name;
    }
}

TEST(FullResGeoTiff, PlanarBandsFoldOnlyTheirOwnValues) {
    TempDir dir;
    fixture::TiffRecipe tiff;
    tiff.cols = 40;
    tiff.rows = 30;
    tiff.bands = 3;
    tiff.bits = 8;
    // Separate planes store each band apart, so each band's range has to be folded from its own
    // plane.
    tiff.planar = PLANARCONFIG_SEPARATE;
    tiff.value = [](int b, std::uint32_t r, std::uint32_t c) { return double(b * 80 + (r + c) % 20); };
    ASSERT_TRUE(fixture::writeTiff(dir.file("planar.tif"), tiff));

    Rows rows({0, 0, 30, 30});
    auto src = SourceOf(dir.file("planar.tif"), "tif", 40, 30, 3, 8);
    src.redBand = 2;
    src.greenBand = 1;
    src.blueBand = 0;
    ASSERT_EQ(fullres::ReadGeoTiff(src, rows.target), 1);
    // At x = 3, y = 4, (4 + 3) % 20 = 7, so red, set to band 2, gives 160 + 7.
    EXPECT_EQ(rows.value(3, 4)[0], 160 + 7);
    EXPECT_EQ(rows.value(3, 4)[1], 80 + 7);
    EXPECT_EQ(rows.value(3, 4)[2], 0 + 7);
    for (int b = 0; b < 3; ++b) {
        // r + c runs well past 20 in the 30 x 30 window, so every remainder from 0 to 19 occurs
        // and each band spans b * 80 to b * 80 + 19.
        EXPECT_EQ(rows.bandMin[b], b * 80) << b;
        EXPECT_EQ(rows.bandMax[b], b * 80 + 19) << b;
    }
}

TEST(FullResGeoTiff, FloatSamplesAreKeptAsReals) {
    TempDir dir;
    fixture::TiffRecipe tiff;
    tiff.cols = 8;
    tiff.rows = 8;
    tiff.bits = 32;
    tiff.format = SAMPLEFORMAT_IEEEFP;
    tiff.value = [](int, std::uint32_t r, std::uint32_t c) { return r * 0.5 - c * 0.25; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("float.tif"), tiff));
    Rows rows({0, 0, 8, 8});
    auto src = SourceOf(dir.file("float.tif"), "tif", 8, 8, 1, 32);
    src.redBand = src.greenBand = src.blueBand = 0;
    ASSERT_EQ(fullres::ReadGeoTiff(src, rows.target), 1);
    // Row 5, column 3 gives 5 * 0.5 - 3 * 0.25 = 1.75; the range runs from -1.75 at row 0, column
    // 7 to 3.5 at row 7, column 0.
    EXPECT_FLOAT_EQ(rows.value(3, 5)[0], 2.5f - 0.75f);
    EXPECT_FLOAT_EQ(rows.bandMin[0], -1.75);
    EXPECT_FLOAT_EQ(rows.bandMax[0], 3.5);
}

TEST(FullResGeoTiff, EverySampleTypeReadsAsItsValue) {
    TempDir dir;
    for (const fixture::Kind& k : fixture::kKinds)
        for (bool tiled : {false, true}) {
            const std::string what = std::string(k.name) + (tiled ? " tiles" : " strips");
            fixture::TiffRecipe tiff = fixture::recipeOf(k);
            tiff.cols = 40;
            tiff.rows = 20;
            tiff.bands = 2;
            tiff.tiled = tiled;
            // 16-pixel tiles divide neither 40 columns nor 20 rows, so partial tiles at the image
            // edges and the tile boundary at column 16 inside the 20-wide window are both read.
            tiff.tileWidth = 16;
            tiff.tileLength = 16;
            const std::string path = dir.file(what + ".tif");
            ASSERT_TRUE(fixture::writeTiff(path, tiff)) << what;
            Rows rows({0, 0, 20, 20});
            auto src = SourceOf(path, "tif", 40, 20, 2, k.bits);
            src.redBand = 1;
            // Band 1 shows as red and band 0 as green, each checked against the fixture's own
            // value for that sample kind.
            src.greenBand = src.blueBand = 0;
            ASSERT_EQ(fullres::ReadGeoTiff(src, rows.target), 1) << what;
            for (int y : {0, 13, 19})
                for (int x : {0, 7, 19}) {
                    EXPECT_FLOAT_EQ(rows.value(x, y)[0], float(fixture::valueOf(k, 1, y, x))) << what;
                    EXPECT_FLOAT_EQ(rows.value(x, y)[1], float(fixture::valueOf(k, 0, y, x))) << what;
                }
        }
}

TEST(FullResGeoTiff, RefusalsReturnMinusOneWithTheirMessage) {
    TempDir dir;
    fixture::TiffRecipe tiff;
    tiff.cols = 16;
    tiff.rows = 16;
    tiff.bands = 3;
    ASSERT_TRUE(fixture::writeTiff(dir.file("rgb.tif"), tiff));
    tiff.tiled = true;
    ASSERT_TRUE(fixture::writeTiff(dir.file("tiled.tif"), tiff));
    // Strips and tiles that do not decode (the second strip, the one tile).
    tiff.compression = COMPRESSION_ADOBE_DEFLATE;
    tiff.rowsPerStrip = 4;
    ASSERT_TRUE(fixture::writeTiff(dir.file("damaged-tiles.tif"), tiff));
    ASSERT_TRUE(fixture::DamageStrile(dir.file("damaged-tiles.tif"), 0));
    tiff.tiled = false;
    ASSERT_TRUE(fixture::writeTiff(dir.file("damaged-strips.tif"), tiff));
    ASSERT_TRUE(fixture::DamageStrile(dir.file("damaged-strips.tif"), 1));
    // Back to uncompressed data for a one-band file of 4-bit samples, a depth the reader refuses.
    tiff.compression = COMPRESSION_NONE;
    tiff.rowsPerStrip = 0;
    tiff.bits = 4;
    tiff.bands = 1;
    ASSERT_TRUE(fixture::writeTiff(dir.file("nibbles.tif"), tiff));
    // Text under a .tif name, so the refusal has to come from the content.
    sky::testing::writeFile(dir.file("text.tif"), "no TIFF at all");

    // detail: the whole detail; else its start (`starts`) and text within it (`within`)
    struct Case {
        const char* what; std::string path; int red; std::string message; std::string detail = {};
        std::string starts = {}, within = {};
    };
    // Bands 3 and 5 lie past the three bands and -1 before them; all three get the bad-band
    // message, with no detail checked.
    const Case cases[] = {
        {"missing file", dir.file("none.tif"), 0, "failure in makegeo\n", dir.file("none.tif") + ": No such file or directory"},
        {"folder", dir.path().string(), 0, "failure in makegeo\n", dir.path().string() + ": it is a folder, not a file"},
        {"no TIFF", dir.file("text.tif"), 0, "failure in makegeo\n", "", dir.file("text.tif") + ": it is not a TIFF file"},
        {"strip that does not decode", dir.file("damaged-strips.tif"), 0, "failure in makegeo\n", "",
         dir.file("damaged-strips.tif") + ": reading failed: ", "Decod"},
        {"tile that does not decode", dir.file("damaged-tiles.tif"), 0, "failure in makegeo\n", "",
         dir.file("damaged-tiles.tif") + ": reading failed: ", "Decod"},
        {"band past the file", dir.file("rgb.tif"), 3, fullres::kBadBandMessage},
        {"band past a tiled file", dir.file("tiled.tif"), 5, fullres::kBadBandMessage},
        {"negative band", dir.file("rgb.tif"), -1, fullres::kBadBandMessage},
        {"4-bit samples", dir.file("nibbles.tif"), 0, "NotImplemented",
         dir.file("nibbles.tif") + ": its samples are 4-bit unsigned integers, not 8-, 16- or 32-bit integers or 32-bit reals"},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        Rows rows({0, 0, 16, 16});
        // Every case claims 16 x 16 pixels, 3 bands and 8 bits; only the file and the red band
        // change.
        auto src = SourceOf(c.path, "tif", 16, 16, 3, 8);
        src.redBand = c.red;
        EXPECT_EQ(fullres::ReadGeoTiff(src, rows.target), -1) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        if (ui.messages.empty()) continue;
        const std::string& detail = ui.messages[0].detail;
        if (!c.detail.empty()) EXPECT_EQ(detail, c.detail) << c.what;
        // rfind from position 0 returns 0 only when the detail starts with the given text.
        if (!c.starts.empty()) EXPECT_EQ(detail.rfind(c.starts, 0), 0u) << c.what << ": " << detail;
        if (!c.within.empty()) EXPECT_NE(detail.find(c.within), std::string::npos) << c.what << ": " << detail;
    }
}

// ---------------------------------------------------------------- BMP

// A bottom-up BMP whose pixel (x, y), counted from the top, has blue x, green y and
// red x + y (8 bits: x * 10 + y).
std::string MakeBmp(int width, int height, int bits, std::uint32_t compression = 0) {
    return fixture::MakeBottomUpBmp(
        width, height, bits, compression,
        [](int x, int y) { return fixture::Bgr{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x + y)}; },
        [](int x, int y) { return std::uint8_t(x * 10 + y); });
}

// Rows of five pixels end off a four-byte boundary (15 and 5 bytes), so the padding has to be
// skipped on every row.
TEST(FullResBmp, FivePixelWideRowsReadWithoutDrift) {
    TempDir dir;
    for (int bits : {24, 8}) {
        const std::string path = dir.file("five" + std::to_string(bits) + ".bmp");
        sky::testing::writeFile(path, MakeBmp(5, 9, bits));
        Rows rows({0, 0, 5, 5});
        // The window is moved after the buffers were sized: rows 2 to 6 from the top, five wide.
        rows.target.window = {0, 2, 5, 7};
        ASSERT_EQ(fullres::ReadBmp(SourceOf(path, "bmp", 5, 9, 3, 8), rows.target), 1) << bits;
        // A BMP fills no float value rows.
        EXPECT_FALSE(rows.target.valueRows);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) {
                const int iy = 2 + y;
                const std::uint8_t* p = rows.px(x, y);
                if (bits == 24) {
                    // Red is x + iy, green iy and blue x: the fixture's colours read back in red,
                    // green, blue order.
                    EXPECT_EQ(p[0], x + iy) << x << "," << y;
                    EXPECT_EQ(p[1], iy);
                    EXPECT_EQ(p[2], x);
                } else {
                    // An 8-bit pixel shows the same byte, x * 10 + iy, in all three channels.
                    EXPECT_EQ(p[0], x * 10 + iy) << x << "," << y;
                    EXPECT_EQ(p[1], p[0]);
                    EXPECT_EQ(p[2], p[0]);
                }
            }
    }
}

TEST(FullResBmp, WindowInsideATallPictureShowsItsOwnRowsUpright) {
    TempDir dir;
    const std::string path = dir.file("tall.bmp");
    sky::testing::writeFile(path, MakeBmp(12, 250, 24));
    // Rows 40 .. 49 from the top: bottom-up rows 200 .. 209 of the file.
    Rows rows({2, 40, 12, 50});
    ASSERT_EQ(fullres::ReadBmp(SourceOf(path, "bmp", 12, 250, 3, 8), rows.target), 1);
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(rows.px(0, y)[1], 40 + y) << y;
        // Pixel 3 of a window starting at column 2 is image column 5, whose blue is 5.
        EXPECT_EQ(rows.px(3, y)[2], 5) << y;
    }
}

TEST(FullResBmp, RefusalsReturnMinusOneWithTheirMessage) {
    TempDir dir;
    sky::testing::writeFile(dir.file("rle.bmp"), MakeBmp(4, 4, 8, 1));
    // 80 bytes cut into the pixels of a 4 x 4, 24-bit picture, whose 4 rows of 12 bytes from byte
    // 54 would end at byte 102.
    sky::testing::writeFile(dir.file("short.bmp"), MakeBmp(4, 4, 24).substr(0, 80));
    std::string sixteen = MakeBmp(4, 4, 24);
    // Byte 28 holds the bit depth.
    sixteen[28] = 16;
    sky::testing::writeFile(dir.file("sixteen.bmp"), sixteen);
    sky::testing::writeFile(dir.file("ok.bmp"), MakeBmp(4, 4, 24));

    // detail: beside a refusal of the file, the file and why
    struct Case { const char* what; std::string path; int size; std::string message; std::string detail; };
    // An empty path and an empty window are refused without a detail; the other cases name the
    // file and why.
    const Case cases[] = {
        {"missing file", dir.file("none.bmp"), 4, "Could not open file",
         dir.file("none.bmp") + ": reading failed: No such file or directory"},
        {"empty path", "", 4, "Could not open file", ""},
        {"compressed", dir.file("rle.bmp"), 4, "Compression not supported", dir.file("rle.bmp") + ": its pixels are compressed (method 1)"},
        {"cut short", dir.file("short.bmp"), 4, "Irregular file",
         dir.file("short.bmp") + ": its 4 rows of 4 pixels take 48 bytes from byte 54; the file holds 80 bytes"},
        {"16 bits", dir.file("sixteen.bmp"), 4, "Unsupported no of bits",
         dir.file("sixteen.bmp") + ": its pixels are of 16 bits; pictures of 8 and 24 bits are read"},
        {"empty window", dir.file("ok.bmp"), -1, "Irregular file", ""},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        Rows rows({0, 0, 4, 4});
        // The empty-window case sets size 0 and is refused as irregular.
        rows.target.size = c.size < 0 ? 0 : c.size;
        EXPECT_EQ(fullres::ReadBmp(SourceOf(c.path, "bmp", 4, 4, 3, 8), rows.target), -1) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        if (!ui.messages.empty()) EXPECT_EQ(ui.messages[0].detail, c.detail) << c.what;
    }
}

// ---------------------------------------------------------------- JPEG

TEST(FullResJpeg, WindowMatchesAFullDecode) {
    TempDir dir;
    for (int channels : {1, 3}) {
        const std::string path = dir.file("p" + std::to_string(channels) + ".jpg");
        sky::testing::jpeg::writeJpeg(path, 48, 40, channels);
        const auto all = sky::testing::jpeg::decodeAll(path, channels);
        // The window {10, 12, 40, 40} is 30 columns by 28 rows inside 30 x 30 buffers.
        Rows rows({10, 12, 40, 40}, 30);
        ASSERT_EQ(fullres::ReadJpeg(SourceOf(path, "jpg", 48, 40, channels, 8), rows.target), 1) << channels;
        for (int y = 0; y < 28; ++y)
            for (int x = 0; x < 30; ++x) {
                // Offset of the same pixel in the full decode, with 48 pixels to a row and
                // channels bytes to a pixel.
                const std::size_t at = (std::size_t(12 + y) * 48 + 10 + x) * channels;
                const std::uint8_t* p = rows.px(x, y);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(p[k], all[at + (channels == 3 ? k : 0)]) << channels << " " << x << "," << y;
            }
    }
}

TEST(FullResJpeg, RefusalsReturnMinusOneWithTheirMessage) {
    TempDir dir;
    // A four-channel JPEG is refused as an unsupported version.
    sky::testing::jpeg::writeJpeg(dir.file("cmyk.jpg"), 8, 8, 4);
    sky::testing::writeFile(dir.file("text.jpg"), "not a picture");
    // detail: the start of the detail
    struct Case { const char* what; std::string path; std::string message; std::string detail; };
    const Case cases[] = {
        {"missing file", dir.file("none.jpg"), "Error Runtime jpg",
         dir.file("none.jpg") + ": reading failed: No such file or directory"},
        {"not a JPEG", dir.file("text.jpg"), "Error Runtime jpg", dir.file("text.jpg") + ": reading failed: Not a valid JPEG file"},
        {"four channels", dir.file("cmyk.jpg"), "JPEG version not supported", ""},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        Rows rows({0, 0, 8, 8});
        EXPECT_EQ(fullres::ReadJpeg(SourceOf(c.path, "jpg", 8, 8, 3, 8), rows.target), -1) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        // Each detail must start with the given text; an empty one matches any detail.
        EXPECT_EQ(ui.messages.at(0).detail.rfind(c.detail, 0), 0u) << c.what << ": " << ui.messages.at(0).detail;
    }
    // A picture cut in its data: the row number, then the failure with the file and why.
    const std::string good = dir.file("good.jpg"), cut = dir.file("cut.jpg");
    sky::testing::jpeg::writeJpeg(good, 48, 40, 3);
    // The cut file keeps only the first half of the good file's bytes.
    sky::testing::writeFile(cut, sky::testing::readFile(good).substr(0, sky::testing::readFile(good).size() / 2));
    ScriptedUi ui;
    Rows rows({0, 0, 40, 40}, 40);
    EXPECT_EQ(fullres::ReadJpeg(SourceOf(cut, "jpg", 48, 40, 3, 8), rows.target), -1);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Error reading Bits!");
    EXPECT_EQ(ui.messages[1].detail.rfind(cut + ": reading failed: Corrupt or truncated JPEG data", 0), 0u)
        << ui.messages[1].detail;
}

// ---------------------------------------------------------------- MRZ

// A ".mrz" file: a blank 5000-byte header, then the samples band-interleaved by line.
template <class T>
std::string MakeMrz(int cols, int rows, int bands, T (*value)(int b, int r, int c)) {
    // Samples start at byte 5000, after the blank header.
    std::string bytes(5000, ' ');
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < bands; ++b)
            for (int c = 0; c < cols; ++c) {
                const T v = value(b, r, c);
                bytes.append(reinterpret_cast<const char*>(&v), sizeof v);  // little-endian host
            }
    return bytes;
}

// At most 8 * 20 + 11 * 3 + 19 = 212 for the 20 x 12, nine-band file, so every value fits a byte.
std::uint8_t Byte9(int b, int r, int c) { return std::uint8_t(b * 20 + r * 3 + c); }

TEST(FullResMrz, NineBandEightBitFileReads) {
    TempDir dir;
    const std::string path = dir.file("nine.mrz");
    sky::testing::writeFile(path, MakeMrz<std::uint8_t>(20, 12, 9, Byte9));
    auto src = SourceOf(path, "mrz", 20, 12, 9, 8);
    src.redBand = 8;
    src.greenBand = 4;
    src.blueBand = 0;
    // The window {5, 3, 15, 12} is 10 columns by 9 rows, read from bands 8, 4 and 0 of nine.
    Rows rows({5, 3, 15, 12}, 10);
    ASSERT_EQ(fullres::ReadMrz8(src, rows.target), 1);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(rows.px(x, y)[0], Byte9(8, 3 + y, 5 + x));
            EXPECT_EQ(rows.px(x, y)[1], Byte9(4, 3 + y, 5 + x));
            EXPECT_EQ(rows.px(x, y)[2], Byte9(0, 3 + y, 5 + x));
        }
}

std::uint16_t Word(int, int r, int c) { return std::uint16_t(r == 0 ? (c == 0 ? 2047 : 1024) : 0); }

TEST(FullResMrz, SixteenBitSamplesScaleByTheirBitsPerPixel) {
    TempDir dir;
    const std::string path = dir.file("eleven.mrz");
    sky::testing::writeFile(path, MakeMrz<std::uint16_t>(2, 2, 1, Word));
    auto src = SourceOf(path, "mrz", 2, 2, 1, 16);
    src.redBand = src.greenBand = src.blueBand = 0;
    // With 11 bits per pixel, the samples 2047 and 1024 come out as 254 and 127; all other samples
    // are 0.
    src.bitsPerPixel = 11;
    Rows rows({0, 0, 2, 2});
    ASSERT_EQ(fullres::ReadMrz16(src, rows.target), 1);
    EXPECT_EQ(rows.px(0, 0)[0], 254);
    EXPECT_EQ(rows.px(1, 0)[1], 127);
}

float Real(int b, int r, int c) {
    // Band 0 holds 5.0, 12.7 and 0.7 along a row; any other band b holds b * 100 + row.
    const float v[3] = {5.0f, 12.7f, 0.7f};
    return b == 0 ? v[c % 3] : float(b * 100 + r);
}

TEST(FullResMrz, FloatSamplesKeepTheirValuesAndAGreyLevel) {
    TempDir dir;
    const std::string path = dir.file("float.mrz");
    sky::testing::writeFile(path, MakeMrz<float>(3, 2, 2, Real));
    struct Case { const char* sensor; double lo, hi; std::uint8_t grey[3]; };
    // The sensor name is matched in either case: TQM and tqm give the same greys.
    const Case cases[] = {
        {"TQM", 0.0, 10.0, {127, 12, 17}},
        {"tqm", 0.0, 10.0, {127, 12, 17}},
        // The overview's scale between the header's minimum and maximum.
        {"LISS", 0.0, 20.0, {63, 161, 8}},
        {"LISS", 5.0, 15.0, {0, 196, 0}},
    };
    for (const Case& c : cases) {
        auto src = SourceOf(path, "mrz", 3, 2, 2, 32);
        // Green and blue are both band 1, yet blue must show the same grey as red.
        src.greenBand = 1;
        src.blueBand = 1;
        src.sensor = c.sensor;
        src.statMin = c.lo;
        src.statMax = c.hi;
        Rows rows({0, 0, 3, 2}, 3);
        ASSERT_EQ(fullres::ReadMrzFloat(src, rows.target), 1) << c.sensor;
        EXPECT_TRUE(rows.target.valueRows);
        // Float MRZ keeps its values but gathers no ranges, so bandMax stays at its marker.
        EXPECT_FALSE(rows.target.rangesGathered);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(rows.px(x, 0)[0], c.grey[x]) << c.sensor << " " << x;
            EXPECT_EQ(rows.px(x, 0)[2], c.grey[x]) << c.sensor << " " << x;
        }
        EXPECT_FLOAT_EQ(rows.value(1, 1)[0], 12.7f);
        // Row 1 of band 1 holds 100 + 1.
        EXPECT_FLOAT_EQ(rows.value(1, 1)[1], 101.0f);
        EXPECT_EQ(rows.bandMax[0], fullres::kNoMaximum);
    }
}

std::uint8_t ClassOf(int, int, int c) { return std::uint8_t(c); }

TEST(FullResMrz, ThematicClassesTakeTheirColours) {
    TempDir dir;
    const std::string path = dir.file("classes.mrz");
    sky::testing::writeFile(path, MakeMrz<std::uint8_t>(5, 1, 1, ClassOf));
    // Class k from 1 to 3 takes colour k - 1, read with red in the low byte: 0x302010 gives red
    // 0x10, green 0x20, blue 0x30. Class 0 shows pure red, and class 4, past the three colours,
    // shows black.
    const std::int32_t colours[3] = {0x000010, 0x002000, 0x302010};
    auto src = SourceOf(path, "mrz", 5, 1, 1, 8);
    src.redBand = src.greenBand = src.blueBand = 0;
    src.classColour = colours;
    src.classColourCount = 3;
    Rows rows({0, 0, 5, 1}, 5);
    ASSERT_EQ(fullres::ReadMrzThematic(src, rows.target), 1);
    const std::uint8_t expected[5][3] = {{255, 0, 0}, {0x10, 0, 0}, {0, 0x20, 0}, {0x10, 0x20, 0x30}, {0, 0, 0}};
    for (int x = 0; x < 5; ++x)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(rows.px(x, 0)[k], expected[x][k]) << x << " " << k;
}

TEST(FullResMrz, RefusalsReturnMinusOneWithTheirMessage) {
    TempDir dir;
    const std::string path = dir.file("three.mrz");
    sky::testing::writeFile(path, MakeMrz<std::uint8_t>(4, 4, 3, Byte9));
    // 5030 bytes hold the header and only 30 bytes of samples.
    sky::testing::writeFile(dir.file("short.mrz"), MakeMrz<std::uint8_t>(4, 4, 3, Byte9).substr(0, 5030));
    using Reader = int (*)(const fullres::Source&, fullres::Target&);
    const std::string missing = dir.file("none.mrz") + ": reading failed: No such file or directory";
    struct Case {
        const char* what; Reader read; std::string path; std::string ext; int blue; std::string message;
        std::string detail;
    };
    // A blue band of 3 lies past the three bands; the cut file draws the same bad-band message,
    // with a detail on where its row ends; a file without the mrz extension is refused with no
    // message at all.
    const Case cases[] = {
        {"missing file", fullres::ReadMrz8, dir.file("none.mrz"), "mrz", 2, "Could not open file", missing},
        {"missing 16-bit file", fullres::ReadMrz16, dir.file("none.mrz"), "mrz", 2, "Could not open file", missing},
        {"missing thematic file", fullres::ReadMrzThematic, dir.file("none.mrz"), "mrz", 2, "Could not open file", missing},
        {"folder", fullres::ReadMrz8, dir.path().string(), "mrz", 2, "Could not open file",
         dir.path().string() + ": reading failed: it is a folder, not a file"},
        {"band 3 of 3", fullres::ReadMrz8, path, "mrz", 3, fullres::kBadBandMessage, ""},
        {"float band 3 of 3", fullres::ReadMrzFloat, path, "mrz", 3, fullres::kBadBandMessage, ""},
        {"cut short", fullres::ReadMrz8, dir.file("short.mrz"), "mrz", 2, fullres::kBadBandMessage,
         dir.file("short.mrz") + ": reading failed: the file holds 5030 bytes; the row ends at byte 5036"},
        {"not an mrz document", fullres::ReadMrz8, path, "tif", 2, "", ""},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        auto src = SourceOf(c.path, c.ext, 4, 4, 3, 8);
        src.blueBand = c.blue;
        Rows rows({0, 0, 4, 4});
        EXPECT_EQ(c.read(src, rows.target), -1) << c.what;
        // An empty expected message means the UI must stay silent.
        const std::vector<std::string> expected = c.message.empty() ? std::vector<std::string>{}
                                                                    : std::vector<std::string>{c.message};
        EXPECT_EQ(ui.texts(), expected) << c.what;
        if (!ui.messages.empty()) EXPECT_EQ(ui.messages[0].detail, c.detail) << c.what;
    }
}

TEST(FullResRanges, TwoChannelsOnOneBandFoldBothValues) {
    double lo[fullres::kMaxBands], hi[fullres::kMaxBands];
    std::fill(std::begin(lo), std::end(lo), fullres::kNoMinimum);
    std::fill(std::begin(hi), std::end(hi), fullres::kNoMaximum);
    const fullres::BandRanges r{lo, hi};
    // Red and green both on band 4 fold 5 and 9 into one range, while blue alone on band 1 gives 7
    // to 7.
    r.UpdateRgbBandRange(5.0, 9.0, 7.0, 4, 4, 1);
    EXPECT_EQ(lo[4], 5.0);
    EXPECT_EQ(hi[4], 9.0);
    EXPECT_EQ(lo[1], 7.0);
    EXPECT_EQ(hi[1], 7.0);
    r.UpdateBandRange(-3.0, 499);
    r.UpdateBandRange(-3.0, 500);  // outside the table: ignored
    // Index 499 is the last one the table takes.
    EXPECT_EQ(lo[499], -3.0);
}

}  // namespace
