// The start-up picture: shown with the main frame, gone after 750 ms or at the first
// key or click, which it swallows.
#include "ShellFixture.h"

#include "skyloom/app/SkyloomIds.h"

#include <QMdiArea>
#include <QShortcut>
#include <QToolBar>
#include <QTest>

namespace {

using namespace shelltest;

class SplashTest : public ShellTest {
protected:
    // Starts without hiding the picture.
    void StartWithSplash() {
        app = std::make_unique<CSkyloomApp>();
        result = app->InitInstance({});
    }
};

TEST_F(SplashTest, ShownWithTheMainFrameAndGoneAfterItsPeriod) {
    StartWithSplash();
    CSplashWnd* splash = CSplashWnd::c_pSplashWnd;
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(402, 300));
    EXPECT_EQ(splash->TimerInterval(), 750);
    EXPECT_TRUE(splash->TimerActive());
    // The timer alone removes it (well before this generous limit).
    QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::c_pSplashWnd == nullptr, 10000);
}

TEST_F(SplashTest, AKeyPressOnlyRemovesIt) {
    // With no focus widget the key reaches the shortcut map at once; with one, the
    // focus widget is asked first.
    for (bool focus : {false, true}) {
        StartWithSplash();
        ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
        if (focus) {
            Frame().activateWindow();
            Frame().MdiArea()->setFocus();
        }
        int fired = 0;
        // A key without modifiers: a modifier would be a key press of its own.
        auto* shortcut = new QShortcut(QKeySequence("F9"), &Frame());
        shortcut->setContext(Qt::ApplicationShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++fired; });
        QTest::keyClick(&Frame(), Qt::Key_F9);
        EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr) << focus;
        EXPECT_EQ(fired, 0) << focus;
        QTest::keyClick(&Frame(), Qt::Key_F9);
        EXPECT_EQ(fired, 1) << focus;
        app.reset();
        Flush();
    }
}

TEST_F(SplashTest, AClickOnlyRemovesIt) {
    StartWithSplash();
    ASSERT_NE(CSplashWnd::c_pSplashWnd, nullptr);
    QWidget* bar = Frame().m_wndToolBar;
    ASSERT_NE(bar, nullptr);
    int presses = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++*n;
            return false;
        }
    } counter(&presses);
    bar->installEventFilter(&counter);
    QTest::mousePress(bar, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_EQ(presses, 0);
    QTest::mousePress(bar, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(presses, 1);
    bar->removeEventFilter(&counter);
}

TEST_F(SplashTest, NotShownForAutomation) {
    app = std::make_unique<CSkyloomApp>();
    EXPECT_EQ(app->InitInstance({"-Automation"}), CSkyloomApp::StartResult::Ended);
    EXPECT_EQ(CSplashWnd::c_pSplashWnd, nullptr);
    EXPECT_FALSE(CSplashWnd::c_bShowSplashWnd);
}

}  // namespace
