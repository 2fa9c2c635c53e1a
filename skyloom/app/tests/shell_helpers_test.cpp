// Small helpers of the program shell: the command line, the
// pending-open string helpers and the class-name dialog.
#include "skyloom/enhance/ClassNameDlg.h"
#include "skyloom/app/CommandLine.h"
#include "skyloom/app/SkyloomGlobals.h"

#include "platform/core/Messages.h"
#include "platform/core/System.h"
#include "platform/testing/TempDir.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Each case starts a CCommandLineInfo from a preset shell command, parses the arguments, and
// checks all six results. A lone file name turns FileNew into FileOpen but leaves FileNothing.
// Embedding and automation switches turn the splash off. "-P" and "/P" are not the print switch.
TEST(CommandLine, SwitchesAndFileNames) {
    using C = CCommandLineInfo;
    // args is what ParseCommandLine is given, preset is the command the info starts with, and the
    // remaining fields are the expected results.
    struct Case {
        std::vector<std::string> args;
        C::ShellCommand preset;
        C::ShellCommand command;
        bool splash, embedded, automated;
        std::string file, printer;
    };
    // Worked case: {"-pt", "a.tif", "Laser", "drv", "lp0"} expects FilePrintTo, file "a.tif" and
    // printer "Laser", the argument after the file.
    const Case cases[] = {
        {{}, C::FileNew, C::FileNew, true, false, false, "", ""},
        {{"scene.tif"}, C::FileNew, C::FileOpen, true, false, false, "scene.tif", ""},
        {{"scene.tif"}, C::FileNothing, C::FileNothing, true, false, false, "scene.tif", ""},
        {{"-p", "scene.tif"}, C::FileNothing, C::FilePrint, true, false, false, "scene.tif", ""},
        {{"-P", "scene.tif"}, C::FileNothing, C::FileNothing, true, false, false, "scene.tif", ""},
        {{"-pt", "a.tif", "Laser", "drv", "lp0"}, C::FileNothing, C::FilePrintTo, true, false, false, "a.tif", "Laser"},
        {{"-Unregister"}, C::FileNothing, C::AppUnregister, true, false, false, "", ""},
        {{"--unregserver"}, C::FileNothing, C::AppUnregister, true, false, false, "", ""},
        {{"-EMBEDDING"}, C::FileNothing, C::FileNothing, false, true, false, "", ""},
        {{"-automation", "x.tif"}, C::FileNothing, C::FileNothing, false, false, true, "x.tif", ""},
        {{"/data/-p.tif"}, C::FileNothing, C::FileNothing, true, false, false, "/data/-p.tif", ""},
        // The Windows form of the switches; any other name after "/" is a path.
        {{"/Embedding"}, C::FileNothing, C::FileNothing, false, true, false, "", ""},
        {{"/AUTOMATION", "x.tif"}, C::FileNothing, C::FileNothing, false, false, true, "x.tif", ""},
        {{"/p", "scene.tif"}, C::FileNothing, C::FilePrint, true, false, false, "scene.tif", ""},
        {{"/Unregister"}, C::FileNothing, C::AppUnregister, true, false, false, "", ""},
        {{"/scene.tif"}, C::FileNew, C::FileOpen, true, false, false, "/scene.tif", ""},
        {{"/Embedding/x.tif"}, C::FileNew, C::FileOpen, true, false, false, "/Embedding/x.tif", ""},
        {{"/P", "a.tif"}, C::FileNothing, C::FileNothing, true, false, false, "/P", ""},
    };
    for (const Case& c : cases) {
        C info(c.preset);
        ParseCommandLine(c.args, info);
        // Failures are labelled with the first argument, or "(none)" for an empty list.
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(info.m_nShellCommand, c.command) << what;
        EXPECT_EQ(info.m_bShowSplash, c.splash) << what;
        EXPECT_EQ(info.m_bRunEmbedded, c.embedded) << what;
        EXPECT_EQ(info.m_bRunAutomated, c.automated) << what;
        EXPECT_EQ(info.m_strFileName, c.file) << what;
        EXPECT_EQ(info.m_strPrinterName, c.printer) << what;
    }
}

// Only the last path component counts. The dots in "/a.b" give "noext" no extension, and TitleOf
// drops only the last extension, so "two.dots.mrz" gives "two.dots".
TEST(OpenStrings, PathComponents) {
    using namespace sky::app;
    EXPECT_EQ(FileNameOf("/a.b/c.d/Scene.TIF"), "Scene.TIF");
    EXPECT_EQ(ExtensionOf("/a.b/c.d/Scene.TIF"), "TIF");
    EXPECT_EQ(ExtensionOf("/a.b/noext"), "");
    EXPECT_EQ(TitleOf("/a.b/noext"), "noext");
    EXPECT_EQ(TitleOf("/x/imagery.t-3"), "imagery");
    EXPECT_EQ(TitleOf("/x/two.dots.mrz"), "two.dots");
    EXPECT_EQ(ToLower("IMAGERY.T-3"), "imagery.t-3");
    EXPECT_EQ(Trim("  name  "), "name");
}

// Runs once pressing OK (object name "1") and once Cancel ("2"); the edit is found by the object
// name "2000".
TEST(ClassNameDialog, OkTakesTheTextCancelKeepsTheOld) {
    for (bool ok : {true, false}) {
        CClassNameDlg dlg;
        dlg.m_strClassName = "b";
        EXPECT_EQ(dlg.windowTitle(), "Dialog");
        auto* edit = dlg.findChild<QLineEdit*>("2000");
        ASSERT_NE(edit, nullptr);
        // A zero-delay timer fires only once DoModal's event loop runs, so the check, the typing
        // and the click happen while the dialog is modal.
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_EQ(edit->text(), "b");
            edit->setText("water");
            dlg.findChild<QPushButton*>(ok ? "1" : "2")->click();
        });
        const int answer = dlg.DoModal();
        EXPECT_EQ(answer, ok ? platform::IDOK : platform::IDCANCEL);
        // OK copies the edit's text into m_strClassName; Cancel leaves the "b" set before the
        // dialog opened.
        EXPECT_EQ(dlg.m_strClassName, ok ? "water" : "b");
    }
}

}  // namespace
