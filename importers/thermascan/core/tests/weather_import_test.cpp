/*
 * Runs CWeatherScene end to end on fixture inputs written into a fresh temporary folder: the disc
 * check, the header report, and the import of band and temperature TIFFs from a disc or a level
 * 1-B pass. Workspace holds the disc and output folders and writes the fixture bytes; each test
 * builds a scene with Workspace::Scene, sets its members, and calls CheckDisc, WriteHeaderReport
 * or ImportDisc. ScriptedUi records every message and supplies the scripted Yes/No answers, and
 * ExitRecorder records any exit code. The checks then compare the return value, the message texts
 * and the files left in the output folder.
 */
#include "WeatherFixture.h"

#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/Programs.h"
#include "skyloom/products/ProductFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace thermascan {
namespace {

namespace fs = std::filesystem;
namespace fx = testdata;
using sky::testing::ExitRecorder;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// A disc folder and an output folder in a fresh temporary folder.
struct Workspace {
    // `dir` is declared first so that it exists when `disc` and `out` take their paths from it;
    // members are initialised in declaration order.
    TempDir dir;
    std::string disc = dir.file("disc");
    std::string out = dir.file("out");
    Workspace() {
        fs::create_directory(disc);
        fs::create_directory(out);
    }
    // Writes `bytes` to a file of that name in the disc folder.
    void Put(const std::string& name, const std::string& bytes) const { fx::WriteBytes(disc + "/" + name, bytes); }
    void PutDisc(const fx::DiscRecipe& r, const std::string& imagery = "IMAGERY.AVH",
                 const std::string& leader = "LEADER.AVH") const {
        Put(imagery, fx::ImageryBytes(r));
        Put(leader, fx::LeaderBytes(r));
    }
    // Writes a level 1-B file and the LUT.DAT text built from `tables`, linear by default.
    void PutLevel1b(const fx::Level1bRecipe& r, const ChannelTables& tables = fx::LinearTables()) const {
        Put("level1b.avh", fx::Level1bBytes(r));
        Put("LUT.DAT", fx::LutText(tables));
    }
    // The input path names a file in the disc folder that no test writes; the scene works from
    // that folder, and messages name it through ProductFolder.
    CWeatherScene Scene() const {
        CWeatherScene s;
        s.m_inputPath = disc + "/picked.avh";
        s.m_outputFolder = out;
        return s;
    }
    // Sorted, so tests can compare the result with sorted name lists.
    std::vector<std::string> Outputs() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A disc whose every pixel passes the cloud screen with a uniform T4: V1 0.1, V2 0.05,
// T3 288, T4 291 and T5 290 K; the zenith anchors change from line to line.
fx::DiscRecipe ClearDisc() {
    // The count depends only on the band, whatever the line and pixel, so T4 is uniform and every
    // block passes the uniformity screen.
    fx::DiscRecipe r;
    r.lines = 5;
    r.count = [](int b, int, int) {
        static constexpr std::uint16_t kCounts[kChannels] = {100, 50, 880, 910, 900};
        return kCounts[b];
    };
    r.anchor = [](int y, int k) { return 40.0f + 5.0f * float(y) - 0.5f * float(k); };
    return r;
}

// A default level 1-B pass, or the clear disc.
void PutScene(const Workspace& w, bool level1b) {
    if (level1b)
        w.PutLevel1b(fx::Level1bRecipe{});
    else
        w.PutDisc(ClearDisc());
}

// Spreads the anchors over all kScanPixels zeniths with the code under test, then applies the
// clear disc's temperatures: T3 288, T4 291, T5 290.
float ExpectedSst(SceneKind kind, const SstSettings& s, const Anchors& anchors, int pixel) {
    std::vector<float> z(kScanPixels);
    InterpolateZenith(anchors, z.data());
    return SstValue(kind, s, 288.0f, 291.0f, 290.0f, SecantOfZenith(z[pixel]));
}

// Rebuilds the anchors the fixture wrote for `line` from the same recipe.
Anchors DiscAnchors(const fx::DiscRecipe& r, int line) {
    Anchors a{};
    for (int k = 0; k < kAnchors; ++k) a[k] = r.anchor(line, k);
    return a;
}

// Returns true when gdalinfo is not installed, so the check passes only by default on such
// machines; otherwise true only if gdalinfo's output contains `expect`.
bool GdalReads(const std::string& path, const std::string& expect) {
    if (std::system("command -v gdalinfo > /dev/null 2>&1") != 0) return true;  // GDAL absent
    // The unique_ptr closes the pipe with pclose; if popen fails the pointer is null and the loop
    // below reads nothing, giving false.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("gdalinfo '" + path + "' 2>&1").c_str(), "r"), pclose);
    std::string text;
    char buf[512];
    while (pipe && std::fgets(buf, sizeof buf, pipe.get())) text += buf;
    return text.find(expect) != std::string::npos;
}

// A folder that is no disc is told, naming the folder; the program stays for another
// choice.
TEST(DiscCheck, VariantsAndMessages) {
    // Each case lists the file names put in the disc folder, whether the check succeeds, whether
    // the scene is then level 1-B, and the message expected.
    struct Case {
        const char* name;
        std::vector<std::string> files;
        bool ok, level1b;
        const char* message;  // nullptr: none
    };
    const Case cases[] = {
        {"upper-case disc", {"IMAGERY.AVH", "LEADER.AVH"}, true, false, nullptr},
        {"lower-case disc", {"imagery.avh", "leader.avh"}, true, false, nullptr},
        {"mixed-case disc", {"Imagery.Avh", "Leader.avh"}, true, false, nullptr},
        {"band files", {"IMAGERY1.AVH", "IMAGERY2.AVH", "LEADER.AVH"}, true, false, nullptr},
        {"level 1-B", {"level1b.avh"}, true, true, nullptr},
        {"level 1-B in upper case", {"LEVEL1B.AVH"}, true, true, nullptr},
        {"imagery before level 1-B", {"imagery.avh", "leader.avh", "level1b.avh"}, true, false, nullptr},
        {"imagery without leader", {"imagery.avh", "level1b.avh"}, false, false, msg::kNoLeader},
        {"only band 2", {"IMAGERY2.AVH", "LEADER.AVH"}, false, false, msg::kNotValidDisc},
        {"nothing", {"readme.txt"}, false, false, msg::kNotValidDisc},
    };
    for (const Case& c : cases) {
        Workspace w;
        // Every file holds only "x", so these cases turn on file names alone.
        for (const auto& f : c.files) w.Put(f, "x");
        ScriptedUi ui;
        ExitRecorder exits;
        CWeatherScene scene = w.Scene();
        // m_level1b starts as the opposite of the expected value, so the check can only pass if
        // CheckDisc sets it.
        scene.m_level1b = !c.level1b;
        EXPECT_EQ(scene.CheckDisc(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(scene.m_level1b, c.level1b) << c.name;
        }
        // The message is the text, a newline, and the product folder of the input path.
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{c.message + std::string("\n") + products::ProductFolder(scene.m_inputPath)}
                      : std::vector<std::string>{};
        EXPECT_EQ(ui.texts(), expected) << c.name;
        // A failed check must never exit, so the user can pick another folder.
        EXPECT_TRUE(exits.codes.empty()) << c.name;
    }
}

TEST(HeaderReportTask, WritesTheReportAndItsTexts) {
    Workspace w;
    fx::DiscRecipe r;
    // Three calibration records are enough for the report, while the import refuses them (see
    // ImportFailures).
    r.calibrationRecords = 3;  // the report still prints five bands
    w.PutDisc(r, "imagery.avh", "leader.avh");
    ScriptedUi ui;
    CWeatherScene scene = w.Scene();
    const auto path = scene.WriteHeaderReport();
    ASSERT_TRUE(path) << ui.lastText();
    // The report is a .DAT file named from the scene's satellite, date and number.
    EXPECT_EQ(*path, w.out + "/N12_27_03_1999_123456.DAT");
    const std::string text = sky::testing::readFile(*path);
    EXPECT_EQ(text.rfind("NOAA THERMASCAN Header Record\n------------------------\n\n", 0), 0u);
    EXPECT_NE(text.find("No of image pixels                  :8\nNo of image lines                   :4\n"),
              std::string::npos);
    EXPECT_NE(text.find("Gain Value of Band3                :-0.125000\n"), std::string::npos);
    EXPECT_NE(text.find("Gain Value of Band4                :0.000000\n"), std::string::npos);
    ASSERT_EQ(scene.m_reportTexts.size(), 28u);
    EXPECT_EQ(scene.m_reportTexts[12], "No of image pixels                  :8");
    EXPECT_TRUE(ui.messages.empty());
}

// A report of the same scene already there is replaced only after Yes to the one
// question; No keeps it and fills no list.
TEST(HeaderReportTask, AnEarlierReportIsReplacedOnlyAfterYes) {
    // An existing report of the same name makes WriteHeaderReport ask first.
    Workspace w;
    w.PutDisc(fx::DiscRecipe{});
    const std::string report = w.out + "/N12_27_03_1999_123456.DAT";
    const std::string named = "\nIn " + w.out + ":\n  N12_27_03_1999_123456.DAT";
    sky::testing::writeFile(report, "earlier report");
    {
        ScriptedUi ui;
        // No keeps the file: two texts follow, the question and the notice that nothing was
        // reported, both naming the file.
        ui.answerMessages({platform::IDNO});
        CWeatherScene scene = w.Scene();
        EXPECT_FALSE(scene.WriteHeaderReport());
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{std::string(msg::kOverwrite) + named,
                                                        std::string(msg::kNothingReported) + named}));
        ASSERT_FALSE(ui.messages.empty());
        // The question is a Yes/No message box.
        EXPECT_EQ(ui.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
        EXPECT_TRUE(scene.m_reportTexts.empty());
        EXPECT_EQ(sky::testing::readFile(report), "earlier report");
        EXPECT_EQ(w.Outputs(), std::vector<std::string>{"N12_27_03_1999_123456.DAT"});
    }
    ScriptedUi ui;
    // Yes: only the question is shown, then the report is written over the earlier one.
    ui.answerMessages({platform::IDYES});
    CWeatherScene scene = w.Scene();
    EXPECT_EQ(scene.WriteHeaderReport(), report);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{std::string(msg::kOverwrite) + named});
    EXPECT_EQ(sky::testing::readFile(report).rfind("NOAA THERMASCAN Header Record\n", 0), 0u);
    EXPECT_EQ(scene.m_reportTexts.size(), 28u);
}

// Three band files whose descriptors give 10, 20 and 30 lines; the report shows 30, the value from
// IMAGERY3.AVH.
TEST(HeaderReportTask, BandFilesReportTheLastDescriptor) {
    Workspace w;
    fx::DiscRecipe r;
    w.Put("LEADER.AVH", fx::LeaderBytes(r));
    for (int b = 1; b <= 3; ++b) {
        r.lines = 10 * b;
        w.Put("IMAGERY" + std::to_string(b) + ".AVH", fx::DescriptorBytes(r));
    }
    ScriptedUi ui;
    CWeatherScene scene = w.Scene();
    ASSERT_TRUE(scene.WriteHeaderReport()) << ui.lastText();
    EXPECT_EQ(scene.m_reportTexts[13], "No of image lines                   :30");
}

TEST(DiscImport, BandAndTemperatureImages) {
    Workspace w;
    const fx::DiscRecipe r = ClearDisc();
    w.PutDisc(r);
    struct Case {
        const char* name;
        std::array<bool, kChannels> channels;
        int algorithm;
        std::array<float, 6> a;
    };
    // The cases cover two chosen bands, all five bands with the triple window and non-default A5
    // and A6, and band 5 alone with MCSST.
    const Case cases[] = {
        {"bands 2 and 4, default split", {false, true, false, true, false}, 0, kAlgorithmSets[0].a},
        {"all bands, triple window with the dialog's A5 and A6", {true, true, true, true, true}, 3,
         {0.257489f, 1.25364f, -0.502818f, 0.110607f, 2.5f, -250.0f}},
        {"band 5, MCSST", {false, false, false, false, true}, 4, kAlgorithmSets[4].a},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        CWeatherScene scene = w.Scene();
        scene.m_channels = c.channels;
        scene.m_algorithm = c.algorithm;
        scene.m_a = c.a;
        // A successful import ends with the import-done text as its only message.
        ASSERT_TRUE(scene.ImportDisc()) << c.name << ": " << ui.lastText();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{msg::kImportDone}) << c.name;
        EXPECT_EQ(w.Outputs(), (std::vector<std::string>{"N12_27_03_1999_123456.tif", "S12_27_03_1999_123456.tif"}));

        const auto band = fixture::readImage(w.out + "/N12_27_03_1999_123456.tif");
        ASSERT_TRUE(band);
        EXPECT_EQ(band->cols, 8u);
        EXPECT_EQ(band->rows, 5u);
        EXPECT_EQ(band->bits, 16);
        // The band image holds only the chosen channels, in channel order, as raw 16-bit counts;
        // `sample` counts the image bands written.
        int sample = 0;
        for (int ch = 0; ch < kChannels; ++ch) {
            if (!c.channels[ch]) continue;
            for (int y = 0; y < 5; ++y)
                for (int p = 0; p < 8; ++p) EXPECT_EQ(band->at(sample, y, p), r.count(ch, y, p)) << c.name;
            ++sample;
        }
        EXPECT_EQ(band->bands, sample);

        const auto sst = fixture::readImage(w.out + "/S12_27_03_1999_123456.tif");
        ASSERT_TRUE(sst);
        EXPECT_EQ(sst->bands, 1);
        EXPECT_EQ(sst->bits, 32);
        EXPECT_EQ(sst->format, SAMPLEFORMAT_IEEEFP);
        const SstSettings settings{c.algorithm, c.a, kInitialThresholds};
        for (int y = 0; y < 5; ++y)
            for (int p = 0; p < 8; ++p) {
                // Of the 8 x 5 image only rows 2 and 3 and pixels 1..6 can hold temperatures; row
                // y carries line y-1, so its zeniths come from line y-1's anchors.
                const bool inside = y >= 2 && y <= 3 && p >= 1 && p <= 6;
                const double expected = inside ? ExpectedSst(SceneKind::Disc, settings, DiscAnchors(r, y - 1), p) : 0.0;
                EXPECT_NEAR(sst->at(0, y, p), expected, 1e-4) << c.name << " row " << y << " pixel " << p;
            }
        // A positive value here shows the inside check did not pass merely on zeros.
        EXPECT_GT(sst->at(0, 2, 1), 0.0) << c.name;
        // The slower gdalinfo check runs for the first case only.
        if (&c == &cases[0]) {
            EXPECT_TRUE(GdalReads(w.out + "/N12_27_03_1999_123456.tif", "Size is 8, 5"));
            EXPECT_TRUE(GdalReads(w.out + "/S12_27_03_1999_123456.tif", "Type=Float32"));
        }
        for (const char* image : {"/N12_27_03_1999_123456.tif", "/S12_27_03_1999_123456.tif"})
            EXPECT_EQ(fixture::GdalComplaints(w.out + image), "") << c.name << image;
        // The output folder is emptied so that the next case does not meet the overwrite question.
        fs::remove_all(w.out);
        fs::create_directory(w.out);
    }
}

