/*
 * Checks that openHelpPage opens an existing help page through the URL handler, and otherwise
 * shows a message box whose text and detail are compared for each case. A temporary folder holds a
 * real page and a folder with an .htm name. PATH is pointed at a folder holding no browser and
 * BROWSER is unset, so the cases without a browser give the same result on every run; both
 * variables are set back at the end. Each case gets a fresh ScriptedUi, and gets a UrlRecorder
 * only when a browser is simulated.
 */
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
    // A folder with a page's name is reported as missing, the same way as a file that does not
    // exist.
    std::filesystem::create_directories(dir.file("help/folder.htm"));
    const std::string page = dir.file("help/start.htm");
    // Expected detail whenever the page exists but nothing takes its URL; it names the page.
    const std::string noProgram = "No program to show " + page + " was found: no web browser is installed.";
    struct Case {
        std::string page;
        bool browser;
        std::string noBrowserText;  // the caller's own text for a desktop without a browser
        bool opened;
        std::string message;
        std::string detail;
    };
    // Columns: page, whether a UrlRecorder stands in for a browser, the caller's text for no
    // browser, expected return, expected box text and detail (empty text means no box). A missing
    // page is reported as missing even when the caller gave its own text for no browser.
    const Case cases[] = {
        {page, true, "", true, "", ""},
        {dir.file("help/none.htm"), true, "", false, "The help page " + dir.file("help/none.htm") + " is missing", ""},
        {dir.file("help/folder.htm"), true, "", false,
         "The help page " + dir.file("help/folder.htm") + " is missing", ""},
        {dir.file("help/none.htm"), false, "See For IE", false,
         "The help page " + dir.file("help/none.htm") + " is missing", ""},
        // Without a browser (the offscreen desktop has none) the box says that no
        // program was found, and names the page.
        {page, false, "", false, "The help page " + page + " could not be opened", noProgram},
        {page, false, "See For IE", false, "See For IE", noProgram},
    };
    // Saved so the process environment can be set back after the loop.
    const QByteArray path = qgetenv("PATH"), browserVariable = qgetenv("BROWSER");
    qputenv("PATH", QByteArray::fromStdString(dir.file("help")));  // no browser on it
    qunsetenv("BROWSER");
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        // Without a recorder nothing receives the URL, so openHelpPage must take its no-browser
        // path.
        auto recorder = c.browser ? std::make_unique<sky::testing::UrlRecorder>() : nullptr;
        EXPECT_EQ(platform::openHelpPage(c.page, c.noBrowserText), c.opened) << c.page;
        EXPECT_EQ(ui.lastText(), c.message) << c.page;
        // The detail is read only when a box was recorded; otherwise it counts as empty.
        EXPECT_EQ(ui.messages.empty() ? std::string() : ui.messages.back().detail, c.detail) << c.page;
        if (recorder) {
            // A successful open records exactly one local-file URL for the page, and a failed one
            // records none.
            const std::vector<QUrl> expected =
                c.opened ? std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(c.page))} : std::vector<QUrl>{};
            EXPECT_EQ(recorder->urls, expected) << c.page;
        }
    }
    qputenv("PATH", path);
    if (!browserVariable.isEmpty()) qputenv("BROWSER", browserVariable);
}

}  // namespace
