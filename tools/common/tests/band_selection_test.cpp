// The band selection dialog: the bands chosen, in order, and what Proceed and Use
// Mask refuse.
#include "tools/common/BandSelectionDlg.h"
#include "tools/common/ModalRunner.h"

#include "platform/testing/ScriptedUi.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>

#include <gtest/gtest.h>

using sky::testing::ScriptedUi;

namespace {

// Widgets are found by object id; each helper expects its id to exist in the dialog.
QListWidget* List(QDialog& d, const char* id) { return d.findChild<QListWidget*>(id); }
void Click(QDialog& d, const char* id) { d.findChild<QAbstractButton*>(id)->click(); }

// Replaces the selection in list 1009, whose rows are the bands; an empty set of rows leaves
// nothing selected.
void Highlight(QDialog& d, std::initializer_list<int> rows) {
    QListWidget* list = List(d, "1009");
    list->clearSelection();
    for (int r : rows) list->item(r)->setSelected(true);
}

// Only the first m_chosenCount entries of m_chosen are bands chosen in order; the slots after them
// hold what the test assigned.
std::vector<std::int16_t> Chosen(const CBandSelectionDlg& dlg) {
    return {dlg.m_chosen.begin(), dlg.m_chosen.begin() + dlg.m_chosenCount};
}

// The texts of list 1010, which shows the chosen bands in the order m_chosen holds them.
std::vector<std::string> Rows(QDialog& d) {
    std::vector<std::string> rows;
    QListWidget* list = List(d, "1010");
    for (int i = 0; i < list->count(); ++i) rows.push_back(list->item(i)->text().toStdString());
    return rows;
}

struct Runner {
    // DoModal runs the scripted action instead of waiting for a user, and returns the dialog's
    // result as if the user had closed it.
    explicit Runner(std::function<void(QDialog&)> action) {
        tools::SetModalRunner([action](QDialog& d) {
            action(d);
            return d.result();
        });
    }
    // Clearing the runner keeps one test's script out of later DoModal calls.
    ~Runner() { tools::SetModalRunner(nullptr); }
};

}  // namespace

TEST(BandSelection, AddRemoveAndOrder) {
    ScriptedUi ui;
    CBandSelectionDlg dlg;
    dlg.m_bandCount = 4;
    dlg.m_chosen.assign(4, 0);
    dlg.m_chosenCount = 0;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1013")->text(), "4");
    ASSERT_EQ(List(dlg, "1009")->count(), 4);
    EXPECT_EQ(List(dlg, "1009")->item(3)->text(), "Band4");

    const struct {
        std::initializer_list<int> highlight;  // then Add
        int removeRow;                         // then Remove, -1: none
        std::vector<std::int16_t> chosen;
    } steps[] = {
        {{2}, -1, {2}},
        {{0, 2, 3}, -1, {2, 0, 3}},  // in list order after the earlier ones, band 3 once
        {{}, 0, {0, 3}},             // removing the first keeps the others' order
        {{}, -1, {0, 3}},            // no current row: nothing
        {{1}, -1, {0, 3, 1}},
    };
    // Traced: {2} gives [2]; adding 0, 2 and 3 appends only 0 and 3, giving [2,0,3]; removing row
    // 0 drops band 2, giving [0,3]; adding 1 gives [0,3,1], shown as Band1, Band4, Band2.
    for (const auto& s : steps) {
        Highlight(dlg, s.highlight);
        if (s.highlight.size()) dlg.OnAdd();
        // Row -1 leaves no current row, so the OnRemove called after every step removes nothing on
        // steps that only add.
        List(dlg, "1010")->setCurrentRow(s.removeRow);
        dlg.OnRemove();
        EXPECT_EQ(Chosen(dlg), s.chosen);
    }
    EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"Band1", "Band4", "Band2"}));
}

