/*
 * Exercises the GeoTIFF loader against TIFF files written by the test fixture, and checks what it
 * leaves in the document: the sampled float rows, the per-band value ranges, the display size, the
 * header fields, and the messages and progress calls. Each test writes a file and picks the bands
 * that feed red, green and blue. It then either reads the header before loading, as Load does, or
 * calls LoadGeoTiff alone when the header read must be bypassed. doc, ff, dir, ui and progress
 * come from the fixture base and are shared by every step of a test.
 */
#include "raster/formats/FileFormats.h"
#include "raster/tests/TestSupport.h"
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

// Wires the document to a fixed window and caps the display height at 10 rows before any test
// runs; tests that rebuild the document must repeat this wiring.
class GeoTiffLoad : public fixture::FormatsTest {
protected:
    GeoTiffLoad() {
        doc->m_pDisplayWnd = &window;
        doc->m_displayHeight = 10;  // so an image of more rows is sampled
    }

    // Opens the header as the view does, then loads.
    std::int32_t Load(const std::string& path) {
        // -99 marks a failed header read, so it cannot be mistaken for the loader's own -1 failure
        // or its 1 for success.
        if (!ff->ReadTiffInfo(path)) return -99;
        doc->m_strImagePath = path;
        return ff->LoadGeoTiff(path);
    }

    FixedWindow window{30};
    // Every test writes to this one name, so each pass of a loop overwrites the previous file.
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
            // A fresh document for each layout and type keeps the rows and ranges of the last pass
            // out of this one; it starts unwired, so the formats object and the window settings
            // are set again.
            doc = std::make_unique<CSkyloomDoc>();
            ff->m_pDoc = doc.get();
            doc->m_pDisplayWnd = &window;
            doc->m_displayHeight = 10;
            doc->m_redBand = 2;
            doc->m_greenBand = 0;
            doc->m_blueBand = 3;
            ASSERT_EQ(Load(path), 1) << what << " " << ui.lastText();
            // The expected sizes follow from the window of 30 and the 70 columns: a step of 3
            // gives 70 / 3 = 23 sampled columns and 45 / 3 = 15 rows, which replaces the height of
            // 10 set above.
            ASSERT_EQ(doc->m_display.stepX, 3) << what;
            ASSERT_EQ(doc->m_displayWidth, 23) << what;
            ASSERT_EQ(doc->m_displayHeight, 15) << what;
            EXPECT_EQ(doc->m_display.bits, kind.bits) << what;
            // Each range starts at the opposite extreme, so the first value seen sets both ends.
            double lo[4] = {1e300, 1e300, 1e300, 1e300}, hi[4] = {-1e300, -1e300, -1e300, -1e300};
            const int shown[3] = {2, 0, 3};
            for (int d = 0; d < 15; ++d)
                for (int e = 0; e < 23; ++e)
                    for (int ch = 0; ch < 3; ++ch) {
                        // Display row d and column e come from file row 3d and column 3e; each
                        // pixel holds three floats in red, green, blue order, taken from bands 2,
                        // 0 and 3.
                        const double v = fixture::valueOf(kind, shown[ch], d * 3, e * 3);
                        ASSERT_EQ(doc->m_ppFloatRows[d][3 * e + ch], float(v)) << what << " d=" << d << " e=" << e;
                    }
            // The expected ranges cover only the sampled pixels, not the whole file.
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
            // Band 1 feeds no channel: its minimum equals the sampled one exactly when the bands
            // are stored separately, and must differ otherwise.
            EXPECT_EQ(doc->m_display.minValue[1] == lo[1], separate) << what;
            EXPECT_TRUE(ui.messages.empty()) << what << ": " << ui.lastText();
        }
}

