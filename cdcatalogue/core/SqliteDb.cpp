/*
 * Wraps the SQLite C interface in owning handles: a Database checks a file on disk, opens it, runs
 * fixed SQL and prepares Statements, and a Statement binds values, steps through rows and reads
 * columns. Both types keep the text of their last failure in their own m_error and return only a
 * bool, a Step or an empty value. A failure during prepare is recorded on the Database, while
 * bind, step and reset failures are recorded on the Statement. Calls on a closed Database fail
 * with "database not open" and leave no handle behind.
 */
#include "SqliteDb.h"

#include <sqlite3.h>

#include <filesystem>
#include <strings.h>
#include <system_error>

namespace cdcatalogue {

void SqliteCloser::operator()(sqlite3* db) const {
    // The _v2 form waits for statements still alive instead of failing.
    sqlite3_close_v2(db);
}

// Called by StatementPtr when a Statement is destroyed or replaced; finalizing lets a connection
// closed with sqlite3_close_v2 actually be freed.
void StatementFinalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

namespace {

// SQLite here takes names that begin with "file:" as URIs, whose query part could
// change the open mode; such a name is passed as a relative path instead.
std::string plainFileName(const std::string& path) {
    // rfind at position 0 matches only at the very start, so "file:a.db" becomes "./file:a.db",
    // while "myfile:x" and "a/file:x" pass unchanged.
    if (path.rfind("file:", 0) == 0) return "./" + path;
    return path;
}

int openFlags(OpenMode mode) {
    switch (mode) {
    case OpenMode::ReadOnly: return SQLITE_OPEN_READONLY;
    case OpenMode::ReadWrite: return SQLITE_OPEN_READWRITE;
    case OpenMode::ReadWriteCreate: return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    // Reached only by a value outside the three enumerators, which then opens read-only.
    return SQLITE_OPEN_READONLY;
}

// Why the file cannot be opened in this mode, or empty when it may be.
std::string refusal(const std::string& path, OpenMode mode) {
    if (path.empty()) return "no file name given";
    std::error_code ec;
    // The error_code overload never throws; when the path cannot be examined the status is not
    // known, exists() reports false, and the path is treated as missing.
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        // Only ReadWriteCreate lets a missing file through, so that SQLite can create it.
        return mode == OpenMode::ReadWriteCreate ? std::string() : "no such file";
    }
    // status follows symlinks, so a link to a regular file passes, while directories, pipes and
    // devices are refused before SQLite opens them.
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    return {};
}

}  // namespace

bool Database::open(const std::string& path, OpenMode mode) {
    // Closing first means a failed open leaves the object closed instead of still holding the
    // earlier file.
    close();
    m_error = refusal(path, mode);
    if (!m_error.empty()) return false;

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(plainFileName(path).c_str(), &raw, openFlags(mode), nullptr);
    // Owning the handle at once closes it on every early return below.
    SqlitePtr db(raw);  // a handle comes back even when the open fails
    if (rc != SQLITE_OK) {
        // The connection's own message is preferred; the generic text for the code is used only
        // when no handle came back.
        m_error = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return false;
    }
    // Another connection's lock is waited on for up to 1000 ms before a call fails as busy.
    sqlite3_busy_timeout(raw, 1000);
    // Any file opens; one that holds no database fails at its first read.
    if (sqlite3_exec(raw, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // Returning here drops db, which closes the file just opened.
        m_error = sqlite3_errmsg(raw);
        return false;
    }
    // The member takes the handle only after every check has passed, so isOpen() stays false
    // through all the failures above.
    m_db = std::move(db);
    m_path = path;
    return true;
}

// m_error is left as it was, so the reason stored by a failed open is not cleared.
void Database::close() {
    m_db.reset();
    m_path.clear();
}

bool Database::execute(const std::string& sql) {
    if (!m_db) {
        m_error = "database not open";
        return false;
    }
    char* message = nullptr;
    // sqlite3_exec runs each statement of the text in turn and stops at the first failure;
    // statements already run stay applied.
    const int rc = sqlite3_exec(m_db.get(), sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        m_error = message ? message : sqlite3_errstr(rc);
        // The message is allocated by SQLite only on failure and must be released with
        // sqlite3_free, after it has been copied into m_error.
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::prepare(std::string_view sql) {
    if (!m_db) {
        m_error = "database not open";
        return {};
    }
    sqlite3_stmt* raw = nullptr;
    // The explicit byte count means the view need not end in a NUL. With a null tail, only the
    // first statement is compiled and any text after it is ignored.
    const int rc = sqlite3_prepare_v2(m_db.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    StatementPtr stmt(raw);
    // SQLite reports OK with no statement when the text holds only blanks or comments, so a null
    // handle is a failure of its own.
    if (rc != SQLITE_OK || !raw) {
        m_error = rc != SQLITE_OK ? sqlite3_errmsg(m_db.get()) : "no statement in the SQL text";
        return {};
    }
    return Statement(std::move(stmt));
}

// Returns 0 when closed, the same value SQLite gives before any insert.
std::int64_t Database::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db.get()) : 0;
}

// Shared by every bind and by reset. It stores SQLite's generic text for the code, not the
// connection's detailed message.
bool Statement::checkBind(int rc) {
    if (rc == SQLITE_OK) return true;
    m_error = sqlite3_errstr(rc);
    return false;
}

bool Statement::bind(int position, double value) {
    // valid() short-circuits, so on an unprepared statement a bind returns false and leaves
    // m_error unchanged.
    return valid() && checkBind(sqlite3_bind_double(m_stmt.get(), position, value));
}

bool Statement::bind(int position, std::int64_t value) {
    return valid() && checkBind(sqlite3_bind_int64(m_stmt.get(), position, value));
}

bool Statement::bind(int position, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before step
    // runs.
    return valid() && checkBind(sqlite3_bind_text64(m_stmt.get(), position, text.data(), text.size(),
                                                    SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::bindNull(int position) {
    return valid() && checkBind(sqlite3_bind_null(m_stmt.get(), position));
}

Statement::Step Statement::step() {
    if (!valid()) {
        m_error = "statement not prepared";
        return Step::Error;
    }
    // Any code other than a row or done, busy included, counts as an error and stores the
    // connection's message.
    switch (sqlite3_step(m_stmt.get())) {
    case SQLITE_ROW: return Step::Row;
    case SQLITE_DONE: return Step::Done;
    default:
        m_error = sqlite3_errmsg(sqlite3_db_handle(m_stmt.get()));
        return Step::Error;
    }
}

bool Statement::reset() {
    // sqlite3_reset returns the code of a failed last step, so a reset after an error also returns
    // false.
    return valid() && checkBind(sqlite3_reset(m_stmt.get()));
}

int Statement::columnCount() const {
    return valid() ? sqlite3_column_count(m_stmt.get()) : 0;
}

int Statement::columnIndex(std::string_view name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        const char* column = sqlite3_column_name(m_stmt.get(), i);
        // Comparing lengths first stops strncasecmp, which checks only name.size() bytes, from
        // matching a longer column: "id" does not match "IDX". On an unprepared statement the
        // count is 0 and the result is -1.
        if (column && std::string_view(column).size() == name.size() &&
            strncasecmp(column, name.data(), name.size()) == 0) {
            return i;
        }
    }
    return -1;
}

Statement::Type Statement::type(int column) const {
    if (!valid()) return Type::Null;
    // Gives the storage class of the value in the current row, so one column can read differently
    // from row to row.
    switch (sqlite3_column_type(m_stmt.get(), column)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

double Statement::real(int column) const {
    return valid() ? sqlite3_column_double(m_stmt.get(), column) : 0.0;
}

std::int64_t Statement::integer(int column) const {
    return valid() ? sqlite3_column_int64(m_stmt.get(), column) : 0;
}

std::string Statement::text(int column) const {
    if (!valid()) return {};
    const auto* chars = sqlite3_column_text(m_stmt.get(), column);
    if (!chars) return {};
    // The length comes from sqlite3_column_bytes, called after sqlite3_column_text, so NUL bytes
    // inside the value are kept.
    return std::string(reinterpret_cast<const char*>(chars),
                       static_cast<std::size_t>(sqlite3_column_bytes(m_stmt.get(), column)));
}

}  // namespace cdcatalogue
