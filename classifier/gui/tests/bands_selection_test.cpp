/*
 * Exercises CBandsSelectionDlg through its public members, its handlers and child controls found
 * by their object names. ScriptedUi supplies the answers to file dialogs and message boxes and
 * records what was shown. The fixture opens the dialog on a four-band scene. The tests cover band
 * order on Add and Remove, the OK checks in classification and preview modes, typed paths, the
 * browse buttons and options, modal runs and Shift+click ranges. BandsSelectionOutputs adds a
 * temporary directory with real files and a symbolic link, so the refusal of inputs and the
 * replace question act on the file system.
 */
#include "classifier/gui/BandsSelectionDlg.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using sky::testing::ScriptedUi;

class BandsSelection : public ::testing::Test {
protected:
    // OnInitDialog must follow the member settings, since the controls are filled only there.
    void SetUp() override {
        dlg.m_sourceBands = 4;
        dlg.m_inputPath = "/data/scene.tif";
        dlg.OnInitDialog();
    }
    template <class T>
    T* Control(const char* id) {
        return dlg.findChild<T*>(id);
    }
    // Clears first, so each call replaces the selection rather than adding to it.
    void Select(std::initializer_list<int> rows) {
        auto* list = Control<QListWidget>("1045");
        list->clearSelection();
        for (int r : rows) list->item(r)->setSelected(true);
    }
    // Only the first m_bandCount entries are the chosen bands; m_bands may hold more slots.
    std::vector<std::uint16_t> Chosen() const {
        return std::vector<std::uint16_t>(dlg.m_bands.begin(), dlg.m_bands.begin() + dlg.m_bandCount);
    }
    QStringList Listed() {
        QStringList out;
        auto* list = Control<QListWidget>("1046");
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    ScriptedUi ui;
    CBandsSelectionDlg dlg;
};

TEST_F(BandsSelection, OpensWithTheScenesBands) {
    EXPECT_EQ(dlg.windowTitle(), "Bands Selection");
    EXPECT_EQ(Control<QLineEdit>("1050")->text(), "There are 4 Bands in source image,Select for Classification ");
    auto* list = Control<QListWidget>("1045");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->item(0)->text(), "Band1");
    EXPECT_EQ(list->item(3)->text(), "Band4");
    EXPECT_EQ(Control<QLineEdit>("1058")->text(), "/data/scene.tif");
    // The default m_algorithm of 1 checks the first algorithm button.
    EXPECT_TRUE(Control<QRadioButton>("1047")->isChecked());
    EXPECT_EQ(Control<QPushButton>("1")->text(), "Perform Classification");
    EXPECT_FALSE(Control<QPushButton>("1061")->icon().isNull());
}

TEST_F(BandsSelection, AddTakesTheListOrderAndRemoveShiftsTheRest) {
    // Selected in the order 2, 0, 1, but added in list order.
    Select({2, 0, 1});
    dlg.OnAdd();
    EXPECT_EQ(Chosen(), (std::vector<std::uint16_t>{0, 1, 2}));
    dlg.OnAdd();  // nothing new
    EXPECT_EQ(Chosen(), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(Listed(), QStringList({"Band1", "Band2", "Band3"}));

    // Bands 2 and 4 added in two steps, then band 2 removed.
    dlg.m_bandCount = 0;
    // With the count reset, OnInitDialog also empties the chosen list, so the second part starts
    // with no bands.
    dlg.OnInitDialog();
    Select({1});
    dlg.OnAdd();
    Select({3});
    dlg.OnAdd();
    EXPECT_EQ(Chosen(), (std::vector<std::uint16_t>{1, 3}));
    auto* chosen = Control<QListWidget>("1046");
    dlg.OnRemove();  // nothing selected: nothing happens
    EXPECT_EQ(Chosen(), (std::vector<std::uint16_t>{1, 3}));
    // In the chosen list's single-selection mode, making row 0 current also selects it, which
    // OnRemove requires.
    chosen->setCurrentRow(0);
    dlg.OnRemove();
    EXPECT_EQ(Chosen(), std::vector<std::uint16_t>{3});
    EXPECT_EQ(Listed(), QStringList{"Band4"});

    // The next use shows the bands chosen before.
    dlg.OnInitDialog();
    EXPECT_EQ(Listed(), QStringList{"Band4"});
}

TEST_F(BandsSelection, OkChecksPathsAndBands) {
    struct Case {
        const char* name;
        bool classify;
        std::string output;
        int bands;
        std::vector<std::string> messages;
        bool accepted;
    };
    const Case cases[] = {
        {"no output", true, "", 1, {"Output File"}, false},
        {"no bands", true, "/data/out.tif", 0, {"Bands not selected"}, false},
        {"ready", true, "/data/out.tif", 2, {}, true},
        {"preview without output", false, "", 1, {}, true},
        {"preview without bands", false, "", 0, {"Bands not selected"}, false},
    };
    // Each case starts from no bands and a fresh OnInitDialog, so the mode and output of the case
    // are what the controls show.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        dlg.m_classifyMode = c.classify;
        dlg.m_outputPath = c.output;
        dlg.m_bandCount = 0;
        dlg.OnInitDialog();
        EXPECT_EQ(Control<QLineEdit>("1059")->isEnabled(), c.classify);
        EXPECT_EQ(Control<QPushButton>("1")->text(), c.classify ? "Perform Classification" : "Preview");
        // Two bands select rows 0 and 1, one band re-selects row 0 only, and zero bands skip Add.
        Select({0, 1});
        if (c.bands == 1) Select({0});
        if (c.bands) dlg.OnAdd();
        dlg.OnOK();
        // In preview mode an empty output raises no message; only the missing bands do.
        EXPECT_EQ(ui.texts(), c.messages);
        EXPECT_EQ(dlg.m_accepted, c.accepted);
    }
}

