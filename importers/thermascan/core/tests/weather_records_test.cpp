/*
 * Tests the thermascan record parsers, date helpers, output-name builders and header report. Each
 * test builds its own bytes, either from a testdata recipe or by hand with PutFloat, PutWord and
 * PutBigLong. It then cuts records out with span subspans and checks the parsed fields. It also
 * checks that short or malformed input is rejected. No state is shared between tests, so they can
 * run in any order.
 */
#include "WeatherFixture.h"

#include "importers/thermascan/core/SeaSurface.h"
#include "importers/thermascan/core/WeatherRecords.h"

#include <gtest/gtest.h>

namespace thermascan {
namespace {

namespace fx = testdata;

// Wraps the string's bytes as a span without copying, so first/subspan can slice records; the span
// is valid only while the string lives, which holds here because each source string is a local
// outliving its uses.
std::span<const char> Bytes(const std::string& s) { return {s.data(), s.size()}; }

TEST(LeaderRecords, SceneCornersCountsAndCalibration) {
    fx::DiscRecipe r;
    const std::string leader = fx::LeaderBytes(r);
    // The scene is parsed from the second leader record, which starts one kLeaderRecordBytes into
    // the leader.
    const LeaderScene scene = ParseLeaderScene(Bytes(leader).subspan(kLeaderRecordBytes, kLeaderRecordBytes));
    EXPECT_EQ(scene.sceneId, "12199903271234567");
    EXPECT_EQ(scene.corners[3], "LAT 08.25 LON 088.75");
    EXPECT_EQ(scene.countA, 1);
    EXPECT_EQ(scene.calibrationRecords, 5);
    EXPECT_EQ(scene.countB, 2);
    // For this recipe, with five calibration records, the offset is expected to be exactly five
    // record lengths.
    ASSERT_EQ(CalibrationOffset(scene), 5 * kLeaderRecordBytes);

    // Reads the record three records past the calibration offset; its gain 1.5 and bias -2.25
    // match Band4 in the report test below.
    const auto record = ParseCalibrationRecord(Bytes(leader).subspan(5 * kLeaderRecordBytes + 3 * kLeaderRecordBytes));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->gain, 1.5f);
    EXPECT_EQ(record->bias, -2.25f);
    EXPECT_EQ(record->values[800], 280.0f);
    // A buffer one byte shorter than kCalibrationBytes must be rejected rather than read past.
    EXPECT_FALSE(ParseCalibrationRecord(Bytes(leader).subspan(0, kCalibrationBytes - 1)));

