// The rows of named planes read ahead on threads: every layout served as the raster
// core reads it, by one reader or by several sharing runs of strips or columns of
// tiles; the first row that cannot be read, whichever reader meets it first; a file no
// longer the one opened; and an end while readers wait for room.
#include "tools/chromix/PlaneStreams.h"
#include "tools/chromix/tests/ChromixFixture.h"

#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"

#include "platform/testing/TempDir.h"
#include "platform/testing/Watchdog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using chromix::CPlaneStreams;
using fixture::TiffRecipe;

constexpr std::uint32_t kCols = 100, kRows = 50;

TiffRecipe Recipe(const fixture::Layout& layout) {
    TiffRecipe s = fixture::BandRecipe(3, 16, layout.planar, kCols, kRows,
                                       [](int b, std::uint32_t r, std::uint32_t c) { return b * 5000 + r * 41 + c; });
    fixture::applyLayout(s, layout);
    return s;
}

// Every row of the plane as the raster core reads it through a handle of its own.
std::vector<std::vector<std::uint8_t>> CoreRows(const std::string& path, int plane) {
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows reader(tif.get());
    std::vector<std::vector<std::uint8_t>> rows(kRows, std::vector<std::uint8_t>(reader.RowBytes()));
    for (std::uint32_t r = 0; r < kRows; ++r) EXPECT_TRUE(reader.Read(plane, r, rows[r].data()));
    return rows;
}

// Small runs, so that the rings fill and the readers wait: three rows a run for one
// reader; five rows of a band, or one row of three bands, a run for three readers
// taking turns, for any plane of strips however small.
constexpr chromix::RowSharing kOneReader{kCols * 2 * 3, UINT64_MAX, 1};
constexpr chromix::RowSharing kThreeReaders{kCols * 2 * 5, 1, 3};

// Why row `row` of the plane cannot be read, as the raster core says it, read in turn.
std::string CoreFailure(const std::string& path, int plane, std::uint32_t row) {
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    raster::CTiffPlaneRows reader(tif.get());
    std::vector<std::uint8_t> samples(reader.RowBytes());
    for (std::uint32_t r = 0; r < row; ++r) reader.Read(plane, r, samples.data());
    const unsigned errors = raster::TiffErrorCount();
    EXPECT_FALSE(reader.Read(plane, row, samples.data()));
    return raster::TiffFailureReason(path, errors);
}

TEST(PlaneStreams, ServeEveryRowAsTheCoreReadsIt) {
    sky::testing::TempDir dir;
    std::vector<fixture::Layout> layouts(std::begin(fixture::kLayouts), std::end(fixture::kLayouts));
    layouts.push_back({"strips/deflate/5 rows", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 5});
    layouts.push_back({"tiles/deflate/separate", true, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 0});
    for (const fixture::Layout& layout : layouts)
        for (const bool threeReaders : {false, true}) {
            SCOPED_TRACE(std::string(layout.name) + (threeReaders ? ", three readers" : ", one reader"));
            const std::string path = dir.file("in.tif");
            ASSERT_TRUE(fixture::writeTiff(path, Recipe(layout)));
            // Planes out of order, the last one twice.
            const std::vector<int> planes = layout.planar == PLANARCONFIG_SEPARATE ? std::vector<int>{2, 0, 2}
                                                                                   : std::vector<int>{0};
            const std::size_t rowBytes = CoreRows(path, 0)[0].size();
            CPlaneStreams streams(threeReaders ? kThreeReaders : kOneReader);
            for (const int p : planes) streams.Add(path, p, kRows, rowBytes);
            streams.Start();
            ASSERT_EQ(streams.Count(), planes.size());
            // Tiles of 32 columns, four across; uncompressed ones are read in place.
            const bool shared = threeReaders && (!layout.tiled || layout.compression != COMPRESSION_NONE);
            for (std::size_t i = 0; i < planes.size(); ++i) EXPECT_EQ(streams.Readers(i), shared ? 3u : 1u);
            std::vector<std::vector<std::vector<std::uint8_t>>> expected;
            for (const int p : planes) expected.push_back(CoreRows(path, p));
            for (std::uint32_t r = 0; r < kRows; ++r) {
                for (std::size_t i = 0; i < planes.size(); ++i) {
                    const std::uint8_t* row = streams.Row(i, r);
                    ASSERT_TRUE(row) << "row " << r << ": " << streams.Failure(i);
                    ASSERT_EQ(std::memcmp(row, expected[i][r].data(), rowBytes), 0) << "row " << r << " plane " << planes[i];
                }
                streams.Release(r);
            }
        }
}

