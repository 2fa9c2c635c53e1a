/*
 * Checks the fixed-layout MRZ header writer and reader, the class-table reader, and the file
 * handler that uses them. FormatMrzHeader fills an MrzHeaderBytes buffer in blocks at fixed byte
 * offsets: image at 0, georeference at 101, 50-byte band description slots from 1001, statistics
 * at 2000 and scene at 4501. ParseMrzHeader reads the blocks back into a CImageInfo and builds a
 * display text. It refuses a bad field with a message and a field description, and then leaves the
 * record and text as they were. ReadMrzClassTable reads counts and fixed-length records from a
 * file offset. CFileFormats ties header writing and reading to files on disk and reports through
 * the scripted UI.
 */
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Only the size fields are set, so every other field keeps its CImageInfo default. The byte-exact
// tests pin those defaults: interleave 1, data type 1, "mrz", "0.0.01" and 8 bits.
std::unique_ptr<CImageInfo> Image3Band() {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 400;
    info->m_cols = 600;
    info->m_bands = 3;
    return info;
}

// Copies raw bytes, embedded NULs included, so expectations can check padding as well as text;
// start + length must lie inside the buffer.
std::string Text(const MrzHeaderBytes& h, int start, int length) { return std::string(h.data() + start, length); }

// Every field that the header carries, compared one by one.
void ExpectSameHeaderFields(const CImageInfo& a, const CImageInfo& b) {
    EXPECT_EQ(a.m_rows, b.m_rows);
    EXPECT_EQ(a.m_cols, b.m_cols);
    EXPECT_EQ(a.m_bands, b.m_bands);
    EXPECT_EQ(a.m_dataType, b.m_dataType);
    EXPECT_EQ(a.m_bitsPerPixel, b.m_bitsPerPixel);
    EXPECT_EQ(a.m_compression, b.m_compression);
    EXPECT_EQ(a.m_byteSwap, b.m_byteSwap);
    EXPECT_EQ(a.m_interleave, b.m_interleave);
    EXPECT_STREQ(a.m_extension, b.m_extension);
    EXPECT_STREQ(a.m_version, b.m_version);
    EXPECT_EQ(a.m_sceneExtracted, b.m_sceneExtracted);
    EXPECT_EQ(a.m_path, b.m_path);
    EXPECT_EQ(a.m_row, b.m_row);
    EXPECT_STREQ(a.m_dateOfPass, b.m_dateOfPass);
    EXPECT_STREQ(a.m_sensor, b.m_sensor);
    EXPECT_EQ(a.m_units, b.m_units);
    // Reals are gathered into parallel arrays so a failure names its index k; ra and rb must list
    // the fields in the same order.
    const double ra[] = {a.m_topLeftX, a.m_topLeftY, a.m_bottomRightX, a.m_bottomRightY, a.m_centreX,
                         a.m_centreY, a.m_pixelSizeX, a.m_pixelSizeY, a.m_topLeftLat, a.m_topLeftLong,
                         a.m_bottomRightLat, a.m_bottomRightLong};
    const double rb[] = {b.m_topLeftX, b.m_topLeftY, b.m_bottomRightX, b.m_bottomRightY, b.m_centreX,
                         b.m_centreY, b.m_pixelSizeX, b.m_pixelSizeY, b.m_topLeftLat, b.m_topLeftLong,
                         b.m_bottomRightLat, b.m_bottomRightLong};
    for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(ra[k], rb[k]) << "real field " << k;
    const int ia[] = {a.m_topLeftPixel, a.m_topLeftLine, a.m_bottomRightPixel, a.m_bottomRightLine,
                      a.m_centrePixel, a.m_centreLine};
    const int ib[] = {b.m_topLeftPixel, b.m_topLeftLine, b.m_bottomRightPixel, b.m_bottomRightLine,
                      b.m_centrePixel, b.m_centreLine};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(ia[k], ib[k]) << "position field " << k;
    for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(a.m_stats[k], b.m_stats[k]) << "statistic " << k;
    // Only the slots the header can carry are compared; band descriptions past them do not survive
    // a round trip (see ManyBandsLeaveStatisticsAndSceneIntact).
    for (int band = 0; band < std::min(a.m_bands, MRZ_DESCRIPTION_SLOTS); ++band)
        EXPECT_STREQ(a.m_bandDescription[band], b.m_bandDescription[band]);
}

// Wraps the string-error form of ParseMrzHeader; the text and error are thrown away unless a
// pointer asks for them.
bool Parse(const MrzHeaderBytes& h, CImageInfo& into, std::string* text = nullptr, std::string* error = nullptr) {
    std::string t, e;
    const bool ok = ParseMrzHeader(h.data(), h.size(), into, t, e);
    if (text) *text = t;
    if (error) *error = e;
    return ok;
}

