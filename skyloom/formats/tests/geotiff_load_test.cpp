/*
 * Tests GeoTIFF loading in CFileFormats. ReadTiffInfo fills the document's display header and
 * georeference, then LoadGeoTiff samples the image into the document's float rows for the three
 * chosen bands, at a step fitted to the fixed window width. Files come from the fixture's recipes
 * or are hand-built from TIFF tags, with strips or tiles cut short, undecodable, absent or
 * claiming buffers the file cannot back. Messages go to a scripted UI, and each test checks their
 * texts and details: a refusal says why, damage is reported once, and sparse strips are read
 * silently. The progress calls and ProgressRun's scaling of counts that exceed an int are checked
 * too.
 */
#include "skyloom/formats/FileFormats.h"
#include "raster/core/FullResReaders.h"
#include "raster/core/RunHelpers.h"
#include "skyloom/formats/tests/TestSupport.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using fixture::TiffRecipe;
using fixture::FixedWindow;

// Inherits doc, ff, ui, dir and progress from fixture::FormatsTest and adds a 30-wide window.
class GeoTiffLoad : public fixture::FormatsTest {
protected:
    GeoTiffLoad() {
        doc->m_pDisplayWnd = &window;
        doc->m_displayHeight = 10;  // so an image of more rows is sampled
    }

    // Opens the header as the view does, then loads.
    std::int32_t Load(const std::string& path) {
        // -99 tells a failed header read apart from LoadGeoTiff's own -1.
        if (!ff->ReadTiffInfo(path)) return -99;
        // The image path is stored as the view stores it. A later test expects the document title
        // to become this path.
        doc->m_strImagePath = path;
        return ff->LoadGeoTiff(path);
    }

    // Members are initialised before the constructor body runs, so &window is valid when it is
    // taken there.
    FixedWindow window{30};
    std::string path = dir.file("scene.tif");
};

// Every sampled pixel holds its bands' values, in every organisation and sample type;
// the ranges are those of the values seen.
TEST_F(GeoTiffLoad, SampledPixelsHoldTheDisplayedBandsInEveryLayoutAndType) {
    for (const auto& layout : fixture::kLayouts)
        for (const auto& kind : fixture::kKinds) {
            const std::string what = std::string(layout.name) + " " + kind.name;
            TiffRecipe s = fixture::recipeOf(kind);
            fixture::applyLayout(s, layout);
            s.cols = 70;  // not a multiple of the tile width
            s.rows = 45;
            s.bands = 4;
            ASSERT_TRUE(fixture::writeTiff(path, s)) << what;
            doc = std::make_unique<CSkyloomDoc>();
            ff->m_pDoc = doc.get();
            doc->m_pDisplayWnd = &window;
            doc->m_displayHeight = 10;
            doc->m_redBand = 2;
            doc->m_greenBand = 0;
            doc->m_blueBand = 3;
            ASSERT_EQ(Load(path), 1) << what << " " << ui.lastText();
            // With 70 columns on a 30-wide window, the step is 3. That gives 23 display columns
            // (source columns 0 to 66) and 15 rows from the 45, replacing the requested 10.
            ASSERT_EQ(doc->m_display.stepX, 3) << what;
            ASSERT_EQ(doc->m_displayWidth, 23) << what;
            ASSERT_EQ(doc->m_displayHeight, 15) << what;
            EXPECT_EQ(doc->m_display.bits, kind.bits) << what;
            // The ranges are taken only over sampled pixels, so the load's minimum and maximum
            // must match what it actually read.
            double lo[4] = {1e300, 1e300, 1e300, 1e300}, hi[4] = {-1e300, -1e300, -1e300, -1e300};
            const int shown[3] = {2, 0, 3};
            for (int d = 0; d < 15; ++d)
                for (int e = 0; e < 23; ++e)
                    for (int ch = 0; ch < 3; ++ch) {
                        const double v = fixture::valueOf(kind, shown[ch], d * 3, e * 3);
                        ASSERT_EQ(doc->m_ppFloatRows[d][3 * e + ch], float(v)) << what << " d=" << d << " e=" << e;
                    }
            for (int b = 0; b < 4; ++b)
                for (int d = 0; d < 15; ++d)
                    for (int e = 0; e < 23; ++e) {
                        lo[b] = std::min(lo[b], fixture::valueOf(kind, b, d * 3, e * 3));
                        hi[b] = std::max(hi[b], fixture::valueOf(kind, b, d * 3, e * 3));
                    }
            for (int b : shown) {
                EXPECT_EQ(doc->m_display.minValue[b], lo[b]) << what << " band " << b;
                EXPECT_EQ(doc->m_display.maxValue[b], hi[b]) << what << " band " << b;
            }
            // Band-separate files widen the range of the band nobody shows as well.
            const bool separate = layout.planar == PLANARCONFIG_SEPARATE;
            EXPECT_EQ(doc->m_display.minValue[1] == lo[1], separate) << what;
            EXPECT_TRUE(ui.messages.empty()) << what << ": " << ui.lastText();
        }
}

