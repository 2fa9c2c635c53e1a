// What the component hands back through filePath() after each way its windows close.
#include "DiscprobeFixture.h"
#include "cdcatalogue/discprobe/Texts.h"
#include "cdcatalogue/discprobe/Form7.h"
#include "cdcatalogue/discprobe/PlatterlensObject.h"
#include "platform/testing/ScriptedUi.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace discprobe;
using discprobe::tests::CdShelf;
using discprobe::tests::FakeDrives;
using discprobe::tests::ModalScript;
namespace fx = products::fixture;
using Step = ModalScript::Step;

// This wraps an action on the information window into a step keyed "Form7", the name showOnce
// looks for in script.seen.
Step form7(std::function<void(Form7*)> act) {
    return {"Form7", [act](QWidget* w) { act(static_cast<Form7*>(w)); }};
}

// These are the three ways the window can end: LOAD DATA, CLOSE and the title-bar close box. The
// table below expects the close box to hand back what LOAD DATA does.
const Step kLoadData = form7([](Form7* f) { f->LoadData->click(); });
const Step kClose = form7([](Form7* f) { f->Close->click(); });
const Step kCloseBox = form7([](Form7* f) { f->close(); });

// The fake drives are moved into the lens, so each call builds a fresh set.
std::unique_ptr<PlatterlensObject> lensOn(const std::vector<DriveEntry>& entries, const std::string& database) {
    auto drives = std::make_unique<FakeDrives>();
    drives->entries = entries;
    return std::make_unique<PlatterlensObject>(std::move(drives), database);
}

// An Outcome holds showDialog's result, filePath() read right after it, and whether the
// information window appeared in the script.
struct Outcome {
    bool result;
    QString path;
    bool formShown;
};

// The script lives for the whole showDialog call. filePath() is read only after the call returns.
Outcome showOnce(Platterlens& lens, std::vector<Step> steps) {
    ModalScript script(std::move(steps));
    const bool result = lens.showDialog();
    const bool shown = std::count(script.seen.begin(), script.seen.end(), "Form7") > 0;
    return {result, lens.filePath(), shown};
}

TEST(FilePath, AfterEachWayTheWindowCloses) {
    CdShelf shelf;
    const std::string database = shelf.database();
    const std::string cd = shelf.cd("cd");
    const QString imagery = QString::fromStdString(shelf.imagery);
    fx::ProductCd noImagery;
    noImagery.imagery = false;
    const std::string bare = shelf.cd("bare", noImagery);
    fx::ProductCd noInfo;
    noInfo.writeCdInfo = false;
    const std::string infoless = shelf.cd("infoless", noInfo);
    // One ScriptedUi serves every case; its messages are cleared per case below.
    sky::testing::ScriptedUi ui;

    // Every row gives a single drive, so the drive dialog never shows and any steps act on the
    // information window alone. Only the missing CDINFO fails the call. The window's own close
    // after an unfinished reading still hands back the imagery.
    const struct {
        const char* what;
        std::string root;
        std::string database;
        std::vector<Step> steps;
        Outcome want;
    } cases[] = {
        {"LOAD DATA", cd, database, {kLoadData}, {true, imagery, true}},
        {"CLOSE", cd, database, {kClose}, {true, "", true}},
        {"the close box, as LOAD DATA", cd, database, {kCloseBox}, {true, imagery, true}},
        // The window closes itself when it becomes active.
        {"a reading that did not finish", cd, shelf.dir.file("none.db"), {}, {true, imagery, true}},
        {"PRODUCT1 without imagery: the folder", bare, database, {},
         {true, QString::fromStdString(bare + "PRODUCT1/"), true}},
        {"CDINFO missing: the call fails", infoless, database, {}, {false, "", false}},
    };
    // Each case's messages: the missing database and the missing CDINFO are told.
    const std::vector<std::vector<std::string>> told = {
        {}, {}, {}, {discprobe::noSheetDatabase(shelf.dir.file("none.db"))}, {}, {discprobe::noCdInfo(infoless + "CDINFO")}};
    // An index is used because `told` runs parallel to `cases`.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        // Clearing keeps each case's message check to its own run.
        ui.messages.clear();
        auto lens = lensOn({discprobe::tests::driveAt(c.root)}, c.database);
        const Outcome run = showOnce(*lens, c.steps);
        EXPECT_EQ(run.result, c.want.result);
        EXPECT_EQ(run.path, c.want.path);
        // The window is missing only where CDINFO is missing: that call fails before the window is
        // built.
        EXPECT_EQ(run.formShown, c.want.formShown);
        EXPECT_EQ(ui.texts(), told[i]);
    }
}