// The first four fields take six bytes each here ("400   "), the next three two bytes each, so the
// block is 47 bytes and ends in a NUL. Writing also sets the record's bottom-right pixel and line
// from the columns and rows.
TEST(MrzHeaderFormat, ImageBlockIsByteExact) {
    auto info = Image3Band();
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    EXPECT_EQ(Text(h, 0, 47), "400   600   3     1     1 0 0 mrz  0.0.01 8    ");
    EXPECT_EQ(h[47], '\0');
    EXPECT_EQ(info->m_bottomRightPixel, 600);
    EXPECT_EQ(info->m_bottomRightLine, 400);
}

// Default statistics give five "0.000000 " fields, 45 bytes. The second write shows the order:
// input {255, 1.5, 2.25, 3.125, -4} comes out as m_stats[3], [1], [0], [2], [4], so the maximum in
// m_stats[0] is the block's third field.
TEST(MrzHeaderFormat, StatisticsBlockIsByteExactInItsOrder) {
    auto info = Image3Band();
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    EXPECT_EQ(Text(h, 2000, 45), "0.000000 0.000000 0.000000 0.000000 0.000000 ");
    EXPECT_EQ(h[2045], '\0');

    const double stats[5] = {255.0, 1.5, 2.25, 3.125, -4.0};
    std::copy(stats, stats + 5, info->m_stats);
    FormatMrzHeader(*info, h);
    EXPECT_EQ(Text(h, 2000, 48), "3.125000 1.500000 255.000000 2.250000 -4.000000 ");
}

// A units code of -1 is written in unsigned 32-bit form as 4294967295, followed by top-left X.
// Default descriptions "Band N" sit at 50-byte steps from 1001. The scene block holds flag, path,
// row, date and sensor, and the default sensor is "xxxx".
TEST(MrzHeaderFormat, OtherBlocksSitAtTheirBytes) {
    auto info = Image3Band();
    info->m_units = -1;
    std::strcpy(info->m_dateOfPass, "12MAR2001");
    info->m_sceneExtracted = 1;
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    EXPECT_EQ(Text(h, 101, 20), "4294967295 0.000000 ");
    EXPECT_EQ(Text(h, 1001, 7), std::string("Band 1\0", 7));
    EXPECT_EQ(Text(h, 1051, 7), std::string("Band 2\0", 7));
    EXPECT_EQ(Text(h, 4501, 23), std::string("1 0 0 12MAR2001 xxxx\0\0\0", 23));
}

// A record with only defaults must come back equal; the three description slots read back as "Band
// 1" to "Band 3".
TEST(MrzHeaderRoundTrip, DocumentDefaultsReadBackFieldForField) {
    auto info = Image3Band();
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    auto read = std::make_unique<CImageInfo>();
    ASSERT_TRUE(Parse(h, *read));
    ExpectSameHeaderFields(*info, *read);
    EXPECT_STREQ(read->m_bandDescription[0], "Band 1");
    EXPECT_STREQ(read->m_bandDescription[2], "Band 3");
    EXPECT_EQ(read->m_bottomRightPixel, 600);
    EXPECT_EQ(read->m_bottomRightLine, 400);
}

// Every header field is set away from its default, with negative, fractional and multi-word
// values. A description containing spaces and a comma must come back whole, so slots are read as
// text rather than split into words.
TEST(MrzHeaderRoundTrip, EveryFieldSurvives) {
    auto info = Image3Band();
    info->m_dataType = MRZ_TYPE_UINT16;
    info->m_bitsPerPixel = 11;
    info->m_interleave = 0;
    info->m_compression = 2;
    info->m_byteSwap = 1;
    std::strcpy(info->m_extension, "abc");
    std::strcpy(info->m_version, "1.2.3");
    info->m_units = 3;
    info->m_topLeftX = 512345.5;
    info->m_topLeftY = -2345678.25;
    info->m_bottomRightX = 1.125;
    info->m_bottomRightY = 2.5;
    info->m_centreX = 3.75;
    info->m_centreY = -4.5;
    info->m_topLeftPixel = 7;
    info->m_topLeftLine = -8;
    info->m_centrePixel = 300;
    info->m_centreLine = 200;
    info->m_pixelSizeX = 23.5;
    info->m_pixelSizeY = 24.0;
    info->m_topLeftLat = 12.5;
    info->m_topLeftLong = 77.25;
    info->m_bottomRightLat = -11.0;
    info->m_bottomRightLong = 78.0;
    const double stats[5] = {1023.0, 3.0, 11.5, 12.25, 13.0};
    std::copy(stats, stats + 5, info->m_stats);
    info->m_sceneExtracted = 1;
    info->m_path = 101;
    info->m_row = 59;
    std::strcpy(info->m_dateOfPass, "01-JAN-1999");
    std::strcpy(info->m_sensor, "LISS3");
    std::strcpy(info->m_bandDescription[1], "Near infra-red, 0.77 to 0.86 um");
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    auto read = std::make_unique<CImageInfo>();
    ASSERT_TRUE(Parse(h, *read));
    ExpectSameHeaderFields(*info, *read);
}

