// Natural colour: the pixel rule in each ratio interval, the four-band GeoTIFF made a
// three-band one (onto itself too), the inputs refused, and the whole output against
// gdal_calc.py evaluating the same rule.
#include "skyloom/enhance/NaturalColour.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/enhance/PaletteTiff.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each case is computed by hand from the rule written out in EqualsGdalCalc: truncated, then held
// to 0..255. For ratio 0.5 (G 100, R 50, N 100), red is 0.75 × 50 = 37.5 → 37, green is 1.5 × 100
// = 150, and blue is 1.125 × 100 − 0.1875 × 100 = 93.75 → 93.
TEST(NaturalColorPixel, EachIntervalHandComputed) {
    struct Case {
        const char* name;
        std::uint8_t g, r, n, s;
        std::uint8_t red, green, blue;
    };
    // The last three cases sit on the bounds 1.45, 1.8 and 0.96, and each bound belongs to the
    // interval above it. At 0.96, t is 0, so red is 0.75 × 0.75 × 96 = 54 and blue is 0.75 × (200
    // − 25 − 33.6) = 106.05 → 106.
    const Case cases[] = {
        {"N = 0 gives black", 200, 100, 0, 50, 0, 0, 0},
        {"ratio 0.5", 100, 50, 100, 0, 37, 150, 93},
        {"ratio 1.0, t = 0.0816", 100, 100, 100, 0, 57, 81, 101},
        {"ratio 1.6", 100, 160, 100, 20, 90, 75, 93},
        {"ratio 2.0", 100, 200, 100, 0, 150, 75, 0},
        {"green 300 held at 255", 200, 50, 200, 0, 37, 255, 187},
        {"negative blue held at 0", 10, 50, 200, 0, 37, 15, 0},
        {"ratio 1.45 starts the third interval", 100, 145, 100, 250, 81, 75, 0},
        {"ratio 1.8 starts the fourth interval", 100, 180, 100, 0, 135, 75, 15},
        {"ratio 0.96 starts the second interval", 100, 96, 100, 0, 54, 75, 106},
    };
    for (const Case& c : cases) {
        // The pixel is the second of a scanline of five samples a pixel.
        const std::uint8_t in[10] = {1, 2, 3, 4, 5, c.g, c.r, c.n, c.s, 9};
        // Output is three bytes a pixel, so pixel 1 writes out[3..5]; the 7 left in out[0] shows
        // pixel 0's bytes are not touched.
        std::uint8_t out[6] = {7, 7, 7, 7, 7, 7};
        // The last argument is the input's samples per pixel, so the fifth sample (9) is skipped.
        colour::NaturalColorPixel(in, out, 1, 5);
        EXPECT_EQ(out[0], 7) << c.name;
        EXPECT_EQ(out[3], c.red) << c.name;
        EXPECT_EQ(out[4], c.green) << c.name;
        EXPECT_EQ(out[5], c.blue) << c.name;
    }
}

// Four bands with pixels in every ratio interval and some with N = 0.
fixture::TiffRecipe FourBands() {
    fixture::TiffRecipe s;
    s.cols = 61;
    s.rows = 29;
    s.bands = 4;
    s.photometric = PHOTOMETRIC_RGB;
    s.value = [](int b, std::uint32_t r, std::uint32_t c) {
        const std::uint32_t k = r * 61 + c;
        switch (b) {
        case 0: return double((k * 37) % 256);
        case 1: return double((k * 11 + r) % 256);
        // k % 13 == 0 forces N to 0 at k = 0, 13, 26 and so on, and S stays below 97.
        case 2: return double(k % 13 == 0 ? 0 : (k * 5 + 40) % 256);
        default: return double((k * 3) % 97);
        }
    };
    return s;
}

class NaturalColour : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedUi ui;
};

// Each output pixel is recomputed with NaturalColorPixel from the recipe's four values at index 0
// with four samples. The output must also carry no extra-sample tag, be RGB, and raise no message.
TEST_F(NaturalColour, WritesRedGreenBlue) {
    const fixture::TiffRecipe s = FourBands();
    const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(in, s));
    ASSERT_TRUE(colour::ProcessNaturalColour(in, out, nullptr));
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bands, 3);
    for (std::uint32_t r = 0; r < s.rows; ++r)
        for (std::uint32_t c = 0; c < s.cols; ++c) {
            std::uint8_t px[4], rgb[3];
            for (int b = 0; b < 4; ++b) px[b] = std::uint8_t(s.value(b, r, c));
            colour::NaturalColorPixel(px, rgb, 0, 4);
            for (int b = 0; b < 3; ++b) ASSERT_EQ(image->at(b, r, c), rgb[b]) << r << "," << c;
        }
    TIFF* tif = XTIFFOpen(out.c_str(), "r");
    std::uint16_t count = 0, *kinds = nullptr, photometric = 0;
    EXPECT_FALSE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds));
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    XTIFFClose(tif);
    EXPECT_TRUE(ui.messages.empty());
}

