// Polygon image extraction on small generated GeoTIFFs and polygon layers: what is
// kept and zeroed on the source's own grid, every sample layout, the refusals, the
// progress, the source kept whole through failures, and gdalwarp's cut of the same
// file agreeing away from the polygon edges.
#include "skyloom/vector/Shape.h"
#include "skyloom/vector/ClipRegion.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffStructure.h"
#include "raster/tests/TiffBytes.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <optional>

namespace {

using fixture::TiffRecipe;
using shapefix::Points;
using shapefix::ShpWriter;
namespace fs = std::filesystem;

// The grid of every fixture: pixel corner (c, r) lies at world (1000 + 10 c, 2000 - 10 r).
constexpr double kX0 = 1000, kY0 = 2000, kScale = 10;

// A closed ring on pixel corners (c0, r0) to (c1, r1): Rect(2, 3, 12, 13) spans x 1020 to 1120 and
// y 1970 down to 1870.
Points Rect(double c0, double r0, double c1, double r1) {
    auto w = [](double c, double r) { return std::pair{kX0 + kScale * c, kY0 - kScale * r}; };
    return {w(c0, r0), w(c1, r0), w(c1, r1), w(c0, r1), w(c0, r0)};
}

// Record 0: a square with a hole; record 1: a square apart from it; record 2: two
// separate rings of one record.
ShpWriter Polygons() {
    ShpWriter w(5);
    w.MultiPart(5, {Rect(2, 3, 12, 13), Rect(5, 6, 8, 9)});
    w.MultiPart(5, {Rect(20, 15, 30, 25)});
    w.MultiPart(5, {Rect(32, 2, 36, 6), Rect(32, 10, 36, 14)});
    return w;
}

// The expected mask is written by hand from Polygons(). All edges lie on pixel corners, so whole
// pixels are in or out and the ranges are half-open: Rect(2, 3, 12, 13) keeps columns 2 to 11 and
// rows 3 to 12, minus the hole at columns 5 to 7, rows 6 to 8.
bool Inside(int c, int r) {
    const bool a = c >= 2 && c < 12 && r >= 3 && r < 13 && !(c >= 5 && c < 8 && r >= 6 && r < 9);
    const bool b = c >= 20 && c < 30 && r >= 15 && r < 25;
    const bool d = c >= 32 && c < 36 && ((r >= 2 && r < 6) || (r >= 10 && r < 14));
    return a || b || d;
}

// A 40 by 30 source in strips of 7 rows, so the last strip holds the remaining 2 rows; the tie
// point puts pixel (0, 0) at (kX0, kY0).
TiffRecipe Source(std::uint16_t bands = 1, std::uint16_t bits = 8, std::uint16_t format = SAMPLEFORMAT_UINT) {
    TiffRecipe s;
    s.cols = 40;
    s.rows = 30;
    s.bands = bands;
    s.bits = bits;
    s.format = format;
    s.rowsPerStrip = 7;
    s.tiePoints = {0, 0, 0, kX0, kY0, 0};
    s.pixelScale = {kScale, kScale, 0};
    // Never 0, so a kept pixel is told from a cut one; reals go negative.
    s.value = [format](int b, std::uint32_t r, std::uint32_t c) {
        // For band 0, row 1, column 2 the value is 1 + (7 + 6) % 250 = 14, or -3.5 for reals.
        const double v = double(1 + (b * 50 + r * 7 + c * 3) % 250);
        return format == SAMPLEFORMAT_IEEEFP ? -v / 4 : v;
    };
    return s;
}

class PolyExtract : public ::testing::Test {
protected:
    CShape& Layer(const ShpWriter& w, const std::string& image) {
        // The layer is written as "cut" without a table, and the messages raised while loading are
        // cleared so that tests see only those of the extraction.
        const std::string path = shapefix::WriteLayer(dir.file("cut"), w);
        layer = std::make_unique<CShape>();
        EXPECT_EQ(layer->LoadFileObjects(path), 1);
        layer->m_strImagePath = image;
        ui.messages.clear();
        return *layer;
    }

