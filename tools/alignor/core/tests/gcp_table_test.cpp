/*
 * Checks the GCP table text: an input path line, a reference path line that is "-" when there is
 * none, then one "id x y pixel line" row per point. ParseGcpTable reads text, ReadGcpTable and
 * WriteGcpTable go through files, and FormatGcpTable writes what the reader takes back. The tests
 * also cover the four-byte point count file and how a picked name yields the table and count
 * names.
 */
#include "tools/alignor/core/GcpTable.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

using namespace alignor;

namespace {

// Rows split by tabs and a last row split by blanks, with an empty line between, so one table
// covers both separators and a skipped blank line.
const char* const kTable =
    "/data/scene one/IMAGERY2.T-3\n"
    "-\n"
    "1\t1000000.25\t2000000.50\t10.00\t20.00\n"
    "4\t1000100.00\t1999900.00\t110.50\t120.25\n"
    "\n"
    "9 1000200 1999800 210 220\n";

}  // namespace

TEST(GcpTable, ReadsPathsAndGcpsWithLfOrCrlf) {
    for (bool crlf : {false, true}) {
        std::string text = kTable;
        // Puts a CR before each LF. The search restarts at at + 2 because the insert moved that LF
        // to at + 1, so the same LF is not found again.
        if (crlf)
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.insert(at, "\r");
        const GcpTableRead r = ParseGcpTable(text, "t.txt");
        ASSERT_TRUE(r.table) << r.error.message;
        EXPECT_EQ(r.table->inputPath, "/data/scene one/IMAGERY2.T-3");
        EXPECT_EQ(r.table->referencePath, "");
        // Ids with gaps are read like consecutive ones; the blank line is skipped.
        const std::vector<Gcp> expected = {{1, 1000000.25, 2000000.5, 10, 20},
                                           {4, 1000100, 1999900, 110.5, 120.25},
                                           {9, 1000200, 1999800, 210, 220}};
        EXPECT_EQ(r.table->gcps, expected) << crlf;
    }
}

// Tessmark's text copy: path lines end in CR CR LF, GCP lines in a blank and CR LF,
// numbers padded by blanks.
TEST(GcpTable, ReadsTheTableTessmarkSaves) {
    const std::string text = "/work/uncorrected.tif\r\r\n/work/master.tif\r\r\n"
                             "1    120     45    310    288 \r\n"
                             "12      7    901     33      4 \r\n";
    const GcpTableRead r = ParseGcpTable(text, "t.txt");
    ASSERT_TRUE(r.table) << r.error.message;
    EXPECT_EQ(r.table->inputPath, "/work/uncorrected.tif");
    EXPECT_EQ(r.table->referencePath, "/work/master.tif");
    const std::vector<Gcp> expected = {{1, 120, 45, 310, 288}, {12, 7, 901, 33, 4}};
    EXPECT_EQ(r.table->gcps, expected);
}

TEST(GcpTable, PathIsTheWordOfItsLine) {
    struct Case {
        const char* text;
        const char* input;
        const char* reference;
    };
    // Blanks, tabs and runs of CRs around a path are dropped while blanks inside it stay, and a
    // "-" padded by a tab and a blank still means no reference.
    const Case cases[] = {
        {"in.tif\n-\n", "in.tif", ""},
        {"  in.tif \t\r\r\n\t- \r\n", "in.tif", ""},
        {"in.tif\r\r\r\n ref.tif\r\r\n", "in.tif", "ref.tif"},
        {"/my data/in.tif\n/ref/master image.tif\n", "/my data/in.tif", "/ref/master image.tif"},
    };
    for (const Case& c : cases) {
        const GcpTableRead r = ParseGcpTable(c.text, "t.txt");
        ASSERT_TRUE(r.table) << c.text;
        EXPECT_EQ(r.table->inputPath, c.input);
        EXPECT_EQ(r.table->referencePath, c.reference);
    }
}

TEST(GcpTable, RefusesAnEmptyPathLine) {
    // In the first case the input line holds only CRs; in the second the reference line holds only
    // a blank and a tab.
    for (const char* text : {"\r\r\nref.tif\n1 2 3 4 5\n", "in.tif\n \t\r\n1 2 3 4 5\n"}) {
        const GcpTableRead r = ParseGcpTable(text, "t.txt");
        EXPECT_FALSE(r.table) << text;
        EXPECT_NE(r.error.message.find(" is empty"), std::string::npos) << r.error.message;
    }
}

TEST(GcpTable, NamesAReferenceImage) {
    const GcpTableRead r = ParseGcpTable("in.tif\n/ref/master image.tif\n1 2 3 4 5\n", "t.txt");
    ASSERT_TRUE(r.table);
    EXPECT_EQ(r.table->referencePath, "/ref/master image.tif");
    EXPECT_EQ(r.table->gcps.size(), 1u);
}

TEST(GcpTable, HoldsMoreThanTheOldLimitOf256) {
    std::string text = "in.tif\n-\n";
    for (int i = 0; i < 300; ++i) text += std::to_string(i) + " 1 2 3 4\n";
    const GcpTableRead r = ParseGcpTable(text, "t.txt");
    ASSERT_TRUE(r.table);
    EXPECT_EQ(r.table->gcps.size(), 300u);
}