    LeaderScene negative = scene;
    negative.countC = -1;
    // A negative count must make CalibrationOffset come back empty instead of yielding an offset.
    EXPECT_FALSE(CalibrationOffset(negative));
}

TEST(ImageryRecords, DescriptorAnchorsAndLittleEndianCounts) {
    fx::DiscRecipe r;
    // The sizes add up: prefix 648 + three two-byte counts (6) + suffix 46 = record length 700.
    r.pixels = 3;
    r.recordLength = 700;
    r.prefix = 648;
    r.suffix = 46;
    const std::string imagery = fx::ImageryBytes(r);
    const ImageryDescriptor d = ParseImageryDescriptor(Bytes(imagery).first(kDescriptorBytes));
    EXPECT_EQ(d.recordLength, 700);
    EXPECT_EQ(d.bands, 5);
    EXPECT_EQ(d.lines, 4);
    EXPECT_EQ(d.pixels, 3);
    EXPECT_EQ(d.prefix, 648);
    EXPECT_EQ(d.suffix, 46);

    // Just long enough for three two-byte counts after kBilCountOffset, so asking for a fourth
    // pixel overruns the record.
    std::string record(kBilCountOffset + 6, '\0');
    fx::PutFloat(record, kBilAnchorOffset, 61.25f);
    // Anchors are four-byte floats, so anchor 50 lies 4 * 50 = 200 bytes past anchor 0.
    fx::PutFloat(record, kBilAnchorOffset + 4 * 50, -3.5f);
    // 0x03FF and 0x0102 have different high and low bytes, so swapped byte order would show;
    // 0xFFFF checks that the full 16-bit range survives.
    fx::PutWord(record, kBilCountOffset, 0x03FF);
    fx::PutWord(record, kBilCountOffset + 2, 0x0102);
    fx::PutWord(record, kBilCountOffset + 4, 0xFFFF);
    Anchors anchors{};
    ASSERT_TRUE(ParseBilAnchors(Bytes(record), anchors));
    EXPECT_EQ(anchors[0], 61.25f);
    EXPECT_EQ(anchors[50], -3.5f);
    std::uint16_t counts[3] = {};
    ASSERT_TRUE(ParseBilCounts(Bytes(record), 3, counts));
    EXPECT_EQ(counts[0], 0x03FF);
    EXPECT_EQ(counts[1], 0x0102);
    EXPECT_EQ(counts[2], 0xFFFF);
    EXPECT_FALSE(ParseBilCounts(Bytes(record), 4, counts));  // one pixel more than the record holds
    // One byte short of the kAnchors-float block must fail.
    EXPECT_FALSE(ParseBilAnchors(Bytes(record).first(kBilAnchorOffset + 4 * kAnchors - 1), anchors));
}

TEST(Level1bRecords, HeaderAndHeaderRecord) {
    fx::Level1bRecipe r;
    r.lines = 300;
    r.satelliteCode = 200;
    const std::string bytes = fx::Level1bBytes(r);
    // The header takes the first kL1bHeaderBytes, and the header record follows directly after it.
    const Level1bHeader h = ParseLevel1bHeader(Bytes(bytes).first(kL1bHeaderBytes));
    EXPECT_EQ(h.twoDigitYear, 5);
    EXPECT_EQ(h.dayOfYear, 59);
    EXPECT_EQ(h.orbit, "54321");
    EXPECT_EQ(h.PassLetter(), 'A');
    const Level1bHeaderRecord rec = ParseLevel1bHeaderRecord(Bytes(bytes).subspan(kL1bHeaderBytes, kL1bRecordBytes));
    EXPECT_EQ(rec.satelliteNumber, 202);  // the code is an unsigned byte
    EXPECT_EQ(rec.lines, 300u);           // big-endian

    struct Case {
        int first, second;
        char pass;
    };
    // PassLetter gives 'A' only when first < second; equal values, such as 20 and 20, give 'D'.
    for (Case c : {Case{12, 34, 'A'}, Case{34, 12, 'D'}, Case{20, 20, 'D'}, Case{0, 1, 'A'}}) {
        Level1bHeader pass;
        pass.first = c.first;
        pass.second = c.second;
        EXPECT_EQ(pass.PassLetter(), c.pass) << c.first << " " << c.second;
    }
}

TEST(Level1bRecords, TenBitCountsFromBigEndianWords) {
    std::string line(kL1bRecordBytes, '\0');
    // Three counts a word in bits 29-20, 19-10, 9-0; the two top bits belong to none.
    fx::PutBigLong(line, kL1bWordOffset, 0xC0000000u | 0x3FFu << 20 | 0x001u << 10 | 0x155u);
    fx::PutBigLong(line, kL1bWordOffset + 4, 0x2AAu << 20 | 0x3FEu << 10 | 0x200u);
    // The last word of the line, at kL1bWords - 1, supplies the final count checked below.
    fx::PutBigLong(line, kL1bWordOffset + 4 * (kL1bWords - 1), 0x123u << 20 | 0x3FFu << 10 | 0x3FFu);
    // Anchors here are single signed bytes halved: 0x7F is 127 / 2 = 63.5, 0xFF is -1 / 2 = -0.5,
    // and 0x80 is -128 / 2 = -64.
    line[kL1bAnchorOffset] = char(0x7F);
    line[kL1bAnchorOffset + 1] = char(0xFF);
    line[kL1bAnchorOffset + 50] = char(0x80);
    // Prefilled with 7, so any count the unpacker failed to write would stand out.
    std::vector<std::uint16_t> counts(kChannels * kScanPixels, 7);
    ASSERT_TRUE(UnpackLevel1bCounts(Bytes(line), counts.data()));
    // Word 0 yields the first three counts and word 1 the next three, each taken from high bits to
    // low.
    const std::vector<std::uint16_t> head(counts.begin(), counts.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::uint16_t>{0x3FF, 0x001, 0x155, 0x2AA, 0x3FE, 0x200}));
    EXPECT_EQ(counts.back(), 0x123);  // channel 5 of pixel 2047; the word's last two counts are not used
    Anchors anchors{};
    ASSERT_TRUE(ParseLevel1bAnchors(Bytes(line), anchors));
    EXPECT_EQ(anchors[0], 63.5f);
    EXPECT_EQ(anchors[1], -0.5f);
    EXPECT_EQ(anchors[50], -64.0f);
    // A line shortened by 697 bytes must be refused rather than partly unpacked.
    EXPECT_FALSE(UnpackLevel1bCounts(Bytes(line).first(kL1bRecordBytes - 697), counts.data()));
}

