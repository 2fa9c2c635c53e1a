// Segments of TIFF rows read by what they cover: every organisation gives the samples the
// row walker gives for the same columns, uncompressed data is read without decoding
// and damaged files are refused.
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSegments.h"
#include "raster/tests/TiffFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>


namespace {

double Value(int b, std::uint32_t r, std::uint32_t c) { return double((b * 41 + r * 13 + c * 7 + (r * c) % 5) % 250); }

struct Layout {
    const char* name;
    fixture::TiffRecipe recipe;
    bool cheap;  // read straight from the file's bytes
};

std::vector<Layout> Layouts() {
    auto make = [](std::uint16_t bits, std::uint16_t format, std::uint16_t bands) {
        fixture::TiffRecipe r;
        r.cols = 300, r.rows = 90, r.bands = bands, r.bits = bits, r.format = format;
        r.value = Value;
        return r;
    };
    std::vector<Layout> l;
    l.push_back({"8-bit strips", make(8, SAMPLEFORMAT_UINT, 3), true});
    l.back().recipe.rowsPerStrip = 7;
    l.push_back({"16-bit tiles, big-endian", make(16, SAMPLEFORMAT_UINT, 2), true});
    l.back().recipe.tiled = true, l.back().recipe.bigEndian = true;
    l.push_back({"float planes", make(32, SAMPLEFORMAT_IEEEFP, 3), true});
    l.back().recipe.planar = PLANARCONFIG_SEPARATE, l.back().recipe.rowsPerStrip = 11;
    l.push_back({"float tiles, big-endian planes", make(32, SAMPLEFORMAT_IEEEFP, 2), true});
    l.back().recipe.tiled = true, l.back().recipe.bigEndian = true, l.back().recipe.planar = PLANARCONFIG_SEPARATE;
    l.push_back({"deflate strips", make(8, SAMPLEFORMAT_UINT, 3), false});
    l.back().recipe.compression = COMPRESSION_ADOBE_DEFLATE, l.back().recipe.rowsPerStrip = 6;
    l.push_back({"deflate tiles, 16-bit", make(16, SAMPLEFORMAT_UINT, 2), false});
    l.back().recipe.compression = COMPRESSION_ADOBE_DEFLATE, l.back().recipe.tiled = true;
    l.push_back({"one LZW strip", make(8, SAMPLEFORMAT_UINT, 1), false});
    l.back().recipe.compression = COMPRESSION_LZW, l.back().recipe.rowsPerStrip = 90;
    return l;
}

// The row walker's samples of a row and plane.
std::vector<std::uint8_t> WalkedRow(TIFF* tif, const raster::TiffLayout& layout, std::uint32_t row, int plane) {
    std::vector<std::uint8_t> out;
    raster::VisitTiffRows(
        tif, layout, [row](std::uint32_t r) { return r == row; },
        [&](int p, std::uint32_t, const std::uint8_t* samples) {
            if (p == plane) out.assign(samples, samples + layout.SamplesPerRow() * raster::BytesOf(*layout.kind));
            return true;
        },
        true);
    return out;
}

}  // namespace

TEST(TiffSegments, EveryOrganisationGivesTheWalkersSamples) {
    sky::testing::TempDir dir;
    struct Segment {
        std::uint32_t row, x, width;
    };
    // Across strip and tile borders, in no order, and rows visited again.
    const Segment segments[] = {{0, 0, 300}, {89, 299, 1}, {45, 10, 37}, {17, 15, 17}, {3, 250, 50},
                          {60, 0, 16}, {17, 16, 200}, {88, 120, 64}, {5, 31, 2}};
    for (const Layout& l : Layouts()) {
            const std::string path = dir.file("in.tif");
            ASSERT_TRUE(fixture::writeTiff(path, l.recipe)) << l.name;
            raster::TiffPtr walked = raster::OpenTiff(path, "r"), read = raster::OpenTiff(path, "r");
            const raster::TiffLayout layout = raster::TiffLayout::Read(read.get());
            raster::CTiffSegmentReader reader(read.get(), layout);
            ASSERT_TRUE(reader.Usable()) << l.name;
            EXPECT_EQ(reader.SegmentsCheap(), l.cheap) << l.name;
            const std::size_t pixelBytes =
                std::size_t(raster::BytesOf(*layout.kind)) * (layout.Separate() ? 1 : layout.bands);
            for (int plane = 0; plane < layout.Planes(); ++plane)
                for (const Segment& p : segments) {
                    std::vector<std::uint8_t> got(p.width * pixelBytes, 0xEE);
                    ASSERT_TRUE(reader.Read(p.row, p.x, p.width, plane, got.data())) << l.name << " row " << p.row;
                    const auto row = WalkedRow(walked.get(), layout, p.row, plane);
                    const std::vector<std::uint8_t> want(row.begin() + p.x * pixelBytes,
                                                         row.begin() + (p.x + p.width) * pixelBytes);
                    EXPECT_EQ(got, want) << l.name << " plane " << plane << " row " << p.row
                                         << " x " << p.x;
                }
        }
}

