// Opening a product scene: leader points, descriptor, the overview of the band files,
// and every input Tilefit refuses with its message.
#include "tools/tilefit/core/Contrast.h"
#include "tools/tilefit/core/ProductImage.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include "platform/testing/PipeRelease.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tilefit;
namespace tf = tilefit::fixture;
namespace fs = std::filesystem;

namespace {

// Records the last range and position the loader reports, so a test can check that progress ran
// from 0 to the scene's line count.
class RecordingProgress : public platform::NullProgress {
public:
    void SetRange(int lower, int upper) override { range = {lower, upper}; }
    int SetPos(int pos) override {
        last = pos;
        return 0;
    }
    std::pair<int, int> range{0, 0};
    // -1 marks that SetPos was never called.
    int last = -1;
};

// The overview a scene must give: every step-th sample, stretched per plane.
OverviewPlanes ExpectedOverview(int pixels, int lines) {
    // Each plane is 400 x 400, zero-filled; samples that fall past the scene's edge stay 0.
    OverviewPlanes planes;
    // For 800 x 770 both steps are 2, so rows stop at 384 because 385 x 2 reaches 770, and columns
    // end at 399, which is sample 798.
    const int sx = OverviewStep(pixels), sy = OverviewStep(lines);
    for (int b = 0; b < 3; ++b) {
        auto& plane = planes[std::size_t(b)];
        plane.assign(400 * 400, 0);
        for (int r = 0; r < 400 && r * sy < lines; ++r)
            for (int k = 0; k < 400 && k * sx < pixels; ++k) plane[std::size_t(r * 400 + k)] = tf::ScenePixel(b, r * sy, k * sx);
        // Stretching comes after sampling and leaves the zero padding at 0.
        StretchPlane(plane);
    }
    return planes;
}

}  // namespace

TEST(ProductImage, SamplesTheOverviewEveryStepOfSmallAndLargeScenes) {
    const struct {
        int pixels, lines;
    } sizes[] = {{100, 90}, {448, 416}, {800, 770}};
    for (const auto& s : sizes) {
        sky::testing::TempDir dir;
        const std::string path = tf::WriteScene(dir.file("P"), s.pixels, s.lines);
        RecordingProgress progress;
        const ProductImageLoad load = LoadProductImage(path, progress);
        ASSERT_TRUE(load.image) << load.message;
        EXPECT_TRUE(load.image->bandSequential);
        EXPECT_EQ(load.image->descriptor.pixels, s.pixels);
        EXPECT_EQ(load.image->overview, ExpectedOverview(s.pixels, s.lines)) << s.pixels;
        // Progress runs over the scene's lines and ends exactly at the line count.
        EXPECT_EQ(progress.range, std::make_pair(0, s.lines));
        EXPECT_EQ(progress.last, s.lines);
    }
}

TEST(ProductImage, ReadsTheFiveLeaderPointsAndTheirOutline) {
    sky::testing::TempDir dir;
    platform::NullProgress progress;
    const auto load = LoadProductImage(tf::WriteScene(dir.file("P"), 448, 416), progress);
    ASSERT_TRUE(load.image) << load.message;
    const LeaderPoints& pts = load.image->leader;
    // Point 0 lies at pixel 224, half of 448, and point 4 on the last line, 415.
    EXPECT_EQ(pts[0].pixel, 224);
    EXPECT_EQ(pts[4].line, 415);
    EXPECT_NEAR(pts[2].x, 77.447, 1e-6);
    const auto model = FitLeaderModel(pts, 2);  // five points: falls back to order 1
    ASSERT_TRUE(model);
    EXPECT_EQ(model->order, 1);
    double gx, gy, p, l;
    tf::SceneToGeo(123.0, 321.0, &gx, &gy);
    // The fitted model maps a geographic point back to its scene pixel and line within a
    // thousandth.
    model->Evaluate(gx, gy, &p, &l);
    EXPECT_NEAR(p, 123.0, 1e-3);
    EXPECT_NEAR(l, 321.0, 1e-3);
    // The outline has four corners, each being a leader coordinate times 100 truncated to a whole
    // number, as the expected bottom-right x shows.
    const platform::Ring outline = SceneOutline(pts);
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_EQ(outline[0], (platform::PointD{7700, 1800}));        // top-left
    EXPECT_EQ(outline[2].x, double(int((77.0 + 0.447 + 0.0415) * 100)));  // bottom-right
}

// A band-interleaved product still loads but is not sampled for the overview, so every overview
// plane stays black.
TEST(ProductImage, ABandInterleavedProductOpensWithABlackOverview) {
    sky::testing::TempDir dir;
    fs::create_directories(dir.file("P"));
    auto scene = tf::SceneOf(400, 400);
    const std::string path = products::fixture::WriteInterleavedProduct(dir.file("P"), scene, tf::LeaderText(400, 400), true);
    platform::NullProgress progress;
    const auto load = LoadProductImage(path, progress);
    ASSERT_TRUE(load.image) << load.message;
    EXPECT_FALSE(load.image->bandSequential);
    for (const auto& plane : load.image->overview) EXPECT_EQ(plane, std::vector<std::uint8_t>(400 * 400, 0));
}

