// The wind-speed file an ancillary file names: its grid, its end and where it is found.
#include "importers/oceancolour/WindFile.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace oceancolour;
using sky::testing::TempDir;
using sky::testing::writeFile;

// Checks the wind-speed reader. ParseWindSpeedFile turns records of three numbers into a WindGrid
// of speeds addressed by row and column, counting every record read even when it lands outside the
// grid. ReadWindSpeedFile looks a named file up directly under a wind directory.
TEST(WindSpeedFile, FillsTheGridAndSkipsRecordsOutsideIt) {
    const WindGrid grid = ParseWindSpeedFile("30.5 40.5 7.5\n"    // row 1, column 1
                                             "31.5 40.0 1.25\n"   // row 0, column 0
                                             "-168.0 239.0 2\n"   // row 199, column 199 (last cell)
                                             "31.6 45.0 9\n"       // row -1: outside
                                             "20.0 240.0 9\n"      // column 200: outside
                                             "nan 45.0 9\n");
    // All six records are counted, including the two off-grid ones and the nan one, though only
    // three are stored.
    EXPECT_EQ(grid.records, 6);
    EXPECT_EQ(grid.At(1, 1), 7.5);
    EXPECT_EQ(grid.At(0, 0), 1.25);
    EXPECT_EQ(grid.At(199, 199), 2.0);
    double sum = 0;
    for (double v : grid.speeds) sum += v;
    // 7.5 + 1.25 + 2 = 10.75, so none of the other three records left a value anywhere in the
    // grid.
    EXPECT_EQ(sum, 10.75);
}

TEST(WindSpeedFile, StopsAtTheFirstRecordThatDoesNotScanAndAfter500) {
    // Parsing stops at the first record that does not scan, whether it holds an x or is cut off,
    // keeping only the records before it.
    EXPECT_EQ(ParseWindSpeedFile("30 41 2\n30 42 x\n30 43 4\n").records, 1);
    EXPECT_EQ(ParseWindSpeedFile("30 41 2\n30 42").records, 1);
    // At most 500 records are read: 520 give 500, 3 give 3.
    EXPECT_EQ(ParseWindSpeedFile(fixture::WindSpeedText(520)).records, 500);
    EXPECT_EQ(ParseWindSpeedFile(fixture::WindSpeedText(3)).records, 3);
}

TEST(WindSpeedFile, IsFoundOnlyUnderAWindFileName) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "wind");
    writeFile(dir.file("wind/wspjan"), fixture::WindSpeedText(10));
    writeFile(dir.file("outside"), fixture::WindSpeedText(10));
    const std::string wind = dir.file("wind");
    EXPECT_TRUE(ReadWindSpeedFile(wind, "wspjan"));
    EXPECT_FALSE(ReadWindSpeedFile(wind, "wspfeb"));
    // A name that climbs out with .. is refused even though the target exists. So are a missing
    // month file, the wind directory named as its own file, and a subdirectory.
    EXPECT_FALSE(ReadWindSpeedFile(wind, "../outside"));
    EXPECT_FALSE(ReadWindSpeedFile(dir.path().string(), "wind"));
    std::filesystem::create_directory(dir.path() / "wind" / "wspdir");
    EXPECT_FALSE(ReadWindSpeedFile(wind, "wspdir"));
}

}  // namespace
