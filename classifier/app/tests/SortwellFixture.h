#pragma once
// A started classifier for tests: its profile in a fresh folder, message boxes and
// file dialogs scripted, modal dialogs worked by scripted actions, the report
// viewer and the companion programs recorded.
#include "classifier/app/SceneImage.h"
#include "classifier/app/Sortwell.h"
#include "classifier/app/SortwellGlobals.h"
#include "classifier/app/SortwellServices.h"
#include "classifier/app/TrialsortView.h"
#include "classifier/core/tests/SampleFixture.h"
#include "raster/tests/TiffFixture.h"

#include "platform/core/System.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace sortwelltest {

inline void Flush() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <class T = QWidget>
T* Child(const QObject& parent, const char* id) {
    return parent.findChild<T*>(id);
}

inline void Click(const QObject& parent, const char* id) {
    auto* button = Child<QAbstractButton>(parent, id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

// Works each modal dialog with the next scripted action; a dialog without an action
// is cancelled. The titles of the dialogs run are kept.
class ScriptedDialogs {
public:
    ScriptedDialogs() {
        sortwell::SetModalRunner([this](QDialog& dialog) {
            titles.push_back(dialog.windowTitle().toStdString());
            if (m_actions.empty()) {
                dialog.reject();
            } else {
                auto action = std::move(m_actions.front());
                m_actions.pop_front();
                action(dialog);
            }
            return dialog.result();
        });
    }
    ~ScriptedDialogs() { sortwell::SetModalRunner(nullptr); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    void Then(std::function<void(QDialog&)> action) { m_actions.push_back(std::move(action)); }
    std::size_t Pending() const { return m_actions.size(); }

    std::vector<std::string> titles;

private:
    std::deque<std::function<void(QDialog&)>> m_actions;
};

// Windows rendered to PNG in the test's folder, and also in $SORTWELL_SHOTS when set
// (to look at them).
inline void Shot(QWidget* w, const std::string& folder, const std::string& name) {
    const QImage image = w->grab().toImage();
    image.save(QString::fromStdString(folder + "/" + name + ".png"));
    if (const char* shots = std::getenv("SORTWELL_SHOTS")) {
        std::filesystem::create_directories(shots);
        image.save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    }
}

// A scene of four 8-bit bands in four vertical stripes, values near the stripe's
// level plus a small pattern.
inline fixture::TiffRecipe StripedScene(std::uint32_t cols, std::uint32_t rows, int bands = 4) {
    fixture::TiffRecipe r;
    r.cols = cols;
    r.rows = rows;
    r.bands = std::uint16_t(bands);
    r.value = [cols](int b, std::uint32_t row, std::uint32_t c) {
        const int stripe = int(std::uint64_t(c) * 4 / cols);
        return double(30 + stripe * 50 + b * 7 + (row + c) % 5);
    };
    return r;
}

// A companion program that writes its arguments, one a line, to `record`.
inline void MakeCompanion(const std::string& folder, const std::string& name, const std::string& record) {
    const std::string path = folder + "/" + name;
    sky::testing::writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + record + ".part\"\nmv \"" +
                                      record + ".part\" \"" + record + "\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// The lines the companion recorded, waiting for it a while.
inline std::vector<std::string> RecordedArguments(const std::string& record) {
    for (int i = 0; i < 200 && !std::filesystem::exists(record); ++i) QThread::msleep(25);
    std::vector<std::string> lines;
    std::istringstream in(sky::testing::readFile(record));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class SortwellTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(dir.file("profile")));
        ResetSortwellGlobals();
        sortwell::SetReportViewer([this](const std::string& path) { reports.push_back(path); });
    }

    void TearDown() override {
        app.reset();
        Flush();
        sortwell::SetReportViewer(nullptr);
        platform::overrideExecutableDir("");
        ResetSortwellGlobals();
    }

    CTrialsortApp& Start(const std::vector<std::string>& args = {}) {
        app = std::make_unique<CTrialsortApp>();
        started = app->InitInstance(args);
        Flush();
        return *app;
    }

    CTrialsortView& View() { return *app->m_view; }
    CGeoTiffScene& Scene() { return *View().Scene(); }

    std::string WriteScene(const std::string& name, const fixture::TiffRecipe& recipe) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        return path;
    }

    // File Open: the browse button answered with the path, then "Load && Close"; the
    // first paint loads and draws the scene.
    void OpenScene(const std::string& path) {
        dialogs.Then([this, path](QDialog& d) {
            ui.answerDialogs({path});
            Click(d, "1061");
            Click(d, "1");
        });
        View().OnFileOpen();
        View().DrawScene();
        Flush();
    }

    // A sample file of the open scene, written byte by byte, and opened.
    std::string OpenSampleFile(const std::string& name, const std::vector<fixture::Area>& areas);

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<CTrialsortApp> app;
    bool started = false;
    std::vector<std::string> reports;
};

inline std::string SortwellTest::OpenSampleFile(const std::string& name, const std::vector<fixture::Area>& areas) {
    fixture::SampleScene scene;
    scene.xOrigin = Scene().m_originX;
    scene.yOrigin = Scene().m_originY;
    scene.bands = Scene().m_bandCount;
    scene.rows = Scene().m_rows;
    scene.columns = Scene().m_columns;
    const std::string path = dir.file(name);
    sky::testing::writeFile(path, fixture::SampleFileBytes(scene, areas));
    EXPECT_TRUE(Scene().m_sampleFile.OpenPath(path));
    return path;
}

}  // namespace sortwelltest