TEST(GcpTable, RefusesALineThatIsNotAnIdAndFourNumbers) {
    const char* const bad[] = {"1 2 3 4",     "1 2 3 4 5 6", "a 1 2 3 4",  "1 x 2 3 4",   "1.5 1 2 3 4",
                               "1 nan 2 3 4", "1 1,5 2 3 4", "1 2 3 4 5x", "99999999999 1 2 3 4"};
    for (const char* line : bad) {
        const std::string text = std::string("in.tif\n-\n1 2 3 4 5\n") + line + "\n2 3 4 5 6\n";
        const GcpTableRead r = ParseGcpTable(text, "t.txt");
        EXPECT_FALSE(r.table) << line;
        EXPECT_EQ(r.error.line, 4) << line;
        EXPECT_NE(r.error.message.find("Line 4"), std::string::npos) << r.error.message;
        EXPECT_NE(r.error.message.find(line), std::string::npos) << r.error.message;
    }
}

TEST(GcpTable, RefusesATableWithoutItsTwoPathLines) {
    // Neither text has a reference line. The error line is still above 0, since 0 marks a file
    // that cannot be read.
    for (const char* text : {"", "only-one-line.tif"}) {
        const GcpTableRead r = ParseGcpTable(text, "t.txt");
        EXPECT_FALSE(r.table) << text;
        EXPECT_GT(r.error.line, 0);
    }
}

TEST(GcpTable, FormatsAsTilefitWritesAndReadsBack) {
    GcpTable t;
    t.inputPath = "/cd/PRODUCT1/IMAGERY2.T-3";
    // Two decimals change the first point (1000000.004 to 1000000.00, 2000000.996 to 2000001.00,
    // 10.125 to 10.12), so the round trip compares only the second point.
    t.gcps = {{3, 1000000.004, 2000000.996, 10.125, 20.5}, {7, -5, 0.5, 0, 1}};
    EXPECT_EQ(FormatGcpTable(t),
              "/cd/PRODUCT1/IMAGERY2.T-3\n-\n"
              "3\t1000000.00\t2000001.00\t10.12\t20.50\n"
              "7\t-5.00\t0.50\t0.00\t1.00\n");
    sky::testing::TempDir dir;
    ASSERT_TRUE(WriteGcpTable(dir.file("scene.txt"), t));
    const GcpTableRead back = ReadGcpTable(dir.file("scene.txt"));
    ASSERT_TRUE(back.table);
    EXPECT_EQ(back.table->inputPath, t.inputPath);
    EXPECT_EQ(back.table->gcps[1], t.gcps[1]);
}

TEST(GcpTable, FileThatCannotBeReadGivesLineZero) {
    sky::testing::TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("pipe.txt").c_str(), 0600), 0);  // opening it would block
    struct Case {
        std::string path;
        const char* reason;
    };
    // The pipe must be refused by its kind before it is opened, or the read would hang.
    const Case cases[] = {{dir.file("missing.txt"), "No such file or directory"},
                          {dir.path().string(), "it is a folder, not a file"},
                          {dir.file("pipe.txt"), "it is a named pipe, not a file"}};
    for (const Case& c : cases) {
        const GcpTableRead r = ReadGcpTable(c.path);
        EXPECT_FALSE(r.table);
        EXPECT_EQ(r.error.line, 0) << c.path;
        EXPECT_EQ(r.error.reason, c.reason) << c.path;
    }
}

TEST(GcpCount, FourLittleEndianBytes) {
    struct Case {
        std::int32_t count;
        std::array<unsigned char, 4> bytes;
    };
    // Bytes are stored least significant first: 0x01020304 is written 4, 3, 2, 1, and -1 as four
    // 0xFF bytes.
    const Case cases[] = {{0, {0, 0, 0, 0}},
                          {12, {12, 0, 0, 0}},
                          {0x01020304, {4, 3, 2, 1}},
                          {-1, {0xFF, 0xFF, 0xFF, 0xFF}}};
    sky::testing::TempDir dir;
    for (const Case& c : cases) {
        const auto bytes = FormatGcpCount(c.count);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(static_cast<unsigned char>(bytes[std::size_t(k)]), c.bytes[std::size_t(k)]);
        ASSERT_TRUE(WriteGcpCountFile(dir.file("n.gcp"), c.count));
        EXPECT_EQ(std::filesystem::file_size(dir.file("n.gcp")), 4u);
        EXPECT_EQ(ReadGcpCountFile(dir.file("n.gcp")), c.count);
    }
    // Only exactly four bytes parse; three or five give no count.
    EXPECT_FALSE(ParseGcpCount(std::string_view("\1\2\3", 3)));
    EXPECT_FALSE(ParseGcpCount(std::string_view("\1\2\3\4\5", 5)));
}

TEST(GcpNames, ExtensionReplacedOrAppended) {
    struct Case {
        const char* chosen;
        const char* table;
        const char* count;
    };
    // The last extension is replaced whatever its spelling or case (.GCP and .gc too), an earlier
    // dot in the file name stays, and a dot in a folder name is not taken as an extension. In
    // every case the count name ends in lower-case .gcp.
    const Case cases[] = {
        {"/w/scene", "/w/scene.txt", "/w/scene.gcp"},
        {"/w/scene.gcp", "/w/scene.txt", "/w/scene.gcp"},
        {"/w/scene.GCP", "/w/scene.txt", "/w/scene.gcp"},
        {"/w/scene.tab.gcp", "/w/scene.tab.txt", "/w/scene.tab.gcp"},
        {"/w/v1.2/scene", "/w/v1.2/scene.txt", "/w/v1.2/scene.gcp"},
        {"/w/a.gc", "/w/a.txt", "/w/a.gcp"},
    };
    for (const Case& c : cases) {
        const GcpFileNames n = NameGcpPair(c.chosen);
        EXPECT_EQ(n.table, c.table) << c.chosen;
        EXPECT_EQ(n.count, c.count) << c.chosen;
        EXPECT_EQ(TableNameForPicked(c.chosen), c.table) << c.chosen;
    }
}
