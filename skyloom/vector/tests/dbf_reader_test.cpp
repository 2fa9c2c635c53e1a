// The attribute table reader: header and descriptor arithmetic, values as stored and
// as numbers, name lookups, null markings, and tables that lie about their sizes.
#include "skyloom/vector/DbfHandle.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>


namespace {

using shapefix::DbfField;
using shapefix::DbfWriter;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each test gets its own temporary folder and a scripted UI whose recorded messages the tests read
// back.
class DbfReader : public ::testing::Test {
protected:
    // Only name + ".dbf" is written, yet the open goes through the ".shp" path, so the reader must
    // find its table beside the layer file; reusing a name overwrites the earlier table.
    std::unique_ptr<CDbfHandle> Open(const std::string& bytes, const std::string& name = "table") {
        sky::testing::writeFile(dir.file(name + ".dbf"), bytes);
        return CDbfHandle::Open(dir.file(name + ".shp"), "rb");
    }

    TempDir dir;
    ScriptedUi ui;
};

// Each record is 1 + 14 + 4 + 10 + 8 + 1 = 38 bytes. The second is marked deleted and holds values
// that are not numbers ("*", "abc", "?"); the third leaves NAME and SEEN empty, so they read back
// as blanks.
DbfWriter SampleTable() {
    DbfWriter t({{"NAME", 'C', 14}, {"CODE", 'N', 4}, {"AREA", 'N', 10, 2}, {"SEEN", 'D', 8}, {"OK", 'L', 1}});
    t.Record({"Riverside", "12", "12.50", "20240131", "T"});
    t.Record({"Old Town", "*", "abc", "00000000", "?"}, true);
    t.Record({"", "  7", "-3.25", "", "F"});
    return t;
}

// The language byte names the code page; one byte in, one character out, and back.
TEST(DbfText, CodePageOfTheLanguageByteDecodesAndEncodes) {
    struct Case {
        unsigned char languageByte;
        dbf::CodePage page;
        std::string bytes;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {0x57, dbf::CodePage::Windows1252, "\xC9vora \x80 \x9C \xFF", "Évora € œ ÿ"},
        {0x03, dbf::CodePage::Windows1252, "\x81\xE3", "\u0081ã"},
        {0x00, dbf::CodePage::Latin1, "\xC9\x80\xFC", "É\u0080ü"},
        {0xC9, dbf::CodePage::Latin1, "\xE9", "é"},
        {0x01, dbf::CodePage::Dos437, "\x82\x9B\xE1\xFE", "é¢ß■"},
        {0x1B, dbf::CodePage::Dos437, "\xA4", "ñ"},
        {0x02, dbf::CodePage::Dos850, "\x90\x9B\xB7\xE9", "ÉøÀÚ"},
        {0x37, dbf::CodePage::Dos850, "\xA4", "ñ"},
    };
    // Each case checks three things: the language byte maps to its page, the bytes decode to the
    // UTF-8 text, and that text encodes back to the same bytes.
    for (const Case& c : cases) {
        EXPECT_EQ(dbf::CodePageOf(c.languageByte), c.page) << int(c.languageByte);
        EXPECT_EQ(dbf::DecodeText(c.bytes, c.page).toStdString(), c.text) << int(c.languageByte);
        EXPECT_EQ(dbf::EncodeText(QString::fromUtf8(c.text), c.page), c.bytes) << int(c.languageByte);
    }
    // Every byte of every page comes back as itself.
    for (auto page : {dbf::CodePage::Latin1, dbf::CodePage::Windows1252, dbf::CodePage::Dos437, dbf::CodePage::Dos850}) {
        // All 256 byte values in order; a round trip that returns them unchanged means no two
        // bytes of a page decode to the same character.
        std::string all;
        for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
        EXPECT_EQ(dbf::EncodeText(dbf::DecodeText(all, page), page), all) << int(page);
    }
    EXPECT_EQ(dbf::EncodeText(QString::fromUtf8("Ж€"), dbf::CodePage::Latin1), "??");
}

TEST_F(DbfReader, TheLanguageByteChoosesTheTablesCodePage) {
    DbfWriter t = SampleTable();
    t.languageByte = 0x57;
    auto table = Open(t.Bytes());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->TextCodePage(), dbf::CodePage::Windows1252);
    // A language byte left at zero reads as Latin1; the second table gets its own name so it does
    // not overwrite the first.
    EXPECT_EQ(Open(SampleTable().Bytes(), "plain")->TextCodePage(), dbf::CodePage::Latin1);
}

