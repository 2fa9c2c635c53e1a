// Report names beside the input and whole-file writes.
#include "tools/common/ToolFiles.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The cases show which part is replaced: only an extension of the file name itself, in either case
// and of three or four letters, is dropped. A dot in a folder name stays, and a name with no
// extension just gets the suffix. A name that is nothing but ".tif" keeps it whole.
TEST(ToolFiles, ReportNamesReplaceTheExtensionOfTheFileName) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {{"/scenes/area.tif", "/scenes/area_axiform.dat"}, {"area.TIF", "area_axiform.dat"},
                 {"/scenes/area", "/scenes/area_axiform.dat"},      {"/scenes.v2/area", "/scenes.v2/area_axiform.dat"},
                 {"/scenes/a.b.tif", "/scenes/a.b_axiform.dat"},   {"/scenes/.tif", "/scenes/.tif_axiform.dat"},
                 {"x.tiff", "x_axiform.dat"}};
    // The input is streamed after the check so that a failing case names itself.
    for (const auto& c : cases) EXPECT_EQ(tools::ReportPathFor(c.input, "_axiform.dat"), c.expected) << c.input;
}

TEST(ToolFiles, WholeFileWritesTellWhetherTheyWorked) {
    sky::testing::TempDir dir;
    EXPECT_TRUE(tools::WriteWholeFile(dir.file("r.dat"), "line\n"));
    EXPECT_EQ(sky::testing::readFile(dir.file("r.dat")), "line\n");
    // A second write replaces the file rather than adding to it, as the read-back of "x" shows.
    EXPECT_TRUE(tools::WriteWholeFile(dir.file("r.dat"), "x"));
    EXPECT_EQ(sky::testing::readFile(dir.file("r.dat")), "x");
    std::string why;
    // A missing folder fails the write, and the reason comes back as the system's error text.
    EXPECT_FALSE(tools::WriteWholeFile(dir.file("no/r.dat"), "x", &why));
    EXPECT_EQ(why, "No such file or directory");
    why.clear();
    // /dev/full opens but refuses the data, so the failure must still be reported after a
    // successful open.
    EXPECT_FALSE(tools::WriteWholeFile("/dev/full", std::string(1 << 16, 'x'), &why));
    EXPECT_EQ(why, "No space left on device");
}

// An empty reason leaves the bare path, and an empty path leaves the bare reason with no
// separator.
TEST(ToolFiles, DetailsNameTheFileAndTheReason) {
    EXPECT_EQ(tools::FileDetail("/d/a.tif", "it is a folder"), "/d/a.tif: it is a folder");
    EXPECT_EQ(tools::FileDetail("/d/a.tif", ""), "/d/a.tif");
    EXPECT_EQ(tools::FileDetail("", "no file is named"), "no file is named");
}

}  // namespace
