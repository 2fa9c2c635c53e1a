/*
 * Tests SheetIndex, the reader of the states, soi250 and soi50 tables, against the fixture grid
 * and against small databases written by hand. Each fixture test opens a fresh index on a database
 * built in SetUp. The table-driven loops compare row names in the order the index returns them,
 * and a null name is shown as "<null>". The cases fix four things: the overlap rule with its
 * inclusive edges, what a missing file or table reports, how tables with odd columns are read, and
 * how null or text corners read.
 */
#include "SheetFixtures.h"
#include "cdcatalogue/core/SheetIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using cdcatalogue::SheetIndex;
using cdcatalogue::SheetQueryStatus;
using cdcatalogue::SheetRows;
using cdcatalogue::SheetTable;
using Names = std::vector<std::string>;

// Flattens a result to its names so that a whole result compares as one vector. A null name
// becomes "<null>", which the null NAME case expects in that row's place.
Names namesOf(const SheetRows& rows) {
    Names names;
    for (const auto& r : rows.rows) names.push_back(r.name.value_or("<null>"));
    return names;
}

class SheetIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The file must exist before open, because a missing file is refused and never created. A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(sheetfixtures::makeSheetDb(path, sheetfixtures::gridSql(), &error)) << error;
        ASSERT_TRUE(index.open(path)) << index.error();
    }
    // Declared before path so that it is constructed first, since path's initializer calls
    // dir.file.
    sky::testing::TempDir dir;
    std::string path = dir.file("Gridlocus.db");
    SheetIndex index;
};

TEST_F(SheetIndexTest, OverlapIncludesEdgesOfTheGivenBand) {
    struct Case {
        const char* what;
        SheetTable table;
        double south, north, west, east;
        Names names;
    };
    // Edges count as overlap. The shrunk band 20.01..20.99 by 78.01..78.99 lies inside S20-78
    // alone, but the point 21,78 touches the corners of four sheets and gets all four. The
    // sliver's bottom is 20.995, so a north of 20.99 misses it and 20.995 reaches it.
    const Case cases[] = {
        {"one degree shrunk: edge neighbours out", SheetTable::Soi250, 20.01, 20.99, 78.01, 78.99, {"S20-78"}},
        {"two degrees wide", SheetTable::Soi250, 20.01, 20.99, 77.01, 78.99, {"S20-77", "S20-78"}},
        {"unshrunk: the edge neighbours come in", SheetTable::Soi250, 21, 21, 78, 78,
         {"S20-77", "S20-78", "S21-77", "S21-78"}},
        {"states: shared edges and a 0.005 sliver out", SheetTable::States, 20.01, 20.99, 78.01, 78.99,
         {"Eastmark"}},
        {"states: the sliver in once the band reaches it", SheetTable::States, 20.01, 20.995, 78.01, 78.99,
         {"Eastmark", "Sliver, \"East\""}},
        {"whole 1:50,000 block, engine order", SheetTable::Soi50, 20.01, 20.99, 76.01, 76.99,
         {"S20-76/1", "S20-76/2", "S20-76/3", "S20-76/4", "S20-76/5", "S20-76/6", "S20-76/7", "S20-76/8",
          "S20-76/9", "S20-76/10", "S20-76/11", "S20-76/12", "S20-76/13", "S20-76/14", "S20-76/15",
          "S20-76/16"}},
        {"south above north: the sheets straddling the band", SheetTable::Soi50, 20.51, 20.5, 76.01, 76.99,
         {"S20-76/9", "S20-76/10", "S20-76/11", "S20-76/12"}},
        {"outside every sheet", SheetTable::Soi250, 40.01, 40.99, 10.01, 10.99, {}},
    };
    // EXPECT rather than ASSERT, so every case runs and each failure is labelled with its c.what.
    for (const auto& c : cases) {
        const SheetRows rows = index.overlapping(c.table, c.south, c.north, c.west, c.east);
        EXPECT_TRUE(rows.ok()) << c.what << ": " << rows.error;
        EXPECT_EQ(namesOf(rows), c.names) << c.what;
    }
}

// Row 3 of states is the sliver whose bllat of 20.995 the overlap cases depend on; corners come
// back exactly as stored.
TEST_F(SheetIndexTest, AllRowsInTheEngineOrderWithTheirCorners) {
    const SheetRows states = index.allRows(SheetTable::States);
    ASSERT_TRUE(states.ok());
    ASSERT_EQ(states.rows.size(), 4u);
    EXPECT_EQ(states.rows[3].name, "Sliver, \"East\"");
    EXPECT_EQ(states.rows[3].trlat, 21.5);
    EXPECT_EQ(states.rows[3].trlon, 78.5);
    EXPECT_EQ(states.rows[3].bllat, 20.995);
    EXPECT_EQ(states.rows[3].bllon, 78.2);
    EXPECT_EQ(namesOf(index.allRows(SheetTable::Soi250)).size(), 16u);
    EXPECT_EQ(namesOf(index.allRows(SheetTable::Soi50)).back(), "S20-76/16");
    EXPECT_EQ(cdcatalogue::tableName(SheetTable::Soi50), std::string("soi50"));
}