TEST_F(DbfReader, FieldsFromTheDescriptors) {
    auto t = Open(SampleTable().Bytes());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->FieldCount(), 5);
    EXPECT_EQ(t->RecordCount(), 3);
    struct Case {
        int field;
        const char* name;
        int width, decimals, kind;
        char type;
    } cases[] = {
        {0, "NAME", 14, 0, CDbfHandle::kText, 'C'},  {1, "CODE", 4, 0, CDbfHandle::kInteger, 'N'},
        {2, "AREA", 10, 2, CDbfHandle::kReal, 'N'},  {3, "SEEN", 8, 0, CDbfHandle::kInteger, 'D'},
        {4, "OK", 1, 0, CDbfHandle::kText, 'L'},
    };
    // The kind follows the type letter: C and L read as text, D and N without decimals as
    // integers, N with decimals as real; width and decimals come from the descriptor.
    for (const auto& c : cases) {
        std::string name;
        int width = -1, decimals = -1;
        EXPECT_EQ(t->FieldInfo(c.field, &name, &width, &decimals), c.kind) << c.name;
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(decimals, c.decimals) << c.name;
        EXPECT_EQ(t->FieldTypeChar(c.field), c.type);
    }
    // An index outside 0..4 returns kInvalid, leaves the output arguments untouched and accepts a
    // null name pointer.
    std::string untouched = "keep";
    EXPECT_EQ(t->FieldInfo(5, &untouched), CDbfHandle::kInvalid);
    EXPECT_EQ(t->FieldInfo(-1, nullptr), CDbfHandle::kInvalid);
    EXPECT_EQ(untouched, "keep");
    // An unknown field's type letter is a blank.
    EXPECT_EQ(t->FieldTypeChar(5), ' ');
}

TEST_F(DbfReader, HeaderLengthDecidesTheFieldCount) {
    DbfWriter three({{"A", 'C', 2}, {"B", 'C', 2}, {"C", 'C', 2}});
    three.Record({"aa", "bb", "cc"});
    struct Case {
        int headerLength, fields;
    } cases[] = {{129, 3}, {97, 2}, {96, 2}, {95, 1}, {32, 0}, {20, 0}, {0, 0}};
    // The count is (headerLength - 32) / 32 rounded down, and zero below 32: 129 gives 3, 97 and
    // 96 give 2, 95 gives 1. The writer cuts the descriptors to the header length but always keeps
    // the 32-byte table header.
    for (const auto& c : cases) {
        auto t = Open(three.Bytes(c.headerLength));
        ASSERT_TRUE(t) << c.headerLength;
        EXPECT_EQ(t->FieldCount(), c.fields) << c.headerLength;
    }
}

TEST_F(DbfReader, WideTextFieldsAndFieldsPastTheRecord) {
    DbfWriter t({{"NOTE", 'C', 300}, {"CODE", 'N', 4}});
    t.Record({std::string(299, 'x') + "y", "42"});
    auto whole = Open(t.Bytes());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->ReadString(0, 0), std::string(299, 'x') + "y");
    EXPECT_EQ(whole->ReadInteger(0, 1), 42);
    // A record length that ends inside CODE drops it; NOTE still fits.
    auto cut = Open(t.Bytes(-1, 303));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->FieldCount(), 1);
    // The dropped field yields no value instead of bytes from the next record.
    EXPECT_EQ(cut->ReadString(0, 1), std::nullopt);
}

