// The rows of named planes read ahead on threads: every layout served as the raster
// core reads it, one reader or several taking turns by runs of strips; the first row
// that cannot be read, whichever reader meets it first; a file no longer the one
// opened; and an end while readers wait for room.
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

constexpr std::uint32_t kCols = 37, kRows = 50;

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
    fixture::Layout deflate5{"strips/deflate/5 rows", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 5};
    std::vector<fixture::Layout> layouts(std::begin(fixture::kLayouts), std::end(fixture::kLayouts));
    layouts.push_back(deflate5);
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
            for (std::size_t i = 0; i < planes.size(); ++i)
                EXPECT_EQ(streams.Readers(i), threeReaders && !layout.tiled ? 3u : 1u);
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

// Rows 20 to 24 and 40 to 44 of band 2 do not decode; the reader of the later strip may
// meet it first. Rows before the first are served; from it on none is.
TEST(PlaneStreams, StopAtTheFirstRowThatCannotBeRead) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("in.tif");
    ASSERT_TRUE(fixture::writeTiff(
        path, Recipe({"strips/deflate", false, PLANARCONFIG_SEPARATE, COMPRESSION_ADOBE_DEFLATE, 5})));
    constexpr std::uint32_t kStripsPerPlane = kRows / 5;
    ASSERT_TRUE(fixture::DamageStrile(path, kStripsPerPlane + 4));
    ASSERT_TRUE(fixture::DamageStrile(path, kStripsPerPlane + 8));
    for (const bool threeReaders : {false, true}) {
        SCOPED_TRACE(threeReaders ? "three readers" : "one reader");
        CPlaneStreams streams(threeReaders ? kThreeReaders : kOneReader);
        streams.Add(path, 0, kRows, kCols * 2);
        streams.Add(path, 1, kRows, kCols * 2);
        streams.Start();
        for (std::uint32_t r = 0; r < 20; ++r) {
            ASSERT_TRUE(streams.Row(0, r) && streams.Row(1, r)) << r;
            streams.Release(r);
        }
        EXPECT_TRUE(streams.Row(0, 20));
        EXPECT_FALSE(streams.Row(1, 20));
        EXPECT_EQ(streams.Failure(1), CoreFailure(path, 1, 20));
        EXPECT_NE(streams.Failure(1), "");
        EXPECT_FALSE(streams.Row(1, 21));
        EXPECT_EQ(streams.Failure(0), "");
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
