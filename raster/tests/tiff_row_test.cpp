#include "TiffBytes.h"
#include "TiffFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Rows asked for bottom to top come out with each pixel's samples together, whatever
// the file's organisation.
TEST(TiffRowInAnyOrder, EveryLayoutBottomToTop) {
    sky::testing::TempDir dir;
    for (const fixture::Layout& l : fixture::kLayouts) {
        fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
        fixture::applyLayout(s, l);
        s.cols = 37;
        s.rows = 21;
        s.bands = 3;
        const std::string path = dir.file("image.tif");
        ASSERT_TRUE(fixture::writeTiff(path, s)) << l.name;
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        std::vector<std::uint8_t> row(std::size_t(s.cols) * s.bands * 2);
        for (std::uint32_t r = s.rows; r-- > 0;) {
            ASSERT_TRUE(raster::ReadTiffRow(tif.get(), layout, r, row.data())) << l.name << " row " << r;
            for (std::uint32_t c = 0; c < s.cols; ++c)
                for (int b = 0; b < s.bands; ++b)
                    ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c * s.bands + b), s.value(b, r, c))
                        << l.name << " row " << r << " column " << c << " band " << b;
        }
        EXPECT_FALSE(raster::ReadTiffRow(tif.get(), layout, s.rows, row.data())) << l.name;
    }
}

TEST(TiffSizeCheck, DecodedImageAgainstTheFile) {
    raster::TiffLayout l;
    l.cols = 1000;
    l.rows = 1000;
    l.bands = 2;
    l.kind = raster::SampleKind::UInt16;  // 4 MB decoded
    struct Case {
        std::uint64_t fileBytes;
        bool fits;
    };
    for (Case c : {Case{1024, true}, Case{976, false}, Case{0, false}, Case{4000000, true}})
        EXPECT_EQ(raster::FitsFileSize(l, c.fileBytes), c.fits) << c.fileBytes;
    l.cols = 4000000000u;  // rows of 16 GB claimed by a small file
    EXPECT_FALSE(raster::FitsFileSize(l, 1u << 20));
    l.kind.reset();
    EXPECT_FALSE(raster::FitsFileSize(l, 1u << 30));
}

// Rows of one plane at a time, asked for as a program asks for them: planes taking
// turns row by row, then bottom to top, then at random; every layout gives what
// libtiff itself reads.
TEST(TiffPlaneRows, AnyPlaneAndRowInAnyOrderInEveryLayout) {
    sky::testing::TempDir dir;
    for (const fixture::Layout& l : fixture::kLayouts)
        for (bool ownHandles : {false, true}) {
            SCOPED_TRACE(::testing::Message() << l.name << (ownHandles ? ", a handle a plane" : ", one handle"));
            fixture::TiffRecipe s = fixture::recipeOf(fixture::kKinds[2]);  // u16
            fixture::applyLayout(s, l);
            s.cols = 37;
            s.rows = 21;
            s.bands = 3;
            const std::string path = dir.file("image.tif");
            ASSERT_TRUE(fixture::writeTiff(path, s));
            raster::TiffPtr tif = raster::OpenTiff(path, "r");
            raster::CTiffPlaneRows rows(tif.get(), ownHandles ? path : std::string());
            ASSERT_TRUE(rows.Usable());
            const int planes = rows.Layout().Planes();
            const int perRow = planes == 1 ? s.bands : 1;
            ASSERT_EQ(rows.RowBytes(), std::size_t(s.cols) * perRow * 2);
            std::vector<std::uint8_t> row(rows.RowBytes());
            auto check = [&](int p, std::uint32_t r) {
                ASSERT_TRUE(rows.Read(p, r, row.data())) << "plane " << p << " row " << r;
                for (std::uint32_t c = 0; c < s.cols; ++c)
                    for (int k = 0; k < perRow; ++k)
                        ASSERT_EQ(raster::LoadSample<std::uint16_t>(row.data(), c * perRow + k),
                                  s.value(planes == 1 ? k : p, r, c))
                            << "plane " << p << " row " << r << " column " << c;
            };
            for (std::uint32_t r = 0; r < s.rows; ++r)
                for (int p = 0; p < planes; ++p) check(p, r);
            for (std::uint32_t r = s.rows; r-- > 0;) check(planes - 1, r);
            std::mt19937 random(7);
            for (int i = 0; i < 60; ++i) check(int(random() % planes), random() % s.rows);
            EXPECT_FALSE(rows.Read(0, s.rows, row.data()));
            EXPECT_FALSE(rows.Read(planes, 0, row.data()));
        }
}

