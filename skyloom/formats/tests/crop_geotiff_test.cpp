/*
 * Tests cropping a GeoTIFF through CropGeoTiff and CFileFormats::CropTiledGeoTiff. Each run crops
 * a rectangle whose right and bottom edges are exclusive from the document's image path into a
 * file named by a scripted save dialog. The fixture writes the source, crop queues the dialog
 * answer and runs the crop, and expectSubset compares every output sample with the source shifted
 * by the rectangle's corner. inspect reads the output's tags, tie points, colour map and GeoKeys
 * back through libtiff and libgeotiff, and gdalinfo, when installed, checks the geometry
 * independently. Failure cases check the shown text, its detail line and that the destination
 * keeps its old contents.
 */
#include "raster/core/TiffStructure.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/formats/FileFormatsCrop.h"
#include "raster/tests/TiffFixture.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>

namespace {

using sky::testing::ProgressRecorder;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Tags and keys of a written file, read straight through libtiff and libgeotiff.
struct Written {
    // Fields start at 0 or empty, so a tag the file lacks, such as the tile width of a strip file,
    // reads as 0.
    std::uint32_t cols = 0, rows = 0, tileWidth = 0, tileLength = 0;
    std::uint16_t bits = 0, bands = 0, format = 0, photometric = 0, planar = 0, compression = 0;
    std::vector<double> ties, scale;
    std::vector<std::uint16_t> colorMap;
    std::map<int, double> keys;  // every GeoKey but the citations
    std::string citation;
};

// An unopenable file gives an all-zero result, so later comparisons fail instead of crashing.
Written inspect(const std::string& path) {
    Written w;
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return w;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w.cols);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &w.rows);
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &w.tileWidth);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &w.tileLength);
    // These tags have TIFF defaults, so an output that omits them still reads as, for example, 1
    // band or no compression.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &w.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &w.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &w.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &w.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &w.compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &w.photometric);
    std::uint16_t n = 0;
    double* v = nullptr;
    if (TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &n, &v)) w.ties.assign(v, v + n);
    if (TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &n, &v)) w.scale.assign(v, v + n);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) {
        // A colour map has 2^bits entries per colour. The three arrays are joined red, green,
        // blue, which gives 768 values for 8-bit samples, the same layout as the recipe's
        // colorMap.
        const std::size_t entries = std::size_t{1} << w.bits;
        w.colorMap.assign(r, r + entries);
        w.colorMap.insert(w.colorMap.end(), g, g + entries);
        w.colorMap.insert(w.colorMap.end(), b, b + entries);
    }
    GTIF* gtif = GTIFNew(tif);
    for (const auto& def : kGeoKeyDefs) {
        std::uint16_t code = 0;
        double value = 0;
        // Each key is read as the single value its definition's type calls for. Keys that are
        // absent are left out of the map, so maps compare by exactly the keys present.
        if (def.type == TYPE_SHORT && GTIFKeyGetSHORT(gtif, def.id, &code, 0, 1) == 1) w.keys[def.id] = code;
        if (def.type == TYPE_DOUBLE && GTIFKeyGetDOUBLE(gtif, def.id, &value, 0, 1) == 1) w.keys[def.id] = value;
    }
    char text[64] = {};
    // Only the first 63 characters of the citation fit in the buffer.
    if (GTIFKeyGetASCII(gtif, GTCitationGeoKey, text, sizeof text) > 0) w.citation = text;
    GTIFFree(gtif);
    XTIFFClose(tif);
    return w;
}

// Runs a shell command and returns its standard output. It returns an empty string if the command
// cannot start or prints nothing, which is how gdalinfo's absence is detected.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

