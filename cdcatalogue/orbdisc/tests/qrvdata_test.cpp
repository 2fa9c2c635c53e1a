/*
 * These tests drive the main window over a shelf of CD copies. Choosing a folder sets the CD
 * information file that Fill Details (Command2) reads into the detail boxes. Add this Record
 * (Command3) appends the details to ZembraSCENES.txt, Command4 appends a header line to
 * Zembra.txt, and Add All Records (Command5) appends one line for each CD under the chosen folder.
 * The chosen folder is saved in the profile and reopened by the next window. The windows that Fill
 * Details and a leader open are placed clear of the main window's controls. A Desk built without a
 * database is enough for the tests that never reach the catalogue.
 */
#include "OrbdiscWindows.h"
#include "cdcatalogue/orbdisc/core/Archive.h"
#include "platform/gui/Desktop.h"
#include "platform/testing/ScreenArea.h"
#include "platform/testing/Watchdog.h"

#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using namespace orbdisc::tests;
using Texts = std::vector<std::string>;

// Reads the main window's detail boxes 1 to 8. Box 7 holds the project and box 8 the quadrant.
Texts details(Desk& desk) {
    Texts shown;
    for (int n = 1; n <= 8; ++n) shown.push_back(desk.text(n).toStdString());
    return shown;
}

QString fromPath(const std::string& path) {
    return QString::fromStdString(path);
}

TEST(QrvData, FolderChoiceTakesTheLastFileInNameOrder) {
    Desk desk(false);
    const std::string root = desk.cd("cd1");
    // a-notes.txt comes before CDINFO when case is ignored, though a comes after C in byte order.
    // CDINFO is still the file taken.
    sky::testing::writeFile(root + "/a-notes.txt", "x");
    desk.window().folders()->choose(fromPath(root));
    EXPECT_EQ(desk.window().InfoFilePath(), root + "/CDINFO");
    desk.window().folders()->choose(fromPath(root + "/PRODUCT1"));
    // PRODUCT1 holds LEADER.PAN and VOLUME.PAN, and the volume file is last.
    EXPECT_EQ(desk.window().InfoFilePath(), root + "/PRODUCT1/VOLUME.PAN");
    desk.window().folders()->choose(fromPath(desk.shelf));  // no file here: unchanged
    EXPECT_EQ(desk.window().InfoFilePath(), root + "/PRODUCT1/VOLUME.PAN");
}

// The keys choose a folder as a click does: moving to it, or Return on it. The list
// opens on the last folder chosen, highlighted and chosen.
TEST(QrvData, KeysChooseAFolderAndTheListOpensOnTheLastOne) {
    Desk desk;
    const std::string root = desk.cd("cd1");
    desk.window().show();
    orbdisc::FolderList* tree = desk.window().folders();
    // The shelf is chosen and its children are awaited, because the model lists folders in the
    // background.
    tree->choose(fromPath(desk.shelf));
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_TRUE(model);
    const QModelIndex shelf = model->index(fromPath(desk.shelf));
    QTRY_VERIFY(model->rowCount(shelf) > 0);
    tree->expand(shelf);
    tree->setFocus();
    // Moving down one row chooses cd1 just as a click would, and sets its CDINFO.
    QTest::keyClick(tree, Qt::Key_Down);  // to cd1
    EXPECT_EQ(tree->folder(), fromPath(root));
    EXPECT_EQ(desk.window().InfoFilePath(), root + "/CDINFO");
    tree->choose(fromPath(desk.shelf));
    QTest::keyClick(tree, Qt::Key_Down);
    tree->choose(fromPath(desk.shelf));
    // The move by setCurrentIndex is followed by Return, which chooses the folder.
    tree->setCurrentIndex(model->index(fromPath(root)));  // moved to ...
    QTest::keyClick(tree, Qt::Key_Return);                 // ... and Return: chosen
    EXPECT_EQ(tree->folder(), fromPath(root));

    // A new window opens on cd1, highlighted and chosen: the buttons use it.
    orbdisc::QrvDataForm again(desk.archive, QStringList{QString::fromStdString(desk.dir.path().string())});
    const QModelIndex current = again.folders()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(qobject_cast<QFileSystemModel*>(again.folders()->model())->filePath(current), fromPath(root));
    EXPECT_EQ(again.folders()->folder(), fromPath(root));
    EXPECT_EQ(again.InfoFilePath(), root + "/CDINFO");
}

