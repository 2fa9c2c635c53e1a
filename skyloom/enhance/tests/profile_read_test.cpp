/*
 * Checks depth::ReadLine and the two charts built from the line it reads: DepthChart gives the
 * point's value in every band, and LineChart gives every column of the line. Each test writes a
 * TIFF through the fixture and reads one point back. Values are compared with the recipe's formula
 * and, where the program is installed, with gdallocationinfo. The status and the messages the
 * scripted UI records are checked for unsupported depths, unopenable sources, a damaged strip and
 * points outside the image.
 */
#include "skyloom/enhance/ProfileRead.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>

namespace {

// Each test gets its own temporary folder and scripted UI. Read passes the same progress object on
// every call.
struct ProfileRead : ::testing::Test {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    platform::NullProgress progress;

    depth::ReadStatus Read(const std::string& path, int x, int y, depth::Line& line) {
        return depth::ReadLine(path, x, y, line, progress);
    }
};

// Runs gdallocationinfo with -valonly at column x, line y, and collects every number it prints. If
// the program cannot be run, the result is empty, so callers check its size.
std::vector<double> ValOnly(const std::string& path, int x, int y) {
    std::vector<double> values;
    const auto out = fixture::RunProgram("gdallocationinfo", {"-valonly", path, std::to_string(x), std::to_string(y)});
    if (!out) return values;
    std::istringstream in(*out);
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

// GDAL of this release shows signed bytes as unsigned ones.
double AsGdalShows(const fixture::Kind& kind, double v) {
    // An 8-bit signed sample of -3 is compared as 253. Every other kind and value passes
    // unchanged.
    return kind.bits == 8 && kind.format == SAMPLEFORMAT_INT && v < 0 ? v + 256 : v;
}

// Every layout with every sample type against the written values; gdallocationinfo
// checks each layout and each type at least once (a run per file would be slow).
TEST_F(ProfileRead, SpectrumEqualsGdalForEveryLayoutAndType) {
    // Without gdallocationinfo, the test still checks every layout and kind against the recipe
    // values.
    const bool gdal = fixture::HaveProgram("gdallocationinfo");
    const int layouts = int(std::size(fixture::kLayouts)), kinds = int(std::size(fixture::kKinds));
    for (int li = 0; li < layouts; ++li)
        for (int ki = 0; ki < kinds; ++ki) {
            const fixture::Layout& layout = fixture::kLayouts[li];
            const fixture::Kind& kind = fixture::kKinds[ki];
            fixture::TiffRecipe r = fixture::recipeOf(kind);
            fixture::applyLayout(r, layout);
            r.cols = 41;
            r.rows = 23;
            r.bands = 4;
            const std::string path = dir.file("in.tif");
            ASSERT_TRUE(fixture::writeTiff(path, r));
            // The point lies away from the first row and column, so a wrong line or column offset
            // changes the value read.
            const int x = 35, y = 18;
            depth::Line line;
            ASSERT_EQ(Read(path, x, y, line), depth::ReadStatus::Read) << layout.name << " " << kind.name;
            ASSERT_EQ(line.bands, 4);
            ASSERT_EQ(line.cols, 41);
            const depth::Chart chart = depth::DepthChart(line, x, y);
            ASSERT_EQ(chart.data.size(), 4u);
            // Each layout asks about kind li % kinds. The first layout also asks about every kind
            // whose index is at least the number of layouts, so every layout and every kind is
            // asked about at least once. With 5 layouts and 8 kinds, layout 2 would ask about kind
            // 2, and layout 0 would also ask about kinds 5 to 7.
            const bool ask = gdal && (ki == li % kinds || (li == 0 && ki >= layouts));
            const std::vector<double> expected = ask ? ValOnly(path, x, y) : std::vector<double>{};
            if (ask) ASSERT_EQ(expected.size(), 4u) << layout.name << " " << kind.name;
            for (int b = 0; b < 4; ++b) {
                const std::string what = std::string(layout.name) + " " + kind.name + " band " + std::to_string(b);
                // The expected value is the recipe's value for band b at line y, column x,
                // converted to float as the chart holds it.
                EXPECT_EQ(chart.data[b][0], float(fixture::valueOf(kind, b, y, x))) << what;
                if (ask) EXPECT_EQ(AsGdalShows(kind, chart.data[b][0]), float(expected[b])) << what;
            }
            EXPECT_GT(line.bytesRead, 0u);
        }
}

TEST_F(ProfileRead, OnlyTheClickedLineIsRead) {
    fixture::TiffRecipe r;
    r.cols = 100;
    r.rows = 200;
    r.rowsPerStrip = 1;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    depth::Line line;
    ASSERT_EQ(Read(path, 5, 150, line), depth::ReadStatus::Read);
    EXPECT_EQ(line.bytesRead, 100u);
}

TEST_F(ProfileRead, ChartsOfASingleBand) {
    fixture::TiffRecipe r;
    r.cols = 7;
    r.rows = 3;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    depth::Line line;
    ASSERT_EQ(Read(path, 2, 1, line), depth::ReadStatus::Read);
    const depth::Chart spectrum = depth::DepthChart(line, 2, 1);
    ASSERT_EQ(spectrum.data.size(), 1u);
    EXPECT_EQ(spectrum.data[0][0], 13.0);  // 7 * 1 + 3 * 2
    EXPECT_EQ(spectrum.rowLabels, std::vector<std::string>{"Band 1"});
    EXPECT_EQ(spectrum.seriesLabels, std::vector<std::string>{"Depth Profile"});
    EXPECT_EQ(spectrum.title, " SPECTRAL DATA PROFILE ");
    EXPECT_EQ(spectrum.info, "       Point  X: 2              Y:  1   Spectral Profile ");
    const depth::Chart whole = depth::LineChart(line, 2, 1);
    ASSERT_EQ(whole.data.size(), 7u);
    // LineChart labels its rows with column numbers counted from 1, each followed by a space.
    EXPECT_EQ(whole.rowLabels.front(), "1 ");
    EXPECT_EQ(whole.rowLabels.back(), "7 ");
    EXPECT_EQ(whole.seriesLabels, std::vector<std::string>{"Band 1 "});
    EXPECT_EQ(whole.data[6][0], 25.0);
    EXPECT_EQ(whole.title, " HORIZONTAL DATA PROFILE ");
    EXPECT_EQ(whole.info, "       Point  X: 2              Y:  1  Line Profile ");
}

// Unsupported sample depths fail with one short text. Sources that cannot be opened all fail with
// a shared text, and the detail starts with the path followed by the reason.
TEST_F(ProfileRead, RefusalsAndTheirMessages) {
    const struct {
        const char* name;
        std::uint16_t bits, format;
        const char* message;
    } depths[] = {{"12-bit", 12, SAMPLEFORMAT_UINT, "Not Supported"},
                  {"64-bit real", 64, SAMPLEFORMAT_IEEEFP, "Not Supported"}};
    for (const auto& d : depths) {
        fixture::TiffRecipe r;
        r.bits = d.bits;
        r.format = d.format;
        const std::string path = dir.file(std::string(d.name) + ".tif");
        ASSERT_TRUE(fixture::writeTiff(path, r));
        depth::Line line;
        EXPECT_EQ(Read(path, 0, 0, line), depth::ReadStatus::Failed) << d.name;
        EXPECT_EQ(ui.lastText(), d.message) << d.name;
    }
    // 300 bytes of a single repeated byte give a file that exists but does not parse as a TIFF.
    sky::testing::writeFile(dir.file("scene.mrz"), std::string(300, '\1'));
    depth::Line line;
    const std::pair<std::string, std::string> sources[] = {
        {dir.file("scene.mrz"), ": it is not a TIFF file"},
        {dir.file("missing.tif"), ": No such file or directory"},
        {dir.path().string(), ": it is a folder, not a file"},
    };
    for (const auto& [path, why] : sources) {
        EXPECT_EQ(Read(path, 0, 0, line), depth::ReadStatus::Failed) << path;
        EXPECT_EQ(ui.lastText(), "Unable Opening Geotiff File : \r\n Check for permission\n");
        // rfind at position 0 returning 0 is a prefix test, so the detail must begin with the path
        // and its reason.
        EXPECT_EQ(ui.messages.back().detail.rfind(path + why, 0), 0u) << ui.messages.back().detail;
    }
}

// A line whose strip cannot be decoded: the message's detail names the file and what
// libtiff found wrong.
TEST_F(ProfileRead, AnUnreadableLineSaysWhy) {
    fixture::TiffRecipe r;
    r.cols = 16;
    r.rows = 12;
    r.rowsPerStrip = 4;
    r.compression = COMPRESSION_ADOBE_DEFLATE;
    const std::string path = dir.file("damaged.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    ASSERT_TRUE(fixture::DamageStrile(path, 1));  // lines 5 to 8
    depth::Line line;
    EXPECT_EQ(Read(path, 3, 5, line), depth::ReadStatus::Failed);
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Error : Corrupt File / Memory Allocation"});
    const std::string& detail = ui.messages[0].detail;
    EXPECT_EQ(detail.rfind(path + ": ", 0), 0u) << detail;
    // The detail must be longer than the path plus ": ", so some reason from libtiff follows the
    // path.
    EXPECT_GT(detail.size(), path.size() + 2) << detail;
}

TEST_F(ProfileRead, PointOutsideTheFileChartsNothing) {
    fixture::TiffRecipe r;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    const std::size_t shown = ui.messages.size();
    for (const auto& [x, y] : {std::pair{4, 0}, std::pair{0, 3}, std::pair{-1, 0}, std::pair{0, -1}}) {
        depth::Line line;
        EXPECT_EQ(Read(path, x, y, line), depth::ReadStatus::Outside);
        EXPECT_TRUE(line.values.empty());
    }
    EXPECT_EQ(ui.messages.size(), shown);
}

}  // namespace
