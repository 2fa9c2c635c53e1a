/*
 * Tests how a scene TIFF is loaded for the display and for the training window. LoadDisplayBlock
 * keeps one pixel per step in both directions, reads only the rows it keeps, and scales 16-bit
 * values to 0..255 by the largest kept value. LoadFullResBlock copies a full-resolution block and
 * pads with zeros outside the scene, and FullResBox maps a box placed on the display to that
 * block. ChannelStatistics is checked for extremes, peak and clipping. Each TIFF comes from a
 * recipe whose value function is also used to compute the expected pixels.
 */
#include "classifier/core/SceneDisplay.h"
#include "classifier/core/TrainingArea.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using sky::testing::TempDir;

// Uses Buffer16 for 16 bits and Buffer8 for any other width. m_values takes the band count, so the
// reader knows how many values each pixel has.
std::unique_ptr<Buffer> BufferFor(int bits, int bands) {
    std::unique_ptr<Buffer> b = bits == 16 ? std::unique_ptr<Buffer>(new Buffer16) : std::unique_ptr<Buffer>(new Buffer8);
    b->m_values = static_cast<std::uint8_t>(bands);
    return b;
}

// The BMP block as [pixel][band].
std::vector<std::vector<unsigned short>> BmpValues(Buffer& b, std::uint64_t pixels) {
    // Starts at the BMP block's first pixel, then reads m_values values per pixel and advances, so
    // the result follows the buffer's own pixel order.
    std::vector<std::vector<unsigned short>> out;
    b.GetBufferAddressBMP();
    for (std::uint64_t i = 0; i < pixels; ++i) {
        std::vector<unsigned short> v(b.m_values);
        b.GetValBMP(v.data());
        out.push_back(v);
        b.MoveBMP();
    }
    return out;
}

// planar is the TIFF planar configuration: 1 keeps bands interleaved per pixel, 2 keeps each band
// in its own plane. tiled picks tiles over strips.
struct Layout {
    int bands, bits, planar;
    bool tiled;
};

class DisplayLoading : public ::testing::TestWithParam<Layout> {};

// Every layout: each displayed pixel holds full-resolution column x * s of row
// y * s + s - 1, and only the rows shown are read, each once.
TEST_P(DisplayLoading, TakesTheKeptRowsOnce) {
    const Layout l = GetParam();
    TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 23;
    r.rows = 17;
    r.bands = std::uint16_t(l.bands);
    r.bits = std::uint16_t(l.bits);
    r.planar = std::uint16_t(l.planar);
    r.tiled = l.tiled;
    // The values run from 1 to 250, so none is zero, all fit 8 bits, and neighbouring rows,
    // columns and bands differ.
    r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double((b * 60 + row * 11 + c * 5) % 250 + 1); };
    const std::string path = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    const std::uint8_t s = 4;
    auto buffer = BufferFor(l.bits, l.bands);
    const classifier::DisplayLoad load = classifier::LoadDisplayBlock(path, s, *buffer);
    ASSERT_TRUE(load.read);
    const classifier::DisplaySize size = classifier::DisplaySizeOf(r.cols, r.rows, s);
    // 23 columns and 17 rows at step 4 give 5 x 4 displayed pixels, because partial steps are
    // dropped.
    EXPECT_EQ(size.width, 5u);
    EXPECT_EQ(size.height, 4u);
    // One read per kept row, times the band count for separate planes: 3 bands at planar 2 read 4
    // x 3 = 12 rows.
    EXPECT_EQ(load.rowsRead, std::uint32_t(size.height * (l.planar == 2 ? l.bands : 1)));
    const auto values = BmpValues(*buffer, size.Pixels());
    std::uint32_t max = 0;
    for (std::uint32_t y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.width; ++x)
            for (int b = 0; b < l.bands; ++b)
                max = std::max<std::uint32_t>(max, std::uint32_t(r.value(b, y * s + s - 1, x * s)));
    EXPECT_EQ(load.maxValue, max);
    for (std::uint32_t y = 0; y < size.height; ++y)
        for (std::uint32_t x = 0; x < size.width; ++x)
            for (int b = 0; b < l.bands; ++b) {
                const auto raw = std::uint32_t(r.value(b, y * s + s - 1, x * s));
                // 16-bit values are scaled by integer division to 255 at the largest value, and
                // 8-bit values are kept as they are.
                const std::uint32_t expected = l.bits == 16 ? raw * 255 / max : raw;
                ASSERT_EQ(values[y * size.width + x][b], expected) << "pixel " << x << "," << y << " band " << b;
            }
}

// Covers 8 and 16 bits, 1 to 4 bands, interleaved and separate planes, and strips and tiles.
INSTANTIATE_TEST_SUITE_P(Layouts, DisplayLoading,
                         ::testing::Values(Layout{1, 8, 1, false}, Layout{2, 8, 1, false}, Layout{3, 8, 2, false},
                                           Layout{4, 16, 1, false}, Layout{3, 16, 2, false}, Layout{4, 8, 2, true},
                                           Layout{2, 16, 1, true}));

