/*
 * These tests drive the scene window through its public slots and check what it shows and what it
 * stores. A leader file from a CD copy fills the corner, degree-minute-second and centre boxes.
 * The sheets at the centre come from the catalogue database. The scene goes to QRVLIB.txt in the
 * archive folder, or becomes a row of table scene under a catalogue name the user gives. Each test
 * builds its own Desk over a temporary folder. Its ScriptedUi keeps every message shown and
 * answers input requests from a queue, so a test clears the messages before the step it counts.
 */
#include "OrbdiscWindows.h"
#include "cdcatalogue/orbdisc/Texts.h"
#include "platform/gui/Desktop.h"
#include "platform/testing/ScreenArea.h"

#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace orbdisc::tests;
using Texts = std::vector<std::string>;

// Reads Form2's numbered boxes in the order given, so that a single comparison covers several
// boxes.
Texts boxes(Desk& desk, std::initializer_list<int> numbers) {
    Texts shown;
    for (int n : numbers) shown.push_back(desk.form2().text(n)->text().toStdString());
    return shown;
}

// Chooses the CD's PRODUCT1 folder in Form2 and clicks the leader's name.
void readLeader(Desk& desk, const std::string& root, const char* leader) {
    // The folder is chosen first because the clicked name is read from the folder the list shows.
    // The failure messages name that folder followed by the leader.
    desk.form2().folders()->choose(QString::fromStdString(root + "/PRODUCT1"));
    desk.form2().File1_Click(leader);
}

// Joins the catalogue, Scene_Id, LULAT and RLLONG columns of each row in insertion order. A test
// can then compare the whole scene table as strings. The catalogue column holds the table name the
// user gave.
std::vector<std::string> sceneRows(const std::string& database) {
    cdcatalogue::Database db;
    EXPECT_TRUE(db.open(database, cdcatalogue::OpenMode::ReadOnly));
    auto rows = db.prepare("SELECT catalogue, Scene_Id, LULAT, RLLONG FROM scene ORDER BY rowid");
    std::vector<std::string> got;
    // The loop stops on anything but a row, so an error ends it just as the end of the rows does.
    while (rows.step() == cdcatalogue::Statement::Step::Row)
        got.push_back(rows.text(0) + "|" + rows.text(1) + "|" + rows.text(2) + "|" + rows.text(3));
    return got;
}

TEST(Form2, LeaderFillsCornersCentreAndTheSheetsAtTheCentre) {
    Desk desk;
    const std::string root = desk.cd("cd1");
    // Of these three files only leader.t2b joins the list. The leader name is matched without
    // regard to case, while a name with no extension and the volume file are left out.
    for (const char* other : {"leader.t2b", "Leader", "VOLUME.T2B"}) sky::testing::writeFile(root + "/PRODUCT1/" + other, "x");
    desk.form2().show();
    desk.form2().folders()->choose(QString::fromStdString(root + "/PRODUCT1"));
    // The list loads the folder in the background, so QTRY_COMPARE retries until the names arrive.
    QTRY_COMPARE(desk.form2().files()->names(), (QStringList{"LEADER.PAN", "leader.t2b"}));

    desk.form2().File1_Click("LEADER.PAN");
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
    // The boxes run as the QRVLIB columns do: top-left, top-right, bottom-left, bottom-right,
    // latitude before longitude. A whole number keeps its point, as in 79.
    EXPECT_EQ(boxes(desk, {1, 2, 3, 4, 5, 6, 7, 8}), (Texts{"18.25", "77.5", "18.3", "79.", "16.7", "77.5", "16.75", "79."}));
    // Boxes 9 and 16 show boxes 1 and 8 in degrees, minutes and seconds. For example, 18.25 gives
    // 0.25 × 60 = 15 minutes.
    EXPECT_EQ(boxes(desk, {9, 16}), (Texts{"18d 15m 00s", "79d 00m 00s"}));
    // The centre 17.5, 78.25 lies on edges: the later rows win.
    EXPECT_EQ(boxes(desk, {21, 22, 17, 18, 19, 20}), (Texts{"17.5", "78.25", "43E", "43E/10", "Dunmere", "No data"}));
    // PAN leaders keep their points at offset 6120. Desk::cd writes them there for every sensor
    // but T2A and T2B.
    EXPECT_EQ(desk.form2().RecordBase(), 6120);
    // A leader that has been read opens the coverage window.
    EXPECT_TRUE(desk.form4().isVisible());

    // The scene window is shown again before the click on its own background near the bottom-left
    // corner. That click empties the corners, the DMS boxes, the sheets and the centre.
    desk.form2().show();
    QTest::mouseClick(&desk.form2(), Qt::LeftButton, {}, QPoint(5, desk.form2().height() - 3));
    EXPECT_EQ(boxes(desk, {1, 9, 17, 20, 21}), (Texts{"", "", "", "", ""}));
}

