/*
 * Checks what the launcher's buttons start and what it tells the user when a start fails. Each
 * test installs small shell scripts, named as the program's lower-case file name without
 * extension, in the launcher's folder or in the folder that alone makes up PATH. It then presses
 * buttons through the fixture and reads the marker file, to which each script appends the path it
 * ran as and its argument count. Messages are captured by the fixture's scripted UI and compared
 * as text. The help tests record opened URLs instead of opening a browser.
 */
#include "LauncherFixture.h"

#include <algorithm>

#include "platform/testing/UrlRecorder.h"

namespace launcher::testing {
namespace {

// A button: of the strip when `form` is empty (then `button` is its key), else of
// that group window.
struct ButtonOf {
    // An empty form marks a strip button. Otherwise form is a group window's name as listed in
    // GroupForms.
    std::string form, button;
};

// Prints as form.button, or strip.key for the tool bar, so a failing case inside a loop names the
// button pressed, e.g. TQMS.Command1.
std::ostream& operator<<(std::ostream& out, const ButtonOf& b) {
    return out << (b.form.empty() ? "strip" : b.form) << "." << b.button;
}

// Adds a ButtonOf overload of Click. The using declaration keeps the fixture's two-string Click
// visible, which the new overload would otherwise hide.
class LauncherStartTest : public LauncherTest {
protected:
    using LauncherTest::Click;
    void Click(const ButtonOf& b) { Click(b.form, b.button); }
};

TEST_F(LauncherStartTest, EveryButtonStartsItsProgramWithoutArguments) {
    struct Case {
        ButtonOf press;
        std::string file;
    };
    const Case cases[] = {
        {{"", "VIEWER"}, "skyloom"},
        {{"", "filter"}, "sievemill"},
        {{"", "BA"}, "chromix"},
        {{"gc", "Tessmark"}, "tessmark"},
        {{"gc", "Registration"}, "alignor"},
        {{"gc", "Projection"}, "mapzoner"},
        {{"classify", "Supervised"}, "sortwell"},
        {{"classify", "Clusterra"}, "clusterra"},
        {{"classify", "ISODATA"}, "iterclust"},
        {{"enhancer", "Axiform"}, "axiform"},
        {{"enhancer", "Huecast"}, "huecast"},
        {{"enhancer", "Tintback"}, "tintback"},
        {{"enhancer", "fusion"}, "meldwise"},
        {{"enhancer", "Command1"}, "blendray"},
        {{"enhancer", "TC"}, "fernwold"},
        {{"enhancer", "natcolor"}, "truehue"},
        {{"ApplicationsF", "NOAA"}, "thermascan"},
        {{"DataImportf", "Command1"}, "swathload"},
        {{"DataImportf", "Command2"}, "sarloader"},
        {{"Utilitiesf", "Statistics"}, "pixtally"},
        {{"Utilitiesf", "Gridlocus"}, "gridlocus"},
        {{"TQMS", "OceanParameters"}, "tidemill"},
        {{"TQMS", "GeometricCorrection"}, "wavebind"},
        {{"TQMS", "Command1"}, "seacolor"},
        {{"TQMS", "Command2"}, "brinewise"},
    };
    // Every script goes into the launcher's own folder, so both search rules find it there.
    for (const auto& c : cases) Install(own(), c.file);
    for (const auto& c : cases) {
        // Counting lines before each press lets each case wait for exactly one new line.
        const size_t before = Started().size();
        Click(c.press);
        // ASSERT ends the loop at the first failure, so later cases never read a line left by an
        // earlier one.
        ASSERT_TRUE(WaitForStarts(before + 1)) << c.press;
        // The trailing 0 is the script's argument count, proving the program was started with no
        // arguments.
        EXPECT_EQ(Started().back(), own() + "/" + c.file + " 0") << c.press;
    }
    // A successful start shows no message.
    EXPECT_TRUE(ui.messages.empty());
}

// Each press must start a new process, even while one from the previous press may still run.
TEST_F(LauncherStartTest, PressedTwiceStartsTwoInstances) {
    Install(own(), "skyloom");
    Install(own(), "seacolor");
    for (int i = 0; i < 2; ++i) {
        Launcher().ButtonClick("VIEWER");
        // On the second pass TQMS is already visible, so Click presses its button directly without
        // going through Tools again.
        Click("TQMS", "Command1");
    }
    ASSERT_TRUE(WaitForStarts(4));
    std::vector<std::string> started = Started();
    // The scripts run concurrently and may append in any order, so the lines are sorted before
    // comparing.
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, std::vector<std::string>({own() + "/seacolor 0", own() + "/seacolor 0", own() + "/skyloom 0",
                                                 own() + "/skyloom 0"}));
}

// "VIEWER" and "BA" take their programs from the launcher's folder only; every other
// button looks there first, then on PATH.
TEST_F(LauncherStartTest, OwnFolderFirstThenPathExceptViewerAndArithmetic) {
    // Where the script is installed for a case.
    enum Where { Nowhere, Own, OnPath, Both };
    struct Case {
        ButtonOf press;
        std::string file;
        Where installed;
        std::string started;  // the folder it runs from, or the message
    };
    // VIEWER and BA installed only on PATH are reported as not installed, while filter falls back
    // to PATH. VIEWER with Both still starts from the launcher's folder.
    const Case cases[] = {
        {{"", "VIEWER"}, "skyloom", OnPath, "Skyloom is not installed"},
        {{"", "BA"}, "chromix", OnPath, "Chromix is not installed"},
        {{"", "VIEWER"}, "skyloom", Both, own()},
        {{"", "filter"}, "sievemill", OnPath, onPath()},
        {{"", "filter"}, "sievemill", Both, own()},
        {{"gc", "Registration"}, "alignor", OnPath, onPath()},
        {{"gc", "Projection"}, "mapzoner", Nowhere, "Mapzoner is not installed"},
        {{"TQMS", "OceanParameters"}, "tidemill", Nowhere, "Tidemill is not installed"},
        {{"classify", "Supervised"}, "sortwell", Nowhere, "Sortwell is not installed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.press));
        // Cases reuse file names, so both copies are removed first; otherwise an earlier case's
        // install would still be found.
        fs::remove(own() + "/" + c.file);
        fs::remove(onPath() + "/" + c.file);
        if (c.installed == Own || c.installed == Both) Install(own(), c.file);
        if (c.installed == OnPath || c.installed == Both) Install(onPath(), c.file);
        ui.messages.clear();
        const size_t before = Started().size();
        Click(c.press);
        // own() and onPath() are absolute paths, so a leading slash tells an expected folder from
        // an expected message.
        if (c.started.front() == '/') {
            ASSERT_TRUE(WaitForStarts(before + 1));
            EXPECT_EQ(Started().back(), c.started + "/" + c.file + " 0");
            EXPECT_TRUE(ui.messages.empty());
        } else {
            // Exactly one message, naming the program without its extension.
            EXPECT_EQ(ui.texts(), std::vector<std::string>({c.started}));
            // A start of something else shows that the missing one started nothing.
            Install(own(), "gridlocus");
            Click("Utilitiesf", "Gridlocus");
            ASSERT_TRUE(WaitForStarts(before + 1));
            EXPECT_EQ(Started().back(), own() + "/gridlocus 0");
        }
    }
}

TEST_F(LauncherStartTest, RefusedStartNamesTheProgram) {
    // The interpreter this script names does not exist, so executing it fails and the launcher
    // reports that the program could not be started.
    sky::testing::writeFile(own() + "/seacolor", "#!/no/such/interpreter\n");
    fs::permissions(own() + "/seacolor", fs::perms::owner_all);
    Click("TQMS", "Command1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Seacolor could not be started"}));
    // A failed start leaves the strip showing.
    EXPECT_TRUE(Launcher().Main().isVisible());
}