class GeoTiffCropTest : public ::testing::Test {
protected:
    // The crop reads its source from the document's image path and checks the document's
    // extension, so both are set before any test runs.
    void SetUp() override {
        doc = std::make_unique<CSkyloomDoc>();
        formats = std::make_unique<CFileFormats>();
        formats->m_pDoc = doc.get();
        source = dir.file("scene.tif");
        out = dir.file("crop.tif");
        doc->m_strExtension = "tif";
        doc->m_strImagePath = source;
    }
    void makeSource(const fixture::TiffRecipe& s) {
        recipe = s;
        ASSERT_TRUE(fixture::writeTiff(source, recipe));
    }
    // The queued answer is the path the save dialog returns. An empty answer stands for a
    // cancelled dialog.
    std::int32_t crop(platform::CRect rect, const std::string& answer) {
        ui.answerDialogs({answer});
        return CropGeoTiff(*formats, rect, GeoTiffCropEntry::Image);
    }
    // Every sample of the crop equals the source's at the shifted place.
    void expectSubset(const std::string& path, const platform::CRect& r) {
        auto a = fixture::readImage(source);
        auto b = fixture::readImage(path);
        ASSERT_TRUE(a && b);
        // The output size must equal the rectangle after clipping, so callers pass the clipped
        // rectangle.
        ASSERT_EQ(b->cols, std::uint32_t(r.right - r.left));
        ASSERT_EQ(b->rows, std::uint32_t(r.bottom - r.top));
        ASSERT_EQ(b->bands, a->bands);
        for (int k = 0; k < a->bands; ++k)
            for (std::uint32_t y = 0; y < b->rows; ++y)
                for (std::uint32_t x = 0; x < b->cols; ++x)
                    ASSERT_EQ(b->at(k, y, x), a->at(k, y + r.top, x + r.left)) << "band " << k << " at " << x << "," << y;
    }

    TempDir dir;
    ScriptedUi ui;
    ProgressRecorder progress;
    std::unique_ptr<CSkyloomDoc> doc;
    std::unique_ptr<CFileFormats> formats;
    fixture::TiffRecipe recipe;
    std::string source, out;
};

// This is the standard source for these tests. Its one added key brings the GeoKey count to the
// five checked below.
fixture::TiffRecipe rgbScene() {
    fixture::TiffRecipe s;
    s.cols = 200;
    s.rows = 100;
    s.bands = 3;
    s.photometric = PHOTOMETRIC_RGB;
    s.keys.push_back({GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6378137.0});
    return s;
}

TEST_F(GeoTiffCropTest, SubsetMovesTheTiePointAndKeepsTheKeys) {
    makeSource(rgbScene());
    const platform::CRect rect{10, 20, 110, 70};
    ASSERT_EQ(crop(rect, out), 1);
    expectSubset(out, rect);
    const Written w = inspect(out), src = inspect(source);
    EXPECT_EQ(w.compression, COMPRESSION_NONE);
    EXPECT_EQ(w.photometric, PHOTOMETRIC_RGB);
    // The tie point maps raster (0,0) to the model corner moved by the crop's offset: 500000 + 10
    // * 30 = 500300 across and 4000000 - 20 * 30 = 3999400 down, the y axis falling as rows grow.
    EXPECT_EQ(w.ties, (std::vector<double>{0, 0, 0, 500000.0 + 10 * 30, 4000000.0 - 20 * 30, 0}));
    EXPECT_EQ(w.scale, src.scale);
    EXPECT_EQ(w.keys, src.keys);
    EXPECT_EQ(w.keys.size(), 5u);
    EXPECT_EQ(w.citation, "VANTOREL V1.0");
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, "Save Cropped File");
    EXPECT_EQ(ui.dialogs[0].filter, "(*.tif)|*.tif|(*.*)|*.*|");
    EXPECT_EQ(ui.dialogs[0].initialName, source);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"Caption:Progress Monitor", "Create",
                                                        "Status:Saving to tif format ....", "Range:0,100", "SetStep:1",
                                                        "Hide", "Destroy"}));
    // One step per copied row: rows 20 to 69 make 50.
    EXPECT_EQ(progress.steps, 50);
}