TEST(Level1bDates, YearsOnBothSidesOf2000) {
    struct Case {
        int twoDigits, year;
        const char* text;
    };
    for (Case c : {Case{5, 2005, " 2005"}, Case{0, 2000, " 2000"}, Case{69, 2069, " 2069"}, Case{70, 1970, "1970"},
                   Case{81, 1981, "1981"}, Case{98, 1998, "1998"}, Case{99, 1999, "1999"}}) {
        // Two-digit years 0 to 69 map to 20xx and 70 to 99 to 19xx; formatted 20xx years carry a
        // leading space, while 19xx years have none.
        EXPECT_EQ(Level1bYear(c.twoDigits), c.year) << c.twoDigits;
        EXPECT_EQ(FormatLevel1bYear(c.year), c.text) << c.twoDigits;
    }
}

TEST(Level1bDates, DayToMonthAcrossMonthEndsAndLeapRules) {
    struct Case {
        int year, day;
        std::optional<MonthDay> expected;
    };
    // 2004 and 2000 are leap years but 1900 is not, so day 60 of 1900 is March 1; day 366 is valid
    // only in leap years, and 0 and 999 are always rejected.
    const Case cases[] = {
        {2005, 1, MonthDay{1, 1}},    {2005, 31, MonthDay{1, 31}},   {2005, 32, MonthDay{2, 1}},
        {2005, 59, MonthDay{2, 28}},  {2005, 60, MonthDay{3, 1}},    {2004, 60, MonthDay{2, 29}},
        {2004, 61, MonthDay{3, 1}},   {2000, 60, MonthDay{2, 29}},   {1900, 60, MonthDay{3, 1}},
        {2005, 334, MonthDay{11, 30}}, {2005, 365, MonthDay{12, 31}}, {2004, 366, MonthDay{12, 31}},
        {2005, 366, std::nullopt},    {2005, 0, std::nullopt},       {2005, 999, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = DayOfYearToMonth(c.year, c.day);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.year << " " << c.day;
        if (!got) continue;
        EXPECT_EQ(got->month, c.expected->month) << c.year << " " << c.day;
        EXPECT_EQ(got->day, c.expected->day) << c.year << " " << c.day;
    }
    // Single digits are zero-padded to two characters.
    EXPECT_EQ(TwoDigits(2), "02");
    EXPECT_EQ(TwoDigits(10), "10");
}

TEST(OutputNames, BothLayoutsAndTheDerivedImages) {
    // The id splits into 2 satellite digits, a 4-digit year, 2-digit month and day, and a 6-digit
    // orbit; the 17th character is not used.
    const SceneId id = SplitSceneId("12199903271234567");
    EXPECT_EQ(id.satellite, "12");
    EXPECT_EQ(id.year, "1999");
    EXPECT_EQ(id.month, "03");
    EXPECT_EQ(id.day, "27");
    EXPECT_EQ(id.orbit, "123456");
    // The names put the date in day_month_year order after 'N' and the satellite number.
    EXPECT_EQ(DiscReportName(id), "N12_27_03_1999_123456.DAT");
    EXPECT_EQ(DiscBandImageName(id), "N12_27_03_1999_123456.tif");
    // The SST name swaps the leading 'N' for 'S', and the panoramic name prefixes "PC_".
    EXPECT_EQ(SstImageName(DiscBandImageName(id)), "S12_27_03_1999_123456.tif");
    EXPECT_EQ(PanoramicImageName("S12_27_03_1999_123456.tif"), "PC_S12_27_03_1999_123456.tif");

    struct Case {
        int satellite;
        MonthDay date;
        int year;
        const char* orbit;
        char pass;
        const char* name;
    };
    // Level 1b names keep the space-padded year and append the pass letter straight after the
    // orbit.
    for (Case c : {Case{16, {2, 28}, 2005, "54321", 'A', "N16_28_02_ 2005_54321A.tif"},
                   Case{14, {12, 1}, 1999, "00042", 'D', "N14_01_12_1999_00042D.tif"}})
        EXPECT_EQ(Level1bBandImageName(c.satellite, c.date, c.year, c.orbit, c.pass), c.name);
    // A name taken from the file never leads out of the output folder.
    EXPECT_EQ(DiscReportName(SplitSceneId("1219990327/../x/")), "N12_27_03_1999__.._x_.DAT");
    EXPECT_EQ(Level1bBandImageName(16, {1, 1}, 2001, "1/2", 'A'), "N16_01_01_ 2001_1_2A.tif");
}

TEST(HeaderReport, GoldenFileAndItsTexts) {
    fx::DiscRecipe r;
    const std::string leader = fx::LeaderBytes(r);
    ReportValues v;
    v.scene = ParseLeaderScene(Bytes(leader).subspan(kLeaderRecordBytes, kLeaderRecordBytes));
    v.descriptor = {664, 5, 4, 8, 648, 0};
    v.gains = r.gains;
    v.biases = r.biases;
    const std::string expected =
        "NOAA THERMASCAN Header Record\n"
        "------------------------\n\n"
        "Scene  Identification               :12199903271234567\n\n"
        "Satellite                           :NOAA-12\n"
        "Day                                 :27\n"
        "Month                               :03\n"
        "Year                                :1999\n"
        "Orbit                               :123456\n\n"
        "Geographic Location of 1st corner   :LAT 21.50 LON 072.25\n"
        "Geographic Location of 2nd corner   :LAT 21.50 LON 088.75\n"
        "Geographic Location of 3rd corner   :LAT 08.25 LON 072.25\n"
        "Geographic Location of 4th corner   :LAT 08.25 LON 088.75\n\n"
        "No of image pixels                  :8\n"
        "No of image lines                   :4\n"
        "No of image Bands                   :5\n\n"
        "Image Record Length                 :664\n"
        "No of image Prefix bytes            :648\n"
        "No of image Suffix bytes            :0\n\n"
        "Gain Value of Band1                :0.500000\n"
        "Bias Value of Band1                :-1.000000\n"
        "Gain Value of Band2                :0.250000\n"
        "Bias Value of Band2                :3.500000\n"
        "Gain Value of Band3                :-0.125000\n"
        "Bias Value of Band3                :0.750000\n"
        "Gain Value of Band4                :1.500000\n"
        "Bias Value of Band4                :-2.250000\n"
        "Gain Value of Band5                :2.000000\n"
        "Bias Value of Band5                :4.000000\n";
    EXPECT_EQ(HeaderReportFile(v), expected);
    const auto texts = HeaderReportTexts(v);
    // The 28 texts are the report's non-blank lines only; the blank separator lines exist only in
    // the file text.
    ASSERT_EQ(texts.size(), 28u);
    EXPECT_EQ(texts[1], "------------------------");
    EXPECT_EQ(texts[2], "Scene  Identification               :12199903271234567");
    EXPECT_EQ(texts[27], "Bias Value of Band5                :4.000000");
}

TEST(TextFiles, CalibrationLutAndCoefficients) {
    const ChannelTables tables = fx::LinearTables();
    const std::string lut = fx::LutText(tables);
    // The LUT parses into per-channel tables indexed by count, up to 1023.
    const auto parsed = ParseCalibrationLut(lut);
    ASSERT_TRUE(parsed);
    EXPECT_FLOAT_EQ((*parsed)[3][800], 280.0f);
    EXPECT_FLOAT_EQ((*parsed)[1][1023], 1.023f);

    struct Case {
        const char* name;
        std::string text;
    };
    // Each case corrupts the valid LUT differently: it drops the last entry, drops the final
    // value, inserts a non-number, or is empty. Every one must fail as a whole.
    const Case broken[] = {
        {"one entry short", lut.substr(0, lut.rfind("1023 "))},
        {"a value short", lut.substr(0, lut.rfind(' '))},
        {"a word", lut.substr(0, 40) + " x " + lut.substr(40)},
        {"empty", ""},
    };
    for (const Case& c : broken) EXPECT_FALSE(ParseCalibrationLut(c.text)) << c.name;

    // Exponents, explicit '+' signs and newlines are accepted; exactly eight numbers are required,
    // so seven numbers or a word fail.
    const auto values = ParseSstParameters("1.5 -2 3e-1 +4\n280.5 10 2.5 0.6\n");
    ASSERT_TRUE(values);
    EXPECT_EQ(*values, (std::array<float, 8>{1.5f, -2.0f, 0.3f, 4.0f, 280.5f, 10.0f, 2.5f, 0.6f}));
    EXPECT_FALSE(ParseSstParameters("1 2 3 4 5 6 7"));
    EXPECT_FALSE(ParseSstParameters("1 2 3 4 five 6 7 8"));
}

TEST(Zenith, AtBetweenAndBeyondTheAnchors) {
    Anchors a{};
    // Anchors sit every 40 pixels from pixel 24, so a0 is at 24, a1 at 64 and a49 at 24 + 49 * 40
    // = 1984.
    for (int k = 0; k < kAnchors; ++k) a[k] = 68.0f - 2.0f * float(k);  // falls 2 degrees every 40 pixels
    // The last step is set to 4 degrees, so extrapolation past the final anchor uses a different
    // slope from the 2-degree one before the first anchor.
    a[49] = -30.0f;
    a[50] = -34.0f;
    std::vector<float> z(kScanPixels);
    InterpolateZenith(a, z.data());
    struct Case {
        int pixel;
        float zenith;
    };
    // Pixel 0 lies 24 pixels before a0: 68 + 24 * 2 / 24 = 70; pixel 2047 lies 23 pixels past
    // pixel 2024: -34 - 23 * 4 / 24.
    const Case cases[] = {
        {24, 68.0f},          {64, 66.0f},         {44, 67.0f},  // at an anchor and half-way
        {25, 67.95f},         {63, 66.05f},                      // one pixel either side
        {23, 68.0f + 2.0f / 24}, {0, 68.0f + 2.0f},              // before the first: (a0 - a1) / 24 a pixel
        {1984, -30.0f},       {2004, -32.0f},      {2024, -34.0f},
        {2025, -34.0f - 4.0f / 24}, {2047, -34.0f - 23 * 4.0f / 24},  // after the last: (a49 - a50) / 24
    };
    for (Case c : cases) EXPECT_NEAR(z[c.pixel], c.zenith, 1e-3) << c.pixel;
}

}  // namespace
}  // namespace thermascan
