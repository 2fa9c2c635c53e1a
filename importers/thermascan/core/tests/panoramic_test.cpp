/*
 * Tests the panoramic correction end to end. One group covers the column table and the ground
 * geometry behind it: the default width of 2659, ends at input columns 1 and 2048, rising columns
 * and refused parameters. Another covers the pass letter taken from the file name. The rest run
 * ApplyPanoramicCorrection on generated TIFFs through a ScriptedUi that records every message.
 * They check the flip of ascending passes, the sample types kept, the refusals that leave no
 * output, the question before replacing an earlier result, the memory budget for strips, outputs
 * that lead back to the input, and writes that fail.
 */
#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "platform/testing/Programs.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffStriles.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace thermascan {
namespace {

namespace fs = std::filesystem;
using sky::testing::ExitRecorder;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Default parameters give 2659 output columns, each holding a 1-based input column.
TEST(PanoramicTable, EndsWidthAndSampling) {
    CWeatherScene scene;
    const int width = scene.BuildPanoramicTable();
    ASSERT_EQ(width, 2659);
    const std::vector<int>& t = scene.m_columns;
    ASSERT_EQ(int(t.size()), width);
    EXPECT_EQ(t.front(), 1);
    EXPECT_EQ(t.back(), 2048);
    int skips = 0, repeats = 0;
    for (int j = 1; j < width; ++j) {
        ASSERT_GE(t[j], t[j - 1]) << j;
        ASSERT_LE(t[j], 2048) << j;
        // A step of two or more means an input column is never sampled.
        if (t[j] - t[j - 1] >= 2) ++skips;
        if (t[j] == t[j - 1]) ++repeats;
    }
    // Near the swath centre input columns are skipped, near the edges they repeat.
    EXPECT_GT(skips, 0);
    EXPECT_GT(repeats, 0);
    EXPECT_EQ(t[1], t[2]);  // at the edge an input pixel covers several output pixels
    // Next to the centre the step is at least one, so there is no repeat there.
    EXPECT_GE(t[width / 2 + 1] - t[width / 2], 1);
}

TEST(PanoramicTable, GroundPointsLieOnTheEarth) {
    CWeatherScene scene;
    const double k = scene.m_panoramic.pi / 180.0;
    for (double angle : {1.0, 20.0, 55.4}) {
        // With no along-track angle and a height of 833 km, each ground point must lie on the
        // sphere of radius 6378.388 km.
        const GroundXyz p = scene.GroundPoint(0.0, angle * k, 833.0);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 6378.388, 1e-6) << angle;
        EXPECT_NEAR(p.x, 0.0, 1e-9) << angle;  // no along-track angle
    }
    // Further out the ground point moves away from the nadir faster and faster.
    const double near = scene.GroundPoint(0.0, 1.0 * k, 833.0).z, far = scene.GroundPoint(0.0, 55.4 * k, 833.0).z;
    // Near the nadir the offset is close to h·tan(angle); the curved earth pushes the far point
    // past the flat figure.
    EXPECT_NEAR(near, 833.0 * std::tan(1.0 * k), 0.2);
    EXPECT_GT(far, 833.0 * std::tan(55.4 * k));
}

TEST(PanoramicTable, RefusedParameters) {
    struct Case {
        const char* name;
        double pixelSize;
        int samples;
    };
    // Four different faults, including one or 5000 samples, all lead to the same refusal text.
    for (Case c : {Case{"output pixels too small", 0.0001, 2048}, Case{"no output pixel size", 0.0, 2048},
                   Case{"one sample a scan", 1.1, 1}, Case{"more samples than the distances hold", 1.1, 5000}}) {
        CWeatherScene scene;
        scene.m_panoramic.pixelSize = c.pixelSize;
        scene.m_panoramic.samples = c.samples;
        EXPECT_EQ(scene.BuildPanoramicTable(), 0) << c.name;
        EXPECT_EQ(scene.m_refusal, " param (km/pixel) too small: integer overflow \n") << c.name;
    }
    CWeatherScene wide;
    // Halving the pixel size widens the output, yet the last column still comes from input column
    // 2048.
    wide.m_panoramic.pixelSize = 0.5;  // the width follows the parameters
    EXPECT_GT(wide.BuildPanoramicTable(), 5000);
    EXPECT_EQ(wide.m_columns.back(), 2048);
}