TEST(FilePath, EachCallStartsEmpty) {
    CdShelf shelf;
    const std::string database = shelf.database();
    const std::string cd = shelf.cd("cd");
    sky::testing::ScriptedUi ui;
    // With two drives, the drive dialog shows on every call, and OK without a change uses the
    // first entry, `cd`.
    auto lens = lensOn({discprobe::tests::driveAt(cd), discprobe::tests::driveAt(shelf.blank("other"))}, database);
    EXPECT_EQ(lens->filePath(), "");
    // This value must not survive the next showDialog, even one that fails.
    lens->setFilePath("/somewhere/else");
    EXPECT_EQ(lens->filePath(), "/somewhere/else");

    const Step cancelDrive{"Dialog", [](QWidget* w) { static_cast<Dialog*>(w)->CancelButton->click(); }};
    const Step firstDrive{"Dialog", [](QWidget* w) { static_cast<Dialog*>(w)->OKButton->click(); }};
    const struct {
        std::vector<Step> steps;
        QString path;
    } calls[] = {
        {{cancelDrive}, ""},                       // the earlier path does not survive
        {{firstDrive, kLoadData}, QString::fromStdString(shelf.imagery)},
        {{firstDrive, kClose}, ""},
        {{firstDrive, kLoadData}, QString::fromStdString(shelf.imagery)},
    };
    // All calls share one lens. An imagery path left by LOAD DATA is cleared by the following
    // CLOSE.
    for (const auto& call : calls) {
        const Outcome run = showOnce(*lens, call.steps);
        // Only the Cancel call has a single step. CLOSE still succeeds, so the result does not
        // depend on which button ends the window.
        EXPECT_EQ(run.result, call.steps.size() > 1);  // Cancel fails the call
        EXPECT_EQ(run.path, call.path);
    }
}

// No CD read, whichever way: the call fails, the information window never shows.
TEST(FilePath, AbandonedDriveChoiceFailsTheCallWithoutTheWindow) {
    CdShelf shelf;
    sky::testing::ScriptedUi ui;
    const std::string blank = shelf.blank("blank");
    const std::string database = shelf.database();
    // Each case builds its own lens, so the drive dialog reached by Cancel here is always a fresh
    // one.
    const Step cancelDrive{"Dialog", [](QWidget* w) { static_cast<Dialog*>(w)->CancelButton->click(); }};
    const struct {
        const char* what;
        std::vector<DriveEntry> drives;
        std::vector<Step> steps;
        std::vector<std::string> folders;  // the folder picker's answers; "" = Cancel
        std::vector<int> answers;          // to the messages
        std::vector<std::string> told;
    } cases[] = {
        {"no drive", {}, {}, {}, {}, {"NO CDDRIVE"}},
        {"Cancel in the drive dialog", {discprobe::tests::driveAt(blank), discprobe::tests::folderChoice()},
         {cancelDrive}, {}, {}, {}},
        {"Cancel in the folder choice", {discprobe::tests::folderChoice()}, {}, {""}, {}, {}},
        {"a folder without a product, then Cancel", {discprobe::tests::folderChoice()}, {}, {blank},
         {platform::IDCANCEL}, {discprobe::kInsertQrvCd}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui.messages.clear();
        // Answers are queued before the lens is built; the folder-picker and message answers come
        // from separate queues.
        for (const auto& f : c.folders) ui.answerDialogs({f});
        for (int a : c.answers) ui.answerMessages({a});
        auto lens = lensOn(c.drives, database);
        // The earlier path is set so the check below shows that a failed call still empties it.
        lens->setFilePath("/earlier");
        const Outcome run = showOnce(*lens, c.steps);
        EXPECT_FALSE(run.result);
        EXPECT_EQ(run.path, "");
        EXPECT_FALSE(run.formShown);
        EXPECT_EQ(ui.texts(), c.told);
    }
}

}  // namespace
