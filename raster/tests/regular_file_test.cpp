// Streams on regular files only, opened without waiting whatever sits at the path.
#include "raster/core/RegularFile.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

using sky::testing::readFile;
using sky::testing::TempDir;
using sky::testing::writeFile;

TEST(OpenRegularStream, ReadsAndRewritesRegularFiles) {
    TempDir dir;
    const std::string path = dir.file("a.bin");
    writeFile(path, "old and longer");
    std::FILE* fp = raster::OpenRegularStream(path, "rb");
    ASSERT_NE(fp, nullptr);
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, fp), 3u);
    EXPECT_EQ(std::string(text), "old");
    EXPECT_EQ(std::fclose(fp), 0);
    fp = raster::OpenRegularStream(path, "wb");  // emptied, then written
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::fwrite("new", 1, 3, fp), 3u);
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_EQ(readFile(path), "new");
    fp = raster::OpenRegularStream(dir.file("made.bin"), "wb");  // created
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(std::fclose(fp), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.file("made.bin")));
    EXPECT_EQ(raster::OpenRegularStream(dir.file("missing.bin"), "rb"), nullptr);
}

TEST(OpenRegularStream, PipesAndFoldersAreRefusedAtOnce) {
    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const char* mode : {"rb", "wb"}) {
        EXPECT_EQ(raster::OpenRegularStream(pipe, mode), nullptr) << mode;
        EXPECT_EQ(raster::OpenRegularStream(dir.path().string(), mode), nullptr) << mode;
    }
    // With a reader at the other end a write open would succeed: refused all the same.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(raster::OpenRegularStream(pipe, "wb"), nullptr);
    ::close(reader);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// What a program reads data from: stat decides, before anything is opened, so that a
// pipe never blocks and a system file that stat sizes 0 (/proc/kmsg) is never read.
TEST(DataFileProblem, RefusesByWhatStatSays) {
    TempDir dir;
    writeFile(dir.file("data.bin"), "x");
    writeFile(dir.file("empty.bin"), "");
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string path;
        std::string problem;
    } cases[] = {{"a file with data", dir.file("data.bin"), ""},
                 {"an empty file", dir.file("empty.bin"), "it holds no data: its size is 0"},
                 {"a system file sized 0", "/proc/self/stat", "it holds no data: its size is 0"},
                 {"a named pipe", dir.file("pipe"), "it is a named pipe, not a file"},
                 {"a folder", dir.path().string(), "it is a folder, not a file"},
                 {"a device", "/dev/null", "it is a device or socket, not a file"},
                 {"missing", dir.file("none.bin"), "No such file or directory"},
                 {"no name", "", "no file name is given"}};
    const auto start = std::chrono::steady_clock::now();
    for (const auto& c : cases) EXPECT_EQ(raster::DataFileProblem(c.path), c.problem) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
