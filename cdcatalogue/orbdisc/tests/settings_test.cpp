/*
 * Checks that orbdisc::archiveFolder() returns the ArchiveFolder profile setting when one is set,
 * and otherwise the writable application data folder, which it also creates. A folder that was set
 * is returned as it stands and is not created.
 */
#include "cdcatalogue/orbdisc/Settings.h"
#include "platform/core/System.h"
#include "platform/testing/TempDir.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(Settings, ArchiveFolderIsTheSettingElseTheDataFolder) {
    QStandardPaths::setTestModeEnabled(true);  // settings and data under ~/.qttest
    QCoreApplication::setOrganizationName("VANTOREL");
    QCoreApplication::setApplicationName("Orbdisc");
    platform::Profile profile(orbdisc::kProfileName);
    const std::string before = profile.getString("Settings", "ArchiveFolder");

    profile.setString("Settings", "ArchiveFolder", "");
    const std::string fallback = orbdisc::archiveFolder();
    EXPECT_EQ(fallback, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
    EXPECT_TRUE(std::filesystem::is_directory(fallback));

    sky::testing::TempDir dir;
    const std::string set = dir.file("not made");
    profile.setString("Settings", "ArchiveFolder", set);
    EXPECT_EQ(orbdisc::archiveFolder(), set);
    EXPECT_FALSE(std::filesystem::exists(set));  // a folder that was set is never made

    // Writing the saved value back leaves the real profile as the test found it, even though both
    // cases changed it.
    profile.setString("Settings", "ArchiveFolder", before);
}

}  // namespace
