// Named pipes where the catalogue expects a leader, an archive or its database:
// refused at once, never waited on. A watchdog ends the test if anything waits.
#include "cdcatalogue/orbdisc/core/Archive.h"
#include "cdcatalogue/orbdisc/core/CatalogueDb.h"
#include "cdcatalogue/orbdisc/core/LeaderCorners.h"
#include "cdcatalogue/orbdisc/core/SceneRecord.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

TEST(FifoInputs, RefusedAtOnce) {
    sky::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("cd/PRODUCT1"));
    const std::string leader = dir.file("cd/PRODUCT1/LEADER.PAN");
    ASSERT_EQ(::mkfifo(leader.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("cd/CDINFO").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("archive.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("catalogue.mdb").c_str(), 0600), 0);
    ::alarm(20);  // a reader that waits is killed, and the test fails
    EXPECT_NE(orbdisc::readLeaderFile(leader, orbdisc::LeaderKind::Base6120).status, orbdisc::LeaderStatus::Ok);
    EXPECT_FALSE(orbdisc::detailsOfLeader(dir.file("cd/PRODUCT1")).details);
    EXPECT_FALSE(orbdisc::countRecords(dir.file("archive.txt")));
    orbdisc::CatalogueDb db;
    EXPECT_FALSE(db.open(dir.file("catalogue.mdb"), false));
    ::alarm(0);
}

}  // namespace
