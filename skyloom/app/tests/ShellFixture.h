#pragma once
// A started main display program for tests: its profile and install directory in a
// fresh folder, message boxes and dialogs scripted, the start-up picture gone.
#include "skyloom/app/ChildFrm.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomDocCommands.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/Splash.h"

#include "raster/core/ImageInfo.h"
#include "raster/tests/BmpFixture.h"
#include "raster/tests/JpegFixtures.h"
#include "raster/tests/TiffFixture.h"

#include "platform/core/Document.h"
#include "platform/gui/CommandActions.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QCoreApplication>
#include <QImage>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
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

// A readable picture of 4 x 3 pixels (three bands where the format has them) for the
// extension of the path, in any letter case; "x" for any other kind of file.
inline void WriteSmallPicture(const std::string& path) {
    std::string ext = path.substr(path.find_last_of('.') + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == "tif") {
        fixture::TiffRecipe recipe;
        recipe.bands = 3;
        fixture::writeTiff(path, recipe);
    } else if (ext == "jpg") {
        sky::testing::jpeg::writeJpeg(path, 4, 3, 3, 1);
    } else if (ext == "bmp") {
        sky::testing::writeFile(
            path, fixture::MakeBottomUpBmp(4, 3, 24, 0, [](int x, int y) { return fixture::Bgr{std::uint8_t(x * 60), std::uint8_t(y * 80), 9}; },
                                           [](int, int) { return std::uint8_t(0); }));
    } else if (ext == "mrz") {
        auto info = std::make_unique<CImageInfo>();
        info->m_rows = 3;
        info->m_cols = 4;
        info->m_bands = 3;
        MrzHeaderBytes header;
        FormatMrzHeader(*info, header);
        std::string bytes(header.data(), header.size());
        for (int i = 0; i < 3 * 4 * 3; ++i) bytes += char(i * 7);
        sky::testing::writeFile(path, bytes);
    } else {
        sky::testing::writeFile(path, "x");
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

    // A small file of the given name in the test folder: a picture its extension can
    // open, unless its bytes are given.
    std::string MakeFile(const std::string& name) {
        const std::string path = dir.file(name);
        WriteSmallPicture(path);
        return path;
    }
    std::string MakeFile(const std::string& name, const std::string& bytes) {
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

    // The picture of a window newly opened on a copy of the file, its first bands
    // loaded: the file's own display, with nothing of another window's.
    QImage FreshPicture(const std::string& path) {
        const std::string copy = dir.file("fresh_" + std::to_string(++m_fresh) + ".tif");
        std::filesystem::copy_file(path, copy);
        CSkyloomDoc* doc = app->OpenDocumentFile(copy);
        Flush();
        if (!doc || !doc->m_pLoadTool) return {};
        doc->m_pLoadTool->findChild<QPushButton*>("1030")->click();
        Flush();
        const auto* view = dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
        return view && view->Bitmap() ? *view->Bitmap() : QImage();
    }

    // Writes the recipe as `name` in the test folder, opens it in a new window and loads
    // its first bands; the document, or null when it did not open.
    CSkyloomDoc* OpenLoaded(const std::string& name, const fixture::TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        if (!fixture::writeTiff(path, recipe)) return nullptr;
        CSkyloomDoc* doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc || !doc->m_pLoadTool) return nullptr;
        doc->m_pLoadTool->findChild<QPushButton*>("1030")->click();
        Flush();
        return doc;
    }

    // View Full Res on image point `at` of the overview: the new window, given the
    // focus and read, or null.
    CSkyloomChild* OpenFullRes(CSkyloomView* overview, QPoint at) {
        overview->OnLButtonDown(CSkyloomView::MK_LBUTTON, overview->LogicalToDevice(at));
        if (!Frame().Commands().Execute(ID_VIEW_FULL_RES)) return nullptr;
        Flush();
        auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
        if (!view) return nullptr;
        view->OnSetFocus();
        Frame().grab();
        Flush();
        EXPECT_EQ(view->m_bLoaded, 1) << ui.lastText();
        return view;
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<CSkyloomApp> app;
    CSkyloomApp::StartResult result = CSkyloomApp::StartResult::Failed;

private:
    int m_fresh = 0;
};

}  // namespace shelltest
