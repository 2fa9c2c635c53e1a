/*
 * Checks the helpers of CUtilities and the defaults of CExtent. The fields tests pin down each
 * helper's position convention: CopyField and PutField count from 0, GetField counts from 1, and
 * every end is inclusive. Reads and writes that go out of range are refused and leave the output
 * untouched. The integer tests read and write real files in a TempDir to fix how byte order and
 * offsets behave. The path tests cover dotted folders and names that have no extension.
 */
#include "raster/core/Extent.h"
#include "raster/core/Utilities.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using sky::testing::TempDir;

// Every test calls through this one const instance, so each method used here must be a const
// member.
const CUtilities u;

TEST(UtilitiesFields, CopyFieldCopiesInclusiveRangeAndLeavesTheRest) {
    const char src[] = "ABCDEFG";
    char dst[8];
    std::memset(dst, 'x', sizeof dst);
    // Start 2 and end 4 are zero-based and inclusive, so three bytes "CDE" land at dst[0..2]. The
    // bytes after them keep their 'x'.
    ASSERT_TRUE(u.CopyField(src, 7, 2, 4, dst, sizeof dst));
    EXPECT_EQ(std::string(dst, 5), "CDExx");
}

TEST(UtilitiesFields, FieldToIntReadsLikeAtoiInsideTheField) {
    struct Case { const char* text; int start, end, expected; };
    const Case cases[] = {
        {"  42xy", 0, 5, 42}, {"abc", 0, 2, 0}, {"1234", 1, 2, 23},
        {"-17", 0, 2, -17},   {" +9", 0, 2, 9}, {"99999999999", 0, 10, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(u.FieldToInt(c.text, std::strlen(c.text), c.start, c.end), c.expected) << c.text;
}

TEST(UtilitiesFields, GetFieldIsOneBased) {
    const char buf[] = "ABCDEFG";
    EXPECT_EQ(u.GetField(buf, 7, 2, 4), "BCD");
    // When the start is past the end, the field is empty rather than refused.
    EXPECT_EQ(u.GetField(buf, 7, 3, 2), "");
    EXPECT_EQ(u.GetField(buf, 7, 7, 7), "G");
}

TEST(UtilitiesFields, PutFieldCopiesExactlyTheFieldWidth) {
    const char src[10] = {'a', 'b', '\0', '1', '2', '3', '4', '5', '6', '7'};
    char dst[12];
    std::memset(dst, '.', sizeof dst);
    ASSERT_TRUE(u.PutField(dst, sizeof dst, 5, 9, src, sizeof src));
    // Positions 5 to 9 take exactly five source bytes. The embedded NUL is copied as it is, and
    // copying does not stop there.
    EXPECT_EQ(std::string(dst, 12), std::string(".....ab\0" "12..", 12));
}

TEST(UtilitiesFields, FieldsOutsideTheirBufferAreRefused) {
    const char buf[] = "ABCDEFG";
    char dst[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(u.CopyField(buf, 7, 5, 9, dst, sizeof dst));      // past the source
    EXPECT_FALSE(u.CopyField(buf, 7, -1, 1, dst, sizeof dst));     // before the source
    EXPECT_FALSE(u.CopyField(buf, 7, 0, 5, dst, sizeof dst));      // wider than the destination
    EXPECT_EQ(std::string(dst, 4), "xxxx");
    // With an inclusive end, position 2 lies past the two-byte text, so the call yields 0.
    EXPECT_EQ(u.FieldToInt("12", 2, 1, 2), 0);
    EXPECT_EQ(u.GetField(buf, 7, 0, 3), "");
    EXPECT_EQ(u.GetField(buf, 7, 5, 8), "");
    char small[4] = {};
    EXPECT_FALSE(u.PutField(small, sizeof small, 2, 4, "abc", 3));
    // Both refusals come from size checks: end 4 lies past the four-byte destination, and the
    // five-byte field is wider than the two-byte source.
    EXPECT_FALSE(u.PutField(small, sizeof small, 0, 3, "ab", 2));  // source shorter than the field
}

TEST(UtilitiesIntegers, ReadBytesAsIntInBothOrders) {
    TempDir dir;
    std::string path = dir.file("bytes.bin");
    sky::testing::writeFile(path, std::string("\x00\x01\x02\x03\x04", 5));
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    ASSERT_NE(fp, nullptr);
    // Offsets 1 to 5 take bytes 1 through 4, so the end is exclusive. Order 0 puts the first byte
    // lowest, order 1 puts it highest, and order 7 reads as order 0.
    EXPECT_EQ(u.ReadBytesAsInt(fp, 1, 5, 0), 0x04030201u);
    EXPECT_EQ(u.ReadBytesAsInt(fp, 1, 5, 1), 0x01020304u);
    EXPECT_EQ(u.ReadBytesAsInt(fp, 1, 5, 7), 0x04030201u);
    EXPECT_EQ(u.ReadBytesAsInt(fp, 1, 3, 1), 0x0102u);
    // The file position is left just past the last byte read.
    EXPECT_EQ(std::ftell(fp), 3);
    std::fclose(fp);
}

TEST(UtilitiesIntegers, WriteIntBytesOrders) {
    struct Case { int order; std::string expected; };
    const Case cases[] = {{0, std::string("\x34\x12", 2)}, {1, std::string("\x12\x34", 2)}, {2, ""}};
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.file("w.bin");
        std::FILE* fp = std::fopen(path.c_str(), "wb");
        ASSERT_NE(fp, nullptr);
        // Only the low two bytes of 0xAB1234 are written. Order 2 writes nothing.
        u.WriteIntBytes(fp, 0, 0xAB1234u, 2, c.order);
        std::fclose(fp);
        EXPECT_EQ(sky::testing::readFile(path), c.expected) << c.order;
    }
}

TEST(UtilitiesIntegers, SwapBytes16) {
    EXPECT_EQ(CUtilities::SwapBytes16(0x80FF), 0xFF80);
    EXPECT_EQ(CUtilities::SwapBytes16(0x0001), 0x0100);
    EXPECT_EQ(CUtilities::SwapBytes16(0x1234), 0x3412);
}

TEST(UtilitiesPaths, DirectoryAndExtension) {
    struct Case { const char* path; const char* dir; const char* ext; const char* dotExt; };
    const Case cases[] = {
        {"/data/scene.tif", "/data", "tif", ".tif"},
        {"scene.tif", "", "tif", ".tif"},
        {"/my.data/scene.tif", "/my.data", "tif", ".tif"},   // a dotted folder never counts
        {"/my.data/scene", "/my.data", "", "/my.data/scene"},
        {"scene", "", "", "scene"},
        {".tif", "", "", ".tif"},
        {"/p/imagery.t-3", "/p", "t-3", ".t-3"},
        {"/p/a.b.MRZ", "/p", "MRZ", ".MRZ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(u.GetDirectory(c.path), c.dir) << c.path;
        EXPECT_EQ(u.GetExtension(c.path), c.ext) << c.path;
        // With no extension, GetDotExtension returns the whole path. A leading dot, as in ".tif",
        // does not start an extension.
        EXPECT_EQ(u.GetDotExtension(c.path), c.dotExt) << c.path;
    }
}

TEST(UtilitiesPaths, ProductExtensions) {
    for (const char* e : {"avh", "t2b", "t2a", "ta1", "ta2", "tb1", "tb2", "yeq", "pan", "t-4", "t-3",
                          "zeq", "tm", "tqm", "t-1"})
        EXPECT_TRUE(u.IsProductExtension(e)) << e;
    // Matches are exact and case-sensitive.
    for (const char* e : {"TQM", "tif", "z9", "", "mrz", "t-33"}) EXPECT_FALSE(u.IsProductExtension(e)) << e;
}

TEST(UtilitiesDisk, FreeSpaceOfAFileNotYetWritten) {
    TempDir dir;
    std::string out = dir.file("sub/not-yet.tif");
    // The file's folder does not exist yet.
    EXPECT_TRUE(u.HasEnoughDiskSpace(out, 1));
    // More than any disk holds: 64-bit counts are compared as they are.
    EXPECT_FALSE(u.HasEnoughDiskSpace(out, ~std::uint64_t(0)));
}

// Passing null handles must not crash.
TEST(UtilitiesGeoTiff, CloseWithoutHandlesDoesNothing) { u.CloseGeoTiff(nullptr, nullptr, true); }

TEST(Extent, DefaultsAndCopies) {
    CExtent e;
    EXPECT_EQ(e.xmin, 0.0);
    EXPECT_EQ(e.xmax, 5000.0);
    EXPECT_EQ(e.ymin, 0.0);
    EXPECT_EQ(e.ymax, 5000.0);
    e.xmin = -3.5;
    e.ymax = 12.25;
    CExtent copy(e);
    CExtent assigned;
    assigned = e;
    // Equality here relies on CExtent's operator==.
    EXPECT_EQ(copy, e);
    EXPECT_EQ(assigned, e);
}

}  // namespace
