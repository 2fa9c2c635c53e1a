// What the small tools' dialogs share: the About item and its box, the save question,
// and the label and bar that follow a run.
#include "tools/common/ModalRunner.h"
#include "tools/common/ToolDialog.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAction>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ToolDialog, TheAboutItemShowsTheProgramsBox) {
    QDialog dialog;
    // The About item is the dialog's only action and shows through its context menu; triggering it
    // builds a box named "100" and hands it to the modal runner.
    tools::AddAboutItem(dialog, "&About Clusterra...", "About Clusterra", "Clusterra Version 1.0");
    ASSERT_EQ(dialog.actions().size(), 1);
    QAction* item = dialog.actions()[0];
    EXPECT_EQ(item->objectName(), "101");
    EXPECT_EQ(item->text(), "&About Clusterra...");
    EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
    QString title, text;
    // The runner replaces modal execution, so the test can read the box's title and label and
    // accept it without blocking; resetting it to nullptr afterwards keeps later tests on the
    // default runner.
    tools::SetModalRunner([&](QDialog& about) {
        title = about.windowTitle();
        if (auto* label = about.findChild<QLabel*>()) text = label->text();
        EXPECT_EQ(about.objectName(), "100");
        about.accept();
        return about.result();
    });
    item->trigger();
    tools::SetModalRunner(nullptr);
    EXPECT_EQ(title, "About Clusterra");
    EXPECT_EQ(text, "Clusterra Version 1.0");
}

TEST(ToolDialog, ControlsCarryTheirIds) {
    QDialog dialog;
    // Object names serve as control ids; the trailing true turns autoDefault on, and leaving it
    // out turns it off, as add shows.
    QPushButton* apply = tools::IdButton(&dialog, "Apply", "1", true);
    QPushButton* add = tools::IdButton(&dialog, "Add", "1011");
    QLineEdit* path = tools::PathEdit(&dialog, "1001");
    // The progress bar is created with its text hidden.
    QProgressBar* bar = tools::IdProgressBar(&dialog, "1008");
    EXPECT_EQ(dialog.findChild<QPushButton*>("1"), apply);
    EXPECT_TRUE(apply->autoDefault());
    EXPECT_FALSE(add->autoDefault());
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1001"), path);
    EXPECT_FALSE(bar->isTextVisible());
}

TEST(ToolDialog, PathRowsAndTheApplyCancelRowAnswerTheirButtons) {
    QDialog dialog;
    auto* grid = new QGridLayout(&dialog);
    // The path row puts its read-only edit at column 1 of the given row, with the browse button
    // under the id "1000" reached through OnClicked.
    QLineEdit* input = tools::AddPathRow(grid, 0, &dialog, "Input File", "1000", "1001", 2);
    int applied = 0, browsed = 0;
    // The Apply/Cancel row gives its buttons the ids "1" and "2", makes Apply the default, and
    // here spans three columns of row 1.
    grid->addLayout(tools::ApplyCancelRow(&dialog, [&] { ++applied; }), 1, 0, 1, 3);
    tools::OnClicked(&dialog, "1000", [&] { ++browsed; });
    EXPECT_EQ(dialog.findChild<QLineEdit*>("1001"), input);
    EXPECT_TRUE(input->isReadOnly());
    EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), input);
    auto* apply = dialog.findChild<QPushButton*>("1");
    auto* cancel = dialog.findChild<QPushButton*>("2");
    ASSERT_TRUE(apply && cancel);
    EXPECT_TRUE(apply->isDefault());
    // Clicking browse runs only the browse handler; Apply is not triggered.
    dialog.findChild<QPushButton*>("1000")->click();
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(applied, 0);
    // Enter anywhere in the dialog is Apply, not the browse button.
    dialog.show();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(browsed, 1);
    // Cancel rejects and hides the dialog without running Apply.
    cancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(applied, 1);
}

