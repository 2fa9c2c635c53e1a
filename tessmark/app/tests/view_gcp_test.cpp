// GCP picking in the image views, prediction, GCP Collection, Accept and the GCP
// information window.
#include "tessmark/app/tests/TessmarkFixture.h"

#include "platform/gui/GridControl.h"
#include "tessmark/app/ChildFrm.h"
#include "tessmark/core/GcpData.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QAction>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>

#include <algorithm>
#include <fstream>

using namespace tmtest;

namespace {

class ViewGcp : public TessmarkTest {
protected:
    void SetUp() override {
        TessmarkTest::SetUp();
        unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 50, 50));
        master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
        ASSERT_TRUE(unc && master);
    }

    // One GCP: the master point and the uncorrected point shifted by (5, 3).
    void AddGcp(QPoint ref) {
        Pick(master, ref);
        Pick(unc, ref + QPoint(5, 3));
        ASSERT_TRUE(Command(ID_ACCEPT_GCP).enabled) << ref.x() << "," << ref.y() << " " << State().referencePicked << State().uncorrectedPicked << " n=" << State().gcpList.size();
        Run(ID_ACCEPT_GCP);
    }
    void AddGcps(int n) {
        const QPoint points[] = {{5, 5}, {40, 8}, {10, 35}, {30, 30}, {20, 15}, {44, 40}, {25, 44}};
        for (int i = 0; i < n; ++i) AddGcp(points[i]);
    }
    CPointInfoDlg& Dialog() { return app->PointInfoDlg(); }
    std::string Field(int id) { return Dialog().Edit(id)->text().toStdString(); }
    std::vector<int> GridIds() {
        std::vector<int> ids;
        for (int r = 1; r < Dialog().Grid().rows(); ++r) ids.push_back(std::stoi(Dialog().Grid().textMatrix(r, 0)));
        return ids;
    }
    std::vector<int> ListIds() {
        std::vector<int> ids;
        for (const auto& g : State().gcpList) ids.push_back(g.m_id);
        return ids;
    }

    CTessmarkDoc* unc = nullptr;
    CTessmarkDoc* master = nullptr;
};

TEST_F(ViewGcp, APickFillsTheCurrentGcpStatusAndDialog) {
    EXPECT_FALSE(Command(ID_ACCEPT_GCP).enabled);  // a new view has nothing picked
    Run(ID_GCP_COLLECTION);
    ASSERT_TRUE(Dialog().IsShown());
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), "1");
    Pick(master, {10, 20});
    EXPECT_EQ(State().currentGcp->m_reference, (platform::CPoint{10, 20}));
    EXPECT_EQ(Frame().PaneText(1).toStdString(), "Corrected image -> Row -> 20, Col -> 10");
    // The master's own grid: 30 m pixels from (500000, 4000000).
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_E), "500300.000000");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_N), "3999400.000000");
    // Nothing is picked in the uncorrected image yet: its fields stay empty.
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_L), "");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_P), "");
    EXPECT_FALSE(Command(ID_ACCEPT_GCP).enabled);
    Pick(unc, {12, 22});
    EXPECT_EQ(State().currentGcp->m_uncorrected, (platform::CPoint{12, 22}));
    // "L" the line, "P" the pixel; the reference point keeps its map position.
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_L), "22");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_P), "12");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_E), "500300.000000");
    EXPECT_EQ(Frame().PaneText(1).toStdString(), "Uncorrected image -> Row -> 22, Col -> 12");
    EXPECT_TRUE(Command(ID_ACCEPT_GCP).enabled);
    Run(ID_ACCEPT_GCP);
    EXPECT_EQ(ListIds(), std::vector<int>({1}));
    EXPECT_EQ(GridIds(), std::vector<int>({1}));
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), "2");
    EXPECT_FALSE(Command(ID_ACCEPT_GCP).enabled);
    // The next GCP has nothing picked yet.
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_E), "");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_L), "");
    // A click outside the image picks nothing.
    Pick(master, {400, 400});
    EXPECT_FALSE(State().referencePicked);
}

