#include "platform/gui/GuiServices.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "platform/testing/UrlRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

TEST(HelpPage, OpensThePageOrNamesIt) {
    sky::testing::TempDir dir;
    std::filesystem::create_directories(dir.file("help"));
    sky::testing::writeFile(dir.file("help/start.htm"), "<html></html>");
    std::filesystem::create_directories(dir.file("help/folder.htm"));
    const std::string page = dir.file("help/start.htm");
    struct Case {
        std::string page;
        bool browser;
        bool opened;
        std::string message;
    };
    const Case cases[] = {
        {page, true, true, ""},
        {dir.file("help/none.htm"), true, false, "The help page " + dir.file("help/none.htm") + " is missing"},
        {dir.file("help/folder.htm"), true, false,
         "The help page " + dir.file("help/folder.htm") + " is missing"},
        // The offscreen desktop opens nothing, as a desktop without a browser.
        {page, false, false, "The help page " + page + " could not be opened"},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        auto recorder = c.browser ? std::make_unique<sky::testing::UrlRecorder>() : nullptr;
        EXPECT_EQ(platform::openHelpPage(c.page), c.opened) << c.page;
        EXPECT_EQ(ui.lastText(), c.message) << c.page;
        if (recorder) {
            const std::vector<QUrl> expected =
                c.opened ? std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(c.page))} : std::vector<QUrl>{};
            EXPECT_EQ(recorder->urls, expected) << c.page;
        }
    }
}

}  // namespace