// A program that starts but ends at once with a failure (a library it cannot find, no
// display) is told with its name, its exit status and what it printed.
TEST_F(LauncherStartTest, ProgramEndingAtOnceWithAFailureIsTold) {
    // This script prints an error to stderr and exits at once with status 127.
    sky::testing::writeFile(own() + "/brinewise",
                            "#!/bin/sh\necho 'brinewise: symbol lookup error: libmfhdfalt.so.0: undefined symbol: "
                            "error_top' >&2\nexit 127\n");
    fs::permissions(own() + "/brinewise", fs::perms::owner_all);
    Install(own(), "seacolor");  // ends at once, but well: nothing to tell
    Click("TQMS", "Command1");
    Click("TQMS", "Command2");
    // Waits up to about four seconds for the first message, then 200 ms more, so that a second,
    // wrong message would also be caught.
    for (int i = 0; i < 400 && ui.messages.empty(); ++i) QTest::qWait(10);
    QTest::qWait(200);
    // One message only: the good program's clean exit is not reported.
    ASSERT_EQ(ui.texts(), std::vector<std::string>({"Brinewise could not be started"}));
    // The detail carries the started path, the exit status and the program's error output; each is
    // checked as a substring.
    const std::string& detail = ui.messages.front().detail;
    EXPECT_NE(detail.find(own() + "/brinewise"), std::string::npos) << detail;
    EXPECT_NE(detail.find("exit status 127"), std::string::npos) << detail;
    EXPECT_NE(detail.find("undefined symbol: error_top"), std::string::npos) << detail;
    EXPECT_TRUE(Launcher().Main().isVisible());
}