TEST(PanoramicPass, LetterBeforeTheExtension) {
    // A 'D' or 'd' just before the extension marks a descending pass; an 'A', or a name without an
    // extension, does not.
    EXPECT_TRUE(IsDescendingPass("/data/N16_28_02_ 2005_54321D.tif"));
    EXPECT_TRUE(IsDescendingPass("/data/xd.tif"));
    EXPECT_FALSE(IsDescendingPass("/data/N16_28_02_ 2005_54321A.tif"));
    EXPECT_TRUE(IsDescendingPass("D.tif"));
    EXPECT_FALSE(IsDescendingPass("x"));
}

struct Image {
    std::string path;
    fixture::TiffRecipe recipe;
};

// A 2048 × 3 two-band image without georeferencing. Each value encodes band, row and column, so
// band 1, row 2, column 5 holds 26005. Float images add 0.25, so any fraction lost shows.
Image Input(const TempDir& dir, const std::string& name, std::uint16_t bits, std::uint16_t format) {
    fixture::TiffRecipe s;
    s.cols = 2048;
    s.rows = 3;
    s.bits = bits;
    s.format = format;
    s.bands = 2;
    s.keys.clear();
    s.tiePoints.clear();
    s.pixelScale.clear();
    s.value = [bits](int b, std::uint32_t r, std::uint32_t c) {
        const double v = double(b * 20000 + r * 3000 + c);
        return bits == 32 ? v + 0.25 : v;
    };
    Image im{dir.file(name), s};
    EXPECT_TRUE(fixture::writeTiff(im.path, s));
    return im;
}

TEST(PanoramicCorrection, DescendingKeepsRowsAscendingTurnsTheImage) {
    TempDir dir;
    fs::create_directory(dir.path() / "out");
    const std::string out = dir.file("out");
    // A separate scene builds the expected table; the scenes under test use the same default
    // parameters.
    CWeatherScene table;
    table.BuildPanoramicTable();
    struct Case {
        const char* name;
        std::uint16_t bits, format;
        bool descending;
    };
    // Covers unsigned, float and signed samples, and a lowercase descending letter.
    for (Case c : {Case{"N16_01_01_ 2005_00001D.tif", 16, SAMPLEFORMAT_UINT, true},
                   Case{"S16_01_01_ 2005_00001A.tif", 32, SAMPLEFORMAT_IEEEFP, false},
                   Case{"N16_01_01_ 2005_00001d.tif", 16, SAMPLEFORMAT_INT, true}}) {
        ScriptedUi ui;
        const Image in = Input(dir, c.name, c.bits, c.format);
        CWeatherScene scene;
        ASSERT_TRUE(scene.ApplyPanoramicCorrection(in.path, c.name, out)) << c.name << ui.lastText();
        // The end of the run is told, naming the corrected image.
        EXPECT_EQ(ui.texts(), std::vector<std::string>{std::string(msg::kPanoramicDone) + out + "/PC_" + c.name})
            << c.name;
        EXPECT_EQ(fixture::GdalComplaints(out + "/PC_" + c.name), "") << c.name;
        const auto got = fixture::readImage(out + "/PC_" + c.name);
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->cols, 2659u);
        EXPECT_EQ(got->rows, 3u);
        EXPECT_EQ(got->bands, 2);
        EXPECT_EQ(got->bits, c.bits);
        EXPECT_EQ(got->format, c.format) << c.name;
        for (std::uint32_t r = 0; r < 3; ++r)
            for (int j = 0; j < 2659; ++j) {
                // An ascending pass is turned half a turn: output row r comes from source row 2 −
                // r, and output column j lands at 2658 − j.
                const std::uint32_t sourceRow = c.descending ? r : 2 - r;
                const std::uint32_t outColumn = c.descending ? j : 2658 - j;
                for (int b = 0; b < 2; ++b)
                    ASSERT_EQ(got->at(b, r, outColumn), in.recipe.value(b, sourceRow, table.m_columns[j] - 1))
                        << c.name << " row " << r << " column " << j;
            }
        // The ends: output column 0 from input column 0, column 2658 from 2047 (descending).
        if (c.descending) {
            EXPECT_EQ(got->at(0, 0, 0), in.recipe.value(0, 0, 0));
            EXPECT_EQ(got->at(0, 0, 2658), in.recipe.value(0, 0, 2047));
        } else {
            // Turned, output (0, 0) comes from source row 2, column 2047.
            EXPECT_EQ(got->at(0, 0, 0), in.recipe.value(0, 2, 2047));
        }
    }
}

