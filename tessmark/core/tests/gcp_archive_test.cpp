// The ".gcp" archive byte for byte, its round trip and the files it refuses, and the
// bytes of the text copy.
#include "tessmark/core/GcpData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tessmark::CGcpData;
using tessmark::GcpArchiveError;

CGcpData Gcp(int id, int refX, int refY, int uncX, int uncY) {
    CGcpData g;
    g.m_id = id;
    g.m_reference = {refX, refY};
    g.m_uncorrected = {uncX, uncY};
    return g;
}

// Appends v as a little-endian 16-bit word.
void U16(std::string& s, unsigned v) {
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// Appends v as four little-endian bytes of its two's-complement form, so -1 is FF FF FF FF.
void I32(std::string& s, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) s += char((u >> (8 * k)) & 0xFF);
}
// The 20 bytes of one record: id, reference x and y, uncorrected x and y.
void Fields(std::string& s, int id, int refX, int refY, int uncX, int uncY) {
    for (int v : {id, refX, refY, uncX, uncY}) I32(s, v);
}

// Three records laid out by hand from the archive's byte table.
std::string GoldenThree() {
    // Count at offset 0, a 0xFFFF word at 2, schema at 4, name length at 6 and name at 8; the
    // first record's fields end at 36, where each later record starts with the word 0x8001 that
    // the refusal cases below treat as a reference. 36 + 2 × 22 = 80 bytes.
    std::string s;
    U16(s, 3);
    U16(s, 0xFFFF);
    U16(s, 0xABCD);
    U16(s, 8);
    s += "CGcpData";
    Fields(s, 1, 100, 200, 110, 190);
    U16(s, 0x8001);
    Fields(s, 2, -5, 7, 3000, 4000);
    U16(s, 0x8001);
    Fields(s, 3, 0, 0, 65536, -1);
    return s;
}

const std::vector<CGcpData> kThree = {Gcp(1, 100, 200, 110, 190), Gcp(2, -5, 7, 3000, 4000), Gcp(3, 0, 0, 65536, -1)};

TEST(GcpArchive, ThreeRecordsAreTheFrameworksBytes) {
    const std::string bytes = tessmark::EncodeGcpArchive(kThree);
    EXPECT_EQ(bytes.size(), 80u);
    EXPECT_EQ(bytes, GoldenThree());
}

TEST(GcpArchive, FlagsAndErrorsAreNotStored) {
    auto list = kThree;
    list[1].m_checkPoint = 1;
    list[1].m_highlight = 1;
    list[1].m_error = 2.5f;
    // The altered list must encode to the very same bytes.
    EXPECT_EQ(tessmark::EncodeGcpArchive(list), GoldenThree());
    std::vector<CGcpData> read;
    ASSERT_EQ(tessmark::DecodeGcpArchive(GoldenThree(), read), GcpArchiveError::None);
    EXPECT_EQ(read, kThree);  // flags and errors 0
}

TEST(GcpArchive, RoundTripsEmptyOneAndManyRecords) {
    for (int n : {0, 1, 2, 70000}) {
        SCOPED_TRACE(n);
        std::vector<CGcpData> list;
        for (int i = 0; i < n; ++i) list.push_back(Gcp(i + 1, i, -i, 2 * i, i % 7));
        const std::string bytes = tessmark::EncodeGcpArchive(list);
        // An empty list is its 2-byte count alone; otherwise 14 bytes of count, schema and class
        // name plus 22 per record (a 2-byte word and 20 bytes of fields), and from 0xFFFF records
        // on the count takes 4 more bytes: 70000 records give 18 + 22 × 70000 = 1540018.
        EXPECT_EQ(bytes.size(), n == 0 ? 2u : (n < 0xFFFF ? 14u : 18u) + 22u * n);
        // Prefilled so decoding must replace the list, not append to it.
        std::vector<CGcpData> read = {Gcp(9, 9, 9, 9, 9)};
        ASSERT_EQ(tessmark::DecodeGcpArchive(bytes, read), GcpArchiveError::None);
        EXPECT_EQ(read, list);
    }
    EXPECT_EQ(tessmark::EncodeGcpArchive({}), std::string("\0\0", 2));
}