TEST_F(GeoTiffLoad, LargeImageReadsEveryThirdRowAndColumn) {
    TiffRecipe s;
    s.cols = s.rows = 1200;
    s.bands = 3;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    // A 401-wide window with 1200 columns still gives step 3: 400 display columns, and 400 rows
    // replacing the requested 600.
    window = FixedWindow(401);
    doc->m_displayHeight = 600;
    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(doc->m_display.stepX, 3);
    ASSERT_EQ(doc->m_displayWidth, 400);
    ASSERT_EQ(doc->m_displayHeight, 400);
    // Corners and near-corners are enough here, since the layout test covers every pixel.
    for (int d : {0, 1, 399})
        for (int e : {0, 1, 399})
            for (int b = 0; b < 3; ++b)
                EXPECT_EQ(doc->m_ppFloatRows[d][3 * e + b], float(s.value(b, d * 3, e * 3)));
}

TEST_F(GeoTiffLoad, OneBandShownInAllChannels) {
    TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
    s.cols = 40;
    s.rows = 20;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    ASSERT_EQ(Load(path), 1);
    for (int d = 0; d < doc->m_displayHeight; ++d)
        for (int e = 0; e < doc->m_displayWidth; ++e) {
            const float* p = doc->m_ppFloatRows[d] + 3 * e;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
            // Each value shown must lie inside band 0's recorded range.
            EXPECT_GE(p[0], doc->m_display.minValue[0]);
            EXPECT_LE(p[0], doc->m_display.maxValue[0]);
        }
}

TEST_F(GeoTiffLoad, ProgressRunsOnceAroundTheLoad) {
    TiffRecipe s;
    s.cols = 40;
    s.rows = 20;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    ASSERT_EQ(Load(path), 1);
    // The range is 0 to 20, the image's row count. The window is created once and destroyed once.
    const std::vector<std::string> expected = {"Caption:Progress Monitor", "Create", "Status:Loading Tiff file ....",
                                               "Range:0,20", "SetStep:1", "Hide", "Destroy"};
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(doc->GetTitle(), path);
}