TEST_F(ViewGcp, GcpCollectionNeedsBothImages) {
    app->CloseDocument(master);
    Flush();
    // Closing a document ends the session until the next uncorrected image.
    State().gcpSessionOpen = true;
    Run(ID_GCP_COLLECTION);
    EXPECT_EQ(ui.lastText(), "Reference Image Does not exist");
    EXPECT_FALSE(Dialog().IsShown());
}

TEST_F(ViewGcp, PredictionFromThreeGcpsOrderOneAndSixOrderTwo) {
    AddGcps(2);
    Pick(master, {20, 20});
    EXPECT_FALSE(State().gcpPredicted);
    Pick(unc, {25, 23});
    Run(ID_ACCEPT_GCP);
    ASSERT_EQ(State().gcpList.size(), 3u);
    EXPECT_TRUE(State().fitReady);
    Pick(master, {30, 10});
    EXPECT_TRUE(State().gcpPredicted);
    EXPECT_EQ(State().currentGcp->m_uncorrected, (platform::CPoint{35, 13}));
    EXPECT_TRUE(Command(ID_ACCEPT_GCP).enabled);
    // The uncorrected view's marker sits on the predicted point.
    EXPECT_EQ(ViewOf(unc)->Marker(), QPoint(35, 13));

    Run(ID_GCP_COLLECTION);
    Run(ID_ACCEPT_GCP);
    AddGcp({44, 40});
    ASSERT_EQ(State().gcpList.size(), 5u);
    // "2 nd" is refused with 5 GCPs and "1st" chosen again.
    Dialog().Radio(CPointInfoDlg::IDC_SECOND_ORDER)->click();
    EXPECT_TRUE(State().firstOrder);
    EXPECT_TRUE(Dialog().Radio(CPointInfoDlg::IDC_FIRST_ORDER)->isChecked());
    EXPECT_FALSE(Dialog().Radio(CPointInfoDlg::IDC_SECOND_ORDER)->isChecked());
    AddGcp({25, 44});
    Dialog().Radio(CPointInfoDlg::IDC_SECOND_ORDER)->click();
    EXPECT_FALSE(State().firstOrder);
    EXPECT_TRUE(State().fitReady);  // six GCPs fit order 2
    Pick(master, {15, 25});
    // Truncated toward zero: the fitted 20 may come out just below.
    EXPECT_NEAR(State().currentGcp->m_uncorrected.x, 20, 1);
    EXPECT_NEAR(State().currentGcp->m_uncorrected.y, 28, 1);
}

TEST_F(ViewGcp, AcceptRefitsOrderTwoFromSixGcps) {
    AddGcps(3);
    Run(ID_GCP_COLLECTION);
    State().firstOrder = false;
    AddGcp({30, 30});
    AddGcp({20, 15});
    EXPECT_FALSE(State().fitReady);
    AddGcp({44, 40});
    EXPECT_EQ(State().gcpList.size(), 6u);
    EXPECT_TRUE(State().fitReady);
    EXPECT_NEAR(State().inverseCoefX[0], 5.0, 1e-3);
    // Six points of which only four differ do not determine order 2.
    Dialog().Grid().setRow(6);
    Dialog().OnDelete();
    AddGcp({5, 5});
    EXPECT_FALSE(State().fitReady);
}

// Three GCPs on one line fix no fit: the grid shows no errors as if fitted, the RMS
// field says why, and Rectify's "! GCPs Not Collected !" says so beneath it. A GCP
// off the line brings the fit and its numbers.
TEST_F(ViewGcp, GcpsOnOneLineSayWhyNothingIsFitted) {
    Run(ID_GCP_COLLECTION);
    for (QPoint p : {QPoint{5, 5}, QPoint{15, 15}, QPoint{30, 30}}) AddGcp(p);
    ASSERT_EQ(State().gcpList.size(), 3u);
    EXPECT_FALSE(State().fitReady);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Dialog().Grid().textMatrix(r, 5), "") << r;
    EXPECT_EQ(Field(CPointInfoDlg::IDC_RMS), "none: the GCPs lie on one line");
    ui.messages.clear();
    Frame().ActivateFrame(FrameOf(unc));
    Run(ID_RECTIFY);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "! GCPs Not Collected !");
    EXPECT_EQ(ui.messages[0].detail.rfind("The 3 GCPs lie on one line in both images", 0), 0u) << ui.messages[0].detail;
    AddGcp({40, 8});
    EXPECT_TRUE(State().fitReady);
    EXPECT_EQ(Dialog().Grid().textMatrix(1, 5), "0.000000");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_RMS), "0.000000");
}