// Both leaders have a top-left latitude of 19.125 and a centre at 18.5 N 77.9 E. The PAN scene
// read first leaves its own centre in the boxes.
TEST(Form2, T2aKeepsTheCentreT2bReadsItFirst) {
    Desk desk;
    of::ScenePoints north;
    north.centreLat = 18.5;
    north.centreLon = 77.9;
    north.topLeftLat = 19.125;
    fx::ProductCd t2a = of::SensorCd("T2A");
    fx::ProductCd t2b = of::SensorCd("T2B");
    const std::string pan = desk.cd("pan");
    const std::string a = desk.cd("a", t2a, north);
    const std::string b = desk.cd("b", t2b, north);

    readLeader(desk, pan, "LEADER.PAN");
    readLeader(desk, a, "LEADER.T2A");
    // T2A and T2B leaders use the record base 3960.
    EXPECT_EQ(desk.form2().RecordBase(), 3960);
    // A T2A leader fills the corners but leaves the centre and its sheet as the PAN scene left
    // them. 19.125 shows as 19.13, so the exact half is rounded up.
    EXPECT_EQ(boxes(desk, {1, 21, 22, 17}), (Texts{"19.13", "17.5", "78.25", "43E"}));  // the last scene's centre
    readLeader(desk, b, "LEADER.T2B");
    // A T2B leader reads its own centre, and 18.5 N 77.9 E falls on sheet 43G.
    EXPECT_EQ(boxes(desk, {1, 21, 22, 17}), (Texts{"19.13", "18.5", "77.9", "43G"}));
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
}

// Every leader that fails yields exactly one message. The boxes keep the earlier scene, and the
// closed coverage window stays closed.
TEST(Form2, LeadersItCannotReadAreSaidAndChangeNothing) {
    Desk desk;
    const std::string root = desk.cd("cd1");
    const std::string folder = root + "/PRODUCT1/";
    std::vector<char> broken = of::PointsLeader(6120, {});
    // The blanks and words written over the right-bottom latitude make that corner unreadable as a
    // number, while the file keeps its full length.
    std::memcpy(broken.data() + 6120 + 300, "       far north", 16);  // right-bottom latitude
    of::WriteBytes(folder + "LEADER.T-4", broken);
    // 6400 blanks are shorter than the 6444 bytes that the message says the points need.
    of::WriteBytes(folder + "LEADER.YEQ", std::vector<char>(6400, ' '));
    sky::testing::writeFile(folder + "LEADER.LIS", "x");
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"LEADER.LIS", "LEADER.LIS is not a leader file this program reads (LEADER.T-3, LEADER.YEQ, LEADER.ZEQ, "
                       "LEADER.PAN, LEADER.T-4, LEADER.T2A, LEADER.T2B)."},
        {"LEADER.YEQ", "The leader file " + folder + "LEADER.YEQ is too short: it ends before byte 6444."},
        {"LEADER.T-4", "The leader file " + folder + "LEADER.T-4 holds a scene corner that is not a number."},
        {"LEADER.ZEQ", "The leader file " + folder + "LEADER.ZEQ cannot be read."},
    };
    readLeader(desk, root, "LEADER.PAN");
    // The coverage window is closed first, so the test can see that a failed read does not open it
    // again.
    desk.form4().hide();
    // This snapshot covers the corners, the DMS boxes, the centre and the sheet. Each failed read
    // must leave all of them unchanged.
    const Texts before = boxes(desk, {1, 8, 16, 21, 17});
    for (const auto& c : cases) {
        // Clearing first means that the count covers this read only. No LEADER.ZEQ file is
        // written, so that case is a file that cannot be read.
        desk.ui.messages.clear();
        readLeader(desk, root, c.name);
        ASSERT_EQ(desk.ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(desk.ui.lastText(), c.message);
        EXPECT_EQ(boxes(desk, {1, 8, 16, 21, 17}), before) << c.name;
        EXPECT_TRUE(desk.form4().isHidden()) << c.name;
    }
}

