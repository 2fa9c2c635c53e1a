// The side files of an ocean-colour product: golden bytes of the header report (both
// satellites), the ancillary and the corner file, the fields of the product name and
// the month rule.
#include "importers/oceancolour/SideFiles.h"
#include "importers/oceancolour/tests/OceanFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace oceancolour;
using sky::testing::readFile;
using sky::testing::TempDir;

// Checks the three side files written for an ocean-colour product and the helpers behind them. A
// fixture product is written and opened, and SideFilePathsFor names the files from a base name.
// WriteSideFiles stages them in a COutputGroup and CommitAll writes them, after which each file
// must match its golden text byte for byte. The golden report runs once per satellite constant and
// differs only in the map-projection title. The other tests pin the centre-pixel rule, the
// month-based wind file name, the fixed ancillary lines, 1-based field extraction from the product
// name and the base name.
std::string GoldenReport(const std::string& satellite) {
    return "QRV-W6 TQM Header Record\n"
           "------------------------\n"
           "Path                                :10\n"
           "Row                                 :12\n"
           "Scene  Identification               :OCM05JAN2005P010R012 GEO LEVEL-1B PROD\n"
           "Scene Center Latitude               :15.500000\n"
           "Scene Center Longitude              :72.250000\n"
           "Scene Center Pixel                  :3\n"
           "Scene Center scan                   :2\n"
           "Upper Left Latitude                 :17.500000\n"
           "Upper Left Longitude                :70.750000\n"
           "Upper Left Pixel No.                :1\n"
           "Upper Left Scan No.                 :1\n"
           "Upper Right Latitude                :17.250000\n"
           "Upper Right Longitude               :73.500000\n"
           "Upper Right Pixel No.               :6\n"
           "Upper Right Scan No.                :1\n"
           "Lower Left Latitude                 :13.750000\n"
           "Lower Left Longitude                :71.000000\n"
           "Lower Left Pixel No.                :1\n"
           "Lower Left Scan No.                 :4\n"
           "Lower Right Latitude                :13.500000\n"
           "Lower Right Longitude               :73.750000\n"
           "Lower Right Pixel No.               :6\n"
           "Lower Right Scan No.                :4\n"
           "Nominal altitude (meters)           :720000.000000\n"
           "Orbit No.                           :4321\n"
           "Cross Track FOV (meters)            :360.000000\n"
           "Sun angle (Azimuth)                 :140.500000\n"
           "Sun angle (Elevation)               :48.250000\n"
           "Payload Tilt angle                  :10.000000\n"
           "Number of bands                     :8\n"
           "Channel 1 Central WaveLength (nano):412.00\n"
           "Channel 2 Central WaveLength (nano):443.00\n"
           "Channel 3 Central WaveLength (nano):490.00\n"
           "Channel 4 Central WaveLength (nano):510.00\n"
           "Channel 5 Central WaveLength (nano):555.00\n"
           "Channel 6 Central WaveLength (nano):620.00\n"
           "Channel 7 Central WaveLength (nano):740.00\n"
           "Channel 8 Central WaveLength (nano):865.00\n"
           "Min & Max radiance for Band 1      :  0.0000 -  20.5000\n"
           "Min & Max radiance for Band 2      :  0.0000 -  21.0000\n"
           "Min & Max radiance for Band 3      :  0.0000 -  21.5000\n"
           "Min & Max radiance for Band 4      :  0.0000 -  22.0000\n"
           "Min & Max radiance for Band 5      :  0.0000 -  22.5000\n"
           "Min & Max radiance for Band 6      :  0.0000 -  23.0000\n"
           "Min & Max radiance for Band 7      :  0.0000 -  23.5000\n"
           "Min & Max radiance for Band 8      :  0.0000 -  24.0000\n"
           "No of image pix/line & data lines   :6 - 4\n"
           "Pix & Line spacing (meters)         :360.000000 - 360.000000\n"
           "Processing Level                    :L1B\n"
           "\n\n\n"
           "Map Projection Record of QRV-" +
           satellite +
           " TQM Geo Product\n"
           "-----------------------------------------------\n";
}

// Seventeen lines in order: the four corners as longitude,latitude; four solar zeniths; the tilt;
// two sensor zeniths; 4 and 6; the fixed 2,3 and 1; the wind file name picked from JAN in the
// product name; and 5.
constexpr const char* kGoldenInp =
    "70.750000,17.500000\n"
    "73.500000,17.250000\n"
    "71.000000,13.750000\n"
    "73.750000,13.500000\n"
    "30.000000\n"   // solz (0, 0) of its own 3 x 4 grid
    "31.500000\n"   // (0, 3)
    "34.000000\n"   // (2, 0)
    "35.500000\n"   // (2, 3)
    "10.000000\n"   // tilt
    "41.500000\n"   // senz (0, 0)
    "14.500000\n"   // senz (0, 3)
    "4\n"
    "6\n"
    "2,3\n"
    "1\n"
    "wspjan\n"
    "5\n";

// The same four corners, then the scene centre, also longitude first: 72.25,15.5 matches the
// report's centre longitude and latitude.
constexpr const char* kGoldenCorner =
    "70.750000,17.500000\n"
    "73.500000,17.250000\n"
    "71.000000,13.750000\n"
    "73.750000,13.500000\n"
    "72.250000,15.500000\n";

// Parameterised by the satellite string handed to WriteSideFiles.
class SideFilesOfProduct : public ::testing::TestWithParam<const char*> {};