// The band image and the temperature image each turn BigTIFF when their own samples
// pass the classic limit.
TEST(DiscImport, ImagesPastTheClassicLimitAreBigTiff) {
    // For each image, the lambda empties the output folder and runs a three-band import; an empty
    // string from BigTiffProblem means no problem was found for that image.
    Workspace w;
    w.PutDisc(ClearDisc());
    for (const char* image : {"/N12_27_03_1999_123456.tif", "/S12_27_03_1999_123456.tif"}) {
        ScriptedUi ui;
        EXPECT_EQ(fixture::BigTiffProblem(w.out + image,
                                          [&] {
                                              fs::remove_all(w.out);
                                              fs::create_directory(w.out);
                                              CWeatherScene scene = w.Scene();
                                              scene.m_channels = {true, true, false, true, false};
                                              return scene.ImportDisc();
                                          }),
                  "")
            << image << ": " << ui.lastText();
    }
}

// Both scenes get the same counts and coefficients; a[3] = -400 drives the result below zero,
// which the disc clamps to zero and level 1-B keeps.
TEST(DiscImport, TheSameCoefficientsGiveZeroOnADiscAndANegativeValueOnLevel1b) {
    Workspace disc, level1b;
    disc.PutDisc(ClearDisc());
    fx::Level1bRecipe l;
    l.count = [](int c, int, int) {
        static constexpr std::uint16_t kCounts[kChannels] = {100, 50, 880, 910, 900};
        return kCounts[c];
    };
    level1b.PutLevel1b(l);
    std::array<float, 6> a = kAlgorithmSets[0].a;
    a[3] = -400.0f;
    for (Workspace* w : {&disc, &level1b}) {
        ScriptedUi ui;
        CWeatherScene scene = w->Scene();
        scene.m_a = a;
        ASSERT_TRUE(scene.ImportDisc()) << ui.lastText();
    }
    const auto discSst = fixture::readImage(disc.out + "/S12_27_03_1999_123456.tif");
    const auto l1bSst = fixture::readImage(level1b.out + "/S16_28_02_ 2005_54321A.tif");
    ASSERT_TRUE(discSst && l1bSst);
    EXPECT_EQ(discSst->at(0, 2, 1), 0.0);
    Anchors half{};
    for (int k = 0; k < kAnchors; ++k) half[k] = float(l.anchor(1, k)) / 2.0f;
    const double expected = ExpectedSst(SceneKind::Level1b, {0, a, kInitialThresholds}, half, 1);
    EXPECT_LT(expected, 0.0);
    EXPECT_NEAR(l1bSst->at(0, 2, 1), expected, 1e-3);
    // The level 1-B image is 2048 pixels wide, whatever the disc recipe.
    EXPECT_EQ(l1bSst->cols, 2048u);
}

