// A named pipe picked as an input is refused at once: opening it for reading would
// wait for a writer that never comes. A watchdog ends the test if anything waits.
#include "importers/sarloader/core/StackBands.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FifoInputs, RefusedAtOnce) {
    sky::testing::TempDir dir;
    const std::string fifo = dir.file("band.tif");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fixture::TiffRecipe s;
    ASSERT_TRUE(fixture::writeTiff(dir.file("real.tif"), s));
    ::alarm(20);  // a reader that waits is killed, and the test fails
    for (const auto& inputs : {std::vector<std::string>{fifo, dir.file("real.tif")},
                               std::vector<std::string>{dir.file("real.tif"), fifo}}) {
        const sarloader::StackResult r = sarloader::StackBands(inputs, dir.file("stack.tif"));
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.message.find(fifo), std::string::npos) << r.message;
    }
    ::alarm(0);
}

}  // namespace