// -2 is written in the same unsigned form as -1 above and must be read back as the signed code.
TEST(MrzHeaderRoundTrip, NegativeUnitsCodeComesBack) {
    auto info = Image3Band();
    info->m_units = -2;
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    auto read = std::make_unique<CImageInfo>();
    ASSERT_TRUE(Parse(h, *read));
    EXPECT_EQ(read->m_units, -2);
}

// An empty date of pass once shifted the sensor into the date.
TEST(MrzHeaderRoundTrip, SceneBlockWithoutDateReadsBack) {
    // The writer puts "-" in place of an empty date (see the bytes checked in the band test), and
    // that reads back as empty. Spaces inside the date or sensor become underscores so each stays
    // a single word in the block.
    struct Case { const char* date; const char* sensor; const char* dateBack; const char* sensorBack; };
    const Case cases[] = {
        {"", "LISS3", "", "LISS3"},
        {"", "", "", ""},
        {"12MAR2001", "", "12MAR2001", ""},
        {"12 MAR 01", "PAN X", "12_MAR_01", "PAN_X"},
    };
    for (const auto& c : cases) {
        auto info = Image3Band();
        info->m_sceneExtracted = 1;
        info->m_path = 42;
        info->m_row = 7;
        std::strcpy(info->m_dateOfPass, c.date);
        std::strcpy(info->m_sensor, c.sensor);
        MrzHeaderBytes h;
        FormatMrzHeader(*info, h);
        auto read = std::make_unique<CImageInfo>();
        ASSERT_TRUE(Parse(h, *read)) << c.date;
        EXPECT_EQ(read->m_sceneExtracted, 1);
        EXPECT_EQ(read->m_path, 42);
        EXPECT_EQ(read->m_row, 7);
        EXPECT_STREQ(read->m_dateOfPass, c.dateBack) << c.date << "/" << c.sensor;
        EXPECT_STREQ(read->m_sensor, c.sensorBack) << c.date << "/" << c.sensor;
    }
}

// Band descriptions once ran into the statistics block from band 20 on.
TEST(MrzHeaderBands, ManyBandsLeaveStatisticsAndSceneIntact) {
    // Band counts fall on both sides of the limits on descriptions; 500 is the largest count the
    // reader accepts.
    for (int bands : {19, 20, 79, 80, 500}) {
        auto info = Image3Band();
        info->m_bands = bands;
        for (int b = 0; b < bands; ++b)
            std::snprintf(info->m_bandDescription[b], MRZ_DESCRIPTION_LENGTH, "Channel number %d of the scene", b + 1);
        // The first slot is filled to its full length with no terminator, so the writer has to
        // bound it; it reads back as 49 'x' characters.
        std::memset(info->m_bandDescription[0], 'x', MRZ_DESCRIPTION_LENGTH);  // no NUL of its own
        const double stats[5] = {200.0, 2.0, 3.0, 4.0, 5.0};
        std::copy(stats, stats + 5, info->m_stats);
        info->m_sceneExtracted = 1;
        std::strcpy(info->m_sensor, "TQM");
        MrzHeaderBytes h;
        FormatMrzHeader(*info, h);
        // 1951 = 1001 + 19 * 50, the slot after the last one written; its 49 bytes up to the
        // statistics at 2000 stay zero whatever the band count.
        EXPECT_EQ(Text(h, 1951, 49), std::string(49, '\0')) << bands;  // slot 20 stays unwritten
        EXPECT_EQ(Text(h, 4501, 12), std::string("1 0 0 - TQM\0", 12)) << bands;
        auto read = std::make_unique<CImageInfo>();
        // "stale" marks every slot, so the checks below show that the reader writes exactly
        // `bands` descriptions and nothing past them.
        for (int b = 0; b < MRZ_MAX_BANDS; ++b) std::strcpy(read->m_bandDescription[b], "stale");
        ASSERT_TRUE(Parse(h, *read)) << bands;
        for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(read->m_stats[k], stats[k]) << bands;
        EXPECT_STREQ(read->m_sensor, "TQM");
        EXPECT_EQ(std::string(read->m_bandDescription[0]), std::string(49, 'x'));
        EXPECT_STREQ(read->m_bandDescription[18], "Channel number 19 of the scene");
        // Bands from 20 up have no slot in the header, so the reader gives them the default "Band
        // N" names.
        for (int b = 20; b <= bands; ++b)
            EXPECT_EQ(std::string(read->m_bandDescription[b - 1]), "Band " + std::to_string(b)) << bands;
        if (bands < MRZ_MAX_BANDS) EXPECT_STREQ(read->m_bandDescription[bands], "stale");
    }
}