    std::string Image(const TiffRecipe& s, const std::string& name = "source.tif") {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, s));
        return path;
    }

    // Extracts through the dialog's road: the save dialog answered with `output`.
    void Extract(const std::string& output) {
        ui.answerDialogs({output});
        layer->ExtractImage();
    }

    // Every sample is checked: inside pixels must equal the source and outside ones must be
    // exactly 0; the output must also keep the source's size, band count, sample layout and
    // format.
    void ExpectCut(const std::string& source, const std::string& output, const std::string& name) {
        const auto in = fixture::readImage(source), out = fixture::readImage(output);
        ASSERT_TRUE(in && out) << name;
        ASSERT_EQ(out->cols, in->cols);
        ASSERT_EQ(out->rows, in->rows);
        ASSERT_EQ(out->bands, in->bands);
        EXPECT_EQ(out->planar, in->planar) << name;
        EXPECT_EQ(out->format, in->format) << name;
        int wrong = 0;
        for (int b = 0; b < in->bands; ++b)
            for (std::uint32_t r = 0; r < in->rows; ++r)
                for (std::uint32_t c = 0; c < in->cols; ++c)
                    wrong += out->at(b, r, c) != (Inside(int(c), int(r)) ? in->at(b, r, c) : 0.0);
        EXPECT_EQ(wrong, 0) << name;
    }

    // Sorted file names in the temporary directory, used to show that no temporary file is left
    // behind.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<CShape> layer;
};

