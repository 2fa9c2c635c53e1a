// One scene through the three tools that name the sheets it covers (the sheet index,
// the CD component's sheet search and the catalogue's coverage checks), each against
// a direct SQL query for the sheets that share area with it: the three agree with it
// and so with each other, sheets that only touch the scene being in none of them.
#include "cdcatalogue/core/SqliteDb.h"
#include "cdcatalogue/core/TopoSheets.h"
#include "cdcatalogue/core/tests/SheetFixtures.h"
#include "cdcatalogue/discprobe/ProductChain.h"
#include "cdcatalogue/gridlocus/GridlocusForm.h"
#include "cdcatalogue/gridlocus/ExtentEdit.h"
#include "cdcatalogue/orbdisc/core/Coverage.h"
#include "cdcatalogue/orbdisc/core/tests/OrbdiscFixture.h"
#include "cdcatalogue/orbdisc/tests/OrbdiscWindows.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using Names = std::set<std::string>;
namespace of = orbdisc::fixture;

// 1:250,000 sheets of one degree over 18..24 N, 73..80 E named "<lon block><letter>"
// ("43C": block 43 of 76 E, third row from 18 N), each with sixteen quarter-degree
// 1:50,000 sheets "<name>/1".."/16" west to east from the south.
struct Sheets {
    std::vector<sheetfixtures::Row> soi250, soi50;
    std::vector<orbdisc::SheetRecord> records250, records50;
    Sheets() {
        for (int lat = 18; lat < 24; ++lat)
            for (int lon = 73; lon < 80; ++lon) {
                const std::string name = std::to_string(40 + lon - 73) + char('A' + lat - 18);
                soi250.push_back({name, double(lat + 1), double(lon + 1), double(lat), double(lon)});
                records250.push_back({name, of::Degrees(lat), of::Degrees(lon), of::Degrees(lat + 1),
                                      of::Degrees(lon + 1), {}, {}});
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) {
                        const std::string quarter = name + "/" + std::to_string(i * 4 + j + 1);
                        soi50.push_back({quarter, lat + (i + 1) / 4.0, lon + (j + 1) / 4.0, lat + i / 4.0,
                                         lon + j / 4.0});
                        records50.push_back({quarter, of::DegreesMinutes(lat, i * 15), of::DegreesMinutes(lon, j * 15),
                                             of::DegreesMinutes(lat + (i + 1) / 4, ((i + 1) % 4) * 15),
                                             of::DegreesMinutes(lon + (j + 1) / 4, ((j + 1) % 4) * 15), "Corvane",
                                             "North"});
                    }
            }
    }
};

struct Scene {
    const char* what;
    double bottom, top, left, right;
};

Names Overlapping(cdcatalogue::Database& db, const char* table, const Scene& s) {
    // Sheets that share area with the scene: its edges are not overlapped.
    cdcatalogue::Statement q =
        db.prepare(std::string("SELECT NAME FROM ") + table + " WHERE BLLAT < ? AND TRLAT > ? AND BLLON < ? AND TRLON > ?");
    EXPECT_TRUE(q.bind(1, s.top) && q.bind(2, s.bottom) && q.bind(3, s.right) && q.bind(4, s.left));
    Names names;
    while (q.step() == cdcatalogue::Statement::Step::Row) names.insert(q.text(0));
    return names;
}

Names GridNames(const platform::GridControl* grid) {
    Names names;
    for (int c = 0; c < grid->cols(); ++c)
        for (int r = 1; r < grid->rows(); ++r)
            if (!grid->textMatrix(r, c).empty()) names.insert(grid->textMatrix(r, c));
    return names;
}

Names AsSet(const std::vector<std::string>& names) { return Names(names.begin(), names.end()); }

Names ListNames(const QListWidget* list) {
    Names names;
    for (int i = 0; i < list->count(); ++i) names.insert(list->item(i)->text().toStdString());
    return names;
}

// The sheet index typing the extent into its boxes, then Get Info.
struct IndexAnswer {
    Names states, sheets250, sheets50;
};
IndexAnswer AskTheIndex(const std::string& path, const Scene& s) {
    gridlocus::GridlocusForm form(path);
    auto type = [](gridlocus::ExtentEdit* box, double value) { box->setText(QString::number(value, 'g', 10)); };
    type(form.blLat(), s.bottom);
    type(form.trLat(), s.top);
    type(form.blLon(), s.left);
    type(form.trLon(), s.right);
    form.GetData_Click();
    return {GridNames(form.stateGrid()), GridNames(form.soi250Grid()), GridNames(form.soi50Grid())};
}

