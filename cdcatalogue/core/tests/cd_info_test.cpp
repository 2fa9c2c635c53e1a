/*
 * Tests readCdInfo under three rule sets at once, with each case giving the component's, Fill
 * Details' and Add All Records.' expected values side by side. It then checks lookup by number and
 * which files readCdInfoFile accepts. The cases with 26 and 27 values probe the edge of the
 * component's table, while Add All Records. stops at eight values and sets overflow.
 */
#include "cdcatalogue/core/CdInfo.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

using cdcatalogue::CdInfoRules;
using cdcatalogue::CdInfoValues;
using Values = std::vector<std::string>;

// n lines "Vk:k" for k = 1..n.
std::string numbered(int n) {
    std::string text;
    // numbered(3) is "V1:1\r\nV2:2\r\nV3:3\r\n", which reads as the values "1", "2", "3".
    for (int k = 1; k <= n; ++k) text += "V" + std::to_string(k) + ":" + std::to_string(k) + "\r\n";
    return text;
}

// The values that numbered(n) yields, so numbered(26) is expected to read as firstOf(26).
Values firstOf(int n) {
    Values v;
    for (int k = 1; k <= n; ++k) v.push_back(std::to_string(k));
    return v;
}

struct Expected {
    Values values;
    bool overflow = false;
};

// One input, the three readings side by side: the component's (numbers from 0, at
// most 26), "Fill Details" (from 1, no limit), "Add All Records." (from 0, at most 8,
// a line ending at its colon counts whole, "PRODUCT1:" is the skipped line).
struct Case {
    const char* what;
    std::string text;
    Expected component, fillDetails, addAll;
};

// In the last case the line "Empty:" gives no value under the first two readings, so 27 lines
// still fit the component's 26 without overflow, while Add All Records. counts the line whole and
// passes eight.
const Case kCases[] = {
    {"the product line, then values", "PRODUCT1\r\nNumber:0412\r\nSatellite:1C\r\n",
     {{"0412", "1C"}}, {{"0412", "1C"}}, {{"PRODUCT1", "0412", "1C"}}},
    {"value kept untrimmed, a blank value counts", "Sensor: PAN \r\nLayout: \r\n",
     {{" PAN ", " "}}, {{" PAN ", " "}}, {{" PAN ", " "}}},
    {"a line ending at its colon shifts the numbering", "A:\r\nB:2\r\n",
     {{"2"}}, {{"2"}}, {{"A:", "2"}}},
    {"a line without colon is a value whole", "free text\r\nB:2\r\n",
     {{"free text", "2"}}, {{"free text", "2"}}, {{"free text", "2"}}},
    {"value after the first colon only", "Time:10:15:30\r\n",
     {{"10:15:30"}}, {{"10:15:30"}}, {{"10:15:30"}}},
    {"PRODUCT1 with its colon", "PRODUCT1:\r\nA:1\r\n", {{"1"}}, {{"1"}}, {{"1"}}},
    {"the product line compared with its case", "product1\r\nA:1\r\n",
     {{"product1", "1"}}, {{"product1", "1"}}, {{"product1", "1"}}},
    {"empty lines, LF ends, a last line without end", "\r\n\nA:1\n\r\nB:2",
     {{"1", "2"}}, {{"1", "2"}}, {{"1", "2"}}},
    {"a file ending in a carriage return", "A:1\r\nB:2\r", {{"1", "2"}}, {{"1", "2"}}, {{"1", "2"}}},
    {"a line of blanks is a value", "   \r\nA:1\r\n", {{"   ", "1"}}, {{"   ", "1"}}, {{"   ", "1"}}},
    {"empty text", "", {}, {}, {}},
    {"26 values fill the component's table", numbered(26), {firstOf(26)}, {firstOf(26)}, {firstOf(8), true}},
    {"a 27th value is too many", numbered(27), {firstOf(26), true}, {firstOf(27)}, {firstOf(8), true}},
    {"27 values of which one ends at its colon", numbered(25) + "Empty:\r\n" + "V26:26\r\n",
     {firstOf(26)}, {firstOf(26)}, {firstOf(8), true}},
};

// firstNumber is compared with the rules' own, so each reading's numbering base is checked
// together with its values.
void expectReading(const CdInfoValues& got, const Expected& want, const CdInfoRules& rules, const char* reading) {
    EXPECT_EQ(got.values, want.values) << reading;
    EXPECT_EQ(got.overflow, want.overflow) << reading;
    EXPECT_EQ(got.firstNumber, rules.firstNumber) << reading;
}

TEST(CdInfo, ThreeReadingsOfOneText) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        expectReading(readCdInfo(c.text, cdcatalogue::kComponentReading), c.component,
                      cdcatalogue::kComponentReading, "component");
        expectReading(readCdInfo(c.text, cdcatalogue::kFillDetailsReading), c.fillDetails,
                      cdcatalogue::kFillDetailsReading, "Fill Details");
        expectReading(readCdInfo(c.text, cdcatalogue::kAddAllRecordsReading), c.addAll,
                      cdcatalogue::kAddAllRecordsReading, "Add All Records.");
    }
}

TEST(CdInfo, ValuesByNumber) {
    // Fill Details numbers from 1, so value(0) is absent, value(1) is "x", and text() gives ""
    // where value() gives nullopt.
    const CdInfoValues fill = readCdInfo("A:x\r\nB:y\r\n", cdcatalogue::kFillDetailsReading);
    EXPECT_EQ(fill.value(0), std::nullopt);
    EXPECT_EQ(fill.value(1), "x");
    EXPECT_EQ(fill.value(2), "y");
    EXPECT_EQ(fill.value(3), std::nullopt);
    EXPECT_EQ(fill.text(3), "");
    // The component reading numbers from 0, so text(0) is the first value and -1 is absent.
    const CdInfoValues component = readCdInfo("A:x\r\n", cdcatalogue::kComponentReading);
    EXPECT_EQ(component.text(0), "x");
    EXPECT_EQ(component.value(-1), std::nullopt);
}

TEST(CdInfoFile, OpensOnlyRegularFilesOfSensibleSize) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("CDINFO"), "PRODUCT1\r\nA:1\r\n");
    std::filesystem::create_directory(dir.file("folder"));
    // A named pipe: opening it for reading would wait for a writer, so it must be refused.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    // One byte over kCdInfoLimit, a case expected as ReadFailed rather than NotOpened.
    sky::testing::writeFile(dir.file("big"), std::string(cdcatalogue::kCdInfoLimit + 1, 'x'));

    using cdcatalogue::CdInfoStatus;
    const struct {
        std::string path;
        CdInfoStatus status;
    } cases[] = {
        {dir.file("CDINFO"), CdInfoStatus::Ok},
        {dir.file("missing"), CdInfoStatus::NotOpened},
        {dir.file("folder"), CdInfoStatus::NotOpened},
        {dir.file("fifo"), CdInfoStatus::NotOpened},
        {dir.file("big"), CdInfoStatus::ReadFailed},
        {"", CdInfoStatus::NotOpened},
    };
    for (const auto& c : cases) {
        const auto file = cdcatalogue::readCdInfoFile(c.path, cdcatalogue::kComponentReading);
        EXPECT_EQ(file.status, c.status) << c.path;
    }
    // The component reading skips the PRODUCT1 line, leaving only "1".
    EXPECT_EQ(cdcatalogue::readCdInfoFile(dir.file("CDINFO"), cdcatalogue::kComponentReading).values.values,
              Values{"1"});
}

}  // namespace