TEST_F(GeoTiffLoad, RefusedFilesSayWhyAndLoadNothing) {
    struct Case {
        const char* name;
        std::function<void(TiffRecipe&)> change;
        int red;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"4-bit", [](TiffRecipe& s) { s.bits = 4; s.cols = 8; s.value = [](int, auto, auto) { return 3.0; }; }, 0,
         "Not Supported"},
        {"16-bit real", [](TiffRecipe& s) { s.bits = 16; s.format = SAMPLEFORMAT_IEEEFP; }, 0, "Not Supported"},
        {"64-bit real", [](TiffRecipe& s) { s.bits = 64; s.format = SAMPLEFORMAT_IEEEFP; }, 0, "Not Supported"},
        {"band beyond the file", [](TiffRecipe& s) { s.bands = 2; }, 2, "Channel does not Exist"},
    };
    for (const auto& c : cases) {
        TiffRecipe s;
        c.change(s);
        ASSERT_TRUE(fixture::writeTiff(path, s)) << c.name;
        ui.messages.clear();
        // With 2 bands, the valid indexes are 0 and 1, so red band 2 does not exist.
        doc->m_redBand = c.red;
        doc->m_greenBand = doc->m_blueBand = 0;
        EXPECT_EQ(Load(path), -1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
    }
    ui.messages.clear();
    // Called without a header read. The detail carries the system's reason after the path.
    EXPECT_EQ(ff->LoadGeoTiff(dir.file("missing.tif")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable Opening Geotiff File : \r\n Check for permission\n"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing.tif") + ": No such file or directory");
    ui.messages.clear();
    sky::testing::writeFile(dir.file("text.tif"), "no TIFF at all");
    EXPECT_EQ(ff->LoadGeoTiff(dir.file("text.tif")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable Opening Geotiff File : \r\n Check for permission\n"});
    EXPECT_EQ(ui.messages.back().detail, dir.file("text.tif") + ": it is not a TIFF file");
}

// Hand-made 8-bit images whose samples are row * 10 + column: 8 x 6 in three strips
// of two rows, or 32 x 16 in two tiles of 16 x 16. Strips and tiles may point nowhere
// and the file may be cut inside its data.
std::string Striped(std::uint32_t offset, std::uint32_t count, std::size_t keep) {
    // 48 bytes, row * 10 + column, so row 5, column 7 is 57.
    std::string data;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 8; ++c) data += char(r * 10 + c);
    // Each strip is 16 bytes, two rows of 8. Any offset other than fixture::kNowhere puts the
    // strips at 0, 16 and 32; kNowhere puts all three there.
    auto at = [&](std::uint32_t strip) { return offset == fixture::kNowhere ? offset : strip * 16; };
    // The tags are the standard TIFF width, length, bits, compression, photometric, samples per
    // pixel, rows per strip, strip offsets and strip byte counts. keep truncates the data:
    // Striped(0, 16, 20) holds the first strip and 4 bytes of the second.
    return fixture::BuildTiff({{256, 4, {8}}, {257, 4, {6}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}},
                               {278, 4, {2}}, {273, 4, {at(0), at(1), at(2)}}, {279, 4, {count, count, count}}},
                              data.substr(0, keep));
}

std::string Tiled(std::size_t keep) {
    std::string data;
    for (int t = 0; t < 2; ++t)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) data += char(r * 10 + t * 16 + c);
    // Tiles of 256 bytes at offsets 0 and 256. Tiled(300) keeps the first tile and 44 bytes of the
    // second.
    return fixture::BuildTiff({{256, 4, {32}}, {257, 4, {16}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}},
                               {322, 4, {16}}, {323, 4, {16}}, {324, 4, {0, 256}}, {325, 4, {256, 256}}},
                              data.substr(0, keep));
}

// 8 x 6 LZW samples row * 10 + column in three strips of two rows, the second strip's
// code stream overwritten with bytes LZW cannot decode.
std::string LzwWithDamagedStrip(const std::string& path) {
    TiffRecipe s;
    s.cols = 8, s.rows = 6, s.rowsPerStrip = 2, s.compression = COMPRESSION_LZW;
    s.value = [](int, std::uint32_t r, std::uint32_t c) { return double(r * 10 + c); };
    if (!fixture::writeTiff(path, s)) return {};
    std::uint64_t offset = 0, count = 0;
    if (TIFF* tif = TIFFOpen(path.c_str(), "r")) {
        // Strip 1 is the second strip, rows 2 and 3.
        offset = TIFFGetStrileOffset(tif, 1), count = TIFFGetStrileByteCount(tif, 1);
        TIFFClose(tif);
    }
    std::string bytes = sky::testing::readFile(path);
    // An empty result means the strip could not be found within the file; the test asserts
    // non-empty.
    if (count < 2 || offset + count > bytes.size()) return {};
    std::fill_n(bytes.begin() + std::ptrdiff_t(offset), count, '\xFF');
    return bytes;
}