// The dates are two-digit year and day of year: 05059 is 28 February 2005, 05060 is 1 March 2005,
// 99365 is 31 December 1999 and 75060 is 1 March 1975, and years of this century carry a leading
// space.
TEST(Level1bImport, NamesOfBothCenturiesAndPasses) {
    struct Case {
        const char* date;
        int first, second;
        const char* band;
    };
    // The cases expect A when `first` is below `second`, and D when it is above or equal.
    const Case cases[] = {
        {"05059", 12, 34, "N16_28_02_ 2005_54321A.tif"},
        {"05060", 34, 12, "N16_01_03_ 2005_54321D.tif"},
        {"99365", 20, 20, "N16_31_12_1999_54321D.tif"},
        {"75060", 1, 2, "N16_01_03_1975_54321A.tif"},
    };
    for (const Case& c : cases) {
        Workspace w;
        fx::Level1bRecipe r;
        r.date = c.date;
        r.first = c.first;
        r.second = c.second;
        r.lines = 3;
        w.PutLevel1b(r);
        ScriptedUi ui;
        CWeatherScene scene = w.Scene();
        scene.m_channels = {true, false, false, false, false};
        ASSERT_TRUE(scene.ImportDisc()) << c.date << ": " << ui.lastText();
        std::string sst = c.band;
        // The temperature image has the band image's name with S in place of N.
        sst[0] = 'S';
        EXPECT_EQ(w.Outputs(), (std::vector<std::string>{c.band, sst})) << c.date;
        const auto band = fixture::readImage(w.out + "/" + c.band);
        ASSERT_TRUE(band);
        EXPECT_EQ(band->cols, 2048u);
        EXPECT_EQ(band->rows, 3u);
        EXPECT_EQ(band->at(0, 2, 2047), r.count(0, 2, 2047));
        EXPECT_EQ(band->at(0, 1, 1000), r.count(0, 1, 1000));
        if (&c == &cases[0]) {
            EXPECT_TRUE(GdalReads(w.out + "/" + c.band, "Size is 2048, 3"));
        }
    }
}