TEST_F(BandsSelection, TypedPathsCountAtOk) {
    Select({0});
    dlg.OnAdd();
    // Typed paths reach the members through UpdateData at OK, with no browse button used.
    Control<QLineEdit>("1059")->setText("/data/typed.tif");
    Control<QLineEdit>("1127")->setText("/data/typed.txt");
    dlg.OnOK();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dlg.m_accepted);
    EXPECT_EQ(dlg.m_outputPath, "/data/typed.tif");
    EXPECT_EQ(dlg.m_reportPath, "/data/typed.txt");
}

TEST_F(BandsSelection, BrowseButtonsAndOptions) {
    // In turn; a cancelled dialog ("") keeps the path chosen before.
    struct Case {
        std::string chosen, output;
    };
    // The cases run in turn on one dialog. The last, a cancelled dialog, must keep the path from
    // the case before it, including the extension added to the last path component.
    for (const auto& c : {Case{"/data/out", "/data/out.tif"}, Case{"/data/out.TIF", "/data/out.TIF"},
                          Case{"/data/a.tif/out", "/data/a.tif/out.tif"}, Case{"", "/data/a.tif/out.tif"}}) {
        SCOPED_TRACE(c.chosen);
        ui.answerDialogs({c.chosen});
        dlg.OnBrowseOutput();
        EXPECT_EQ(dlg.m_outputPath, c.output);
        EXPECT_EQ(Control<QLineEdit>("1059")->text().toStdString(), c.output);
    }
    // The filter of the last save dialog shown must be the output's, unchanged.
    EXPECT_EQ(ui.dialogs.back().filter, "Data Files (*.tif;*.TIF)|*.tif; *.TIF||Data Files (*.kpl;*.KPL)|*.kpl; *.KPL|");
    for (const auto& c : {Case{"/data/report.txt", "/data/report.txt"}, Case{"", "/data/report.txt"}}) {
        SCOPED_TRACE(c.chosen);
        ui.answerDialogs({c.chosen});
        dlg.OnBrowseReport();
        EXPECT_EQ(dlg.m_reportPath, c.output);
        EXPECT_EQ(Control<QLineEdit>("1127")->text().toStdString(), c.output);
    }

    // The third algorithm button sets m_algorithm to 3 through its lambda.
    Control<QRadioButton>("1049")->click();
    EXPECT_EQ(dlg.m_algorithm, 3);
    Control<QCheckBox>("1060")->click();
    EXPECT_TRUE(dlg.m_withNull);

    // Use Mask: a chosen file is kept; none unticks the box with a message.
    ui.answerDialogs({"/data/area.mas", ""});
    // The first tick takes /data/area.mas from the scripted dialog.
    Control<QCheckBox>("1072")->click();
    EXPECT_EQ(dlg.m_useMask, 1);
    EXPECT_EQ(dlg.m_maskPath, "/data/area.mas");
    // Unticking asks nothing, so the empty answer is left for the next tick.
    Control<QCheckBox>("1072")->click();  // untick
    // This tick receives the empty answer, which gives the message and unticks the box.
    Control<QCheckBox>("1072")->click();  // tick, then cancel the dialog
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Mask file is null"});
    EXPECT_EQ(dlg.m_useMask, 0);
    EXPECT_FALSE(Control<QCheckBox>("1072")->isChecked());

    // The choices stay for the next use.
    dlg.OnInitDialog();
    // OnInitDialog reads the members again, so the algorithm and null class choices survive to the
    // next use.
    EXPECT_TRUE(Control<QRadioButton>("1049")->isChecked());
    EXPECT_TRUE(Control<QCheckBox>("1060")->isChecked());
}