// A click takes the folder under the mouse, and the highlight stays on it: the list
// does not move under the mouse between the press and the release.
TEST(QrvData, TheHighlightedFolderIsTheOneTheButtonsUse) {
    Desk desk(false);
    // Thirty copies make the list taller than its viewport, so that rows near the bottom of the
    // view can be clicked.
    for (int i = 0; i < 30; ++i) desk.cd(QString("cd%1").arg(i, 2, 10, QChar('0')).toStdString());
    desk.window().show();
    orbdisc::FolderList* tree = desk.window().folders();
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->choose(fromPath(desk.shelf));
    const QModelIndex shelf = model->index(fromPath(desk.shelf));
    QTRY_COMPARE(model->rowCount(shelf), 30);
    tree->expand(shelf);
    // The shelf row sits at the top, so the second row is cd00 and the row at the bottom edge is
    // another copy.
    tree->scrollTo(shelf, QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    // This returns the single highlighted path, or a count of rows when there is not exactly one.
    auto highlighted = [&] {
        const QModelIndexList rows = tree->selectionModel()->selectedRows();
        return (rows.size() == 1 ? model->filePath(rows.front()) : QString("%1 rows").arg(rows.size())).toStdString();
    };
    // The last row the list shows, then one near its top: CD copies both.
    const int rowHeight = tree->visualRect(shelf).height();
    // The y values are 8 pixels above the viewport's bottom edge and 1.5 row heights down, which
    // is the middle of the second row.
    for (int y : {tree->viewport()->height() - 8, rowHeight * 3 / 2}) {
        // The row is taken before the click. If the list moved between press and release, the
        // chosen folder would differ from it.
        const QModelIndex under = tree->indexAt(QPoint(40, y));
        ASSERT_TRUE(under.isValid()) << y;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(40, y));
        EXPECT_EQ(tree->folder(), model->filePath(under)) << y;
        EXPECT_EQ(highlighted(), tree->folder().toStdString()) << y;
        EXPECT_TRUE(tree->folder().startsWith(fromPath(desk.shelf + "/cd"))) << y;
    }
    // Fill Details reads the CDINFO of the folder that the click chose.
    desk.window().Command2_Click();
    EXPECT_EQ(desk.window().InfoFilePath(), tree->folder().toStdString() + "/CDINFO");
}

// The folder list opens where the user left it, but never on a folder that cannot be
// listed now. /proc can: listing it (as root, where /proc/kmsg holds every reader)
// neither freezes the program nor keeps it from closing.
TEST(QrvData, TheListOpensOnTheSavedFolderUnlessItCannotBeListed) {
    sky::testing::Watchdog dog("opening and closing the catalogue on its saved folder");
    sky::testing::TempDir home;
    sky::testing::writeFile(home.file("notes.txt"), "x");
    const QByteArray savedHome = qgetenv("HOME");
    // HOME is pointed at a temporary folder, so the fallback for an unusable saved folder is
    // known. A folder that is gone and a file both open on it.
    qputenv("HOME", QByteArray::fromStdString(home.path().string()));
    const struct {
        const char* what;
        std::string saved;
        std::string opened;  // "archive": the archive folder
    } cases[] = {
        {"nothing saved", "", "archive"},
        {"/proc", "/proc", "/proc"},
        {"a folder gone", home.file("gone"), home.path().string()},
        {"a file", home.file("notes.txt"), home.path().string()},
    };
    for (const auto& c : cases) {
        Desk desk;
        platform::Profile(orbdisc::kProfileName).setString("Settings", "LastFolder", c.saved);
        orbdisc::QrvDataForm window(desk.archive, QStringList{"/"});  // as the program starts
        orbdisc::FolderList* tree = window.folders();
        // The spy records every folder the model has finished loading.
        QSignalSpy loaded(tree->model(), SIGNAL(directoryLoaded(QString)));
        window.show();
        const std::string opened = c.opened == "archive" ? desk.archive : c.opened;
        EXPECT_EQ(tree->folder().toStdString(), opened) << c.what;
        EXPECT_EQ(window.form2()->folders()->folder().toStdString(), opened) << c.what;
        const auto read = [&] {
            return std::any_of(loaded.begin(), loaded.end(),
                               [&](const QList<QVariant>& a) { return a.at(0) == QString::fromStdString(opened); });
        };
        // The test waits up to 600 × 100 ms for the opening folder to load.
        for (int i = 0; i < 600 && !read(); ++i) loaded.wait(100);
        EXPECT_TRUE(read()) << c.what;
        // Once the folders on the way are read and sorted, the opening folder is in view.
        const auto inView = [&] { return tree->viewport()->rect().contains(tree->visualRect(tree->currentIndex()).center()); };
        // After the load, the test waits up to 5 seconds for the view to scroll the current row
        // into sight.
        for (int i = 0; i < 50 && !inView(); ++i) QTest::qWait(100);
        EXPECT_TRUE(inView()) << c.what << ": row at " << tree->visualRect(tree->currentIndex()).y();
        // Each window is closed in its own case, and HOME is restored once every case has run.
        window.close();
    }
    qputenv("HOME", savedHome);
}

