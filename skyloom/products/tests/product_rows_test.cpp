/*
 * Tests how a product record is located and read. RecordLayout turns a header length, leading
 * border records, a record length and a records-per-line count into 64-bit byte offsets, and
 * IsSound rejects layouts whose samples cannot fit. CProductRowReader opens one imagery file with
 * such a layout and copies only the samples of any record in any order, zero-filling whatever lies
 * past the end of the file and recording that through HitEndOfFile. The fixture writes the
 * imagery, and layoutOf derives the matching layout from the same Scene. The last tests cover
 * case-insensitive file lookup and the path and tail helpers.
 */
#include "ProductFixture.h"

#include "skyloom/products/ProductFiles.h"
#include "skyloom/products/ProductRowReader.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace products;
using sky::testing::TempDir;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// recordsPerLine is the number of band records per image line: the band count for one interleaved
// file, or 1 for a single band file.
RecordLayout layoutOf(const fx::Scene& s, int recordsPerLine) {
    RecordLayout l;
    l.header = s.header;
    l.recordLength = s.RecordLength();
    l.leadRecords = s.topBorder;
    l.prefix = s.prefix;
    l.samples = s.pixels;
    l.sampleBytes = s.sampleBytes;
    l.recordsPerLine = recordsPerLine;
    return l;
}

TEST(ProductRecordLayout, Offsets) {
    RecordLayout l;
    l.header = 540, l.recordLength = 1001, l.leadRecords = 2, l.samples = 1000, l.recordsPerLine = 4;
    // The first line starts at the header plus the lead records: 540 + 2 × 1001 = 2542.
    EXPECT_EQ(l.FirstLineOffset(), 2542);
    EXPECT_EQ(l.RecordOffset(3, 2), 2542 + (3 * 4 + 2) * 1001);
    l.header = 2520, l.leadRecords = 0;
    EXPECT_EQ(l.FirstLineOffset(), 2520);
    // The top border is a real; the start is truncated toward zero.
    l.header = 540, l.leadRecords = 2.5;
    // 2.5 × 1001 = 2502.5, which truncates to 2502.
    EXPECT_EQ(l.FirstLineOffset(), 540 + 2502);
    // Offsets past 4 GB.
    l.header = 540, l.leadRecords = 1, l.recordLength = 100000, l.recordsPerLine = 4;
    EXPECT_EQ(l.RecordOffset(20000, 3), 540LL + 100000LL + (20000LL * 4 + 3) * 100000LL);
    EXPECT_GT(l.RecordOffset(20000, 3), 4294967296LL);
}

TEST(ProductRecordLayout, SoundLayouts) {
    RecordLayout good;
    // The record holds prefix 4 + 8 samples × 2 bytes = 20 bytes, exactly the record length. Nine
    // samples would need 22.
    good.header = 540, good.recordLength = 20, good.prefix = 4, good.samples = 8, good.sampleBytes = 2;
    EXPECT_TRUE(good.IsSound());
    struct Case {
        const char* what;
        void (*spoil)(RecordLayout&);
    };
    const Case cases[] = {
        {"samples past the record", [](RecordLayout& l) { l.samples = 9; }},
        {"negative lead records", [](RecordLayout& l) { l.leadRecords = -1; }},
        {"negative prefix", [](RecordLayout& l) { l.prefix = -1; }},
        {"no record length", [](RecordLayout& l) { l.recordLength = 0; }},
        {"no samples", [](RecordLayout& l) { l.samples = 0; }},
    };
    for (const Case& c : cases) {
        RecordLayout l = good;
        c.spoil(l);
        EXPECT_FALSE(l.IsSound()) << c.what;
        CProductRowReader reader;
        // Open also refuses an unsound layout, so a reader never works from one.
        EXPECT_FALSE(reader.Open("/dev/null", l)) << c.what;
    }
}

TEST(ProductRowReader, ReadsSamplesWithoutPrefixOrSuffixInAnyOrder) {
    TempDir dir;
    fx::Scene s;
    s.pixels = 5, s.lines = 4, s.bands = 3, s.prefix = 3, s.suffix = 7, s.topBorder = 2;
    std::string path = dir.file("imagery.t-3");
    ASSERT_TRUE(fx::WriteImagery(path, s, 0, 3));
    CProductRowReader reader;
    ASSERT_TRUE(reader.Open(path, layoutOf(s, 3)));
    std::uint8_t line[5];
    // Each ReadRecord locates its record from the line and band alone, so the order of calls does
    // not matter. The two border records, the 3-byte prefix and the 7-byte suffix never reach the
    // buffer.
    for (int k : {3, 0, 2, 1}) {
        for (int b : {2, 0, 1}) {
            ASSERT_TRUE(reader.ReadRecord(k, b, line));
            for (int c = 0; c < 5; ++c) EXPECT_EQ(line[c], s.pixel(b, k, c)) << k << "," << b << "," << c;
        }
    }
    EXPECT_FALSE(reader.HitEndOfFile());
}

