/*
 * End-to-end tests of classifier::ClassifyScene. The fixture writes a 6x2 two-band GeoTIFF from
 * kScene and a sample file of three training classes into a temporary directory, and builds
 * requests naming scene, samples, output map, report, bands and rule. Each test reads the output
 * map back pixel by pixel and compares it, along with the report text, the messages ScriptedUi
 * captured and the number of entries in the directory, which shows whether any stray file is left.
 * Failure cases, from bad setups to unreadable input and failed writes, must leave earlier outputs
 * byte for byte. When GDAL is installed, its view of the map and a JPEG YCbCr scene are checked
 * too.
 */
#include "classifier/core/Classification.h"
#include "classifier/core/SampleFile.h"
#include "platform/testing/Programs.h"
#include "classifier/core/tests/SampleFixture.h"
#include "raster/tests/BigTiffCheck.h"
#include "raster/tests/GdalFiles.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

namespace {

using classifier::ClassifyRule;
using fixture::AreaOf;
using sky::testing::readFile;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// A 6 x 2 scene of two bands: pixels near the three class means, two all-zero
// pixels and two far from every class.
const std::uint16_t kScene[2][6][2] = {
    {{11, 12}, {53, 82}, {125, 105}, {0, 0}, {255, 0}, {11, 11}},
    {{54, 83}, {124, 104}, {0, 0}, {12, 12}, {200, 250}, {52, 81}},
};

// The class means are WATER (11.5, 11.5), FOREST (53, 82) and SOIL (125, 105), each the average of
// its four pixels.
std::vector<fixture::Area> TrainingAreas() {
    return {AreaOf(1, "WATER", {{10, 10}, {12, 12}, {11, 13}, {13, 11}}, 0),
            AreaOf(2, "FOREST", {{50, 80}, {54, 84}, {52, 78}, {56, 86}}, 1),
            AreaOf(3, "SOIL", {{120, 100}, {130, 110}, {126, 104}, {124, 106}}, 2)};
}

// Keeps what a run does to its progress window.
class ProgressLog : public platform::NullProgress {
public:
    // Each call is recorded in order so that a test can compare the whole sequence at once.
    void SetCaption(const std::string& c) override { calls.push_back("caption " + c); }
    void Show() override { calls.push_back("show"); }
    void Hide() override { calls.push_back("hide"); }
    int SetPos(int pos) override {
        positions.push_back(pos);
        return 0;
    }
    std::vector<std::string> calls;
    std::vector<int> positions;
};

const std::string kDash = std::string(85, '-') + "\n";
const std::string kHead = "    Class\t\tValue\tNo Of Pixels\tPercentage\n" + kDash;

// Pads the class name to 22 characters, so "WATER" gets 17 spaces, then writes value, count,
// percentage and a dash line, as the report does.
std::string Row(const std::string& name, int value, int count, const char* share) {
    return name + std::string(22 - name.size(), ' ') + "\t" + std::to_string(value) + "\t" + std::to_string(count) +
           "\t\t" + share + " %\n" + kDash;
}

class ClassificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::TiffRecipe r;
        r.cols = 6;
        r.rows = 2;
        r.bands = 2;
        r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(kScene[row][c][b]); };
        ASSERT_TRUE(fixture::writeTiff(scene, r));
        sky::testing::writeFile(samples, fixture::SampleFileBytes({}, TrainingAreas()));
    }
    classifier::ClassifyRequest Request(ClassifyRule rule) const {
        classifier::ClassifyRequest q;
        q.scenePath = scene;
        q.samplePath = samples;
        q.outputPath = output;
        q.reportPath = report;
        q.bands = {0, 1};
        q.rule = rule;
        return q;
    }
    // Reads band 0 of the output row by row. An unreadable or missing output gives an empty
    // vector, so it compares unequal to any real map.
    std::vector<int> Map() const {
        std::vector<int> map;
        const auto image = fixture::readImage(output);
        if (!image) return map;
        for (std::uint32_t row = 0; row < image->rows; ++row)
            for (std::uint32_t c = 0; c < image->cols; ++c) map.push_back(int(image->at(0, row, c)));
        return map;
    }
    // Counts only the top-level entries of the temporary directory.
    std::size_t Entries() const {
        return std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    }

    TempDir dir;
    ScriptedUi ui;
    std::string scene = dir.file("scene.tif");
    std::string samples = dir.file("train.sam");
    std::string output = dir.file("classes.tif");
    std::string report = dir.file("report.txt");
};