TEST(PanoramicCorrection, RefusalsLeaveNoOutput) {
    TempDir dir;
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint32_t cols;
        std::string message, why;
    };
    // One input too shallow and one a pixel too narrow; each message is paired with its detail
    // naming the file.
    const Case cases[] = {
        {"eight.tif", 8, 2048, msg::kPanoramicDepth, "its samples are 8 bits"},
        {"narrow.tif", 16, 2047, "The panoramic correction needs an image at least 2048 pixels wide",
         "it is 2047 pixels wide"},
    };
    for (const Case& c : cases) {
        fixture::TiffRecipe s;
        s.cols = c.cols;
        s.bits = c.bits;
        ASSERT_TRUE(fixture::writeTiff(dir.file(c.name), s));
        ScriptedUi ui;
        CWeatherScene scene;
        EXPECT_FALSE(scene.ApplyPanoramicCorrection(dir.file(c.name), c.name, dir.path().string()));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(ui.messages.back().detail, dir.file(c.name) + ": " + c.why);
        EXPECT_FALSE(fs::exists(dir.file(std::string("PC_") + c.name))) << c.name;
    }
    ScriptedUi ui;
    CWeatherScene scene;
    // A missing input is reported with the system's reason in the detail.
    EXPECT_FALSE(scene.ApplyPanoramicCorrection(dir.file("missing.tif"), "missing.tif", dir.path().string()));
    EXPECT_EQ(ui.lastText(), "Cannot open the input file " + dir.file("missing.tif"));
    EXPECT_NE(ui.messages.back().detail.find("No such file or directory"), std::string::npos) << ui.messages.back().detail;

    CWeatherScene refused;
    // With a table that is refused, the refusal text is the last message, even for an input that
    // would also be refused for its depth.
    refused.m_panoramic.pixelSize = 1e-5;
    EXPECT_FALSE(refused.ApplyPanoramicCorrection(dir.file("eight.tif"), "eight.tif", dir.path().string()));
    EXPECT_EQ(ui.lastText(), " param (km/pixel) too small: integer overflow \n");
}

TEST(PanoramicCorrection, ExistingOutputAsksFirst) {
    TempDir dir;
    const Image in = Input(dir, "N1A.tif", 16, SAMPLEFORMAT_UINT);
    sky::testing::writeFile(dir.file("PC_N1A.tif"), "old");
    {
        ScriptedUi ui;
        ExitRecorder exits;
        // Answering No keeps the earlier file, tells what was kept, and ends no program.
        ui.answerMessages({platform::IDNO});
        CWeatherScene scene;
        EXPECT_FALSE(scene.ApplyPanoramicCorrection(in.path, "N1A.tif", dir.path().string()));
        const std::string named = "\nIn " + dir.path().string() + ":\n  PC_N1A.tif";
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{
                                  std::string(msg::kOverwrite) + named,
                                  "Nothing was corrected; the earlier corrected image is kept:" + named}));
        EXPECT_TRUE(exits.codes.empty());
        EXPECT_EQ(sky::testing::readFile(dir.file("PC_N1A.tif")), "old");
    }
    ScriptedUi ui;
    // Yes lets the new image replace the old one.
    ui.answerMessages({platform::IDYES});
    CWeatherScene scene;
    EXPECT_TRUE(scene.ApplyPanoramicCorrection(in.path, "N1A.tif", dir.path().string()));
    EXPECT_EQ(fixture::readImage(dir.file("PC_N1A.tif"))->cols, 2659u);
}