// Rows and tiles that cannot be read show as zeros, never as the row before; what was
// read shows; the load succeeds and says once that the file was not all there, with
// the file and what libtiff found wrong beneath: of a file cut short, from the first
// row where the black begins, not the last strip that failed.
TEST_F(GeoTiffLoad, DamagedFilesShowWhatTheyHoldAndSaySoOnce) {
    struct Case {
        const char* name;
        std::string bytes;
        std::function<bool(int r, int c)> readable;
        const char* reason;  // words of the reason
    };
    // The cut strip leaves rows 0 and 1 readable, the cut tile leaves columns 0 to 15, and the LZW
    // case loses rows 2 and 3. The reasons number rows from 1.
    const Case cases[] = {
        {"cut inside the second strip", Striped(0, 16, 20), [](int r, int) { return r < 2; },
         "the file is cut short: rows 3 to 6 lie beyond its end"},
        {"cut inside the second tile", Tiled(300), [](int, int c) { return c < 16; },
         "the file is cut short: tiles of rows 1 to 16 lie beyond its end"},
        {"LZW strip damaged", LzwWithDamagedStrip(dir.file("lzw.tif")), [](int r, int) { return r < 2 || r >= 4; },
         "table"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        sky::testing::writeFile(path, c.bytes);
        ui.messages.clear();
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        ASSERT_EQ(Load(path), 1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{raster::kPartlyUnreadable}) << c.name;
        // The detail of the single message names the file first, then libtiff's finding.
        const std::string& detail = ui.messages.at(0).detail;
        EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << c.name << ": " << detail;
        EXPECT_NE(detail.find(c.reason), std::string::npos) << c.name << ": " << detail;
        const int step = doc->m_display.stepX;
        for (int v = 0; v < doc->m_displayHeight; ++v)
            for (int u = 0; u < doc->m_displayWidth; ++u) {
                const int r = v * step, col = u * step;
                // Unreadable samples must be 0. A stale copy of the previous row would read as (r
                // - 1) * 10 + col instead.
                ASSERT_EQ(doc->m_ppFloatRows[v][3 * u], c.readable(r, col) ? float(r * 10 + col) : 0.0f)
                    << c.name << " row " << r << " column " << col;
            }
    }
}

// Strips the file does not store (no bytes, as GDAL leaves the empty blocks of a sparse
// file) read as the no-data value, 0 where none is declared, silently, as GDAL reads them.
TEST_F(GeoTiffLoad, StripsWithoutBytesShowAsNoDataWithoutAMessage) {
    // Strips with byte count 0 and offset 0 or fixture::kNowhere; no data is stored at all.
    for (std::uint32_t offset : {0u, fixture::kNowhere}) {
        sky::testing::writeFile(path, Striped(offset, 0, 0));
        ui.messages.clear();
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        ASSERT_EQ(Load(path), 1) << offset;
        EXPECT_TRUE(ui.messages.empty()) << offset << ": " << ui.lastText();
        for (int v = 0; v < doc->m_displayHeight; ++v)
            for (int u = 0; u < doc->m_displayWidth; ++u) ASSERT_EQ(doc->m_ppFloatRows[v][3 * u], 0.0f) << offset;
    }
}

// A few hundred bytes of tags must not make the reader allocate what they promise: the
// file is refused when it is opened, before any display is sized by its claim, and the
// loader refuses it as well.
TEST_F(GeoTiffLoad, TagsTheFileCannotBackAreRefusedBeforeAnyBuffer) {
    const std::string deflate("\x78\x9c\x63\x60\x18\x05\xa3\x60\x14\x0c\x77\x00\x00\x00\x10\x00", 16);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // A 65536 x 65536 tile at 8 bits claims 4294967296 bytes. 65535 samples over 10000 columns
    // claim 655350000 bytes a row. The third claims 100000000 bytes a row.
    const Case cases[] = {
        {"one deflate tile of 65536 x 65536",
         fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {65536}}, {258, 3, {8}}, {259, 3, {8}}, {262, 3, {1}},
                             {277, 3, {1}}, {322, 4, {65536}}, {323, 4, {65536}}, {324, 4, {0}}, {325, 4, {16}}},
                            deflate)},
        {"65535 samples a pixel",
         fixture::BuildTiff({{256, 4, {10000}}, {257, 4, {2}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                             {277, 3, {65535}}, {278, 4, {1}}, {273, 4, {0, 8}}, {279, 4, {8, 8}}},
                            std::string(16, 'x'))},
        {"uncompressed rows of 100 MB",
         fixture::BuildTiff({{256, 4, {100000000}}, {257, 4, {2}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}},
                             {277, 3, {1}}, {278, 4, {1}}, {273, 4, {0, 8}}, {279, 4, {8, 8}}},
                            std::string(16, 'x'))},
    };
    for (const auto& c : cases) {
        sky::testing::writeFile(path, c.bytes);
        ui.messages.clear();
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        EXPECT_FALSE(ff->ReadTiffInfo(path)) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Not Supported"}) << c.name;
        // The refusal detail must start with the path and ": its tags claim ".
        EXPECT_EQ(ui.messages.at(0).detail.rfind(path + ": its tags claim ", 0), 0u) << ui.messages.at(0).detail;
        ui.messages.clear();
        doc->m_strImagePath = path;
        EXPECT_EQ(ff->LoadGeoTiff(path), -1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Not Supported"}) << c.name;
        // The loader must refuse before allocating any display rows.
        EXPECT_TRUE(doc->m_ppRgbRows.IsEmpty()) << c.name;
        EXPECT_EQ(ff->ImportGeoTiffToMrz(path, dir.file("out.mrz")), -1) << c.name;

        // The full-resolution readers refuse it as well.
        std::vector<std::uint8_t> rgb(3 * 4);
        std::vector<float> raw(3 * 4);
        std::uint8_t* rgbRows[2] = {rgb.data(), rgb.data() + 6};
        float* rawRows[2] = {raw.data(), raw.data() + 6};
        fullres::Source src;
        src.path = path;
        src.extension = "tif";
        src.redBand = src.greenBand = src.blueBand = 0;
        fullres::Target dst;
        dst.window = {0, 0, 2, 2};
        dst.size = 2;
        dst.rgbRows = rgbRows;
        dst.rawRows = rawRows;
        ui.messages.clear();
        EXPECT_EQ(fullres::ReadGeoTiff(src, dst), -1) << c.name;
        // The full-resolution reader reports its refusal under a different text than the loader
        // does.
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"NotImplemented"}) << c.name;
    }
}

