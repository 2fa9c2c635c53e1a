/*
 * Tests FindTopoSheets, which lists the states, 1:250,000 sheets and 1:50,000 sheets a scene
 * covers in a sheet database. It also tests componentScene, which builds that scene from corner
 * texts, and sortListNames. Cases either add rows to the fixture grid or write loose tables
 * without the schema's checks. A result is three sorted name lists plus complete, which turns
 * false when a table is missing or empty or a matching row has no name. The search goes states,
 * then 1:250,000, then 1:50,000, and keeps whatever it found before the failure.
 */
#include "SheetFixtures.h"
#include "cdcatalogue/core/TopoSheets.h"

#include <gtest/gtest.h>

namespace {

using cdcatalogue::FindTopoSheets;
using cdcatalogue::Extent;
using cdcatalogue::TopoSheetLists;
using Names = std::vector<std::string>;

// The expected full 1:50,000 list is the fixture's grid50 names in sortListNames order, the order
// FindTopoSheets returns.
Names all50() {
    Names names;
    for (const auto& r : sheetfixtures::grid50()) names.push_back(r.name);
    cdcatalogue::sortListNames(names);
    return names;
}

class TopoSheets : public ::testing::Test {
protected:
    std::string database(const std::string& extraSql = {}) {
        std::string error;
        // EXPECT, because an ASSERT cannot stop a function that returns a value.
        EXPECT_TRUE(sheetfixtures::makeSheetDb(path, sheetfixtures::gridSql() + extraSql, &error)) << error;
        return path;
    }
    sky::testing::TempDir dir;
    std::string path = dir.file("Gridlocus.db");
};

TEST_F(TopoSheets, StatesAndSheetsByTheOneCoverageRule) {
    const std::string db = database(
        // Null corners never match: a state, a 1:250,000 and a 1:50,000 sheet that
        // would.
        "INSERT INTO states VALUES ('Nullmark', NULL, 78, 20, 74);"
        "INSERT INTO soi250 VALUES ('N250', 21, NULL, 20, 76);"
        "INSERT INTO soi50 VALUES ('N50', 20.75, 76.75, NULL, 76.5);");
    // Unlike SheetIndex.overlapping, an overlap must be at least 0.01 degree. A scene exactly on
    // S20-76 leaves out the neighbours that share its edges. In the sliver case the sliver reaches
    // only 0.005 into the scene (21 minus its bottom 20.995) and stays out. In the 0.01 case the
    // scene reaches 0.01 into S20-76/1 (its top 20.25 minus 20.24), while a sheet starting at
    // longitude 76.25 would be reached by only 0.005.
    const struct {
        const char* what;
        Extent scene;  // south, north, west, east
        Names states, sheets250, sheets50;
    } cases[] = {
        {"scene on one sheet: edge neighbours out", {20, 21, 76, 77}, {"Westmark"}, {"S20-76"}, all50()},
        {"larger scene: the sheets inside it touching no corner are in", {19.5, 22.5, 75.5, 78.5},
         {"Eastmark", "Sliver, \"East\"", "Southmark", "Westmark"},
         {"S20-76", "S20-77", "S20-78", "S21-76", "S21-77", "S21-78", "S22-76", "S22-77", "S22-78"}, all50()},
        {"scene whose bottom is a state's top edge", {20, 20.5, 80, 81}, {"Eastmark"}, {}, {}},
        {"a state reaching less than 0.01 degree into the scene", {20, 21, 78, 79}, {"Eastmark"}, {"S20-78"}, {}},
        {"small scene inside one 1:50,000 sheet", {20.05, 20.2, 76.05, 76.2}, {"Westmark"}, {"S20-76"},
         {"S20-76/1"}},
        {"a sheet overlapped by exactly 0.01 degree is in, by less is out", {20.24, 20.49, 76.01, 76.255},
         {"Westmark"}, {"S20-76"}, {"S20-76/1", "S20-76/5"}},
        {"zero extent", {0, 0, 0, 0}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        const TopoSheetLists lists = FindTopoSheets(db, c.scene);
        // Null corners and an empty scene still leave the search complete: rows that do not match
        // are no failure.
        EXPECT_TRUE(lists.complete) << c.what;
        EXPECT_EQ(lists.states, c.states) << c.what;
        EXPECT_EQ(lists.sheets250, c.sheets250) << c.what;
        EXPECT_EQ(lists.sheets50, c.sheets50) << c.what;
    }
}

TEST_F(TopoSheets, SceneIsTheExtentOfEveryCorner) {
    using cdcatalogue::GeoPoint;
    const struct {
        const char* what;
        const char* tllat;
        const char* tllon;
        const char* brlat;
        const char* brlon;
        std::vector<GeoPoint> others;
        Extent scene;
    } cases[] = {
        {"two corners", "21.", "76.", "20.", "77.", {}, {20, 21, 76, 77}},
        // The walked scene: its right-top corner lies above and its left-bottom corner
        // below the two shown corners.
        {"a tilted scene", "18.25", "77.5", "16.75", "79.", {{18.3, 79}, {16.7, 77.5}}, {16.7, 18.3, 77.5, 79}},
        {"leading numbers", " 18.25", "77.5", "16.75x", "-79.", {}, {16.75, 18.25, -79, 77.5}},
        {"no number reads 0", "abc", "12.5N", ".", "7", {}, {0, 0, 7, 12.5}},
        {"one empty text: all four 0", "", "76.", "20.", "77.", {{18.3, 79}}, {0, 0, 0, 0}},
        {"another", "21.", "76.", "20.", "", {}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const Extent s = cdcatalogue::componentScene({c.tllat, c.tllon}, {c.brlat, c.brlon}, c.others);
        EXPECT_EQ(s.south, c.scene.south) << c.what;
        EXPECT_EQ(s.north, c.scene.north) << c.what;
        EXPECT_EQ(s.west, c.scene.west) << c.what;
        EXPECT_EQ(s.east, c.scene.east) << c.what;
    }
}

// A database of the three tables without the schema's checks, so that it can hold
// what another tool might have written.
std::string looseDatabase(const std::string& path, const std::string& sql) {
    // Tables are declared without types or checks, so they can hold null names and null corners.
    cdcatalogue::Database db;
    const std::string tables =
        "CREATE TABLE states (NAME, TRLAT, TRLON, BLLAT, BLLON);"
        "CREATE TABLE soi250 (NAME, TRLAT, TRLON, BLLAT, BLLON);"
        "CREATE TABLE soi50 (NAME, TRLAT, TRLON, BLLAT, BLLON);";
    // The && skips execute when open fails, and the path is returned either way.
    EXPECT_TRUE(db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) && db.execute(tables + sql)) << db.error();
    return path;
}

TEST_F(TopoSheets, FailuresStopTheSearchKeepingWhatWasFound) {
    const std::string state = "INSERT INTO states VALUES ('Westmark', 24, 78, 20, 74);";
    const std::string sheet250 = "INSERT INTO soi250 VALUES ('S20-76', 21, 77, 20, 76);";
    const std::string sheet50 = "INSERT INTO soi50 VALUES ('S20-76/1', 20.25, 76.25, 20, 76);";
    const struct {
        const char* what;
        std::string sql;  // empty: no database at all
        Names states, sheets250, sheets50;
        bool complete;
    } cases[] = {
        {"no database", "", {}, {}, {}, false},
        {"all three filled", state + sheet250 + sheet50, {"Westmark"}, {"S20-76"}, {"S20-76/1"}, true},
        {"empty states table", sheet250 + sheet50, {}, {}, {}, false},
        {"empty 1:50,000 table", state + sheet250, {"Westmark"}, {"S20-76"}, {}, false},
        {"a matching row without a name", state + "INSERT INTO states VALUES (NULL, 22, 77, 19, 75);" + sheet250 + sheet50,
         {"Westmark"}, {}, {}, false},
        {"a row without a name that does not match",
         state + "INSERT INTO states VALUES (NULL, 2, 2, 1, 1);" + sheet250 + sheet50, {"Westmark"}, {"S20-76"},
         {"S20-76/1"}, true},
        {"a table missing", state + sheet250 + sheet50 + "DROP TABLE soi250;", {"Westmark"}, {}, {}, false},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir own;
        const std::string db = own.file("Gridlocus.db");
        // An empty sql writes no file, so the search meets a missing database.
        if (!c.sql.empty()) looseDatabase(db, c.sql);
        const TopoSheetLists lists = FindTopoSheets(db, {20, 21, 76, 77});
        EXPECT_EQ(lists.complete, c.complete) << c.what;
        EXPECT_EQ(lists.states, c.states) << c.what;
        EXPECT_EQ(lists.sheets250, c.sheets250) << c.what;
        EXPECT_EQ(lists.sheets50, c.sheets50) << c.what;
        if (c.sql.empty()) {
            EXPECT_FALSE(std::filesystem::exists(db)) << "the search never creates the database";
        }
    }
}

TEST(TopoSheetNames, SortedAsListBoxesShowThem) {
    Names names = {"b", "S20-76/2", "A", "S20-76/10", "a", "S20-76/1"};
    cdcatalogue::sortListNames(names);
    // The comparison ignores case, with "A" before "a" on a tie. Digits compare as characters, so
    // "/10" sorts before "/2".
    EXPECT_EQ(names, (Names{"A", "a", "b", "S20-76/1", "S20-76/10", "S20-76/2"}));
}

}  // namespace