// Three desks cover three cases: no database file, a database without table soi50, and a T2A
// leader read before any centre is known.
TEST(Form2, CentreLookupWithoutItsDatabaseOrTables) {
    Desk noDb(false);
    readLeader(noDb, noDb.cd("cd1"), "LEADER.PAN");
    ASSERT_EQ(noDb.ui.messages.size(), 1u);
    // rfind at position 0 tests for a prefix. The reason in brackets, which comes from the
    // database, is left unchecked.
    EXPECT_EQ(noDb.ui.lastText().rfind("The catalogue database " + noDb.database + " cannot be opened (", 0), 0u);
    // The sheet box stays empty because only the centre lookup failed.
    EXPECT_EQ(boxes(noDb, {1, 17}), (Texts{"18.25", ""}));  // the corners are read all the same

    Desk noTable(false);
    // The database is built with the usual sheets and then loses soi50 by the extra SQL.
    ASSERT_TRUE(of::MakeCatalogueDb(noTable.database, "DROP TABLE soi50;"));
    readLeader(noTable, noTable.cd("cd1"), "LEADER.PAN");
    ASSERT_EQ(noTable.ui.messages.size(), 1u);
    EXPECT_EQ(noTable.ui.lastText().rfind("The catalogue database " + noTable.database + " has no usable table soi50 (", 0), 0u);

    Desk t2aFirst;
    readLeader(t2aFirst, t2aFirst.cd("a", of::SensorCd("T2A")), "LEADER.T2A");
    // A T2A leader read before any centre is known gives the centre-unknown message and no other.
    EXPECT_EQ(t2aFirst.ui.texts(), Texts{orbdisc::texts::kCentreUnknown});
}

// A CD whose details carry blanks around the values and a time after the date.
fx::ProductCd BlankDetailsCd() {
    fx::ProductCd cd = of::SensorCd("PAN");
    // Blanks after the colons and a time after the date must not reach the scene identifier in
    // QRVLIB.txt.
    cd.cdInfo = fx::CdInfoText({"Product Number:0412345", "Satellite ID: 1C", "Sensor:PAN ", "Path-Row:101-057",
                                "Date of Pass: 12-MAR-97 10:15", "Product Code:STD1"});
    return cd;
}

TEST(Form2, SceneLibraryLines) {
    Desk desk(false);
    readLeader(desk, desk.cd("cd1", BlankDetailsCd()), "LEADER.PAN");
    // Without a database, reading the leader leaves one message, and it is cleared here.
    desk.ui.messages.clear();  // no catalogue database for the centre's sheets
    desk.form2().Command2_Click();
    desk.form2().Command1_Click();
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
    desk.form2().Command1_Click();  // the same scene again: said, not stored twice
    // The file has a header line and one scene line, both ending in CR LF. The identifier is built
    // from satellite, sensor, path-row and date with blanks and time dropped, and the corners are
    // written as the boxes show them.
    EXPECT_EQ(desk.read("QRVLIB.txt"), "Scene-ID,LULAT,LULONG,RULAT,RULONG,LLLAT,LLLONG,RLLAT,RLLONG\r\n"
                                       "QRV_1C_PAN_101-057_12-MAR-97,18.25,77.5,18.3,79.,16.7,77.5,16.75,79.\r\n");
    EXPECT_EQ(desk.ui.texts(), Texts{orbdisc::texts::sceneAlreadyStored("QRV_1C_PAN_101-057_12-MAR-97",
                                                                         desk.archive + "/QRVLIB.txt")});
}

