#pragma once
// Owners for SQLite handles and a small reader over one prepared statement. Values
// reach a statement only through its bind calls: SQL text is always fixed in the
// caller's code, never built from what a user typed or a file held. SQLite's own
// messages are kept for the caller (error()), never printed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace cdcatalogue {

struct SqliteCloser {
    void operator()(sqlite3* db) const;
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

enum class OpenMode {
    ReadOnly,         // an existing file, never written; a missing file fails
    ReadWrite,        // an existing file
    ReadWriteCreate,  // created empty when missing
};

// One prepared statement. Must not outlive the Database that prepared it.
class Statement {
public:
    enum class Step { Row, Done, Error };
    enum class Type { Integer, Real, Text, Blob, Null };

    Statement() = default;
    bool valid() const { return m_stmt != nullptr; }

    // Positions count from 1, in the order of the "?" in the SQL text.
    bool bind(int position, double value);
    bool bind(int position, std::int64_t value);
    bool bind(int position, std::string_view text);
    bool bindNull(int position);

    // Moves to the next row; Error keeps SQLite's message in error().
    Step step();
    // Back to before the first row, keeping the bound values.
    bool reset();

    int columnCount() const;
    // Position of a column of the result by name, letter case ignored; -1 when absent.
    int columnIndex(std::string_view name) const;
    // Values of the current row. A null reads as 0 or the empty text.
    Type type(int column) const;
    bool isNull(int column) const { return type(column) == Type::Null; }
    double real(int column) const;
    std::int64_t integer(int column) const;
    std::string text(int column) const;

    const std::string& error() const { return m_error; }

private:
    friend class Database;
    explicit Statement(StatementPtr stmt) : m_stmt(std::move(stmt)) {}
    bool checkBind(int rc);

    StatementPtr m_stmt;
    std::string m_error;
};

class Database {
public:
    Database() = default;

    // Opens the file and checks that it holds a database. The file must be a regular
    // file unless it is to be created. False with error() set; the object stays closed.
    bool open(const std::string& path, OpenMode mode);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const std::string& path() const { return m_path; }

    // Runs fixed SQL text of one or more statements (schema, transactions). Never pass
    // values in here: prepare and bind them.
    bool execute(const std::string& sql);
    // An invalid statement on failure, with the reason in error().
    Statement prepare(std::string_view sql);

    std::int64_t lastInsertRowId() const;
    const std::string& error() const { return m_error; }
    sqlite3* handle() const { return m_db.get(); }

private:
    SqlitePtr m_db;
    std::string m_path;
    std::string m_error;
};

}  // namespace cdcatalogue