// The output image and the report of a classification: a file the run reads (the
// scene under any spelling or link, the sample file) is refused with the entries kept;
// an existing file is replaced only after the question, once per use of the dialog.
class BandsSelectionOutputs : public BandsSelection {
protected:
    void SetUp() override {
        BandsSelection::SetUp();
        // Each file holds its own name, so a file overwritten by mistake would show in its
        // content.
        for (const char* name : {"scene.tif", "train.sam", "old.tif", "old.txt"})
            sky::testing::writeFile(tmp.file(name), name);
        // A link to the scene, so the refusal must see through links as well as spellings.
        std::filesystem::create_symlink(tmp.file("scene.tif"), tmp.file("link.tif"));
        dlg.m_inputPath = tmp.file("scene.tif");
        // The scene and the sample file are both inputs besides File Input.
        dlg.m_otherInputs = {tmp.file("scene.tif"), tmp.file("train.sam")};
        dlg.OnInitDialog();
        Select({0});
        dlg.OnAdd();
    }
    // The replace question expected for a file in the temporary directory.
    std::string Replace(const std::string& name) { return tmp.file(name) + " already exists.\nDo you want to replace it?"; }
    static constexpr const char* kRefused = "The output file is one of the input files; writing it would destroy the input.\n"
                                            "Choose another output file.";
    sky::testing::TempDir tmp;
};

TEST_F(BandsSelectionOutputs, OkRefusesAnInputAndAsksBeforeReplacing) {
    struct Case {
        const char* name;
        std::string output, report;
        std::vector<int> answers;
        std::vector<std::string> messages;
        bool accepted;
    };
    const Case cases[] = {
        {"output is the scene", tmp.file("scene.tif"), "", {}, {kRefused}, false},
        {"output is the scene spelt otherwise", tmp.file("./x/../scene.tif"), "", {}, {kRefused}, false},
        {"output is a link to the scene", tmp.file("link.tif"), "", {}, {kRefused}, false},
        {"output is the sample file", tmp.file("train.sam"), "", {}, {kRefused}, false},
        {"report is the scene", tmp.file("new.tif"), tmp.file("scene.tif"), {}, {kRefused}, false},
        {"report is the sample file", tmp.file("new.tif"), tmp.file("train.sam"), {}, {kRefused}, false},
        {"existing output, No", tmp.file("old.tif"), "", {platform::IDNO}, {Replace("old.tif")}, false},
        {"existing output, Yes", tmp.file("old.tif"), "", {platform::IDYES}, {Replace("old.tif")}, true},
        {"existing report, No", tmp.file("new.tif"), tmp.file("old.txt"), {platform::IDNO}, {Replace("old.txt")}, false},
        {"no report named, the scene's exists", tmp.file("new.tif"), "", {platform::IDNO}, {Replace("scene.txt")}, false},
        {"new output and report", tmp.file("new.tif"), tmp.file("new.txt"), {}, {}, true},
    };
    // The directory x must exist for the "./x/../scene.tif" spelling to resolve to the scene.
    std::filesystem::create_directory(tmp.file("x"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case creates scene.txt, the report the scene gets by default. The file stays
        // for the cases after it, and the last case names its own report, so it is not affected.
        if (std::string(c.name).find("scene's exists") != std::string::npos)
            sky::testing::writeFile(tmp.file("scene.txt"), "first run");
        ui.messages.clear();
        dlg.OnInitDialog();
        Control<QLineEdit>("1059")->setText(QString::fromStdString(c.output));
        Control<QLineEdit>("1127")->setText(QString::fromStdString(c.report));
        // Answers are queued before OK, one for each question the case expects.
        for (int a : c.answers) ui.answerMessages({a});
        dlg.OnOK();
        EXPECT_EQ(ui.texts(), c.messages);
        EXPECT_EQ(dlg.m_accepted, c.accepted);
        // The entries stay for another choice.
        EXPECT_EQ(Control<QLineEdit>("1059")->text().toStdString(), c.output);
        // Whatever the case, the scene's content must be unchanged.
        EXPECT_EQ(sky::testing::readFile(tmp.file("scene.tif")), "scene.tif");
    }
}

TEST_F(BandsSelectionOutputs, TheBrowseButtonsAskOnceForTheNameWritten) {
    // The scene picked: refused, the path shown before stays.
    ui.answerDialogs({tmp.file("scene.tif")});
    dlg.OnBrowseOutput();
    ASSERT_EQ(ui.texts(), std::vector<std::string>{kRefused});
    // The message detail names both the output and the input it collides with.
    EXPECT_EQ(ui.messages[0].detail, "Output: " + tmp.file("scene.tif") + "\nInput: " + tmp.file("scene.tif"));
    EXPECT_TRUE(dlg.m_outputPath.empty());
    // "old" becomes old.tif, which exists: the question is about old.tif, and the save
    // dialog itself does not ask about "old".
    ui.messages.clear();
    ui.answerDialogs({tmp.file("old")});
    ui.answerMessages({platform::IDNO});
    dlg.OnBrowseOutput();
    EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Replace("old.tif")});
    EXPECT_TRUE(dlg.m_outputPath.empty());
    // Two save dialogs and two Yes answers confirm old.tif and old.txt for this use of the dialog.
    ui.answerDialogs({tmp.file("old"), tmp.file("old.txt")});
    ui.answerMessages({platform::IDYES, platform::IDYES});
    dlg.OnBrowseOutput();
    dlg.OnBrowseReport();
    EXPECT_EQ(dlg.m_outputPath, tmp.file("old.tif"));
    EXPECT_EQ(dlg.m_reportPath, tmp.file("old.txt"));
    // OK asks no more in this use ...
    ui.messages.clear();
    // Both paths are among the confirmed ones, the report through ReportToWrite, so OK asks
    // nothing.
    dlg.OnOK();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(dlg.m_accepted);
    // ... but the next use, which keeps the report, asks again before replacing it.
    dlg.OnInitDialog();
    Control<QLineEdit>("1059")->setText(QString::fromStdString(tmp.file("new.tif")));
    ui.answerMessages({platform::IDNO});
    dlg.OnOK();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{Replace("old.txt")});
    EXPECT_FALSE(dlg.m_accepted);
}