TEST_F(DbfReader, ValuesAsStoredAndAsNumbers) {
    auto t = Open(SampleTable().Bytes());
    ASSERT_TRUE(t);
    struct Case {
        int record, field;
        const char* text;
        double number;
    } cases[] = {
        {0, 0, "Riverside     ", 0.0}, {0, 1, "  12", 12.0},       {0, 2, "     12.50", 12.5},
        {1, 2, "       abc", 0.0},     {2, 2, "     -3.25", -3.25}, {2, 0, "              ", 0.0},
        {1, 0, "Old Town      ", 0.0}, {2, 1, "   7", 7.0},
    };
    // Text comes back padded as stored; the number parses the field's digits and is 0 for "abc" or
    // blanks, and ReadAttribute with 'N' gives the same number.
    for (const auto& c : cases) {
        EXPECT_EQ(t->ReadString(c.record, c.field), c.text) << c.record << "," << c.field;
        EXPECT_EQ(t->ReadDouble(c.record, c.field), c.number) << c.record << "," << c.field;
        const auto a = t->ReadAttribute(c.record, c.field, 'N');
        ASSERT_TRUE(a);
        EXPECT_EQ(a->number, c.number);
    }
    // ReadInteger of the stored -3.25 gives -3, dropping the fraction toward zero.
    EXPECT_EQ(t->ReadInteger(2, 2), -3);
    // Records and fields outside the table give nullopt and 0.0 and raise no message.
    for (auto [record, field] : {std::pair{-1, 0}, {3, 0}, {0, -1}, {0, 5}}) {
        EXPECT_EQ(t->ReadString(record, field), std::nullopt);
        EXPECT_EQ(t->ReadDouble(record, field), 0.0);
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DbfReader, FindFieldIgnoresCaseAndComparesTenCharacters) {
    DbfWriter t({{"AREA", 'N', 8}, {"LONGFIELDNM", 'C', 4}, {"name", 'C', 4}});
    auto h = Open(t.Bytes());
    ASSERT_TRUE(h);
    struct Case {
        const char* name;
        int field;
    } cases[] = {
        {"area", 0}, {"AREA", 0}, {"Area", 0}, {"ARE", -1}, {"AREAS", -1}, {"NAME", 2},
        {"longfieldnm", 1}, {"LONGFIELDNX", 1}, {"LONGFIELDN", 1}, {"LONGFIELDNMORE", 1}, {"", -1},
    };
    // Names compare without case on at most ten characters: "LONGFIELDNX" and "LONGFIELDNMORE"
    // share the first ten with LONGFIELDNM, while "ARE" and "AREAS" differ from AREA within ten;
    // the empty name matches nothing.
    for (const auto& c : cases) EXPECT_EQ(h->FindField(c.name), c.field) << c.name;
}

TEST_F(DbfReader, NullMarkingsByType) {
    DbfWriter t({{"D", 'D', 8}, {"N", 'N', 6}, {"F", 'F', 6}, {"L", 'L', 1}, {"C", 'C', 4}});
    // The first record holds each type's null mark: zeros for a date, asterisks for numbers, a
    // question mark for a logical.
    t.Record({"00000000", "******", "******", "?", ""});
    t.Record({"20200101", "  12", " *", "T", "x"});
    // "0000" is padded with blanks to eight and so is no null date; fields written empty hold only
    // blanks, which are not null for any type.
    t.Record({"0000", "", "", "", "    "});
    auto h = Open(t.Bytes());
    ASSERT_TRUE(h);
    const bool expected[3][5] = {
        {true, true, true, true, false},     // an empty C field holds four blanks
        {false, false, false, false, false}, // a number that starts with a blank is not null
        {false, false, false, false, false},
    };
    for (int r = 0; r < 3; ++r)
        for (int f = 0; f < 5; ++f) EXPECT_EQ(h->IsNullValue(r, f), expected[r][f]) << r << "," << f;
    // A record past the end is reported as not null.
    EXPECT_FALSE(h->IsNullValue(7, 0));
}

TEST_F(DbfReader, DeletedRecordsReadLikeAnyOther) {
    auto t = Open(SampleTable().Bytes());
    ASSERT_TRUE(t);
    // The deletion mark hides nothing; the record reads as stored.
    EXPECT_EQ(t->ReadString(1, 0), "Old Town      ");
}

// A table cut short after it was opened: the record that cannot be read is told
// under the old text, with the table and why.
TEST_F(DbfReader, ARecordCutSinceTheOpeningIsNamed) {
    // More records than the stream's buffer holds, so that the cut is met.
    DbfWriter table = SampleTable();
    // With the extra rows the table holds 403 records of 38 bytes each.
    for (int i = 0; i < 400; ++i) table.Record({"Record " + std::to_string(i), "1", "1.00", "20240101", "T"});
    const std::string bytes = table.Bytes();
    auto t = Open(bytes, "cut");
    ASSERT_TRUE(t);
    const std::string path = dir.file("cut.dbf");
    // The file loses three bytes after opening, so the count taken at the opening still includes a
    // last record that is now incomplete.
    std::filesystem::resize_file(path, bytes.size() - 3);
    const int last = t->RecordCount() - 1;
    ASSERT_GT(last, 0);
    EXPECT_FALSE(t->ReadString(last, 0));
    // Only the start of the detail is matched, since the record's end byte follows it.
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"dbf file read failed"});
    const std::string& detail = ui.messages.back().detail;
    EXPECT_EQ(detail.rfind(path + ": reading failed: the file holds " + std::to_string(bytes.size() - 3) + " bytes; record " +
                               std::to_string(last) + " ends at byte ",
                           0),
              0u)
        << detail;
}