// The first band is shown highlighted when the list opens: Add takes it as it is.
TEST(BandSelection, TheHighlightedFirstBandIsChosen) {
    ScriptedUi ui;
    CBandSelectionDlg dlg;
    // Two runs on one dialog check that the first band is highlighted again when the dialog
    // reopens, not only the first time.
    for (int run = 0; run < 2; ++run) {
        dlg.m_bandCount = 3;
        dlg.m_chosen.assign(3, 0);
        dlg.m_chosenCount = 0;
        Runner add([](QDialog& d) {
            EXPECT_EQ(List(d, "1009")->currentRow(), 0);
            Click(d, "1011");
            // The button of id 1011 adds the highlighted bands and id 1 proceeds, as the checks
            // after DoModal show.
            Click(d, "1");
        });
        dlg.DoModal();
        EXPECT_TRUE(dlg.m_proceed) << run;
        EXPECT_EQ(Chosen(dlg), (std::vector<std::int16_t>{0})) << run;
    }
    // No message was shown, so each Proceed was accepted at once with band 0.
    EXPECT_TRUE(ui.messages.empty());
    // Without bands there is nothing to highlight.
    dlg.m_bandCount = 0;
    dlg.m_chosen.clear();
    dlg.OnInitDialog();
    EXPECT_TRUE(List(dlg, "1009")->selectedItems().isEmpty());
}

TEST(BandSelection, ProceedNeedsABandAndCancelLeavesWithout) {
    ScriptedUi ui;
    CBandSelectionDlg dlg;
    dlg.m_bandCount = 3;
    dlg.m_chosen.assign(3, 0);
    {
        Runner run([](QDialog& d) {
            Click(d, "1");  // nothing chosen: refused, still open
            EXPECT_EQ(d.result(), QDialog::Rejected);
            Highlight(d, {1});
            Click(d, "1011");
            Click(d, "1");
        });
        dlg.DoModal();
    }
    // Exactly one refusal was shown, for the Proceed pressed before any band was added.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Bands not selected"}));
    EXPECT_TRUE(dlg.m_proceed);
    EXPECT_EQ(Chosen(dlg), (std::vector<std::int16_t>{1}));

    // Resetting m_chosenCount starts the second run with nothing chosen; the script also checks
    // that list 1010 is empty again.
    dlg.m_chosen.assign(3, 0);
    dlg.m_chosenCount = 0;
    {
        Runner run([](QDialog& d) {
            EXPECT_EQ(List(d, "1010")->count(), 0);  // a fresh list each run
            Highlight(d, {0});
            Click(d, "1011");
            // Cancel after an Add still leaves m_proceed false.
            Click(d, "2");
        });
        dlg.DoModal();
    }
    EXPECT_FALSE(dlg.m_proceed);
}

TEST(BandSelection, UseMaskWithoutAFileIsUnchecked) {
    ScriptedUi ui;
    CBandSelectionDlg dlg;
    dlg.m_bandCount = 1;
    dlg.OnInitDialog();
    auto* box = dlg.findChild<QCheckBox*>("1004");
    // Two file dialogs are scripted: the first click gets the empty answer and is refused with a
    // message, and the second gets a path.
    ui.answerDialogs({"", "/data/area.mas"});
    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dlg.m_useMask);
    EXPECT_EQ(ui.lastText(), "Mask file is null");
    EXPECT_EQ(ui.dialogs.back().filter, "Data Files (*.mas) | *.mas|");
    box->click();
    EXPECT_TRUE(dlg.m_useMask);
    EXPECT_EQ(dlg.m_maskPath, "/data/area.mas");
    // The box of id 1015 sets m_withNull.
    dlg.findChild<QCheckBox*>("1015")->click();
    EXPECT_TRUE(dlg.m_withNull);
    // A second OnInitDialog puts m_useMask back on the box instead of clearing it.
    dlg.OnInitDialog();  // kept from run to run
    EXPECT_TRUE(box->isChecked());
}