// Each image block is malformed, and the refusal must keep the record (rows 0, top-left X 17) and
// the text "before". Missing fields count as 0 in the message, and the field description says "is
// missing". Rows and columns are checked before bands ("400 600" reaches the bands check), and a
// field that cannot be parsed is named on its own rather than reported as a bad band count.
TEST(MrzHeaderRead, MalformedHeadersAreRefusedAndLeaveTheRecord) {
    struct Case { const char* imageBlock; const char* message; const char* field; };
    const Case cases[] = {
        {"400 600 0 1 1 0 0 mrz 0.0.01 8", "0 bands (1 to 500 allowed)", "its bands field (the third of the header) reads 0; 1 to 500 are allowed"},
        {"400 600 501 1 1 0 0 mrz 0.0.01 8", "501 bands (1 to 500 allowed)", "its bands field (the third of the header) reads 501; 1 to 500 are allowed"},
        {"400 600 -3 1 1 0 0 mrz 0.0.01 8", "-3 bands (1 to 500 allowed)", "its bands field (the third of the header) reads -3; 1 to 500 are allowed"},
        {"0 600 3 1 1 0 0 mrz 0.0.01 8", "0 rows and 600 columns", "its rows field (the first of the header) reads 0; an image has at least 1"},
        {"400 -1 3 1 1 0 0 mrz 0.0.01 8", "400 rows and -1 columns", "its columns field (the second of the header) reads -1; an image has at least 1"},
        {"400 600 3 1 4 0 0 mrz 0.0.01 8", "data type 4", "its data type field (the fifth of the header) reads 4; no data type has that number"},
        {"400 600 3 1 0 0 0 mrz 0.0.01 8", "data type 0", "its data type field (the fifth of the header) reads 0; no data type has that number"},
        {"", "0 rows and 0 columns", "its rows field (the first of the header) is missing"},
        {"12", "12 rows and 0 columns", "its columns field (the second of the header) is missing"},
        {"400 600", "0 bands (1 to 500 allowed)", "its bands field (the third of the header) is missing"},
        // A field that is there but cannot be read is named, not blamed on the bands.
        {"junk", "unreadable rows field", "its rows field (the first of the header) reads \"junk\", not a whole number"},
        {"99999999999 600 3 1 1 0 0 mrz 0.0.01 8", "unreadable rows field",
         "its rows field (the first of the header) reads \"99999999999\", a number too large for it"},
    };
    for (const auto& c : cases) {
        // Zero-filled, so the block text ends at the first NUL after the copied case.
        MrzHeaderBytes h{};
        std::memcpy(h.data(), c.imageBlock, std::strlen(c.imageBlock));
        auto info = std::make_unique<CImageInfo>();
        info->m_topLeftX = 17.0;
        std::string text = "before";
        MrzHeaderRefusal refusal;
        EXPECT_FALSE(ParseMrzHeader(h.data(), h.size(), *info, text, refusal)) << c.imageBlock;
        EXPECT_EQ(refusal.message, std::string("Unsupported mrz header : ") + c.message) << c.imageBlock;
        EXPECT_EQ(refusal.field, c.field) << c.imageBlock;
        EXPECT_EQ(info->m_rows, 0) << c.imageBlock;
        EXPECT_EQ(info->m_topLeftX, 17.0);
        EXPECT_EQ(text, "before");
    }
}

