// The mosaic dialog driven as a user would: drawing with ADD, FINISH, DELETE LINE,
// DEL MOSAIC, PREVIEW's conditions, CLOSE, the fit guard, and the file menu.
#include "tessmark/gui/MosaicDlg.h"

#include "platform/gui/Desktop.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct HintView : platform::CView {
    void OnUpdate(platform::CView*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

class MosaicDialog : public ::testing::Test {
protected:
    MosaicDialog() {
        state.inverseCoefX = {10, 1, 0, 0, 0, 0};
        state.inverseCoefY = {0, 0, 1, 0, 0, 0};
        state.fitReady = true;
        state.gcpSessionOpen = true;
        doc.AddView(&view);
        dlg.m_updateEveryDocument = [this](long hint) { broadcast.push_back(hint); };
        StartDrawing();
    }
    ~MosaicDialog() override { doc.RemoveView(&view); }
    void StartDrawing() {
        state.mosaicEditing = true;
        state.mosaicLast = -1;
        dlg.ShowFor(&doc);
    }
    void Click(const char* button) { dlg.findChild<QPushButton*>(button)->click(); }
    void Draw(std::initializer_list<platform::CPoint> points) {
        for (auto p : points) EXPECT_TRUE(dlg.TakeClick(p));
    }
    QStringList Lines() const {
        QStringList l;
        for (int i = 0; i < dlg.m_list->count(); ++i) l << dlg.m_list->item(i)->text();
        return l;
    }

    sky::testing::ScriptedUi ui;
    sky::testing::TempDir dir;
    tessmark::TessmarkState state;
    platform::CDocument doc;
    HintView view;
    CMosaicDlg dlg{state};
    std::vector<long> broadcast;
};

TEST_F(MosaicDialog, DrawFinishAndPreview) {
    EXPECT_FALSE(dlg.TakeClick({1, 1}));  // ADD is off: the view handles the click
    Click("1101");
    EXPECT_TRUE(dlg.m_addMode);
    Draw({{100, 40}, {300, 60}, {200, 250}});
    EXPECT_EQ(Lines(), (QStringList{"  110     40", "  310     60", "  210    250"}));
    Click("1105");  // open polygon
    EXPECT_EQ(ui.lastText(), "Mosaic Polygon is not complete");
    Click("1024");
    EXPECT_EQ(Lines().size(), 4);
    EXPECT_EQ(Lines().back(), Lines().front());
    EXPECT_FALSE(dlg.m_addMode);
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1101")->isChecked());
    EXPECT_TRUE(state.mosaicDefined);
    Click("1105");
    EXPECT_EQ(view.hints, (std::vector<long>{1103}));
    // DELETE LINE opens the polygon again; DEL MOSAIC clears it.
    Click("1022");
    EXPECT_EQ(Lines().size(), 3);
    Click("1023");
    EXPECT_TRUE(Lines().isEmpty());
    EXPECT_FALSE(state.mosaicDefined);
    EXPECT_EQ(broadcast.back(), 103);
}

TEST_F(MosaicDialog, PreviewWaitsWhileEditingAndFinishNeedsThreeVertices) {
    Click("1101");
    Draw({{1, 1}, {9, 1}});
    Click("1024");
    EXPECT_EQ(ui.lastText(), "Mosaic Polygon is not complete");
    EXPECT_EQ(state.mosaicLast, 1);
    // A loaded closed polygon: editing is on, so PREVIEW does nothing.
    sky::testing::writeFile(dir.file("a.mos"), "3 \r\n1 2 3 4\r\n5 6 7 8\r\n9 9 9 9\r\n1 2 3 4\r\n");
    ui.answerDialogs({dir.file("a.mos")});
    dlg.findChild<QAction*>("32834")->trigger();
    EXPECT_EQ(Lines().size(), 4);
    EXPECT_EQ(broadcast.back(), 0);
    Click("1101");  // ADD off again
    Click("1105");
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(MosaicDialog, WithoutAFitTheButtonsDoNothing) {
    Click("1101");
    Draw({{1, 1}, {9, 1}, {5, 9}});
    state.fitReady = false;
    for (const char* b : {"1024", "1022", "1023", "1105"}) Click(b);
    EXPECT_EQ(state.mosaicLast, 2);
    EXPECT_TRUE(ui.messages.empty());
    // CLOSE hides the window; its deletion needs the fit too.
    Click("1");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(state.mosaicLast, 2);
    state.fitReady = true;
    dlg.ShowFor(nullptr);
    Click("1");
    EXPECT_EQ(state.mosaicLast, -1);
    EXPECT_EQ(broadcast.back(), 103);
}

TEST_F(MosaicDialog, ClicksBeyondTheLimitAreIgnored) {
    Click("1101");
    for (int i = 0; i < 65; ++i) EXPECT_TRUE(dlg.TakeClick({i, i}));
    EXPECT_EQ(Lines().size(), tessmark::kMosaicVertices - 1);
    Click("1024");
    EXPECT_EQ(Lines().size(), tessmark::kMosaicVertices);
}

// DELETE LINE removes the line chosen in the list; without a choice, the last one.
TEST_F(MosaicDialog, DeleteLineRemovesTheChosenLine) {
    Click("1101");
    Draw({{100, 40}, {300, 60}, {200, 250}, {50, 150}});
    dlg.m_list->setCurrentRow(1);
    Click("1022");
    EXPECT_EQ(Lines(), (QStringList{"  110     40", "  210    250", "   60    150"}));
    EXPECT_EQ(broadcast.back(), 105);
    EXPECT_TRUE(dlg.m_list->selectedItems().isEmpty());
    Click("1022");
    EXPECT_EQ(Lines(), (QStringList{"  110     40", "  210    250"}));
}

// Save Mosaic of a polygon that is not closed: warned first; No saves nothing, Yes
// goes on to the file dialog.
TEST_F(MosaicDialog, SavingAnOpenPolygonWarnsFirst) {
    Click("1101");
    Draw({{100, 40}, {300, 60}, {200, 250}, {50, 150}});
    ui.answerMessages({platform::IDNO});
    dlg.findChild<QAction*>("32835")->trigger();
    EXPECT_EQ(ui.lastText(), "Mosaic Polygon is not complete");
    EXPECT_TRUE(ui.dialogs.empty());
    ui.answerMessages({platform::IDYES});
    ui.answerDialogs({dir.file("open.mos")});
    dlg.findChild<QAction*>("32835")->trigger();
    EXPECT_EQ(sky::testing::readFile(dir.file("open.mos")).substr(0, 4), "3 \r\n");
}

// The window opens clear of where the corners are clicked.
TEST_F(MosaicDialog, OpensClearOfTheMasterWindows) {
    CMosaicDlg fresh{state};
    const QRect master(0, 0, 700, 500);
    fresh.m_clearOf = [master] { return master; };
    platform::overrideAvailableArea(QRect(0, 0, 1024, 768));
    fresh.ShowFor(&doc);
    EXPECT_FALSE(platform::frameRect(&fresh).intersects(master)) << platform::frameRect(&fresh).x();
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(platform::frameRect(&fresh)));
    platform::overrideAvailableArea(QRect());
}

// A mosaic file named as an open image is refused and asked again; nothing is written.
TEST_F(MosaicDialog, SaveNeverReplacesAnOpenImage) {
    const std::string image = dir.file("master.mrz");
    sky::testing::writeFile(image, "the master");
    state.openImages = {image};
    Click("1101");
    Draw({{100, 40}, {300, 60}, {200, 250}});
    Click("1024");
    ui.answerDialogs({image, ""});
    dlg.findChild<QAction*>("32835")->trigger();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("one of the input files"), std::string::npos);
    EXPECT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(sky::testing::readFile(image), "the master");
}

TEST_F(MosaicDialog, SaveMenu) {
    Click("1101");
    Draw({{100, 40}, {300, 60}});
    dlg.findChild<QAction*>("32835")->trigger();
    EXPECT_EQ(ui.lastText(), "No of vertices is insufficient to save");
    EXPECT_TRUE(ui.dialogs.empty());
    Draw({{200, 250}});
    Click("1024");
    ui.answerDialogs({dir.file("area.mos")});
    dlg.findChild<QAction*>("32835")->trigger();
    EXPECT_EQ(ui.dialogs.back().filter, "(*.mos)|*.mos|");
    EXPECT_EQ(sky::testing::readFile(dir.file("area.mos")).substr(0, 4), "3 \r\n");
    dlg.grab().save(QString::fromStdString(dir.file("mosaic.png")));
}

}  // namespace
