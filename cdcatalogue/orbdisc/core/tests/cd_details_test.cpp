/*
 * Tests the reading of a product CD's CDINFO text and volume file. detailsOf turns the text into
 * six values under two readings, and readQuadrant takes a quadrant from fixed bytes of a
 * VOLUME.<sensor> file by per-sensor rules. readBatch walks every sub-folder of a shelf, giving
 * one record per usable CD and a reason for each folder it skips. Each quadrant case is written
 * with both upper- and lower-case file names, so the readers are expected to find files in either
 * case.
 */
#include "OrbdiscFixture.h"
#include "cdcatalogue/orbdisc/core/CdDetails.h"

#include <gtest/gtest.h>

namespace {

namespace fx = products::fixture;
namespace of = orbdisc::fixture;
using orbdisc::QuadrantStatus;
using orbdisc::Reading;
using Details = std::vector<std::string>;

// Only the values are compared here; the name of a missing detail is checked in its own test.
Details detailsBy(Reading reading, const std::string& text) {
    return orbdisc::detailsOf(text, reading).values;
}

TEST(CdDetails, TheTwoReadingsOfOneText) {
    // Where the named lines are present they are matched by name, in any case and order: "Path
    // Row" matches Path-Row, the first of two Sensor lines wins and unknown names are ignored.
    // Otherwise values are taken in line order, and four lines give just four values.
    const struct {
        const char* what;
        std::string text;
        Details fill, addAll;
    } cases[] = {
        {"with the PRODUCT1 line both agree", fx::CdInfoText(fx::CdInfoEntries()),
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"},
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"}},
        {"without it too: the lines are read by their names", fx::CdInfoText(fx::CdInfoEntries(), false),
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"},
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"}},
        {"an empty named value stays empty in its place",
         "PRODUCT1\r\nProduct Number:0412345\r\nSatellite ID:1C\r\nSensor:\r\nPath-Row:101-057\r\n"
         "Date of Pass:12-MAR-97\r\nProduct Code:STD1\r\nLayout:FULL SCENE\r\n",
         {"0412345", "1C", "", "101-057", "12-MAR-97", "STD1"}, {"0412345", "1C", "", "101-057", "12-MAR-97", "STD1"}},
        {"names in any order and case", "PRODUCT CODE:STD1\nsensor:PAN\nDATE OF PASS:12-MAR-97\nPath Row:101-057\n"
                                        "Satellite Id:1C\nNotes:x\nProduct number:0412345\nSensor:LIS\n",
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"}, {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1"}},
        {"\"PRODUCT1:\" is skipped by Add All only", "PRODUCT1:\r\nA:0\r\nB:1\r\nC:2\r\nD:3\r\nE:4\r\nF:5\r\nG:6\r\n",
         {"0", "1", "2", "3", "4", "5"}, {"1", "2", "3", "4", "5", "6"}},
        {"an empty value is passed by in Fill Details only", "PRODUCT1\nA:0\nB:\nC:2\nD:3\nE:4\nF:5\nG:6\nH:7\n",
         {"0", "2", "3", "4", "5", "6"}, {"0", "B:", "2", "3", "4", "5"}},
        {"a line without a colon is a value", "PRODUCT1\nno colon\n: 1\nC:2\nD:3\nE:4\nF:5\nG:6\n",
         {"no colon", " 1", "2", "3", "4", "5"}, {"no colon", " 1", "2", "3", "4", "5"}},
        {"four values", "PRODUCT1\nA:1\nB:2\nC:3\nD:4\n", {"1", "2", "3", "4"}, {"1", "2", "3", "4"}},
    };
    // In line-order reading an empty value splits the two readings: Fill Details passes the line
    // by, while Add All keeps the whole line "B:". A line with no colon is its own value, and text
    // after a colon keeps its leading blank.
    for (const auto& c : cases) {
        EXPECT_EQ(detailsBy(Reading::FillDetails, c.text), c.fill) << c.what;
        EXPECT_EQ(detailsBy(Reading::AddAllRecords, c.text), c.addAll) << c.what;
    }
}

TEST(CdDetails, AMissingDetailIsNamed) {
    const struct {
        const char* what;
        std::string text;
        // The name of the detail that could not be found, empty when all six are; four positional
        // values leave the fifth, Date of Pass, unfilled.
        std::string missing;
    } cases[] = {
        {"all six named", fx::CdInfoText(fx::CdInfoEntries()), ""},
        {"no product code line", "Product Number:1\nSatellite ID:2\nSensor:PAN\nPath-Row:4\nDate of Pass:5\n",
         "Product Code"},
        {"numbered: the fifth value missing", "PRODUCT1\nA:1\nB:2\nC:3\nD:4\n", "Date of Pass"},
    };
    // Both readings must name the same missing detail.
    for (const auto& c : cases)
        for (Reading reading : {Reading::FillDetails, Reading::AddAllRecords})
            EXPECT_EQ(orbdisc::detailsOf(c.text, reading).missing, c.missing) << c.what;
}

TEST(CdDetails, QuadrantRules) {
    // The sensor asked about picks the rule, not the CD's own sensor. PAN takes both quadrant
    // bytes with trailing padding dropped, YEQ takes only the second byte, and ZEQ does the same
    // but only under Add All. T-3 and T-4 give "NA" without a volume, and an empty sensor under
    // Add All reads the volume found on the CD. The sensor is compared exactly: a leading blank,
    // lower case or a sensor with no rule leaves the quadrant Unchanged with empty text.
    const struct {
        const char* what;
        std::string sensor;      // of the CD written
        std::string volumeQuad;  // bytes 1541-1542 of its volume
        std::string asked;       // the sensor text the rule is asked about
        Reading reading;
        QuadrantStatus status;
        std::string text;
    } cases[] = {
        {"PAN: two bytes, the padding dropped", "PAN", "A ", "PAN", Reading::FillDetails, QuadrantStatus::Set, "A"},
        {"no sensor named: the volume file's", "PAN", "B ", "", Reading::AddAllRecords, QuadrantStatus::Set, "B"},
        {"PAN in Add All", "PAN", "B2", "PAN", Reading::AddAllRecords, QuadrantStatus::Set, "B2"},
        {"T-4 needs no volume", "T-4", "C3", "T-4", Reading::FillDetails, QuadrantStatus::Set, "NA"},
        {"T-3", "T-3", "C3", "T-3", Reading::AddAllRecords, QuadrantStatus::Set, "NA"},
        {"YEQ: byte 1542 only", "YEQ", "D4", "YEQ", Reading::FillDetails, QuadrantStatus::Set, "4"},
        {"ZEQ in Add All, from its own volume", "ZEQ", "E5", "ZEQ", Reading::AddAllRecords, QuadrantStatus::Set, "5"},
        {"ZEQ has no rule in Fill Details", "ZEQ", "E5", "ZEQ", Reading::FillDetails, QuadrantStatus::Unchanged, ""},
        {"a blank before the sensor", "PAN", "A1", " PAN", Reading::FillDetails, QuadrantStatus::Unchanged, ""},
        {"compared exactly", "PAN", "A1", "pan", Reading::FillDetails, QuadrantStatus::Unchanged, ""},
        {"other sensors", "LIS", "A1", "LIS", Reading::AddAllRecords, QuadrantStatus::Unchanged, ""},
        {"the PAN volume missing", "YEQ", "A1", "PAN", Reading::FillDetails, QuadrantStatus::NoVolume, ""},
    };
    for (const auto& c : cases) {
        for (bool upper : {true, false}) {
            // A fresh directory on each pass keeps the upper- and lower-case CDs from mixing.
            sky::testing::TempDir dir;
            fx::ProductCd cd = of::SensorCd(c.sensor, c.volumeQuad);
            cd.upperCase = upper;
            of::WriteCd(dir.file("cd"), cd);
            const auto q = orbdisc::readQuadrant(c.asked, dir.file("cd"), c.reading);
            EXPECT_EQ(q.status, c.status) << c.what << (upper ? "" : ", lower-case names");
            EXPECT_EQ(q.text, c.text) << c.what;
        }
    }
}

TEST(CdDetails, ShortOrMissingVolumes) {
    sky::testing::TempDir dir;
    fx::ProductCd cut = of::SensorCd("YEQ");
    cut.volumeBytes = 1541;  // one byte short of the wide-field quadrant
    of::WriteCd(dir.file("cut"), cut);
    // YEQ needs byte 1542, one past the end, so its volume is found but too short; asking for PAN
    // on the same CD finds no VOLUME.PAN at all.
    EXPECT_EQ(orbdisc::readQuadrant("YEQ", dir.file("cut"), Reading::FillDetails).status, QuadrantStatus::ShortVolume);
    EXPECT_EQ(orbdisc::readQuadrant("PAN", dir.file("cut"), Reading::FillDetails).status, QuadrantStatus::NoVolume);

    fx::ProductCd folder = of::SensorCd("PAN");
    // A folder with the volume's name is not taken as the volume, yet volumeName still reports the
    // name looked for.
    folder.volumeIsFolder = true;
    of::WriteCd(dir.file("folder"), folder);
    const auto q = orbdisc::readQuadrant("PAN", dir.file("folder"), Reading::FillDetails);
    EXPECT_EQ(q.status, QuadrantStatus::NoVolume);
    EXPECT_EQ(q.volumeName, "VOLUME.PAN");
    // A path that does not exist gives NoVolume, not a status of its own.
    EXPECT_EQ(orbdisc::readQuadrant("PAN", dir.file("nothing here"), Reading::FillDetails).status,
              QuadrantStatus::NoVolume);
}

TEST(CdDetails, AddAllReadsEverySubFolderAfresh) {
    sky::testing::TempDir dir;
    const std::string shelf = dir.file("shelf");
    of::WriteCd(shelf + "/cd1", of::SensorCd("PAN", "A1"));
    std::filesystem::create_directories(shelf + "/cd2-empty");
    fx::ProductCd yeq = of::SensorCd("YEQ", "B2");
    yeq.cdInfo = fx::CdInfoText({"Product Number:0499", "Satellite ID:1D", "Sensor:YEQ", "Path-Row:", "Date of Pass:",
                                 "Product Code:"});
    of::WriteCd(shelf + "/cd3", yeq);
    of::WriteCd(shelf + "/cd4", of::SensorCd("LIS"));  // no rule: no quadrant of cd3 carried over
    fx::ProductCd zeq = of::SensorCd("ZEQ", "C3");
    zeq.upperCase = false;
    of::WriteCd(shelf + "/cd5", zeq);
    // A loose file beside the folders is ignored: it is neither read nor listed as skipped.
    sky::testing::writeFile(shelf + "/loose file", "not a CD");

    // The second argument is the catalogue name, copied into the seventh field of every record.
    const orbdisc::Batch batch = orbdisc::readBatch(shelf, "Coastal survey");
    EXPECT_EQ(batch.skipped,
              (std::vector<orbdisc::SkippedFolder>{{shelf + "/cd2-empty", "no CD information file CDINFO in it"}}));
    using F = orbdisc::RecordFields;
    // Records come in folder-name order: six details, the catalogue name, then the quadrant. PAN
    // gives A1 whole, YEQ only the 2 of B2, LIS nothing, and the lower-case ZEQ CD gives 3 under
    // Add All's rule.
    std::vector<F> fields;
    for (const auto& r : batch.records) fields.push_back(r.fields);
    EXPECT_EQ(fields, (std::vector<F>{
                          {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1", "Coastal survey", "A1"},
                          // empty values: no value of cd1 stays behind
                          {"0499", "1D", "YEQ", "", "", "", "Coastal survey", "2"},
                          {"0412345", "1C", "LIS", "101-057", "12-MAR-97", "STD1", "Coastal survey", ""},
                          {"0412345", "1C", "ZEQ", "101-057", "12-MAR-97", "STD1", "Coastal survey", "3"},
                      }));
    ASSERT_EQ(batch.records.size(), 4u);
    // infoPath keeps the file name as found on disk, here in lower case.
    EXPECT_EQ(batch.records[3].infoPath, shelf + "/cd5/cdinfo");
}

TEST(CdDetails, AddAllReportsEveryCdThatCannotGiveARecord) {
    sky::testing::TempDir dir;
    const std::string shelf = dir.file("shelf");
    of::WriteCd(shelf + "/a", of::SensorCd("PAN"));
    fx::ProductCd noVolume = of::SensorCd("ZEQ");
    noVolume.volumeIsFolder = true;
    of::WriteCd(shelf + "/b", noVolume);
    std::filesystem::create_directories(shelf + "/c/CDINFO");  // a folder, not the text
    fx::ProductCd cut = of::SensorCd("PAN");
    // 1000 bytes stop before the PAN quadrant bytes.
    cut.volumeBytes = 1000;
    of::WriteCd(shelf + "/d", cut);

    fx::ProductCd noSensorLine = of::SensorCd("PAN");
    // Without a Sensor line the CD is skipped, and the reason names the missing detail.
    noSensorLine.cdInfo = fx::CdInfoText({"Product Number:1", "Satellite ID:1C", "Path-Row:101-057",
                                          "Date of Pass:12-MAR-97", "Product Code:STD1"});
    of::WriteCd(shelf + "/e", noSensorLine);

    // Every failing folder is reported once, in folder order, with a reason naming the file or
    // detail concerned; only a gives a record.
    const orbdisc::Batch batch = orbdisc::readBatch(shelf, "");
    ASSERT_EQ(batch.records.size(), 1u);
    EXPECT_EQ(batch.records[0].folder, shelf + "/a");
    EXPECT_EQ(batch.skipped, (std::vector<orbdisc::SkippedFolder>{
                                 {shelf + "/b", "the volume file VOLUME.ZEQ is missing"},
                                 {shelf + "/c", "no CD information file CDINFO in it"},
                                 {shelf + "/d", "the volume file VOLUME.PAN ends before its quadrant"},
                                 {shelf + "/e", "its CDINFO has no Sensor"},
                             }));
}

}  // namespace
