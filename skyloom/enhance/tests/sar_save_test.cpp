/*
 * Tests sar::SaveSarCorrected, which rewrites a TIFF with each line or column scaled toward a
 * reference mean and clipped to its sample range. It also tests the helpers: Transform, RowMean,
 * SampledMean, InCorrectedPart and FolderOf. SaveSettings carries what the preview computed: the
 * reference mean and count, the averaging factor, the display steps, the per-channel means and
 * which band feeds each channel. A successful save also writes SARMeans.txt into the output's
 * folder. Results are checked against hand-computed pixels, against gdalinfo's view of the tags,
 * and against a preview built with profile::Means, ProcessFrom and ApplySarGain and read back
 * through Python GDAL.
 */
#include "skyloom/enhance/SarSave.h"

#include "skyloom/enhance/DataProfile.h"

#include "platform/testing/Programs.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct SarSave : ::testing::Test {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    platform::NullProgress progress;

    // EXPECT_TRUE does not stop the test, so the path is returned even when the write failed.
    std::string Write(const std::string& name, fixture::TiffRecipe recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    // As the tests use it, the save returns 1 on success and -1 on failure.
    int Save(const std::string& in, const std::string& out, const sar::SaveSettings& s) {
        return sar::SaveSarCorrected(in, out, s, progress);
    }
};

fixture::TiffRecipe U16(std::uint32_t cols, std::uint32_t rows, std::uint16_t bands) {
    fixture::TiffRecipe r;
    r.cols = cols;
    r.rows = rows;
    r.bands = bands;
    r.bits = 16;
    r.value = [](int b, std::uint32_t y, std::uint32_t x) { return double(1000 * (b + 1) + 37 * y + 11 * x); };
    return r;
}

// What gdalinfo reports of size, projection, georeference, layout and sample types.
// (The writer stores the datum's own keys and both resolutions, which gdalinfo words
// differently from the input's single projection code.)
std::optional<std::string> Report(const std::string& path) {
    // Only lines starting with one of the prefixes are kept, so the input and the output can be
    // compared on exactly those fields. The result is empty when gdalinfo cannot be run.
    const auto out = fixture::RunProgram("gdalinfo", {path});
    if (!out) return std::nullopt;
    std::istringstream in(*out);
    std::string line, kept;
    const char* const kPrefixes[] = {"Size is", "PROJCRS[", "    ID[\"EPSG\"", "Origin =", "Pixel Size =",
                                     "  INTERLEAVE=", "Upper Left", "Lower Right", "Band "};
    while (std::getline(in, line))
        for (const char* prefix : kPrefixes)
            if (line.rfind(prefix, 0) == 0) kept += line + "\n";
    return kept;
}

TEST(SarTransform, GainOffsetScaleAndClipping) {
    const struct {
        double v, gain, offset, scale, lo, hi, expected;
    } cases[] = {
        {100, 1.5, 0, 1, 0, 255, 150},      // contrast 150: gain 1.5, not 1
        {100, 0.99, 0, 1, 0, 255, 99},      // contrast 99: gain 0.99, not 0
        {200, 1, 100, 1, 0, 255, 255},      // clipped at the top
        {10, 1, -50, 1, 0, 65535, 0},       // clipped at 0
        {10, 1, -50, 1, -32768, 32767, -40},  // signed samples keep their sign
        {10, 2, 0, 0.5, 0, 255, 10},
        {-5.5, 1, 0, 2, -1e300, 4294967295.0, -11},
    };
    // In these cases the value is scaled by gain and offset, multiplied by scale and kept within
    // lo..hi. 200 + 100 = 300 clips to 255. 10 - 50 = -40 clips to 0 in an unsigned range but
    // stays in a signed one. 10 * 2 * 0.5 = 10, and -5.5 * 2 = -11.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(sar::Transform(c.v, c.gain, c.offset, c.scale, c.lo, c.hi), c.expected);
}