// Fill Details opens the scene window, and a leader chosen there the coverage window,
// each clear of the others' controls: on a 1024 x 768 screen the two fixed windows are
// too tall together, so the scene window may lie over the main window's status bar, but
// never over its title bar, lists, details or buttons; on a larger screen no window
// covers another.
TEST(QrvData, TheWindowsOpenClearOfEachOthersControls) {
    const struct {
        QRect area;
        bool clearOfTheWholeWindow;
    } cases[] = {{{0, 0, 1280, 1024}, true}, {{0, 0, 1024, 768}, false}, {{0, 0, 1920, 1080}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.width());
        sky::testing::ScreenArea screen(c.area);
        Desk desk;
        // The quadrant "B " comes with its trailing blank.
        const std::string root = desk.cd("cd1", of::SensorCd("PAN", "B "));
        orbdisc::QrvDataForm& main = desk.window();
        main.move(c.area.center() - main.rect().center());
        main.show();
        main.folders()->choose(fromPath(root));
        // Fill Details opens the scene window, and reading the leader there opens the coverage
        // window.
        QTest::mouseClick(main.findChild<QPushButton*>("Command2"), Qt::LeftButton);
        ASSERT_TRUE(desk.form2().isVisible());
        desk.form2().folders()->choose(fromPath(root + "/PRODUCT1"));
        desk.form2().File1_Click("LEADER.PAN");
        ASSERT_TRUE(desk.form4().isVisible());

        const QRect whole = platform::frameRect(&main);
        // Its title bar, boxes, buttons and lists (not those of the windows it owns).
        std::vector<QRect> controls{QRect(whole.topLeft(), QPoint(whole.right(), main.geometry().top() - 1))};
        // This takes the main window's own line edits, buttons and Drive1 and Dir1 lists, but no
        // widget of a window it owns.
        const auto isControl = [&main](const QWidget* w) {
            return w->window() == &main && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPushButton*>(w) ||
                                            w->objectName() == "Drive1" || w->objectName() == "Dir1");
        };
        for (const QWidget* w : main.findChildren<QWidget*>())
            if (isControl(w)) controls.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect scene = platform::frameRect(&desk.form2());
        const QRect coverage = platform::frameRect(&desk.form4());
        // All three windows must lie fully on the screen.
        for (const QRect& r : {whole, scene, coverage}) EXPECT_TRUE(c.area.contains(r)) << r.x() << "," << r.y();
        for (const QRect& control : controls) {
            EXPECT_FALSE(scene.intersects(control)) << control.x() << "," << control.y();
            EXPECT_FALSE(coverage.intersects(control)) << control.x() << "," << control.y();
        }
        EXPECT_FALSE(coverage.intersects(scene));
        // Only the larger screens require that no window overlaps the main window.
        if (c.clearOfTheWholeWindow) EXPECT_FALSE(scene.intersects(whole) || coverage.intersects(whole));
    }
}