// With 1023 as the largest value, 512 * 255 / 1023 = 127 and 100 * 255 / 1023 = 24 after
// truncation. m_max keeps the raw largest value.
TEST(DisplayLoading, SixteenBitValuesScaleToTheLargest) {
    TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 4;
    r.rows = 1;
    r.bits = 16;
    const double row[4] = {1023, 512, 0, 100};
    r.value = [&row](int, std::uint32_t, std::uint32_t c) { return row[c]; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("wide.tif"), r));
    auto buffer = BufferFor(16, 1);
    const classifier::DisplayLoad load = classifier::LoadDisplayBlock(dir.file("wide.tif"), 1, *buffer);
    EXPECT_EQ(load.maxValue, 1023u);
    EXPECT_EQ(buffer->m_max, 1023u);
    const auto values = BmpValues(*buffer, 4);
    EXPECT_EQ(values[0][0], 255);
    EXPECT_EQ(values[1][0], 127);
    EXPECT_EQ(values[2][0], 0);
    EXPECT_EQ(values[3][0], 24);
}

// 1000 x 800 at step 4 gives 250 x 200, read in 200 rows. A missing file and a non-TIFF file both
// report read as false.
TEST(DisplayLoading, ARowOfDisplayAtTheSmallestSizeAndRefusals) {
    TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 1000;
    r.rows = 800;
    ASSERT_TRUE(fixture::writeTiff(dir.file("big.tif"), r));
    auto buffer = BufferFor(8, 1);
    const classifier::DisplayLoad load = classifier::LoadDisplayBlock(dir.file("big.tif"), 4, *buffer);
    const classifier::DisplaySize size = classifier::DisplaySizeOf(1000, 800, 4);
    EXPECT_EQ(size.width, 250u);
    EXPECT_EQ(size.height, 200u);
    EXPECT_EQ(load.rowsRead, 200u);
    // Displayed pixel (0, 0) shows column 0 of row 3.
    EXPECT_EQ(BmpValues(*buffer, 1)[0][0], r.value(0, 3, 0));

    auto other = BufferFor(8, 1);
    EXPECT_FALSE(classifier::LoadDisplayBlock(dir.file("missing.tif"), 4, *other).read);
    sky::testing::writeFile(dir.file("junk.tif"), "not a tiff");
    EXPECT_FALSE(classifier::LoadDisplayBlock(dir.file("junk.tif"), 4, *other).read);
}

// Value 0 is never taken as the peak, so the peak is 3, the count of 9. Clip with limit 0 raises
// the minimum to 1.
TEST(ChannelStatistics, CountsPeaksAndClips) {
    classifier::ChannelStatistics c;
    for (int i = 0; i < 50; ++i) c.Count(0);
    for (int i = 0; i < 3; ++i) c.Count(9);
    c.Count(200);
    EXPECT_EQ(c.minimum, 0u);
    EXPECT_EQ(c.maximum, 200u);
    EXPECT_EQ(c.peak, 3u);  // the count of value 0 never is the peak
    c.Clip(0);
    EXPECT_EQ(c.minimum, 1u);  // a limit of 0 becomes 1
}

// The block under the training window: its pixels in order, zeros outside the scene.
TEST(FullResBlock, CopiesTheBlockAndPadsOutsideTheScene) {
    TempDir dir;
    // Both planar layouts must give the same block.
    for (int planar : {1, 2}) {
        fixture::TiffRecipe r;
        r.cols = 10;
        r.rows = 6;
        r.bands = 2;
        r.bits = 16;
        r.planar = std::uint16_t(planar);
        r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double(b * 1000 + row * 10 + c + 1); };
        ASSERT_TRUE(fixture::writeTiff(dir.file("block.tif"), r));
        sky::testing::ScriptedUi ui;
        CGeoTiffFile file;
        file.m_path = dir.file("block.tif");
        ASSERT_TRUE(file.Open() && file.ReadHeader());
        Buffer16 buffer;
        // The block starts at column 8, row 4 and is 3 x 3, so columns 10 and row 6 lie outside
        // the 10 x 6 scene. The largest value inside is band 1 at row 5, column 9: 1000 + 50 + 9 +
        // 1 = 1060.
        const std::uint32_t max = classifier::LoadFullResBlock(classifier::RowsOf(file), buffer, 8, 4, 3, 3);
        EXPECT_EQ(max, 1000u + 5 * 10 + 9 + 1);
        buffer.GetBufferAddressFR();
        for (std::uint32_t y = 0; y < 3; ++y)
            for (std::uint32_t x = 0; x < 3; ++x) {
                unsigned short v[2];
                // Reads both bands of the current pixel, and MoveFR then advances in row order.
                buffer.GetValFRORG(v);
                buffer.MoveFR();
                const bool inside = 8 + x < 10 && 4 + y < 6;
                EXPECT_EQ(v[0], inside ? r.value(0, 4 + y, 8 + x) : 0) << "planar " << planar << " at " << x << "," << y;
                EXPECT_EQ(v[1], inside ? r.value(1, 4 + y, 8 + x) : 0);
            }
        EXPECT_EQ(buffer.m_maxFR, max);
    }
}