TEST_F(ClassificationTest, EachRuleWritesItsMapAndClassTable) {
    struct Case {
        ClassifyRule rule;
        std::vector<int> map;
        std::uint64_t nulls;
        std::string table;
    };
    // Minimum distance gives each pixel its nearest mean: (255,0) and (200,250) go to SOIL, and
    // only the all-zero pixels give 0. Parallelepiped also gives 0 to those two far pixels, since
    // they lie outside every class's box.
    const std::vector<int> nearest = {1, 2, 3, 0, 3, 1, 2, 3, 0, 1, 3, 2};
    const std::vector<int> boxed = {1, 2, 3, 0, 0, 1, 2, 3, 0, 1, 0, 2};
    // 3 of 12 pixels is 25.00 %, 4 of 12 is 33.33 % and 2 of 12 is 16.67 %. The expected strings
    // fix each rule's exact spacing and number format, null line included.
    const std::string three = Row("WATER", 1, 3, "25.00") + Row("FOREST", 2, 3, "25.00");
    const Case cases[] = {
        {ClassifyRule::MinimumDistance, nearest, 2,
         "\nClassification Statistics for Minimum Distance criteria with Bands 1,2\n\n" + kHead + three +
             Row("SOIL", 3, 4, "33.33") + "Null" + std::string(18, ' ') + "\t\t2\t\t16.666667 %\n" + kDash +
             "Total Points =  12\n" + kDash},
        {ClassifyRule::Parallelepiped, boxed, 4,
         "\nClassification Statistics for Parallelepiped criteria with Bands 1,2\n\n" + kHead + three +
             Row("SOIL", 3, 2, "16.67") + "Null" + std::string(18, ' ') + "\t\t4\t\t33.333333 %\n" + kDash +
             "Total Points =  12\n" + kDash},
        {ClassifyRule::MaximumLikelihood, nearest, 2,
         "\nClassification Statistics for Maximum likelihood criteria with Bands 1,2\n\n" + kHead + three +
             Row("SOIL", 3, 4, "33.33") + "Null" + std::string(18, ' ') + "\t\t2\t\t16.67 %\n" + kDash +
             "Total Points =  12\t\n" + kDash},
        {ClassifyRule::MaximumLikelihoodNull, boxed, 4,
         "\nClassification Statistics for Maximum likelihood criteria with Bands 1,2\n\n" + kHead + three +
             Row("SOIL", 3, 2, "16.67") + "Null" + std::string(18, ' ') + "\t\t4\t33.33 %\n" + kDash +
             "Total Points =  12\n" + kDash},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(classifier::ProgressCaption(c.rule));
        ui.messages.clear();
        // The map and the report are both on disk when the completion is told.
        std::vector<int> mapWhenTold;
        std::string tableWhenTold;
        // whileShown runs while the completion message is displayed, so what it captures proves
        // the map and report already exist at that moment.
        ui.whileShown = [&](const platform::MessageRequest&) {
            mapWhenTold = Map();
            if (std::filesystem::exists(report)) tableWhenTold = readFile(report);
        };
        // The starting value 99 shows that the null count is actually written.
        std::uint64_t nulls = 99;
        ASSERT_TRUE(classifier::ClassifyScene(Request(c.rule), &nulls)) << ui.lastText();
        ui.whileShown = nullptr;
        EXPECT_EQ(mapWhenTold, c.map);
        EXPECT_EQ(tableWhenTold, c.table);
        EXPECT_EQ(Map(), c.map);
        EXPECT_EQ(nulls, c.nulls);
        EXPECT_EQ(readFile(report), c.table);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Classification Completed"});
        EXPECT_EQ(ui.messages[0].caption, "Information");
        EXPECT_EQ(Entries(), 4u);  // scene, samples, output, report: nothing else
    }
}