TEST_F(LauncherStartTest, HelpOpensTheStartPageOfTheLaunchersFolder) {
    // Captures URLs handed to the desktop, so no browser opens during the test.
    sky::testing::UrlRecorder browser;
    Launcher().ButtonClick("help");
    // The page is looked for as help/start.htm under the launcher's folder. A missing page is
    // reported with its full path, and nothing is opened.
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"The help page " + own() + "/help/start.htm is missing"}));
    EXPECT_TRUE(browser.urls.empty());

    const std::string page = own() + "/help/start.htm";
    fs::create_directories(own() + "/help");
    sky::testing::writeFile(page, "<html><body>Vantorel</body></html>");
    ui.messages.clear();
    Launcher().ButtonClick("help");
    EXPECT_TRUE(ui.messages.empty());
    // The page is opened as a file URL of its absolute path.
    EXPECT_EQ(browser.urls, std::vector<QUrl>({QUrl::fromLocalFile(QString::fromStdString(page))}));
}

// A desktop without a web browser: the launcher says so in its own words, that no
// program to show the page was found and where the page is, rather than handing it to
// an opener that fails without a word.
TEST_F(LauncherStartTest, HelpWithoutABrowserSaysWhereThePageIs) {
    const std::string page = own() + "/help/start.htm";
    fs::create_directories(own() + "/help");
    sky::testing::writeFile(page, "<html><body>Vantorel</body></html>");
    // PATH and BROWSER are saved and restored around the press, so later code sees them as before.
    // The PATH set here holds only the launcher's folder.
    const QByteArray path = qgetenv("PATH"), browserVariable = qgetenv("BROWSER");
    qputenv("PATH", QByteArray::fromStdString(own()));  // no browser on it
    qunsetenv("BROWSER");
    Launcher().ButtonClick("help");
    qputenv("PATH", path);
    // BROWSER is restored only when it held a value.
    if (!browserVariable.isEmpty()) qputenv("BROWSER", browserVariable);
    // This is the header's kNoBrowser text, with the page's path in the detail.
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"See For IE"}));
    EXPECT_EQ(ui.messages.back().detail, "No program to show " + page + " was found: no web browser is installed.");
}

}  // namespace
}  // namespace launcher::testing