TEST(ImportCoefficients, FileInTheOutputFolderReplacesTheDialogsValues) {
    Workspace w;
    const fx::DiscRecipe r = ClearDisc();
    w.PutDisc(r);
    // C1 above the scene's T5 screens every pixel out; then a C1 it passes.
    struct Case {
        const char* file;
        std::array<float, 6> a;
        bool clouds;
    };
    // The coefficient file holds A1..A4 then C1..C4, split by spaces or newlines; a C1 of 290.5 is
    // above the scene's T5 of 290, so every pixel is screened out and the result is zero.
    for (Case c : {Case{"1 2 0.5 -300 290.5 10 2.5 0.6", {1, 2, 0.5f, -300, 0, 0}, true},
                   Case{"1 2 0.5 -250\n280 10 2.5 0.6\n", {1, 2, 0.5f, -250, 0, 0}, false}}) {
        sky::testing::writeFile(w.out + "/sst_parameters.dat", c.file);
        ScriptedUi ui;
        // Yes answers the overwrite question that the second case meets, since the first case's
        // images are still in the folder.
        ui.answerMessages({platform::IDYES});
        CWeatherScene scene = w.Scene();
        ASSERT_TRUE(scene.ImportDisc()) << ui.lastText();
        const auto sst = fixture::readImage(w.out + "/S12_27_03_1999_123456.tif");
        ASSERT_TRUE(sst);
        const double expected =
            c.clouds ? 0.0 : ExpectedSst(SceneKind::Disc, {0, c.a, kInitialThresholds}, DiscAnchors(r, 1), 1);
        EXPECT_NEAR(sst->at(0, 2, 1), expected, 1e-4) << c.file;
    }
}

