/*
 * Tests CatalogueDb against small SQLite files built by the fixture. Sheet tables are read back
 * per scale and fed to centreSheets. Catalogues and scenes are written and then read back through
 * a separate cdcatalogue::Database or the sqlite3 command-line tool. Files that lack tables, or
 * are not databases at all, are refused. Each test builds its file in its own TempDir, and a
 * writer is closed, by close() or by leaving a block, before another reader opens the same file.
 */
#include "OrbdiscFixture.h"
#include "cdcatalogue/orbdisc/core/CatalogueDb.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

namespace of = orbdisc::fixture;
using orbdisc::DbStatus;
using orbdisc::SheetScale;

// The two sheet tables of a database of the given rows, as read back.
std::pair<orbdisc::SheetTable, orbdisc::SheetTable> tablesOf(const std::string& rowsSql) {
    sky::testing::TempDir dir;
    std::string error;
    // ASSERT macros cannot be used in a function that returns a value, so the helper checks with
    // EXPECT and returns whatever it read; a failed build or open still fails the test and shows
    // its error text.
    EXPECT_TRUE(of::MakeCatalogueDb(dir.file("db"), rowsSql, &error)) << error;
    orbdisc::CatalogueDb db;
    EXPECT_TRUE(db.open(dir.file("db"), false)) << db.error();
    auto soi250 = db.sheets(SheetScale::Soi250);
    auto soi50 = db.sheets(SheetScale::Soi50);
    // Both statuses are checked so a lookup test cannot silently run on empty rows.
    EXPECT_EQ(soi250.status, DbStatus::Ok) << soi250.error;
    EXPECT_EQ(soi50.status, DbStatus::Ok) << soi50.error;
    // The pair is built from copies of the two local tables, so the rows stay usable after db and
    // dir go out of scope here.
    return {soi250, soi50};
}

TEST(CatalogueDb, CentreLookupBoundsIncludedLaterRowsWin) {
    // 43D spans 20-21 N and 76-77 E, and 43C sits north of it, sharing the 21 N edge. The NOPE row
    // has an unreadable bottom and the last 1:250000 row has a NULL sheet. Both come later and
    // both span the probe points, yet neither is ever expected as the answer.
    const std::string rows = of::Soi250Sql("43D", "20 0 0", "76 0 0", "21 0 0", "77 0 0") +
                             of::Soi250Sql("43C", "21 0 0", "76 0 0", "22 0 0", "77 0 0") +
                             of::Soi250Sql("NOPE", "2x 0 0", "76 0 0", "22 0 0", "77 0 0") +
                             "INSERT INTO soi250 VALUES (NULL, '20 0 0', '76 0 0', '22 0 0', '77 0 0');\n" +
                             of::Soi50Sql("43D/1", "20 00 0", "76 00 0", "20 15 0", "76 15 0", "Corvane", "North") +
                             of::Soi50Sql("43D/2", "20 15 0", "76 00 0", "20 30 0", "76 15 0", "NULL", "NULL") +
                             of::Soi50Sql("43D/9", "20 3000", "76 3045", "20 45 0", "76 45 0", "Belmora", "East, West");
    // A latitude of exactly 21.0 lies on both 43D and 43C, and the later row wins; 77.0 on 43D's
    // right edge still counts, so edges are inclusive. A point with no 1:50000 sheet gets empty
    // state and districts, while NULL ones read "No data".
    const struct {
        const char* what;
        double lat, lon;
        std::optional<std::string> sheet250, sheet50;
        std::string state, districts;
    } cases[] = {
        {"inside one of each", 20.1, 76.1, "43D", "43D/1", "Corvane", "North"},
        {"on the edge of two: the later row", 21.0, 76.5, "43C", std::nullopt, "", ""},
        {"on the right edge", 20.5, 77.0, "43D", std::nullopt, "", ""},
        {"nulls read No data", 20.25, 76.1, "43D", "43D/2", "No data", "No data"},
        {"seconds from 6-7 of a length-7 text", 20.6, 76.5127, "43D", "43D/9", "Belmora", "East, West"},
        {"west of the sheet 43D/9 as DMS_DD1 reads it", 20.6, 76.5124, "43D", std::nullopt, "", ""},
        {"nowhere", 10, 10, std::nullopt, std::nullopt, "", ""},
    };
    const auto [soi250, soi50] = tablesOf(rows);
    for (const auto& c : cases) {
        // centreSheets works on rows already read, not on the database, so one pair of tables
        // serves every case.
        const auto found = orbdisc::centreSheets(soi250.rows, soi50.rows, c.lat, c.lon);
        EXPECT_EQ(found.sheet250, c.sheet250) << c.what;
        EXPECT_EQ(found.sheet50, c.sheet50) << c.what;
        EXPECT_EQ(found.state, c.state) << c.what;
        EXPECT_EQ(found.districts, c.districts) << c.what;
    }
}