TEST_F(GeoTiffCropTest, GdalSeesTheSameProjectionAndTheMovedOrigin) {
    if (run("command -v gdalinfo").empty()) GTEST_SKIP() << "gdalinfo is not installed";
    makeSource(rgbScene());
    ASSERT_EQ(crop({10, 20, 110, 70}, out), 1);
    const std::string a = run("gdalinfo '" + source + "' 2>/dev/null");
    const std::string b = run("gdalinfo '" + out + "' 2>/dev/null");
    // gdalinfo reports width then height: 100 columns (10 to 110) and 50 rows (20 to 70).
    EXPECT_NE(b.find("Size is 100, 50"), std::string::npos) << b;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(b, m, std::regex(R"(Origin = \(([-0-9.]+),([-0-9.]+)\))"))) << b;
    EXPECT_DOUBLE_EQ(std::stod(m[1]), 500300.0);
    EXPECT_DOUBLE_EQ(std::stod(m[2]), 3999400.0);
    EXPECT_NE(b.find("Pixel Size = (30.000000000000000,-30.000000000000000)"), std::string::npos) << b;
    // The projected system's name and its code (the datum's spelling may vary with the citation).
    auto crs = [](const std::string& info) {
        std::smatch name, code;
        if (!std::regex_search(info, name, std::regex(R"re(PROJCRS\["([^"]+)")re")) ||
            !std::regex_search(info, code, std::regex(R"re(ID\["EPSG",(\d+)\]\]\s*Data axis)re")))
            return std::string();
        return name[1].str() + " " + code[1].str();
    };
    EXPECT_EQ(crs(a), "WGS 84 / UTM zone 43N 32643") << a;
    EXPECT_EQ(crs(b), crs(a)) << b;
}

// Right and bottom are exclusive: a rectangle may end at the image's last column and row;
// one that reaches outside is clipped to the image, and one that lies outside is refused.
TEST_F(GeoTiffCropTest, RectanglesAreClippedToTheImage) {
    makeSource(rgbScene());
    // A rectangle ending exactly at column 200 and row 100 is taken in full.
    ASSERT_EQ(crop({150, 80, 200, 100}, out), 1);
    expectSubset(out, {150, 80, 200, 100});
    // Negative and oversized edges are clipped to the image, giving {190, 0, 200, 100}.
    ASSERT_EQ(crop({190, -5, 250, 130}, out), 1);
    expectSubset(out, {190, 0, 200, 100});
    // A rectangle starting at the image's width, one of zero width, and one with left past right
    // are all refused.
    for (platform::CRect empty : {platform::CRect{200, 0, 300, 50}, platform::CRect{50, 50, 50, 60},
                                  platform::CRect{60, 10, 40, 20}}) {
        ui.messages.clear();
        ui.dialogs.clear();
        EXPECT_EQ(crop(empty, dir.file("never.tif")), -1);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"AOI is Invalid"});
        // Refusal comes before the save dialog, so nothing is asked.
        EXPECT_TRUE(ui.dialogs.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.tif")));
}

TEST_F(GeoTiffCropTest, SampleWidthsFormatsAndPlanes) {
    struct Case { const char* what; std::uint16_t bits, format, bands, planar, compression; int steps; };
    const Case cases[] = {
        {"16-bit", 16, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 30},
        {"float", 32, SAMPLEFORMAT_IEEEFP, 2, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 30},
        {"separate planes", 8, SAMPLEFORMAT_UINT, 4, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 4},
        {"signed 16-bit", 16, SAMPLEFORMAT_INT, 1, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 30},
        // The rectangle's top lies inside a compressed strip, which decodes only from its start.
        {"LZW", 8, SAMPLEFORMAT_UINT, 3, PLANARCONFIG_CONTIG, COMPRESSION_LZW, 30},
        {"LZW planes", 16, SAMPLEFORMAT_UINT, 2, PLANARCONFIG_SEPARATE, COMPRESSION_LZW, 2},
        {"PackBits", 8, SAMPLEFORMAT_UINT, 1, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, 30},
    };
    for (const auto& c : cases) {
        fixture::TiffRecipe s;
        s.cols = 40;
        s.rows = 50;
        s.bits = c.bits;
        s.format = c.format;
        s.bands = c.bands;
        s.planar = c.planar;
        s.compression = c.compression;
        // Seven-row strips put the rectangle's top row 11 inside strip 1 (rows 7 to 13), so
        // compressed strips must be decoded from their start and the leading rows dropped.
        s.rowsPerStrip = 7;
        // Signed and float sources subtract 500 so that negative samples appear. Unsigned ones
        // wrap at 256 to fit 8 bits; for example band 0, row 11, column 3 gives 443 % 256 = 187.
        s.value = [](int b, std::uint32_t r, std::uint32_t col) { return double(b * 1000 + r * 40 + col) - 500; };
        if (c.format == SAMPLEFORMAT_UINT) s.value = [](int b, std::uint32_t r, std::uint32_t col) {
            return double((b * 1000 + r * 40 + col) % 256);
        };
        makeSource(s);
        // Steps are reset per case. Interleaved files take one step per row (30 rows), while
        // separate planes take one per band.
        progress.steps = 0;
        ASSERT_EQ(crop({3, 11, 29, 41}, out), 1) << c.what;
        expectSubset(out, {3, 11, 29, 41});
        const Written w = inspect(out);
        EXPECT_EQ(w.bits, c.bits) << c.what;
        EXPECT_EQ(w.format, c.format) << c.what;
        EXPECT_EQ(w.planar, c.planar) << c.what;
        // Compressed sources are written back uncompressed.
        EXPECT_EQ(w.compression, COMPRESSION_NONE) << c.what;
        EXPECT_EQ(progress.steps, c.steps) << c.what;
        EXPECT_TRUE(ui.messages.empty()) << c.what << ": " << ui.lastText();
    }
}

TEST_F(GeoTiffCropTest, PaletteImagesKeepTheirColourMap) {
    fixture::TiffRecipe s;
    s.cols = 30;
    s.rows = 20;
    s.photometric = PHOTOMETRIC_PALETTE;
    // This builds a 768-entry map, 256 per colour; the largest entry, 767 * 85 = 65195, still fits
    // 16 bits.
    for (int k = 0; k < 3 * 256; ++k) s.colorMap.push_back(static_cast<std::uint16_t>(k * 85));
    makeSource(s);
    ASSERT_EQ(crop({1, 2, 29, 19}, out), 1);
    expectSubset(out, {1, 2, 29, 19});
    const Written w = inspect(out);
    EXPECT_EQ(w.photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(w.colorMap, s.colorMap);
}

// Samples narrower than a byte are copied bit for bit from any column.
TEST_F(GeoTiffCropTest, PackedSamples) {
    const std::uint32_t cols = 13, rows = 6;
    auto value = [](std::uint32_t r, std::uint32_t c) { return static_cast<unsigned>((r * 5 + c * 3) % 16); };
    {
        TIFF* tif = XTIFFOpen(source.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, cols);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rows);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 4);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
        for (std::uint32_t r = 0; r < rows; ++r) {
            std::fill(row.begin(), row.end(), 0);
            // Two 4-bit samples share a byte, the even column in the high nibble. Thirteen columns
            // fill 7 bytes per row, the last one half used.
            for (std::uint32_t c = 0; c < cols; ++c) row[c / 2] |= value(r, c) << (c % 2 ? 0 : 4);
            TIFFWriteScanline(tif, row.data(), r, 0);
        }
        XTIFFClose(tif);
    }
    // Starting at column 3, an odd column, moves every sample from a low nibble to a high one or
    // back. The copy therefore has to shift bits rather than copy whole bytes.
    ASSERT_EQ(crop({3, 1, 12, 5}, out), 1);
    TIFF* tif = XTIFFOpen(out.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
    for (std::uint32_t r = 0; r < 4; ++r) {
        ASSERT_GE(TIFFReadScanline(tif, row.data(), r, 0), 0);
        for (std::uint32_t c = 0; c < 9; ++c)
            EXPECT_EQ((row[c / 2] >> (c % 2 ? 0 : 4)) & 0xF, value(r + 1, c + 3)) << c << "," << r;
    }
    XTIFFClose(tif);
}

TEST_F(GeoTiffCropTest, TiledSourcesArePixelExactAtAnyAlignment) {
    fixture::TiffRecipe s = rgbScene();
    s.cols = 100;
    s.rows = 90;
    s.tiled = true;
    for (std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW})
    for (platform::CRect r : {platform::CRect{16, 32, 48, 64}, platform::CRect{5, 7, 77, 61},
                              platform::CRect{0, 0, 100, 90}, platform::CRect{99, 89, 100, 90}}) {
        s.compression = compression;
        makeSource(s);
        ASSERT_EQ(crop(r, out), 1);
        expectSubset(out, r);
        const Written w = inspect(out);
        // The output keeps the source's 16 x 16 tiling rather than turning into strips.
        EXPECT_EQ(w.tileWidth, 16u);
        EXPECT_EQ(w.tileLength, 16u);
        EXPECT_DOUBLE_EQ(w.ties.at(3), 500000.0 + r.left * 30);
        EXPECT_DOUBLE_EQ(w.ties.at(4), 4000000.0 - r.top * 30);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(GeoTiffCropTest, TiledEntryAndSeparatePlanes) {
    fixture::TiffRecipe s = rgbScene();
    s.tiled = true;
    makeSource(s);
    ui.answerDialogs({out});
    // This entry takes its source from the document and its destination from the dialog, like
    // crop.
    ASSERT_EQ(formats->CropTiledGeoTiff({20, 30, 60, 70}), 1);
    expectSubset(out, {20, 30, 60, 70});

    // The old text, with the file and why beneath; nothing is asked or written.
    s.planar = PLANARCONFIG_SEPARATE;
    makeSource(s);
    ui.messages.clear();
    // Tiled separate planes are refused before the dialog, so the answer queued here is never
    // used.
    EXPECT_EQ(crop({0, 0, 16, 16}, dir.file("never.tif")), -1);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"To be implemented "});
    EXPECT_EQ(ui.messages.back().detail,
              source + ": it stores its 3 bands apart, each in tiles of 16 x 16 pixels; a crop copies tiles only of a "
                       "file that keeps the samples of a pixel together, and strips of either kind");
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.tif")));
}

TEST_F(GeoTiffCropTest, CroppingOntoTheSourceReplacesIt) {
    makeSource(rgbScene());
    // Cropping onto the source itself replaces it, so afterwards the source path holds the
    // 100-column crop.
    ASSERT_EQ(crop({10, 20, 110, 70}, source), 1);
    auto im = fixture::readImage(source);
    ASSERT_TRUE(im);
    EXPECT_EQ(im->cols, 100u);
    EXPECT_EQ(im->at(0, 0, 0), recipe.value(0, 20, 10));
    std::size_t files = 0;
    // Only regular files are counted: the replaced source must be the directory's only file.
    for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}

TEST_F(GeoTiffCropTest, NameWithoutExtensionGetsTif) {
    makeSource(rgbScene());
    // The ".tif" suffix is appended to a name that lacks an extension.
    ASSERT_EQ(crop({0, 0, 10, 10}, dir.file("small")), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("small.tif")));
}