TEST_F(GeoTiffLoad, LargeImageReadsEveryThirdRowAndColumn) {
    TiffRecipe s;
    s.cols = s.rows = 1200;
    s.bands = 3;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    // 1200 columns against a window of 401 still give a step of 3, so the display is 400 by 400
    // and the height of 600 set next is replaced.
    window = FixedWindow(401);
    doc->m_displayHeight = 600;
    ASSERT_EQ(Load(path), 1);
    EXPECT_EQ(doc->m_display.stepX, 3);
    ASSERT_EQ(doc->m_displayWidth, 400);
    ASSERT_EQ(doc->m_displayHeight, 400);
    // Spot checks at the first, second and last sampled row and column, where a wrong step would
    // show.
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
    // With every channel on band 0, the three floats of each pixel must be equal and must lie
    // inside band 0's range.
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    ASSERT_EQ(Load(path), 1);
    for (int d = 0; d < doc->m_displayHeight; ++d)
        for (int e = 0; e < doc->m_displayWidth; ++e) {
            const float* p = doc->m_ppFloatRows[d] + 3 * e;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[0], p[2]);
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
    // The range is the 20 rows of the file, stepped by one, and the window is hidden and then
    // destroyed once loading ends.
    const std::vector<std::string> expected = {"Caption:Progress Monitor", "Create", "Status:Loading Tiff file ....",
                                               "Range:0,20", "SetStep:1", "Hide", "Destroy"};
    EXPECT_EQ(progress.calls, expected);
    // A successful load also titles the document with the file path.
    EXPECT_EQ(doc->GetTitle(), path);
}

TEST_F(GeoTiffLoad, RefusedFilesSayWhyAndLoadNothing) {
    struct Case {
        const char* name;
        std::function<void(TiffRecipe&)> change;
        int red;
        std::string message;
    };
    // Each case changes one thing in a default recipe; the band case asks for band 2 of a two-band
    // file, whose bands are 0 and 1.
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
        doc->m_redBand = c.red;
        doc->m_greenBand = doc->m_blueBand = 0;
        EXPECT_EQ(Load(path), -1) << c.name;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
    }
    ui.messages.clear();
    // A missing file goes straight to the loader, without the header read that would fail first.
    EXPECT_EQ(ff->LoadGeoTiff(dir.file("missing.tif")), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable Opening Geotiff File : \r\n Check for permission\n"});
}

// The loader takes the bits from the file, not from an earlier header read.
TEST_F(GeoTiffLoad, BitsComeFromTheFileItself) {
    TiffRecipe s = fixture::recipeOf(fixture::kKinds[6]);  // f32
    s.cols = 40;
    s.rows = 20;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    // A stale 8 left by an earlier header read must not decide how the 32-bit floats are read.
    doc->m_display.bits = 8;
    doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
    ASSERT_EQ(ff->LoadGeoTiff(path), 1);
    // Display row 1 holds file row 2, which is the step for 40 columns in this window.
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
        // Non-zero origins show that a file without georeference resets them to 0 instead of
        // keeping the old values.
        doc->m_display.originX = doc->m_display.originY = 5.0;
        ASSERT_TRUE(ff->ReadTiffInfo(path)) << c.name;
        const auto& d = doc->m_display;
        EXPECT_EQ(d.cols, 12u);
        EXPECT_EQ(d.rows, 7u);
        EXPECT_EQ(d.bands, 2);
        EXPECT_EQ(d.bits, 16);
        // The georeferenced values are the recipe's default tie point and pixel scale; a bare file
        // gives origin 0 and pixel size 1.
        EXPECT_EQ(d.originX, c.georeferenced ? 500000.0 : 0.0) << c.name;
        EXPECT_EQ(d.originY, c.georeferenced ? 4000000.0 : 0.0) << c.name;
        EXPECT_EQ(d.pixelSizeX, c.georeferenced ? 30.0 : 1.0) << c.name;
        EXPECT_EQ(d.pixelSizeY, c.georeferenced ? 30.0 : 1.0) << c.name;
        // The report starts with a fixed heading, and the formats object keeps the same text as
        // the document.
        EXPECT_EQ(doc->m_strHeaderText.rfind(" Header Report for  : ", 0), 0u);
        EXPECT_EQ(ff->m_headerText, doc->m_strHeaderText);
    }
    EXPECT_FALSE(ff->ReadTiffInfo(dir.file("missing.tif")));
    EXPECT_EQ(ui.lastText(), "failure in opening tif file\n");
}

}  // namespace