TEST(ProductRowReader, ShortFileGivesZerosAndSaysSo) {
    TempDir dir;
    fx::Scene s;
    s.pixels = 6, s.lines = 3, s.bands = 1, s.prefix = 2, s.suffix = 2, s.topBorder = 0;
    std::string path = dir.file("imagery2.t-3");
    // The last record ends after two of its samples.
    ASSERT_TRUE(fx::WriteImagery(path, s, 0, 1, 540 + 2 * 10 + 2 + 2));
    CProductRowReader reader;
    ASSERT_TRUE(reader.Open(path, layoutOf(s, 1)));
    std::uint8_t line[6];
    ASSERT_TRUE(reader.ReadRecord(1, 0, line));
    EXPECT_FALSE(reader.HitEndOfFile());
    std::fill_n(line, 6, 0xEE);
    // The read still succeeds. The missing samples become 0 and the end-of-file flag is set.
    ASSERT_TRUE(reader.ReadRecord(2, 0, line));
    EXPECT_TRUE(reader.HitEndOfFile());
    EXPECT_EQ(line[0], s.pixel(0, 2, 0));
    EXPECT_EQ(line[1], s.pixel(0, 2, 1));
    for (int c = 2; c < 6; ++c) EXPECT_EQ(line[c], 0) << c;
    // Wholly past the end.
    std::fill_n(line, 6, 0xEE);
    ASSERT_TRUE(reader.ReadRecord(50, 0, line));
    for (int c = 0; c < 6; ++c) EXPECT_EQ(line[c], 0) << c;
    // A short suffix alone is no short record.
    CProductRowReader again;
    // Cutting at 569 removes only the last suffix byte. All samples are present, so the flag stays
    // clear.
    ASSERT_TRUE(fx::WriteImagery(path, s, 0, 1, 540 + 3 * 10 - 1));
    ASSERT_TRUE(again.Open(path, layoutOf(s, 1)));
    ASSERT_TRUE(again.ReadRecord(2, 0, line));
    EXPECT_FALSE(again.HitEndOfFile());
}

TEST(ProductRowReader, RecordsFarLongerThanTheFileReadWhatIsThere) {
    TempDir dir;
    fx::Scene s;
    s.pixels = 6, s.lines = 1, s.bands = 1, s.prefix = 2, s.suffix = 2, s.topBorder = 0;
    const std::string path = dir.file("imagery3.t-3");
    ASSERT_TRUE(fx::WriteImagery(path, s, 0, 1));
    // A header claiming records of a gigabyte: the first line's samples are in the
    // file, every later line lies past its end.
    RecordLayout l = layoutOf(s, 1);
    l.recordLength = 1 << 30;
    CProductRowReader reader;
    ASSERT_TRUE(reader.Open(path, l));
    std::uint8_t line[6];
    ASSERT_TRUE(reader.ReadRecord(0, 0, line));
    for (int c = 0; c < 6; ++c) EXPECT_EQ(line[c], s.pixel(0, 0, c)) << c;
    EXPECT_FALSE(reader.HitEndOfFile());  // only its suffix is cut
    for (std::int64_t k : {1, 2, 1000, 2000000}) {
        std::fill_n(line, 6, 0xEE);
        ASSERT_TRUE(reader.ReadRecord(k, 0, line)) << k;
        for (int c = 0; c < 6; ++c) EXPECT_EQ(line[c], 0) << k << "," << c;
    }
    EXPECT_TRUE(reader.HitEndOfFile());
}

TEST(ProductFiles, NamesInAnyLetterCase) {
    TempDir dir;
    const std::string f = dir.path().string();
    fx::WriteFile(f + "/LEADER.T-3", {'x'});
    fx::WriteFile(f + "/volume.t-3", {'y'});
    fs::create_directory(f + "/imagery.t-3");  // a folder is no file
    // Names match in any letter case, but only regular files count, so a folder named imagery.t-3
    // is not found. FindPathNoCase resolves the last part of a full path in the same way.
    EXPECT_EQ(FindFileNoCase(f, "leader.t-3"), f + "/LEADER.T-3");
    EXPECT_EQ(FindFileNoCase(f, "VOLUME.T-3"), f + "/volume.t-3");
    EXPECT_EQ(FindFileNoCase(f, "imagery.t-3"), std::nullopt);
    EXPECT_EQ(FindFileNoCase(f, "leader.t-4"), std::nullopt);
    EXPECT_EQ(FindPathNoCase(f + "/Leader.T-3"), f + "/LEADER.T-3");
    EXPECT_EQ(FindFileNoCase(f + "/missing", "leader.t-3"), std::nullopt);
    // An exact name wins over another spelling.
    fx::WriteFile(f + "/leader.t-3", {'z'});
    // When both spellings exist, the exact spelling is returned.
    EXPECT_EQ(FindFileNoCase(f, "leader.t-3"), f + "/leader.t-3");
}

TEST(ProductFiles, FoldersAndTails) {
    // A bare name belongs to ".", and a file at the root belongs to "/". JoinPath adds no second
    // slash after the root.
    EXPECT_EQ(ProductFolder("/cd/PRODUCT1/imagery.t-3"), "/cd/PRODUCT1");
    EXPECT_EQ(ProductFolder("imagery.t-3"), ".");
    EXPECT_EQ(ProductFolder("/imagery.t-3"), "/");
    EXPECT_EQ(JoinPath("/", "a"), "/a");
    EXPECT_EQ(JoinPath("/x", "a"), "/x/a");
    TempDir dir;
    std::string path = dir.file("volume.t-3");
    fx::WriteFile(path, {'a', 'b', 'c', 'd', 'e'});
    EXPECT_EQ(ReadFileTail(path, 3), (std::vector<char>{'c', 'd', 'e'}));
    // Asking for a longer tail than the file has returns the whole file.
    EXPECT_EQ(ReadFileTail(path, 360), (std::vector<char>{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_EQ(ReadFileBytes(path, 3, 10), (std::vector<char>{'d', 'e'}));
    // An offset past the end gives an empty vector, while a missing file gives no value at all, so
    // the two cases stay distinguishable.
    EXPECT_EQ(ReadFileBytes(path, 30, 10), std::vector<char>{});
    EXPECT_EQ(ReadFileBytes(dir.file("none"), 0, 10), std::nullopt);
}

}  // namespace
