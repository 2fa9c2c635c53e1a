// The importer runs against a stand-in mdb-export (tests/fake-mdb) that prints canned
// exports of the rows of the grid fixture, with extra columns, quoted commas and
// quotes, and nulls in an extra column. Debian has no Access writer, so there is no
// .mdb to start from.
#include "cdcatalogue/core/SheetIndex.h"
#include "cdcatalogue/core/tests/SheetFixtures.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>

namespace {

namespace fs = std::filesystem;
using cdcatalogue::SheetTable;

// The source folder that holds the importer script, its canned exports and tests/fake-mdb; every
// path the helpers below build starts from it.
const std::string kSheetDb = sky::testing::sourcePath("cdcatalogue/sheetdb");

// The defaults, exit code -1 and empty text, are what a run that never finishes returns.
struct ImportRun {
    int exitCode = -1;
    std::string errors;
    std::string output;
};

// Copies the canned exports into dir/exports, lets edit change them, runs the importer.
ImportRun importFrom(const sky::testing::TempDir& dir, const std::string& mdb, const std::string& out,
                     const QStringList& options = {}) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // Putting tests/fake-mdb ahead of the system PATH means commands the script looks up by name
    // are found there first. CANNED_EXPORTS names the folder they read, so copyCanned or
    // copyCatalogue must have filled dir/exports before this runs.
    env.insert("PATH", QString::fromStdString(kSheetDb + "/tests/fake-mdb:") + env.value("PATH"));
    env.insert("CANNED_EXPORTS", QString::fromStdString(dir.file("exports")));
    p.setProcessEnvironment(env);
    // The order is options, then the Access file, then the output database.
    p.start("bash", QStringList{QString::fromStdString(kSheetDb + "/import-mdb.sh")} + options +
                        QStringList{QString::fromStdString(mdb), QString::fromStdString(out)});
    // After 30 seconds the default ImportRun comes back. Its -1 exit code fails the success tests,
    // and its empty errors text fails the message checks of the refusal tests.
    if (!p.waitForFinished(30000)) return {};
    // A run that crashed also reports -1, whatever exitCode() would give after an abnormal exit.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString(),
            p.readAllStandardOutput().toStdString()};
}

// copy_file throws when the target already exists, so each TempDir takes this only once. These
// three tables are the ones the plain import reads.
void copyCanned(const sky::testing::TempDir& dir) {
    fs::create_directory(dir.file("exports"));
    for (const char* t : {"states", "soi250", "soi50"})
        fs::copy_file(kSheetDb + "/tests/canned/" + t + ".csv", dir.file(std::string("exports/") + t + ".csv"));
}

// Replaces the first occurrence of from by to in one canned export.
void editExport(const sky::testing::TempDir& dir, const char* table, const std::string& from, const std::string& to) {
    // Only the first match changes. For example, "BLLON" hits the header row, not later text.
    const std::string path = dir.file(std::string("exports/") + table + ".csv");
    std::string text = sky::testing::readFile(path);
    const auto at = text.find(from);
    // Inside a void helper, ASSERT_NE returns from this function only. The failure is recorded,
    // but the calling test carries on with the export unedited.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    sky::testing::writeFile(path, text);
}