// The answers are used in order: a cancel, an empty name, Coast, COAST, and a name with a quote,
// semicolons and dashes.
TEST(Form2, CreateTableAndAddRecords) {
    Desk desk;
    readLeader(desk, desk.cd("cd1", BlankDetailsCd()), "LEADER.PAN");
    desk.ui.messages.clear();
    desk.ui.answerInputs({std::nullopt, std::string(), std::string("Coast"), std::string("COAST"),
                          std::string("It's; DROP TABLE scene; --")});

    // Adding a record before any table is named asks for nothing and uses up no answer.
    desk.form2().Command4_Click();  // no name yet
    desk.form2().Command3_Click();  // cancelled
    // A cancelled name says nothing, while an empty one says so. In both cases no table name is
    // kept.
    desk.form2().Command3_Click();  // empty
    EXPECT_EQ(desk.ui.texts(), (Texts{orbdisc::texts::kNoTableNamed, orbdisc::texts::kEmptyTableName}));
    EXPECT_EQ(desk.form2().TableName(), "");

    desk.ui.messages.clear();
    desk.form2().Command3_Click();
    EXPECT_EQ(desk.ui.texts(), Texts{"Table Created Successfully"});
    // Creating the table disables its button. The slot, called directly below, still runs.
    EXPECT_FALSE(desk.form2().createTableButton()->isEnabled());
    EXPECT_EQ(desk.form2().TableName(), "Coast");
    EXPECT_EQ(desk.ui.inputRequests.back().prompt, "Enter the Table Name");
    desk.form2().Command4_Click();  // no message

    // The database keeps the blank after "Satellite ID:", which the QRVLIB line drops.
    const std::string id = "QRV_ 1C_PAN_101-057_12-MAR-97";
    const std::string inCoast = orbdisc::texts::sceneAlreadyStored(id, "the table COAST of " + desk.database);
    desk.ui.messages.clear();
    desk.form2().Command4_Click();  // the same scene again: said, not stored twice
    EXPECT_EQ(desk.ui.texts(), Texts{orbdisc::texts::sceneAlreadyStored(id, "the table Coast of " + desk.database)});
    desk.ui.messages.clear();
    // COAST matches the existing Coast whatever the letters. The window then takes COAST as its
    // table, and the scene is already there.
    desk.form2().Command3_Click();  // an existing name, in other letters, that holds the scene
    EXPECT_EQ(desk.ui.texts(), (Texts{"Table = COASTExists.No Need to Create the Table", inCoast}));
    desk.ui.messages.clear();
    // The last queued name is created and filled as it stands. Table scene is still there to hold
    // both rows.
    desk.form2().Command3_Click();
    desk.form2().Command4_Click();
    EXPECT_EQ(desk.ui.texts(), Texts{"Table Created Successfully"});
    EXPECT_EQ(sceneRows(desk.database),
              (std::vector<std::string>{"Coast|" + id + "|18.25|79.", "It's; DROP TABLE scene; --|" + id + "|18.25|79."}));
}

