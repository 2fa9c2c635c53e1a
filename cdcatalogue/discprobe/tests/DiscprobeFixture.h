#pragma once
// What the component's tests share: a drive list of their choosing, product CD copies
// and sheet databases in a temporary folder, and a script that answers the modal
// windows (the drive dialog, the information window) as they open.
#include "cdcatalogue/core/tests/SheetFixtures.h"
#include "cdcatalogue/discprobe/DriveProvider.h"
#include "platform/testing/TempDir.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace discprobe::tests {

namespace fx = products::fixture;

class FakeDrives : public DriveProvider {
public:
    std::vector<DriveEntry> entries;
    std::vector<DriveEntry> drives() const override { return entries; }
};

inline DriveEntry driveAt(const std::string& root) {
    return {QString::fromStdString(root.back() == '/' ? root : root + "/"), false};
}

inline DriveEntry folderChoice() {
    return {chooseFolderText(), true};
}

// A folder of CD copies and a sheet database, for one test.
class CdShelf {
public:
    // A copy of a CD in the sub-folder `name`; returns its root ending in "/".
    std::string cd(const std::string& name, const fx::ProductCd& recipe = {}) {
        const std::string root = dir.file(name);
        std::filesystem::create_directories(root);
        imagery = fx::WriteProductCd(root, recipe);
        EXPECT_FALSE(imagery.empty()) << "writing the CD copy " << root;
        return root + "/";
    }
    // An empty folder: no product on it.
    std::string blank(const std::string& name) {
        std::filesystem::create_directories(dir.file(name));
        return dir.file(name) + "/";
    }
    // The sheet database of the fixture's grid, with the rows of extraSql.
    std::string database(const std::string& extraSql = {}) {
        std::string error;
        EXPECT_TRUE(sheetfixtures::makeSheetDb(databasePath, sheetfixtures::gridSql() + extraSql, &error)) << error;
        return databasePath;
    }

    sky::testing::TempDir dir;
    std::string databasePath = dir.file("Gridlocus.db");
    std::string imagery;  // of the last CD written
};

// The scene of the fixture's leader moved onto the sheet grid (20..21 N, 76..77 E).
inline fx::ProductCd gridScene(fx::ProductCd cd = {}) {
    cd.text.topLeftLat = 21;
    cd.text.bottomRightLat = 20;
    cd.text.topLeftLong = 76;
    cd.text.bottomRightLong = 77;
    return cd;
}

// Answers modal windows in order: each step waits for the modal window of its object
// name and acts on it once; the next step waits until that window has been hidden.
// Windows still open after the time limit are closed, as a failure.
class ModalScript : public QObject {
public:
    using Action = std::function<void(QWidget*)>;
    // The window is found by object name or class name. An optional step may find
    // its window gone already.
    struct Step {
        QString window;
        Action action;
        bool optional = false;
    };

    explicit ModalScript(std::vector<Step> steps, int limitMs = 15000)
        : m_steps(steps.begin(), steps.end()), m_limitMs(limitMs) {
        m_clock.start();
        qApp->installEventFilter(this);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(5);
    }
    ~ModalScript() override {
        qApp->removeEventFilter(this);
        while (!m_steps.empty() && m_steps.back().optional) m_steps.pop_back();
        EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " modal step(s) never ran, the next for "
                                     << (m_steps.empty() ? "" : m_steps.front().window.toStdString());
    }

    // Names of the windows shown, in the order they came.
    std::vector<std::string> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) return false;
        if (event->type() == QEvent::Show) seen.push_back(widget->objectName().toStdString());
        if (event->type() == QEvent::Hide && widget == m_busy) m_busy = nullptr;
        return false;
    }

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && m_clock.elapsed() > m_limitMs) {
            ADD_FAILURE() << "modal window " << modal->objectName().toStdString() << " left open";
            modal->close();
            return;
        }
        if (m_busy || !modal || !modal->isVisible() || m_steps.empty()) return;
        const QString& wanted = m_steps.front().window;
        if (modal->objectName() != wanted && QLatin1String(modal->metaObject()->className()) != wanted) return;
        const Step step = m_steps.front();
        m_steps.pop_front();
        m_busy = modal;
        step.action(modal);
    }

    std::deque<Step> m_steps;
    int m_limitMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QPointer<QWidget> m_busy;
};

}  // namespace discprobe::tests