TEST_F(ClassificationTest, ColourMapAndProgress) {
    for (ClassifyRule rule : {ClassifyRule::MinimumDistance, ClassifyRule::MaximumLikelihoodNull}) {
        ProgressLog progress;
        auto q = Request(rule);
        q.progress = &progress;
        ASSERT_TRUE(classifier::ClassifyScene(q));
        TIFF* tif = XTIFFOpen(output.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
        // Under MaximumLikelihoodNull, palette entry 0 is white. Under the other rule it is black.
        const std::uint16_t zero = rule == ClassifyRule::MaximumLikelihoodNull ? 65535 : 0;
        EXPECT_EQ(r[0], zero);
        EXPECT_EQ(b[0], zero);
        for (int v = 1; v <= 3; ++v) {  // the classes' colours, each v * 257
            EXPECT_EQ(r[v], v * 10 * 257);
            EXPECT_EQ(g[v], v * 20 * 257);
            EXPECT_EQ(b[v], v * 30 * 257);
        }
        // Entries past the last class value are white.
        EXPECT_EQ(r[4], 65535);
        EXPECT_EQ(g[255], 65535);
        XTIFFClose(tif);
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"caption " + std::string(classifier::ProgressCaption(rule)),
                                                            "show", "hide"}));
        // For this two-row scene, the progress is set to 0 and then 50.
        EXPECT_EQ(progress.positions, (std::vector<int>{0, 50}));
    }
}

TEST_F(ClassificationTest, OnlyTheChosenBandsDecide) {
    // Band 2 alone: the far pixel (255, 0) is nearest to WATER's 11.5.
    auto q = Request(ClassifyRule::MinimumDistance);
    q.bands = {1};
    ASSERT_TRUE(classifier::ClassifyScene(q));
    EXPECT_EQ(Map()[4], 1);
    // The report numbers bands from 1, so band index 1 appears as "Bands 2".
    EXPECT_EQ(readFile(report).substr(0, 71), "\nClassification Statistics for Minimum Distance criteria with Bands 2\n\n");
}

TEST_F(ClassificationTest, LayoutsAndSixteenBitsGiveTheSameMap) {
    // The reference comes from the fixture's default scene. Each layout and bit depth below
    // rewrites the scene and must give the same map.
    const auto reference = [&] {
        EXPECT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MaximumLikelihood)));
        return Map();
    }();
    for (const auto& layout : fixture::kLayouts)
        for (std::uint16_t bits : {8, 16}) {
            SCOPED_TRACE(::testing::Message() << layout.name << ", " << bits << " bits");
            fixture::TiffRecipe r;
            r.cols = 6;
            r.rows = 2;
            r.bands = 2;
            r.bits = bits;
            r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(kScene[row][c][b]); };
            fixture::applyLayout(r, layout);
            ASSERT_TRUE(fixture::writeTiff(scene, r));
            ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MaximumLikelihood)));
            EXPECT_EQ(Map(), reference);
        }
}

TEST_F(ClassificationTest, NoTrainingSitesNoOutput) {
    sky::testing::writeFile(samples, fixture::SampleFileBytes({}, {}));
    // The earlier report must survive a run that stops.
    sky::testing::writeFile(report, "an earlier report");
    EXPECT_FALSE(classifier::ClassifyScene(Request(ClassifyRule::Parallelepiped)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Classification Can not be Proceed without Training Sites"});
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(readFile(report), "an earlier report");  // no stub of a heading over it
    // Only scene, samples and the earlier report remain.
    EXPECT_EQ(Entries(), 3u);
}

// An output folder that takes no file (missing, or read-only even for root) stops the
// run before anything is written: the message names the output and why, and no
// half-written report is left.
TEST_F(ClassificationTest, AnOutputThatCannotBeCreatedStopsTheRun) {
    std::vector<std::string> folders = {dir.file("missing")};
    // The missing folder is always tried. /sys is added only under the shown access and existence
    // condition.
    if (::access("/sys", W_OK) != 0 || !std::filesystem::exists("/sys/kernel")) folders.push_back("/sys");
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        ui.messages.clear();
        auto q = Request(ClassifyRule::MinimumDistance);
        q.outputPath = folder + "/classes.tif";
        EXPECT_FALSE(classifier::ClassifyScene(q));
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"File Can't be open"});
        // The detail must begin with the output path, a newline and this fixed phrase, followed by
        // the reason.
        EXPECT_EQ(ui.messages[0].detail.rfind(q.outputPath + "\nno file can be made in its folder: ", 0), 0u)
            << ui.messages[0].detail;
        EXPECT_FALSE(std::filesystem::exists(report));
        // Only scene and samples exist: neither output nor report was started.
        EXPECT_EQ(Entries(), 2u);
    }
}