TEST(QrvData, FillDetailsShowsTheCdAndGoesOnToTheSceneWindow) {
    Desk desk;
    desk.cd("cd1", of::SensorCd("PAN", "B "));
    desk.window().show();
    desk.window().folders()->choose(fromPath(desk.shelf + "/cd1"));
    // The project is typed before Fill Details runs and stays as typed.
    desk.window().text(7)->setText("Coastal survey");
    QTest::mouseClick(desk.window().findChild<QPushButton*>("Command2"), Qt::LeftButton);
    // The quadrant as the volume says it, without its padding.
    EXPECT_EQ(details(desk), (Texts{"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1", "Coastal survey", "B"}));
    EXPECT_EQ(desk.window().statusPanel(1)->text(), "Data Displayed");
    EXPECT_TRUE(desk.form2().isVisible());
    EXPECT_TRUE(desk.ui.messages.empty());
}

TEST(QrvData, FillDetailsFailuresSayFileDoesNotExist) {
    const struct {
        const char* what;
        std::string cdInfo;   // empty: no CD chosen at all
        std::string sensor;
        long long volumeBytes;
        Texts shown;          // Text1..Text6 and Text8 afterwards
    } cases[] = {
        {"no folder chosen yet", "", "PAN", -1, {"", "", "", "", "earlier", "", ""}},
        {"four values", "PRODUCT1\r\nA:1\r\nB:2\r\nC:3\r\nD:4\r\n", "PAN", -1,
         {"1", "2", "3", "4", "earlier", "", ""}},
        {"a volume too short", fx::CdInfoText(fx::CdInfoEntries("PAN")), "PAN", 1000,
         {"0412345", "1C", "PAN", "101-057", "12-MAR-97", "STD1", ""}},
        {"YEQ without its volume", fx::CdInfoText(fx::CdInfoEntries("YEQ")), "PAN", -1,
         {"0412345", "1C", "YEQ", "101-057", "12-MAR-97", "STD1", ""}},
    };
    for (const auto& c : cases) {
        Desk desk(false);
        if (!c.cdInfo.empty()) {
            fx::ProductCd cd = of::SensorCd(c.sensor);
            cd.cdInfo = c.cdInfo;
            cd.volumeBytes = c.volumeBytes;
            desk.window().folders()->choose(fromPath(desk.cd("cd", cd)));
        }
        desk.window().text(5)->setText("earlier");  // kept where the reading does not reach
        desk.window().Command2_Click();
        ASSERT_EQ(desk.ui.messages.size(), 1u) << c.what;
        // Every failure gives the same text with OK and stop icon flags. The status panel and the
        // scene window behave as on success.
        EXPECT_EQ(desk.ui.messages[0].text, "File Does not exist.") << c.what;
        EXPECT_EQ(desk.ui.messages[0].flags, platform::MB_OK | platform::MB_ICONSTOP) << c.what;
        Texts shown = details(desk);
        // Box 7 is dropped because the project typed by the test is not part of the reading.
        shown.erase(shown.begin() + 6);  // the project
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(desk.window().statusPanel(1)->text(), "Data Displayed") << c.what;
        EXPECT_FALSE(desk.form2().isHidden()) << c.what;
    }
}

