#include "TiffFixture.h"

#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include <gtest/gtest.h>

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

}  // namespace