// Maximum likelihood cannot use a class of one pixel, nor one whose pixels lie on a
// line (a singular covariance): it names each with why, shows no figure for them in
// the table, and classifies with the others as if they were not there.
TEST_F(ClassificationTest, MaximumLikelihoodNamesTheClassesItLeavesOut) {
    ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MaximumLikelihood)));
    const std::vector<int> withoutThem = Map();
    auto areas = TrainingAreas();
    // A single pixel has no covariance. LINE's pixels step by (2,2) each time, so its covariance
    // is singular.
    areas.push_back(AreaOf(4, "PIXEL", {{200, 250}}));
    areas.push_back(AreaOf(5, "LINE", {{250, 10}, {252, 12}, {254, 14}}));
    sky::testing::writeFile(samples, fixture::SampleFileBytes({}, areas));
    const std::string leftOut = "Class PIXEL (value 4) is left out: its covariance matrix is singular (1 samples)\n"
                                "Class LINE (value 5) is left out: its covariance matrix is singular (3 samples)";
    const std::string rows = "PIXEL" + std::string(17, ' ') + "\t4\tLeft out\n" + kDash + "LINE" +
                             std::string(18, ' ') + "\t5\tLeft out\n" + kDash;
    for (ClassifyRule rule : {ClassifyRule::MaximumLikelihood, ClassifyRule::MaximumLikelihoodNull}) {
        SCOPED_TRACE(int(rule));
        ui.messages.clear();
        ASSERT_TRUE(classifier::ClassifyScene(Request(rule)));
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{leftOut, "Classification Completed"}));
        // Only plain maximum likelihood is compared with the map made without the two extra
        // classes.
        if (rule == ClassifyRule::MaximumLikelihood) EXPECT_EQ(Map(), withoutThem);
        EXPECT_NE(readFile(report).find(rows), std::string::npos) << readFile(report);
    }
    // The other rules need no covariance and use every class.
    ui.messages.clear();
    ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Classification Completed"});
    EXPECT_EQ(readFile(report).find("Left out"), std::string::npos);
}

// Which covariances count as singular, whatever their scale and size: a 40-band class
// of wide 16-bit spread is used, one with a constant band or two bands in step is not.
TEST(LeftOutClasses, SingularityDoesNotDependOnScale) {
    struct Case {
        const char* name;
        int bands;
        std::function<double(int, int)> covariance;
        std::uint64_t count;
        bool leftOut;
    };
    // Scale must not matter: a diagonally dominant matrix is usable at 1e9 or at 1e-6. A zero row,
    // a rank-one matrix or a count of 1 is not.
    const Case cases[] = {
        {"40 bands of variance 1e9", 40, [](int i, int j) { return i == j ? 1e9 : 1e8; }, 500, false},
        {"2 bands of variance 1e-6", 2, [](int i, int j) { return i == j ? 1e-6 : 5e-7; }, 50, false},
        {"a band that does not vary", 3, [](int i, int j) { return i == j && i != 1 ? 4.0 : 0.0; }, 50, true},
        {"two bands in step", 2, [](int, int) { return 9.0; }, 50, true},
        {"one pixel", 2, [](int i, int j) { return i == j ? 1.0 : 0.0; }, 1, true},
    };
    for (const Case& c : cases) {
        // The node is built by hand, so that the covariance can be set without a sample file. One
        // message line and a cleared m_valid are expected per left-out class.
        auto* node = new StatDataMx;
        ClassList list;
        list.first = list.last = node;
        node->m_count = c.count;
        node->m_mean.assign(c.bands, 10.0);
        node->m_covariance.resize(std::size_t(c.bands) * c.bands);
        for (int i = 0; i < c.bands; ++i)
            for (int j = 0; j < c.bands; ++j) node->m_covariance[std::size_t(i) * c.bands + j] = c.covariance(i, j);
        const auto lines = classifier::LeaveOutUnusableClasses(list.first, c.bands);
        EXPECT_EQ(lines.size(), c.leftOut ? 1u : 0u) << c.name;
        EXPECT_EQ(node->m_valid, !c.leftOut) << c.name;
    }
}