// An import onto an earlier one asks once, naming each of its two images that is there
// (either alone counts): No leaves every file as it was and the program open; Yes
// replaces them.
TEST(ImportOverwrite, OneQuestionNamingTheEarlierImages) {
    // Level 1-B names come from the default Level1bRecipe.
    const std::string band = "N12_27_03_1999_123456.tif", sst = "S12_27_03_1999_123456.tif";
    const std::string band1b = "N16_28_02_ 2005_54321A.tif", sst1b = "S16_28_02_ 2005_54321A.tif";
    struct Case {
        const char* what;
        bool level1b;
        std::vector<std::string> earlier;  // sorted
    };
    const Case cases[] = {
        {"band image", false, {band}},
        {"temperature image", false, {sst}},
        {"both images", false, {band, sst}},
        {"level 1-B temperature image", true, {sst1b}},
    };
    for (const Case& c : cases) {
        Workspace w;
        PutScene(w, c.level1b);
        // The question and the refusal name the output folder, then each earlier image on its own
        // line.
        std::string named = "\nIn " + w.out + ":";
        for (const std::string& name : c.earlier) {
            sky::testing::writeFile(w.out + "/" + name, "earlier " + name);
            named += "\n  " + name;
        }
        {
            ScriptedUi ui;
            ExitRecorder exits;
            // No must return false, add no exit, and leave every earlier file with its content.
            ui.answerMessages({platform::IDNO});
            CWeatherScene scene = w.Scene();
            EXPECT_FALSE(scene.ImportDisc()) << c.what;
            EXPECT_EQ(ui.texts(), (std::vector<std::string>{std::string(msg::kOverwrite) + named,
                                                            "Nothing was imported; the earlier import is kept:" + named}))
                << c.what;
            ASSERT_FALSE(ui.messages.empty()) << c.what;
            EXPECT_EQ(ui.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO) << c.what;
            EXPECT_TRUE(exits.codes.empty()) << c.what;
            EXPECT_EQ(w.Outputs(), c.earlier) << c.what;
            for (const std::string& name : c.earlier)
                EXPECT_EQ(sky::testing::readFile(w.out + "/" + name), "earlier " + name) << c.what;
        }
        ScriptedUi ui;
        // Yes replaces them: both images of the scene are written, even when only one was there
        // before.
        ui.answerMessages({platform::IDYES});
        CWeatherScene scene = w.Scene();
        EXPECT_TRUE(scene.ImportDisc()) << c.what;
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{std::string(msg::kOverwrite) + named, msg::kImportDone}))
            << c.what;
        for (const std::string& name : c.level1b ? std::vector{band1b, sst1b} : std::vector{band, sst})
            EXPECT_TRUE(fixture::readImage(w.out + "/" + name)) << c.what << ": " << name;
    }
}

