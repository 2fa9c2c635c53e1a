/*
 * Queries the sheet database for state and sheet rectangles. SheetIndex::open opens the database
 * read-only. overlapping and allRows prepare fixed SQL chosen by the table enum, and both pass the
 * statement to collect. collect steps through the rows, finds the five columns at the first row
 * and converts each corner with cornerValue. meeting runs overlapping on a band's edges and keeps
 * only the rows that meetsBand accepts.
 */
#include "SheetIndex.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace cdcatalogue {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// Fixed SQL per table: a table name is never taken from outside.
struct TableSql {
    const char* name;
    const char* all;
    const char* overlapping;
};

// Entries follow SheetTable's order, so the enum value indexes this array. ?1 to ?4 take south,
// north, west and east in turn.
constexpr std::array<TableSql, 3> kTables = {{
    {"states", "SELECT * FROM states",
     "SELECT * FROM states WHERE ((?1<=TRLAT AND ?2>=BLLAT)) AND (?3<=TRLON AND ?4>=BLLON)"},
    {"soi250", "SELECT * FROM soi250",
     "SELECT * FROM soi250 WHERE ((?1<=TRLAT AND ?2>=BLLAT)) AND (?3<=TRLON AND ?4>=BLLON)"},
    {"soi50", "SELECT * FROM soi50",
     "SELECT * FROM soi50 WHERE ((?1<=TRLAT AND ?2>=BLLAT)) AND (?3<=TRLON AND ?4>=BLLON)"},
}};

const TableSql& sqlOf(SheetTable table) {
    return kTables[static_cast<std::size_t>(table)];
}

// A corner as a number: NaN for null and for text that is not wholly a number.
double cornerValue(const Statement& stmt, int column) {
    switch (stmt.type(column)) {
    case Statement::Type::Integer:
    // Integer columns are read as reals.
    case Statement::Type::Real: return stmt.real(column);
    case Statement::Type::Text: break;
    // Null and any other type give NaN.
    default: return kNoValue;
    }
    const std::string text = stmt.text(column);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text with trailing characters such as "12abc", a leading blank or a plus sign gives NaN.
    if (ec != std::errc() || end != text.data() + text.size()) return kNoValue;
    return value;
}

struct SheetColumns {
    int name, trlat, trlon, bllat, bllon;
    // A negative index counts as a missing column.
    bool complete() const { return name >= 0 && trlat >= 0 && trlon >= 0 && bllat >= 0 && bllon >= 0; }
};

SheetColumns findColumns(const Statement& stmt) {
    return {stmt.columnIndex("NAME"), stmt.columnIndex("TRLAT"), stmt.columnIndex("TRLON"),
            stmt.columnIndex("BLLAT"), stmt.columnIndex("BLLON")};
}

}  // namespace

const char* tableName(SheetTable table) {
    return sqlOf(table).name;
}

bool SheetIndex::open(const std::string& path) {
    // The error is cleared first, so error() describes only this open.
    m_error.clear();
    if (m_db.open(path, OpenMode::ReadOnly)) return true;
    m_error = m_db.error();
    return false;
}

SheetRows SheetIndex::overlapping(SheetTable table, double south, double north, double west, double east) {
    Statement stmt = m_db.prepare(sqlOf(table).overlapping);
    if (!stmt.valid()) return {SheetQueryStatus::NotPrepared, {}, m_db.error()};
    stmt.bind(1, south);
    stmt.bind(2, north);
    stmt.bind(3, west);
    stmt.bind(4, east);
    return collect(stmt);
}

SheetRows SheetIndex::meeting(SheetTable table, const Extent& band) {
    // The rows the SQL lets through are tested again by meetsBand on the values collect read, so
    // the rows kept are exactly those the coverage rule accepts.
    SheetRows answer = overlapping(table, band.south, band.north, band.west, band.east);
    std::erase_if(answer.rows, [&band](const SheetRow& row) {
        // The Extent order is south, north, west, east, taken from bllat, trlat, bllon and trlon.
        // Rows with a NaN corner are dropped.
        return !meetsBand(band, {row.bllat, row.trlat, row.bllon, row.trlon});
    });
    return answer;
}

SheetRows SheetIndex::allRows(SheetTable table) {
    Statement stmt = m_db.prepare(sqlOf(table).all);
    if (!stmt.valid()) return {SheetQueryStatus::NotPrepared, {}, m_db.error()};
    return collect(stmt);
}

SheetRows SheetIndex::collect(Statement& stmt) {
    SheetRows result;
    std::optional<SheetColumns> columns;
    for (;;) {
        const auto step = stmt.step();
        // A table with no rows returns Ok and empty.
        if (step == Statement::Step::Done) return result;
        if (step == Statement::Step::Error) {
            // Rows read before the error stay in the result.
            result.status = SheetQueryStatus::ReadFailed;
            result.error = stmt.error();
            return result;
        }
        // The columns are looked for at the first row: a table without rows answers
        // empty whatever its columns.
        if (!columns) {
            // The columns are looked up once and reused for every later row.
            columns = findColumns(stmt);
            if (!columns->complete()) {
                result.status = SheetQueryStatus::ReadFailed;
                result.error = "table lacks one of NAME, TRLAT, TRLON, BLLAT, BLLON";
                return result;
            }
        }
        SheetRow row;
        // A null NAME leaves name empty.
        if (!stmt.isNull(columns->name)) row.name = stmt.text(columns->name);
        row.trlat = cornerValue(stmt, columns->trlat);
        row.trlon = cornerValue(stmt, columns->trlon);
        row.bllat = cornerValue(stmt, columns->bllat);
        row.bllon = cornerValue(stmt, columns->bllon);
        result.rows.push_back(std::move(row));
    }
}

}  // namespace cdcatalogue