TEST_F(ClassificationTest, NoClassMaximumLikelihoodCanUseNoOutput) {
    // The only class is unusable, so both the left-out message and the no-training-sites message
    // are shown, and no output appears.
    sky::testing::writeFile(samples, fixture::SampleFileBytes({}, {AreaOf(4, "PIXEL", {{200, 250}})}));
    EXPECT_FALSE(classifier::ClassifyScene(Request(ClassifyRule::MaximumLikelihood)));
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{"Class PIXEL (value 4) is left out: its covariance matrix is singular (1 samples)",
                                        "Classification Can not be Proceed without Training Sites"}));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(report));
}

// A scene row that does not decode stops the run: it is told once with the file's
// name, and neither a map nor a report is claimed.
TEST_F(ClassificationTest, AnUnreadableSceneRowLeavesNoOutput) {
    fixture::TiffRecipe r;
    r.cols = 6;
    r.rows = 2;
    r.bands = 2;
    r.compression = COMPRESSION_ADOBE_DEFLATE;
    // One row per strip, so damaging strip 1 spoils exactly the second row, which the message
    // counts from 1 as row 2.
    r.rowsPerStrip = 1;
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(kScene[row][c][b]); };
    ASSERT_TRUE(fixture::writeTiff(scene, r));
    ASSERT_TRUE(fixture::DamageStrile(scene, 1));
    // The earlier output must come through the failed run unchanged.
    sky::testing::writeFile(output, "an earlier result");
    EXPECT_FALSE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)));
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error in Reading the Input File"});
    EXPECT_EQ(ui.messages[0].detail.rfind(scene + "\nrow 2 cannot be read", 0), 0u) << ui.messages[0].detail;
    EXPECT_EQ(readFile(output), "an earlier result");
    EXPECT_FALSE(std::filesystem::exists(report));
    EXPECT_EQ(Entries(), 3u);
}

TEST_F(ClassificationTest, AFailedWriteLeavesNoPartialFileAndTheOldOneUntouched) {
    sky::testing::writeFile(output, "an earlier result");
    {
        // The limit is scoped, so it is lifted before the checks below read files.
        fixture::FileSizeLimit limit(100);  // the header fits, the image does not
        EXPECT_FALSE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)));
    }
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"});
    EXPECT_EQ(readFile(output), "an earlier result");
    EXPECT_EQ(Entries(), 3u);  // no temporary file left behind, and no report of the failed run
}

// The map and its report are one result: when either cannot be written or moved
// (no room for the report, a folder in either's place) neither lands, an earlier pair
// stays byte for byte, nothing half-made is left even while the failure is told, and
// the message names the file that failed and why.
TEST_F(ClassificationTest, TheMapAndItsReportLandTogetherOrNotAtAll) {
    // Forty classes make the report longer than the map, so that a size limit can leave
    // room for the map but not for its report.
    std::vector<fixture::Area> areas;
    for (std::uint16_t v = 1; v <= 40; ++v) {
        // Each class gets the pixels (6v, 6v) and (6v+2, 6v+1), so its mean lies apart from the
        // other classes' means.
        const std::uint16_t x = std::uint16_t(v * 6);
        areas.push_back(AreaOf(v, "CLASS " + std::to_string(v), {{x, x}, {std::uint16_t(x + 2), std::uint16_t(x + 1)}}));
    }
    sky::testing::writeFile(samples, fixture::SampleFileBytes({}, areas));
    ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance))) << ui.lastText();
    const auto mapSize = std::filesystem::file_size(output), reportSize = std::filesystem::file_size(report);
    // The gap of more than 512 bytes makes the halfway limit below leave room for the map but not
    // for the report.
    ASSERT_GT(reportSize, mapSize + 512);
    // For example, a map of 1000 bytes and a report of 3000 give a limit of 2000: the map fits,
    // the report does not.
    const rlim_t roomForTheMap = mapSize + (reportSize - mapSize) / 2;

    enum Earlier { None, File, Folder };
    const struct {
        const char* name;
        Earlier map, report;
        rlim_t sizeLimit;  // 0: none
        std::string failed, reason;
    } cases[] = {
        {"no room for the report", None, None, roomForTheMap, report, "File too large"},
        {"no room for the report over an earlier pair", File, File, roomForTheMap, report, "File too large"},
        {"a folder in the report's place", None, Folder, 0, report, "Is a directory"},
        {"a folder in the report's place, an earlier map", File, Folder, 0, report, "Is a directory"},
        {"a folder in the map's place, an earlier report", Folder, File, 0, output, "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files or folders before setting up this case's earlier state.
        for (const std::string& path : {output, report}) std::filesystem::remove_all(path);
        for (const auto& [path, earlier] : {std::pair{output, c.map}, std::pair{report, c.report}}) {
            if (earlier == File) sky::testing::writeFile(path, "an earlier file at " + path);
            if (earlier == Folder) std::filesystem::create_directory(path);
        }
        // Scene and samples, plus any earlier map or report in either form.
        const std::size_t names = 2 + (c.map != None) + (c.report != None);
        ui.messages.clear();
        std::size_t namesWhenTold = 0;
        // Counted while the failure message is displayed, to show nothing half-made exists even
        // then.
        ui.whileShown = [&](const platform::MessageRequest&) { namesWhenTold = Entries(); };
        {
            std::optional<fixture::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            EXPECT_FALSE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)));
        }
        ui.whileShown = nullptr;
        ASSERT_EQ(ui.texts(), std::vector<std::string>{"Unable to Write to Disk"});
        // The detail is the failing path, a newline and the system's error text.
        EXPECT_EQ(ui.messages[0].detail, c.failed + "\n" + c.reason);
        for (const auto& [path, earlier] : {std::pair{output, c.map}, std::pair{report, c.report}}) {
            if (earlier == None) EXPECT_FALSE(std::filesystem::exists(path)) << path;
            if (earlier == File) EXPECT_TRUE(readFile(path) == "an earlier file at " + path) << path;
            if (earlier == Folder) EXPECT_TRUE(std::filesystem::is_empty(path)) << path;
        }
        EXPECT_EQ(namesWhenTold, names);
        EXPECT_EQ(Entries(), names);
    }
}

