// Pixel-grabber files as seeds: what is taken, and every refusal with its message.
#include "tools/clusterra/SeedFile.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using clusterra::SeedPixel;

// A grabber's pixel line: serial, X, Y, remark, three band values, each followed by a blank.
std::string Line(int serial, long long x, long long y) {
    return std::to_string(serial) + " " + std::to_string(x) + " " + std::to_string(y) + " water 12 34 56 \n";
}

// Builds an image-text line followed by n pixel lines. X = i % 50 and Y = i % 40 keep every pixel
// inside the 50 by 40 image the tests parse against; for example, i = 50 gives (0, 10).
std::string Lines(int n) {
    std::string text = "scene.tif \n";
    for (int i = 1; i <= n; ++i) text += Line(i, i % 50, i % 40);
    return text;
}

TEST(SeedFile, TakesXAndYOfEveryPixelLine) {
    const struct {
        const char* name;
        std::string text;
        // The pixels expected in file order. The image-text first line never yields a pixel, and
        // blank lines are skipped.
        std::vector<SeedPixel> pixels;
    } cases[] = {
        {"as the grabber writes it", "scene.tif \n" + Line(1, 10, 20) + Line(2, 3, 4), {{10, 20}, {3, 4}}},
        {"carriage returns and blank lines", "scene.tif \r\n\r\n1 5 6 a 1 2 3 \r\n  \n2 0 0\r\n\n", {{5, 6}, {0, 0}}},
        {"an image text with blanks", "my scene.tif \n1 1 2 x\n", {{1, 2}}},
        {"no line end at the end", "scene.tif\n1 49 39", {{49, 39}}},
        {"signs", "scene.tif\n-4 +7 0\n", {{7, 0}}},
        {"a line of 99 characters", "scene.tif\n1 2 3 " + std::string(93, 'r') + "\n", {{2, 3}}},
    };
    // Each case is parsed for a 50 by 40 image and must give an empty error. In "signs" a negative
    // serial and a plus-signed X are taken. In "a line of 99 characters" the prefix "1 2 3 " is 6
    // characters, plus 93 gives 99.
    for (const auto& c : cases) {
        const auto list = clusterra::ParseSeeds(c.text, 50, 40);
        EXPECT_EQ(list.error, "") << c.name;
        EXPECT_EQ(list.pixels, c.pixels) << c.name;
    }
    // Exactly 100 pixel lines are still taken; the refusals below show 101 is one too many.
    EXPECT_EQ(clusterra::ParseSeeds(Lines(100), 50, 40).pixels.size(), 100u);
}

TEST(SeedFile, RefusesWhatItCannotTake) {
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", "The Seed File holds no pixels"},
        {"image text only", "scene.tif \n\n", "The Seed File holds no pixels"},
        {"101 pixel lines", Lines(101), "The Seed File holds more than 100 pixels"},
        {"a line of 100 characters", "scene.tif\n1 2 3 " + std::string(94, 'r') + "\n",
         "Line 2 of the Seed File is longer than 99 characters"},
        {"two numbers", "scene.tif\n" + Line(1, 1, 1) + "2 3\n", "Line 3 of the Seed File does not begin with three numbers"},
        {"a word for X", "scene.tif\n1 x 3 r\n", "Line 2 of the Seed File does not begin with three numbers"},
        {"a fraction for Y", "scene.tif\n1 2 3.5 r\n", "Line 2 of the Seed File does not begin with three numbers"},
        {"beyond 32 bits", "scene.tif\n1 2 99999999999\n", "Line 2 of the Seed File does not begin with three numbers"},
        {"two signs", "scene.tif\n1 +-2 3\n", "Line 2 of the Seed File does not begin with three numbers"},
        {"X at the width", "scene.tif\n" + Line(1, 50, 0), "The pixel of line 2 of the Seed File lies outside the Input File"},
        {"Y at the height", "scene.tif\n" + Line(1, 0, 40), "The pixel of line 2 of the Seed File lies outside the Input File"},
        {"negative X", "\n\nscene.tif\n" + Line(1, -1, 0), "The pixel of line 4 of the Seed File lies outside the Input File"},
    };
    // Every refusal must also leave the pixel list empty, so no partial list of pixels survives an
    // error.
    for (const auto& c : cases) {
        const auto list = clusterra::ParseSeeds(c.text, 50, 40);
        EXPECT_EQ(list.error, c.message) << c.name;
        EXPECT_TRUE(list.pixels.empty()) << c.name;
    }
}

// ReadSeedFile reports a fixed message (kSeedUnreadable or kSeedTooLarge) plus a free-text reason.
TEST(SeedFile, ReadsOnlyRegularFilesOfAFewKilobytes) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("good.pgb"), Lines(3));
    // Three short lines plus kMaxSeedFileBytes blanks is certain to exceed the size limit.
    sky::testing::writeFile(dir.file("big.pgb"), Lines(3) + std::string(clusterra::kMaxSeedFileBytes, ' '));
    std::filesystem::create_directory(dir.file("folder.pgb"));
    // Opening a pipe for reading would wait for a writer that never comes; a file that
    // stat sizes 0 is not read either (a system file such as /proc/kmsg grows as it is read).
    ASSERT_EQ(::mkfifo(dir.file("pipe.pgb").c_str(), 0600), 0);
    sky::testing::writeFile(dir.file("empty.pgb"), "");
    // A readable regular file is parsed as ParseSeeds would parse its text.
    EXPECT_EQ(clusterra::ReadSeedFile(dir.file("good.pgb"), 50, 40).pixels.size(), 3u);
    const struct {
        const char* name;
        std::string path;
        const char* message;
        const char* reason;
    } cases[] = {{"missing", dir.file("none.pgb"), clusterra::kSeedUnreadable, "No such file"},
                 {"folder", dir.file("folder.pgb"), clusterra::kSeedUnreadable, "folder"},
                 {"named pipe", dir.file("pipe.pgb"), clusterra::kSeedUnreadable, "named pipe"},
                 {"empty", dir.file("empty.pgb"), clusterra::kSeedUnreadable, "it holds no data: its size is 0"},
                 {"a system file sized 0", "/proc/self/stat", clusterra::kSeedUnreadable,
                  "it holds no data: its size is 0"},
                 {"too large", dir.file("big.pgb"), clusterra::kSeedTooLarge, "bytes"}};
    for (const auto& c : cases) {
        const auto list = clusterra::ReadSeedFile(c.path, 50, 40);
        EXPECT_EQ(list.error, c.message) << c.name;
        // Only a substring of the reason is checked, so the rest of its wording may vary as long
        // as it holds these words.
        EXPECT_NE(list.reason.find(c.reason), std::string::npos) << c.name << ": " << list.reason;
    }
}

}  // namespace