// The tags of a few hundred bytes claim tiles or rows no file of that size can hold:
// nothing is allocated for them and nothing is read.
TEST(TiffPlaneRows, RefusesWhatTheFileCannotBack) {
    sky::testing::TempDir dir;
    struct Case {
        const char* name;
        std::vector<fixture::TiffEntry> entries;
    };
    const Case cases[] = {
        {"37 x 7 in tiles of 65536 x 16384",
         {{256, 4, {37}}, {257, 4, {7}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}}, {284, 3, {1}},
          {322, 4, {65536}}, {323, 4, {16384}}, {324, 4, {0}}, {325, 4, {64}}}},
        {"one row of 100,000,000 pixels",
         {{256, 4, {100000000}}, {257, 4, {2}}, {258, 3, {8}}, {259, 3, {1}}, {262, 3, {1}}, {277, 3, {1}},
          {273, 4, {0, 0}}, {278, 4, {1}}, {279, 4, {64, 64}}}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("claims.tif");
        sky::testing::writeFile(path, fixture::BuildTiff(c.entries, std::string(64, '\x11')));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif) << c.name;
        raster::CTiffPlaneRows rows(tif.get(), path);
        EXPECT_FALSE(rows.Usable()) << c.name;
        std::uint8_t row[64] = {};
        EXPECT_FALSE(rows.Read(0, 0, row)) << c.name;
    }
}

// A file cut short: the rows whose strips or tiles lie beyond its end are found from
// the directory alone, and reading them fails with zeros instead of old samples.
TEST(TiffPlaneRows, AFileCutShortTellsItsFirstMissingRow) {
    sky::testing::TempDir dir;
    struct Case {
        const char* name;
        fixture::PlainImage image;
        std::size_t keptData;  // bytes of image data left
        std::optional<std::uint32_t> firstMissing;
    };
    fixture::PlainImage strips;  // 20 x 12, one row a strip: 20 bytes a row
    fixture::PlainImage fourRows = strips;
    fourRows.rowsPerStrip = 4;
    fourRows.bits = 16;  // 160 bytes a strip
    fixture::PlainImage tiles = strips;
    tiles.tileSize = 16;  // 2 x 1 tiles of 256 bytes
    const Case cases[] = {
        {"whole", strips, 240, std::nullopt},
        {"rows of 1, cut in row 7", strips, 150, 7u},
        {"rows of 4, cut in the second strip", fourRows, 200, 4u},
        {"tiles, the second tile cut", tiles, 300, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = fixture::BuildPlainTiff(c.image);
        const std::size_t dataBytes = std::size_t(c.image.cols) * c.image.rows * c.image.bits / 8;
        const std::size_t padded = c.image.tileSize ? 2 * 256 : dataBytes;
        const std::string path = dir.file("cut.tif");
        sky::testing::writeFile(path, whole.substr(0, whole.size() - padded + c.keptData));
        raster::TiffPtr tif = raster::OpenTiff(path, "r");
        ASSERT_TRUE(tif);
        const raster::TiffLayout layout = raster::TiffLayout::Read(tif.get());
        EXPECT_EQ(raster::FirstMissingRow(tif.get(), layout), c.firstMissing);
        raster::CTiffPlaneRows rows(tif.get(), path);
        ASSERT_TRUE(rows.Usable());
        std::vector<std::uint8_t> row(rows.RowBytes(), 0xEE);
        const std::uint32_t good = c.firstMissing.value_or(c.image.rows);
        for (std::uint32_t r = 0; r < good; ++r) {
            ASSERT_TRUE(rows.Read(0, r, row.data())) << "row " << r;
            EXPECT_EQ(row[3], fixture::PlainImage::Sample(0, r, c.image.bits == 16 ? 1 : 3, 8) & 0xFF) << "row " << r;
        }
        for (std::uint32_t r = good; r < c.image.rows; ++r) {
            std::fill(row.begin(), row.end(), 0xEE);
            EXPECT_FALSE(rows.Read(0, r, row.data())) << "row " << r;
            if (!c.image.tileSize) EXPECT_EQ(row, std::vector<std::uint8_t>(rows.RowBytes(), 0)) << "row " << r;
        }
    }
}

}  // namespace