// A damaged field once read as its default with no word: a 16-bit image as 8-bit, by
// line instead of by pixel, without its georeference. Each is refused by its name.
TEST(MrzHeaderRead, DamagedFieldsAreRefusedByName) {
    auto valid = Image3Band();
    valid->m_dataType = MRZ_TYPE_UINT16;
    valid->m_interleave = 0;
    valid->m_topLeftX = 500000.0;
    valid->m_sceneExtracted = 1;
    MrzHeaderBytes written;
    FormatMrzHeader(*valid, written);
    // The written header with one field's text replaced.
    const auto damaged = [&](int block, int field, const std::string& with) {
        MrzHeaderBytes h = written;
        std::string text(h.data() + block);
        // Each loop step jumps past the current word and the spaces after it to the start of the
        // next. For example, damaged(0, 2, "x") skips "400" and "600" and lands on the bands field
        // "3".
        std::size_t at = text.find_first_not_of(' ');
        for (int k = 0; k < field; ++k) at = text.find_first_not_of(' ', text.find(' ', at));
        // The word runs to the next space; for the last word find returns npos and replace clips
        // it at the end of the text.
        text.replace(at, text.find(' ', at) - at, with);
        // Blocks are taken as 100 bytes here: they are cleared and the edited text is copied back
        // cut to that length.
        std::fill(h.begin() + block, h.begin() + block + 100, '\0');
        std::memcpy(h.data() + block, text.data(), std::min<std::size_t>(text.size(), 100));
        return h;
    };
    struct Case { const char* name; MrzHeaderBytes bytes; const char* message; const char* field; };
    const Case cases[] = {
        {"rows abc", damaged(0, 0, "abc"), "unreadable rows field",
         "its rows field (the first of the header) reads \"abc\", not a whole number"},
        {"rows of 20 digits", damaged(0, 0, "12345678901234567890"), "unreadable rows field",
         "its rows field (the first of the header) reads \"12345678901234567890\", a number too large for it"},
        {"rows 2^31", damaged(0, 0, "2147483648"), "unreadable rows field",
         "its rows field (the first of the header) reads \"2147483648\", a number too large for it"},
        {"bands x", damaged(0, 2, "x"), "unreadable bands field",
         "its bands field (the third of the header) reads \"x\", not a whole number"},
        {"data type two", damaged(0, 4, "two"), "unreadable data type field",
         "its data type field (the fifth of the header) reads \"two\", not a whole number"},
        {"interleave letter O", damaged(0, 3, "O"), "unreadable interleave field",
         "its interleave field (the fourth of the header) reads \"O\", not a whole number"},
        {"bits x", damaged(0, 9, "x"), "unreadable bits per pixel field",
         "its bits per pixel field (the tenth of the header) reads \"x\", not a whole number"},
        {"geo x", damaged(101, 1, "x"), "unreadable top-left X field",
         "its top-left X field (the second of the georeference block at byte 101) reads \"x\", not a number"},
        {"pixel size 1e999", damaged(101, 13, "1e999"), "unreadable pixel size X field",
         "its pixel size X field (the fourteenth of the georeference block at byte 101) reads \"1e999\", a number "
         "out of range for it"},
        {"units x1", damaged(101, 0, "x1"), "unreadable units field",
         "its units field (the first of the georeference block at byte 101) reads \"x1\", not a whole number"},
        {"maximum x", damaged(2000, 2, "x"), "unreadable maximum field",
         "its maximum field (the third of the statistics block at byte 2000) reads \"x\", not a number"},
        {"scene flag bytes", damaged(4501, 0, "\x01\xff"), "unreadable scene-extracted flag field",
         "its scene-extracted flag field (the first of the scene block at byte 4501) reads \"??\", not a whole number"},
    };
    for (const auto& c : cases) {
        auto info = std::make_unique<CImageInfo>();
        std::string text;
        MrzHeaderRefusal refusal;
        EXPECT_FALSE(ParseMrzHeader(c.bytes.data(), c.bytes.size(), *info, text, refusal)) << c.name;
        EXPECT_EQ(refusal.message, std::string("Unsupported mrz header : ") + c.message) << c.name;
        EXPECT_EQ(refusal.field, c.field) << c.name;
        // A fresh record's data type stays as it was even though the header says UINT16, which
        // shows that nothing was stored before the refusal.
        EXPECT_EQ(info->m_dataType, MRZ_TYPE_UINT8) << c.name;  // the record as it was
    }
    // The header as written reads back whole.
    auto read = std::make_unique<CImageInfo>();
    // The undamaged header parses, so each refusal above comes from its one replaced field.
    ASSERT_TRUE(Parse(written, *read));
    ExpectSameHeaderFields(*valid, *read);
}

// What files of the suite carry is still read as before.
TEST(MrzHeaderRead, WordsAndCutsThatFilesCarryAreRead) {
    // Each case overwrites one block with text the writer never produces but the reader must
    // accept. Rows stay 400 and units read as 1 in every case: "METER" gives 1, "+1" gives 1, and
    // the statistics case keeps the written default.
    auto info = Image3Band();
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    struct Case { const char* name; int at; std::string block; };
    const Case cases[] = {
        // Tessmark's Save As: units "METER" and no georeference.
        {"units as a word", 101, "METER      0          0          0          0          0          0          "},
        // A statistic cut by the block's end after its sign: the block ends there.
        {"statistic cut at the block's end", 2000, std::string(100, ' ') + "-"},
        {"numbers with a sign and a tail", 101, "+1 1.#INF00 -1.#IND00 nan -inf"},
    };
    for (const auto& c : cases) {
        MrzHeaderBytes bytes = h;
        // 101 bytes are cleared so the statistics case can put its "-" at byte 2100, just past the
        // 100 spaces.
        std::fill(bytes.begin() + c.at, bytes.begin() + c.at + 101, '\0');
        std::memcpy(bytes.data() + c.at, c.block.data(), c.block.size());
        auto read = std::make_unique<CImageInfo>();
        std::string error;
        EXPECT_TRUE(Parse(bytes, *read, nullptr, &error)) << c.name << ": " << error;
        EXPECT_EQ(read->m_rows, 400) << c.name;
        EXPECT_EQ(read->m_units, 1) << c.name;
    }
}