TEST(SarTransform, MeansAndFolders) {
    const double zeros[3] = {0, 0, 0}, row[4] = {1, 2, 3, 6};
    // A zero mean comes back as 0.01 rather than 0. The mean of 1, 2, 3 and 6 is 3.
    EXPECT_DOUBLE_EQ(sar::RowMean(zeros, 3), 0.01);
    EXPECT_DOUBLE_EQ(sar::RowMean(row, 4), 3.0);
    const std::vector<double> means = {10, 20, 30};
    const struct {
        long position;
        int factor, step;
        double mean;
    } cases[] = {
        {0, 3, 1, 10}, {2, 3, 1, 10}, {3, 3, 1, 20},  // the sample the column belongs to, not the one before
        {5, 3, 1, 20}, {900, 3, 1, 30},             // past the last sample: the last one's
        {5, 3, 2, 10}, {6, 3, 2, 20},               // display pixel 3 is sample 1
    };
    // As the cases show, position / step gives the display pixel, and dividing that by factor
    // gives the sample, capped at the last one. So 5 / 2 = 2 and 2 / 3 = 0 picks 10, while 900 / 1
    // / 3 = 300 is capped to sample 2, which picks 30. An empty list gives 0.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(sar::SampledMean(means, c.position, c.factor, c.step), c.mean) << c.position << "/" << c.step;
    EXPECT_DOUBLE_EQ(sar::SampledMean({}, 4, 3, 1), 0.0);
    // The cut falls where the preview's does: at display pixel refCount / step.
    EXPECT_FALSE(sar::InCorrectedPart(35, 36, 1));
    EXPECT_TRUE(sar::InCorrectedPart(36, 36, 1));
    // Position and reference count are both divided by step: 35 / 2 = 17 is below 37 / 2 = 18,
    // while 36 / 2 = 18 is not.
    EXPECT_FALSE(sar::InCorrectedPart(35, 37, 2));  // display pixel 17 < 18
    EXPECT_TRUE(sar::InCorrectedPart(36, 37, 2));
    EXPECT_TRUE(sar::InCorrectedPart(0, 0, 3));
    EXPECT_EQ(sar::FolderOf("/a/b/c.tif"), "/a/b");
    // A name with no folder part gives the current folder.
    EXPECT_EQ(sar::FolderOf("c.tif"), ".");
}

TEST_F(SarSave, VerticalSaveCorrectsRowsByTheirSampledMeans) {
    fixture::TiffRecipe r;
    r.cols = 4;
    r.rows = 3;
    r.value = [](int, std::uint32_t y, std::uint32_t x) { return double(10 * (y + 1) + 2 * x); };
    const std::string in = Write("in.tif", r);
    sar::SaveSettings s;
    s.horizontal = false;
    // Row 0 gives plain v * 1.5 in the expectation below, so in this case contrast 150 means gain
    // 1.5 and brightness 127 adds nothing.
    s.contrast = 150;
    s.brightness = 127;
    s.refMean = {30.0, 0.0, 0.0};
    s.refCount = 1;  // row 0 is the reference part
    s.factor = 1;
    s.means = {std::vector<double>{13, 60, 20}, {}, {}};
    s.channelBands = {0, 0, 0};
    const std::string out = dir.file("out/corrected.tif");
    fs::create_directories(dir.path() / "out");
    ASSERT_EQ(Save(in, out, s), 1);
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) {
            const double v = 10.0 * (y + 1) + 2 * x, mean = s.means[0][y];
            // Rows past the reference part are also scaled by refMean over their own mean, then
            // truncated and clipped to 255. Row 1, column 0 gives 20 * 1.5 * 30 / 60 = 15. Row 2,
            // column 3 gives 36 * 1.5 * 30 / 20 = 81.
            const double expected = std::min(255.0, y == 0 ? v * 1.5 : v * 1.5 * 30.0 / mean);
            EXPECT_EQ(image->at(0, y, x), std::trunc(expected)) << y << "," << x;
        }
    // The means file goes into the output's folder, one line per image row with the red channel's
    // mean, and not next to the input.
    EXPECT_EQ(sky::testing::readFile(dir.file("out/SARMeans.txt")),
              "0  : 13.000000\n1  : 60.000000\n2  : 20.000000\n");
    EXPECT_FALSE(fs::exists(dir.file("SARMeans.txt")));
}