TEST_F(PolyExtract, InsideKeptOutsideAndHolesZeroInEveryLayout) {
    struct Case {
        const char* name;
        std::uint16_t bands, bits, format, planar, compression;
    };
    const Case cases[] = {
        {"u8", 1, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
        {"u16 lzw", 1, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_LZW},
        {"i16", 1, 16, SAMPLEFORMAT_INT, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
        {"f32 negative", 1, 32, SAMPLEFORMAT_IEEEFP, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
        {"u32", 1, 32, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
        {"3 bands together", 3, 8, SAMPLEFORMAT_UINT, PLANARCONFIG_CONTIG, COMPRESSION_NONE},
        {"3 bands in planes", 3, 16, SAMPLEFORMAT_UINT, PLANARCONFIG_SEPARATE, COMPRESSION_NONE},
    };
    for (const Case& c : cases) {
        TiffRecipe s = Source(c.bands, c.bits, c.format);
        s.planar = c.planar;
        s.compression = c.compression;
        // Each case has its own source and output names, so the georeference check after the loop
        // can open "out u8.tif".
        const std::string source = Image(s, std::string("src ") + c.name + ".tif");
        Layer(Polygons(), source);
        const std::string output = dir.file(std::string("out ") + c.name + ".tif");
        Extract(output);
        EXPECT_TRUE(ui.messages.empty()) << c.name << ": " << ui.lastText();
        ExpectCut(source, output, c.name);
    }
    // The georeference goes with the pixels.
    CTiffStructure out;
    ASSERT_TRUE(out.OpenForRead(dir.file("out u8.tif")));
    // The output keeps the source's tie points and pixel scale.
    EXPECT_EQ(out.m_tiePoints, std::vector<double>({0, 0, 0, kX0, kY0, 0}));
    EXPECT_EQ(out.m_pixelScale[0], kScale);
}

// Strips or tiles, samples together or in planes, plain or compressed: the same cut
// as the stripped copy, written in the source's organisation.
TEST_F(PolyExtract, EveryLayoutCutsAsItsStrippedCopy) {
    for (std::uint16_t bits : {8, 16}) {
        std::optional<fixture::Image> stripped;
        // The first layout's output is the reference: every later layout must give the same
        // samples and keep the same tiling as its source.
        for (const fixture::Layout& l : fixture::kLayouts) {
            TiffRecipe s = Source(3, bits);
            fixture::applyLayout(s, l);
            const std::string name = std::string(l.name) + " " + std::to_string(bits);
            // The same two file names are reused for every layout, each written over the last.
            const std::string source = Image(s, "layout.tif"), output = dir.file("layout-out.tif");
            Layer(Polygons(), source);
            Extract(output);
            EXPECT_TRUE(ui.messages.empty()) << name << ": " << ui.lastText();
            ExpectCut(source, output, name);
            const auto out = fixture::readImage(output);
            ASSERT_TRUE(out) << name;
            EXPECT_EQ(out->tiled, l.tiled) << name;
            if (!stripped) stripped = out;
            EXPECT_EQ(out->samples, stripped->samples) << name;
        }
    }
}

// An output whose samples pass the classic limit is a BigTIFF, a compressed one too:
// it is judged by its samples uncompressed.
TEST_F(PolyExtract, AnOutputPastTheClassicLimitIsBigTiff) {
    // 3 bands of 16 bits, plain and LZW; the lambda builds the layer, extracts, and reports
    // whether no message was raised.
    for (const std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
        TiffRecipe s = Source(3, 16);
        s.compression = compression;
        const std::string source = Image(s), output = dir.file("big.tif");
        EXPECT_EQ(fixture::BigTiffProblem(output,
                                          [&] {
                                              Layer(Polygons(), source);
                                              Extract(output);
                                              return ui.messages.empty();
                                          }),
                  "")
            << "compression " << compression << ": " << ui.lastText();
    }
}

// Written through the streamed writer: a source of one strip gives strips of ~1 MB.
TEST_F(PolyExtract, OutputsAreWrittenInBoundedStrips) {
    // 1500 by 1200 8-bit pixels in one strip of 1,800,000 bytes; strips of at most 1 MiB
    // (1,048,576 bytes) allow at most 699 rows of 1500 bytes.
    TiffRecipe s = Source();
    s.cols = 1500;
    s.rows = 1200;
    s.rowsPerStrip = 1200;
    const std::string output = dir.file("strips.tif");
    Layer(Polygons(), Image(s));
    Extract(output);
    ASSERT_TRUE(ui.messages.empty()) << ui.lastText();
    TIFF* tif = XTIFFOpen(output.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    XTIFFClose(tif);
    EXPECT_GT(rowsPerStrip, 0u);
    EXPECT_LE(rowsPerStrip * 1500u, 1u << 20);
}

TEST_F(PolyExtract, PlanesAreCopiedOneAfterTheOtherWithTheirProgress) {
    TiffRecipe s = Source(3);
    s.planar = PLANARCONFIG_SEPARATE;
    Layer(Polygons(), Image(s));
    sky::testing::ProgressRecorder progress;
    ui.answerDialogs({dir.file("out.tif")});
    layer->ExtractImage();
    EXPECT_EQ(progress.created, 1);
    // 3 planes of 30 rows give 90 steps, one per row of each plane, with a range of 0 to 90 and
    // step 1.
    EXPECT_EQ(progress.steps, 90);
    const std::vector<std::string> first(progress.calls.begin(), progress.calls.begin() + 5);
    EXPECT_EQ(first, std::vector<std::string>({"Caption:Progress Monitor", "Create", "Status:Saving to tif format ....",
                                               "SetStep:1", "Range:0,90"}));
    EXPECT_EQ(ui.dialogs.at(0).title, "Save Extracted Image");
    EXPECT_EQ(ui.dialogs.at(0).initialName, "output.tif");
    EXPECT_EQ(ui.dialogs.at(0).filter, "(*.tif)|*.tif|");
    EXPECT_EQ(ui.dialogs.at(0).kind, platform::FileDialogKind::Save);
}

TEST_F(PolyExtract, InPlaceReplacesTheSourceAndLeavesNoOtherFile) {
    const std::string source = Image(Source());
    const std::string copy = dir.file("copy.tif");
    // The copy keeps the original samples for the comparison, since the source itself is written
    // over.
    fs::copy_file(source, copy);
    Layer(Polygons(), source);
    Extract(source);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    ExpectCut(copy, source, "in place");
    // Only the copy, the layer's two files and the rewritten source remain, so no temporary output
    // is left.
    EXPECT_EQ(Files(), std::vector<std::string>({"copy.tif", "cut.shp", "cut.shx", "source.tif"}));
}

TEST_F(PolyExtract, FailuresLeaveTheOldFileWhole) {
    TiffRecipe big = Source();
    big.cols = 400;
    big.rows = 300;
    const std::string source = Image(big);
    const std::string before = sky::testing::readFile(source);
    Layer(Polygons(), source);
    {
        // The disk fills up halfway through the copy, in place.
        fixture::FileSizeLimit limit(before.size() / 2);
        Extract(source);
    }
    EXPECT_EQ(ui.lastText(), "Unable to Write to Disk");
    EXPECT_EQ(ui.messages.back().detail, source + ": writing failed: File too large");
    // A failed in-place write leaves the source byte for byte as it was.
    EXPECT_EQ(sky::testing::readFile(source), before);
    EXPECT_EQ(Files(), std::vector<std::string>({"cut.shp", "cut.shx", "source.tif"}));

    // The copy is complete but cannot take the read-only file's place.
    ::chmod(source.c_str(), 0444);
    ui.messages.clear();
    Extract(source);
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Error in creating outputfile : 1014"}));
    EXPECT_EQ(ui.messages[0].detail, source + ": writing failed: the destination is read-only");
    EXPECT_EQ(ui.messages[0].flags & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    EXPECT_EQ(sky::testing::readFile(source), before);
    EXPECT_EQ(Files(), std::vector<std::string>({"cut.shp", "cut.shx", "source.tif"}));
    ::chmod(source.c_str(), 0644);
}

// However early the disk fills, the message names the file the user chose, never the
// hidden temporary file beside it, and no temporary file stays.
TEST_F(PolyExtract, AFullDiskNamesTheChosenFile) {
    TiffRecipe big = Source();
    big.cols = 400;
    big.rows = 300;
    const std::string source = Image(big);
    const std::string output = dir.file("chosen.tif");
    Layer(Polygons(), source);
    struct Case {
        const char* name;
        rlim_t room;  // bytes the output may take
        const char* text;
    };
    // With no room even the header cannot be written, and the message differs from a failure
    // halfway; both details name the chosen file.
    const Case cases[] = {
        {"no room for the header", 0, "failure in opening tif file\n"},
        {"full halfway", 60000, "Unable to Write to Disk"},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        {
            fixture::FileSizeLimit limit(c.room);
            Extract(output);
        }
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        EXPECT_EQ(ui.lastText(), c.text) << c.name;
        EXPECT_EQ(ui.messages.back().detail, output + ": writing failed: File too large") << c.name;
        EXPECT_EQ(Files(), std::vector<std::string>({"cut.shp", "cut.shx", "source.tif"})) << c.name;
    }
}

TEST_F(PolyExtract, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        TiffRecipe recipe;
        const char* message;
    };
    TiffRecipe bilevel = Source(1, 1);
    // The 1-bit source alternates 0 and 1.
    bilevel.value = [](int, std::uint32_t r, std::uint32_t c) { return double((r + c) % 2); };
    TiffRecipe wide = Source(1, 64, SAMPLEFORMAT_IEEEFP);
    TiffRecipe twelve = Source(1, 12);
    TiffRecipe ungeoreferenced = Source();
    // Without a pixel scale the source has no georeference, so no clip bounds can be set.
    ungeoreferenced.pixelScale.clear();
    const Case cases[] = {
        {"1 bit", bilevel, "Unsupported in this version\n#: its samples are 1-bit unsigned integers, not 8-, 16- or 32-bit integers or 32-bit reals"},
        {"64 bits", wide, "Unsupported in this version\n#: its samples are 64-bit reals, not 8-, 16- or 32-bit integers or 32-bit reals"},
        {"no pixel scale", ungeoreferenced, "Unable to Initialize Clip Bounds"},
    };
    for (const Case& c : cases) {
        const std::string source = Image(c.recipe, std::string(c.name) + ".tif");
        Layer(Polygons(), source);
        Extract(dir.file("out.tif"));
        std::string message = c.message;
        // '#' in an expected message stands for the source path.
        if (const auto at = message.find('#'); at != std::string::npos) message.replace(at, 1, source);
        EXPECT_EQ(ui.texts(), std::vector<std::string>({message})) << c.name;
        EXPECT_FALSE(fs::exists(dir.file("out.tif"))) << c.name;
    }
    // Tags that claim a row of 1 GB in a file of a few bytes: refused before a row is
    // allocated for them.
    const std::string claims = dir.file("claims.tif");
    // A hand-built file with 8 bytes of data whose first tag value, 1u << 30, is the 1073741824
    // the expected message names.
    sky::testing::writeFile(claims, fixture::BuildTiff({{256, 4, {1u << 30}}, {257, 4, {1}}, {258, 3, {8}},
                                                        {259, 3, {1}}, {262, 3, {1}}, {273, 4, {0}}, {277, 3, {1}},
                                                        {278, 4, {1}}, {279, 4, {8}}},
                                                       std::string(8, '\1')));
    Layer(Polygons(), claims);
    Extract(dir.file("out.tif"));
    EXPECT_EQ(ui.lastText().rfind("Unsupported in this version\n" + claims + ": its tags claim rows of 1073741824 pixels", 0),
              0u)
        << ui.lastText();
    EXPECT_FALSE(fs::exists(dir.file("out.tif")));

    // A line layer cannot cut; a hidden layer says so before any name is asked.
    const std::string source = Image(Source());
    ShpWriter lines(3);
    lines.MultiPart(3, {Rect(2, 3, 12, 13)});
    Layer(lines, source);
    // The number of dialogs asked so far shows that the polygon check comes before the save
    // dialog.
    const std::size_t asked = ui.dialogs.size();
    layer->ExtractImage();
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Operation is applicable only for polygons"}));
    EXPECT_EQ(ui.dialogs.size(), asked);
    Layer(Polygons(), source).m_bVisible = 0;
    const std::size_t before = ui.dialogs.size();
    layer->ExtractImage();
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"The layer is hidden: show it (Visible) to extract the image under it."}));
    EXPECT_EQ(ui.dialogs.size(), before) << "no file name is asked for";
    EXPECT_FALSE(fs::exists(dir.file("out.tif")));
    // A layer in another coordinate system meets no pixel: told, nothing written.
    ShpWriter far(5);
    // Coordinates near 500000, 4000000 lie far from the image's 1000 to 1400 by 1700 to 2000, and
    // the detail names both files.
    far.MultiPart(5, {{{500000, 4000000}, {500100, 4000000}, {500100, 3999900}, {500000, 3999900}, {500000, 4000000}}});
    Layer(far, source);
    Extract(dir.file("out.tif"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"The layer lies outside the image: there is nothing to extract."}));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().detail, layer->m_strPath + " does not meet " + source);
    EXPECT_FALSE(fs::exists(dir.file("out.tif")));
    // One pixel of the image inside the layer's box is enough to extract.
    ShpWriter corner(5);
    // Rect(-5, -5, 1, 1) covers x 950 to 1010 and y 2050 to 1990, which meets only the image's
    // pixel (0, 0).
    corner.MultiPart(5, {Rect(-5, -5, 1, 1)});
    Layer(corner, source);
    Extract(dir.file("out.tif"));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    EXPECT_TRUE(fs::exists(dir.file("out.tif")));
    fs::remove(dir.file("out.tif"));
    // Cancel stops before anything is built.
    layer->m_bVisible = 1;
    // The clip region is cleared first, so a null region after the empty answer shows that nothing
    // was built.
    layer->m_pClipRegion.reset();
    Extract("");
    EXPECT_EQ(layer->m_pClipRegion, nullptr);
}