TEST_P(SideFilesOfProduct, WritesTheGoldenBytesOfAllThreeFiles) {
    TempDir dir;
    // The default recipe is the scene that every golden value above is taken from.
    ASSERT_TRUE(fixture::WriteOceanProduct(dir.file("scene.hdf"), fixture::DefaultOceanRecipe()));
    COceanProduct product;
    ASSERT_TRUE(product.Open(dir.file("scene.hdf")));
    // The closing path check shows the ancillary file is the base name with an upper-case .INP
    // extension in the given directory.
    const SideFilePaths paths = SideFilePathsFor(dir.path().string(), "W6_TQM_10_12_05JAN2005");
    COutputGroup group;
    std::string message;
    ASSERT_TRUE(WriteSideFiles(product, paths, GetParam(), group, message)) << message;
    std::string failed;
    // Files are read only after CommitAll succeeds; otherwise its failure text is printed.
    ASSERT_TRUE(group.CommitAll(failed)) << failed;
    EXPECT_EQ(readFile(paths.dat), GoldenReport(GetParam()));
    EXPECT_EQ(readFile(paths.inp), kGoldenInp);
    EXPECT_EQ(readFile(paths.corner), kGoldenCorner);
    EXPECT_EQ(paths.inp, dir.file("W6_TQM_10_12_05JAN2005.INP"));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, SideFilesOfProduct,
                         ::testing::Values(kSeacolorSatellite, kBrinewiseSatellite));

TEST(SideFiles, SceneCentrePixelIsHalfTheLineTruncated) {
    ProductHeader h;
    // The centre pixel is pixels / 2 in integer division: 1025 and 1024 both give 512, 1 gives 0,
    // and the golden 6 gives 3.
    for (auto [pixels, centre] : {std::pair{1025, "512"}, {1024, "512"}, {1, "0"}}) {
        h.id.pixels = pixels;
        EXPECT_NE(FormatHeaderReport(h, "W6").find(std::string("Scene Center Pixel                  :") + centre + "\n"),
                  std::string::npos)
            << pixels;
    }
}

TEST(SideFiles, WindFileNameFollowsTheMonthOfTheName) {
    struct Case {
        const char* name;
        const char* wind;
    } cases[] = {
        {"OCM05JAN2005", "wspjan"}, {"OCM29FEB2004", "wspfeb"}, {"OCM31DEC2005", "wspdec"},
        {"OCM15JUL2003", "wspjul"}, {"OCM05Jan2005", "wsp"},    {"OCM05jan2005", "wsp"},
        {"OCM05XYZ2005", "wsp"},    {"OCM05JA", "wsp"},         {"", "wsp"},
    };
    for (const Case& c : cases) {
        ProductHeader h;
        h.id.productName = c.name;
        // Only an upper-case month at characters 6 to 8 of the name selects its own file. Mixed or
        // lower case, an unknown month, a name too short and the empty name all fall back to wsp.
        EXPECT_EQ(MakeAncillaryFile(h, {}).windFileName, c.wind) << c.name;
    }
}

TEST(SideFiles, LinesFourteenAndFifteenAreAlwaysFixed) {
    OceanAncillaryFile a;
    a.regressionFirst = 1;
    a.regressionLast = 2;
    a.logarithmFlag = 0;
    const std::string text = FormatAncillaryFile(a);
    // Even with regression 1 to 2 and log flag 0 in the record, the two fixed lines come out as
    // 2,3 and 1.
    EXPECT_NE(text.find("\n2,3\n1\nwsp\n"), std::string::npos) << text;
}

TEST(SideFiles, FieldsOfTheProductName) {
    struct Case {
        const char* text;
        int first, last;
        const char* field;
        int value;
    } cases[] = {
        {"OCM05JAN2005X", 4, 12, "05JAN2005", 5},  {"OCM05JAN2005", 6, 8, "JAN", 0},
        {"OCM05JAN2005", 9, 12, "2005", 2005},     {"OCM05JA", 4, 12, "05JA", 5},
        {"OCM", 4, 12, "", 0},                     {"OCM -7X", 4, 6, " -7", -7},
        {"OCM99999999999", 4, 14, "99999999999", 2147483647},
    };
    for (const Case& c : cases) {
        // Positions are 1-based and inclusive. A range running past the end is cut short, and one
        // wholly past it is empty.
        EXPECT_EQ(GetField(c.text, c.first, c.last), c.field) << c.text;
        // GetFieldInt reads an integer with optional leading space and sign and stops at the first
        // non-digit: 05JAN2005 gives 5 and JAN gives 0. An 11-digit value saturates at 2147483647.
        EXPECT_EQ(GetFieldInt(c.text, c.first, c.last), c.value) << c.text;
    }
}

TEST(SideFiles, BaseNameCarriesPathRowAndTheDate) {
    struct Case {
        const char* name;
        const char* base;
    } cases[] = {
        {"OCM05JAN2005P010R012 GEO", "W6_TQM_10_12_05JAN2005"},
        {"OCM05JA", "W6_TQM_10_12_05JA"},  // a short name gives a shorter date
        {"OC", "W6_TQM_10_12_"},
    };
    // The base name is W6_TQM_, then path and row unpadded, then characters 4 to 12 of the product
    // name; a shorter name shortens the date, and a two-character name leaves it empty.
    for (const Case& c : cases) EXPECT_EQ(ProductBaseName({c.name, 10, 12, 6, 4}), c.base) << c.name;
}

}  // namespace
