/*
 * Exercises the fixed-position field readers and the record parsers built on them. FieldInt,
 * FieldReal and FieldText read a FieldSlice of offset and length from a byte record; a shift moves
 * the offset, and any slice running past the record reads as empty. The descriptor, leader and
 * volume parsers are fed records that the fixture writes from a Scene or SceneText, and the
 * results are compared with what was written. CheckRecordLayout is tested for rejecting
 * inconsistent descriptors. The scene text builders are compared byte for byte with golden
 * strings.
 */
#include "skyloom/products/ProductFields.h"
#include "skyloom/products/ProductHeader.h"
#include "skyloom/products/ProductFamily.h"
#include "ProductFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace products;

// Views the string's bytes without copying, so the string must outlive the span. Each use here
// stays within a single expression.
std::span<const char> bytes(const std::string& s) { return {s.data(), s.size()}; }

TEST(ProductFields, IntegerSlices) {
    struct Case {
        std::string record;
        FieldSlice field;
        int shift;
        int expected;
    };
    // Each FieldSlice is {offset, length}, and the shift is added to the offset. With shift 1, the
    // slice {1, 4} reads bytes 2 to 5 of "xx  77". Leading blanks and tabs are skipped, the first
    // non-digit ends the number, and values beyond the int range clamp to its limits.
    const Case cases[] = {
        {"   42", {0, 5}, 0, 42},
        {"  -17", {0, 5}, 0, -17},
        {"  +9 ", {0, 5}, 0, 9},
        {"  12X4", {0, 6}, 0, 12},           // junk inside the field ends the number
        {"   123456", {0, 4}, 0, 1},          // the neighbour's digits are never read
        {"      ", {0, 6}, 0, 0},             // blank field
        {"abc", {0, 3}, 0, 0},
        {"xx  77", {1, 4}, 1, 77},            // the one-byte shift
        {"99999999999", {0, 11}, 0, 2147483647},
        {"-99999999999", {0, 12}, 0, -2147483647 - 1},
        {"  5", {0, 8}, 0, 0},                // a slice past the record is no field
        {"\t 8", {0, 3}, 0, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldInt(bytes(c.record), c.field, c.shift), c.expected) << '"' << c.record << '"';
}

TEST(ProductFields, RealSlices) {
    struct Case {
        std::string record;
        FieldSlice field;
        double expected;
    };
    // Only finite values come out: nan, inf and an overflowing 1e400 all read as 0. A slice of 5
    // bytes over "   1.25" sees "   1." and gives 1.
    const Case cases[] = {
        {"   17.250000", {0, 12}, 17.25},
        {"  -78.5    ", {0, 11}, -78.5},
        {"  23.5XYZ", {0, 9}, 23.5},
        {"   1.25", {0, 5}, 1.0},        // the slice ends before the fraction
        {"  .5", {0, 4}, 0.5},
        {"  nan", {0, 5}, 0.0},
        {"  inf", {0, 5}, 0.0},
        {"  1e400", {0, 7}, 0.0},
        {"      ", {0, 6}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(FieldReal(bytes(c.record), c.field), c.expected) << '"' << c.record << '"';
}

// Text stops at the first NUL. The slice {4, 2} reaches byte 5 of a 5-byte record, so it is past
// the end and reads as empty rather than as "D".
TEST(ProductFields, TextSlicesStopAtNul) {
    std::string record("AB\0CD", 5);
    EXPECT_EQ(FieldText(bytes(record), {0, 5}), "AB");
    EXPECT_EQ(FieldText(bytes(record), {3, 2}), "CD");
    EXPECT_EQ(FieldText(bytes(record), {4, 2}), "");
}

// Builds a whole descriptor record for the scene, declaring s.bands bands.
std::vector<char> descriptor(const fixture::Scene& s) { return fixture::Descriptor(s, s.bands); }

TEST(ProductDescriptor, ReadsEveryFieldAtItsOffset) {
    fixture::Scene s;
    s.pixels = 1234, s.lines = 567, s.bands = 3, s.bits = 8, s.prefix = 32, s.suffix = 68, s.topBorder = 2;
    ImageryDescriptor d = ParseImageryDescriptor(descriptor(s), 0);
    EXPECT_EQ(d.pixels, 1234);
    EXPECT_EQ(d.lines, 567);
    EXPECT_EQ(d.bands, 3);
    EXPECT_EQ(d.bitsPerPixel, 8);
    EXPECT_EQ(d.prefix, 32);
    EXPECT_EQ(d.suffix, 68);
    // For 8-bit samples the record length is prefix + pixels + suffix: 32 + 1234 + 68 = 1334.
    EXPECT_EQ(d.recordLength, 32 + 1234 + 68);
    // The top border is read as a real, not an integer.
    EXPECT_DOUBLE_EQ(d.topBorder, 2.0);
    EXPECT_EQ(d.interleave, "BIL");
}

TEST(ProductDescriptor, ShiftedFamiliesReadOneByteLater) {
    fixture::Scene s;
    s.shift = 1, s.bands = 2, s.interleave = "BSQ";
    auto rec = descriptor(s);
    ImageryDescriptor shifted = ParseImageryDescriptor(rec, 1);
    EXPECT_EQ(shifted.bands, 2);
    EXPECT_EQ(shifted.interleave, "BSQ");
    EXPECT_EQ(shifted.pixels, s.pixels);
    // Read in place, the right-aligned numbers lose their last digit.
    ImageryDescriptor unshifted = ParseImageryDescriptor(rec, 0);
    // A one-digit band count written one byte late leaves only a blank inside the unshifted slice,
    // so it reads as 0.
    EXPECT_EQ(unshifted.bands, 0);
    EXPECT_NE(unshifted.recordLength, shifted.recordLength);
}

TEST(ProductDescriptor, InterleaveTextAfterABlank) {
    fixture::Scene s;
    // A leading blank is skipped and only three letters are kept, so " BIL" gives BIL and "BSQX"
    // gives BSQ.
    s.interleave = " BIL";
    EXPECT_EQ(ParseImageryDescriptor(descriptor(s), 0).interleave, "BIL");
    s.interleave = "BSQX";
    EXPECT_EQ(ParseImageryDescriptor(descriptor(s), 0).interleave, "BSQ");
}

TEST(ProductDescriptor, BlankCountsBecomeOne) {
    fixture::Scene s;
    s.pixelsText = " ", s.linesText = " ", s.bandsText = " ";
    ImageryDescriptor d = ParseImageryDescriptor(descriptor(s), 0);
    // Parsing leaves blank counts at 0. Only the separate ApplyZeroCountRule call turns them into
    // 1, so callers must apply it themselves.
    EXPECT_EQ(d.pixels, 0);
    ApplyZeroCountRule(d);
    EXPECT_EQ(d.pixels, 1);
    EXPECT_EQ(d.lines, 1);
    EXPECT_EQ(d.bands, 1);
}

TEST(ProductDescriptor, ShortRecordGivesZeroFields) {
    fixture::Scene s;
    auto rec = descriptor(s);
    // The band count lies before the cut and still parses. The pixel count and prefix slices now
    // pass the end and read 0.
    rec.resize(250);  // ends inside the pixel count
    ImageryDescriptor d = ParseImageryDescriptor(rec, 0);
    EXPECT_EQ(d.bands, s.bands);
    EXPECT_EQ(d.pixels, 0);
    EXPECT_EQ(d.prefix, 0);
}

TEST(ProductDescriptor, RecordLayoutChecks) {
    ImageryDescriptor good;
    // The sum prefix 10 + 80 pixels × 1 byte + suffix 10 equals the record length of 100 exactly.
    good.recordLength = 100, good.prefix = 10, good.suffix = 10, good.pixels = 80, good.lines = 5, good.bands = 3;
    EXPECT_EQ(CheckRecordLayout(good, 1), "");
    // With 2-byte samples the record needs 10 + 160 + 10 = 180 bytes, but only 100 are declared.
    EXPECT_NE(CheckRecordLayout(good, 2), "");  // 16-bit samples need 160 bytes
    struct Case {
        const char* what;
        void (*spoil)(ImageryDescriptor&);
    };
    const Case cases[] = {
        {"record too short", [](ImageryDescriptor& d) { d.recordLength = 99; }},
        {"record length 0", [](ImageryDescriptor& d) { d.recordLength = 0; }},
        {"negative top border", [](ImageryDescriptor& d) { d.topBorder = -1; }},
        {"negative prefix", [](ImageryDescriptor& d) { d.prefix = -20, d.pixels = 100; }},
        {"negative pixels", [](ImageryDescriptor& d) { d.pixels = -5; }},
        {"negative lines", [](ImageryDescriptor& d) { d.lines = -5; }},
        {"too many bands", [](ImageryDescriptor& d) { d.bands = 501; }},
        {"suffix past 16 bits", [](ImageryDescriptor& d) { d.suffix = 70000, d.recordLength = 80000; }},
    };
    for (const Case& c : cases) {
        ImageryDescriptor d = good;
        c.spoil(d);
        EXPECT_NE(CheckRecordLayout(d, 1), "") << c.what;
    }
    ImageryDescriptor bands = good;
    bands.bands = 501;
    // The band-count message is pinned down to its exact text and number.
    EXPECT_EQ(CheckRecordLayout(bands, 1), "Invalid No of bands : 501");
}

TEST(ProductLeader, Layout6120) {
    fixture::SceneText t;
    auto leader = fixture::Leader6120(t);
    // The scene record starts 6120 bytes into the leader file. The expected values are the
    // fixture's SceneText defaults.
    SceneRecord s = ParseLeader6120(std::span<const char>(leader).subspan(6120));
    EXPECT_EQ(s.path, 101);
    EXPECT_EQ(s.row, 57);
    EXPECT_DOUBLE_EQ(s.centreLat, 17.5);
    EXPECT_DOUBLE_EQ(s.centreLong, 78.25);
    EXPECT_EQ(s.centreLine, 3);
    EXPECT_EQ(s.centrePixel, 4);
    EXPECT_DOUBLE_EQ(s.topLeftLat, 18.25);
    EXPECT_DOUBLE_EQ(s.topLeftLong, 77.5);
    EXPECT_DOUBLE_EQ(s.bottomRightLat, 16.75);
    EXPECT_DOUBLE_EQ(s.bottomRightLong, 79.0);
    EXPECT_EQ(s.bottomRightLine, 6);
    EXPECT_EQ(s.bottomRightPixel, 8);
    EXPECT_DOUBLE_EQ(s.pixelSizeX, 23.5);
    EXPECT_DOUBLE_EQ(s.pixelSizeY, 24.5);
    EXPECT_DOUBLE_EQ(s.nominalAltitude, 817.0);
    EXPECT_DOUBLE_EQ(s.sunAzimuth, 130.5);
    EXPECT_DOUBLE_EQ(s.sunElevation, 55.25);
}

TEST(ProductLeader, Layout3960) {
    fixture::SceneText t;
    t.bands = 3;
    auto leader = fixture::Leader3960(t);
    SceneRecord s = ParseLeader3960(std::span<const char>(leader).subspan(3960));
    EXPECT_EQ(s.path, 101);
    EXPECT_EQ(s.dateOfPass, "12-MAR-97");
    EXPECT_EQ(s.timeOfPass, "10:15:3");
    // The Scene3960 leader keeps the fixed-width padding of its text fields, so the sensor keeps
    // two trailing blanks.
    EXPECT_EQ(s.sensor, "LIS3  ");
    EXPECT_DOUBLE_EQ(s.centreLat, 17.5);
    EXPECT_DOUBLE_EQ(s.bottomRightLong, 79.0);
    EXPECT_DOUBLE_EQ(s.sunAzimuth, 130.5);
    EXPECT_EQ(s.bands, 3);
    EXPECT_DOUBLE_EQ(s.pixelSizeX, 23.5);
    EXPECT_DOUBLE_EQ(s.pixelSizeY, 24.5);
}

TEST(ProductVolume, TextRecordIsTheLastOne) {
    fixture::SceneText t;
    for (int records : {1, 2, 5}) {
        auto v = fixture::Volume(t, records);
        // The text record is always the final 360 bytes, however many records come before it.
        VolumeText text = ParseVolumeRecord(std::span<const char>(v).subspan(v.size() - 360));
        EXPECT_EQ(text.dateOfPass, "12-MAR-97") << records;
        EXPECT_EQ(text.timeOfPass, "10:15:3") << records;
        EXPECT_EQ(text.sensor, "LIS3") << records;
    }
}

TEST(ProductText, Scene6120Golden) {
    SceneTextValues v;
    v.path = 101, v.row = 57, v.lines = 6, v.pixels = 8, v.bands = 3, v.bits = 8, v.interleave = "BIL";
    v.hasVolume = true, v.dateOfPass = "12-MAR-97", v.timeOfPass = "10:15:3", v.sensor = "LIS3";
    v.topLeftLat = 18.25, v.topLeftLong = 77.5, v.bottomRightLat = 16.75, v.bottomRightLong = 79;
    v.centreLat = 17.5, v.centreLong = 78.25, v.pixelSizeX = 23.5, v.pixelSizeY = 24.5;
    v.sunElevation = 55.25, v.sunAzimuth = 130.5, v.nominalAltitude = 817;
    const std::string golden = fixture::kSceneText6120;
    EXPECT_EQ(BuildSceneText6120(v), golden);
    // Without a volume record, the date, time and sensor lines are left out entirely.
    v.hasVolume = false;
    std::string withoutVolume = BuildSceneText6120(v);
    EXPECT_EQ(withoutVolume.find("Date of Pass"), std::string::npos);
    EXPECT_EQ(withoutVolume.find("Sensor"), std::string::npos);
}

TEST(ProductText, Scene3960Golden) {
    SceneTextValues v;
    v.path = 7, v.row = 8, v.lines = 6, v.pixels = 8, v.bands = 4, v.bits = 8, v.interleave = "BSQ";
    v.dateOfPass = "12-MAR-97", v.sensor = "LIS3  ", v.timeOfPass = "unused", v.nominalAltitude = 999;
    // The lines end in CRLF and each value follows ":" and two blanks. Reals print with six
    // decimals, so unset coordinates show 0.000000. The time of pass and the altitude are set but
    // never printed in this layout.
    const std::string golden =
        "\r\n\t\tQRVCD INFO\r\n"
        "\r\n\r\nPath\t\t\t:  7"
        "\r\nRow\t\t\t:  8"
        "\r\nLines\t\t\t:  6"
        "\r\nPixels\t\t\t:  8"
        "\r\nBands\t\t\t:  4"
        "\r\nBits\t\t\t:  8"
        "\r\nBand Interleaving \t:  BSQ"
        "\r\nDate of Pass\t:  12-MAR-97"
        "\r\nSensor\t\t:  LIS3  "
        "\r\nTop Left Lat \t\t:  0.000000"
        "\r\nTop Left Long\t\t:  0.000000"
        "\r\nBottom Right Lat \t:  0.000000"
        "\r\nBottom Right Long\t:  0.000000"
        "\r\nScene Center Lat \t:  0.000000"
        "\r\nScene Center Long\t:  0.000000"
        "\r\nPixel size x\t\t:  0.000000"
        "\r\nPixel size y\t\t:  0.000000"
        "\r\nSun Elivation\t\t:  0.000000"
        "\r\nSun Azimuth\t\t:  0.000000";
    EXPECT_EQ(BuildSceneText3960(v), golden);
}

TEST(ProductText, NoaaGolden) {
    NoaaTextValues v;
    v.recordLength = 4096, v.prefix = 112, v.suffix = 4, v.orbit = 12345, v.ascendDescend = 'A';
    v.lines = 10, v.pixels = 2048, v.bands = 5, v.bits = 10, v.interleave = "BSQ", v.dateOfPass = "19970312";
    v.topLeftLat = 30, v.topLeftLong = 70, v.bottomRightLat = 10, v.bottomRightLong = 90;
    // The NOAA text opens with the record length, prefix and suffix, and prints the time and
    // sensor lines even when they are empty.
    const std::string golden =
        "recl = 4096 \r\n prefix = 112 \r\n suffix = 4"
        "\r\n\r\nOrbit No\t:  12345"
        "\r\nAscend / descent \t:  A"
        "\r\nLines\t\t\t:  10"
        "\r\nPixels\t\t\t:  2048"
        "\r\nBands\t:  5"
        "\r\nBits\t:  10"
        "\r\nBand Interleaving \t:  BSQ"
        "\r\nDate of Pass\t:  19970312"
        "\r\nTime of Pass\t:  "
        "\r\nSensor\t\t:  "
        "\r\nTop Left Lat \t\t:  30.000000"
        "\r\nTop Left Long\t\t:  70.000000"
        "\r\nBottom Right Lat \t\t:  10.000000"
        "\r\nBottom Right Long\t\t:  90.000000";
    EXPECT_EQ(BuildNoaaText(v), golden);
}

TEST(ProductLeader, OceanColourAltitudeFollowsTheInclination) {
    fixture::SceneText t;
    auto leader = fixture::Leader6120(t);
    // PutReal writes a 16-byte real at the given offset. The inclination and the altitude sit 16
    // bytes apart in the same record.
    fixture::PutReal(leader, 6120 + 420, 16, 98.7);   // inclination
    fixture::PutReal(leader, 6120 + 436, 16, 720.0);  // altitude
    std::span<const char> record = std::span<const char>(leader).subspan(6120);
    // The default altitude offset is t-3's 420, which points at the inclination. tqm's own
    // altitudeOffset points at the altitude field instead.
    EXPECT_DOUBLE_EQ(ParseLeader6120(record).nominalAltitude, 98.7);
    EXPECT_DOUBLE_EQ(ParseLeader6120(record, FindFamily("tqm")->altitudeOffset).nominalAltitude, 720.0);
    EXPECT_EQ(FindFamily("t-3")->altitudeOffset, 420);
}

}  // namespace
