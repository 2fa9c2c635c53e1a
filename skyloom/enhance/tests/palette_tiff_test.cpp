// Palette GeoTIFFs: one band of strips and tiles of every organisation as a palette
// image, the open image made a palette image, the 16-bit map of value classes, the
// colour map read back, and GDAL's view of the outputs.
#include "skyloom/enhance/PaletteTiff.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

namespace {

using colour::ColourTable;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each channel follows its own rule, so a swapped channel fails the map checks at most entries.
ColourTable Rainbow() {
    ColourTable t;
    for (int i = 0; i < 256; ++i) {
        t.level[0][std::size_t(i)] = i;
        t.level[1][std::size_t(i)] = 255 - i;
        t.level[2][std::size_t(i)] = (i * 7) % 256;
    }
    t.level[0][3] = 300;  // shown and written as 255
    return t;
}

// The tags a test checks. Fields stay zero or empty when the file does not open or lacks the tag.
struct TiffTags {
    std::uint16_t samples = 0, photometric = 0, planar = 0, bits = 0;
    bool tiled = false;
    std::vector<std::uint16_t> extra;
    std::array<std::vector<std::uint16_t>, 3> map;
    std::vector<double> tiePoints;
};

TiffTags TagsOf(const std::string& path) {
    TiffTags t;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return t;
    // TIFFGetFieldDefaulted gives the TIFF default where a tag is absent, such as contiguous
    // planes.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &t.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bits);
    t.tiled = TIFFIsTiled(tif);
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) && kinds) t.extra.assign(kinds, kinds + count);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        // A colour map has 2^bits entries a channel: 256 for 8 bits, 65536 for 16.
        const std::size_t n = std::size_t(1) << t.bits;
        t.map = {std::vector<std::uint16_t>(r, r + n), std::vector<std::uint16_t>(g, g + n),
                 std::vector<std::uint16_t>(b, b + n)};
    }
    std::uint16_t n = 0;
    double* tie = nullptr;
    // Tie points come as a count of doubles, six to a point.
    if (TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &tie)) t.tiePoints.assign(tie, tie + n);
    XTIFFClose(tif);
    return t;
}

// libtiff colour maps hold 16-bit levels, so each shown 8-bit level is scaled by 257: 255 × 257 =
// 65535. Red entry 3, set to 300, is expected as 255 × 257. The map must have 256 entries, which
// assumes an 8-bit file.
void ExpectMapOf(const TiffTags& t, const ColourTable& table, const std::string& what) {
    ASSERT_EQ(t.map[0].size(), 256u) << what;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i)
            ASSERT_EQ(t.map[c][i], colour::ShownLevel(table.level[c][i]) * 257) << what << " channel " << c << " entry " << i;
}

class PaletteTiff : public ::testing::Test {
protected:
    // Other fields keep the recipe's defaults, including the georeference that the GDAL test
    // checks.
    fixture::TiffRecipe ThreeBands() {
        fixture::TiffRecipe s;
        s.cols = 37;
        s.rows = 21;
        s.bands = 3;
        return s;
    }
    TempDir dir;
    ScriptedUi ui;
};

