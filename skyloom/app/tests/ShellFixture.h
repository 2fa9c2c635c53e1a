#pragma once
// A started main display program for tests: its profile and install directory in a
// fresh folder, message boxes and dialogs scripted, the start-up picture gone.
#include "skyloom/app/ChildFrm.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomDocCommands.h"
#include "skyloom/app/Splash.h"

#include "platform/core/Document.h"
#include "platform/gui/CommandActions.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QCoreApplication>
#include <QSettings>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace shelltest {

// Drains posted calls and deferred deletions.
inline void Flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Keeps the hints a document sends to its views.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(dir.file("profile")));
        setenv("VANTOREL", dir.path().c_str(), 1);
    }

    void TearDown() override {
        app.reset();
        Flush();
        unsetenv("VANTOREL");
    }

    CSkyloomApp& Start(const std::vector<std::string>& args = {}) {
        app = std::make_unique<CSkyloomApp>();
        result = app->InitInstance(args);
        CSplashWnd::HideSplashScreen();
        Flush();
        return *app;
    }

    CMainFrame& Frame() { return *app->m_pMainWnd; }

    // A small file of the given name in the test folder.
    std::string MakeFile(const std::string& name, const std::string& bytes = "x") {
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, bytes);
        return path;
    }

    CSkyloomDoc* Open(const std::string& name) {
        CSkyloomDoc* doc = app->OpenDocumentFile(MakeFile(name));
        Flush();
        return doc;
    }

    platform::CommandState State(int id) { return Frame().GetCommandRoute().Update(id); }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<CSkyloomApp> app;
    CSkyloomApp::StartResult result = CSkyloomApp::StartResult::Failed;
};

}  // namespace shelltest
