// The information window itself: its controls, what a reading puts into them, and
// the rule by which it closes itself.
#include "DiscprobeFixture.h"
#include "cdcatalogue/discprobe/Form7.h"
#include "cdcatalogue/discprobe/Texts.h"
#include "platform/testing/ScriptedUi.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace discprobe;
using discprobe::tests::CdShelf;
using discprobe::tests::FakeDrives;
namespace fx = products::fixture;

// Returns the texts in the order the list shows them, so tests can check the sort order.
QStringList items(const QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
}

class Form7Test : public ::testing::Test {
protected:
    // The window loaded on one CD copy.
    std::unique_ptr<Form7> loaded(const fx::ProductCd& recipe, bool withDatabase = true) {
        // Each call writes a CD named "cd". The database is created the first time it is needed
        // and then reused.
        drives.entries = {discprobe::tests::driveAt(shelf.cd("cd", recipe))};
        if (withDatabase && database.empty()) database = shelf.database();
        // Without the database, the form is given a path on the shelf where no file was written.
        auto form = std::make_unique<Form7>(drives, withDatabase ? database : shelf.dir.file("none.db"));
        // load() must succeed even without the database, since the CD itself was read.
        EXPECT_TRUE(form->load());
        return form;
    }
    // A missing box is reported as a test failure, and a marker is returned instead of
    // dereferencing null.
    QString text(const Form7& form, const char* name) {
        QLineEdit* box = form.textBox(name);
        EXPECT_TRUE(box) << name;
        return box ? box->text() : QString("<no box>");
    }

    sky::testing::ScriptedUi ui;
    CdShelf shelf;
    FakeDrives drives;
    std::string database;
};

TEST_F(Form7Test, ControlsAsTheFormsNameThem) {
    // The form is only constructed, not loaded, and no database file is written, so these are the
    // initial control values.
    Form7 form(drives, shelf.databasePath);
    EXPECT_EQ(form.windowTitle(), "QRV Satellite Data Information ");
    EXPECT_EQ(form.size(), QSize(950, 564));  // 14250 x 8460 twips
    EXPECT_EQ(form.SSTab1->size(), QSize(945, 529));
    ASSERT_EQ(form.SSTab1->count(), 3);
    EXPECT_EQ(form.SSTab1->tabText(0), "VIEW CD INFORMATION");
    EXPECT_EQ(form.SSTab1->tabText(1), "VIEW HEADER INFORMATION");
    EXPECT_EQ(form.SSTab1->tabText(2), "TOPO SHEET INDEX");
    // The window opens on the third tab, the sheet index.
    EXPECT_EQ(form.SSTab1->currentIndex(), 2);
    EXPECT_EQ(form.LoadData->text(), "LOAD DATA");
    EXPECT_EQ(form.Close->text(), "CLOSE");
    EXPECT_TRUE(form.LoadData->font().bold());
    // InfoLoaded starts as "False" until a reading finishes.
    EXPECT_EQ(form.InfoLoaded, "False");

    // Every box the readers fill, on its tab, starting with one blank (Layout empty).
    const struct {
        const char* name;
        int tab;
        bool readOnly;
    } boxes[] = {
        {"Prdnum", 0, true},   {"Satid", 0, true},    {"sensor", 0, true},   {"Path", 0, true},
        {"Dop", 0, true},      {"Prdcod", 0, true},   {"Layout", 0, false},  {"Quad", 0, false},
        {"Satid1", 1, false},  {"Dop1", 1, false},    {"Numbnd", 1, true},   {"Imgrec", 1, true},
        {"REclen", 1, true},   {"Pixpl", 1, true},    {"Text20", 1, false},  {"Text19", 1, false},
        {"Text21", 1, false},  {"Text26", 1, true},   {"Text16", 1, false},  {"Sensor1", 1, false},
        {"Path1", 1, false},   {"Mode", 1, false},    {"bndil", 1, false},   {"Row1", 1, false},
        {"Quad1", 1, false},   {"Nbits", 1, true},    {"Clat", 1, false},    {"Clon", 1, false},
        {"Tllat", 1, false},   {"Tllatd", 1, false},  {"Tllon", 1, false},   {"Tllond", 1, false},
        {"Brlat", 1, false},   {"brlatdms", 1, false}, {"Brlon", 1, false},  {"brlondms", 1, false},
    };
    // Each box is found by name through textBox() and must lie under its tab page. It must also
    // have the given read-only flag and start as " ", except Layout, which starts empty.
    for (const auto& b : boxes) {
        QLineEdit* box = form.textBox(b.name);
        ASSERT_TRUE(box) << b.name;
        EXPECT_TRUE(form.SSTab1->widget(b.tab)->isAncestorOf(box)) << b.name;
        EXPECT_EQ(box->isReadOnly(), b.readOnly) << b.name;
        EXPECT_EQ(box->text(), QString(b.name) == "Layout" ? "" : " ") << b.name;
    }
    // All three lists live on the sheet-index tab.
    for (QListWidget* list : {form.List1, form.List2, form.List3})
        EXPECT_TRUE(form.SSTab1->widget(2)->isAncestorOf(list));
    EXPECT_EQ(form.List1->objectName(), "List1");
}

