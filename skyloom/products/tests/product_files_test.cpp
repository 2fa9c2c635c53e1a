// Opening product files by name: regular files only, and a named pipe is refused at
// once on every road that opens one (imagery, chips, the legend's "standardlut.sys"
// and ".wdg" files), never waited on.
#include "skyloom/products/LegendTable.h"
#include "skyloom/products/ProductFiles.h"

#include "platform/testing/PipeRelease.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace products;

// For each name, creates a named pipe under that name and runs the opener inside WaitedOnPipe,
// which reports whether the call blocked waiting for a writer. Each opener counts as refusing when
// it returns nullptr or an empty result. The names cover upper- and lower-case imagery, the
// leader, and both legend file kinds.
TEST(ProductFiles, NamedPipesAreRefusedAtOnce) {
    const struct {
        const char* name;
        std::function<bool(const std::string& path)> refused;
    } cases[] = {
        {"IMAGERY2.T-3", [](const std::string& p) { return OpenForReading(p) == nullptr; }},
        {"imagery.t-3", [](const std::string& p) { return !ReadFileBytes(p, 0, 540); }},
        {"LEADER.T-3", [](const std::string& p) { return !ReadFileTail(p, 100); }},
        {"standardlut.sys", [](const std::string& p) { return !ReadLegendFile(p); }},
        {"ocean.wdg", [](const std::string& p) { return !ReadLegendFile(p); }},
    };
    sky::testing::TempDir dir;
    for (const auto& c : cases) {
        const std::string pipe = dir.file(c.name);
        ASSERT_TRUE(sky::testing::MakePipe(pipe)) << c.name;
        bool refused = false;
        const bool waited = sky::testing::WaitedOnPipe(pipe, [&] { refused = c.refused(pipe); });
        EXPECT_TRUE(refused) << c.name;
        EXPECT_FALSE(waited) << c.name << " waited for a writer";
    }
}

// Directories and missing paths get nullptr, while a regular file opens. ReadFileBytes takes an
// offset and a count, so (3, 4) over "0123456789" gives "3456". ReadFileTail(3) gives the last
// three bytes.
TEST(ProductFiles, OpensRegularFilesOnly) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("a.dat"), "0123456789");
    std::filesystem::create_directories(dir.file("folder"));
    EXPECT_NE(OpenForReading(dir.file("a.dat")), nullptr);
    EXPECT_EQ(OpenForReading(dir.file("folder")), nullptr);
    EXPECT_EQ(OpenForReading(dir.file("missing")), nullptr);
    const auto bytes = ReadFileBytes(dir.file("a.dat"), 3, 4);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "3456");
    const auto tail = ReadFileTail(dir.file("a.dat"), 3);
    ASSERT_TRUE(tail);
    EXPECT_EQ(std::string(tail->begin(), tail->end()), "789");
}