// Every text field is longer than its array; the reader keeps the first 4, 6, 11 and 7 characters
// and 49 description characters. Bits per pixel still reads 8 after the long words, so each
// over-long word is consumed whole.
TEST(MrzHeaderRead, TextFieldsAreBoundedToTheirArrays) {
    MrzHeaderBytes h{};
    const char image[] = "4 5 1 1 1 0 0 extension-too-long version-too-long 8";
    std::memcpy(h.data(), image, sizeof image - 1);
    const char scene[] = "1 2 3 a-date-of-pass-far-too-long sensor-too-long";
    std::memcpy(h.data() + 4501, scene, sizeof scene - 1);
    std::memset(h.data() + 1001, 'd', 50);  // no NUL in the slot
    auto info = std::make_unique<CImageInfo>();
    ASSERT_TRUE(Parse(h, *info));
    EXPECT_STREQ(info->m_extension, "exte");
    EXPECT_STREQ(info->m_version, "versio");
    EXPECT_STREQ(info->m_dateOfPass, "a-date-of-p");
    EXPECT_STREQ(info->m_sensor, "sensor-");
    EXPECT_EQ(std::string(info->m_bandDescription[0]), std::string(49, 'd'));
    EXPECT_EQ(info->m_bitsPerPixel, 8);
}

// The reader accepts a buffer shorter than the header and fills only the fields that fit, keeping
// the rest of the target record.
TEST(MrzHeaderRead, ShortHeaderKeepsTheFieldsItLacks) {
    auto info = Image3Band();
    info->m_topLeftX = 5.0;
    info->m_stats[0] = 99.0;
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    auto read = std::make_unique<CImageInfo>();
    read->m_topLeftY = 8.0;
    read->m_stats[0] = 7.0;
    std::string text, error;
    // The georeference block is cut after its second field.
    ASSERT_TRUE(ParseMrzHeader(h.data(), 101 + 11, *read, text, error)) << error;
    EXPECT_EQ(read->m_rows, 400);
    EXPECT_EQ(read->m_units, 1);
    EXPECT_EQ(read->m_topLeftX, 5.0);
    EXPECT_EQ(read->m_topLeftY, 8.0);
    EXPECT_EQ(read->m_stats[0], 7.0);
    // The display text is still built from what was read.
    EXPECT_NE(text.find("No of Rows\t\t = 400 \r\n"), std::string::npos);
}

// The display text starts with fixed rows, columns, bands and interleaving lines, and lists the
// scene section only when the extracted flag is set. The second format call reuses h and read to
// show the flag switching that section on.
TEST(MrzHeaderRead, HeaderTextTellsTheSceneOnlyWhenExtracted) {
    auto info = Image3Band();
    info->m_stats[0] = 255.0;
    MrzHeaderBytes h;
    FormatMrzHeader(*info, h);
    auto read = std::make_unique<CImageInfo>();
    std::string text;
    ASSERT_TRUE(Parse(h, *read, &text));
    EXPECT_EQ(text.rfind("No of Rows\t\t = 400 \r\n No of Cols\t\t = 600 \r\n No of Bands\t\t = 3 \r\n,Interleaving\t\t=     1 \r\n", 0), 0u);
    EXPECT_EQ(text.find("Scene was extracted from"), std::string::npos);
    EXPECT_NE(text.find("\r\n Max  = 255.000000 \r\n Min =  0.000000\r\n"), std::string::npos);

    info->m_sceneExtracted = 1;
    info->m_path = 99;
    std::strcpy(info->m_sensor, "PAN");
    std::strcpy(info->m_dateOfPass, "1JAN2000");
    info->m_topLeftLat = 12.5;
    FormatMrzHeader(*info, h);
    ASSERT_TRUE(Parse(h, *read, &text));
    EXPECT_NE(text.find("\r\nScene was extracted from : \r\n Sesnor\t\t: PAN \r\n Path\t\t: 99 \r\n Row\t\t: 0 \r\n Date Of Pass\t: 1JAN2000 "),
              std::string::npos);
    EXPECT_NE(text.find(" TopLeft Lat : 12.500000 \r\n"), std::string::npos);
}