// Each damaged input or failed output gives its message and leaves the output folder
// empty: no image, no temporary file.
TEST(ImportFailures, MessageAndNothingWritten) {
    struct Case {
        const char* name;
        std::function<void(Workspace&, CWeatherScene&)> prepare;
        std::string message;  // the start of the text
        std::vector<int> exits;
    };
    // Builds a case that writes the clear disc after `change` has altered its recipe.
    const auto disc = [](std::function<void(fx::DiscRecipe&)> change) {
        return [change](Workspace& w, CWeatherScene&) {
            fx::DiscRecipe r = ClearDisc();
            change(r);
            w.PutDisc(r);
        };
    };
    // Builds a case that writes a default level 1-B pass and then lets `change` damage it.
    const auto level1b = [](std::function<void(Workspace&)> change) {
        return [change](Workspace& w, CWeatherScene&) {
            w.PutLevel1b(fx::Level1bRecipe{});
            change(w);
        };
    };
    const std::string lut = fx::LutText(fx::LinearTables());
    const Case cases[] = {
        {"one imagery file per band",
         [](Workspace& w, CWeatherScene&) {
             fx::DiscRecipe r = ClearDisc();
             w.Put("LEADER.AVH", fx::LeaderBytes(r));
             // Five per-band imagery files are refused with their own message.
             for (int b = 1; b <= 5; ++b) w.Put("IMAGERY" + std::to_string(b) + ".AVH", fx::ImageryBytes(r));
         },
         msg::kOneFilePerBand, {}},
        {"no band chosen", [](Workspace& w, CWeatherScene& s) { w.PutDisc(ClearDisc()); s.m_channels.fill(false); },
         msg::kNoBandChosen, {}},
        {"three calibration records", disc([](fx::DiscRecipe& r) { r.calibrationRecords = 3; }),
         "The leader file ", {}},
        {"leader cut in its calibration records",
         [](Workspace& w, CWeatherScene&) {
             w.PutDisc(ClearDisc());
             const std::string leader = fx::LeaderBytes(ClearDisc());
             // Cutting 300 bytes ends the leader inside its calibration records.
             w.Put("LEADER.AVH", leader.substr(0, leader.size() - 300));
         },
         "The leader file ", {}},
        {"leader of one record",
         [](Workspace& w, CWeatherScene&) {
             w.PutDisc(ClearDisc());
             // A leader of a single record of spaces.
             w.Put("LEADER.AVH", std::string(kLeaderRecordBytes, ' '));
         },
         "The leader file ", {}},
        {"imagery short of its last line",
         [](Workspace& w, CWeatherScene&) {
             w.PutDisc(ClearDisc());
             const std::string imagery = fx::ImageryBytes(ClearDisc());
             // One byte short of the last line is enough to be refused.
             w.Put("IMAGERY.AVH", imagery.substr(0, imagery.size() - 1));
         },
         "The imagery file ", {}},
        {"imagery without a descriptor",
         [](Workspace& w, CWeatherScene&) {
             w.PutDisc(ClearDisc());
             w.Put("IMAGERY.AVH", std::string(100, ' '));
         },
         "The imagery file ", {}},
        {"records too short for the pixels", disc([](fx::DiscRecipe& r) { r.recordLength = 600; }),
         "The imagery file ", {}},
        {"descriptor of no lines", disc([](fx::DiscRecipe& r) { r.lines = 0; }), "The imagery file ", {}},
        {"no LUT.DAT", level1b([](Workspace& w) { fs::remove(w.disc + "/LUT.DAT"); }), msg::kNoLut, {}},
        {"LUT.DAT one entry short",
         level1b([lut](Workspace& w) { w.Put("LUT.DAT", lut.substr(0, lut.rfind("1023 "))); }),
         "", {}},
        {"level 1-B short of its last line",
         level1b([](Workspace& w) {
             const std::string bytes = fx::Level1bBytes(fx::Level1bRecipe{});
             w.Put("level1b.avh", bytes.substr(0, bytes.size() - 1));
         }),
         "The level 1-B file ", {}},
        {"level 1-B without lines",
         level1b([](Workspace& w) {
             fx::Level1bRecipe r;
             r.lines = 0;
             w.Put("level1b.avh", fx::Level1bBytes(r));
         }),
         "The level 1-B file ", {}},
        {"level 1-B of day 400",
         level1b([](Workspace& w) {
             fx::Level1bRecipe r;
             // Day 400 lies past the end of any year.
             r.date = "05400";
             w.Put("level1b.avh", fx::Level1bBytes(r));
         }),
         "The level 1-B file ", {}},
        {"coefficient file of seven numbers",
         [](Workspace& w, CWeatherScene&) {
             w.PutDisc(ClearDisc());
             // One number fewer than the eight the file must hold.
             sky::testing::writeFile(w.out + "/sst_parameters.dat", "1 2 3 4 5 6 7");
         },
         "", {}},
        {"output folder missing",
         [](Workspace& w, CWeatherScene& s) {
             w.PutDisc(ClearDisc());
             // The output folder does not exist, so creating the first image fails.
             s.m_outputFolder = w.out + "/missing";
         },
         "Cannot create the output file ", {}},
    };
    for (const Case& c : cases) {
        Workspace w;
        CWeatherScene scene = w.Scene();
        c.prepare(w, scene);
        ScriptedUi ui;
        ExitRecorder exits;
        EXPECT_FALSE(scene.ImportDisc()) << c.name;
        // Exactly one message, so a failure gives no second error or done text.
        ASSERT_EQ(ui.messages.size(), 1u) << c.name << ": " << ui.lastText();
        EXPECT_EQ(ui.lastText().rfind(c.message, 0), 0u) << c.name << ": " << ui.lastText();
        EXPECT_NE(ui.lastText(), msg::kImportDone) << c.name;
        EXPECT_EQ(exits.codes, c.exits) << c.name;
        std::vector<std::string> left = w.Outputs();
        // The coefficient file is an input the test wrote, so it is not counted as output.
        std::erase(left, "sst_parameters.dat");
        EXPECT_TRUE(left.empty()) << c.name << ": " << (left.empty() ? "" : left[0]);
    }
}