// Writing onto the source replaces it. Afterwards the directory holds only that one file, so no
// side file is left behind.
TEST_F(NaturalColour, OntoItselfReplacesIt) {
    const std::string path = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(path, FourBands()));
    ASSERT_TRUE(colour::ProcessNaturalColour(path, path, nullptr));
    EXPECT_EQ(fixture::readImage(path)->bands, 3);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(NaturalColour, InputsRefused) {
    struct Case {
        const char* name;
        std::uint16_t bands, bits, planar;
        bool tiled;
        const char* message;
    };
    // A band count other than four gets kMsgFourBands, separate planes or 16-bit samples get
    // kMsgBipChar, and tiles get kMsgTiles. Only the tiled refusal has its detail text checked.
    const Case cases[] = {
        {"two bands", 2, 8, PLANARCONFIG_CONTIG, false, colour::kMsgFourBands},
        {"three bands", 3, 8, PLANARCONFIG_CONTIG, false, colour::kMsgFourBands},
        {"planar", 4, 8, PLANARCONFIG_SEPARATE, false, colour::kMsgBipChar},
        {"16 bits", 4, 16, PLANARCONFIG_CONTIG, false, colour::kMsgBipChar},
        {"tiled", 4, 8, PLANARCONFIG_CONTIG, true, colour::kMsgTiles},
    };
    for (const Case& c : cases) {
        fixture::TiffRecipe s = FourBands();
        s.bands = c.bands;
        s.bits = c.bits;
        s.planar = c.planar;
        s.tiled = c.tiled;
        // One photometric for every case, so each case differs from the others only in the fields
        // it names.
        s.photometric = PHOTOMETRIC_MINISBLACK;
        const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        ui.messages.clear();
        EXPECT_FALSE(colour::ProcessNaturalColour(in, out, nullptr)) << c.name;
        // There must be exactly one message, and it must be the expected one.
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        if (c.tiled)
            EXPECT_EQ(ui.messages.back().detail,
                      in + ": its pixels are stored in tiles; Natural Color Processing reads images stored in strips");
        // A refused input leaves no output file.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
    }
}

// A four-band TIFF of a few bytes whose one row claims 1 GB or 16 GB: refused with the
// file and the reason before its row is allocated, nothing written.
TEST_F(NaturalColour, RowsTheFileCannotHoldAreRefusedFirst) {
    // At 2^28 pixels × 4 bytes, one row is 1 GiB. At 0xFFFFFFFF × 4, the row size no longer fits
    // in 32 bits. The file itself holds only 8 bytes of pixel data.
    for (std::uint32_t cols : {1u << 28, 0xFFFFFFFFu}) {
        const std::string in = dir.file("claims.tif"), out = dir.file("out.tif");
        // Tags by TIFF number: width, a length of 1 row, four 8-bit samples, no compression, RGB,
        // the strip's offset, 4 samples a pixel, 1 row a strip, an 8-byte strip count, and
        // contiguous planes.
        sky::testing::writeFile(in, fixture::BuildTiff({{256, 4, {cols}}, {257, 4, {1}}, {258, 3, {8, 8, 8, 8}},
                                                        {259, 3, {1}}, {262, 3, {2}}, {273, 4, {0}}, {277, 3, {4}},
                                                        {278, 4, {1}}, {279, 4, {8}}, {284, 3, {1}}},
                                                       std::string(8, '\x40')));
        ui.messages.clear();
        EXPECT_FALSE(colour::ProcessNaturalColour(in, out, nullptr)) << cols;
        ASSERT_EQ(ui.texts().size(), 1u) << cols;
        EXPECT_EQ(ui.lastText(), "Error : Corrupt File / Memory Allocation");
        // rfind(prefix, 0) == 0 tests that the detail starts with the path and the claimed row;
        // the rest of the reason is free.
        EXPECT_EQ(ui.messages.back().detail.rfind(in + ": its tags claim rows of " + std::to_string(cols) +
                                                      " pixels of 4 bands",
                                                  0),
                  0u)
            << ui.messages.back().detail;
        EXPECT_FALSE(std::filesystem::exists(out)) << cols;
    }
}

// The output streams: a source kept in one strip gives strips of about 1 MB.
TEST_F(NaturalColour, WritesBoundedStrips) {
    // 1000 columns of 3 output bytes make 3000 bytes a row. The one 400-row source strip would be
    // 1.2 MB, while 1 MiB allows at most 349 rows (349 × 3000 = 1,047,000).
    fixture::TiffRecipe s = FourBands();
    s.cols = 1000;
    s.rows = 400;
    s.rowsPerStrip = 400;
    const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(in, s));
    ASSERT_TRUE(colour::ProcessNaturalColour(in, out, nullptr));
    TIFF* tif = XTIFFOpen(out.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    XTIFFClose(tif);
    EXPECT_GT(rowsPerStrip, 0u);
    EXPECT_LT(rowsPerStrip, 400u);
    EXPECT_LE(rowsPerStrip * 1000u * 3u, 1u << 20);
}