// Sources out of the ordinary: a citation key stored as a SHORT (which once aborted
// the copy of the keys), one of four bands, and a declared no-data value, which the
// cut keeps since its samples are the source's own.
TEST_F(PolyExtract, OddKeysAndNoDataSurviveTheCut) {
    if (QStandardPaths::findExecutable("gdalinfo").isEmpty()) GTEST_SKIP() << "gdalinfo is not installed";
    struct Case {
        const char* name;
        TiffRecipe recipe;
        std::string noData;
    };
    auto withShortCitation = [](TiffRecipe r) {
        r.keys = fixture::shortCitationRecipe(r.bands).keys;
        return r;
    };
    auto declaring = [](TiffRecipe r, const char* noData) {
        r.noData = noData;
        return r;
    };
    const Case cases[] = {
        {"citation stored as a SHORT", withShortCitation(Source()), ""},
        {"citation stored as a SHORT, four bands", withShortCitation(Source(4)), ""},
        {"Int16 declaring -32768", declaring(Source(1, 16, SAMPLEFORMAT_INT), "-32768"), "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory is emptied for each case, so Files lists only that case's files.
        for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
        const std::string source = Image(c.recipe);
        Layer(Polygons(), source);
        const std::vector<std::string> before = Files();
        const std::string out = dir.file("out.tif");
        Extract(out);
        ExpectCut(source, out, c.name);
        std::vector<std::string> expected = before;
        expected.push_back("out.tif");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Files(), expected);
        QProcess info;
        info.start("gdalinfo", {QString::fromStdString(out)});
        ASSERT_TRUE(info.waitForFinished(60000));
        EXPECT_EQ(info.exitCode(), 0);
        const std::string text = info.readAllStandardOutput().toStdString();
        // The output must carry the projection that gdalinfo reports as UTM zone 43N.
        EXPECT_NE(text.find("UTM zone 43N"), std::string::npos) << text;
        // A no-data value is expected only when the source declares one.
        if (!c.noData.empty()) EXPECT_NE(text.find("NoData Value=" + c.noData), std::string::npos) << text;
        else EXPECT_EQ(text.find("NoData Value"), std::string::npos) << text;
    }
}