TEST_F(ViewGcp, ACheckPointIsReadmittedByAccept) {
    AddGcps(3);
    State().gcpList[1].m_checkPoint = 1;
    Run(ID_GCP_COLLECTION);
    ASSERT_EQ(Dialog().CheckList()->count(), 1);
    EXPECT_EQ(GridIds(), std::vector<int>({1, 3}));
    Dialog().CheckList()->setCurrentRow(0);
    Dialog().OnAcceptAsGcp();
    EXPECT_EQ(State().gcpList.size(), 3u);
    EXPECT_EQ(State().gcpList[1].m_checkPoint, 0);
    EXPECT_EQ(State().gcpList[1].m_highlight, 1);
    EXPECT_EQ(Dialog().CheckList()->count(), 0);
}

TEST_F(ViewGcp, DeleteRenumbersAndTheNextIdFollows) {
    AddGcps(4);
    Run(ID_GCP_COLLECTION);
    Dialog().Grid().setRow(2);
    Dialog().OnDelete();
    EXPECT_EQ(ListIds(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(State().gcpList[1].m_reference, (platform::CPoint{10, 35}));
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), "4");
    AddGcp({44, 40});
    EXPECT_EQ(ListIds(), std::vector<int>({1, 2, 3, 4}));
    // The header row removes nothing but still renumbers and refits.
    Dialog().Grid().setRow(0);
    Dialog().OnDelete();
    EXPECT_EQ(ListIds(), std::vector<int>({1, 2, 3, 4}));
    EXPECT_TRUE(State().fitReady);
    // Down to two GCPs the fit is gone.
    for (int i = 0; i < 2; ++i) {
        Dialog().Grid().setRow(1);
        Dialog().OnDelete();
    }
    EXPECT_FALSE(State().fitReady);
    State().gcpList.clear();
    Dialog().OnDelete();
    EXPECT_EQ(ui.lastText(), "No GCP Point to delete");
}

TEST_F(ViewGcp, OrderingRadiosSortTheGridOnly) {
    AddGcps(3);
    Run(ID_GCP_COLLECTION);
    State().gcpList[0].m_error = 0.5f;
    State().gcpList[1].m_error = 2.0f;
    State().gcpList[2].m_error = 1.0f;
    Dialog().Radio(CPointInfoDlg::IDC_ORDER_WORST)->click();
    EXPECT_EQ(GridIds(), std::vector<int>({2, 3, 1}));
    EXPECT_EQ(ListIds(), std::vector<int>({1, 2, 3}));
    // The GCP ID field keeps the id the next GCP gets, whatever the grid's order.
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), "4");
    Dialog().Radio(CPointInfoDlg::IDC_ORDER_BY_ID)->click();
    EXPECT_EQ(GridIds(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), "4");
    // With two GCPs "1st" leaves neither order chosen.
    State().gcpList.resize(2);
    Dialog().Radio(CPointInfoDlg::IDC_FIRST_ORDER)->click();
    EXPECT_FALSE(Dialog().Radio(CPointInfoDlg::IDC_FIRST_ORDER)->isChecked());
    EXPECT_FALSE(Dialog().Radio(CPointInfoDlg::IDC_SECOND_ORDER)->isChecked());
}