TEST_F(ClassificationTest, SetupsThatCannotRun) {
    struct Case {
        const char* name;
        std::function<void(classifier::ClassifyRequest&)> change;
        std::string message;
    };
    fixture::SampleScene oneBand;
    oneBand.bands = 1;
    sky::testing::writeFile(dir.file("one.sam"), fixture::SampleFileBytes(oneBand, {AreaOf(1, "A", {{1}, {2}})}));
    const Case cases[] = {
        {"no bands", [](auto& q) { q.bands.clear(); }, "Bands not selected"},
        {"a band the scene lacks", [](auto& q) { q.bands = {2}; }, "Bands not selected"},
        {"sample file of fewer bands", [&](auto& q) { q.samplePath = dir.file("one.sam"); },
         "The sample file holds 1 bands, the image 2"},
        {"no output path", [](auto& q) { q.outputPath.clear(); }, "File Can't be open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        auto q = Request(ClassifyRule::MaximumLikelihood);
        c.change(q);
        EXPECT_FALSE(classifier::ClassifyScene(q));
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

// The map streams to disk in strips of bounded size, never one strip of the whole image.
TEST_F(ClassificationTest, TheMapIsWrittenInBoundedStrips) {
    fixture::TiffRecipe r;
    r.cols = 3000;
    r.rows = 40;
    r.bands = 2;
    // The 6x2 pattern of kScene is tiled over 3000x40 pixels.
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(kScene[row % 2][c % 6][b]); };
    ASSERT_TRUE(fixture::writeTiff(scene, r));
    ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)));
    TIFF* tif = XTIFFOpen(output.c_str(), "r");
    ASSERT_TRUE(tif);
    std::uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    XTIFFClose(tif);
    EXPECT_GE(rowsPerStrip, 1u);
    // Each strip is at most 1 MiB of one-byte samples, and there is more than one strip.
    EXPECT_LE(std::uint64_t(rowsPerStrip) * 3000, std::uint64_t(1) << 20);
    EXPECT_LT(rowsPerStrip, 40u);
    EXPECT_EQ(Map().size(), 3000u * 40);
}

// A map whose samples pass the classic limit is a BigTIFF.
TEST_F(ClassificationTest, AMapPastTheClassicLimitIsBigTiff) {
    const auto classify = [&] { return classifier::ClassifyScene(Request(ClassifyRule::MinimumDistance)); };
    // The check is expected to return an empty problem text; any failure message is printed
    // alongside.
    EXPECT_EQ(fixture::BigTiffProblem(output, classify), "") << ui.lastText();
}