TEST(SheetCoverage, TheThreeToolsAgreeWithTheOverlapQuery) {
    sky::testing::TempDir dir;
    const Sheets sheets;
    const std::string path = dir.file("Gridlocus.db");
    std::string error;
    ASSERT_TRUE(sheetfixtures::makeSheetDb(path, sheetfixtures::insertSql("states", {{"Wideland", 30, 90, 10, 60}}) +
                                                     sheetfixtures::insertSql("soi250", sheets.soi250) +
                                                     sheetfixtures::insertSql("soi50", sheets.soi50),
                                           &error))
        << error;
    cdcatalogue::Database db;
    ASSERT_TRUE(db.open(path, cdcatalogue::OpenMode::ReadOnly));
    const Scene scenes[] = {
        // West edge on 76 E and top edge on 22 N: the sheets beyond only touch it.
        {"edges on sheet edges", 20.5, 22.0, 76.0, 77.5},
        // Larger than one sheet: sheets inside it hold none of its corners.
        {"wide scene", 19.6, 22.4, 74.6, 78.4},
        // Inside one quarter-degree sheet: the sheets around it hold no corner of it.
        {"small scene", 20.3, 20.45, 76.3, 76.45},
        // An odd bottom and a height of 1.05, where the catalogue's grids never meet.
        {"odd grid", 20.51, 21.56, 76.5, 77.5},
    };
    for (const Scene& s : scenes) {
        const Names want250 = Overlapping(db, "soi250", s), want50 = Overlapping(db, "soi50", s);
        ASSERT_FALSE(want250.empty()) << s.what;

        sky::testing::ScriptedUi ui;
        const IndexAnswer index = AskTheIndex(path, s);
        EXPECT_EQ(index.sheets250, want250) << s.what;
        EXPECT_EQ(index.sheets50, want50) << s.what;

        // The CD component's search on the scene's corners.
        const cdcatalogue::TopoSheetLists found = cdcatalogue::FindTopoSheets(path, {s.bottom, s.top, s.left, s.right});
        EXPECT_EQ(AsSet(found.sheets250), want250) << s.what;
        EXPECT_EQ(AsSet(found.sheets50), want50) << s.what;

        // The catalogue's two checks, the second on the first one's results.
        const orbdisc::CoverageScene scene{s.bottom, s.left, s.top, s.top, s.right};
        const orbdisc::CoverageResult checked250 = orbdisc::check250(scene, sheets.records250);
        EXPECT_EQ(AsSet(checked250.sheets), want250) << s.what;
        EXPECT_EQ(AsSet(orbdisc::check50(scene, checked250.sheets, sheets.records50).sheets), want50) << s.what;
    }
}

// A generated product CD whose scene lies tilted on the demo sheets: its right-top
// corner (18.3 N) lies above its top-left one (18.25 N) and its left-bottom corner
// (16.7 N) below its right-bottom one (16.75 N). The CD component, reading the CD as
// a client's call does, the catalogue's windows on the CD's leader, and the sheet index
// given the extent of the four corners list what the SQL query lists, at each scale.
TEST(SheetCoverage, OneGeneratedCdSceneGivesOneSheetListInEveryReader) {
    orbdisc::tests::Desk desk(false);
    const std::string source = sky::testing::sourcePath("cdcatalogue/sheetdb/");
    const std::string index = desk.dir.file("Gridlocus.db");
    for (const auto& [path, sql] : {std::pair{index, sky::testing::readFile(source + "schema.sql") +
                                                          sky::testing::readFile(source + "demo-sheets.sql")},
                                    std::pair{desk.database, sky::testing::readFile(source + "catalogue-schema.sql") +
                                                                 sky::testing::readFile(source + "catalogue-demo.sql")}}) {
        cdcatalogue::Database db;
        ASSERT_TRUE(db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) && db.execute(sql)) << db.error();
    }
    const std::string cd = desk.cd("cd1");  // the fixture's corners: 16.7 .. 18.3 N, 77.5 .. 79 E
    const Scene scene{"the generated CD", 16.7, 18.3, 77.5, 79.0};

    cdcatalogue::Database db;
    ASSERT_TRUE(db.open(index, cdcatalogue::OpenMode::ReadOnly));
    const Names want250 = Overlapping(db, "soi250", scene), want50 = Overlapping(db, "soi50", scene);
    const Names wantStates = Overlapping(db, "states", scene);
    ASSERT_EQ(want50.size(), 48u);  // eight rows of six quarter-degree sheets
    ASSERT_EQ(want50.count("42J/3") + want50.count("42L/2"), 2u);  // the rows beyond the two shown corners

    const discprobe::ProductFill fill = discprobe::fillProductInfo(discprobe::locateProduct(cd + "/"), index);
    ASSERT_TRUE(fill.infoLoaded);
    EXPECT_EQ(AsSet(fill.lists.states), wantStates);
    EXPECT_EQ(AsSet(fill.lists.sheets250), want250);
    EXPECT_EQ(AsSet(fill.lists.sheets50), want50);

    desk.form2().folders()->choose(QString::fromStdString(cd + "/PRODUCT1"));
    desk.form2().File1_Click("LEADER.PAN");
    QTest::mouseClick(desk.form4().findChild<QPushButton*>("Command1"), Qt::LeftButton);
    QTest::mouseClick(desk.form4().findChild<QPushButton*>("Command2"), Qt::LeftButton);
    EXPECT_EQ(ListNames(desk.form4().list5()), want250);
    EXPECT_EQ(ListNames(desk.form4().list3()), want50);

    const IndexAnswer answer = AskTheIndex(index, scene);
    EXPECT_EQ(answer.states, wantStates);
    EXPECT_EQ(answer.sheets250, want250);
    EXPECT_EQ(answer.sheets50, want50);
    EXPECT_TRUE(desk.ui.messages.empty()) << desk.ui.lastText();
}

}  // namespace
