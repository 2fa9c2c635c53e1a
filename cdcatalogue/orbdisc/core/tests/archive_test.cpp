/*
 * Checks how archive lines are written, appended and counted. Fields are joined by commas, ended
 * by CR LF and quoted only where needed. Appends add to a file or create it, but never create its
 * folder. Record counts follow quotes across line breaks and can skip a header line.
 */
#include "cdcatalogue/orbdisc/core/Archive.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

using orbdisc::AppendStatus;

// A field is quoted only when it holds a comma, a quote, CR or LF, and the quotes inside it are
// doubled. Semicolons and apostrophes leave a field bare.
TEST(Archive, LinesEndInCrLfAndQuoteWhatWouldSplitThem) {
    const struct {
        std::vector<std::string> fields;
        const char* line;
    } cases[] = {
        {{"0412345", " 1C", "PAN ", "", "12-MAR-97"}, "0412345, 1C,PAN ,,12-MAR-97\r\n"},  // blanks kept
        {{"Delta, east", "x"}, "\"Delta, east\",x\r\n"},
        {{"the \"bay\"", "y"}, "\"the \"\"bay\"\"\",y\r\n"},
        {{"two\r\nlines", "one\nline", "cr\r"}, "\"two\r\nlines\",\"one\nline\",\"cr\r\"\r\n"},
        {{"it's; fine"}, "it's; fine\r\n"},
        {orbdisc::catalogueHeader(), "ProdNum,SID,Sensor,Path-Row,Date,Pcode,Project-Name,Quadrant\r\n"},
        {orbdisc::libraryHeader(), "Scene-ID,LULAT,LULONG,RULAT,RULONG,LLLAT,LLLONG,RLLAT,RLLONG\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(orbdisc::archiveLine(c.fields), c.line);
}

TEST(Archive, AppendsOnlyAndNeverMakesTheFolder) {
    sky::testing::TempDir dir;
    const std::string folder = dir.path().string();
    // The existing content must survive, and the second append must land right after the first.
    sky::testing::writeFile(dir.file(orbdisc::kScenesArchive), "kept as it was");
    EXPECT_EQ(orbdisc::appendToArchive(folder, orbdisc::kScenesArchive, "a\r\n").status, AppendStatus::Ok);
    EXPECT_EQ(orbdisc::appendToArchive(folder, orbdisc::kScenesArchive, "b\r\n").status, AppendStatus::Ok);
    EXPECT_EQ(sky::testing::readFile(dir.file(orbdisc::kScenesArchive)), "kept as it wasa\r\nb\r\n");

    const auto made = orbdisc::appendToArchive(folder, orbdisc::kCatalogueArchive, "new\r\n");
    EXPECT_EQ(made.status, AppendStatus::Ok);
    // The catalogue archive is Zembra.txt in the folder, created by the first append.
    EXPECT_EQ(made.path, dir.file("Zembra.txt"));
    EXPECT_EQ(sky::testing::readFile(dir.file("Zembra.txt")), "new\r\n");

    // A missing or empty folder gives NoFolder, and the folder is not created.
    EXPECT_EQ(orbdisc::appendToArchive(dir.file("gone"), orbdisc::kCatalogueArchive, "x").status,
              AppendStatus::NoFolder);
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
    EXPECT_EQ(orbdisc::appendToArchive("", orbdisc::kCatalogueArchive, "x").status, AppendStatus::NoFolder);

    std::filesystem::create_directory(dir.file("sub"));
    // A directory named like the library file QRVLIB.txt blocks the write, which must fail with a
    // reason.
    std::filesystem::create_directory(dir.file("sub/QRVLIB.txt"));
    const auto folderInTheWay = orbdisc::appendToArchive(dir.file("sub"), orbdisc::kSceneLibrary, "x");
    EXPECT_EQ(folderInTheWay.status, AppendStatus::NotWritten);
    EXPECT_FALSE(folderInTheWay.reason.empty());
    // A FIFO in place of the catalogue archive must also be refused.
    ASSERT_EQ(::mkfifo(dir.file("sub/Zembra.txt").c_str(), 0600), 0);
    EXPECT_EQ(orbdisc::appendToArchive(dir.file("sub"), orbdisc::kCatalogueArchive, "x").status,
              AppendStatus::NotWritten);  // never waits for a reader
}

TEST(Archive, CountsRecordsNotPhysicalLines) {
    const struct {
        const char* text;
        long long records;
    } cases[] = {
        {"", 0},
        {"a,b\r\nc,d\r\ne,f\r\n", 3},
        {"a,b\r\nc,d\r\ne,f", 3},  // a last line without its end
        {"a\r\n\r\n", 2},          // an empty line is a line
        {"\"two\r\nlines\",x\r\ny\r\n", 2},
        {"\"a \"\"quote\"\"\",b\r\nc\r\n", 2},
        {"a\nb\n", 2},
    };
    // A quoted CR LF stays inside its record, and a doubled quote does not close the field. A bare
    // LF ends a record just as CR LF does, and a last line without an end still counts.
    for (const auto& c : cases) EXPECT_EQ(orbdisc::countRecordsIn(c.text), c.records) << c.text;

    sky::testing::TempDir dir;
    std::string big;
    for (int i = 0; i < 20000; ++i) big += "0412345,1C,PAN,101-057,12-MAR-97,STD1,\"Coast, north\",A1\r\n";
    sky::testing::writeFile(dir.file("ZembraSCENES.txt"), big);
    // Each line holds a quoted comma, so wherever a piece ends the count must still be 20000.
    EXPECT_EQ(orbdisc::countRecords(dir.file("ZembraSCENES.txt")), 20000);  // read in several pieces
    // A missing path and a directory both give no count.
    EXPECT_FALSE(orbdisc::countRecords(dir.file("missing")).has_value());
    EXPECT_FALSE(orbdisc::countRecords(dir.path().string()).has_value());
    // Records without the header line that only some archives carry.
    struct Case {
        const char* text;
        long long records;
    };
    // Only a first line equal to the catalogue or library header is dropped; any other first line
    // counts.
    for (const Case& c : {Case{"", 0}, Case{"a,b\r\n", 1}, Case{"ProdNum,SID,Sensor,Path-Row,Date,Pcode,Project-Name,Quadrant\r\n", 0},
                          Case{"ProdNum,SID,Sensor,Path-Row,Date,Pcode,Project-Name,Quadrant\r\na,b\r\nc\r\n", 2},
                          Case{"Scene-ID,LULAT,LULONG,RULAT,RULONG,LLLAT,LLLONG,RLLAT,RLLONG\r\nQRV_1C,1\r\n", 1}}) {
        sky::testing::writeFile(dir.file("counted.txt"), c.text);
        EXPECT_EQ(orbdisc::countDataRecords(dir.file("counted.txt")), c.records) << c.text;
    }
}

}  // namespace
