// Choosing the CD: the drive list, the drive dialog, the folder picker and the
// messages, as the information window's load runs them.
#include "DiscprobeFixture.h"
#include "cdcatalogue/discprobe/Form7.h"
#include "cdcatalogue/discprobe/Texts.h"
#include "platform/testing/ScriptedUi.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace discprobe;
using discprobe::tests::CdShelf;
using discprobe::tests::FakeDrives;
using discprobe::tests::ModalScript;
using Step = ModalScript::Step;
using Strings = std::vector<std::string>;

// Drive dialog steps. The dialog shows with `selected` as the current entry.
Step pick(int index, int selected = 0) {
    // The step is keyed "Dialog", the name run() counts in script.seen. It first checks which
    // entry the drive dialog preselected, then picks `index` and presses OK, so one step proves
    // both the preselection and the choice. For example, pick(1, 0) in the Retry case shows that
    // the reopened dialog starts on entry 0 again.
    return {"Dialog", [index, selected](QWidget* w) {
                auto* d = static_cast<Dialog*>(w);
                EXPECT_EQ(d->Combo1->currentIndex(), selected);
                d->Combo1->setCurrentIndex(index);
                d->OKButton->click();
            }};
}
// Cancel in the drive dialog. Every row using it expects no root, no image and TerminateFlag -1.
Step cancel() {
    return {"Dialog", [](QWidget* w) { static_cast<Dialog*>(w)->CancelButton->click(); }};
}
// The table expects the first drive (cdA) after the close box, so the entry chosen here has no
// effect.
Step closeBox() {
    return {"Dialog", [](QWidget* w) {
                auto* d = static_cast<Dialog*>(w);
                d->Combo1->setCurrentIndex(1);  // not kept: the list is filled again
                d->close();
            }};
}

// A Case is one row of the drive-choice table. The inputs are the drives, the queued answers for
// message boxes and folder pickers, and the steps run against the drive dialog. The remaining
// fields are what run() checks once load() returns.
struct Case {
    const char* what;
    std::vector<DriveEntry> drives;
    std::vector<int> messageAnswers;
    Strings folderAnswers;  // "" = Cancel
    std::vector<Step> steps;
    // Expected:
    Strings messages;
    // This is the number of folder dialogs the scripted UI recorded. Each one must be of kind
    // Folder.
    int folderPickers;
    // This is the number of "Dialog" entries in script.seen, that is, how often the drive dialog
    // showed. It is 2 when Retry asks for the drive again.
    int dialogsShown;
    std::string root;  // GlobalMainPath
    bool located;      // FileImage set
    // This is the value expected in form.dialog()->TerminateFlag. It is -1 where the choice was
    // abandoned (no drive, Cancel, picker cancelled) and 0 otherwise, even when Retry then Cancel
    // leaves no product.
    short terminateFlag;
};

// Each test gets a fresh shelf holding two product CDs, one blank folder and the sheet database.
// The members are initialised in declaration order, so `shelf` exists before the cd() calls use
// it.
class DriveChoice : public ::testing::Test {
protected:
    void run(const Case& c) {
        SCOPED_TRACE(c.what);
        sky::testing::ScriptedUi ui;
        // Answers are queued one by one in the table's order, so a Retry listed before a Cancel
        // answers the first message.
        for (int a : c.messageAnswers) ui.answerMessages({a});
        for (const auto& f : c.folderAnswers) ui.answerDialogs({f});
        FakeDrives drives;
        drives.entries = c.drives;
        Form7 form(drives, database);
        {
            // The drive-dialog count is read inside this block, while the script that recorded it
            // still exists.
            ModalScript script(c.steps);
            // The call fails when no CD was read: no drive, Cancel, no product.
            EXPECT_EQ(form.load(), c.located);
            EXPECT_EQ(std::count(script.seen.begin(), script.seen.end(), "Dialog"), c.dialogsShown);
        }
        EXPECT_EQ(ui.texts(), c.messages);
        for (const auto& m : ui.messages) {
            EXPECT_EQ(m.caption, kCaption);
            // The folder that holds no product is named beside the message.
            if (m.text == kInsertQrvCd) EXPECT_EQ(m.detail, noProductFolder(blank));
        }
        EXPECT_EQ(static_cast<int>(ui.dialogs.size()), c.folderPickers);
        for (const auto& d : ui.dialogs) EXPECT_EQ(d.kind, platform::FileDialogKind::Folder);
        // The chosen root is kept even when it holds no product; the Retry-then-Cancel row keeps
        // `blank`. The root is empty only when no drive or folder was chosen.
        EXPECT_EQ(form.GlobalMainPath, c.root);
        EXPECT_EQ(form.FileImage.empty(), !c.located);
        // dialog() must exist after every load, including "no drive at all", where the drive
        // dialog never showed, because the flag is read from it.
        ASSERT_TRUE(form.dialog());
        EXPECT_EQ(form.dialog()->TerminateFlag, c.terminateFlag);
        // InfoLoaded is a string, "True" or "False", not a bool.
        EXPECT_EQ(form.InfoLoaded, c.located ? "True" : "False");
    }