// Every layout of kLayouts is written and band index 1, the second band, copied out. The copy
// needs one sample, palette photometric, the source's tiling, no extra samples, the source's tie
// points and Rainbow's map, and each pixel must equal the source's band value.
TEST_F(PaletteTiff, OneBandOfEveryOrganisation) {
    for (const fixture::Layout& l : fixture::kLayouts) {
        fixture::TiffRecipe s = ThreeBands();
        fixture::applyLayout(s, l);
        const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        // Band indices count from 0. A result of 1 is success and -1 a refusal.
        ASSERT_EQ(colour::WritePaletteBand(in, out, 1, Rainbow(), std::nullopt, nullptr), 1) << l.name;
        const TiffTags t = TagsOf(out);
        EXPECT_EQ(t.samples, 1) << l.name;
        EXPECT_EQ(t.photometric, PHOTOMETRIC_PALETTE) << l.name;
        EXPECT_EQ(t.tiled, l.tiled) << l.name;
        EXPECT_TRUE(t.extra.empty()) << l.name;
        EXPECT_EQ(t.tiePoints, s.tiePoints) << l.name;
        ExpectMapOf(t, Rainbow(), l.name);
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image) << l.name;
        for (std::uint32_t r = 0; r < s.rows; ++r)
            for (std::uint32_t c = 0; c < s.cols; ++c) ASSERT_EQ(image->at(0, r, c), s.value(1, r, c)) << l.name;
    }
    // No layout may raise a message.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PaletteTiff, SaveAsOntoTheSourceReplacesIt) {
    fixture::TiffRecipe s = ThreeBands();
    const std::string in = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(in, s));
    // With source and destination the same path, the file becomes the one-band palette copy of
    // band 2, and no other file is left in the directory.
    ASSERT_EQ(colour::WritePaletteBand(in, in, 2, Rainbow(), std::nullopt, nullptr), 1);
    EXPECT_EQ(TagsOf(in).samples, 1);
    EXPECT_EQ(fixture::readImage(in)->at(0, 4, 5), s.value(2, 4, 5));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// To Image rewrites the file in place, keeping every band and value. One band becomes palette, and
