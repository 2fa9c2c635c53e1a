// The Load Tool: band choice, its checks and the load hint it sends.
#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/ScriptedUi.h"
#include "skyloom/app/tests/UiDriver.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// A view that records every hint it receives, in order, so tests can see whether the Load Tool
// sent a load.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView* sender, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

class OverviewLoadTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a fresh Load Tool. The recorder joins the document as a view, so hints
        // sent through the document reach it.
        doc.m_pLoadTool.adopt(new CLoadToolDlg);
        doc.AddView(&view);
    }
    // Sets the display's band count and size, then shows the tool, which fills its labels, band
    // list and edits from those values.
    void Open(int bands, int cols = 300, int rows = 200) {
        doc.m_display.bands = static_cast<std::uint16_t>(bands);
        doc.m_display.cols = cols;
        doc.m_display.rows = rows;
        ShowLoadTool(doc);
    }
    CLoadToolDlg& tool() { return *doc.m_pLoadTool; }
    template <class W>
    W* control(int id) { return tool().findChild<W*>(QString::number(id)); }
    void click(int id) { overview_test::Click(control<QPushButton>(id)); }
    void type(int id, const char* text) { overview_test::Type(control<QLineEdit>(id), text); }

    // ui is declared first, so it is built before and destroyed after the document, whose tool's
    // messages it collects.
    sky::testing::ScriptedUi ui;
    CSkyloomDoc doc;
    HintRecorder view;
};

TEST_F(OverviewLoadTool, FilledFromTheDocumentAndShown) {
    // A description set for band index 1 replaces the list's default text; bands without one read
    // "Band n".
    std::strcpy(doc.m_image[0].m_bandDescription[1], "Near infrared");
    Open(4, 300, 200);
    EXPECT_TRUE(tool().isVisible());
    EXPECT_EQ(tool().windowTitle(), "Load Tool");
    EXPECT_EQ(control<QLabel>(1026)->text(), "No of Rows  :200");
    EXPECT_EQ(control<QLabel>(1027)->text(), "No of Cols  :300");
    EXPECT_EQ(control<QLabel>(1028)->text(), "No of Bands :4");
    QListWidget* list = control<QListWidget>(1022);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "[ 1 ] :Band 1");
    EXPECT_EQ(list->item(1)->text(), "[ 2 ] :Near infrared");
    // The defaults are red 1 in edit 1025, green 2 in edit 1023 and blue 3 in edit 1024.
    EXPECT_EQ(control<QLineEdit>(1025)->text(), "1");
    EXPECT_EQ(control<QLineEdit>(1023)->text(), "2");
    EXPECT_EQ(control<QLineEdit>(1024)->text(), "3");
    EXPECT_EQ(tool().m_pDoc, &doc);
    EXPECT_EQ(tool().m_bShown, 1);
    ASSERT_NE(control<QCheckBox>(1103), nullptr);
}

TEST_F(OverviewLoadTool, FewBandsRepeatRed) {
    struct Case { int bands, red, green, blue; };
    // Channels beyond the band count fall back to band 1. With two bands, red 1 and green 2 are
    // kept and blue repeats 1.
    for (const Case c : {Case{1, 1, 1, 1}, Case{2, 1, 2, 1}, Case{3, 1, 2, 3}}) {
        // Each case builds its own document and tool, so one case leaves nothing behind for the
        // next.
        CSkyloomDoc d;
        d.m_pLoadTool.adopt(new CLoadToolDlg);
        d.m_display.bands = static_cast<std::uint16_t>(c.bands);
        ShowLoadTool(d);
        EXPECT_EQ(d.m_pLoadTool->m_nRed, c.red) << c.bands;
        EXPECT_EQ(d.m_pLoadTool->m_nGreen, c.green) << c.bands;
        EXPECT_EQ(d.m_pLoadTool->m_nBlue, c.blue) << c.bands;
    }
}

TEST_F(OverviewLoadTool, OneBandImageLoads) {
    Open(1);
    click(1030);
    // A one-band image loads without a message and sends exactly one HINT_LOAD_BANDS.
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(view.hints, std::vector<long>{HINT_LOAD_BANDS});
}

TEST_F(OverviewLoadTool, DoubleClicksAssignRedGreenBlueInTurn) {
    Open(4);
    for (int line : {1, 2, 3, 0}) tool().OnChannelDblClk(line);
    EXPECT_EQ(tool().m_nRed, 1);
    EXPECT_EQ(tool().m_nGreen, 3);
    EXPECT_EQ(tool().m_nBlue, 4);
    EXPECT_EQ(control<QLineEdit>(1024)->text(), "4");
    tool().OnChannelDblClk(-1);  // nothing selected
    // A double-click with no line selected (-1) is not counted, so the count stays at 4.
    EXPECT_EQ(tool().m_nClicks, 4);
}

TEST_F(OverviewLoadTool, DoubleClickOnTheListWidget) {
    Open(4);
    QListWidget* list = control<QListWidget>(1022);
    QRect r = list->visualItemRect(list->item(2));
    overview_test::DoubleClick(list->viewport(), r.center());
    EXPECT_EQ(tool().m_nRed, 3);
}

