/*
 * Tests the SQLite wrapper: Database opens a file in an OpenMode, executes SQL and prepares
 * Statements, and a Statement binds values, steps to Row, Done or Error, and reads columns by
 * index. The cases show that open refuses anything that is not an existing database file without
 * creating one. A file name that looks like a URI stays a plain name. Errors from prepare and
 * execute are read from the Database, while an error from step stays on the Statement.
 */
#include "cdcatalogue/core/SqliteDb.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace {

using cdcatalogue::Database;
using cdcatalogue::OpenMode;
using cdcatalogue::Statement;
namespace fs = std::filesystem;

// Each case makes its path in a fresh TempDir, and the directory is counted before and after open
// to show that a failed open creates nothing.
TEST(SqliteDb, OpenRefusesWhatIsNoDatabaseAndCreatesNothing) {
    struct Case {
        const char* what;
        std::function<std::string(const sky::testing::TempDir&)> make;  // the path to open
        OpenMode mode;
        const char* error;
    };
    const Case cases[] = {
        {"missing file, read-only", [](auto& d) { return d.file("none.db"); }, OpenMode::ReadOnly, "no such file"},
        {"missing file, read-write", [](auto& d) { return d.file("none.db"); }, OpenMode::ReadWrite, "no such file"},
        {"folder", [](auto& d) { return d.path().string(); }, OpenMode::ReadOnly, "not a regular file"},
        {"fifo",
         [](auto& d) {
             ::mkfifo(d.file("pipe").c_str(), 0600);
             return d.file("pipe");
         },
         OpenMode::ReadOnly, "not a regular file"},
        {"text file",
         [](auto& d) {
             sky::testing::writeFile(d.file("notes.db"), "these are not the pages of a database\n");
             return d.file("notes.db");
         },
         OpenMode::ReadOnly, "not a database"},
        {"no name", [](auto&) { return std::string(); }, OpenMode::ReadWriteCreate, "no file name"},
    };
    for (const auto& c : cases) {
        sky::testing::TempDir dir;
        const std::string path = c.make(dir);
        // Counted after make, so the fifo or text file it wrote is already included and only what
        // open adds would change the count.
        const auto before = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
        Database db;
        EXPECT_FALSE(db.open(path, c.mode)) << c.what;
        EXPECT_FALSE(db.isOpen()) << c.what;
        EXPECT_NE(db.error().find(c.error), std::string::npos) << c.what << ": " << db.error();
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), before) << c.what;
    }
}

TEST(SqliteDb, NameThatLooksLikeAUriStaysAFileName) {
    sky::testing::TempDir dir;
    // The current directory is switched so the relative name lands in the TempDir. Only EXPECTs
    // follow, so the restore at the end always runs.
    const auto previous = fs::current_path();
    fs::current_path(dir.path());
    Database db;
    // As a URI this would ask for read-write-create.
    EXPECT_FALSE(db.open("file:made.db?mode=rwc", OpenMode::ReadOnly));
    // The read-only open failed because no file of that literal name exists, and it created
    // nothing.
    EXPECT_TRUE(fs::is_empty(dir.path()));
    EXPECT_TRUE(db.open("file:made.db?mode=rwc", OpenMode::ReadWriteCreate));
    db.close();
    // The file is made under the whole literal name, query text included, and no made.db appears.
    EXPECT_TRUE(fs::exists(dir.path() / "file:made.db?mode=rwc"));
    EXPECT_FALSE(fs::exists(dir.path() / "made.db"));
    fs::current_path(previous);
}

TEST(SqliteDb, ReadOnlyDatabaseRefusesWrites) {
    sky::testing::TempDir dir;
    {
        Database db;
        ASSERT_TRUE(db.open(dir.file("a.db"), OpenMode::ReadWriteCreate));
        ASSERT_TRUE(db.execute("CREATE TABLE t (x); INSERT INTO t VALUES (1);"));
    }
    Database db;
    ASSERT_TRUE(db.open(dir.file("a.db"), OpenMode::ReadOnly));
    // The write is refused with SQLite's "readonly" reason, while reads through prepare still
    // work.
    EXPECT_FALSE(db.execute("INSERT INTO t VALUES (2)"));
    EXPECT_NE(db.error().find("readonly"), std::string::npos) << db.error();
    Statement s = db.prepare("SELECT count(*) FROM t");
    ASSERT_EQ(s.step(), Statement::Step::Row);
    EXPECT_EQ(s.integer(0), 1);
}