// The names are sorted so that two listings compare equal whatever order the directory yields.
// Comparing them shows that the importer left no extra or temporary files beside its output.
std::vector<std::string> folderNames(const sky::testing::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The older Gridlocus.db is overwritten, and the folder ends with just the input, the output and
// the exports. Each table's rows match, in order, those built from gridSql. Only the five sheet
// columns survive, with no REMARK and no staging table.
TEST(ImportMdb, CopiesTheFiveColumnsInExportOrder) {
    sky::testing::TempDir dir;
    copyCanned(dir);
    sky::testing::writeFile(dir.file("Gridlocus.mdb"), "stand-in");
    sky::testing::writeFile(dir.file("Gridlocus.db"), "an older file, replaced");
    const ImportRun run = importFrom(dir, dir.file("Gridlocus.mdb"), dir.file("Gridlocus.db"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"Gridlocus.db", "Gridlocus.mdb", "exports"}));

    ASSERT_TRUE(sheetfixtures::makeSheetDb(dir.file("expected.db"), sheetfixtures::gridSql()));
    cdcatalogue::SheetIndex imported, expected;
    ASSERT_TRUE(imported.open(dir.file("Gridlocus.db"))) << imported.error();
    ASSERT_TRUE(expected.open(dir.file("expected.db")));
    for (auto table : {SheetTable::States, SheetTable::Soi250, SheetTable::Soi50}) {
        const auto got = imported.allRows(table);
        const auto want = expected.allRows(table);
        ASSERT_TRUE(got.ok()) << got.error;
        // Rows are compared by index, so the import must keep the order of the export.
        ASSERT_EQ(got.rows.size(), want.rows.size()) << cdcatalogue::tableName(table);
        for (std::size_t i = 0; i < got.rows.size(); ++i) {
            const auto& g = got.rows[i];
            const auto& w = want.rows[i];
            EXPECT_EQ(g.name, w.name);
            // The four corners are compared as one vector, so a failure shows all of them at once,
            // tagged with the sheet name.
            EXPECT_EQ(std::vector<double>({g.trlat, g.trlon, g.bllat, g.bllon}),
                      std::vector<double>({w.trlat, w.trlon, w.bllat, w.bllon}))
                << *g.name;
        }
    }
    cdcatalogue::Database db;
    ASSERT_TRUE(db.open(dir.file("Gridlocus.db"), cdcatalogue::OpenMode::ReadOnly));
    auto columns = db.prepare("SELECT * FROM soi50");
    EXPECT_EQ(columns.columnCount(), 5);
    EXPECT_EQ(columns.columnIndex("REMARK"), -1);
    EXPECT_FALSE(db.prepare("SELECT * FROM staging").valid());
}

// Each case spoils one thing in a fresh folder. The importer must then exit non-zero, name the
// problem on stderr, keep the previous .db byte for byte and add or remove no files.
TEST(ImportMdb, RefusesWhatItCannotCopyAndKeepsTheOldFile) {
    struct Case {
        const char* what;
        std::function<void(const sky::testing::TempDir&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"a sheet without NAME", [](auto& d) { editExport(d, "soi250", "\"S21-76\"", "@NULL@"); },
         "soi250 of"},
        {"a corner that is no number", [](auto& d) { editExport(d, "soi50", "20.25,76.75", "\"20 N\",76.75"); },
         "not a number"},
        {"no table soi50", [](auto& d) { fs::remove(d.file("exports/soi50.csv")); }, "cannot export table soi50"},
        {"no column BLLON", [](auto& d) { editExport(d, "states", "BLLON", "WEST"); }, "lacks one of the columns"},
        {"an empty export", [](auto& d) { sky::testing::writeFile(d.file("exports/states.csv"), ""); },
         "without its header row"},
        {"no Access file", [](auto& d) { fs::remove(d.file("Gridlocus.mdb")); }, "is not a file"},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        copyCanned(dir);
        sky::testing::writeFile(dir.file("Gridlocus.mdb"), "stand-in");
        sky::testing::writeFile(dir.file("Gridlocus.db"), "the owner's previous file");
        c.spoil(dir);
        // The listing is taken after the spoil, so a file the case removed is already missing from
        // what is expected.
        const auto before = folderNames(dir);
        const ImportRun run = importFrom(dir, dir.file("Gridlocus.mdb"), dir.file("Gridlocus.db"));
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_EQ(sky::testing::readFile(dir.file("Gridlocus.db")), "the owner's previous file") << c.what;
        EXPECT_EQ(folderNames(dir), before) << c.what;
    }
}

// The catalogue's canned exports: the sheet tables, two scene tables (one of them
// renamed here to a name with a quote and a semicolon, its columns in other letters)
// and a table of something else.
void copyCatalogue(const sky::testing::TempDir& dir) {
    fs::copy(kSheetDb + "/tests/canned-catalogue", dir.file("exports"));
    // The renamed export is what puts "It's; odd" among the catalogue names and scene rows that
    // CatalogueSheetsAndTheOldSceneTables expects.
    fs::rename(dir.file("exports/odd.csv"), dir.file("exports/It's; odd.csv"));
    sky::testing::writeFile(dir.file("SATSCENE-FIN.mdb"), "stand-in");
}

