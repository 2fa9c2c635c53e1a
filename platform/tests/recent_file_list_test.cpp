// The recent-file list: order, size, the profile and the menu texts.
#include "platform/core/RecentFileList.h"

#include "platform/core/System.h"
#include "platform/testing/TempDir.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(RecentFiles, NewestFirstAtMostFour) {
    // Holds at most four names, newest at index 0.
    platform::CRecentFileList list(4);
    for (const char* p : {"/a", "/b", "/c", "/d", "/e"}) list.Add(p);
    EXPECT_EQ(list.Files(), std::vector<std::string>({"/e", "/d", "/c", "/b"}));
    // Adding a name already listed moves it to the front without duplicating it.
    list.Add("/c");
    EXPECT_EQ(list.Files(), std::vector<std::string>({"/c", "/e", "/d", "/b"}));
    list.Remove(1);
    // Only three entries remain, so index 7 changes nothing.
    list.Remove(7);
    EXPECT_EQ(list.Files(), std::vector<std::string>({"/c", "/d", "/b"}));
    // An empty name is not added.
    list.Add("");
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(RecentFiles, ProfileRoundTrip) {
    sky::testing::TempDir dir;
    // The profile is written under the temporary folder, not the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.file("p")));
    platform::Profile profile("RecentFileListTest");
    platform::CRecentFileList list(4);
    list.Add("/data/one.tif");
    list.Add("/data/two.mrz");
    list.WriteList(profile);
    // Entries are stored as File1, File2 and so on, File1 newest; an unused slot reads back as
    // empty.
    EXPECT_EQ(profile.getString("Recent File List", "File1"), "/data/two.mrz");
    EXPECT_EQ(profile.getString("Recent File List", "File3"), "");
    platform::CRecentFileList again(4);
    again.ReadList(profile);
    EXPECT_EQ(again.Files(), list.Files());
}

TEST(RecentFiles, MenuTexts) {
    platform::CRecentFileList list(4);
    list.Add("/home/analyst/projects/coast/scenes/imagery.t-3");
    list.Add("/tmp/a&b.tif");
    // "&1 " is the menu prefix, and a literal & in the path is doubled.
    EXPECT_EQ(list.GetDisplayName(0), "&1 /tmp/a&&b.tif");
    const std::string second = list.GetDisplayName(1);
    // The first folder is kept, then "...", then the last folder and file, to fit 30 characters
    // after the prefix.
    EXPECT_EQ(second, "&2 /home/.../scenes/imagery.t-3");
    EXPECT_LE(second.size() - 3, 30u);
    // When even that does not fit, only the file name is left.
    EXPECT_EQ(platform::CRecentFileList::AbbreviatePath("/a/very-long-folder-name/and-a-long-file-name.tif", 30),
              "and-a-long-file-name.tif");
    // An index past the end gives an empty text.
    EXPECT_EQ(list.GetDisplayName(2), "");
}