    CdShelf shelf;
    std::string cdA = shelf.cd("cdA");
    std::string cdB = shelf.cd("cdB");
    std::string blank = shelf.blank("blank");
    // This path is handed to every Form7 built in run().
    std::string database = shelf.database();
};

TEST_F(DriveChoice, DrivesDialogAndMessages) {
    using tests::driveAt;
    using tests::folderChoice;
    // Message answers use the platform's IDRETRY and IDCANCEL codes.
    const int retry = platform::IDRETRY, cancelAnswer = platform::IDCANCEL;
    // Columns follow Case. In the "Retry asks for the drive again" row, entry 0 (blank) is picked
    // first and kInsertQrvCd is answered Retry. The dialog then shows again preselected at 0, and
    // cdB is picked, giving one message, two dialogs and root cdB.
    const Case cases[] = {
        {"no drive at all", {}, {}, {}, {}, {kNoCdDrive}, 0, 0, "", false, -1},
        {"one drive: used without the dialog", {driveAt(cdA)}, {}, {}, {}, {}, 0, 0, cdA, true, 0},
        {"two drives: the dialog, first preselected", {driveAt(cdA), driveAt(cdB)}, {}, {}, {pick(1)}, {}, 0, 1, cdB,
         true, 0},
        {"two drives: Cancel", {driveAt(cdA), driveAt(cdB)}, {}, {}, {cancel()}, {}, 0, 1, "", false, -1},
        {"two drives: the close box uses the first", {driveAt(cdA), driveAt(cdB)}, {}, {}, {closeBox()}, {}, 0, 1, cdA,
         true, 0},
        {"no product: Retry, then Cancel", {driveAt(blank)}, {retry, cancelAnswer}, {}, {},
         {kInsertQrvCd, kInsertQrvCd}, 0, 0, blank, false, 0},
        {"no product: Retry asks for the drive again", {driveAt(blank), driveAt(cdB)}, {retry}, {},
         {pick(0), pick(1, 0)}, {kInsertQrvCd}, 0, 2, cdB, true, 0},
        {"only the folder choice: the picker opens at once", {folderChoice()}, {}, {cdA}, {}, {}, 1, 0, cdA, true, 0},
        {"folder picker cancelled", {folderChoice()}, {}, {""}, {}, {}, 1, 0, "", false, -1},
        {"folder without a product: Retry opens the picker again", {folderChoice()}, {retry}, {blank, cdB}, {},
         {kInsertQrvCd}, 2, 0, cdB, true, 0},
        {"one disc and the folder choice: the dialog shows", {driveAt(cdA), folderChoice()}, {}, {cdB}, {pick(1)}, {},
         1, 1, cdB, true, 0},
    };
    // run() builds its own ScriptedUi and Form7, so queued answers never carry from one case to
    // the next. Only the shelf is shared.
    for (const auto& c : cases) run(c);
}

TEST_F(DriveChoice, FolderChoiceWithoutTrailingSlashAndVolumeFolder) {
    // The picker's answer gets its "/"; a folder named like the volume file stops the
    // call before CDINFO is read.
    sky::testing::ScriptedUi ui;
    discprobe::tests::fx::ProductCd recipe;
    recipe.volumeIsFolder = true;
    const std::string bad = shelf.cd("volfolder", recipe);
    // `bad` ends in "/", so dropping its last character gives the picker's answer without the
    // slash.
    ui.answerDialogs({bad.substr(0, bad.size() - 1)});
    FakeDrives drives;
    drives.entries = {tests::folderChoice()};
    Form7 form(drives, database);
    // The call fails with kNoQrvCd, whose detail names the folder. FileImage stays empty.
    EXPECT_FALSE(form.load());
    EXPECT_EQ(form.GlobalMainPath, bad);
    EXPECT_EQ(ui.texts(), Strings{kNoQrvCd});
    EXPECT_EQ(ui.messages[0].detail, volumeIsFolder(bad));
    EXPECT_EQ(form.FileImage, "");
}

}  // namespace