// Ids of one, two and three digits are shown whole in the grid's id column.
TEST_F(ViewGcp, TheIdColumnHoldsItsLongestId) {
    Run(ID_GCP_COLLECTION);
    for (int last : {9, 12, 123}) {
        SCOPED_TRACE(last);
        State().gcpList.clear();
        for (int id = 1; id <= last; ++id) {
            tessmark::CGcpData g;
            g.m_id = id;
            State().gcpList.push_back(g);
        }
        Dialog().RefreshGrid();
        QTableWidget* table = Dialog().Grid().table();
        const int needed = table->fontMetrics().horizontalAdvance(QString::number(last));
        EXPECT_GE(table->columnWidth(0), needed + 6);
        EXPECT_EQ(Field(CPointInfoDlg::IDC_GCP_ID), std::to_string(last + 1));
    }
}

TEST_F(ViewGcp, PicksInAReducedViewAreFullResolution) {
    State().mainViewWidth = State().mainViewHeight = 100;
    app->CloseDocument(master);
    Flush();
    CTessmarkDoc* big = OpenAs(ID_OPEN_CORRECTED, Tiff("big.tif", 300, 250, 1));
    ASSERT_NE(big, nullptr);
    const auto* image = big->Image();
    ASSERT_GT(image->m_colStep, 1);
    Pick(big, {10, 20});
    EXPECT_EQ(State().currentGcp->m_reference, (platform::CPoint{10 * image->m_colStep, 20 * image->m_rowStep}));
    // Arrow keys move the marker by the step and pick there.
    ViewOf(big)->OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(ViewOf(big)->Marker(), QPoint(10 + image->m_colStep, 20));
    EXPECT_EQ(State().currentGcp->m_reference.x, (10 + image->m_colStep) * image->m_colStep);
}

TEST_F(ViewGcp, NothingStartsWhileAnImageOperationRuns) {
    CTessmarkApp::Busy busy(*app);
    EXPECT_FALSE(Command(ID_GCP_COLLECTION).enabled);
    EXPECT_FALSE(Run(ID_OPEN_CORRECTED));
    Pick(master, {10, 10});
    EXPECT_FALSE(State().referencePicked);
}

TEST_F(ViewGcp, TheListEndsOnlyWithTheUncorrectedImage) {
    AddGcps(3);
    CTessmarkDoc* plain = OpenAs(ID_FILE_OPEN, Tiff("plain.tif", 20, 20));
    ASSERT_NE(plain, nullptr);
    app->CloseDocument(plain);
    app->CloseDocument(master);
    Flush();
    EXPECT_EQ(State().gcpList.size(), 3u);
    app->CloseDocument(unc);
    Flush();
    EXPECT_TRUE(State().gcpList.empty());
    EXPECT_FALSE(State().currentGcp);
    // A new uncorrected image starts the ids again.
    unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc2.tif", 50, 50));
    master = OpenAs(ID_OPEN_CORRECTED, Tiff("m2.tif", 50, 50));
    AddGcp({5, 5});
    EXPECT_EQ(ListIds(), std::vector<int>({1}));
}

// A prediction fills the uncorrected fields with the predicted line and pixel.
TEST_F(ViewGcp, APredictionShowsInTheUncorrectedFields) {
    AddGcps(3);
    Run(ID_GCP_COLLECTION);
    Pick(master, {30, 10});
    ASSERT_TRUE(State().gcpPredicted);
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_L), "13");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_UNCORR_P), "35");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_E), "500900.000000");
    EXPECT_EQ(Field(CPointInfoDlg::IDC_GEO_N), "3999700.000000");
}

// "Worst" stays what the grid shows after the list changes.
TEST_F(ViewGcp, WorstOrderHoldsAfterAnAccept) {
    AddGcps(3);
    Run(ID_GCP_COLLECTION);
    Dialog().Radio(CPointInfoDlg::IDC_ORDER_WORST)->click();
    AddGcp({30, 30});
    AddGcp({20, 17});
    ASSERT_TRUE(Dialog().Radio(CPointInfoDlg::IDC_ORDER_WORST)->isChecked());
    std::vector<float> shown;
    for (int r = 1; r < Dialog().Grid().rows(); ++r) shown.push_back(std::stof(Dialog().Grid().textMatrix(r, 5)));
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_TRUE(std::is_sorted(shown.rbegin(), shown.rend()));
    Dialog().Radio(CPointInfoDlg::IDC_ORDER_BY_ID)->click();
    AddGcp({44, 40});
    EXPECT_EQ(GridIds(), std::vector<int>({1, 2, 3, 4, 5, 6}));
}

