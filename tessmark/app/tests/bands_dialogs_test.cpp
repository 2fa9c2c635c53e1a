// The band question (CBands) and the band map (CBandMap) as a user drives them.
#include "tessmark/app/Bands.h"

#include "platform/core/Messages.h"
#include "platform/testing/ScriptedUi.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fills the fields the dialog is built from before OnInitDialog runs: bands named "Band1 : " up to
// the count, with red, green and blue starting at 1, 2 and 3.
void Prepare(CBands& dlg, int bands) {
    dlg.m_count = bands;
    for (int b = 1; b <= bands; ++b) dlg.m_bandNames.push_back("Band" + std::to_string(b) + " : ");
    dlg.m_red = 1;
    dlg.m_green = 2;
    dlg.m_blue = 3;
    dlg.OnInitDialog();
}

// Returns the three edit boxes' text in red, green, blue order, so it compares directly with a
// three-string vector.
std::vector<std::string> Edits(const CBands& dlg) {
    return {dlg.Edit(CBands::IDC_RED)->text().toStdString(), dlg.Edit(CBands::IDC_GREEN)->text().toStdString(),
            dlg.Edit(CBands::IDC_BLUE)->text().toStdString()};
}

// A click with the mouse on a line of the band list.
void ClickRow(CBands& dlg, int row) {
    QListWidget* list = dlg.List();
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Row r sets band r + 1 into red, green and blue in turn. A first click starts a new choice: {3}
// gives 4, 1, 1. A fourth click wraps back to red: {0, 1, 2, 3} gives 4, 2, 3.
TEST(BandsDialog, ListClicksSetRedGreenBlueInTurn) {
    struct Case {
        std::vector<int> rows;
        int red, green, blue;
    } cases[] = {{{}, 1, 2, 3},          {{2, 1, 0}, 3, 2, 1},    {{3}, 4, 1, 1},
                 {{0, 1, 2, 3}, 4, 2, 3}, {{3, 2, 1}, 4, 3, 2},    {{3, 3}, 4, 4, 1},
                 {{0, 0, 0}, 1, 1, 1}};
    for (const Case& c : cases) {
        CBands dlg;
        Prepare(dlg, 4);
        dlg.show();
        // The list takes the focus (and Qt makes its first line current): no click.
        dlg.List()->setFocus();
        // Delivers the focus change and Qt's new current row before the edits are read, so the
        // check proves that neither one assigned a band.
        QCoreApplication::processEvents();
        EXPECT_EQ(Edits(dlg), std::vector<std::string>({"1", "2", "3"}));
        EXPECT_EQ(dlg.List()->count(), 4);
        for (int row : c.rows) ClickRow(dlg, row);
        // Copies the edit boxes into m_red, m_green and m_blue; every case stays within the four
        // bands, so it must succeed.
        ASSERT_TRUE(dlg.TakeEdits());
        EXPECT_EQ(dlg.m_red, c.red);
        EXPECT_EQ(dlg.m_green, c.green);
        EXPECT_EQ(dlg.m_blue, c.blue);
    }
}

TEST(BandsDialog, NumbersOutsideTheRangeAreRefusedAtOnce) {
    // Records the dialog's messages, so the test can check their texts in order instead of showing
    // them.
    sky::testing::ScriptedUi ui;
    CBands dlg;
    Prepare(dlg, 3);
    // "0" and "501" fall outside 1 to 500, and "" is not an integer; each one is refused as soon
    // as it is taken.
    for (const char* text : {"0", "", "501"}) {
        dlg.Edit(CBands::IDC_GREEN)->setText(text);
        EXPECT_FALSE(dlg.TakeEdits()) << text;
    }
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Please enter an integer between 1 and 500.",
                                                    "Please enter an integer.",
                                                    "Please enter an integer between 1 and 500."}));
    dlg.reject();
    EXPECT_EQ(dlg.m_accepted, 0);
}

TEST(BandMapDialog, TargetsGoToTheBandsInTurn) {
    CBandMap dlg;
    dlg.m_count = 4;
    dlg.m_targetCount = 3;
    for (int b = 0; b < 4; ++b) dlg.m_labels[b] = "Band" + std::to_string(b + 1) + " : ";
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.TargetButton(3)->isHidden());
    EXPECT_TRUE(dlg.TargetButton(4)->isHidden());
    // Targets go to bands 1, 2 and 3 in turn, written as "band -> target"; band 4 stays empty.
    for (int k : {3, 1, 2}) dlg.TargetButton(k)->click();
    EXPECT_EQ(dlg.m_mapping[0], "1 -> 3");
    EXPECT_EQ(dlg.m_mapping[1], "2 -> 1");
    EXPECT_EQ(dlg.m_mapping[2], "3 -> 2");
    EXPECT_EQ(dlg.m_mapping[3], "");
    // "Mapping" shows the targets given; the band list keeps the band names and
    // highlights the band the next click assigns.
    const auto rows = [](QListWidget* list) {
        std::vector<std::string> texts;
        for (int r = 0; r < list->count(); ++r) texts.push_back(list->item(r)->text().toStdString());
        return texts;
    };
    EXPECT_EQ(rows(dlg.MappingList()), (std::vector<std::string>{"1 -> 3", "2 -> 1", "3 -> 2"}));
    EXPECT_EQ(rows(dlg.EntryList()), (std::vector<std::string>{"Band1 : ", "Band2 : ", "Band3 : ", "Band4 : "}));
    // Row 3 is band 4, the band the next click assigns.
    EXPECT_EQ(dlg.EntryList()->currentRow(), 3);
    dlg.TargetButton(1)->click();
    // After band 4 the turn wraps to band 1, so "1 -> 3" becomes "1 -> 2".
    dlg.TargetButton(2)->click();
    EXPECT_EQ(dlg.m_mapping[3], "4 -> 1");
    EXPECT_EQ(dlg.m_mapping[0], "1 -> 2");
    EXPECT_EQ(rows(dlg.MappingList()), (std::vector<std::string>{"1 -> 2", "2 -> 1", "3 -> 2", "4 -> 1"}));
}

TEST(BandMapDialog, NoEntriesIsRefused) {
    sky::testing::ScriptedUi ui;
    CBandMap dlg;
    // A default-built dialog has no bands, so DoModal cancels and reports it.
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(ui.lastText(), "The image has no bands to map.");
}

}  // namespace