TEST(CatalogueDb, NamesAreDataAndScenesGoUnderTheirCatalogue) {
    sky::testing::TempDir dir;
    // An empty row script gives the schema alone, with no sheets.
    ASSERT_TRUE(of::MakeCatalogueDb(dir.file("db"), ""));
    orbdisc::CatalogueDb db;
    ASSERT_TRUE(db.open(dir.file("db"), true));
    // The name carries a quote, a statement separator and double quotes, so creating it, finding
    // it and filing a scene under it only succeed if it is handled as a value throughout.
    const std::string odd = "Scenes'; DROP TABLE scene; -- \"1997\"";
    EXPECT_EQ(db.hasCatalogue(odd), false);
    EXPECT_EQ(db.createCatalogue(odd), DbStatus::Ok);
    EXPECT_EQ(db.hasCatalogue(odd), true);
    EXPECT_EQ(db.createCatalogue("Coast"), DbStatus::Ok);
    EXPECT_EQ(db.hasCatalogue("COAST"), true);                 // letter case aside, as table names were
    EXPECT_EQ(db.createCatalogue("COAST"), DbStatus::Failed);  // no second of that name

    const orbdisc::CornerTexts corners = {"18.25", "77.5", "18.3", "79.", "16.7", "77.5", "16.75", "79."};
    EXPECT_EQ(db.addScene(odd, "QRV_1C_PAN_101-057_12-MAR-97", corners), DbStatus::Ok);
    // The scene goes in under "coast" but is read back under "Coast", the spelling the catalogue
    // was created with.
    EXPECT_EQ(db.addScene("coast", "QRV_ 1C_PAN", corners), DbStatus::Ok);
    // An unknown catalogue gives NoTable and adds no row, so only two scenes are read back below.
    EXPECT_EQ(db.addScene("Elsewhere", "QRV_x", corners), DbStatus::NoTable);

    // A second, read-only connection reads the scene table directly, in insertion order by rowid,
    // so the check does not rest on CatalogueDb's own reading.
    cdcatalogue::Database check;
    ASSERT_TRUE(check.open(dir.file("db"), cdcatalogue::OpenMode::ReadOnly));
    auto rows = check.prepare("SELECT catalogue, Scene_Id, LULAT, RLLONG FROM scene ORDER BY rowid");
    std::vector<std::string> got;
    while (rows.step() == cdcatalogue::Statement::Step::Row)
        got.push_back(rows.text(0) + "|" + rows.text(1) + "|" + rows.text(2) + "|" + rows.text(3));
    // Corner texts come back exactly as passed, "79." included, not reformatted as numbers.
    EXPECT_EQ(got, (std::vector<std::string>{odd + "|QRV_1C_PAN_101-057_12-MAR-97|18.25|79.",
                                             "Coast|QRV_ 1C_PAN|18.25|79."}));
}

TEST(CatalogueDb, MissingDatabaseOrTables) {
    sky::testing::TempDir dir;
    orbdisc::CatalogueDb db;
    EXPECT_FALSE(db.open(dir.file("SATSCENE-FIN.db"), true));
    EXPECT_FALSE(std::filesystem::exists(dir.file("SATSCENE-FIN.db")));  // never created
    sky::testing::writeFile(dir.file("text"), "not a database at all, not even close to one");
    // A plain text file is refused when it is opened, not on a later query.
    EXPECT_FALSE(db.open(dir.file("text"), false));

    cdcatalogue::Database bare;
    ASSERT_TRUE(bare.open(dir.file("bare.db"), cdcatalogue::OpenMode::ReadWriteCreate));
    // soi250 exists but with only two columns, and no other table exists.
    ASSERT_TRUE(bare.execute("CREATE TABLE soi250 (SHEET TEXT, BTLEFTLAT TEXT);"));
    // The bare connection is closed before CatalogueDb opens the same file.
    bare.close();
    ASSERT_TRUE(db.open(dir.file("bare.db"), true));
    EXPECT_EQ(db.sheets(SheetScale::Soi250).status, DbStatus::NoTable);  // columns missing
    EXPECT_EQ(db.sheets(SheetScale::Soi50).status, DbStatus::NoTable);
    // With no catalogue table, hasCatalogue answers with no value rather than false, so a missing
    // table can be told apart from a missing name.
    EXPECT_FALSE(db.hasCatalogue("x").has_value());
    EXPECT_EQ(db.createCatalogue("x"), DbStatus::NoTable);
    EXPECT_EQ(db.addScene("x", "id", {}), DbStatus::NoTable);
}