// Two blocks of band 2 do not decode; the reader of the later one may meet it first.
// Rows before the first are served; from it on none is.
TEST(PlaneStreams, StopAtTheFirstRowThatCannotBeRead) {
    struct Case {
        fixture::Layout layout;
        std::uint32_t damaged[2];  // strips or tiles of band 2
        std::uint32_t firstRow;
    } cases[] = {
        // Strips 4 and 8 of 10: rows 20 to 24 and 40 to 44.
        {{"strips/deflate", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 5}, {10 + 4, 10 + 8}, 20},
        // Tiles 4 across and 4 down: the third of the second row and the first of the third.
        {{"tiles/deflate", true, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 0}, {16 + 6, 16 + 8}, 16},
    };
    sky::testing::TempDir dir;
    const std::string path = dir.file("in.tif");
    for (const Case& c : cases) {
        ASSERT_TRUE(fixture::writeTiff(path, Recipe(c.layout)));
        for (const std::uint32_t strile : c.damaged) ASSERT_TRUE(fixture::DamageStrile(path, strile));
        const std::string expected = CoreFailure(path, 1, c.firstRow);
        EXPECT_NE(expected, "");
        for (const bool threeReaders : {false, true}) {
            SCOPED_TRACE(std::string(c.layout.name) + (threeReaders ? ", three readers" : ", one reader"));
            CPlaneStreams streams(threeReaders ? kThreeReaders : kOneReader);
            streams.Add(path, 0, kRows, kCols * 2);
            streams.Add(path, 1, kRows, kCols * 2);
            streams.Start();
            for (std::uint32_t r = 0; r < c.firstRow; ++r) {
                ASSERT_TRUE(streams.Row(0, r) && streams.Row(1, r)) << r;
                streams.Release(r);
            }
            EXPECT_TRUE(streams.Row(0, c.firstRow));
            EXPECT_FALSE(streams.Row(1, c.firstRow));
            EXPECT_EQ(streams.Failure(1), expected);
            EXPECT_FALSE(streams.Row(1, c.firstRow + 1));
            EXPECT_EQ(streams.Failure(0), "");
        }
    }
}

TEST(PlaneStreams, AFileNoLongerTheOneOpenedFailsAtItsFirstRow) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(path, Recipe(fixture::kLayouts[1])));
    CPlaneStreams streams;
    streams.Add(path, 0, kRows + 1, kCols * 2);      // it had a row more
    streams.Add(path, 3, kRows, kCols * 2);          // and a band more
    streams.Add(dir.file("gone.tif"), 0, kRows, kCols * 2);
    streams.Start();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(streams.Row(i, 0)) << i;
    EXPECT_EQ(streams.Failure(0), "it is no longer the file that was opened");
    EXPECT_EQ(streams.Failure(1), "it is no longer the file that was opened");
    EXPECT_EQ(streams.Failure(2), "it can no longer be opened");
}

// A run that stops early (a row of another input failed, the disk filled up) ends
// the readers that wait for the rows it will never use.
TEST(PlaneStreams, EndWhileTheirReadersWaitForRoom) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("in.tif");
    TiffRecipe s = Recipe(fixture::kLayouts[2]);
    s.rows = 2000;
    ASSERT_TRUE(fixture::writeTiff(path, s));
    sky::testing::Watchdog dog("ending the readers");
    for (const bool threeReaders : {false, true}) {
        CPlaneStreams streams(threeReaders ? kThreeReaders : kOneReader);
        streams.Add(path, 1, s.rows, kCols * 2);
        streams.Start();
        ASSERT_TRUE(streams.Row(0, 0));
        streams.Release(0);
    }
}

}  // namespace