// ---- Class table ------------------------------------------------------------------

std::string Record(const std::string& text, std::size_t length) {
    // Pads with NULs to a fixed record length; a longer text is cut to it.
    std::string r = text;
    r.resize(length, '\0');
    return r;
}

// Layout: two 10-byte count records, then for each class a 100-byte "name value colour" record
// followed by its item records of 200 bytes each. For 2 classes of 3 items that is 20 + 2 * (100 +
// 3 * 200) = 1420 bytes.
std::string ClassTableBytes(int classes, int items) {
    std::string t = Record(std::to_string(classes) + "\n", 10) + Record(std::to_string(items) + "\n", 10);
    for (int c = 0; c < classes; ++c) {
        // The colour is written with ".0", so the reader must take the integer part of a real.
        t += Record("class" + std::to_string(c + 1) + " " + std::to_string(10 * (c + 1)) + " " +
                        std::to_string(65280 * (c + 1)) + ".0\n", 100);
        for (int k = 0; k < items; ++k)
            t += Record("1.5 2.5 3.5 4.5 " + std::to_string(k) + " 6 7\n", 200);
    }
    return t;
}

TEST(MrzClassTable, ReadsCountsClassesAndItemsAtItsOffset) {
    TempDir dir;
    const std::string table = ClassTableBytes(2, 3);
    EXPECT_EQ(table.size(), 1420u);
    // 5120 filler bytes come before the table, and the same offset is passed to the reader.
    sky::testing::writeFile(dir.file("t.bin"), std::string(4 * 5 + 5100, 'p') + table);
    std::FILE* fp = std::fopen(dir.file("t.bin").c_str(), "rb");
    ASSERT_TRUE(fp);
    auto t = std::make_unique<CClassTable>();
    std::string error;
    EXPECT_TRUE(ReadMrzClassTable(fp, 4 * 5 + 5100, *t, error)) << error;
    std::fclose(fp);
    EXPECT_EQ(t->m_classCount, 2);
    EXPECT_EQ(t->m_itemCount, 3);
    EXPECT_EQ(t->m_className[1], "class2");
    EXPECT_EQ(t->m_classValue[1], 20);
    EXPECT_EQ(t->m_classColour[0], 65280);
    // Each item's first four words are values and its fifth is numbers[0], so item 2 of class
    // index 1 gives 2 and 4.5.
    EXPECT_EQ(t->Item(1, 2).numbers[0], 2);
    EXPECT_DOUBLE_EQ(t->Item(1, 2).values[3], 4.5);
}

TEST(MrzClassTable, ColourTakesTheIntegerPartAndIgnoresNonNumbers) {
    struct Case { const char* colour; std::int32_t expected; };
    // The fraction is dropped, NaN becomes 0, and infinity or values too large saturate to the
    // int32 maximum. An item count of 0 means the table is the single class record.
    const Case cases[] = {
        {"65280.9", 65280},
        {"255", 255},
        {"nan", 0},
        {"inf", 2147483647},
        {"1e30", 2147483647},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::string table = Record("1\n", 10) + Record("0\n", 10) +
                                  Record(std::string("name 4 ") + c.colour + "\n", 100);
        sky::testing::writeFile(dir.file("t.bin"), table);
        std::FILE* fp = std::fopen(dir.file("t.bin").c_str(), "rb");
        ASSERT_TRUE(fp);
        auto t = std::make_unique<CClassTable>();
        std::string error;
        EXPECT_TRUE(ReadMrzClassTable(fp, 0, *t, error)) << error;
        std::fclose(fp);
        EXPECT_EQ(t->m_classValue[0], 4) << c.colour;
        EXPECT_EQ(t->m_classColour[0], c.expected) << c.colour;
    }
}

