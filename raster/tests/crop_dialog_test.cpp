/*
 * Drives CCropDlg, which edits the left, top, right and bottom of a subset rectangle of an image
 * (edits 2000 to 2003) and shows the total and subset sizes (labels 1194 and 1220). The fixture
 * fills the image size and rectangle members before OnInitDialog reads them, and ScriptedUi
 * collects every message the dialog raises. The tests cover live updates while typing, edit ranges
 * through DoDataExchange, OnOK refusing an empty rectangle, modal runs ended by the buttons named
 * 1 and 2, and captions wide enough to read.
 */
#include "raster/gui/CropDlg.h"
#include "platform/testing/ScriptedUi.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using sky::testing::ScriptedUi;

class CropDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dlg.m_rows = 100;
        dlg.m_cols = 200;
        dlg.m_bands = 3;
        dlg.m_rect = {10, 20, 110, 70};
        dlg.OnInitDialog();
    }
    // Controls are found by an object name equal to their numeric id.
    QString label(int id) { return dlg.findChild<QLabel*>(QString::number(id))->text(); }
    // What the user types into an edit: the text changes and the notification follows.
    void type(int id, const QString& text) {
        QLineEdit* e = dlg.findChild<QLineEdit*>(QString::number(id));
        e->setText(text);
        // QLineEdit::setText does not emit textEdited, so the signal is raised by hand to reach
        // the dialog's handler as a keystroke would.
        emit e->textEdited(text);
    }
    ScriptedUi ui;
    CCropDlg dlg;
};

TEST_F(CropDialog, OpensWithTheRectangleAndBothSizes) {
    EXPECT_EQ(dlg.windowTitle(), "Subset Image  :");
    EXPECT_EQ(dlg.edit(2000)->text(), "10");
    EXPECT_EQ(dlg.edit(2001)->text(), "20");
    EXPECT_EQ(dlg.edit(2002)->text(), "110");
    EXPECT_EQ(dlg.edit(2003)->text(), "70");
    EXPECT_EQ(label(1194), "Total   Rows :100   Cols : 200 ");
    // Subset rows are bottom - top, 70 - 20 = 50, and columns right - left, 110 - 10 = 100.
    EXPECT_EQ(label(1220), "Subset Image  Rows : 50   Cols : 100 ");
}

TEST_F(CropDialog, TypingAnEdgeUpdatesTheSubsetAtOnce) {
    type(2002, "160");
    EXPECT_EQ(label(1220), "Subset Image  Rows : 50   Cols : 150 ");
    type(2001, "0");
    // Top 0 gives 70 - 0 = 70 rows, while the right edge typed before still holds.
    EXPECT_EQ(label(1220), "Subset Image  Rows : 70   Cols : 150 ");
    EXPECT_EQ(dlg.m_rect, (platform::CRect{10, 0, 160, 70}));
    EXPECT_TRUE(ui.messages.empty());
}

// Right and bottom are exclusive: the last column and row can be part of the subset.
TEST_F(CropDialog, RangesOfTheFourEdits) {
    struct Case { int id; const char* text; const char* message; };
    const Case cases[] = {
        {2000, "199", nullptr}, {2000, "200", "Please enter an integer between 0 and 199."},
        {2001, "99", nullptr},  {2001, "100", "Please enter an integer between 0 and 99."},
        {2002, "200", nullptr}, {2002, "201", "Please enter an integer between 1 and 200."},
        {2002, "0", "Please enter an integer between 1 and 200."},
        {2003, "100", nullptr}, {2003, "101", "Please enter an integer between 1 and 100."},
        {2003, "", "Please enter an integer."},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        // Each case starts from the same rectangle with its texts written back, so only the one
        // edit under test differs.
        dlg.m_rect = {10, 20, 110, 70};
        dlg.UpdateTexts();
        dlg.edit(c.id)->setText(c.text);
        // Reading the edits back returns false and raises the range message when a value is out of
        // bounds or not a number.
        bool ok = dlg.DoDataExchange(true);
        EXPECT_EQ(ok, c.message == nullptr) << c.id << " " << c.text;
        if (c.message) {
            EXPECT_EQ(ui.lastText(), c.message) << c.id << " " << c.text;
        }
    }
}

TEST_F(CropDialog, RefusedKeystrokeKeepsTheLastGoodValue) {
    type(2002, "500");
    EXPECT_EQ(ui.lastText(), "Please enter an integer between 1 and 200.");
    // The refused value leaves the member untouched, and the edit shows the last accepted right
    // edge again.
    EXPECT_EQ(dlg.m_rect.right, 110);
    EXPECT_EQ(dlg.edit(2002)->text(), "110");
}

TEST_F(CropDialog, EmptyRectangleIsInvalidAndTheDialogStays) {
    for (auto [left, top, right, bottom] : {std::tuple{50, 20, 50, 70}, std::tuple{10, 70, 110, 70},
                                            std::tuple{60, 20, 50, 70}}) {
        ui.messages.clear();
        dlg.m_rect = {left, top, right, bottom};
        dlg.UpdateTexts();
        // Zero width, zero height and left past right each raise one message and leave the result
        // at 0.
        dlg.OnOK();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"AOI is Invalid"});
        EXPECT_EQ(dlg.result(), 0);
    }
}

TEST_F(CropDialog, OkRunsModallyAndGivesTheEditedRectangle) {
    // DoModal runs its own event loop, so the typing and the click are queued with a zero timer
    // that fires once that loop is running.
    QTimer::singleShot(0, &dlg, [this] {
        type(2000, "0");
        type(2002, "200");
        type(2003, "100");
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    // Top was not typed and keeps 20.
    EXPECT_EQ(dlg.m_rect, (platform::CRect{0, 20, 200, 100}));
}

// Every caption reads whole, the corner labels as much as the size texts, also for
// an image of many rows and columns.
TEST_F(CropDialog, CaptionsReadWhole) {
    struct Case {
        const char* name;
        int rows, cols;
        platform::CRect rect;
    } cases[] = {
        {"small image", 100, 200, {10, 20, 110, 70}},
        {"large image", 2000000000, 2000000000, {0, 0, 1999999999, 1999999999}},
    };
    for (const Case& c : cases) {
        dlg.m_rows = c.rows;
        dlg.m_cols = c.cols;
        dlg.m_rect = c.rect;
        dlg.OnInitDialog();
        dlg.show();
        // Showing the dialog and processing events lets the layout give the labels real geometry.
        QApplication::processEvents();
        const QList<QLabel*> labels = dlg.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 4) << c.name;
        for (QLabel* label : labels) {
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            EXPECT_GE(label->contentsRect().width(), needed) << c.name << ": " << label->text().toStdString();
            // A label's geometry is relative to its parent, so it is moved by the parent's offset
            // into dialog coordinates before the containment check.
            EXPECT_TRUE(dlg.rect().contains(label->geometry().translated(label->parentWidget()->mapTo(&dlg, QPoint()))))
                << c.name << ": " << label->text().toStdString();
        }
        for (int id : {2000, 2001, 2002, 2003})
            EXPECT_GE(dlg.edit(id)->width(), dlg.edit(id)->fontMetrics().horizontalAdvance(dlg.edit(id)->text()))
                << c.name << " " << id;
        dlg.hide();
    }
}

TEST_F(CropDialog, CancelReturnsCancel) {
    QTimer::singleShot(0, &dlg, [this] { dlg.findChild<QPushButton*>("2")->click(); });
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
}

}  // namespace