TEST_F(SarSave, HorizontalSaveUsesTheSampledColumnMeans) {
    fixture::TiffRecipe r;
    r.cols = 6;
    r.rows = 2;
    r.bands = 3;
    r.value = [](int b, std::uint32_t, std::uint32_t) { return b == 1 ? 0.0 : 40.0; };
    const std::string in = Write("in.tif", r);
    sar::SaveSettings s;
    s.horizontal = true;
    s.refMean = {20.0, 20.0, 20.0};
    s.refCount = 2;  // columns 0 and 1 are the reference part
    s.factor = 1;
    s.means = {std::vector<double>{1, 80, 40, 20, 10, 5}, std::vector<double>(6, 0.0), std::vector<double>(6, 8.0)};
    s.channelBands = {0, 1, 1};  // band 2 is not shown
    ASSERT_EQ(Save(in, dir.file("out.tif"), s), 1);
    const auto image = fixture::readImage(dir.file("out.tif"));
    ASSERT_TRUE(image);
    // Each column has the value 40, and the gain is 20 / mean. Columns 0 and 1 are reference, so
    // they stay 40. Column 2 gives 40 * 20 / 40 = 20, and column 5 gives 40 * 20 / 5 = 160.
    const double red[6] = {40, 40, 20, 40, 80, 160};  // column c uses its own mean c
    for (std::uint32_t x = 0; x < 6; ++x) {
        EXPECT_EQ(image->at(0, 1, x), std::min(255.0, red[x])) << x;
        EXPECT_EQ(image->at(1, 1, x), 0.0);  // a zero mean keeps the gain at 1
        EXPECT_EQ(image->at(2, 1, x), 40.0);  // a band without channel is not scaled
    }
    // A horizontal save lists the mean of every column, not nothing.
    EXPECT_EQ(sky::testing::readFile(dir.file("SARMeans.txt")),
              "0  : 1.000000\n1  : 80.000000\n2  : 40.000000\n3  : 20.000000\n4  : 10.000000\n5  : 5.000000\n");
}

TEST_F(SarSave, TagsAndGeoreferenceEqualTheInputs) {
    // Each case reuses in.tif and out.tif, overwriting the previous case's files.
    if (!fixture::HaveProgram("gdalinfo")) GTEST_SKIP() << "gdal-bin is missing";
    const struct {
        const char* name;
        fixture::TiffRecipe recipe;
    } cases[] = {{"u16 contig", U16(9, 7, 3)},
                 {"f32 separate", [] {
                      fixture::TiffRecipe r = fixture::recipeOf(fixture::kKinds[6]);
                      r.bands = 2;
                      r.planar = PLANARCONFIG_SEPARATE;
                      return r;
                  }()},
                 {"i16 one band", fixture::recipeOf(fixture::kKinds[3])}};
    for (const auto& c : cases) {
        const std::string in = Write("in.tif", c.recipe);
        sar::SaveSettings s;
        s.horizontal = false;
        ASSERT_EQ(Save(in, dir.file("out.tif"), s), 1) << c.name;
        const auto a = Report(in), b = Report(dir.file("out.tif"));
        ASSERT_TRUE(a && b) << c.name;
        EXPECT_EQ(*a, *b) << c.name;
    }
}

// The display a loader makes of the image at steps (sx, sy): one pixel of every sx
// columns and sy lines, the first three bands in red, green and blue.
struct PreviewDisplay {
    // raw holds each display line as interleaved red, green and blue floats. rows points at raw's
    // line buffers and display points at rows, so the three belong together.
    std::vector<std::vector<float>> raw;
    std::vector<float*> rows;
    profile::Display display;
};