TEST_F(NaturalColour, EqualsGdalCalc) {
    // The test is skipped, not failed, where gdal_calc.py cannot be found.
    if (!fixture::HaveProgram("gdal_calc.py")) GTEST_SKIP() << "python3-gdal is not installed";
    const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(in, FourBands()));
    ASSERT_TRUE(colour::ProcessNaturalColour(in, out, nullptr));
    const auto ours = fixture::readImage(out);
    // G, R, N, S as A, B, C, D; the same intervals with truncation and the clamp.
    const std::string ratio = "(B*1.0/where(C==0,1,C))";
    // t runs from 0 at ratio 0.96 to 1 at 1.45 and is the blend weight of the second interval.
    const std::string t = "((" + ratio + "-0.96)/(1.45-0.96))";
    // The nested where calls mirror the intervals below 0.96, below 1.45, below 1.8 and the rest.
    // where(C==0,1,C) in the ratio keeps the division defined, and the outer where sets those
    // pixels to 0 anyway.
    auto rule = [&](const std::string& a, const std::string& b, const std::string& c, const std::string& d) {
        return "clip(trunc(where(C==0,0,where(" + ratio + "<0.96," + a + ",where(" + ratio + "<1.45," + b +
               ",where(" + ratio + "<1.8," + c + "," + d + "))))),0,255)";
    };
    // One expression per output band: red comes from R (B), while green and blue come from G (A),
    // with N (C) and S (D) also feeding blue.
    const std::string calcs[3] = {
        rule("0.75*B", "0.75*(" + t + "*B+0.75*(1-" + t + ")*B)", "0.5625*B", "0.75*B"),
        rule("1.5*A", "0.75*(2*" + t + "*A+(1-" + t + ")*A)", "0.75*A", "0.75*A"),
        rule("1.125*A-0.1875*C", "0.75*(1.5*" + t + "*A-0.25*C+2*(1-" + t + ")*A-0.35*B-D)",
             "0.75*(2*A-0.35*B-D)", "0.75*(2*A-B)")};
    for (int band = 0; band < 3; ++band) {
        const std::string calc = dir.file("calc" + std::to_string(band) + ".tif");
        // The bands as reals: numpy keeps 2*A in bytes, where it wraps.
        std::string expression;
        // Only the capital band letters are wrapped, since where, trunc and clip are lower case;
        // "0.75*B" becomes "0.75*(B*1.0)".
        for (char ch : calcs[band])
            expression += ch >= 'A' && ch <= 'D' ? std::string("(") + ch + "*1.0)" : std::string(1, ch);
        std::string errors;
        // The same input is bound four times, band n to the n-th letter. --type=Byte makes
        // gdal_calc write bytes, so the comparison is like for like.
        const auto run = fixture::RunProgram(
            "gdal_calc.py", {"-A", in, "--A_band=1", "-B", in, "--B_band=2", "-C", in, "--C_band=3", "-D", in,
                             "--D_band=4", "--type=Byte", "--quiet", "--outfile=" + calc, "--calc=" + expression},
            {}, &errors);
        ASSERT_TRUE(run) << errors;
        const auto theirs = fixture::readImage(calc);
        ASSERT_TRUE(theirs);
        // Each gdal_calc output has one band, so its band 0 is compared with our band of the same
        // index.
        for (std::uint32_t r = 0; r < ours->rows; ++r)
            for (std::uint32_t c = 0; c < ours->cols; ++c)
                ASSERT_EQ(ours->at(band, r, c), theirs->at(0, r, c)) << "band " << band << " at " << r << "," << c;
    }
}

// A strip that does not decode stops the run under the old text, with the source and
// the decoder's reason beside it; nothing is written.
TEST_F(NaturalColour, DamagedStripIsNamedWithWhy) {
    // Eight-row strips over 29 rows make four strips, so strip index 2 exists. Deflate makes the
    // damaged strip fail to decode.
    fixture::TiffRecipe s = FourBands();
    s.rowsPerStrip = 8;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::string in = dir.file("damaged.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(in, s));
    ASSERT_TRUE(fixture::DamageStrile(in, 2));
    EXPECT_FALSE(colour::ProcessNaturalColour(in, out, nullptr));
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error : Corrupt File / Memory Allocation"});
    const std::string& detail = ui.messages.back().detail;
    // The detail starts with the source path and "reading failed"; the decoder's own words,
    // containing "Decod", follow.
    EXPECT_EQ(detail.rfind(in + ": reading failed: ", 0), 0u) << detail;
    EXPECT_NE(detail.find("Decod"), std::string::npos) << detail;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
