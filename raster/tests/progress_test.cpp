/*
 * Tests CProgressDlg, a progress window that disables the registered main window while it exists
 * and shows a percent label beside its bar. PercentText derives the label from range and position.
 * Create, SetRange, SetStep, StepIt and DestroyWindow drive one run, and destroying the window or
 * deleting the object re-enables the owner unless it was already disabled. The fixture shows a
 * main window and registers it, so the dialog has an owner.
 */
#include "raster/gui/ProgDlg.h"
#include "platform/gui/GuiServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <gtest/gtest.h>

namespace {

TEST(ProgressPercent, Rule) {
    struct Case { int lower, upper, pos; const char* text; };
    // Percents truncate, so 2 of 3 reads 66%; an empty or reversed range and a position below the
    // lower bound read 0%.
    const Case cases[] = {
        {0, 100, 1, "1%"},    {0, 100, 100, "100%"}, {0, 100, 101, "1%"},  {0, 100, 200, "0%"},
        {0, 3, 1, "33%"},     {0, 3, 2, "66%"},      {0, 3, 3, "100%"},    {0, 1, 1, "100%"},
        {0, 0, 0, "0%"},      {5, 2, 3, "0%"},       {10, 20, 5, "0%"},
        {0, 40000, 20000, "50%"},                        // taller than 16 bits
        {0, 100000000, 99999999, "99%"},                 // no overflow in pos * 100
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgressDlg::PercentText(c.lower, c.upper, c.pos), c.text)
            << c.lower << ".." << c.upper << " at " << c.pos;
}

class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override {
        owner.show();
        platform::setMainWindow(&owner);
    }
    void TearDown() override { platform::setMainWindow(nullptr); }
    QMainWindow owner;
};

TEST_F(ProgressDialog, StepsShowPercentAndOwnerIsDisabledMeanwhile) {
    CProgressDlg dlg;
    dlg.m_caption = "Progress Monitor";
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Progress Monitor");
    // Before any step the label has its own spaced form, unlike the later percents.
    EXPECT_EQ(dlg.percentText(), " 0 %");
    EXPECT_FALSE(owner.isEnabled());
    dlg.SetStatus("Loading mrz file ....");
    dlg.SetRange(0, 3);
    dlg.SetStep(1);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        dlg.StepIt();
        seen << dlg.percentText();
    }
    EXPECT_EQ(seen, QStringList({"33%", "66%", "100%"}));
    EXPECT_EQ(dlg.statusText(), "Loading mrz file ....");
    EXPECT_EQ(dlg.barValue(), 3);
    dlg.Hide();
    dlg.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
}

// A step is cheap: the window repaints (and lets others paint) when its percent
// changes or after 50 ms, not at every row of a tall image.
TEST_F(ProgressDialog, StepsRepaintOnlyWhenThePercentChangesOrTimePasses) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetRange(0, 100000);
    dlg.SetStep(1);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 100000; ++i) dlg.StepIt();
    const qint64 took = clock.elapsed();
    // One repaint per percent gives at least 100; at most one more per 50 ms elapsed may follow,
    // plus a slack of 2.
    EXPECT_GE(dlg.refreshCount(), 100);
    EXPECT_LE(dlg.refreshCount(), 100 + took / 50 + 2);
    EXPECT_EQ(dlg.percentText(), "100%");
    EXPECT_EQ(dlg.barValue(), 100000);
    // Position 1000 of 100000 is exactly 1%.
    for (int pos = 1; pos <= 1000; ++pos) dlg.SetPos(pos);  // a position moved by hand, likewise
    EXPECT_EQ(dlg.percentText(), "1%");
    dlg.DestroyWindow();
}

TEST_F(ProgressDialog, ControlsCarryTheirIdentifiers) {
    CProgressDlg dlg;
    // Controls carry numeric object names and exist before Create.
    EXPECT_NE(dlg.findChild<QLabel*>("1005"), nullptr);
    EXPECT_NE(dlg.findChild<QLabel*>("1004"), nullptr);
    EXPECT_NE(dlg.findChild<QProgressBar*>("1003"), nullptr);
}

TEST_F(ProgressDialog, OwnerAlreadyDisabledStaysDisabled) {
    // The dialog must not re-enable an owner it did not disable.
    owner.setEnabled(false);
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.DestroyWindow();
    EXPECT_FALSE(owner.isEnabled());
}

TEST_F(ProgressDialog, DestroyingTheObjectReEnablesTheOwner) {
    {
        auto dlg = std::make_unique<CProgressDlg>();
        ASSERT_TRUE(dlg->Create());
        EXPECT_FALSE(owner.isEnabled());
    }
    // Going out of scope without DestroyWindow still re-enables the owner.
    EXPECT_TRUE(owner.isEnabled());
}

TEST_F(ProgressDialog, EnterAndEscapeLeaveItOpen) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Neither key closes the dialog, so a run cannot be dismissed from the keyboard.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
        EXPECT_TRUE(dlg.isVisible());
    }
    dlg.DestroyWindow();
}

TEST_F(ProgressDialog, ReusedAfterDestroy) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create());
    dlg.SetRange(0, 1);
    dlg.StepIt();
    EXPECT_EQ(dlg.percentText(), "100%");
    dlg.DestroyWindow();
    ASSERT_TRUE(dlg.Create());
    // A second Create resets the label and disables the owner again.
    EXPECT_EQ(dlg.percentText(), " 0 %");
    EXPECT_FALSE(owner.isEnabled());
    dlg.DestroyWindow();
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace

// Disabling the owner for the run takes the focus from the window the user works in;
// the run must leave that window the active one, not whichever the area picks next.
TEST_F(ProgressDialog, TheActiveChildWindowStaysActiveAfterARun) {
    // setCentralWidget hands the area to the owner, which deletes it.
    auto* area = new QMdiArea;
    owner.setCentralWidget(area);
    QMdiSubWindow* windows[3] = {};
    for (auto*& w : windows) {
        w = area->addSubWindow(new QLineEdit);
        w->show();
    }
    owner.activateWindow();
    QApplication::setActiveWindow(&owner);
    // Two different children are chosen, so a fallback to some default child could not pass both
    // times.
    for (QMdiSubWindow* chosen : {windows[1], windows[2]}) {
        area->setActiveSubWindow(chosen);
        QCoreApplication::processEvents();
        ASSERT_EQ(area->activeSubWindow(), chosen);
        CProgressDlg dlg;
        ASSERT_TRUE(dlg.Create());
        // What a window manager does: the new window takes the activation and gives
        // it back when it goes.
        QApplication::setActiveWindow(&dlg);
        QCoreApplication::processEvents();
        dlg.DestroyWindow();
        QApplication::setActiveWindow(&owner);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->activeSubWindow(), chosen);
    }
}