TEST(QrvData, AddThisRecordAppendsCountsAndEmptiesTheDetails) {
    Desk desk(false);
    desk.window().folders()->choose(fromPath(desk.cd("cd1", of::SensorCd("T-4"))));
    for (int i = 0; i < 3; ++i) {
        desk.window().Command2_Click();
        // The second project holds a comma and quotes. It is written quoted, with each inner quote
        // doubled.
        desk.window().text(7)->setText(i == 1 ? "Delta, \"east\"" : "Coast");
        desk.window().Command3_Click();
    }
    // A T-4 copy gives NA as its quadrant. Each line ends in CR LF.
    EXPECT_EQ(desk.read("ZembraSCENES.txt"),
              "0412345,1C,T-4,101-057,12-MAR-97,STD1,Coast,NA\r\n"
              "0412345,1C,T-4,101-057,12-MAR-97,STD1,\"Delta, \"\"east\"\"\",NA\r\n"
              "0412345,1C,T-4,101-057,12-MAR-97,STD1,Coast,NA\r\n");
    // Adding a record empties every detail box but the project.
    EXPECT_EQ(details(desk), (Texts{"", "", "", "", "", "", "Coast", ""}));
    EXPECT_EQ(desk.window().statusPanel(2)->text(), "Record Added to the File");
    // ZembraSCENES.txt has no header line, so all three lines are counted.
    EXPECT_EQ(desk.window().statusPanel(3)->text(), "Total Records Added =3");  // no header line: all three

    // Each Command4 click appends the header line again.
    desk.window().Command4_Click();
    desk.window().Command4_Click();
    EXPECT_EQ(desk.read("Zembra.txt"), "ProdNum,SID,Sensor,Path-Row,Date,Pcode,Project-Name,Quadrant\r\n"
                                       "ProdNum,SID,Sensor,Path-Row,Date,Pcode,Project-Name,Quadrant\r\n");
    EXPECT_TRUE(desk.ui.messages.empty());
}

TEST(QrvData, MissingArchiveFolderIsSaidAndNothingChanges) {
    Desk desk(false);
    // With the archive folder removed, each of Command3, Command4 and Command5 says so once and
    // writes nothing.
    std::filesystem::remove_all(desk.archive);
    desk.window().folders()->choose(fromPath(desk.cd("cd1")));
    desk.window().Command2_Click();
    for (auto click : {&orbdisc::QrvDataForm::Command3_Click, &orbdisc::QrvDataForm::Command4_Click,
                       &orbdisc::QrvDataForm::Command5_Click}) {
        desk.ui.messages.clear();
        (desk.window().*click)();
        ASSERT_EQ(desk.ui.messages.size(), 1u);
        EXPECT_NE(desk.ui.lastText().find("The archive folder " + desk.archive + " does not exist."), std::string::npos);
    }
    EXPECT_EQ(desk.text(1), "0412345");  // the details stay
    // The archive folder is not created by any click.
    EXPECT_FALSE(std::filesystem::exists(desk.archive));
    EXPECT_EQ(desk.window().statusPanel(3)->text(), "");
}

TEST(QrvData, AddAllRecordsOverAShelfOfCopies) {
    Desk desk(false);
    desk.cd("cd1", of::SensorCd("PAN", "A1"));
    std::filesystem::create_directories(desk.shelf + "/cd2-empty");
    fx::ProductCd older = of::SensorCd("PAN", "B ");
    // cd3's CDINFO has no PRODUCT1 line and is still read.
    older.cdInfo = fx::CdInfoText(fx::CdInfoEntries("PAN"), false);  // no "PRODUCT1" line
    desk.cd("cd3", older);
    desk.cd("cd4", of::SensorCd("T-3"));
    desk.window().folders()->choose(fromPath(desk.shelf));
    desk.window().text(7)->setText("Survey");
    desk.window().Command5_Click();
    // Only cd2-empty is skipped, with its reason. The three other copies add one line each.
    EXPECT_EQ(desk.ui.texts(), Texts{"3 records were added to " + desk.archive + "/Zembra.txt.\nSkipped:\n" +
                                     desk.shelf + "/cd2-empty: no CD information file CDINFO in it\n"});
    // The lines follow the folder names in order: the quadrant A1, then B with its blank dropped,
    // then NA for T-3.
    EXPECT_EQ(desk.read("Zembra.txt"), "0412345,1C,PAN,101-057,12-MAR-97,STD1,Survey,A1\r\n"
                                       "0412345,1C,PAN,101-057,12-MAR-97,STD1,Survey,B\r\n"
                                       "0412345,1C,T-3,101-057,12-MAR-97,STD1,Survey,NA\r\n");
    EXPECT_EQ(desk.window().statusPanel(3)->text(), "Output File Created!!!");
    // The details and the information file show cd4, the last copy read.
    EXPECT_EQ(details(desk), (Texts{"0412345", "1C", "T-3", "101-057", "12-MAR-97", "STD1", "Survey", "NA"}));
    EXPECT_EQ(desk.window().InfoFilePath(), desk.shelf + "/cd4/CDINFO");

    // A CD that cannot give a record is skipped with its reason; the others are added.
    fx::ProductCd broken = of::SensorCd("PAN");
    // A 100-byte volume ends before the quadrant, so cd5 is skipped with that reason.
    broken.volumeBytes = 100;
    desk.cd("cd5", broken);
    desk.ui.messages.clear();
    desk.window().Command5_Click();
    EXPECT_EQ(desk.ui.texts(), Texts{"3 records were added to " + desk.archive + "/Zembra.txt.\nSkipped:\n" +
                                     desk.shelf + "/cd2-empty: no CD information file CDINFO in it\n" + desk.shelf +
                                     "/cd5: the volume file VOLUME.PAN ends before its quadrant\n"});
    // The second run appends its three lines after the first three, for 3 + 3 = 6.
    EXPECT_EQ(orbdisc::countRecordsIn(desk.read("Zembra.txt")), 6);
}