// The full-resolution box and the block under it, for the 450 x 400 picture of the
// training window: the box at its last place (pushed past the display's corner) has
// the scene's last row and column in its block, and at every place box and block
// cover the same cells (the same pixels at step 1).
TEST(FullResBox, BoxAndBlockCoverTheSamePixelsAndReachTheLastOnes) {
    // In 800 x 800 at step 2, the 450 x 400 block is a 225 x 200 box on a 400 x 400 display. The
    // last place is (175, 200), and its block starts at 350, 400, ending at 800.
    const struct Case {
        const char* name;
        std::uint32_t columns, rows;
        std::uint8_t step;
        classifier::DisplaySize box;  // in displayed pixels
        std::int64_t lastX, lastY;    // the box's corner at its last place
        classifier::FullResBlock last;
    } cases[] = {
        {"800 x 800 at step 2", 800, 800, 2, {225, 200}, 175, 200, {350, 400, 450, 400}},
        {"Landsat 349 x 352 at step 1", 349, 352, 1, {349, 352}, 0, 0, {0, 0, 349, 352}},
        {"200 x 200 at step 1", 200, 200, 1, {200, 200}, 0, 0, {0, 0, 200, 200}},
        {"1000 x 700 at step 1", 1000, 700, 1, {450, 400}, 550, 300, {550, 300, 450, 400}},
        // Pixels right of and below the last displayed ones (801 % 2, 613 % 2) come in.
        {"801 x 613 at step 2", 801, 613, 2, {225, 200}, 175, 106, {351, 213, 450, 400}},
        {"1201 x 613 at step 3", 1201, 613, 3, {150, 133}, 250, 71, {751, 213, 450, 400}},
        // Smaller than the picture at step 4: one place, the whole scene.
        {"201 x 150 at step 4", 201, 150, 4, {50, 37}, 0, 0, {0, 0, 201, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const classifier::FullResBox box(c.columns, c.rows, c.step);
        const classifier::DisplaySize block = box.BlockSize(450, 400);
        const classifier::DisplaySize size = box.BoxSize(block.width, block.height);
        EXPECT_EQ(size.width, c.box.width);
        EXPECT_EQ(size.height, c.box.height);
        // Pushed past the bottom right corner, and past the top left one.
        const std::int64_t x = box.PlaceX(100000, block.width), y = box.PlaceY(100000, block.height);
        EXPECT_EQ(x, c.lastX);
        EXPECT_EQ(y, c.lastY);
        EXPECT_EQ(box.PlaceX(-40, block.width), 0);
        EXPECT_EQ(box.PlaceY(-40, block.height), 0);
        const classifier::FullResBlock last = box.BlockAt(x, y, block.width, block.height);
        EXPECT_EQ(last.column, c.last.column);
        EXPECT_EQ(last.row, c.last.row);
        EXPECT_EQ(last.width, c.last.width);
        EXPECT_EQ(last.height, c.last.height);
        // The block at the last place ends exactly on the scene's last column and row.
        EXPECT_EQ(last.column + last.width, c.columns);
        EXPECT_EQ(last.row + last.height, c.rows);
        // Fits accepts the last place and rejects one step further on either axis.
        EXPECT_TRUE(box.Fits(x, y, block.width, block.height));
        EXPECT_FALSE(box.Fits(x + 1, y, block.width, block.height));
        EXPECT_FALSE(box.Fits(x, y + 1, block.width, block.height));
        // Every place on either axis: the block starts where the box's cells start and
        // ends where they end, within one displayed pixel, inside the scene.
        const std::int64_t s = c.step;
        // At each column place p, the block's start stays within one step of p * s and its end
        // within one step of the box's end, and it never passes the scene's width.
        for (std::int64_t p = 0; p <= x; ++p) {
            const classifier::FullResBlock b = box.BlockAt(p, 0, block.width, block.height);
            ASSERT_LT(std::abs(std::int64_t(b.column) - p * s), s) << "column place " << p;
            ASSERT_LT(std::abs(std::int64_t(b.column + b.width) - (p + size.width) * s), s) << "column place " << p;
            ASSERT_LE(b.column + b.width, c.columns);
        }
        // The same check for rows: start within one step of p * s, end within one step of the
        // box's lower edge, never below the scene.
        for (std::int64_t p = 0; p <= y; ++p) {
            const classifier::FullResBlock b = box.BlockAt(0, p, block.width, block.height);
            ASSERT_LT(std::abs(std::int64_t(b.row) - p * s), s) << "row place " << p;
            ASSERT_LT(std::abs(std::int64_t(b.row + b.height) - (p + size.height) * s), s) << "row place " << p;
            ASSERT_LE(b.row + b.height, c.rows);
        }
    }
}

}  // namespace