// Closing the uncorrected image would drop GCPs never saved: Save / Discard / Cancel.
TEST_F(ViewGcp, UnsavedGcpsAreNotDroppedUnasked) {
    Run(ID_GCP_COLLECTION);
    AddGcps(3);
    ASSERT_FALSE(Field(CPointInfoDlg::IDC_RMS).empty());
    const auto closeUncorrected = [this] {
        FrameOf(unc)->close();
        Flush();
    };
    // Cancel: the image and its GCPs stay.
    ui.answerMessages({platform::IDCANCEL});
    closeUncorrected();
    ASSERT_EQ(ui.lastText(), tessmark::msg::kGcpsNotSaved);
    EXPECT_EQ(ui.messages.back().flags & platform::MB_TYPEMASK, unsigned(platform::MB_SAVEDISCARDCANCEL));
    EXPECT_EQ(DocOf(dir.file("unc.tif")), unc);
    EXPECT_EQ(State().gcpList.size(), 3u);
    // Save, then cancel the file dialog: nothing is dropped either.
    ui.answerMessages({platform::IDYES});
    ui.answerDialogs({""});
    closeUncorrected();
    EXPECT_EQ(DocOf(dir.file("unc.tif")), unc);
    // Save into a file: the image closes, the file holds the three GCPs.
    const std::size_t asked = ui.messages.size();
    ui.answerMessages({platform::IDYES});
    ui.answerDialogs({dir.file("kept.gcp")});
    closeUncorrected();
    EXPECT_EQ(ui.messages.size(), asked + 1);
    EXPECT_EQ(DocOf(dir.file("unc.tif")), nullptr);
    EXPECT_TRUE(State().gcpList.empty());
    // The RMS goes with the list.
    EXPECT_EQ(Field(CPointInfoDlg::IDC_RMS), "");
    std::ifstream kept(dir.file("kept.gcp"), std::ios::binary);
    std::vector<tessmark::CGcpData> loaded;
    ASSERT_TRUE(kept);
    tessmark::ReadGcpArchive(kept, loaded);
    EXPECT_EQ(loaded.size(), 3u);

    // Discard drops them; GCPs saved (or none) close without a question.
    unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc2.tif", 50, 50));
    AddGcp({5, 5});
    ui.answerMessages({platform::IDNO});
    const std::size_t before = ui.messages.size();
    closeUncorrected();
    EXPECT_EQ(ui.messages.size(), before + 1);
    EXPECT_TRUE(State().gcpList.empty());
    unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc3.tif", 50, 50));
    const std::size_t quiet = ui.messages.size();
    closeUncorrected();
    EXPECT_EQ(ui.messages.size(), quiet);
    EXPECT_EQ(DocOf(dir.file("unc3.tif")), nullptr);
}

// Ctrl+G opens "GCP Information" where the user left it; "Load From Text File..."
// has no action and is shown greyed.
TEST_F(ViewGcp, GcpInformationReopensWhereLeftAndTextLoadIsGreyed) {
    Run(ID_GCP_COLLECTION);
    ASSERT_TRUE(Dialog().IsShown());
    Flush();
    Dialog().move(Dialog().pos() + QPoint(37, 29));
    // Moved by the user through the window manager, not placed by the program.
    Dialog().setAttribute(Qt::WA_Moved, false);
    Flush();
    const QPoint left = Dialog().pos();
    Dialog().OnOK();
    Flush();
    ASSERT_FALSE(Dialog().IsShown());
    Run(ID_GCP_COLLECTION);
    Flush();
    EXPECT_EQ(Dialog().pos(), left);

    EXPECT_FALSE(Command(ID_LOAD_GCP_TEXT).enabled);
    Frame().UpdateCommandUI();
    bool found = false;
    for (QAction* action : Dialog().findChildren<QAction*>())
        if (action->text().contains("From Text")) {
            found = true;
            EXPECT_FALSE(action->isEnabled());
        }
    EXPECT_TRUE(found);
}

}  // namespace
