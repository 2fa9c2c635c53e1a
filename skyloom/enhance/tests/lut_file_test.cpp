// Look-up-table files: the exact text written, and what reading keeps of partial,
// odd and wild files.
#include "skyloom/enhance/LutFile.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace stretch;

// Every channel starts as the identity table, so an entry that reading leaves alone still holds
// its own level. The parse cases rely on this to tell entries that were read from entries left
// untouched.
Tables Identity() {
    Tables t;
    t.fill(IdentityTable());
    return t;
}

TEST(LutFile, WritesTheExactLinesAndReadsThemBack) {
    Tables t = Identity();
    // Channel 0 stays the identity, channel 1 counts down from 255 and channel 2 doubles, so level
    // 255 writes 510 and the format must carry values wider than a byte.
    for (int v = 0; v < 256; ++v) {
        t[1][v] = static_cast<std::uint16_t>(255 - v);
        t[2][v] = static_cast<std::uint16_t>(v * 2);
    }
    // Each line holds one level's three channel values in channel order, and the level itself is
    // not written; level 2 gives "2 253 4".
    const std::string text = FormatLut(t);
    EXPECT_EQ(text.substr(0, 24), "0 255 0\n1 254 2\n2 253 4\n");
    EXPECT_EQ(text.substr(text.size() - 10), "255 0 510\n");

    sky::testing::TempDir dir;
    const std::string path = dir.file("work.lut");
    ASSERT_TRUE(WriteLutFile(path, t));
    EXPECT_EQ(sky::testing::readFile(path), text);

    Tables back = Identity();
    std::ifstream in(path);
    // The count is of values read, not lines: 256 levels of 3 channels make 768.
    EXPECT_EQ(ParseLut(in, back), 768);
    EXPECT_EQ(back, t);
    // Written again, byte for byte the same.
    ASSERT_TRUE(WriteLutFile(dir.file("again.lut"), back));
    EXPECT_EQ(sky::testing::readFile(dir.file("again.lut")), text);
}

TEST(LutFile, ReadingStopsAtTheEndOrAtATokenThatIsNoInteger) {
    struct Case {
        const char* what;
        std::string text;
        int read;
        // level, channel, value expected after reading
        std::vector<std::tuple<int, int, int>> entries;
    };
    // Three hundred values fill only levels 0 to 99. From level 100 on the identity stays, which
    // the case's (100, 0, 100) entry checks.
    std::string hundred;
    for (int v = 0; v < 100; ++v) hundred += "9 8 7\n";
    // Values land in reading order, value k going to channel k % 3 of level k / 3. In the
    // wide-value case 70000 is held at 65535 and -5 at 0. A bare "-" or a word ends reading
    // without storing anything.
    const Case cases[] = {
        {"100 lines", hundred, 300, {{0, 0, 9}, {99, 2, 7}, {100, 0, 100}, {255, 2, 255}}},
        {"a record cut by a word", "5 6 x 1 1 1\n", 2, {{0, 0, 5}, {0, 1, 6}, {0, 2, 0}, {1, 0, 1}}},
        {"any white space separates", "1\t2\r\n3 4\n\n5 6", 6, {{0, 2, 3}, {1, 0, 4}, {1, 2, 6}}},
        {"values above 255 are kept", "300 70000 -5\n", 3, {{0, 0, 300}, {0, 1, 65535}, {0, 2, 0}}},
        {"a number glued to a word", "12abc 1 1\n", 1, {{0, 0, 12}, {0, 1, 0}}},
        {"empty", "", 0, {{0, 0, 0}, {7, 1, 7}}},
        {"a sign alone", "- 4 4", 0, {{0, 0, 0}}},
    };
    for (const Case& c : cases) {
        Tables t = Identity();
        std::istringstream in(c.text);
        EXPECT_EQ(ParseLut(in, t), c.read) << c.what;
        for (auto [level, channel, value] : c.entries) EXPECT_EQ(t[channel][level], value) << c.what << " " << level;
    }
}

TEST(LutFile, CopiesOnlyRegularFiles) {
    sky::testing::TempDir dir;
    const std::string from = dir.file("a.lut"), to = dir.file("b.lut");
    sky::testing::writeFile(from, "1 2 3\n");
    sky::testing::writeFile(to, "old");
    ASSERT_TRUE(CopyRegularFile(from, to));
    EXPECT_EQ(sky::testing::readFile(to), "1 2 3\n");
    // An empty source still copies, and emptying the target counts as success.
    sky::testing::writeFile(dir.file("empty.lut"), "");
    EXPECT_TRUE(CopyRegularFile(dir.file("empty.lut"), to));
    EXPECT_EQ(sky::testing::readFile(to), "");
    // A directory as source is refused, as are a missing source and a destination whose folder
    // does not exist.
    EXPECT_FALSE(CopyRegularFile(dir.path().string(), to));
    EXPECT_FALSE(CopyRegularFile(dir.file("missing.lut"), to));
    EXPECT_FALSE(CopyRegularFile(from, dir.file("no/such/folder/c.lut")));
    std::string why;
    EXPECT_FALSE(WriteLutFile(dir.file("no/such/folder/c.lut"), Identity(), &why));
    // The optional out-string receives the system's text for the failure, here the missing folder.
    EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
