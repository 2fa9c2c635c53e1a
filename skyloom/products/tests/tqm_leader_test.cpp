// The ocean-colour leader: its fields, the product name, the day of the year and the
// four side files, against texts written out by hand from the fixture's leader.
#include "ProductFixture.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/TqmLeader.h"
#include "skyloom/products/TqmLeaderRecords.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace products;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Read in binary so that line endings reach the golden comparisons unchanged.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// getline drops the piece after the final newline, so a trailing newline adds no empty line.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The record is the text's bytes with no terminating null.
std::vector<char> textRecord(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// first and last are one-based and inclusive: "xx  -5.25yy" from 3 to 9 is "  -5.25". The integer
// reading cuts the fraction toward zero, so -8.125 gives -8. A blank slice, a slice running past
// the record, or a first position of 0 reads as 0.
TEST(TqmLeaderFields, OneBasedSlicesAsIntegersAndReals) {
    struct Case {
        std::string text;
        int first, last;
        double real;
        int integer;
    };
    const Case cases[] = {
        {"      -8.1250000", 1, 16, -8.125, -8},
        {"xx  -5.25yy", 3, 9, -5.25, -5},
        {"   1234567.891", 1, 14, 1234567.891, 1234567},  // single precision loses the fraction
        {"  0.0001", 1, 8, 0.0001, 0},
        {"  4321  ", 1, 8, 4321.0, 4321},
        {"12 45", 4, 5, 45.0, 45},      // nothing before the slice counts
        {"12345", 2, 3, 23.0, 23},      // nor after it
        {"   ", 1, 3, 0.0, 0},
        {"12", 2, 4, 0.0, 0},           // the slice runs past the record
        {"12", 0, 1, 0.0, 0},
    };
    for (const Case& c : cases) {
        const auto record = textRecord(c.text);
        EXPECT_DOUBLE_EQ(CTqmLeader::ReadLeaderReal(record, c.first, c.last), c.real) << c.text;
        EXPECT_EQ(CTqmLeader::ReadLeaderInt(record, c.first, c.last), c.integer) << c.text;
    }
}

// The day of the year adds the days of the earlier months, with February taking 29 in a leap year.
// For example, 29 FEB 2004 gives 31 + 29 = 60, and 15 JUL 2003 gives 181 + 15 = 196. An unknown
// month name, including one in lower case, leaves the day unchanged and leaves the month word as
// bare "wsp".
TEST(TqmLeaderFields, DayOfYearAndMonthWord) {
    struct Case {
        int day;
        const char* month;
        int year, dayOfYear;
        const char* word;
    };
    const Case cases[] = {
        {5, "JAN", 2005, 5, "wspjan"},
        {29, "FEB", 2004, 60, "wspfeb"},
        {28, "FEB", 2005, 59, "wspfeb"},
        {1, "MAR", 2004, 61, "wspmar"},   // after a leap February
        {1, "MAR", 2005, 60, "wspmar"},
        {31, "DEC", 2004, 366, "wspdec"},
        {31, "DEC", 2005, 365, "wspdec"},
        {15, "JUL", 2003, 196, "wspjul"},
        {7, "Jan", 2005, 7, "wsp"},       // month names are capitals
        {7, "XYZ", 2005, 7, "wsp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TqmDayOfYear(c.day, c.month, c.year), c.dayOfYear) << c.day << c.month << c.year;
        fx::TqmLeaderText t;
        t.day = c.day, t.month = c.month, t.year = c.year;
        const auto leader = fx::TqmLeader(t, 2);
        // The header record is parsed from 6120 bytes into a two-record leader.
        const TqmHeader h = ParseTqmHeader(std::span<const char>(leader).subspan(6120));
        EXPECT_EQ(h.month, c.month);
        const auto inp = lines(FormatTqmInp(h, {}));
        // The .inp file holds 17 lines, and its last two are the month word and the day of the
        // year.
        ASSERT_EQ(inp.size(), 17u);
        EXPECT_EQ(inp[15], c.word) << c.month;
        EXPECT_EQ(inp[16], std::to_string(c.dayOfYear)) << c.month;
    }
}

// A record's point count is cut to the range 0 to 53, so 54 or 999999 give 53 and -4 gives none.
// The fixture's points run from scan 800 and view azimuth 208 in steps of 1 and 0.01, so the 21st
// point has scan 820 and azimuth 208.20.
TEST(TqmLeaderFields, GridRecordsHoldAtMostFiftyThreePoints) {
    struct Case {
        int count;
        std::size_t points;
    };
    for (const Case& c : {Case{0, 0}, Case{21, 21}, Case{53, 53}, Case{54, 53}, Case{999999, 53}, Case{-4, 0}}) {
        fx::TqmLeaderText t;
        t.gridCounts = {c.count};
        const auto leader = fx::TqmLeader(t, 9);
        // The grid record parsed here starts 8 x 6120 bytes into a nine-record leader.
        const std::span<const char> record = std::span<const char>(leader).subspan(6120 * 8);
        const auto points = ParseTqmGridRecord(record);
        ASSERT_EQ(points.size(), c.points) << c.count;
        if (!points.empty()) {
            EXPECT_EQ(points.back().scan, 800 + static_cast<int>(c.points) - 1);
            EXPECT_DOUBLE_EQ(points.back().viewAzimuth, 208.0 + (static_cast<int>(c.points) - 1) / 100.0);
        }
    }
}

// A document whose image lies in the folder of the leader.
struct LeaderSetup {
    // Declared first so that it is in place to catch messages from everything set up after it.
    ScriptedUi ui;
    TempDir dir;
    CSkyloomDoc doc;
    CTqmLeader leader;
    std::string out;

    // Writes the leader into the temporary folder, points the document's image folder at it, and
    // creates an "out" folder. The output path set here is repeated as the first line of the .hgcp
    // file.
    explicit LeaderSetup(const fx::TqmLeaderText& t = {}, const char* name = "Leader.tqm") {
        fx::WriteFile(dir.file(name), fx::TqmLeader(t));
        doc.m_strImageDir = dir.path().string();
        leader.m_pDoc = &doc;
        out = dir.file("out");
        fs::create_directories(out);
        leader.m_strOutputPath = out + "/scene.tif";
    }
    // Side files are named after the product: TQM, then path, row, day, month and year, joined by
    // underscores.
    std::string side(const char* ext) const { return out + "/TQM_10_12_5_JAN_2005" + ext; }
};

// Compared byte for byte, so every spelling, every colon column, the trailing spaces inside padded
// fields and the three blank lines before the projection record must stay exactly as they are.
const char* const kGoldenHdr =
    "QRV-Z9 TQM Header Record\n"
    "------------------------\n"
    "Path                                :10\n"
    "Row                                 :12\n"
    "Scene  Identification               :05JAN2005 OCM P10R12            \n"
    "Scene Center Latitude               :15.250000\n"
    "Scene Center Longitude              :72.500000\n"
    "Scene Center Pixel                  :500\n"
    "Scene Center scan                   :400\n"
    "Upper Left Latitude                 :16.500000\n"
    "Upper Left Longitude                :71.250000\n"
    "Upper Left Pixel No.                :2\n"
    "Upper Left Scan No.                 :1\n"
    "Upper Right Latitude                :16.250000\n"
    "Upper Right Longitude               :73.750000\n"
    "Upper Right Pixel No.               :4\n"
    "Upper Right Scan No.                :3\n"
    "Lower Left Latitude                 :14.000000\n"
    "Lower Left Longitude                :71.000000\n"
    "Lower Left Pixel No.                :6\n"
    "Lower Left Scan No.                 :5\n"
    "Lower Right Latitude                :13.750000\n"
    "Lower Right Longitude               :73.500000\n"
    "Lower Right Pixel No.               :8\n"
    "Lower Right Scan No.                :7\n"
    "Input Orbit inclination (Deg.)      :98.250000\n"
    "Nominal altitude (meters)           :720.500000\n"
    "Endian Flag (0:Big, 1:Little)       :1\n"
    "Satellite heading angle(Deg.)       :192.125000\n"
    "Orbit No.                           :4321\n"
    "Cross Track FOV (meters)            :1420.500000\n"
    "Sun angle (Azimuth)                 :130.500000\n"
    "Predicated Scene Center Lat         :15.125000\n"
    "Predicated Scene Center Long        :72.375000\n"
    "Observed Scenec Center Lat          :15.200000\n"
    "Observed Scenec Center Long         :72.450000\n"
    "Payload Tilt angle                  :-8.125000\n"
    "Onboard Gain No                     :8\n"
    "Number of bands                     :8\n"
    "Channel 1 Spectral Range (micro-m) :0.402 - 0.422\n"
    "Channel 2 Spectral Range (micro-m) :0.433 - 0.453\n"
    "Channel 3 Spectral Range (micro-m) :0.480 - 0.500\n"
    "Channel 4 Spectral Range (micro-m) :0.500 - 0.520\n"
    "Channel 5 Spectral Range (micro-m) :0.545 - 0.565\n"
    "Channel 6  Spectral Range (micro-m) :0.610\n"
    "Channel 7  Spectral Range (micro-m) :0.725\n"
    "Channel 8  Spectral Range (micro-m) :0.845\n"
    "Min & Max radiance for Band 1      :  0.0000 - 100.0000\n"
    "Min & Max radiance for Band 2      :  1.5000 - 110.2500\n"
    "Min & Max radiance for Band 3      :  3.0000 - 120.5000\n"
    "Min & Max radiance for Band 4      :  4.5000 - 130.7500\n"
    "Min & Max radiance for Band 5      :  6.0000 - 141.0000\n"
    "Min & Max radiance for Band 6      :  7.5000 - 151.2500\n"
    "Min & Max radiance for Band 7      :  9.0000 - 161.5000\n"
    "Min & Max radiance for Band 8      : 10.5000 - 171.7500\n"
    "No of image pix/line & data lines   :1000 - 800\n"
    "Pix & Line spacing (meters)         :360.000000 - 360.000000\n"
    "Interleaving indicator              :BIL             \n"
    "Processing Level                    :GEO             \n"
    "Resampling designator               :CC      \n"
    "Division factor for Band-1         :1000\n"
    "Division factor for Band-2         :1001\n"
    "Division factor for Band-3         :1002\n"
    "Division factor for Band-4         :1003\n"
    "Division factor for Band-5         :1004\n"
    "Division factor for Band-6         :1005\n"
    "Division factor for Band-7         :1006\n"
    "Division factor for Band-8         :1007\n"
    "\n\n\n"
    "Map Projection Record of QRV-Z9 TQM Geo Product\n"
    "-----------------------------------------------\n"
    "Total Number of Grid points         :30\n"
    "Number of Grid points in this rec.  :21\n\n"
    "Sun Zenith & Azimuth at Upper Left Corner :38.000000\t128.000000\n"
    "Sat. view & Azimuth at Upper Left Cornerr :13.000000\t208.000000\n\n"
    "Sun Zenith & Azimuth at Upper Right Corner:38.230000\t128.230000\n"
    "Sat. view & Azimuth at Upper Right Corner :13.230000\t208.230000\n\n"
    "Sun Zenith & Azimuth at Lower Left Corner :47.030000\t137.030000\n"
    "Sat. view & Azimuth at Lower Left Cornerr :22.030000\t217.030000\n\n"
    "Sun Zenith & Azimuth at Lower Right Corner:47.260000\t137.260000\n"
    "Sat. view & Azimuth at Lower Right Corner :22.260000\t217.260000\n";

// The order the ocean-parameter program reads.
const char* const kGoldenInp =
    "71.250000,16.500000\n"
    "73.750000,16.250000\n"
    "71.000000,14.000000\n"
    "73.500000,13.750000\n"
    "38.000000\n"
    "38.230000\n"
    "47.030000\n"
    "47.260000\n"
    "-8.125000\n"
    "13.000000\n"
    "13.230000\n"
    "800\n"
    "1000\n"
    "2,3\n"
    "1\n"
    "wspjan\n"
    "5\n";

// The four corners as longitude, latitude, followed by the scene centre.
const char* const kGoldenGcp =
    "71.250000,16.500000\n"
    "73.750000,16.250000\n"
    "71.000000,14.000000\n"
    "73.500000,13.750000\n"
    "72.500000,15.250000\n";

TEST(TqmLeader, OpenNamesTheProduct) {
    LeaderSetup s;
    // Open returns the product name and fills the leader's fields along the way. The scene
    // identifier keeps its trailing padding.
    EXPECT_EQ(s.leader.Open(), "TQM_10_12_5_JAN_2005");
    EXPECT_EQ(s.leader.m_nPath, 10);
    EXPECT_EQ(s.leader.m_nRow, 12);
    EXPECT_EQ(s.leader.m_nDay, 5);
    EXPECT_EQ(s.leader.m_nYear, 2005);
    EXPECT_STREQ(s.leader.m_szMonth, "JAN");
    EXPECT_STREQ(s.leader.m_szSceneId, "05JAN2005 OCM P10R12            ");
    EXPECT_TRUE(s.ui.messages.empty());
}

TEST(TqmLeader, SideFilesGolden) {
    LeaderSetup s;
    // WriteHeaderDump returns 0 on success.
    ASSERT_EQ(s.leader.WriteHeaderDump(s.out), 0);
    EXPECT_TRUE(s.ui.messages.empty()) << s.ui.lastText();
    EXPECT_EQ(s.leader.m_strHdrPath, s.side(".hdr"));
    EXPECT_EQ(s.leader.m_strInpPath, s.side(".inp"));
    EXPECT_EQ(readText(s.side(".hdr")), kGoldenHdr);
    EXPECT_EQ(readText(s.side(".inp")), kGoldenInp);
    EXPECT_EQ(readText(s.side(".gcp")), kGoldenGcp);
    // Record 8 lists 21 points, record 9 the 9 that make up the total of 30.
    const auto grid = lines(readText(s.side(".hgcp")));
    // The .hgcp file holds the output path and then one line per point: number, pixel, scan and
    // two coordinates, separated by tabs. The fixture's pixels step by 4, so point 21 is pixel 1 +
    // 4 * 20 = 81 at scan 820. Point 22 starts the next record again at pixel 1, scan 900.
    ASSERT_EQ(grid.size(), 31u);
    EXPECT_EQ(grid[0], s.out + "/scene.tif");
    EXPECT_EQ(grid[1], "1\t1\t800\t78.000000\t18.000000");
    EXPECT_EQ(grid[21], "21\t81\t820\t78.200000\t18.200000");
    EXPECT_EQ(grid[22], "22\t1\t900\t79.000000\t19.000000");
    EXPECT_EQ(grid[30], "30\t33\t908\t79.080000\t19.080000");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(s.out)) ++files;
    // The out folder ends up holding only the four side files: .hdr, .inp, .gcp and .hgcp.
    EXPECT_EQ(files, 4u) << "no temporary file stays";
}

// Points are taken record by record, each record cut to 53, until the stated total is reached or
// the records run out. For example, total 60 with counts {99, 10} takes 53 from the first record
// and 7 from the second; the last of these is pixel 1 + 4 * 6 = 25, scan 906. A total of 0 leaves
// only the path line.
TEST(TqmLeader, GridListsTheStatedTotalOnly) {
    struct Case {
        int total;
        std::vector<int> counts;
        std::vector<std::string> lastLine;  // number, pixel, scan of the last point
        std::size_t points;
    };
    const Case cases[] = {
        {30, {53, 53}, {"30", "117", "829"}, 30},        // more in the records than the total
        {60, {99, 10}, {"60", "25", "906"}, 60},          // a count above 53 is cut to 53
        {500, {2, 3}, {"5", "9", "902"}, 5},              // the records end first
        {0, {21}, {}, 0},
    };
    for (const Case& c : cases) {
        fx::TqmLeaderText t;
        t.gridTotal = c.total;
        t.gridCounts = c.counts;
        LeaderSetup s(t);
        ASSERT_EQ(s.leader.WriteHeaderDump(s.out), 0);
        const auto grid = lines(readText(s.side(".hgcp")));
        ASSERT_EQ(grid.size(), c.points + 1) << c.total;
        if (c.points == 0) continue;
        std::istringstream last(grid.back());
        std::string number, pixel, scan;
        std::getline(last, number, '\t');
        std::getline(last, pixel, '\t');
        std::getline(last, scan, '\t');
        EXPECT_EQ((std::vector<std::string>{number, pixel, scan}), c.lastLine) << c.total;
    }
}

// The leader is found when its file name differs only in letter case.
TEST(TqmLeader, LeaderNameInAnyLetterCase) {
    LeaderSetup s({}, "LEADER.TQM");
    EXPECT_EQ(s.leader.Open(), "TQM_10_12_5_JAN_2005");
    EXPECT_EQ(s.leader.WriteHeaderDump(s.out), 0);
    EXPECT_TRUE(fs::exists(s.side(".inp")));
}

TEST(TqmLeader, MissingLeader) {
    ScriptedUi ui;
    TempDir dir;
    CSkyloomDoc doc;
    doc.m_strImageDir = dir.path().string();
    CTqmLeader leader;
    leader.m_pDoc = &doc;
    // Without a leader, Open returns an empty name and reports one message: the text joined
    // directly to the path, with the system's error as detail.
    EXPECT_EQ(leader.Open(), "");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to open file for reading" + dir.file("Leader.tqm")});
    EXPECT_EQ(ui.messages.back().detail, "No such file or directory");
    // The dump still returns 0, but it adds no message and leaves the folder empty.
    EXPECT_EQ(leader.WriteHeaderDump(dir.path().string()), 0);
    EXPECT_EQ(ui.messages.size(), 1u) << "the dump says nothing";
    EXPECT_EQ(fs::directory_iterator(dir.path()), fs::directory_iterator());
}

TEST(TqmLeader, SideFilesThatCannotBeWritten) {
    LeaderSetup s;
    // A folder that does not exist makes the dump return -1.
    EXPECT_EQ(s.leader.WriteHeaderDump(s.dir.file("no/such/folder")), -1);
    EXPECT_EQ(s.ui.lastText(), "Could not open file for writing");
    // Beside it: the first side file that cannot be begun, and why.
    const std::string& detail = s.ui.messages.back().detail;
    EXPECT_EQ(detail.rfind(s.dir.file("no/such/folder") + "/", 0), 0u) << detail;
    // The detail names .inp, so .inp is the first side file begun.
    EXPECT_NE(detail.find(".inp: writing failed: No such file or directory"), std::string::npos) << detail;
}

TEST(TqmLeader, ShortLeaderReadsWhatItHolds) {
    ScriptedUi ui;
    TempDir dir;
    // Only two records are written, so the leader has no grid records.
    fx::WriteFile(dir.file("Leader.tqm"), fx::TqmLeader({}, 2));
    CSkyloomDoc doc;
    doc.m_strImageDir = dir.path().string();
    CTqmLeader leader;
    leader.m_pDoc = &doc;
    leader.m_strOutputPath = dir.file("x.tif");
    // The dump succeeds and still writes all 17 .inp lines, with the missing angles as 0, and a
    // .hgcp file holding only the path line.
    ASSERT_EQ(leader.WriteHeaderDump(dir.path().string()), 0);
    const auto inp = lines(readText(dir.file("TQM_10_12_5_JAN_2005.inp")));
    ASSERT_EQ(inp.size(), 17u);
    EXPECT_EQ(inp[4], "0.000000") << "no grid records: the angles read as 0";
    EXPECT_EQ(lines(readText(dir.file("TQM_10_12_5_JAN_2005.hgcp"))).size(), 1u);
}

}  // namespace
