#pragma once
// A started rectification program for the tests: its profile and data folder in a
// fresh folder, message boxes and file dialogs scripted, the band question answered
// from a queue, and small images of each format.
#include "tessmark/app/ChildFrm.h"
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"

#include "platform/gui/CommandActions.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"
#include "tessmark/core/tests/RawFixtures.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tmtest {

using namespace tessmark::app;

inline void Flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Runs `user` on the modal dialog of type T once it shows.
template <class T>
void WhenModal(std::function<void(T&)> user) {
    QTimer::singleShot(0, [user] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = dynamic_cast<T*>(w); dialog && dialog->isVisible()) return user(*dialog);
    });
}

class TessmarkTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.file("profile")));
        setenv("VANTOREL", dir.path().c_str(), 1);
        app = std::make_unique<CTessmarkApp>();
        ASSERT_TRUE(app->InitInstance({}));
        app->m_askBands = [this](const BandsRequest& request) -> std::optional<BandsAnswer> {
            bandRequests.push_back(request);
            if (bandAnswers.empty()) return BandsAnswer{request.red, request.green, request.blue};
            const auto answer = bandAnswers.front();
            bandAnswers.pop_front();
            return answer;
        };
        Flush();
    }

    void TearDown() override {
        app.reset();
        Flush();
        unsetenv("VANTOREL");
    }

    CMainFrame& Frame() { return *app->m_pMainWnd; }
    tessmark::TessmarkState& State() { return app->m_state; }
    platform::CommandState Command(int id) { return Frame().GetCommandRoute().Update(id); }
    bool Run(int id) { return Frame().Commands().Execute(id); }

    // A GeoTIFF of `bands` bands on a 30 m grid from (500000, 4000000).
    std::string Tiff(const std::string& name, std::uint32_t rows = 40, std::uint32_t cols = 50, std::uint16_t bands = 3) {
        fixture::TiffRecipe recipe;
        recipe.rows = rows;
        recipe.cols = cols;
        recipe.bands = bands;
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }
    // A ".pct" image: three 8-bit bands of the given value function.
    std::string Pct(const std::string& name, int rows, int cols, const fixture::SampleFn& value = fixture::Ramp) {
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, fixture::SizeHeader(rows, cols) + fixture::BilRaster(rows, cols, 3, 1, value));
        return path;
    }

    // Opens through the Open commands: corrected (32824) or uncorrected (32825).
    CTessmarkDoc* OpenAs(int command, const std::string& path) {
        ui.answerDialogs({path});
        Run(command);
        Flush();
        return DocOf(path);
    }
    CTessmarkDoc* DocOf(const std::string& path) {
        for (CTessmarkDoc* doc : app->Documents())
            if (doc->GetPathName() == path) return doc;
        return nullptr;
    }
    static CTessmarkView* ViewOf(CTessmarkDoc* doc) {
        return doc && !doc->views().empty() ? dynamic_cast<CTessmarkView*>(doc->views().front()) : nullptr;
    }
    CChildFrame* FrameOf(CTessmarkDoc* doc) {
        const auto frames = Frame().FramesOf(doc);
        return frames.empty() ? nullptr : frames.front();
    }

    // A pick in a view at a display position; activates its window first.
    void Pick(CTessmarkDoc* doc, QPoint at) {
        Frame().ActivateFrame(FrameOf(doc));
        ViewOf(doc)->OnLButtonDown(at);
        ViewOf(doc)->OnLButtonUp();
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    std::unique_ptr<CTessmarkApp> app;
    std::vector<BandsRequest> bandRequests;
    std::deque<BandsAnswer> bandAnswers;
};

}  // namespace tmtest