TEST(ProgressRun, CountsBeyondTheWindowsRangeAreScaled) {
    sky::testing::ProgressRecorder recorder;
    std::unique_ptr<platform::IProgress> window = platform::makeProgress();
    {
        // Rows times planes of a tall file with many bands.
        raster::detail::ProgressRun run(window.get(), "Loading Tiff file ....", std::int64_t(60000) * 65535);
        // 60000 * 65535 = 3932100000 exceeds the int range. The window gets 1966050000, half of
        // it, and the position 1966050000 is halved the same way.
        run.Pos(std::int64_t(30000) * 65535);
    }
    EXPECT_EQ(recorder.calls[3], "Range:0,1966050000");
    EXPECT_EQ(recorder.positions, std::vector<int>{983025000});
    {
        // 3 << 31 = 6442450944 is recorded as a quarter, 1610612736. So position 3 << 30 becomes
        // 805306368.
        raster::detail::ProgressRun run(window.get(), "", std::int64_t(3) << 31);
        run.Pos(std::int64_t(3) << 30);
    }
    // Four from the end is the Range call, before SetStep, Hide and Destroy.
    EXPECT_EQ(recorder.calls[recorder.calls.size() - 4], "Range:0,1610612736");
    EXPECT_EQ(recorder.positions.back(), 805306368);
}

// The loader takes the bits from the file, not from an earlier header read.
TEST_F(GeoTiffLoad, BitsComeFromTheFileItself) {
    TiffRecipe s = fixture::recipeOf(fixture::kKinds[6]);  // f32
    s.cols = 40;
    s.rows = 20;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    // A stale 8 stands in the header state, and no header read follows.
    doc->m_display.bits = 8;
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    ASSERT_EQ(ff->LoadGeoTiff(path), 1);
    // With 40 columns on the 30-wide window, display row 1 must come from source row 2, read as
    // float.
    EXPECT_EQ(doc->m_ppFloatRows[1][0], float(s.value(0, 2, 0)));
    EXPECT_EQ(doc->m_display.bits, 32);
}

