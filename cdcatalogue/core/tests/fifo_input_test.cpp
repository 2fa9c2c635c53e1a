// Named pipes where the CD readers and the sheet index expect a CD information file, a
// header file or the sheet database: refused at once, never waited on. A watchdog
// ends the test if anything waits.
#include "cdcatalogue/core/CdInfo.h"
#include "cdcatalogue/core/HeaderFields.h"
#include "cdcatalogue/core/SheetIndex.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(FifoInputs, RefusedAtOnce) {
    sky::testing::TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(20);  // a reader that waits is killed, and the test fails
    EXPECT_EQ(cdcatalogue::readCdInfoFile(fifo, cdcatalogue::kComponentReading).status,
              cdcatalogue::CdInfoStatus::NotOpened);
    EXPECT_FALSE(cdcatalogue::readHeaderFile(fifo, cdcatalogue::volumeFields()).complete);
    cdcatalogue::SheetIndex index;
    EXPECT_FALSE(index.open(fifo));
    ::alarm(0);
}

}  // namespace