// Windows of many rows read at once give, row by row, what each row read alone gives,
// and leave the bytes between the rows they fill alone: rows of one strip or tile
// together, windows across strip and tile borders, spans split where they grow long,
// rows read one by one where a page or more lies between them.
TEST(TiffSegments, RowsReadTogetherAreTheRowsReadAlone) {
    sky::testing::TempDir dir;
    std::vector<Layout> layouts = Layouts();
    layouts.push_back({"16-bit pixels, one strip", layouts[0].recipe, true});
    layouts.back().recipe.bits = 16, layouts.back().recipe.rowsPerStrip = 90;
    layouts.push_back({"float pixels of 4 bands, rows of 9600 bytes", layouts[0].recipe, true});
    layouts.back().recipe.bits = 32, layouts.back().recipe.format = SAMPLEFORMAT_IEEEFP, layouts.back().recipe.bands = 4;
    layouts.back().recipe.cols = 600, layouts.back().recipe.rowsPerStrip = 20;
    struct Window {
        std::uint32_t row, lines, x, width;
    };
    const Window windows[] = {{0, 90, 0, 300}, {5, 30, 10, 37}, {17, 40, 250, 50}, {88, 2, 120, 64},
                              {3, 1, 31, 2},   {40, 50, 1, 1},  {0, 90, 280, 20}, {31, 33, 16, 16}};
    constexpr std::size_t kPad = 5;  // bytes after each row the reader must not touch
    for (const Layout& l : layouts) {
        const std::string path = dir.file("in.tif");
        ASSERT_TRUE(fixture::writeTiff(path, l.recipe)) << l.name;
        raster::TiffPtr alone = raster::OpenTiff(path, "r"), together = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(together.get());
        raster::CTiffSegmentReader one(alone.get(), layout), many(together.get(), layout);
        ASSERT_TRUE(many.Usable()) << l.name;
        const std::size_t pixelBytes = std::size_t(raster::BytesOf(*layout.kind)) * (layout.Separate() ? 1 : layout.bands);
        for (int plane = 0; plane < layout.Planes(); ++plane)
            for (const Window& w : windows) {
                const std::size_t bytes = w.width * pixelBytes, stride = bytes + kPad;
                std::vector<std::uint8_t> got(stride * w.lines, 0xEE), want(got.size(), 0xEE);
                ASSERT_TRUE(many.ReadRows(w.row, w.lines, w.x, w.width, plane, got.data(), stride))
                    << l.name << " row " << w.row << " x " << w.x;
                for (std::uint32_t k = 0; k < w.lines; ++k)
                    ASSERT_TRUE(one.Read(w.row + k, w.x, w.width, plane, want.data() + k * stride)) << l.name;
                EXPECT_EQ(got, want) << l.name << " plane " << plane << " row " << w.row << " lines " << w.lines
                                     << " x " << w.x << " width " << w.width;
            }
        std::vector<std::uint8_t> out(11 * pixelBytes);
        EXPECT_FALSE(many.ReadRows(80, 11, 0, 1, 0, out.data(), pixelBytes)) << l.name;  // past the last row
    }
}

TEST(TiffSegments, RefusesPartsOutsideTheImageAndStripsCutShort) {
    sky::testing::TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 40, r.rows = 30, r.rowsPerStrip = 10;
    r.value = Value;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(path, r));
    std::uint8_t out[64] = {};
    {
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        raster::CTiffSegmentReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
        EXPECT_TRUE(reader.Read(29, 0, 40, 0, out));
        EXPECT_FALSE(reader.Read(30, 0, 1, 0, out));  // past the last row
        EXPECT_FALSE(reader.Read(0, 39, 2, 0, out));  // past the last column
        EXPECT_FALSE(reader.Read(0, 0, 1, 1, out));   // no second plane
    }
    // The last strip holds 100 of its 400 bytes: its rows past them cannot be read,
    // the others still can.
    const std::string cut = dir.file("cut.tif");
    {
        TIFF* t = XTIFFOpen(cut.c_str(), "w");
        fixture::setTags(t, r);
        std::vector<std::uint8_t> strip(400, 7);
        TIFFWriteRawStrip(t, 0, strip.data(), 400);
        TIFFWriteRawStrip(t, 1, strip.data(), 400);
        TIFFWriteRawStrip(t, 2, strip.data(), 100);
        XTIFFClose(t);
    }
    raster::TiffPtr tif = raster::OpenTiff(cut, "r");
    ASSERT_TRUE(tif);
    raster::CTiffSegmentReader reader(tif.get(), raster::TiffLayout::Read(tif.get()));
    EXPECT_TRUE(reader.Read(19, 0, 40, 0, out));
    EXPECT_TRUE(reader.Read(22, 0, 20, 0, out));   // within the 100 bytes kept
    EXPECT_EQ(out[5], 7);
    EXPECT_FALSE(reader.Read(29, 0, 40, 0, out));  // beyond them
    // Rows read together: those within the kept bytes as alone, a window reaching past
    // them refused.
    std::uint8_t rows[8 * 20] = {};
    EXPECT_TRUE(reader.ReadRows(15, 8, 0, 20, 0, rows, 20));
    EXPECT_EQ(rows[7 * 20 + 19], 7);
    EXPECT_TRUE(reader.ReadRows(20, 2, 20, 20, 0, rows, 20));
    EXPECT_FALSE(reader.ReadRows(20, 4, 0, 20, 0, rows, 20));
    EXPECT_FALSE(reader.ReadRows(20, 3, 20, 20, 0, rows, 20));  // rows 20 and 21 hold these, row 22 not
}
