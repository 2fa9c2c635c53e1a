// The ancillary ".INP" file read back and found beside an image in any letter case.
#include "raster/core/AncillaryFile.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace oceancolour;
using sky::testing::TempDir;
using sky::testing::writeFile;

// The seventeen lines of an ancillary file, in the order the first test reads them back: four
// longitude,latitude corners, four solar zeniths, the tilt, two sensor zeniths, rows, columns, the
// regression range, the logarithm flag, the wind-speed file name and the day. Numbers carry six
// decimals, so formatting the parsed file gives these exact bytes again.
constexpr const char* kInp =
    "70.750000,17.500000\n73.500000,17.250000\n71.000000,13.750000\n73.750000,13.500000\n"
    "30.000000\n31.500000\n34.000000\n35.500000\n10.000000\n41.500000\n14.500000\n"
    "4\n6\n2,3\n1\nwspjan\n5\n";

TEST(AncillaryFile, ReadsWhatIsWritten) {
    const AncillaryParse p = ParseAncillaryFile(kInp);
    ASSERT_TRUE(p.file) << p.error;
    const OceanAncillaryFile& a = *p.file;
    EXPECT_EQ(a.cornerLon, (std::array<double, 4>{70.75, 73.5, 71.0, 73.75}));
    EXPECT_EQ(a.cornerLat, (std::array<double, 4>{17.5, 17.25, 13.75, 13.5}));
    EXPECT_EQ(a.solarZenith, (std::array<double, 4>{30.0, 31.5, 34.0, 35.5}));
    EXPECT_EQ(a.tilt, 10.0);
    EXPECT_EQ(a.sensorZenith, (std::array<double, 2>{41.5, 14.5}));
    EXPECT_EQ(a.rows, 4);
    EXPECT_EQ(a.columns, 6);
    EXPECT_EQ(a.regressionFirst, 2);
    EXPECT_EQ(a.regressionLast, 3);
    EXPECT_EQ(a.logarithmFlag, 1);
    EXPECT_EQ(a.windFileName, "wspjan");
    EXPECT_EQ(a.day, 5);
    EXPECT_EQ(FormatAncillaryFile(a), kInp);
}

TEST(AncillaryFile, ReadsLinesAsScanfWould) {
    // Carriage returns of a file made on Windows, blanks before numbers, text after them.
    std::string text = kInp;
    // Inserting "\r" moves the newline to at + 1, so the search resumes at at + 2, just past it;
    // stepping by one would find the same newline again and again.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    // The first 19 characters are the whole first pair "70.750000,17.500000"; the new pair has a
    // leading blank, a plus sign and trailing text, and must still parse to 70.75 and 17.5.
    text.replace(0, 19, " +70.75,17.5 east");
    // 1,3 puts the first value at the lower bound of the accepted range.
    text.replace(text.find("2,3"), 3, "1,3");
    const AncillaryParse p = ParseAncillaryFile(text);
    ASSERT_TRUE(p.file) << p.error;
    EXPECT_EQ(p.file->cornerLon[0], 70.75);
    EXPECT_EQ(p.file->cornerLat[0], 17.5);
    EXPECT_EQ(p.file->regressionFirst, 1);
    EXPECT_EQ(p.file->windFileName, "wspjan");
}

TEST(AncillaryFile, RefusesBrokenLines) {
    struct Case {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"70.750000,17.500000", "70.750000 17.500000", "line 1 holds no longitude,latitude"},
        {"35.500000", "north", "line 8 holds no angle"},
        {"\n4\n6\n", "\n0\n6\n", "line 12 holds no number of rows"},
        {"\n4\n6\n", "\n4\nsix\n", "line 13 holds no number of columns"},
        {"2,3", "3,3", "line 14 holds no regression range within 1,3"},
        {"2,3", "0,2", "line 14 holds no regression range within 1,3"},
        {"2,3", "2,4", "line 14 holds no regression range within 1,3"},
        {"wspjan", "../../etc/passwd", "line 16 holds no wind-speed file name (wsp and at most three small letters)"},
        {"wspjan", "wspJAN", "line 16 holds no wind-speed file name (wsp and at most three small letters)"},
        {"\n5\n", "\n", "line 17 is missing"},
        {"\n5\n", "\nfifth\n", "line 17 holds no day"},
    };
    for (const Case& c : cases) {
        std::string text = kInp;
        // Each case edits one line of the good text, so the error must name exactly that line;
        // rfind takes the last occurrence of the pattern.
        const std::size_t at = text.rfind(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, std::string(c.from).size(), c.to);
        const AncillaryParse p = ParseAncillaryFile(text);
        EXPECT_FALSE(p.file) << c.to;
        EXPECT_EQ(p.error, c.error) << c.to;
    }
}

TEST(AncillaryFile, WindFileNames) {
    // A wind file name is "wsp" followed by up to three lower-case letters; a fourth letter,
    // capitals, digits, slashes or blanks refuse it.
    for (const char* good : {"wsp", "wspjan", "wspde", "wspx"}) EXPECT_TRUE(IsWindFileName(good)) << good;
    for (const char* bad : {"", "ws", "wspjanu", "wspJan", "wsp/..", "../wsp", "wsp1", "WSPJAN", "wsp jan"})
        EXPECT_FALSE(IsWindFileName(bad)) << bad;
}

TEST(AncillaryFile, IsFoundBesideTheImageInAnyLetterCase) {
    struct Case {
        const char* image;
        const char* present;  // nullptr: none
        const char* found;
    } cases[] = {
        {"W6_TQM_10_12.tif", "W6_TQM_10_12.INP", "W6_TQM_10_12.INP"},
        {"W6_TQM_10_12.tif", "W6_TQM_10_12.inp", "W6_TQM_10_12.inp"},  // as the main display program writes it
        {"W6_TQM_10_12.tif", "w6_tqm_10_12.Inp", "w6_tqm_10_12.Inp"},
        {"scene.tiff", "scene.INP", "scene.INP"},                      // the extension, not four characters
        {"W6_TQM_10_12.tif", nullptr, "W6_TQM_10_12.INP"},
        {"W6_TQM_10_12.tif", "W6_TQM_10_13.INP", "W6_TQM_10_12.INP"},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case, so a file written for an earlier case cannot be found in a
        // later one.
        TempDir dir;
        if (c.present) writeFile(dir.file(c.present), kInp);
        // The extension is swapped, not the last four characters, as "scene.tiff" shows; with no
        // matching file, or only one for another scene, the upper-case ".INP" path beside the
        // image comes back.
        EXPECT_EQ(FindAncillaryFile(dir.file(c.image)), dir.file(c.found)) << c.image;
    }
}

}  // namespace