TEST(QrvData, AddAllRecordsOverAFolderWithoutCdsAddsNothingAndSaysSo) {
    Desk desk(false);
    std::filesystem::create_directories(desk.shelf + "/photos");
    desk.window().folders()->choose(fromPath(desk.shelf));
    // A folder without any CD copy adds nothing, creates no Zembra.txt, and leaves the status
    // panel empty.
    desk.window().Command5_Click();
    EXPECT_EQ(desk.ui.texts(), Texts{"No record was added to " + desk.archive + "/Zembra.txt: no folder in " +
                                     desk.shelf + " holds a CD copy that gives one.\nSkipped:\n" + desk.shelf +
                                     "/photos: no CD information file CDINFO in it\n"});
    EXPECT_FALSE(std::filesystem::exists(desk.archive + "/Zembra.txt"));
    EXPECT_EQ(desk.window().statusPanel(3)->text(), "");
}

// A CDINFO line with an empty value ("Sensor:") keeps every field in its place: in the
// archive, in the details shown, and in the scene stored in the catalogue database.
TEST(QrvData, AnEmptyCdInfoValueIsStoredEmptyInItsPlace) {
    Desk desk;
    fx::ProductCd cd = of::SensorCd("PAN", "B ");
    cd.cdInfo = fx::CdInfoText(fx::CdInfoEntries(""));
    const std::string root = desk.cd("cd1", cd);
    desk.window().folders()->choose(fromPath(desk.shelf));
    desk.window().text(7)->setText("Survey");
    desk.window().Command5_Click();
    // The empty sensor keeps its place as an empty field between 1C and 101-057.
    EXPECT_EQ(desk.read("Zembra.txt"), "0412345,1C,,101-057,12-MAR-97,STD1,Survey,B\r\n");

    desk.ui.messages.clear();
    desk.window().folders()->choose(fromPath(root));
    desk.window().Command2_Click();
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
    EXPECT_EQ(details(desk), (Texts{"0412345", "1C", "", "101-057", "12-MAR-97", "STD1", "Survey", "B"}));

    desk.form2().folders()->choose(fromPath(root + "/PRODUCT1"));
    // The scene is read from the leader and stored in table Scenes.
    desk.form2().File1_Click("LEADER.PAN");
    desk.ui.answerInputs({std::string("Scenes")});
    desk.form2().Command3_Click();
    desk.form2().Command4_Click();
    cdcatalogue::Database db;
    ASSERT_TRUE(db.open(desk.database, cdcatalogue::OpenMode::ReadOnly));
    auto rows = db.prepare("SELECT Scene_Id, LULAT, LULONG, RLLAT, RLLONG FROM scene");
    ASSERT_EQ(rows.step(), cdcatalogue::Statement::Step::Row);
    // The identifier takes PAN from the volume file where the CDINFO sensor is empty.
    EXPECT_EQ(rows.text(0), "QRV_1C_PAN_101-057_12-MAR-97");
    // These are the top-left corner and the bottom-right corner of the scene.
    EXPECT_EQ(rows.text(1) + " " + rows.text(2) + " " + rows.text(3) + " " + rows.text(4), "18.25 77.5 16.75 79.");
    EXPECT_EQ(rows.step(), cdcatalogue::Statement::Step::Done);
}

}  // namespace
