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

const std::string kSheetDb = SHEETDB_DIR;

struct ImportRun {
    int exitCode = -1;
    std::string errors;
};

// Copies the canned exports into dir/exports, lets edit change them, runs the importer.
ImportRun importFrom(const sky::testing::TempDir& dir, const std::string& mdb, const std::string& out) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", QString::fromStdString(kSheetDb + "/tests/fake-mdb:") + env.value("PATH"));
    env.insert("CANNED_EXPORTS", QString::fromStdString(dir.file("exports")));
    p.setProcessEnvironment(env);
    p.start("bash", {QString::fromStdString(kSheetDb + "/import-mdb.sh"), QString::fromStdString(mdb),
                     QString::fromStdString(out)});
    if (!p.waitForFinished(30000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError().toStdString()};
}

void copyCanned(const sky::testing::TempDir& dir) {
    fs::create_directory(dir.file("exports"));
    for (const char* t : {"states", "soi250", "soi50"})
        fs::copy_file(kSheetDb + "/tests/canned/" + t + ".csv", dir.file(std::string("exports/") + t + ".csv"));
}

// Replaces the first occurrence of from by to in one canned export.
void editExport(const sky::testing::TempDir& dir, const char* table, const std::string& from, const std::string& to) {
    const std::string path = dir.file(std::string("exports/") + table + ".csv");
    std::string text = sky::testing::readFile(path);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    sky::testing::writeFile(path, text);
}

std::vector<std::string> folderNames(const sky::testing::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
        ASSERT_EQ(got.rows.size(), want.rows.size()) << cdcatalogue::tableName(table);
        for (std::size_t i = 0; i < got.rows.size(); ++i) {
            const auto& g = got.rows[i];
            const auto& w = want.rows[i];
            EXPECT_EQ(g.name, w.name);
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
        const auto before = folderNames(dir);
        const ImportRun run = importFrom(dir, dir.file("Gridlocus.mdb"), dir.file("Gridlocus.db"));
        EXPECT_NE(run.exitCode, 0) << c.what;
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << c.what << ": " << run.errors;
        EXPECT_EQ(sky::testing::readFile(dir.file("Gridlocus.db")), "the owner's previous file") << c.what;
        EXPECT_EQ(folderNames(dir), before) << c.what;
    }
}

}  // namespace
