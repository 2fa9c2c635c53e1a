// Chip reads, zoom windows, rendering and the accept arithmetic.
#include "tools/tilefit/core/Chips.h"
#include "tools/tilefit/core/Contrast.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include "platform/testing/PipeRelease.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tilefit;
namespace tf = tilefit::fixture;

namespace {

ChipPlanes PlanesOf(const std::string& bytes) { return ParseReferenceChip(std::vector<char>(bytes.begin(), bytes.end())); }

}  // namespace

// A chip file must hold 128 x 128 pixels in three colour planes, which is 49152 bytes; bytes past
// that are ignored, and any failure leaves a message naming the path and all-zero planes.
TEST(ReferenceChip, ReadsExactly49152BytesAndRefusesShortOrMissingFiles) {
    sky::testing::TempDir dir;
    const std::string bytes = tf::ChipBytes(100, 100);
    // The appended text shows that bytes past the first 49152 are not checked.
    sky::testing::writeFile(dir.file("ok.raw"), bytes + "trailing");
    // One byte short of a full chip.
    sky::testing::writeFile(dir.file("short.raw"), bytes.substr(0, 49151));
    const ChipRead ok = ReadReferenceChip(dir.file("ok.raw"));
    EXPECT_EQ(ok.message, "");
    EXPECT_EQ(ok.planes[2][5 * 128 + 7], tf::ScenePixel(2, 100 - 64 + 5, 100 - 64 + 7));
    const ChipRead shortChip = ReadReferenceChip(dir.file("short.raw"));
    EXPECT_EQ(shortChip.message, "Chip File " + dir.file("short.raw") + " holds 49151 bytes: a chip of 128 x 128 colour pixels takes 49152");
    EXPECT_EQ(shortChip.planes, ChipPlanes{});
    EXPECT_EQ(ReadReferenceChip(dir.file("none.raw")).message,
              "Chip File " + dir.file("none.raw") + " cannot be read: No such file or directory");
    // A folder carrying a chip name gets its own message rather than a read error.
    std::filesystem::create_directories(dir.file("folder.raw"));
    EXPECT_EQ(ReadReferenceChip(dir.file("folder.raw")).message,
              "Chip File " + dir.file("folder.raw") + " cannot be read: it is a folder, not a file");
}

// A chip library whose chip is a named pipe: refused at once, never waited on.
TEST(ReferenceChip, NamedPipeIsRefusedAtOnce) {
    sky::testing::TempDir dir;
    const std::string pipe = dir.file("pipe.raw");
    ASSERT_TRUE(sky::testing::MakePipe(pipe));
    ChipRead read;
    // WaitedOnPipe reports whether the call blocked waiting for a writer; the read must return
    // without one.
    EXPECT_FALSE(sky::testing::WaitedOnPipe(pipe, [&] { read = ReadReferenceChip(pipe); }));
    EXPECT_EQ(read.message, "Chip File " + pipe + " cannot be read: it is a named pipe, not a file");
    EXPECT_EQ(read.planes, ChipPlanes{});
}

TEST(RawChip, CutsTheBandFilesAroundThePositionAndLeavesTheOutsideBlack) {
    sky::testing::TempDir dir;
    platform::NullProgress progress;
    const auto load = LoadProductImage(tf::WriteScene(dir.file("P")), progress);
    ASSERT_TRUE(load.image) << load.message;
    // Well inside the scene, the raw chip equals the fixture chip of the same centre byte for
    // byte.
    const ChipRead inside = ReadRawChip(*load.image, 200, 150);
    EXPECT_EQ(inside.message, "");
    EXPECT_EQ(inside.planes, PlanesOf(tf::ChipBytes(200, 150)));
    const ChipRead corner = ReadRawChip(*load.image, 10, 400);  // 54 columns left, 48 lines below
    EXPECT_EQ(corner.planes[0][0], 0);
    EXPECT_EQ(corner.planes[1][(0) * 128 + 54], tf::ScenePixel(1, 336, 0));
    EXPECT_EQ(corner.planes[1][(79) * 128 + 54], tf::ScenePixel(1, 415, 0));
    EXPECT_EQ(corner.planes[1][(80) * 128 + 54], 0);
    // A position far outside every edge gives all-zero planes.
    EXPECT_EQ(ReadRawChip(*load.image, -5000, 99999).planes, ChipPlanes{});
    // Band files are opened again on each raw chip read, so removing one after the load shows up
    // only here.
    std::filesystem::remove(dir.file("P/IMAGERY3.T-3"));
    EXPECT_EQ(ReadRawChip(*load.image, 200, 150).message, "Band File IMAGERY3.T-3 is missing in " + dir.file("P"));
}

