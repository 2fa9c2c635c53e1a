/*
 * Checks the mosaic reader: a count line, then that many vertex lines of four integers plus one
 * more that repeats the first, read from a file by ReadMosaicFile or from text by ParseMosaic.
 * Errors carry opened to tell an unopened file from a malformed one, and badLine for the line at
 * fault.
 */
#include "tools/alignor/core/MosaicFile.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace alignor;

namespace {

// As the rectification program writes it: "%d \n", then n + 1 lines
// "%-6d\t%-6d\t%-6d\t%-6d\n", the last repeating the first vertex.
std::string MosText(const std::vector<std::array<int, 4>>& v, const char* eol) {
    std::string text = std::to_string(v.size()) + " " + eol;
    // i runs to v.size() inclusive, and i % v.size() turns the last pass back to vertex 0, closing
    // the ring.
    for (std::size_t i = 0; i <= v.size(); ++i) {
        const auto& p = v[i % v.size()];
        char line[80];
        std::snprintf(line, sizeof line, "%-6d\t%-6d\t%-6d\t%-6d", p[0], p[1], p[2], p[3]);
        text += std::string(line) + eol;
    }
    return text;
}

const std::vector<std::array<int, 4>> kSquare = {{100, 200, 10, 20}, {400, 200, 40, 20}, {400, 500, 40, 50}, {100, 500, 10, 50}};

}  // namespace

TEST(MosaicFile, ReadsLfAndCrlfFiles) {
    sky::testing::TempDir dir;
    for (const char* eol : {"\n", "\r\n"}) {
        sky::testing::writeFile(dir.file("m.mos"), MosText(kSquare, eol));
        const MosaicRead r = ReadMosaicFile(dir.file("m.mos"));
        ASSERT_TRUE(r.ok()) << r.message;
        ASSERT_EQ(r.vertices.size(), 5u);
        EXPECT_EQ(r.vertices[2], (MosaicVertex{400, 500, 40, 50}));
        EXPECT_EQ(r.vertices[4], r.vertices[0]);
    }
}

TEST(MosaicFile, RefusesAMalformedFileNamingTheLine) {
    struct Case {
        const char* name;
        std::string text;
        int line;
    };
    const std::string good = MosText(kSquare, "\n");
    // Line numbers count the count line as 1. Fewer than three vertices is blamed on the count
    // line, and a missing closing vertex on the line where it should be (6 for a count of 4). A
    // polygon with no area, here with every first value 5, is blamed on its last line.
    const Case cases[] = {
        {"empty", "", 1},
        {"count not a number", "four\n" + good.substr(good.find('\n') + 1), 1},
        {"two vertices", "2\n0 0 0 0\n5 5 5 5\n0 0 0 0\n", 1},
        {"a word among the numbers", "3\n0 0 0 0\n10 0 1 0\nten 10 1 1\n0 0 0 0\n", 4},
        {"five numbers", "3\n0 0 0 0\n10 0 1 0 7\n10 10 1 1\n0 0 0 0\n", 3},
        {"fewer lines than the count", "4\n0 0 0 0\n10 0 1 0\n10 10 1 1\n0 0 0 0\n", 6},
        {"no area", "3\n5 0 0 0\n5 10 1 0\n5 20 1 1\n5 0 0 0\n", 5},
    };
    for (const Case& c : cases) {
        const MosaicRead r = ParseMosaic(c.text, "m.mos");
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_TRUE(r.opened) << c.name;
        EXPECT_EQ(r.badLine, c.line) << c.name << ": " << r.message;
        EXPECT_NE(r.message.find("Line " + std::to_string(c.line)), std::string::npos) << r.message;
    }
}

// Text after the count + 1 vertex lines is ignored.
TEST(MosaicFile, LinesAfterTheLastVertexAreNotRead) {
    const MosaicRead r = ParseMosaic(MosText(kSquare, "\n") + "garbage\n", "m.mos");
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.vertices.size(), 5u);
}

TEST(MosaicFile, FileThatCannotBeOpened) {
    sky::testing::TempDir dir;
    const MosaicRead r = ReadMosaicFile(dir.file("none.mos"));
    EXPECT_FALSE(r.opened);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message, "Error Opening Mosaic File");
}