TEST(ImportFailures, AFullDiskLeavesNoImage) {
    Workspace w;
    fx::DiscRecipe r = ClearDisc();
    r.pixels = 2000;
    // The temperature image, at 320 KB, passes the 200 KB limit set below.
    r.lines = 40;  // images of 160 KB and 320 KB
    w.PutDisc(r);
    ScriptedUi ui;
    CWeatherScene scene = w.Scene();
    {
        // The limit holds only inside this block, so the checks after it run without it.
        fixture::FileSizeLimit limit(200 * 1024);
        EXPECT_FALSE(scene.ImportDisc());
    }
    EXPECT_EQ(ui.lastText().rfind("Error writing the output file ", 0), 0u) << ui.lastText();
    // The system's reason is shown as the message detail.
    EXPECT_EQ(ui.messages.back().detail, "File too large");
    EXPECT_TRUE(w.Outputs().empty());
}

// A report or image that cannot be written is named, with the system's reason beside it.
TEST(ImportFailures, AnOutputThatCannotBeWrittenGivesTheReason) {
    Workspace w;
    w.PutDisc(ClearDisc());
    const std::string report = w.out + "/N12_27_03_1999_123456.DAT";
    sky::testing::writeFile(report, "kept");
    // A read-only report cannot be replaced; the detail gives the reason and the file keeps its
    // content.
    fs::permissions(report, fs::perms::owner_read);
    ScriptedUi ui;
    CWeatherScene scene = w.Scene();
    EXPECT_FALSE(scene.WriteHeaderReport());
    EXPECT_EQ(ui.lastText(), "Cannot write the header report " + report);
    EXPECT_EQ(ui.messages.back().detail, "the destination is read-only");
    EXPECT_EQ(sky::testing::readFile(report), "kept");

    // A missing output folder gives the system's no-such-file reason for the first image.
    scene.m_outputFolder = w.dir.file("missing");
    EXPECT_FALSE(scene.ImportDisc());
    EXPECT_EQ(ui.lastText(), "Cannot create the output file " + scene.m_outputFolder + "/N12_27_03_1999_123456.tif");
    EXPECT_EQ(ui.messages.back().detail, "No such file or directory");
}