TEST_F(ClassificationTest, GdalSeesThePaletteImageWithItsGeoreference) {
    // The test is skipped, not failed, when gdalinfo is absent.
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdal-bin is not installed";
    ASSERT_TRUE(classifier::ClassifyScene(Request(ClassifyRule::Parallelepiped)));
    const auto info = fixture::RunProgram("gdalinfo", {output});
    ASSERT_TRUE(info);
    for (const char* expected : {"Size is 6, 2", "Origin = (500000.000000000000000,4000000.000000000000000)",
                                 "Pixel Size = (30.000000000000000,-30.000000000000000)", "ColorInterp=Palette",
                                 "Color Table (RGB with 256 entries)", "  0: 0,0,0,255", "  1: 10,20,30,255",
                                 "  3: 30,60,90,255", "  4: 255,255,255,255", "Type=Byte", "WGS 84 / UTM zone 43N"})
        EXPECT_NE(info->find(expected), std::string::npos) << expected << "\n" << *info;
}

// A JPEG-compressed YCbCr scene is classified on the red, green and blue GDAL decodes
// from it: the same map as GDAL's uncompressed copy of it gives.
TEST_F(ClassificationTest, AJpegYCbCrSceneIsClassifiedOnGdalsRgb) {
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    fixture::TiffRecipe r;
    r.cols = 48;
    r.rows = 40;
    r.bands = 3;
    // Blocks near the three classes' means, and a ramp between them.
    r.value = [](int b, std::uint32_t row, std::uint32_t c) {
        const int block = int((row / 8 + c / 8) % 4);
        const double means[4][2] = {{11, 12}, {53, 82}, {125, 105}, {90, 60}};
        return b == 2 ? double((row * 5 + c * 3) % 200) : means[block][b] + double((row + c) % 7) - 3.0;
    };
    const std::string source = dir.file("source.tif");
    ASSERT_TRUE(fixture::writeTiff(source, r));
    // The scene becomes JPEG YCbCr. The decoded copy is GDAL's uncompressed version of it, and
    // classifying either file must give the same map.
    ASSERT_TRUE(fixture::gdal::Translate(source, scene, {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}));
    const std::string decoded = dir.file("decoded.tif");
    ASSERT_TRUE(fixture::gdal::Translate(scene, decoded, {"-co", "COMPRESS=NONE"}));
    fixture::SampleScene three;
    three.bands = 3;
    three.rows = r.rows;
    three.columns = r.cols;
    // Six samples a class about its mean, enough for a covariance of three bands.
    const auto around = [](std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        std::vector<std::vector<std::uint16_t>> v;
        for (int i = 0; i < 6; ++i)
            v.push_back({std::uint16_t(a + i % 3), std::uint16_t(b + (i * 2) % 5), std::uint16_t(c + i * 17 % 40)});
        return v;
    };
    sky::testing::writeFile(samples, fixture::SampleFileBytes(three, {AreaOf(1, "WATER", around(10, 10, 40), 0),
                                                                      AreaOf(2, "FOREST", around(51, 80, 60), 1),
                                                                      AreaOf(3, "SOIL", around(124, 103, 90), 2)}));
    for (ClassifyRule rule : {ClassifyRule::MinimumDistance, ClassifyRule::MaximumLikelihood}) {
        classifier::ClassifyRequest q = Request(rule);
        q.bands = {0, 1, 2};
        ASSERT_TRUE(classifier::ClassifyScene(q)) << ui.lastText();
        const std::vector<int> map = Map();
        q.scenePath = decoded;
        q.outputPath = dir.file("decoded-classes.tif");
        q.reportPath = dir.file("decoded-report.txt");
        ASSERT_TRUE(classifier::ClassifyScene(q)) << ui.lastText();
        ASSERT_EQ(map.size(), 48u * 40u);
        // The second run's map is read from its own output path, since the fixture's output holds
        // the first run's map.
        EXPECT_EQ(map, [&] {
            std::vector<int> m;
            const auto image = fixture::readImage(q.outputPath);
            for (std::uint32_t row = 0; image && row < image->rows; ++row)
                for (std::uint32_t c = 0; c < image->cols; ++c) m.push_back(int(image->at(0, row, c)));
            return m;
        }());
        EXPECT_GT(std::count(map.begin(), map.end(), 2), 0);  // a class is found, not just none
    }
}

}  // namespace