TEST_F(PolyExtract, ARecordWithoutPartsCannotClip) {
    ShpWriter w(5);
    w.MultiPart(5, {Rect(2, 3, 12, 13)});
    // The second record is null and has no parts, which makes building the region fail with two
    // messages.
    w.Null();
    Layer(w, Image(Source()));
    Extract(dir.file("out.tif"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Unable to Initialize clip region", "Unable to clip"}));
    EXPECT_FALSE(fs::exists(dir.file("out.tif")));
}

TEST(ClipRegionSpans, EvenOddWithinARecordAndUnionAcrossRecords) {
    // Overlapping records unite; a record's overlapping rings cancel where both cover.
    shp::ShapeRecord twoRings;
    auto ring = [](shp::ShapeRecord& r, const Points& p) {
        r.partStarts.push_back(r.vertexCount);
        r.partTypes.push_back(shp::kRingPart);
        for (auto [x, y] : p) {
            r.x.push_back(x);
            r.y.push_back(y);
        }
        r.vertexCount += int(p.size());
        r.partCount += 1;
    };
    // Row 0 only: the first record's rings cover columns 0 to 6 and 4 to 10, and by even-odd they
    // cancel at 4 to 6; uniting with the other record's 5 to 12 leaves spans {0, 4} and {5, 12},
    // whose ends are exclusive.
    ring(twoRings, Rect(0, 0, 6, 1));
    ring(twoRings, Rect(4, 0, 10, 1));
    shp::ShapeRecord other;
    ring(other, Rect(5, 0, 12, 1));
    clip::ClipRegion region;
    ASSERT_TRUE(region.AddRecord(twoRings));
    ASSERT_TRUE(region.AddRecord(other));
    ASSERT_TRUE(region.SetGrid({0, 0, kX0, kY0, kScale, kScale}, 20, 1));
    EXPECT_EQ(region.Spans(0), std::vector<clip::Span>({{0, 4}, {5, 12}}));
    // Row 1 lies past the one-row grid.
    EXPECT_TRUE(region.Spans(1).empty());
    // Rows may come in any order; a slanted edge keeps the pixels whose centre is inside.
    clip::ClipRegion triangle;
    shp::ShapeRecord t;
    // A right triangle with 10-pixel legs; in row r the edge crosses the pixel centres' line at x
    // = 9.5 − r, so columns 0 to 8 − r are kept, which gives the span {0, 9 − r}. For r = 4 that
    // is columns 0 to 4.
    ring(t, {{kX0, kY0}, {kX0 + 100, kY0}, {kX0, kY0 - 100}, {kX0, kY0}});
    ASSERT_TRUE(triangle.AddRecord(t));
    ASSERT_TRUE(triangle.SetGrid({0, 0, kX0, kY0, kScale, kScale}, 10, 10));
    for (int r : {8, 0, 4}) EXPECT_EQ(triangle.Spans(r), std::vector<clip::Span>({{0, 9 - r}})) << r;
    // A zero x scale is refused.
    EXPECT_FALSE(triangle.SetGrid({0, 0, kX0, kY0, 0, kScale}, 10, 10));
}

// gdalwarp's cut of the same file (pixels kept whose centre lies inside, nodata 0)
// agrees on every pixel farther than a pixel from a polygon edge.
TEST_F(PolyExtract, AgreesWithGdalwarpAwayFromTheEdges) {
    if (QStandardPaths::findExecutable("gdalwarp").isEmpty()) GTEST_SKIP() << "gdalwarp is not installed";
    TiffRecipe s = Source(1, 16);
    s.cols = 120;
    s.rows = 90;
    const std::string source = Image(s);
    auto w = [](double c, double r) { return std::pair{kX0 + kScale * c, kY0 - kScale * r}; };
    // Vertices at fractional pixel positions make the edges cross pixels at varying places.
    std::vector<Points> rings = {
        {w(5, 5), w(60, 12.3), w(40.7, 70), w(8.2, 55), w(5, 5)},          // slanted outer ring
        {w(20, 25), w(30, 45.5), w(35, 28), w(20, 25)},                    // its hole
        {w(70, 10), w(115, 40), w(90, 85), w(66.6, 60), w(70, 10)},        // a second record
    };
    ShpWriter shp(5);
    shp.MultiPart(5, {rings[0], rings[1]});
    shp.MultiPart(5, {rings[2]});
    shapefix::DbfWriter table({{"ID", 'N', 4}});
    table.Record({"1"});
    table.Record({"2"});
    const std::string cut = shapefix::WriteLayer(dir.file("cut"), shp, &table);
    layer = std::make_unique<CShape>();
    ASSERT_EQ(layer->LoadFileObjects(cut), 1);
    layer->m_strImagePath = source;
    Extract(dir.file("ours.tif"));
    ASSERT_TRUE(ui.messages.empty()) << ui.lastText();
    QProcess warp;
    // gdalwarp cuts with the layer and fills outside pixels with 0; the grid sizes are asserted
    // equal below.
    warp.start("gdalwarp", {"-q", "-cutline", QString::fromStdString(cut), "-dstnodata", "0",
                            QString::fromStdString(source), QString::fromStdString(dir.file("gdal.tif"))});
    ASSERT_TRUE(warp.waitForFinished(60000));
    ASSERT_EQ(warp.exitCode(), 0) << warp.readAllStandardError().toStdString();
    const auto ours = fixture::readImage(dir.file("ours.tif")), gdal = fixture::readImage(dir.file("gdal.tif"));
    ASSERT_TRUE(ours && gdal);
    ASSERT_EQ(gdal->cols, ours->cols);
    ASSERT_EQ(gdal->rows, ours->rows);
    // Distance in pixels from a pixel centre to the nearest ring edge.
    auto edgeDistance = [&](double px, double py) {
        double best = 1e9;
        for (const Points& ring : rings)
            for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
                const double ax = (ring[i].first - kX0) / kScale, ay = (kY0 - ring[i].second) / kScale;
                const double bx = (ring[i + 1].first - kX0) / kScale, by = (kY0 - ring[i + 1].second) / kScale;
                const double dx = bx - ax, dy = by - ay;
                const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
                best = std::min(best, std::hypot(px - ax - t * dx, py - ay - t * dy));
            }
        return best;
    };
    int compared = 0, kept = 0, differ = 0;
    for (std::uint32_t r = 0; r < ours->rows; ++r)
        for (std::uint32_t c = 0; c < ours->cols; ++c) {
            // Pixels within one pixel of an edge are skipped, because that is the only place where
            // the two pixel-centre rules may differ.
            if (edgeDistance(c + 0.5, r + 0.5) <= 1.0) continue;
            ++compared;
            kept += ours->at(0, r, c) != 0;
            differ += ours->at(0, r, c) != gdal->at(0, r, c);
        }
    EXPECT_EQ(differ, 0);
    // At least 2000 kept and 2000 zeroed pixels are compared, so agreement is not reached on one
    // side alone.
    EXPECT_GT(kept, 2000);
    EXPECT_GT(compared - kept, 2000);
}

}  // namespace