TEST(GcpArchive, RefusesForeignAndCutShortFilesAndKeepsTheList) {
    // Overwrites GoldenThree from byte `at` with `bytes`.
    auto with = [](std::size_t at, std::string bytes) {
        std::string s = GoldenThree();
        return s.replace(at, bytes.size(), bytes);
    };
    // A cut at 12 falls inside the class name and counts as an unexpected object, while a cut at
    // 4, before the schema, is a read past the end.
    const struct {
        const char* name;
        std::string bytes;
        GcpArchiveError error;
    } cases[] = {
        {"another class", with(8, "CGcpDatb"), GcpArchiveError::UnexpectedObject},
        {"another schema", with(4, std::string("\xCE\xAB", 2)), GcpArchiveError::IncorrectSchema},
        {"class name too long", with(6, std::string("\x40\x00", 2)), GcpArchiveError::UnexpectedObject},
        {"null object", with(36, std::string("\x00\x00", 2)), GcpArchiveError::UnexpectedObject},
        {"record stored twice", with(36, std::string("\x02\x00", 2)), GcpArchiveError::UnexpectedObject},
        {"reference to a record as a class", with(36, std::string("\x02\x80", 2)), GcpArchiveError::UnexpectedObject},
        {"reference past the table", with(36, std::string("\x05\x80", 2)), GcpArchiveError::UnexpectedObject},
        {"nothing", "", GcpArchiveError::PastEnd},
        {"half a count", "\x03", GcpArchiveError::PastEnd},
        {"cut inside a record", GoldenThree().substr(0, 70), GcpArchiveError::PastEnd},
        {"cut inside the class name", GoldenThree().substr(0, 12), GcpArchiveError::UnexpectedObject},
        {"cut before the schema", GoldenThree().substr(0, 4), GcpArchiveError::PastEnd},
        {"count past the data", with(0, std::string("\x04\x00", 2)), GcpArchiveError::PastEnd},
        {"huge count", std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6) + GoldenThree().substr(2), GcpArchiveError::PastEnd},
    };
    // Whatever the error, the list passed in must come back untouched.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CGcpData> list = {Gcp(7, 1, 2, 3, 4)};
        EXPECT_EQ(tessmark::DecodeGcpArchive(c.bytes, list), c.error);
        EXPECT_EQ(list, std::vector<CGcpData>{Gcp(7, 1, 2, 3, 4)});
    }
}

TEST(GcpArchive, BigObjectTagsAndSurplusBytesAreRead) {
    // A class reference written with the long tag, and bytes after the last record.
    std::string s;
    U16(s, 2);
    U16(s, 0xFFFF);
    U16(s, 0xABCD);
    U16(s, 8);
    s += "CGcpData";
    Fields(s, 1, 1, 2, 3, 4);
    // The long form: 0x7FFF, then the reference as 32 bits, 0x80000001, which must read the same
    // as the short 0x8001; the bytes after the second record are ignored.
    U16(s, 0x7FFF);
    I32(s, static_cast<std::int32_t>(0x80000001u));
    Fields(s, 2, 5, 6, 7, 8);
    s += "trailing";
    std::vector<CGcpData> read;
    ASSERT_EQ(tessmark::DecodeGcpArchive(s, read), GcpArchiveError::None);
    EXPECT_EQ(read, (std::vector<CGcpData>{Gcp(1, 1, 2, 3, 4), Gcp(2, 5, 6, 7, 8)}));
}

TEST(GcpArchive, MessagesNameTheFile) {
    // Each message puts the path where the constants hold %1; no error gives an empty string.
    EXPECT_EQ(tessmark::GcpArchiveMessage(GcpArchiveError::UnexpectedObject, "/d/a.gcp"),
              "/d/a.gcp contained an unexpected object.");
    EXPECT_EQ(tessmark::GcpArchiveMessage(GcpArchiveError::IncorrectSchema, "/d/a.gcp"),
              "/d/a.gcp contains an incorrect schema.");
    EXPECT_EQ(tessmark::GcpArchiveMessage(GcpArchiveError::PastEnd, "/d/a.gcp"),
              "An attempt was made to access /d/a.gcp past its end.");
    EXPECT_EQ(tessmark::GcpArchiveMessage(GcpArchiveError::None, "/d/a.gcp"), "");
}

TEST(GcpText, PathLinesEndInCrCrLfAndRecordsInSpaceCrLf) {
    const std::string text = tessmark::FormatGcpText("/img/unc.tif", "/img/ref.tif", {kThree[0], kThree[2]});
    // Path lines end in CR CR LF. Each record gives the id, then each coordinate after four
    // spaces, padded to at least three characters: 0 becomes "      0" and 65536 "    65536"; a
    // space ends the line before CR LF.
    EXPECT_EQ(text,
              "/img/unc.tif\r\r\n/img/ref.tif\r\r\n"
              "1    100    200    110    190 \r\n"
              "3      0      0    65536     -1 \r\n");
    // Empty paths and no records leave only the two path line ends.
    EXPECT_EQ(tessmark::FormatGcpText("", "", {}), "\r\r\n\r\r\n");
}

}  // namespace