// Each case spoils a fresh scene and returns the path to open; the load must fail, and its message
// must start with the expected text.
TEST(ProductImage, RefusesMissingAndShortDataWithAMessage) {
    const struct {
        const char* name;
        // Gets the scene folder and the image path that WriteScene returned, and returns the path
        // to open.
        std::function<std::string(const std::string& folder, const std::string& first)> spoil;  // -> path to open
        std::string message;
    } cases[] = {
        {"no leader", [](auto& f, auto& p) { fs::remove(f + "/LEADER.T-3"); return p; }, "Leader File LEADER.T-3 is missing in "},
        {"short leader", [](auto& f, auto& p) { fs::resize_file(f + "/LEADER.T-3", 6300); return p; }, "Leader File "},
        {"no band file", [](auto& f, auto& p) { fs::remove(f + "/IMAGERY4.T-3"); return p; }, "Band File IMAGERY4.T-3 is missing in "},
        {"short band file", [](auto& f, auto& p) { fs::resize_file(f + "/IMAGERY3.T-3", 540 + 454 * 100); return p; },
         "Band File "},
        {"short descriptor", [](auto& f, auto& p) { fs::resize_file(p, 300); return p; }, "Image File "},
        {"no file", [](auto& f, auto&) { return f + "/IMAGERY9.T-3"; }, "Image File "},
        {"a folder", [](auto& f, auto&) { fs::create_directories(f + "/imagery7.t-3"); return f + "/imagery7.t-3"; }, "Image File "},
        {"a tiff", [](auto& f, auto&) {
             // A little-endian TIFF header: a non-product file is refused by its content even
             // under a neutral name.
             std::vector<char> b = {'I', 'I', '*', '\0', 8, 0, 0, 0};
             products::fixture::WriteFile(f + "/scene.dat", b);
             return f + "/scene.dat"; }, "Tilefit reads product imagery (IMAGERY*.T-3) only: "},
        {"a tif name", [](auto& f, auto& p) { fs::copy_file(p, f + "/copy.TIF"); return f + "/copy.TIF"; },
         "Tilefit reads product imagery (IMAGERY*.T-3) only: "},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        const std::string folder = dir.file("P");
        // The scene is written first, then spoiled, so each case starts from a complete scene.
        const std::string path = c.spoil(folder, tf::WriteScene(folder));
        platform::NullProgress progress;
        const auto load = LoadProductImage(path, progress);
        EXPECT_FALSE(load.image) << c.name;
        // rfind with position 0 tests that the message starts with the expected text.
        EXPECT_EQ(load.message.rfind(c.message, 0), 0u) << c.name << ": " << load.message;
    }
}

// Open Image of a named pipe, or of a scene whose other files are pipes: a message at
// once; Tilefit never waits for a writer.
TEST(ProductImage, NamedPipesAreRefusedAtOnce) {
    const struct {
        const char* name;
        // Any file of that name is removed first so the pipe can take its place.
        const char* pipe;    // made in the scene folder in place of the file
        // When set, the pipe itself is the path opened; otherwise the scene's own image is opened
        // and the pipe is met as a side file.
        bool picked;         // the pipe is the image picked
        const char* message;
    } cases[] = {
        {"picked image", "imagery8.t-3", true, "Image File "},
        {"leader", "LEADER.T-3", false, "Leader File LEADER.T-3 is missing in "},
        {"band file", "IMAGERY3.T-3", false, "Band File IMAGERY3.T-3 is missing in "},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        const std::string folder = dir.file("P");
        std::string path = tf::WriteScene(folder);
        const std::string pipe = folder + "/" + c.pipe;
        fs::remove(pipe);
        ASSERT_TRUE(sky::testing::MakePipe(pipe)) << c.name;
        if (c.picked) path = pipe;
        ProductImageLoad load;
        // The load runs inside WaitedOnPipe so a blocking open would be caught rather than hang
        // the test.
        const bool waited = sky::testing::WaitedOnPipe(pipe, [&] {
            platform::NullProgress progress;
            load = LoadProductImage(path, progress);
        });
        EXPECT_FALSE(waited) << c.name;
        EXPECT_FALSE(load.image) << c.name;
        EXPECT_EQ(load.message.rfind(c.message, 0), 0u) << c.name << ": " << load.message;
        if (c.picked) EXPECT_EQ(load.message, "Image File " + pipe + " cannot be read: it is a named pipe, not a file");
    }
}

TEST(ProductImage, RefusesRecordsShorterThanTheDescriptorSays) {
    sky::testing::TempDir dir;
    fs::create_directories(dir.file("P"));
    auto scene = tf::SceneOf(400, 400);
    // Each record needs a prefix plus 400 pixels, 404 bytes, so 300-byte records cannot hold a
    // line.
    scene.recordLength = 300;  // prefix + pixels is 404
    const std::string path = products::fixture::WriteBandProduct(dir.file("P"), scene, {2, 3, 4, 5}, tf::LeaderText(400, 400));
    platform::NullProgress progress;
    const auto load = LoadProductImage(path, progress);
    EXPECT_FALSE(load.image);
    EXPECT_EQ(load.message, "The records of " + path + " are shorter than its descriptor says");
}