// The identifier comes from the CD of the leader in hand, whatever the main window
// shows by then; a leader without the details of its CD is refused, nothing stored.
TEST(Form2, SceneIdentifierFromTheLeaderInHand) {
    // Each case builds its own Desk, reads a leader from the CD that prepare returns, creates
    // table Scenes, and then adds the scene to QRVLIB.txt and to the table.
    struct Case {
        const char* what;
        std::function<std::string(Desk&)> prepare;  // returns the CD root whose leader is read
        const char* leader;
        std::string id;  // empty: refused
    };
    const Case cases[] = {
        {"main window emptied by Add this Record",
         [](Desk& d) {
             // Add this Record empties the main window's details before the leader is read.
             const std::string root = d.cd("cd1");
             d.window().folders()->choose(QString::fromStdString(root));
             d.window().Command2_Click();
             d.window().Command3_Click();
             return root;
         },
         "LEADER.PAN", "QRV_1C_PAN_101-057_12-MAR-97"},
        {"main window showing another CD after Add All Records",
         [](Desk& d) {
             // Add All Records leaves the main window on b-yeq, the last CD it read, while the
             // leader comes from a-pan.
             const std::string pan = d.cd("a-pan");
             d.cd("b-yeq", of::SensorCd("YEQ"));
             d.window().folders()->choose(QString::fromStdString(d.shelf));
             d.window().Command5_Click();
             return pan;
         },
         "LEADER.PAN", "QRV_1C_PAN_101-057_12-MAR-97"},
        {"a CDINFO whose sensor is empty: the volume file's",
         [](Desk& d) {
             fx::ProductCd cd = of::SensorCd("PAN");
             // With an empty sensor value in CDINFO, the identifier takes PAN from the volume
             // file.
             cd.cdInfo = fx::CdInfoText(fx::CdInfoEntries(""));
             return d.cd("nosensor", cd);
         },
         "LEADER.PAN", "QRV_1C_PAN_101-057_12-MAR-97"},
        {"a CD without its CDINFO",
         [](Desk& d) {
             fx::ProductCd cd = of::SensorCd("PAN");
             cd.writeCdInfo = false;
             return d.cd("bare", cd);
         },
         "LEADER.PAN", ""},
        {"a CDINFO without a date",
         [](Desk& d) {
             fx::ProductCd cd = of::SensorCd("PAN");
             cd.cdInfo = fx::CdInfoText({"Product Number:0412345", "Satellite ID:1C", "Sensor:PAN", "Path-Row:101-057"});
             return d.cd("short", cd);
         },
         "LEADER.PAN", ""},
    };
    for (const Case& c : cases) {
        Desk desk;
        const std::string root = c.prepare(desk);
        readLeader(desk, root, c.leader);
        desk.ui.messages.clear();
        // The answer names the table that Command3_Click creates.
        desk.ui.answerInputs({std::string("Scenes")});
        desk.form2().Command3_Click();  // names and creates the table
        desk.ui.messages.clear();
        desk.form2().Command1_Click();
        desk.form2().Command4_Click();
        if (c.id.empty()) {
            // A refusal gives one message for each of the two slots, and each message names the CD
            // root.
            ASSERT_EQ(desk.ui.messages.size(), 2u) << c.what;
            EXPECT_EQ(desk.ui.lastText().rfind("No scene identifier can be built, so the record is not added: ", 0), 0u)
                << c.what << ": " << desk.ui.lastText();
            EXPECT_NE(desk.ui.lastText().find(root), std::string::npos) << c.what << ": " << desk.ui.lastText();
            EXPECT_FALSE(std::filesystem::exists(desk.archive + "/QRVLIB.txt")) << c.what;
            EXPECT_TRUE(sceneRows(desk.database).empty()) << c.what;
        } else {
            EXPECT_TRUE(desk.ui.messages.empty()) << c.what << ": " << desk.ui.lastText();
            // The QRVLIB line begins with the identifier, and the table row carries Scenes as its
            // catalogue.
            EXPECT_EQ(desk.read("QRVLIB.txt").rfind(c.id + ",", 0), 0u) << c.what << ": " << desk.read("QRVLIB.txt");
            ASSERT_EQ(sceneRows(desk.database).size(), 1u) << c.what;
            EXPECT_EQ(sceneRows(desk.database)[0].rfind("Scenes|" + c.id + "|", 0), 0u) << c.what;
        }
    }
    // Emptied by a click on its background, the window refuses a record too.
    Desk desk;
    readLeader(desk, desk.cd("cd1"), "LEADER.PAN");
    // A click on the background empties the window, so QRVLIB.txt is never created.
    desk.form2().Form_Click();
    desk.ui.messages.clear();
    desk.form2().Command1_Click();
    EXPECT_EQ(desk.ui.messages.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(desk.archive + "/QRVLIB.txt"));
}

