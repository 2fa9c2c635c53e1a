#include "platform/gui/BarProgressDlg.h"

#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

// Positions keep their own count while the bar shows them within its range; a step
// answers the position before it; an upper end below the lower one is the lower one.
TEST(BarProgress, PositionRangeAndStep) {
    platform::CBarProgressDlg dlg(nullptr, Qt::Dialog, "1024");
    ASSERT_EQ(dlg.Bar()->objectName(), "1024");
    EXPECT_FALSE(dlg.isVisible());
    struct Step {
        const char* what;
        std::function<int()> act;
        int answer, shown;
    };
    const Step steps[] = {
        {"range 0..10", [&] { dlg.SetRange(0, 10); return 0; }, 0, 0},
        {"position 4", [&] { return dlg.SetPos(4); }, 0, 4},
        {"step of 3", [&] { dlg.SetStep(3); return dlg.StepIt(); }, 4, 7},
        {"past the end", [&] { return dlg.SetPos(25); }, 7, 10},
        {"step from 25", [&] { return dlg.StepIt(); }, 25, 10},
        {"below the start", [&] { return dlg.SetPos(-5); }, 28, 0},
        {"upper below lower", [&] { dlg.SetRange(5, 2); return dlg.SetPos(9); }, -5, 5},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.act(), s.answer) << s.what;
        EXPECT_EQ(dlg.Bar()->value(), s.shown) << s.what;
    }
    dlg.Show();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.DestroyWindow());
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