TEST(SqliteDb, BoundValuesArriveAsValuesNeverAsSql) {
    sky::testing::TempDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.file("b.db"), OpenMode::ReadWriteCreate));
    ASSERT_TRUE(db.execute("CREATE TABLE t (name TEXT, v REAL, n INTEGER, z)"));
    // The text goes in as one bound value. The later SELECT * on t would fail if it had run as SQL
    // and dropped the table.
    const std::string hostile = "x'); DROP TABLE t; --";
    Statement insert = db.prepare("INSERT INTO t VALUES (?1, ?2, ?3, ?4)");
    ASSERT_TRUE(insert.valid()) << db.error();
    EXPECT_TRUE(insert.bind(1, std::string_view(hostile)));
    // A double that is not a short decimal, to show the real value round-trips exactly.
    EXPECT_TRUE(insert.bind(2, 20.010000000000002));
    // 2^40 does not fit in 32 bits, so this binds and reads back a full 64-bit integer.
    EXPECT_TRUE(insert.bind(3, std::int64_t{1} << 40));
    EXPECT_TRUE(insert.bindNull(4));
    EXPECT_FALSE(insert.bind(5, 1.0));  // no fifth place
    ASSERT_EQ(insert.step(), Statement::Step::Done) << insert.error();
    // The first row of a new rowid table gets rowid 1.
    EXPECT_EQ(db.lastInsertRowId(), 1);

    Statement select = db.prepare("SELECT * FROM t");
    ASSERT_EQ(select.step(), Statement::Step::Row);
    EXPECT_EQ(select.text(0), hostile);
    EXPECT_EQ(select.real(1), 20.010000000000002);
    EXPECT_EQ(select.integer(2), std::int64_t{1} << 40);
    EXPECT_EQ(select.type(0), Statement::Type::Text);
    EXPECT_EQ(select.type(1), Statement::Type::Real);
    EXPECT_EQ(select.type(2), Statement::Type::Integer);
    EXPECT_TRUE(select.isNull(3));
    // A null column reads as empty text rather than failing.
    EXPECT_EQ(select.text(3), "");
    EXPECT_EQ(select.step(), Statement::Step::Done);
    // reset rewinds the statement, so the next step yields the first row again.
    EXPECT_TRUE(select.reset());
    EXPECT_EQ(select.step(), Statement::Step::Row);
}

TEST(SqliteDb, ColumnsFoundByNameWhateverTheirCase) {
    sky::testing::TempDir dir;
    Database db;
    ASSERT_TRUE(db.open(dir.file("c.db"), OpenMode::ReadWriteCreate));
    Statement s = db.prepare("SELECT 1 AS Name, 2 AS TRLAT, 3 AS trlon");
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.columnCount(), 3);
    // Lookup ignores case but needs the whole name: "TRLO" does not match trlon, and an absent
    // name gives -1.
    EXPECT_EQ(s.columnIndex("NAME"), 0);
    EXPECT_EQ(s.columnIndex("trlat"), 1);
    EXPECT_EQ(s.columnIndex("TRLON"), 2);
    EXPECT_EQ(s.columnIndex("TRLO"), -1);
    EXPECT_EQ(s.columnIndex("BLLAT"), -1);
}

TEST(SqliteDb, FailuresKeepTheReason) {
    sky::testing::TempDir dir;
    Database closed;
    // A Database that was never opened gives an invalid statement and a failed execute.
    EXPECT_FALSE(closed.prepare("SELECT 1").valid());
    EXPECT_FALSE(closed.execute("SELECT 1"));

    Database db;
    ASSERT_TRUE(db.open(dir.file("d.db"), OpenMode::ReadWriteCreate));
    struct Case { const char* sql; const char* error; };
    // Empty SQL and SQL holding only a comment are refused with "no statement" instead of giving a
    // valid statement that does nothing.
    const Case cases[] = {
        {"SELECT * FROM missing", "no such table"},
        {"SELEKT 1", "syntax error"},
        {"", "no statement"},
        {"-- only a comment", "no statement"},
    };
    for (const auto& c : cases) {
        Statement s = db.prepare(c.sql);
        EXPECT_FALSE(s.valid()) << c.sql;
        EXPECT_NE(db.error().find(c.error), std::string::npos) << c.sql << ": " << db.error();
        // Stepping an invalid statement yields Error rather than Done.
        EXPECT_EQ(s.step(), Statement::Step::Error);
    }
    ASSERT_TRUE(db.execute("CREATE TABLE t (x NOT NULL)"));
    Statement insert = db.prepare("INSERT INTO t VALUES (?1)");
    ASSERT_TRUE(insert.bindNull(1));
    // A constraint failure shows up at step, and its reason is kept on the statement, not the
    // Database.
    EXPECT_EQ(insert.step(), Statement::Step::Error);
    EXPECT_NE(insert.error().find("NOT NULL"), std::string::npos) << insert.error();
}

}  // namespace