TEST(ChipZoom, DoublesUpTo128AndHalvesDownTo1AboutTheCentre) {
    ChipZoom z;
    // At factor 1 there is nothing to zoom out of.
    EXPECT_FALSE(ZoomOut(z));
    // Factor 2 shows a 64-pixel window: 10 - 32 is clamped to 0, and 100 - 32 = 68 is clamped to
    // 128 - 64 = 64.
    ASSERT_TRUE(ZoomIn(z, 10, 100));  // centre taken at factor 1, window kept inside
    EXPECT_EQ(z.factor, 2);
    EXPECT_EQ(z.ox, 0);
    EXPECT_EQ(z.oy, 64);
    ASSERT_TRUE(ZoomIn(z, 0, 0));     // later centres are the first one
    EXPECT_EQ(z.ox, 0);
    // At factor 4 the window is 32 wide about the first centre 10,100: 10 - 16 is clamped to 0,
    // giving a y origin of 100 - 16 = 84.
    EXPECT_EQ(z.oy, 100 - 16);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ZoomIn(z, 0, 0));
    EXPECT_EQ(z.factor, 128);
    EXPECT_EQ(z.ox, 10);
    // At factor 128 the window is one pixel, the first centre itself.
    EXPECT_EQ(z.oy, 100);
    EXPECT_FALSE(ZoomIn(z, 0, 0));
    EXPECT_EQ(z.factor, 128);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(ZoomOut(z));
    EXPECT_EQ(z.factor, 1);
    // Returning to factor 1 resets the origin to 0,0.
    EXPECT_EQ(z.ox, 0);
    EXPECT_EQ(z.oy, 0);
    EXPECT_FALSE(ZoomOut(z));
}

TEST(ChipRender, RepeatsEachSourcePixelFactorTimesAndThenAppliesTheContrast) {
    ChipPlanes source{};
    // Plane 0 holds each pixel's column + 1 and plane 1 its row, so a shown value names the source
    // pixel it came from.
    for (int i = 0; i < 128 * 128; ++i) source[0][std::size_t(i)] = std::uint8_t(i % 128 + 1), source[1][std::size_t(i)] = std::uint8_t(i / 128);
    ChipZoom z;
    ZoomIn(z, 64, 64);  // window 32..95
    const ChipPlanes shown = RenderChip(source, z, Contrast::None);
    // Shown column 0 is source column 32, which holds 33; columns 0 and 1 share it at factor 2,
    // and column 2 moves on to source column 33.
    EXPECT_EQ(shown[0][0], 33);
    EXPECT_EQ(shown[0][1], 33);
    EXPECT_EQ(shown[0][2], 34);
    // Shown row 2 is source row 32 + 1 = 33.
    EXPECT_EQ(shown[1][2 * 128], 33);
    // Factor 1 with no contrast returns the source unchanged.
    EXPECT_EQ(RenderChip(source, ChipZoom{}, Contrast::None), source);
    ChipPlanes stretched = source;
    for (auto& p : stretched) StretchPlane(p);
    // Each contrast mode equals applying its plane function to each plane.
    EXPECT_EQ(RenderChip(source, ChipZoom{}, Contrast::Linear), stretched);
    ChipPlanes equalised = source;
    for (auto& p : equalised) EqualizePlane(p);
    EXPECT_EQ(RenderChip(source, ChipZoom{}, Contrast::Equal), equalised);
}

// At zoom 1 the chip's top-left corner lies at cursor 425,50, so cursor 489,114 is chip pixel
// 64,64, the centre.
TEST(AcceptPosition, MovesByTheChipPixelUnderTheCursor) {
    ChipZoom zoom2;
    // Zoom 2 with origin 32,32: cursor 552,177 is display pixel 127, which maps to 32 + 127 / 2 =
    // 95, that is 95 - 64 = +31.
    zoom2.factor = 2, zoom2.ox = 32, zoom2.oy = 32;
    const struct {
        int cursorX, cursorY;
        ChipZoom zoom;
        int dx, dy;
    } cases[] = {
        {489, 114, ChipZoom{}, 0, 0},      // zoom 1 on the centre: unchanged
        {494, 111, ChipZoom{}, 5, -3},
        {425, 50, ChipZoom{}, -64, -64},
        {489, 114, zoom2, 0, 0},           // zoom 2 with its origin
        {425, 50, zoom2, -32, -32},
        {552, 177, zoom2, 31, 31},
    };
    for (const auto& c : cases) {
        // The accepted position is the current position 1000,2000 moved by the chip pixel's offset
        // from chip centre 64.
        const ChipPoint p = AcceptPosition(1000, 2000, c.cursorX, c.cursorY, c.zoom);
        EXPECT_EQ(p.x, 1000 + c.dx) << c.cursorX;
        EXPECT_EQ(p.y, 2000 + c.dy) << c.cursorY;
    }
}