// No output of a task may be one of the files it reads, under any name: refused before
// the question about an earlier output, nothing written, the input as it was.
TEST(ImportRefusal, AnOutputThatIsAnInputIsRefused) {
    struct Case {
        const char* what;
        bool level1b;
        std::string output;  // in the output folder
        std::string input;   // in the disc folder unless it starts with '/'
        bool report;         // the header report task, else the import
    };
    const std::string disc = "N12_27_03_1999_123456", l1b = "16_28_02_ 2005_54321A";
    const Case cases[] = {
        {"band image onto the imagery", false, disc + ".tif", "IMAGERY.AVH", false},
        {"temperatures onto the leader", false, "S" + disc.substr(1) + ".tif", "LEADER.AVH", false},
        {"band image onto the coefficients", false, disc + ".tif", "/sst_parameters.dat", false},
        {"band image onto the level 1-B file", true, "N" + l1b + ".tif", "level1b.avh", false},
        {"temperatures onto the calibration table", true, "S" + l1b + ".tif", "LUT.DAT", false},
        {"report onto the leader", false, disc + ".DAT", "LEADER.AVH", true},
    };
    for (const Case& c : cases) {
        Workspace w;
        PutScene(w, c.level1b);
        // Every case has a coefficient file in the output folder, so it also counts as an input
        // there.
        sky::testing::writeFile(w.out + "/sst_parameters.dat", "0.99 2.5 0.9 -271 280 10 2.5 0.6\n");
        const std::string input = c.input[0] == '/' ? w.out + c.input : w.disc + "/" + c.input;
        // The output name is a symbolic link to an input, so the scene must see through the link
        // to refuse it.
        fs::create_symlink(input, w.out + "/" + c.output);
        const std::string before = sky::testing::readFile(input);
        ScriptedUi ui;
        ExitRecorder exits;
        CWeatherScene scene = w.Scene();
        EXPECT_FALSE(c.report ? bool(scene.WriteHeaderReport()) : scene.ImportDisc()) << c.what;
        ASSERT_EQ(ui.messages.size(), 1u) << c.what << ": " << ui.lastText();
        EXPECT_EQ(ui.lastText().rfind("The output file is one of the input files", 0), 0u) << ui.lastText();
        // The detail names both the output path and the input it resolves to.
        EXPECT_EQ(ui.messages[0].detail, "Output: " + w.out + "/" + c.output + "\nInput: " + input) << c.what;
        EXPECT_EQ(sky::testing::readFile(input), before) << c.what;
        // Only the link and the coefficient file remain: nothing was written through the link, and
        // no question was asked.
        EXPECT_EQ(w.Outputs(), (std::vector<std::string>{c.output, "sst_parameters.dat"})) << c.what;
        EXPECT_TRUE(exits.codes.empty()) << c.what;
    }
}

}  // namespace
}  // namespace thermascan