TEST(ToolDialog, SavePathsTakeTheExtensionOrNothingOnCancel) {
    sky::testing::ScriptedUi ui;
    ui.answerDialogs({"/d/report", "/d/pcs.tif", ""});
    // The chosen name gets the extension when it lacks it ("/d/report" becomes "/d/report.dat"),
    // keeps a name that already has it, and an empty answer, as from a cancelled dialog, gives "".
    EXPECT_EQ(tools::AskSavePath("Report Files (*.dat)|*.dat||", "dat"), "/d/report.dat");
    EXPECT_EQ(tools::AskSavePath("GeoTIFF Files (*.tif)|*.tif||", "tif"), "/d/pcs.tif");
    EXPECT_EQ(tools::AskSavePath("GeoTIFF Files (*.tif)|*.tif||", "tif"), "");
    // Each call opens exactly one Save dialog and passes the filter on unchanged.
    ASSERT_EQ(ui.dialogs.size(), 3u);
    EXPECT_EQ(ui.dialogs[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(ui.dialogs[0].filter, "Report Files (*.dat)|*.dat||");
}

// The question about an existing file is about the file that will be written, after
// its naming; an input is refused before any question.
TEST(ToolDialog, SavePathsAreAskedAboutAsTheyWillBeWritten) {
    sky::testing::TempDir dir;
    sky::testing::writeFile(dir.file("old.txt"), "old");
    sky::testing::writeFile(dir.file("in.txt"), "samples");
    const std::string question = " already exists.\nDo you want to replace it?";
    const struct {
        const char* name;
        std::string chosen;
        // An answer of 0 means no answer is queued, because no question is expected.
        int answer;  // to the question, when asked
        std::string expected;
        std::string text;  // of the one message shown, empty for none
    } cases[] = {
        {"new", dir.file("new"), 0, dir.file("new.txt"), ""},
        {"onto an existing file, Yes", dir.file("old"), platform::IDYES, dir.file("old.txt"), dir.file("old.txt") + question},
        {"onto an existing file, No", dir.file("old"), platform::IDNO, "", dir.file("old.txt") + question},
        {"onto the input", dir.file("in"), 0, "", "Input: " + dir.file("in.txt")},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        ui.answerDialogs({c.chosen});
        if (c.answer) ui.answerMessages({c.answer});
        platform::FileDialogRequest request;
        request.filter = "Text (*.txt)|*.txt||";
        // The naming function adds ".txt", so choosing "old" is asked about as old.txt, and
        // choosing "in" becomes the input in.txt and is refused without a question.
        const auto txt = [](const std::string& chosen) { return chosen + ".txt"; };
        EXPECT_EQ(tools::AskSavePath(request, txt, {dir.file("in.txt")}), c.expected) << c.name;
        ASSERT_EQ(ui.dialogs.size(), 1u);
        // The dialog itself asks nothing: the question is ours.
        EXPECT_TRUE(ui.dialogs[0].callerConfirmsOverwrite) << c.name;
        ASSERT_EQ(ui.messages.size(), c.text.empty() ? 0u : 1u) << c.name;
        // A question shows up in the message text, while a refusal names the input in the detail,
        // so either one matches.
        if (!c.text.empty())
            EXPECT_TRUE(ui.messages[0].text == c.text || ui.messages[0].detail.find(c.text) != std::string::npos)
                << c.name;
    }
    // The input still holds "samples" after the refused save.
    EXPECT_EQ(sky::testing::readFile(dir.file("in.txt")), "samples");
}

TEST(ToolDialog, TheRunProgressFollowsTheRun) {
    QLabel label;
    QProgressBar bar;
    // The progress object writes its status to the label and its range and position to the bar it
    // was given.
    tools::CRunProgress progress(&label, &bar);
    progress.SetStatus("Computing Cov..");
    progress.SetRange(0, 40);
    EXPECT_EQ(label.text(), "Computing Cov..");
    EXPECT_EQ(bar.maximum(), 40);
    EXPECT_EQ(bar.value(), 0);
    progress.SetPos(17);
    EXPECT_EQ(bar.value(), 17);
    // SetPos returns the position that was there before, 17, and moves the bar to 18.
    EXPECT_EQ(progress.SetPos(18), 17);
    // An empty run leaves a bar that cannot run backwards.
    progress.SetRange(0, -1);
    // A range of 0 to -1 leaves a maximum of 0, not -1.
    EXPECT_EQ(bar.maximum(), 0);
    // ShowNow sets the label's text directly.
    tools::ShowNow(&label, "Writing Output");
    EXPECT_EQ(label.text(), "Writing Output");
}

}  // namespace