TEST(MrzClassTable, OversizedOrCutShortTablesAreRefused) {
    struct Case { std::string bytes; const char* message; };
    // Out-of-range counts and tables cut short are refused. The error only needs to contain each
    // message, and m_classCount keeps 9, so a refused table leaves the target as it was.
    const Case cases[] = {
        {Record("256\n", 10) + Record("1\n", 10), "256 classes of 1 items"},
        {Record("2\n", 10) + Record("501\n", 10), "2 classes of 501 items"},
        {Record("-1\n", 10) + Record("1\n", 10), "-1 classes"},
        {ClassTableBytes(2, 3).substr(0, 1000), "incomplete"},
        {"12", "incomplete"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        sky::testing::writeFile(dir.file("t.bin"), c.bytes);
        std::FILE* fp = std::fopen(dir.file("t.bin").c_str(), "rb");
        ASSERT_TRUE(fp);
        auto t = std::make_unique<CClassTable>();
        t->m_classCount = 9;
        std::string error;
        EXPECT_FALSE(ReadMrzClassTable(fp, 0, *t, error)) << c.message;
        std::fclose(fp);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(t->m_classCount, 9);
    }
}

// ---- Through the format handler -----------------------------------------------------

class MrzHeaderFiles : public ::testing::Test {
protected:
    // formats only points at the document that the fixture owns through doc.
    void SetUp() override {
        doc = std::make_unique<CSkyloomDoc>();
        formats.m_pDoc = doc.get();
        doc->m_image[0].m_rows = 400;
        doc->m_image[0].m_cols = 600;
        doc->m_image[0].m_bands = 3;
        doc->m_image[0].m_topLeftX = 100.5;
        doc->m_image[0].m_pixelSizeY = 30.0;
    }
    // Messages that the handler shows are read back here through lastText() and messages.
    ScriptedUi ui;
    TempDir dir;
    std::unique_ptr<CSkyloomDoc> doc;
    CFileFormats formats;
};

// -1 means the file could not be opened for update; the writer does not create a missing file.
TEST_F(MrzHeaderFiles, WriteNeverCreatesAFile) {
    const std::string path = dir.file("missing.mrz");
    EXPECT_EQ(formats.WriteMRZHeader(path), -1);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(ui.lastText(), "ERROR: Opening file for Writing \n Check Write Permission ");
}

TEST_F(MrzHeaderFiles, WriteKeepsTheSamplesAndReadFillsTheDisplayRecord) {
    const std::string path = dir.file("a.mrz");
    // The header bytes are replaced in place: the size stays 5007 and the bytes from 5000 on are
    // kept.
    sky::testing::writeFile(path, std::string(5000, 'h') + "SAMPLES");
    ASSERT_EQ(formats.WriteMRZHeader(path), 1);
    const std::string bytes = sky::testing::readFile(path);
    ASSERT_EQ(bytes.size(), 5007u);
    EXPECT_EQ(bytes.substr(5000), "SAMPLES");
    EXPECT_EQ(bytes.substr(0, 3), "400");

    auto other = std::make_unique<CSkyloomDoc>();
    formats.m_pDoc = other.get();
    // Reading into a second document shows it fills the image record, the display record and the
    // header text in both the document and the handler. On success no message is shown.
    ASSERT_TRUE(formats.ReadMRZHeader(path));
    EXPECT_EQ(other->m_image[0].m_cols, 600);
    EXPECT_EQ(other->m_display.cols, 600u);
    EXPECT_EQ(other->m_display.rows, 400u);
    EXPECT_EQ(other->m_display.bands, 3u);
    EXPECT_EQ(other->m_display.originX, 100.5);
    EXPECT_EQ(other->m_display.pixelSizeY, 30.0);
    EXPECT_EQ(other->m_strHeaderText, formats.m_headerText);
    EXPECT_FALSE(formats.m_headerText.empty());
    EXPECT_TRUE(ui.messages.empty());
}

// A missing file and a refused header each show a message, with a detail that starts with the
// path. The fixture document's rows stay 400, so a refused read leaves it as it was.
TEST_F(MrzHeaderFiles, ReadOfMissingOrRefusedFileSaysSo) {
    EXPECT_FALSE(formats.ReadMRZHeader(dir.file("none.mrz")));
    EXPECT_EQ(ui.lastText(), "Could not open file :: ReadMRZHeader");
    EXPECT_EQ(ui.messages.back().detail, dir.file("none.mrz") + ": No such file or directory");
    const std::string path = dir.file("bad.mrz");
    sky::testing::writeFile(path, "10 10 600 1 1 0 0 mrz 0.0.01 8");
    EXPECT_FALSE(formats.ReadMRZHeader(path));
    EXPECT_EQ(ui.lastText(), "Unsupported mrz header : 600 bands (1 to 500 allowed)");
    // The file and the field beneath the text.
    EXPECT_EQ(ui.messages.back().detail, path + ": its bands field (the third of the header) reads 600; 1 to 500 are allowed");
    sky::testing::writeFile(path, "12 10 3 1 two 0 0 mrz 0.0.01 16");
    EXPECT_FALSE(formats.ReadMRZHeader(path));
    EXPECT_EQ(ui.lastText(), "Unsupported mrz header : unreadable data type field");
    EXPECT_EQ(ui.messages.back().detail,
              path + ": its data type field (the fifth of the header) reads \"two\", not a whole number");
    EXPECT_EQ(doc->m_image[0].m_rows, 400);
}

}  // namespace