// Each row becomes its columns joined by "|", with NULL for an SQL null, so a whole row compares
// as one string. EXPECT rather than ASSERT lets the helper still return what it read, which may be
// nothing.
std::vector<std::string> rowsOf(const std::string& database, const char* sql) {
    cdcatalogue::Database db;
    EXPECT_TRUE(db.open(database, cdcatalogue::OpenMode::ReadOnly)) << db.error();
    auto stmt = db.prepare(sql);
    EXPECT_TRUE(stmt.valid()) << db.error();
    std::vector<std::string> rows;
    while (stmt.step() == cdcatalogue::Statement::Step::Row) {
        std::string row;
        for (int c = 0; c < stmt.columnCount(); ++c) row += (c ? "|" : "") + (stmt.isNull(c) ? "NULL" : stmt.text(c));
        rows.push_back(row);
    }
    return rows;
}

// The --catalogue import keeps the sheet coordinates as text exactly as exported ("21 3045" stays
// as it is), and keeps quoted commas and quotes inside a field. It adds one catalogue row per
// scene table and copies their rows into scene. It reports a table it skips on stdout instead of
// failing.
TEST(ImportMdb, CatalogueSheetsAndTheOldSceneTables) {
    sky::testing::TempDir dir;
    copyCatalogue(dir);
    const std::string out = dir.file("SATSCENE-FIN.db");
    const ImportRun run = importFrom(dir, dir.file("SATSCENE-FIN.mdb"), out, {"--catalogue"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.output.find("left behind: table Notes (not a scene table)"), std::string::npos) << run.output;

    EXPECT_EQ(rowsOf(out, "SELECT SHEET, BTLEFTLAT, TPRTLAT, TPRTLON, typeof(TPRTLAT) FROM soi250"),
              (std::vector<std::string>{"43D|20 0 0|21 0 0|77 0 0|text", "43E|21 3045|22 00 00|77 0 0|text",
                                        "NULL|22 0 0|23 0 0|NULL|text"}));
    EXPECT_EQ(rowsOf(out, "SELECT SHEET_NAME, TRLONG, STATE, DISTRICTS FROM soi50"),
              (std::vector<std::string>{"43D/1|76 15 0|Corvane|North, \"Old\" South", "43D/2|76 15 0|NULL|NULL"}));
    EXPECT_EQ(rowsOf(out, "SELECT name FROM catalogue ORDER BY name"),
              (std::vector<std::string>{"Coast 1997", "It's; odd"}));
    EXPECT_EQ(rowsOf(out, "SELECT catalogue, Scene_Id, LULAT, RLLONG FROM scene ORDER BY rowid"),
              (std::vector<std::string>{"Coast 1997|QRV_1C_PAN_101-057_12-MAR-97|18.25|79.",
                                        "Coast 1997|QRV_ 1C_T-4_9_1-1-99|NULL|8", "It's; odd|QRV_1D_YEQ_1_2|1|8"}));
}

// Only the content of the previous file is checked here, not the folder listing.
TEST(ImportMdb, CatalogueRefusalsKeepTheOldFile) {
    struct Case {
        const char* what;
        std::function<void(const sky::testing::TempDir&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"no soi50", [](auto& d) { fs::remove(d.file("exports/soi50.csv")); }, "has no table soi50"},
        {"soi250 without TPRTLON", [](auto& d) { editExport(d, "soi250", "TPRTLON", "EAST"); },
         "lacks one of the columns SHEET BTLEFTLAT BTLTLON TPRTLAT TPRTLON"},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        copyCatalogue(dir);
        // copyCatalogue makes no .db, so this line alone creates the file whose bytes must survive
        // the refusal.
        sky::testing::writeFile(dir.file("SATSCENE-FIN.db"), "the owner's previous file");
        c.spoil(dir);
        const ImportRun run = importFrom(dir, dir.file("SATSCENE-FIN.mdb"), dir.file("SATSCENE-FIN.db"), {"--catalogue"});
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_EQ(sky::testing::readFile(dir.file("SATSCENE-FIN.db")), "the owner's previous file") << c.what;
    }
}

}  // namespace