TEST(CatalogueDb, TheSqliteToolReadsSchemaAndRows) {
    sky::testing::TempDir dir;
    ASSERT_TRUE(of::MakeCatalogueDb(dir.file("SATSCENE-FIN.db"), of::Soi250Sql("43D", "20 0 0", "76 0 0", "21 0 0", "77 0 0")));
    {
        // The block ends db's lifetime before the sqlite3 tool opens the file.
        orbdisc::CatalogueDb db;
        ASSERT_TRUE(db.open(dir.file("SATSCENE-FIN.db"), true));
        // The comma and double quotes in the name must appear verbatim in the tool's
        // pipe-separated output.
        ASSERT_EQ(db.createCatalogue("Coast, \"north\""), DbStatus::Ok);
        ASSERT_EQ(db.addScene("Coast, \"north\"", "QRV_1C", {"1", "2", "3", "4", "5", "6", "7", "8"}), DbStatus::Ok);
    }
    QProcess tool;
    // The sqlite3 program must be on the path. -readonly keeps it from changing the file, and its
    // default list mode separates columns with |.
    tool.start("sqlite3", {"-readonly", QString::fromStdString(dir.file("SATSCENE-FIN.db")),
                           "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"
                           "SELECT * FROM scene; SELECT SHEET, TPRTLON FROM soi250;"});
    ASSERT_TRUE(tool.waitForFinished(10000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The table list shows that the catalogue gets no table of its own: its scene lands in the
    // shared scene table, tagged with the catalogue name.
    EXPECT_EQ(tool.readAllStandardOutput().toStdString(),
              "catalogue\nscene\nsoi250\nsoi50\n"
              "Coast, \"north\"|QRV_1C|1|2|3|4|5|6|7|8\n"
              "43D|77 0 0\n");
}

// The demo sheets of the README: the scene of the product fixture (centre 17.5 N,
// 78.25 E) lies on the corner of four quarter sheets of 42K: the last of them in the
// table wins.
TEST(CatalogueDb, DemoSheetsAnswerAsTheReadmeSays) {
    sky::testing::TempDir dir;
    const std::string demo = sky::testing::readFile(sky::testing::sourcePath("cdcatalogue/sheetdb/catalogue-demo.sql"));
    ASSERT_FALSE(demo.empty());
    {
        cdcatalogue::Database made;  // the demo runs its own transaction
        ASSERT_TRUE(made.open(dir.file("db"), cdcatalogue::OpenMode::ReadWriteCreate));
        // The schema must exist before the demo rows run into it; && stops at the first failing
        // step, so error() describes that step.
        ASSERT_TRUE(made.execute(of::CatalogueSchema()) && made.execute(demo)) << made.error();
    }
    orbdisc::CatalogueDb db;
    ASSERT_TRUE(db.open(dir.file("db"), false));
    const auto soi250 = db.sheets(SheetScale::Soi250);
    const auto soi50 = db.sheets(SheetScale::Soi50);
    // 64 sheets at 1:250000, at sixteen quarters each, give the 1024 sheets at 1:50000.
    EXPECT_EQ(soi250.rows.size(), 64u);
    EXPECT_EQ(soi50.rows.size(), 1024u);
    const auto centre = orbdisc::centreSheets(soi250.rows, soi50.rows, 17.5, 78.25);
    EXPECT_EQ(centre.sheet250, "42K");
    EXPECT_EQ(centre.sheet50, "42K/7");
    EXPECT_EQ(centre.state, "Dunmere");
    EXPECT_EQ(centre.districts, "No data");
}

}  // namespace