// Without a file, open fails with a message, and every query on each table reports NotPrepared
// rather than an empty Ok result.
TEST(SheetIndex, MissingFileIsReportedAndNeverCreated) {
    sky::testing::TempDir dir;
    SheetIndex index;
    EXPECT_FALSE(index.open(dir.file("Gridlocus.db")));
    EXPECT_FALSE(index.isOpen());
    EXPECT_FALSE(index.error().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("Gridlocus.db")));
    for (auto table : {SheetTable::States, SheetTable::Soi250, SheetTable::Soi50}) {
        EXPECT_EQ(index.overlapping(table, 0, 1, 0, 1).status, SheetQueryStatus::NotPrepared);
        EXPECT_EQ(index.allRows(table).status, SheetQueryStatus::NotPrepared);
    }
}

// Databases made by hand rather than from the schema: the readers must cope with
// what an owner's own file may hold.
TEST(SheetIndex, TablesThatBendTheRules) {
    struct Case {
        const char* what;
        const char* sql;
        SheetQueryStatus status;
        Names names;
    };
    // Columns are found by name in any case and order, so the shuffled table still yields "A". A
    // missing table reports NotPrepared. A missing NAME column fails the read only when there is a
    // row to read, so the same table reads Ok when it is empty.
    const Case cases[] = {
        {"empty table", "CREATE TABLE soi250 (NAME, TRLAT, TRLON, BLLAT, BLLON);", SheetQueryStatus::Ok, {}},
        {"no table", "CREATE TABLE other (x);", SheetQueryStatus::NotPrepared, {}},
        {"extra columns in another order",
         "CREATE TABLE soi250 (ID, bllon, Name, AREA, blLat, TrLon, TRLAT);"
         "INSERT INTO soi250 VALUES (7, 1, 'A', 99, 2, 3, 4);",
         SheetQueryStatus::Ok, {"A"}},
        {"null NAME kept as a row without name",
         "CREATE TABLE soi250 (NAME, TRLAT, TRLON, BLLAT, BLLON);"
         "INSERT INTO soi250 VALUES ('A', 4, 3, 2, 1), (NULL, 4, 3, 2, 1), ('C', 4, 3, 2, 1);",
         SheetQueryStatus::Ok, {"A", "<null>", "C"}},
        {"NAME missing with rows",
         "CREATE TABLE soi250 (TITLE, TRLAT, TRLON, BLLAT, BLLON); INSERT INTO soi250 VALUES ('A', 4, 3, 2, 1);",
         SheetQueryStatus::ReadFailed, {}},
        {"NAME missing without rows", "CREATE TABLE soi250 (TITLE, TRLAT, TRLON, BLLAT, BLLON);",
         SheetQueryStatus::Ok, {}},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        {
            // Scoped so the writing connection is closed before SheetIndex opens the same file.
            cdcatalogue::Database db;
            ASSERT_TRUE(db.open(dir.file("g.db"), cdcatalogue::OpenMode::ReadWriteCreate));
            ASSERT_TRUE(db.execute(c.sql)) << c.what << ": " << db.error();
        }
        SheetIndex index;
        ASSERT_TRUE(index.open(dir.file("g.db"))) << c.what;
        const SheetRows rows = index.allRows(SheetTable::Soi250);
        EXPECT_EQ(rows.status, c.status) << c.what << ": " << rows.error;
        EXPECT_EQ(namesOf(rows), c.names) << c.what;
    }
}

// A null corner reads as NaN, so the component's own comparisons fail as SQL's do.
// Text corners (which the schema refuses) read as their number where they hold one.
TEST(SheetIndex, CornersThatAreNoNumbersReadAsNaN) {
    sky::testing::TempDir dir;
    {
        cdcatalogue::Database db;
        ASSERT_TRUE(db.open(dir.file("g.db"), cdcatalogue::OpenMode::ReadWriteCreate));
        ASSERT_TRUE(db.execute("CREATE TABLE states (NAME, TRLAT, TRLON, BLLAT, BLLON);"
                               "INSERT INTO states VALUES ('Full', 4, 3, 2, 1), ('NoTop', NULL, 3, 2, 1);"
                               "CREATE TABLE soi50 (NAME, TRLAT, TRLON, BLLAT, BLLON);"
                               "INSERT INTO soi50 VALUES ('Worded', 'four', 3, 2, 1), ('Texted', '4.5', 3, 2, 1);"));
    }
    SheetIndex index;
    ASSERT_TRUE(index.open(dir.file("g.db")));
    const SheetRows states = index.allRows(SheetTable::States);
    ASSERT_EQ(states.rows.size(), 2u);
    EXPECT_EQ(states.rows[0].trlat, 4);
    EXPECT_TRUE(std::isnan(states.rows[1].trlat));
    // The point 2.5,1.5 lies within Full's corners (TRLAT 4, TRLON 3, BLLAT 2, BLLON 1). NoTop has
    // the same corners except a NaN top, so its comparison fails and only Full is returned.
    EXPECT_EQ(namesOf(index.overlapping(SheetTable::States, 2.5, 2.5, 1.5, 1.5)), (Names{"Full"}));
    const SheetRows sheets = index.allRows(SheetTable::Soi50);
    ASSERT_EQ(sheets.rows.size(), 2u);
    // 'four' holds no number and reads as NaN, while '4.5' reads as 4.5.
    EXPECT_TRUE(std::isnan(sheets.rows[0].trlat));
    EXPECT_EQ(sheets.rows[1].trlat, 4.5);
}

}  // namespace