TEST_F(OverviewLoadTool, RefusalsSendNoHint) {
    struct Case { int bands, red, green, blue; const char* message; };
    const Case cases[] = {
        {2, 1, 2, 3, "Channel does not Exist"},  // "Default" on a two-band image
        {4, 5, 1, 1, "Channel does not Exist"},
        {4, 0, 1, 1, "Please enter an integer between 1 and 500."},  // below 1 never reaches the views
        {600, 1, 2, 3, "Invalid No of bands : 600"},
    };
    Open(4);
    for (const auto& c : cases) {
        ui.messages.clear();
        tool().m_nBands = c.bands;
        tool().m_nRed = c.red;
        tool().m_nGreen = c.green;
        tool().m_nBlue = c.blue;
        // UpdateData(false) pushes the forced fields into the edits. OnLoad (LOAD) and OnOK (LOAD
        // && CLOSE) each show the same message once, hence two identical texts.
        tool().UpdateData(false);
        tool().OnLoad();
        tool().OnOK();
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{c.message, c.message}));
        EXPECT_TRUE(view.hints.empty());
        EXPECT_TRUE(tool().isVisible());  // LOAD && CLOSE keeps it open after a message
    }
}

TEST_F(OverviewLoadTool, DefaultOnTwoBandsRefusesBlue) {
    Open(2);
    // "1114" sets the defaults 1, 2, 3. On a two-band image blue 3 does not exist, so LOAD
    // refuses.
    click(1114);
    click(1030);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Channel does not Exist"});
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(OverviewLoadTool, LoadAndCloseSendsHintThenHides) {
    Open(3);
    click(1);
    // Button "1", LOAD && CLOSE, sends the hint first, then hides the tool and clears m_bShown.
    EXPECT_EQ(view.hints, std::vector<long>{HINT_LOAD_BANDS});
    EXPECT_FALSE(tool().isVisible());
    EXPECT_EQ(tool().m_bShown, 0);
    // Showing the tool again keeps the existing tool with its three-line list.
    ShowLoadTool(doc);  // shown again, not rebuilt
    EXPECT_TRUE(tool().isVisible());
    EXPECT_EQ(control<QListWidget>(1022)->count(), 3);
}

TEST_F(OverviewLoadTool, CloseAndEscapeHide) {
    Open(3);
    // Button "2" and Escape both hide the tool, and neither sends a hint.
    click(2);
    EXPECT_FALSE(tool().isVisible());
    ShowLoadTool(doc);
    overview_test::Key(&tool(), Qt::Key_Escape);
    EXPECT_FALSE(tool().isVisible());
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(OverviewLoadTool, TypedBandsAreValidated) {
    Open(5);
    type(1025, "4");
    // A valid entry updates the field as it is typed.
    EXPECT_EQ(tool().m_nRed, 4);
    type(1023, "x");
    EXPECT_EQ(ui.lastText(), "Please enter an integer.");
    // The non-integer is refused and green keeps its earlier value of 2.
    EXPECT_EQ(tool().m_nGreen, 2);
    type(1023, "2");
    type(1024, "501");
    EXPECT_EQ(ui.lastText(), "Please enter an integer between 1 and 500.");
    // After "501" is refused, m_nBlue holds 50, neither 501 nor the earlier 3.
    EXPECT_EQ(tool().m_nBlue, 50);
}

// What the edits show is what loads: a band refused as it was typed stops LOAD and
// LOAD && CLOSE, instead of loading the band kept from before.
TEST_F(OverviewLoadTool, ARefusedTypedBandStopsTheLoad) {
    struct Case { const char* typed; const char* message; };
    const Case cases[] = {{"x", "Please enter an integer."}, {"", "Please enter an integer."},
                          {"501", "Please enter an integer between 1 and 500."}};
    for (const auto& c : cases) {
        Open(5);
        type(1025, "4");
        type(1024, c.typed);
        // The empty case types nothing, so Backspace removes the edit's remaining character to
        // leave it empty.
        if (!*c.typed) overview_test::Key(control<QLineEdit>(1024), Qt::Key_Backspace);
        // LOAD (1030) and LOAD && CLOSE (1) are both tried. Each must show only the refusal, send
        // no hint and leave the tool open.
        for (int button : {1030, 1}) {
            ui.messages.clear();
            click(button);
            EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message}) << c.typed << " " << button;
            EXPECT_TRUE(view.hints.empty()) << c.typed << " " << button;
            EXPECT_TRUE(tool().isVisible()) << c.typed;
        }
        // Once blue is valid again, LOAD goes through with the red 4 typed earlier.
        type(1024, "5");
        click(1030);
        EXPECT_EQ(view.hints, std::vector<long>{HINT_LOAD_BANDS}) << c.typed;
        EXPECT_EQ(tool().m_nRed, 4);
        EXPECT_EQ(tool().m_nBlue, 5);
        view.hints.clear();
    }
}

TEST_F(OverviewLoadTool, FullResCheckTakenByDataExchange) {
    Open(3);
    control<QCheckBox>(1103)->setChecked(true);
    // UpdateData(true) reads the controls back into the fields, so the checked box 1103 becomes
    // m_bFullRes = 1.
    ASSERT_TRUE(tool().UpdateData(true));
    EXPECT_EQ(tool().m_bFullRes, 1);
}

}  // namespace