TEST_F(GeoTiffLoad, ReadTiffInfoCopiesSizeGeoreferenceAndReport) {
    struct Case {
        const char* name;
        bool georeferenced;
    };
    for (const auto& c : {Case{"georeferenced", true}, Case{"bare", false}}) {
        TiffRecipe s;
        s.cols = 12;
        s.rows = 7;
        s.bands = 2;
        s.bits = 16;
        if (!c.georeferenced) {
            s.tiePoints.clear();
            s.pixelScale.clear();
        }
        ASSERT_TRUE(fixture::writeTiff(path, s));
        // The preset 5.0 must be overwritten: a bare file gets origin 0 and pixel size 1.
        doc->m_display.originX = doc->m_display.originY = 5.0;
        ASSERT_TRUE(ff->ReadTiffInfo(path)) << c.name;
        const auto& d = doc->m_display;
        EXPECT_EQ(d.cols, 12u);
        EXPECT_EQ(d.rows, 7u);
        EXPECT_EQ(d.bands, 2);
        EXPECT_EQ(d.bits, 16);
        EXPECT_EQ(d.originX, c.georeferenced ? 500000.0 : 0.0) << c.name;
        EXPECT_EQ(d.originY, c.georeferenced ? 4000000.0 : 0.0) << c.name;
        EXPECT_EQ(d.pixelSizeX, c.georeferenced ? 30.0 : 1.0) << c.name;
        EXPECT_EQ(d.pixelSizeY, c.georeferenced ? 30.0 : 1.0) << c.name;
        // rfind at 0 checks the report's opening words. The format object's copy must equal the
        // document's.
        EXPECT_EQ(doc->m_strHeaderText.rfind(" Header Report for  : ", 0), 0u);
        EXPECT_EQ(ff->m_headerText, doc->m_strHeaderText);
    }
    EXPECT_FALSE(ff->ReadTiffInfo(dir.file("missing.tif")));
    EXPECT_EQ(ui.lastText(), "failure in opening tif file\n");
}

// An image placed on its map by a rotating transformation gets coordinates no origin
// and pixel size can give: the user is told so when it is opened.
TEST_F(GeoTiffLoad, ARotatedImageSaysItsCoordinatesAreNotSupported) {
    struct Case {
        const char* name;
        std::vector<double> transformation;
        bool told;
    } cases[] = {
        {"rotated", {10, 2, 0, 300000, 1, -10, 0, 2000000, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {"sheared in x only", {10, 0.5, 0, 300000, 0, -10, 0, 2000000, 0, 0, 0, 0, 0, 0, 0, 1}, true},
        {"north up", {10, 0, 0, 300000, 0, -10, 0, 2000000, 0, 0, 0, 0, 0, 0, 0, 1}, false},
        {"tie point and scale", {}, false},
    };
    for (const Case& c : cases) {
        TiffRecipe s;
        s.cols = 8, s.rows = 6, s.bands = 1;
        s.transformation = c.transformation;
        // A case with a transformation has no tie point or scale, so only the matrix places the
        // image.
        if (!c.transformation.empty()) s.tiePoints.clear(), s.pixelScale.clear();
        ASSERT_TRUE(fixture::writeTiff(path, s)) << c.name;
        ui.messages.clear();
        ASSERT_TRUE(ff->ReadTiffInfo(path)) << c.name;
        // North-up matrices and tie-point georeference must open without any message.
        if (!c.told) {
            EXPECT_TRUE(ui.messages.empty()) << c.name << ": " << ui.lastText();
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_NE(ui.lastText().find("rotation is not supported for coordinates"), std::string::npos);
        // In both told cases, a non-zero second term in the first row of the matrix is enough to
        // count as rotation.
        EXPECT_EQ(ui.messages[0].detail, path + ": the model transformation has rotation terms");
    }
}

}  // namespace