TEST_F(DbfReader, TablesThatCannotBeOpenedOrRead) {
    const std::string good = SampleTable().Bytes();
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        const char* message;
        std::string detail;  // the table and why, beside the old text
    } cases[] = {
        {"missing", "", "exiting filehandle null ", dir.file("missing.dbf") + ": No such file or directory"},
        {"shorter than its header", good.substr(0, 20), "dbf file read failed",
         dir.file("bad.dbf") + ": shorter than its 32-byte header"},
        {"descriptors cut short", good.substr(0, 100), "exiting", dir.file("bad.dbf") + ": shorter than its field descriptors"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        std::unique_ptr<CDbfHandle> h;
        // Empty bytes write no file, so the open looks for a table that does not exist.
        if (c.bytes.empty())
            h = CDbfHandle::Open(dir.file("missing.shp"), "rb");
        else
            h = Open(c.bytes, "bad");
        EXPECT_FALSE(h) << c.what;
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.what;
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().detail, c.detail) << c.what;
    }
    // A folder in the table's place is no table.
    std::filesystem::create_directory(dir.file("folder.dbf"));
    ui.messages.clear();
    EXPECT_FALSE(CDbfHandle::Open(dir.file("folder.shp"), "rb"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].detail, dir.file("folder.dbf") + ": it is a folder, not a file");
}

TEST_F(DbfReader, RecordsPastTheEndOfTheFileAreNotCounted) {
    DbfWriter t({{"V", 'C', 3}});
    t.Record({"one"});
    t.Record({"two"});
    // The header claims a million records, but the count stops at the two the file holds.
    auto h = Open(t.Bytes(-1, -1, 1000000));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->RecordCount(), 2);
    EXPECT_EQ(h->ReadString(1, 0), "two");
    EXPECT_EQ(h->ReadString(2, 0), std::nullopt);
    // A file cut inside its last record holds one whole record.
    const std::string bytes = t.Bytes();
    // Dropping two bytes cuts the second three-byte value, so only one whole record is counted; a
    // table already short when opened raises no message.
    auto cut = Open(bytes.substr(0, bytes.size() - 2), "cut");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->RecordCount(), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(DbfReader, FoundInAnyLetterCase) {
    // Upper-case name and extension on disk, lower-case in the path asked for.
    sky::testing::writeFile(dir.file("Parcels.DBF"), SampleTable().Bytes());
    auto h = CDbfHandle::Open(dir.file("parcels.shp"), "rb");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->RecordCount(), 3);
}

}  // namespace