PreviewDisplay DisplayOf(const fixture::TiffRecipe& r, int sx, int sy) {
    PreviewDisplay p;
    // The sizes round up: 61 columns at step 2 give 31 display pixels.
    const int w = int((r.cols + sx - 1) / sx), h = int((r.rows + sy - 1) / sy);
    p.raw.assign(h, std::vector<float>(3 * w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) p.raw[y][3 * x + c] = float(r.value(c, y * sy, x * sx));
        p.rows.push_back(p.raw[y].data());
    }
    p.display = {w, h, p.rows.data(), nullptr, sx, sy};
    return p;
}

// The save writes what PREVIEW put on the display and the means it divided by: the
// saved file, read by gdal, equals the previewed display at every displayed pixel.
TEST_F(SarSave, SavedFileEqualsThePreviewAsNumpyReadsIt) {
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "from osgeo import gdal; import numpy"}))
        GTEST_SKIP() << "python3-gdal or python3-numpy is missing";
    fixture::TiffRecipe r;
    r.cols = 61;
    r.rows = 47;
    r.bands = 4;
    r.bits = 32;
    r.format = SAMPLEFORMAT_IEEEFP;
    // Each band gets a different multiplier, so band values differ and vary across lines and
    // columns.
    r.value = [](int b, std::uint32_t y, std::uint32_t x) { return double(50 + (b + 1) * (y * 7 + x * x % 97) % 400); };
    const std::string in = Write("in.tif", r);
    const struct {
        bool horizontal;
        int sx, sy, factor, percent;
    } cases[] = {{true, 2, 2, 3, 60}, {false, 1, 3, 2, 30}, {true, 1, 1, 3, 0}, {false, 3, 2, 4, 99}};
    for (const auto& c : cases) {
        const std::string label = std::string(c.horizontal ? "H" : "V") + " step " + std::to_string(c.sx) + "x" +
                                  std::to_string(c.sy) + " factor " + std::to_string(c.factor);
        PreviewDisplay p = DisplayOf(r, c.sx, c.sy);
        // These steps run the preview's own pipeline. ApplySarGain rewrites the display through
        // p.rows, so p.raw afterwards holds the corrected preview that the saved file must match.
        const profile::Table means = profile::Means(p.display, {c.factor}, c.horizontal, true, true);
        // The step along the direction of correction: the column step when horizontal, the line
        // step when vertical.
        const int step = c.horizontal ? c.sx : c.sy;
        const profile::SarCurve curve = profile::ProcessFrom(means, c.percent, c.factor, step);
        profile::ApplySarGain(p.rows.data(), p.display.width, p.display.height, c.horizontal, curve.refCount, step,
                              curve.refMean, means, c.factor);
        sar::SaveSettings s;
        s.horizontal = c.horizontal;
        s.refMean = curve.refMean;
        s.refCount = curve.refCount;
        s.factor = c.factor;
        s.colStep = c.sx;
        s.rowStep = c.sy;
        // The table holds one row per sample with one value per channel. Here it is split into one
        // vector per channel, as SaveSettings expects.
        for (int k = 0; k < 3; ++k)
            for (const auto& m : means) s.means[k].push_back(m[k]);
        s.channelBands = {0, 1, 2};  // band 4 is not shown
        ASSERT_EQ(Save(in, dir.file("out.tif"), s), 1) << label;
        std::string errors;
        // Python reads the saved file and takes every sy-th line and sx-th column of each band,
        // which are the pixels the display shows. It prints them with %.6g.
        const auto numpy = fixture::RunProgram(
            "/usr/bin/python3",
            {"-c",
             "import sys\nimport numpy\nfrom osgeo import gdal\n"
             "sx, sy = int(sys.argv[2]), int(sys.argv[3])\n"
             "a = gdal.Open(sys.argv[1]).ReadAsArray().astype(numpy.float64)\n"
             "for b in range(a.shape[0]):\n"
             "    s = a[b, ::sy, ::sx]\n"
             "    for row in s:\n        print(' '.join('%.6g' % v for v in row))\n",
             dir.file("out.tif"), std::to_string(c.sx), std::to_string(c.sy)},
            {}, &errors);
        ASSERT_TRUE(numpy) << errors;
        std::ostringstream expected;
        for (int b = 0; b < 4; ++b)
            for (int y = 0; y < p.display.height; ++y)
                for (int x = 0; x < p.display.width; ++x) {
                    char text[32];
                    // Bands 0 to 2 come from the corrected preview. Band 3 feeds no channel, so
                    // its source value is expected unchanged.
                    const double v = b < 3 ? p.raw[y][3 * x + b] : r.value(b, y * c.sy, x * c.sx);
                    // The value passes through float first to match what the 32-bit real file
                    // holds, then is formatted as Python formats it.
                    std::snprintf(text, sizeof text, "%.6g", double(float(v)));
                    expected << text << (x + 1 < p.display.width ? " " : "\n");
                }
        EXPECT_EQ(*numpy, expected.str()) << label;
        // Every image column (line) with the red channel's mean of its sample.
        std::istringstream lines(sky::testing::readFile(dir.file("SARMeans.txt")));
        std::string line;
        int n = 0;
        while (std::getline(lines, line)) {
            const int display = n / step;
            // Image position n falls in display pixel n / step and in sample display / factor,
            // capped at the last sample. With step 2 and factor 3, n = 13 gives display 6 and
            // sample 2.
            const double mean = means[std::min<int>(display / c.factor, int(means.size()) - 1)][0];
            char text[64];
            std::snprintf(text, sizeof text, "%d  : %f", n, mean);
            ASSERT_EQ(line, text) << label;
            ++n;
        }
        // There is one line per image column when horizontal and one per image line otherwise.
        EXPECT_EQ(n, int(c.horizontal ? r.cols : r.rows)) << label;
    }
}