TEST_F(Form7Test, ReadingFillsTheTabsAndSortedLists) {
    auto recipe = discprobe::tests::gridScene();
    auto entries = fx::CdInfoEntries();
    entries[0] = "Product Number:N\xe9 42";  // bytes of the CD shown as Latin-1
    recipe.cdInfo = fx::CdInfoText(entries);
    recipe.volume.mode = "XX";  // no name: Mode keeps its blank
    // loaded() also asserts that load() succeeded.
    const auto form = loaded(recipe);
    EXPECT_EQ(form->InfoLoaded, "True");
    EXPECT_EQ(text(*form, "Prdnum"), QString::fromUtf8("N\u00e9 42"));
    EXPECT_EQ(text(*form, "Layout"), "FULL SCENE");
    EXPECT_EQ(text(*form, "Quad"), "A1");
    EXPECT_EQ(text(*form, "Tllat"), "21.");
    EXPECT_EQ(text(*form, "brlondms"), "77d 00m 00s");
    EXPECT_EQ(text(*form, "Mode"), " ");
    // List3 holds the states, List2 the larger sheets and List1 their sixteen subdivisions.
    EXPECT_EQ(items(form->List3), QStringList{"Westmark"});
    EXPECT_EQ(items(form->List2), QStringList{"S20-76"});
    const QStringList sheets = items(form->List1);
    ASSERT_EQ(sheets.size(), 16);
    // The sort is textual, so "S20-76/10" and "S20-76/11" come before "S20-76/2".
    EXPECT_EQ(sheets.mid(0, 3), (QStringList{"S20-76/1", "S20-76/10", "S20-76/11"}));
    EXPECT_EQ(form->SSTab1->currentIndex(), 2);
}

// Without the sheet database or the CD information file the window says so, naming
// the file, rather than staying empty without a word.
TEST_F(Form7Test, MissingDatabaseOrCdInfoIsToldNamingTheFile) {
    {
        // Without the database, exactly one message is shown and it names the missing file.
        const auto form = loaded(discprobe::tests::gridScene(), false);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.lastText(), discprobe::noSheetDatabase(shelf.dir.file("none.db")));
        EXPECT_EQ(text(*form, "Tllat"), "21.");  // what was read stays shown
        // The lists stay empty because the sheet search never ran.
        EXPECT_EQ(form->List2->count(), 0);
    }
    ui.messages.clear();
    fx::ProductCd noInfo = discprobe::tests::gridScene();
    noInfo.writeCdInfo = false;
    drives.entries = {discprobe::tests::driveAt(shelf.cd("noinfo", noInfo))};
    Form7 form(drives, shelf.database());
    // Without CDINFO the load fails rather than showing an empty window.
    EXPECT_FALSE(form.load());
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind at 0 checks that the message starts with this text. The find below checks that the
    // folder's path appears in it.
    EXPECT_EQ(ui.lastText().rfind("The CD information file cannot be opened", 0), 0u) << ui.lastText();
    EXPECT_NE(ui.lastText().find(shelf.dir.file("noinfo")), std::string::npos) << ui.lastText();

    // A PRODUCT1 without a volume file: the folder and what it lacks.
    ui.messages.clear();
    const std::string noVolume = shelf.cd("novolume", discprobe::tests::gridScene());
    // Every file in PRODUCT1 whose name starts with VOLUME is removed, whatever its extension.
    for (const auto& entry : std::filesystem::directory_iterator(noVolume + "PRODUCT1"))
        if (entry.path().filename().string().rfind("VOLUME", 0) == 0) std::filesystem::remove(entry.path());
    drives.entries = {discprobe::tests::driveAt(noVolume)};
    Form7 bare(drives, shelf.databasePath);
    EXPECT_FALSE(bare.load());
    ASSERT_EQ(ui.messages.size(), 1u);
    // The text is kNoQrvCd, and the detail names the folder without a volume file.
    EXPECT_EQ(ui.lastText(), discprobe::kNoQrvCd);
    EXPECT_EQ(ui.messages[0].detail, discprobe::noVolumeFile(noVolume));
}

TEST_F(Form7Test, ClosesItselfWhenActivatedOnlyIfTheReadingDidNotFinish) {
    for (bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "stopped");
        // `finished` also serves as withDatabase: with the database the reading finishes, and
        // without it the reading stops before the lists.
        const auto form = loaded(discprobe::tests::gridScene(), finished);
        EXPECT_EQ(form->InfoLoaded, finished ? "True" : "False");
        // Counting QDialog::finished shows whether the window closed itself.
        QSignalSpy closed(form.get(), &QDialog::finished);
        form->show();
        form->activateWindow();
        // A loaded machine may take a while to deliver the activation.
        if (finished)
            QTest::qWait(100);
        else
            QTest::qWaitFor([&] { return closed.count() > 0; }, 5000);
        // Only the unfinished reading closes the window, and then exactly once.
        EXPECT_EQ(closed.count(), finished ? 0 : 1);
        EXPECT_EQ(form->isVisible(), finished);
        EXPECT_FALSE(form->FileImage.empty());  // kept either way
        // The lists are reached (emptied) only by a search that runs.
        EXPECT_EQ(form->List3->count(), finished ? 1 : 0);
    }
}

TEST_F(Form7Test, PlacedAQuarterOfTheFreeSpaceFromTopLeft) {
    // The default recipe is enough here; only the position is checked.
    const auto form = loaded({});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920x1080 screen at the origin, x = (1920 - 950) / 4 = 242 with integer division, and y
    // = (1080 - 564) / 4 = 129.
    EXPECT_EQ(form->pos(), QPoint(screen.left() + (screen.width() - 950) / 4, screen.top() + (screen.height() - 564) / 4));
}

}  // namespace