// three bands become MinIsBlack with two extra samples in the source's planar order. Each case
// carries Rainbow's map.
TEST_F(PaletteTiff, ToImageKeepsEverySample) {
    struct Case {
        std::uint16_t bands, planar, photometric, extras;
    };
    const Case cases[] = {{1, PLANARCONFIG_CONTIG, PHOTOMETRIC_PALETTE, 0},
                          {3, PLANARCONFIG_CONTIG, PHOTOMETRIC_MINISBLACK, 2},
                          {3, PLANARCONFIG_SEPARATE, PHOTOMETRIC_MINISBLACK, 2}};
    for (const Case& c : cases) {
        fixture::TiffRecipe s = ThreeBands();
        s.bands = c.bands;
        s.planar = c.planar;
        // Sources are RGB at three bands and MinIsBlack at one, so every case changes the
        // photometric.
        s.photometric = c.bands == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        const std::string path = dir.file("image.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s));
        ASSERT_EQ(colour::WritePaletteImage(path, Rainbow(), nullptr), 1) << c.bands;
        const TiffTags t = TagsOf(path);
        EXPECT_EQ(t.samples, c.bands);
        EXPECT_EQ(t.photometric, c.photometric);
        EXPECT_EQ(t.planar, c.planar);
        EXPECT_EQ(t.extra.size(), c.extras);
        ExpectMapOf(t, Rainbow(), "to image");
        const auto image = fixture::readImage(path);
        for (int b = 0; b < c.bands; ++b)
            for (std::uint32_t r = 0; r < s.rows; ++r)
                for (std::uint32_t col = 0; col < s.cols; ++col) ASSERT_EQ(image->at(b, r, col), s.value(b, r, col));
        // The check sits inside the loop, so the rewrite leaves no side file after any case.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

// Tiles are refused before anything is written: the result is -1, the kMsgTiles message is raised,
// and the file's bytes stay as they were.
TEST_F(PaletteTiff, ToImageOnTilesWritesNothing) {
    fixture::TiffRecipe s = ThreeBands();
    s.bands = 1;
    s.tiled = true;
    const std::string path = dir.file("tiles.tif");
    ASSERT_TRUE(fixture::writeTiff(path, s));
    const std::string before = sky::testing::readFile(path);
    EXPECT_EQ(colour::WritePaletteImage(path, Rainbow(), nullptr), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{colour::kMsgTiles});
    EXPECT_EQ(sky::testing::readFile(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(PaletteTiff, SixteenBitsTakeTheFullMapOfClasses) {
    for (bool tiled : {false, true}) {
        fixture::TiffRecipe s = ThreeBands();
        s.bands = 1;
        s.bits = 16;
        s.tiled = tiled;
        // Values r·40 + c·3 run from 0 to 20·40 + 36·3 = 908, so pixels fall below, inside and
        // above the range 100 to 611.
        s.value = [](int, std::uint32_t r, std::uint32_t c) { return double(r * 40 + c * 3); };
        const std::string in = dir.file("in16.tif"), out = dir.file("out16.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        const colour::ValueClasses classes{100, 611};
        // Band 0 of a one-band source, with classes from 100 to 611. The map then has an entry for
        // every 16-bit value.
        ASSERT_EQ(colour::WritePaletteBand(in, out, 0, Rainbow(), classes, nullptr), 1);
        const TiffTags t = TagsOf(out);
        EXPECT_EQ(t.photometric, PHOTOMETRIC_PALETTE);
        ASSERT_EQ(t.map[0].size(), 65536u);
        const ColourTable table = Rainbow();
        // Below the range class 0, above it class 255, between them each value's class.
        const std::pair<std::size_t, std::size_t> entries[] = {{0, 0}, {99, 0}, {100, 0}, {102, 1},
                                                               {355, 127}, {611, 255}, {65535, 255}};
        // The 511 values from 100 to 611 share 256 classes, about two values a class: 102 is class
        // 1 and 355 is class 127.
        for (const auto& [value, k] : entries)
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(t.map[c][value], colour::ShownLevel(table.level[c][k]) * 257) << value;
        // The pixels keep their 16-bit values, here 7·40 + 9·3 = 307, and the map does the
        // classing.
        EXPECT_EQ(fixture::readImage(out)->at(0, 7, 9), 7 * 40 + 27);
    }
}

TEST_F(PaletteTiff, SamplesWithoutAPaletteAreRefused) {
    struct Case {
        std::uint16_t bits, format;
        std::optional<colour::ValueClasses> classes;
    };
    // 32-bit floats and 32-bit integers are refused even with classes, and 16 bits is refused
    // without them. Each gets kMsgNoPalette and leaves no output.
    const Case cases[] = {{32, SAMPLEFORMAT_IEEEFP, colour::ValueClasses{0, 1}},
                          {32, SAMPLEFORMAT_UINT, colour::ValueClasses{0, 1}},
                          {16, SAMPLEFORMAT_UINT, std::nullopt}};
    for (const Case& c : cases) {
        fixture::TiffRecipe s = ThreeBands();
        s.bands = 1;
        s.bits = c.bits;
        s.format = c.format;
        const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        ui.messages.clear();
        EXPECT_EQ(colour::WritePaletteBand(in, out, 0, Rainbow(), c.classes, nullptr), -1);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{colour::kMsgNoPalette});
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST_F(PaletteTiff, ReadsColourMapsPlainAndScaled) {
    // The map is stored in 8-bit levels (scale 1), full 16-bit levels (×257) or ×256. Each reads
    // back as the same 8-bit levels: red 200 at entry 200, green 255 − 200 = 55, blue 9.
    for (int scale : {1, 257, 256}) {
        fixture::TiffRecipe s = ThreeBands();
        s.bands = 1;
        s.photometric = PHOTOMETRIC_PALETTE;
        s.colorMap.resize(3 * 256);
        for (int i = 0; i < 256; ++i) {
            s.colorMap[std::size_t(i)] = std::uint16_t(i * scale);
            s.colorMap[std::size_t(256 + i)] = std::uint16_t((255 - i) * scale);
            s.colorMap[std::size_t(512 + i)] = std::uint16_t(9 * scale);
        }
        const std::string in = dir.file("pal.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        // The read starts from grey so that a failed read can be checked as leaving the table
        // unchanged.
        ColourTable t = ColourTable::Grey();
        ASSERT_TRUE(colour::ReadColourMap(in, t)) << scale;
        EXPECT_EQ(t.level[0][200], 200) << scale;
        EXPECT_EQ(t.level[1][200], 55) << scale;
        EXPECT_EQ(t.level[2][0], 9) << scale;
    }
    // A three-band source with no colour map gives false and the message, and the table stays
    // grey.
    fixture::TiffRecipe plain = ThreeBands();
    const std::string in = dir.file("plain.tif");
    ASSERT_TRUE(fixture::writeTiff(in, plain));
    ColourTable t = ColourTable::Grey();
    EXPECT_FALSE(colour::ReadColourMap(in, t));
    EXPECT_EQ(ui.lastText(), "Unable to get ColorMap");
    EXPECT_EQ(t, ColourTable::Grey());
}

// ---- GDAL's view

QJsonObject GdalInfo(const std::string& path) {
    const auto out = fixture::RunProgram("gdalinfo", {"-json", path});
    // A failed run gives an empty object, so the checks below fail on their size asserts.
    return out ? QJsonDocument::fromJson(QByteArray::fromStdString(*out)).object() : QJsonObject();
}

double GdalValue(const std::string& path, int x, int y) {
    // -valonly prints the bare value, and -1 marks a failed run.
    const auto out = fixture::RunProgram("gdallocationinfo", {"-valonly", path, std::to_string(x), std::to_string(y)});
    return out ? std::stod(*out) : -1;
}

TEST_F(PaletteTiff, GdalSeesTheColourTableAndTheGeoreference) {
    // The test is skipped where either GDAL tool is missing.
    if (!fixture::HaveProgram("gdalinfo") || !fixture::HaveProgram("gdallocationinfo"))
        GTEST_SKIP() << "gdal-bin is not installed";
    struct Case {
        const char* name;
        std::uint16_t bands, planar;
        bool toImage;
    };
    const Case cases[] = {{"save as, contiguous", 3, PLANARCONFIG_CONTIG, false},
                          {"save as, planar", 3, PLANARCONFIG_SEPARATE, false},
                          {"to image, one band", 1, PLANARCONFIG_CONTIG, true},
                          {"to image, three bands", 3, PLANARCONFIG_CONTIG, true}};
    const ColourTable table = Rainbow();
    for (const Case& c : cases) {
        fixture::TiffRecipe s = ThreeBands();
        s.bands = c.bands;
        s.planar = c.planar;
        const std::string in = dir.file("in.tif"), out = dir.file("out.tif");
        ASSERT_TRUE(fixture::writeTiff(in, s));
        // To Image changes the source itself, so GDAL reads the source; Save As output is read
        // from out.
        const std::string& result = c.toImage ? in : out;
        // Save As takes the last band, index bands − 1, into a one-band file.
        ASSERT_EQ(c.toImage ? colour::WritePaletteImage(in, table, nullptr)
                            : colour::WritePaletteBand(in, out, c.bands - 1, table, std::nullopt, nullptr),
                  1)
            << c.name;
        const QJsonObject info = GdalInfo(result);
        const QJsonArray bands = info["bands"].toArray();
        ASSERT_EQ(bands.size(), c.toImage ? c.bands : 1) << c.name;
        const QJsonArray geo = info["geoTransform"].toArray();
        ASSERT_EQ(geo.size(), 6) << c.name;
        // In GDAL's geotransform, [0] and [3] are the origin and [1] is the pixel width, all from
        // the recipe's georeference.
        EXPECT_EQ(geo[0].toDouble(), 500000.0) << c.name;
        EXPECT_EQ(geo[1].toDouble(), 30.0) << c.name;
        EXPECT_EQ(geo[3].toDouble(), 4000000.0) << c.name;
        // GDAL lists 8-bit entries, so they compare with ShownLevel directly, not × 257.
        const QJsonArray entries = bands[0].toObject()["colorTable"].toObject()["entries"].toArray();
        ASSERT_EQ(entries.size(), 256) << c.name;
        for (int i = 0; i < 256; ++i) {
            const QJsonArray e = entries[i].toArray();
            for (int ch = 0; ch < 3; ++ch)
                ASSERT_EQ(e[ch].toInt(), colour::ShownLevel(table.level[std::size_t(ch)][std::size_t(i)]))
                    << c.name << " entry " << i;
        }
        const int shownBand = c.toImage ? 0 : c.bands - 1;
        // The points are corners (0, 0) and (36, 20) of the 37 × 21 image plus one pixel inside.
        // gdallocationinfo takes x before y.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{36, 20}, std::pair{11, 7}})
            EXPECT_EQ(GdalValue(result, x, y), s.value(shownBand, std::uint32_t(y), std::uint32_t(x))) << c.name;
    }
}

// A strip or tile of the source that does not decode stops the copy under the old
// text, with the source and the decoder's reason beside it; the destination, the
// source itself for To Image, keeps what it held.
TEST_F(PaletteTiff, DamagedSourcesAreNamedWithWhy) {
    for (const bool tiled : {false, true})
        for (const bool toImage : {false, true}) {
            if (toImage && tiled) continue;  // refused before any read (ToImageOnTilesWritesNothing)
            fixture::TiffRecipe s = ThreeBands();
            s.bands = 1;
            // Deflate makes a damaged chunk fail to decode, and DamageStrile(in, 1) breaks the
            // second strip or tile.
            s.rowsPerStrip = 4;
            s.tiled = tiled;
            s.compression = COMPRESSION_ADOBE_DEFLATE;
            const std::string in = dir.file("damaged.tif"), out = dir.file("out.tif");
            ASSERT_TRUE(fixture::writeTiff(in, s));
            ASSERT_TRUE(fixture::DamageStrile(in, 1));
            // The bytes are kept to show that neither path alters the source, which To Image
            // writes to when it succeeds.
            const std::string before = sky::testing::readFile(in);
            const std::string what = std::string(tiled ? "tiles" : "strips") + (toImage ? ", To Image" : ", Save As");
            ui.messages.clear();
            const int result = toImage ? colour::WritePaletteImage(in, Rainbow(), nullptr)
                                       : colour::WritePaletteBand(in, out, 0, Rainbow(), std::nullopt, nullptr);
            EXPECT_EQ(result, -1) << what;
            ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error : Corrupt File / Memory Allocation"}) << what;
            const std::string& detail = ui.messages.back().detail;
            // The detail starts with the source path and "reading failed", followed by the
            // decoder's reason.
            EXPECT_EQ(detail.rfind(in + ": reading failed: ", 0), 0u) << what << ": " << detail;
            EXPECT_NE(detail.find("Decod"), std::string::npos) << what << ": " << detail;
            EXPECT_EQ(sky::testing::readFile(in), before) << what;
            // Neither mode may leave an out file.
            EXPECT_FALSE(std::filesystem::exists(out)) << what;
        }
}

// A deflate strip of 4 GB that its 64 bytes cannot expand to: "Not Supported" with the
// file and why, before anything is read or written.
TEST_F(PaletteTiff, StripsTheFileCannotBackAreNamed) {
    const std::string in = dir.file("claims.tif");
    fixture::writeStripClaimingFourGigabytes(in);
    EXPECT_EQ(colour::WritePaletteBand(in, dir.file("out.tif"), 0, Rainbow(), std::nullopt, nullptr), -1);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Not Supported"});
    const std::string& detail = ui.messages.back().detail;
    // rfind(..., 0) == 0 checks that the detail starts with the path; the reason must mention what
    // deflate can hold.
    EXPECT_EQ(detail.rfind(in + ": ", 0), 0u) << detail;
    EXPECT_NE(detail.find("can hold with deflate"), std::string::npos) << detail;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
}

}  // namespace