TEST_F(SarSave, FailuresLeaveNoOutput) {
    fixture::TiffRecipe tiled = U16(40, 40, 1);
    tiled.tiled = true;
    const std::string tiledIn = Write("tiled.tif", tiled);
    // The save is refused for a tiled input.
    EXPECT_EQ(Save(tiledIn, dir.file("a.tif"), {}), -1);
    EXPECT_EQ(ui.lastText(), "To be Implemented for this format");

    sky::testing::writeFile(dir.file("scene.mrz"), std::string(600, 'x'));
    EXPECT_EQ(Save(dir.file("scene.mrz"), dir.file("b.tif"), {}), -1);
    EXPECT_EQ(ui.lastText(), "failure in opening tif file\n");

    const std::string in = Write("in.tif", U16(9, 7, 3));
    // The output folder does not exist, so the means file cannot be written and the save fails.
    EXPECT_EQ(Save(in, dir.file("no/such/folder/c.tif"), {}), -1);
    EXPECT_EQ(ui.lastText(), "Unable to write means file");
    for (const char* name : {"a.tif", "b.tif", "SARMeans.txt"}) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    // Only the three inputs remain, tiled.tif, scene.mrz and in.tif, so no failed save left a file
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST_F(SarSave, FailedSaveOntoTheOpenFileLeavesItIntact) {
    const std::string in = Write("scene.tif", U16(200, 120, 3));
    const std::string before = sky::testing::readFile(in);
    sar::SaveSettings s;
    s.horizontal = false;
    s.refCount = 1000;  // every row in the reference part: gain and offset only
    {
        // The size limit applies only inside this block. 200 x 120 x 3 samples of 2 bytes is far
        // above 20000 bytes, so writing fails.
        fixture::FileSizeLimit full(20000);
        // The output path names the input itself under another spelling.
        EXPECT_EQ(Save(in, dir.file("./scene.tif"), s), -1);
    }
    EXPECT_EQ(ui.lastText(), "Unable to Write to Disk");
    EXPECT_EQ(ui.messages.back().detail, dir.file("./scene.tif") + ": writing failed: File too large");
    EXPECT_EQ(sky::testing::readFile(in), before);
    // The input is unchanged and nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    s.contrast = 200;
    ASSERT_EQ(Save(in, dir.file("./scene.tif"), s), 1);  // the same file under another spelling
    const auto image = fixture::readImage(in);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->at(0, 0, 1), std::min(65535.0, 2.0 * 1011));
}

}  // namespace