// An ascending pass is read bottom to top, which holds its compressed strip decoded
// whole: one larger than the memory budget is refused when Apply is pressed, before
// any output exists. A descending pass reads it a row at a time and is corrected.
TEST(PanoramicCorrection, AStripOverTheBudgetIsRefusedForAnAscendingPass) {
    TempDir dir;
    // A 1 MB budget, while the single deflate strip decodes to 2048 × 300 × 2 bands × 2 bytes =
    // 2,457,600 bytes.
    const raster::ScopedBlockBudget budget(std::uint64_t(1) << 20);
    fixture::TiffRecipe s;
    s.cols = 2048, s.rows = 300, s.rowsPerStrip = 300, s.bits = 16, s.bands = 2;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    s.keys.clear(), s.tiePoints.clear(), s.pixelScale.clear();
    struct Case {
        const char* name;
        bool corrected;
    };
    for (const Case& c : {Case{"N1A.tif", false}, Case{"N1D.tif", true}}) {
        ASSERT_TRUE(fixture::writeTiff(dir.file(c.name), s)) << c.name;
        fs::create_directory(dir.file("out"));
        ScriptedUi ui;
        CWeatherScene scene;
        EXPECT_EQ(scene.ApplyPanoramicCorrection(dir.file(c.name), c.name, dir.file("out")), c.corrected) << c.name;
        // Exactly one message either way: the refusal, or the end of the run.
        ASSERT_EQ(ui.messages.size(), 1u) << c.name << ": " << ui.lastText();
        if (c.corrected) {
            EXPECT_EQ(fixture::readImage(dir.file(std::string("out/PC_") + c.name))->rows, 300u);
            continue;
        }
        EXPECT_EQ(ui.lastText(), "The input file " + dir.file(c.name) + " cannot be read");
        const std::string& detail = ui.messages[0].detail;
        EXPECT_EQ(detail.rfind(dir.file(c.name) + ": it is stored in deflate ", 0), 0u) << detail;
        EXPECT_NE(detail.find("more than the 1 MB that reading one file may hold"), std::string::npos) << detail;
        EXPECT_TRUE(fs::is_empty(dir.file("out"))) << c.name;
    }
}

// The corrected image may not replace the image it corrects, whatever name leads
// there; refused before the question about an earlier corrected image.
TEST(PanoramicCorrection, AnOutputThatIsTheInputIsRefused) {
    TempDir dir;
    const Image in = Input(dir, "N1D.tif", 16, SAMPLEFORMAT_UINT);
    const std::string before = sky::testing::readFile(in.path);
    fs::create_directory(dir.file("out"));
    struct Case {
        const char* what;
        std::function<void(const std::string& link)> make;
    };
    const Case cases[] = {
        {"symbolic link", [&](const std::string& link) { fs::create_symlink(in.path, link); }},
        {"hard link", [&](const std::string& link) { fs::create_hard_link(in.path, link); }},
    };
    for (const Case& c : cases) {
        const std::string output = dir.file("out/PC_N1D.tif");
        fs::remove(output);
        c.make(output);
        ScriptedUi ui;
        CWeatherScene scene;
        EXPECT_FALSE(scene.ApplyPanoramicCorrection(in.path, "N1D.tif", dir.file("out"))) << c.what;
        ASSERT_EQ(ui.messages.size(), 1u) << c.what << ": " << ui.lastText();
        EXPECT_EQ(ui.lastText().rfind("The output file is one of the input files", 0), 0u) << ui.lastText();
        EXPECT_EQ(ui.messages[0].detail, "Output: " + output + "\nInput: " + in.path) << c.what;
        EXPECT_EQ(sky::testing::readFile(in.path), before) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("out")), fs::directory_iterator()), 1) << c.what;
    }
}

// A corrected image that cannot be written is named with the system's reason.
TEST(PanoramicCorrection, AnOutputThatCannotBeWrittenGivesTheReason) {
    TempDir dir;
    const Image in = Input(dir, "N1D.tif", 16, SAMPLEFORMAT_UINT);
    sky::testing::writeFile(dir.file("PC_N1D.tif"), "kept");
    // Read-only; after Yes the write fails with the stated reason and the old contents stay.
    fs::permissions(dir.file("PC_N1D.tif"), fs::perms::owner_read);
    ScriptedUi ui;
    ui.answerMessages({platform::IDYES});
    CWeatherScene scene;
    EXPECT_FALSE(scene.ApplyPanoramicCorrection(in.path, "N1D.tif", dir.path().string()));
    EXPECT_EQ(ui.lastText(), "Error writing the output file " + dir.file("PC_N1D.tif"));
    EXPECT_EQ(ui.messages.back().detail, "the destination is read-only");
    EXPECT_EQ(sky::testing::readFile(dir.file("PC_N1D.tif")), "kept");

    fs::create_directory(dir.file("full"));
    {
        // A 4096-byte file size limit against a 31 KB image: the write fails with "File too large"
        // and nothing is left in the folder.
        fixture::FileSizeLimit limit(4096);  // the image takes 31 KB
        EXPECT_FALSE(scene.ApplyPanoramicCorrection(in.path, "N1D.tif", dir.file("full")));
    }
    EXPECT_EQ(ui.lastText(), "Error writing the output file " + dir.file("full/PC_N1D.tif"));
    EXPECT_EQ(ui.messages.back().detail, "File too large");
    EXPECT_TRUE(fs::is_empty(dir.file("full")));
}

}  // namespace
}  // namespace thermascan