// The database is checked before any name is asked for, and a failed check does not create the
// database file.
TEST(Form2, CatalogueWithoutItsDatabase) {
    Desk desk(false);
    desk.form2().Command3_Click();
    ASSERT_EQ(desk.ui.messages.size(), 1u);
    EXPECT_EQ(desk.ui.lastText().rfind("The catalogue database " + desk.database + " cannot be opened (", 0), 0u);
    EXPECT_TRUE(desk.ui.inputRequests.empty());
    EXPECT_FALSE(std::filesystem::exists(desk.database));
}

// "FIND SCENE COVERAGE." opens beside the scene window, clear of it where the screen
// has room, and never over the centre, sheets and state that the user reads next.
TEST(Form2, CoverageWindowOpensClearOfTheCentreAndSheets) {
    // The second screen is too small to keep the coverage window clear of the whole scene window.
    // It must still miss the centre frame and stay on the screen.
    const struct {
        QRect screen;
        QPoint form2At;
        bool clearOfTheWholeWindow;
    } cases[] = {
        {{0, 0, 1280, 1024}, {20, 20}, true},
        {{0, 0, 1024, 768}, {80, 200}, false},  // too small to keep all of it clear
    };
    for (const auto& c : cases) {
        // ScreenArea stands in for the screen with the given rectangle for the lifetime of the
        // case.
        sky::testing::ScreenArea screen(c.screen);
        Desk desk;
        desk.form2().move(c.form2At);
        desk.form2().show();
        readLeader(desk, desk.cd("cd1"), "LEADER.PAN");
        ASSERT_TRUE(desk.form4().isVisible());
        // frameRect includes the window frame. The centre frame's rectangle is taken in global
        // coordinates so the two can be compared.
        const QRect coverage = platform::frameRect(&desk.form4());
        const QRect centre(desk.form2().centreFrame()->mapToGlobal(QPoint(0, 0)), desk.form2().centreFrame()->size());
        EXPECT_FALSE(coverage.intersects(centre)) << c.screen.width();
        EXPECT_TRUE(c.screen.contains(coverage)) << c.screen.width();
        if (c.clearOfTheWholeWindow) EXPECT_FALSE(coverage.intersects(platform::frameRect(&desk.form2())));
    }
}

// The scene window opens on the last folder chosen, highlighted, and its file list
// shows that folder's leaders, also once the folders on the way to it have been read.
TEST(Form2, TheFileListShowsTheLeadersOfTheFolderTheWindowOpensOn) {
    Desk desk;
    const std::string root = desk.cd("cd1");
    const QString product = QString::fromStdString(root + "/PRODUCT1");
    // Choosing this folder saves it as the last folder, and a new main window opens on it.
    desk.window().folders()->choose(product);  // kept as the last folder
    // The drive list starts with the system's root, as the program's does.
    orbdisc::QrvDataForm again(desk.archive, QStringList{"/"});
    // The scene window of the second main window is the one checked.
    orbdisc::Form2& form2 = *again.form2();
    form2.show();
    EXPECT_EQ(form2.folders()->folder(), product);
    EXPECT_EQ(form2.files()->folder(), product);
    QTRY_COMPARE(form2.files()->names(), QStringList{"LEADER.PAN"});
    // After the list has filled, a pause lets later folder loads arrive. The names must not change
    // when they do.
    QTest::qWait(300);
    EXPECT_EQ(form2.files()->names(), QStringList{"LEADER.PAN"});
    const auto* model = qobject_cast<const QFileSystemModel*>(form2.files()->model());
    ASSERT_TRUE(model);
    // The file list's root index is the PRODUCT1 folder itself, not a folder on the way to it.
    EXPECT_EQ(model->filePath(form2.files()->rootIndex()), product);
}

}  // namespace