TEST_F(GeoTiffCropTest, RefusalsAndFailures) {
    makeSource(rgbScene());
    // An extension other than tif is refused before the source is opened. The "TIF" accepted below
    // shows the check ignores case.
    doc->m_strExtension = "mrz";
    EXPECT_EQ(CropGeoTiff(*formats, {0, 0, 10, 10}, GeoTiffCropEntry::Image), -1);
    EXPECT_EQ(ui.lastText(), "Crop not supported for this format");

    doc->m_strExtension = "TIF";
    // A source gone, or no TIFF: the old text, the file and why.
    sky::testing::writeFile(dir.file("text.tif"), "no TIFF at all");
    const std::pair<std::string, std::string> sources[] = {
        {dir.file("missing.tif"), dir.file("missing.tif") + ": No such file or directory"},
        {dir.file("text.tif"), dir.file("text.tif") + ": it is not a TIFF file"}};
    for (const auto& [path, detail] : sources) {
        doc->m_strImagePath = path;
        EXPECT_EQ(CropGeoTiff(*formats, {0, 0, 10, 10}, GeoTiffCropEntry::Image), -1);
        EXPECT_EQ(ui.lastText(), "Error Opening Geotiff File: reading\n");
        // The check uses rfind at 0, so only the detail's start is compared: the path followed by
        // the reason.
        EXPECT_EQ(ui.messages.back().detail.rfind(detail, 0), 0u) << ui.messages.back().detail;
    }
    // Unreadable sources are refused before the save dialog.
    EXPECT_TRUE(ui.dialogs.empty());

    doc->m_strImagePath = source;
    ui.messages.clear();
    // Cancelling returns -1 and shows nothing.
    EXPECT_EQ(crop({0, 0, 10, 10}, ""), -1);  // cancelled
    EXPECT_TRUE(ui.messages.empty());

    EXPECT_EQ(crop({0, 0, 10, 10}, dir.file("no/such/folder/x.tif")), -1);
    EXPECT_EQ(ui.lastText(), "Error Opening Geotiff File\n");
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/such/folder/x.tif") + ": writing failed: No such file or directory");
    // Neither failure created the default output file.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// However early the disk fills, the message names the chosen file, never the hidden
// temporary file it was written to.
TEST_F(GeoTiffCropTest, WriteFailureLeavesTheDestinationAlone) {
    makeSource(rgbScene());
    struct Case {
        rlim_t room;
        const char* text;
    };
    // With no room at all the failure comes at opening, giving the opening text. With 4096 bytes
    // it comes while writing, giving the disk text.
    const Case cases[] = {{0, "Error Opening Geotiff File\n"}, {4096, "Unable to Write to Disk"}};
    for (const Case& c : cases) {
        sky::testing::writeFile(out, "old contents");
        ui.messages.clear();
        {
            fixture::FileSizeLimit limit(c.room);
            // The limit is lifted when the block ends, so the checks can read the destination.
            crop({0, 0, 200, 100}, out);
        }
        ASSERT_FALSE(ui.messages.empty()) << c.room;
        EXPECT_EQ(ui.lastText(), c.text);
        const std::string& detail = ui.messages.back().detail;
        EXPECT_EQ(detail.rfind(out + ": ", 0), 0u) << detail;
        // The detail must not name the hidden temporary, whose name contains "/.crop.tif.".
        EXPECT_EQ(detail.find("/.crop.tif."), std::string::npos) << detail;
        EXPECT_EQ(sky::testing::readFile(out), "old contents");
    }
    EXPECT_EQ(ui.messages.back().detail, out + ": writing failed: File too large");
    // The progress window is still destroyed after a failed write.
    EXPECT_EQ(progress.calls.back(), "Destroy");
}

// A strip or tile of the source that does not decode stops the crop under the old
// text; the detail names the source and the decoder's reason, not the crop, and
// the destination keeps what it held. Of strips beyond the file's end it names the
// rows lost from the first, as the display does.
TEST_F(GeoTiffCropTest, DamagedSourceIsNamedNotTheCrop) {
    struct Case {
        const char* what;
        bool tiled, bigTiff;
        std::function<bool()> spoil;
        const char* reason;  // within the detail
    };
    // Rows go ten to a strip, so strip 2 holds rows 20 to 29, which the detail reports counting
    // from 1 as rows 21 to 30. Moving strips 2 to 9 loses rows 21 to 100.
    const Case cases[] = {
        {"deflate strip", false, false, [&] { return fixture::DamageStrile(source, 3); }, "Decod"},
        {"deflate tile", true, false, [&] { return fixture::DamageStrile(source, 4); }, "Decod"},
        {"strip beyond the end of the file", false, true,
         [&] { return fixture::SetStrileOffset(source, 2, std::uint64_t(1) << 40); },
         "the file is cut short: rows 21 to 30 lie beyond its end"},
        {"strips from the third on beyond the end of the file", false, true,
         [&] {
             bool moved = true;
             for (std::uint32_t s = 2; s < 10; ++s)
                 moved = fixture::SetStrileOffset(source, s, std::uint64_t(s) << 40) && moved;
             return moved;
         },
         "the file is cut short: rows 21 to 100 lie beyond its end"},
    };
    for (const Case& c : cases) {
        fixture::TiffRecipe s = rgbScene();
        // Only the BigTIFF cases are uncompressed; they damage the file by moving strip offsets
        // beyond its end rather than by corrupting deflate data.
        s.compression = c.bigTiff ? COMPRESSION_NONE : COMPRESSION_ADOBE_DEFLATE;
        s.rowsPerStrip = 10;
        s.tiled = c.tiled;
        s.bigTiff = c.bigTiff;
        makeSource(s);
        ASSERT_TRUE(c.spoil()) << c.what;
        sky::testing::writeFile(out, "old contents");
        ui.messages.clear();
        EXPECT_EQ(crop({0, 0, 200, 100}, out), 1) << c.what;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"}) << c.what;
        const std::string& detail = ui.messages.back().detail;
        // The detail must begin with the source and "reading failed", carry the decoder's or the
        // offset's reason, and never name the destination.
        EXPECT_EQ(detail.rfind(source + ": reading failed: ", 0), 0u) << c.what << ": " << detail;
        EXPECT_NE(detail.find(c.reason), std::string::npos) << c.what << ": " << detail;
        EXPECT_EQ(detail.find(out), std::string::npos) << c.what << ": " << detail;
        EXPECT_EQ(sky::testing::readFile(out), "old contents") << c.what;
    }
}

// A file whose tags claim a deflate strip of 4 GB that its 64 bytes cannot expand to
// is refused before anything is asked or written, naming the source and why.
TEST_F(GeoTiffCropTest, StripLargerThanTheFileIsRefusedNamingIt) {
    // The refusal is decided from the tags alone, before the dialog, so no destination is asked
    // for or created.
    fixture::writeStripClaimingFourGigabytes(source);
    EXPECT_EQ(crop({0, 0, 200, 100}, out), -1);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Not Supported"});
    const std::string& detail = ui.messages.back().detail;
    EXPECT_EQ(detail.rfind(source + ": ", 0), 0u) << detail;
    EXPECT_NE(detail.find("can hold with deflate"), std::string::npos) << detail;
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(GeoTiffCropTest, ReadOnlyDestinationIsNotReplaced) {
    makeSource(rgbScene());
    sky::testing::writeFile(out, "old contents");
    ::chmod(out.c_str(), 0444);
    // The destination keeps its contents and the exclamation icon marks the read-only text.
    EXPECT_EQ(crop({0, 0, 20, 20}, out), 1);
    EXPECT_EQ(ui.lastText(), "Error in creating outputfile : 1014");
    EXPECT_EQ(ui.messages.back().detail, out + ": writing failed: the destination is read-only");
    EXPECT_EQ(ui.messages.back().flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(sky::testing::readFile(out), "old contents");
}

}  // namespace