TEST_F(BandsSelection, RunsModallyAndCancels) {
    // The single shot runs once exec has entered its event loop; Cancel reaches OnCancel and gives
    // Rejected.
    QTimer::singleShot(0, [this] { Control<QPushButton>("2")->click(); });
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_FALSE(dlg.m_accepted);
    // An output is set so that OK passes in classification mode; the input comes from the fixture.
    dlg.m_outputPath = "/data/out.tif";
    QTimer::singleShot(0, [this] {
        // Selects band 4, adds it and presses OK, all from inside the modal loop.
        Select({3});
        Control<QPushButton>("1056")->click();
        Control<QPushButton>("1")->click();
    });
    EXPECT_EQ(dlg.DoModal(), QDialog::Accepted);
    EXPECT_TRUE(dlg.m_accepted);
    EXPECT_EQ(Chosen(), std::vector<std::uint16_t>{3});
}

// Clicks toggle one band each; Shift+click adds every band from the one clicked last,
// as list boxes do, and keeps the bands selected before.
TEST_F(BandsSelection, ShiftClickSelectsTheRange) {
    dlg.m_sourceBands = 7;
    dlg.OnInitDialog();
    // The dialog must be shown so that the items have visual rectangles for the mouse clicks.
    dlg.show();
    auto* list = Control<QListWidget>("1045");
    list->clearSelection();
    // Clicks at the centre of an item's rectangle, with the given keys held.
    const auto click = [list](int row, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, keys, list->visualItemRect(list->item(row)).center());
    };
    const auto selected = [list] {
        std::vector<int> rows;
        for (int r = 0; r < list->count(); ++r)
            if (list->item(r)->isSelected()) rows.push_back(r);
        return rows;
    };
    click(0);
    EXPECT_EQ(selected(), (std::vector<int>{0}));
    click(2);
    click(5, Qt::ShiftModifier);  // from band 3 to band 6
    EXPECT_EQ(selected(), (std::vector<int>{0, 2, 3, 4, 5}));
    click(0);  // a plain click still toggles one
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5}));
    click(6);
    click(5, Qt::ShiftModifier);  // upwards too, and nothing toggled off
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4, 5, 6}));
    // Add takes the final selection in list order.
    dlg.m_bandCount = 0;
    dlg.OnAdd();
    EXPECT_EQ(Chosen(), (std::vector<std::uint16_t>{2, 3, 4, 5, 6}));
}

}  // namespace
