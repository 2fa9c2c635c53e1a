/*
 * Reads the soi250 and soi50 sheet tables, finds the sheets that hold a scene centre, and checks
 * and adds catalogue and scene rows. Each CatalogueDb method prepares one fixed SQL text, binds
 * its values and steps the statement. On failure it keeps the database's or the statement's error
 * text in m_error, except sheets, which returns its error inside the SheetTable. centreSheets only
 * works on rows already read, so a caller reads both tables with sheets first.
 */
#include "CatalogueDb.h"

#include "PackedDegrees.h"

namespace orbdisc {

namespace {

using cdcatalogue::Statement;

constexpr const char* kNoData = "No data";

// The column order matches the positions recordOf reads. soi250 yields five columns, so its state
// and districts come back empty. ORDER BY rowid keeps the table's order, which decides which match
// centreSheets keeps.
const char* selectSql(SheetScale scale) {
    return scale == SheetScale::Soi250
               ? "SELECT SHEET, BTLEFTLAT, BTLTLON, TPRTLAT, TPRTLON FROM soi250 ORDER BY rowid"
               : "SELECT SHEET_NAME, BTLEFTLAT, BTLEFTLON, TRLAT, TRLONG, STATE, DISTRICTS FROM soi50 ORDER BY rowid";
}

// A column past the end of the row counts like a null. This is what lets recordOf read columns 5
// and 6 of a five-column soi250 row.
std::optional<std::string> textOf(const Statement& stmt, int column) {
    if (column >= stmt.columnCount() || stmt.isNull(column)) return std::nullopt;
    return stmt.text(column);
}

// Fields are filled by position: sheet, bottom, left, top, right, then state and districts.
SheetRecord recordOf(const Statement& stmt) {
    return {textOf(stmt, 0), textOf(stmt, 1), textOf(stmt, 2), textOf(stmt, 3),
            textOf(stmt, 4), textOf(stmt, 5), textOf(stmt, 6)};
}

// Bounds included; a corner that does not read as a packed degree text never matches.
bool holds(const SheetRecord& row, double latitude, double longitude) {
    // A row missing its name or any corner never holds a point.
    if (!row.sheet || !row.bottomLat || !row.leftLon || !row.topLat || !row.rightLon) return false;
    const auto bottom = DMS_DD1(*row.bottomLat);
    const auto left = DMS_DD1(*row.leftLon);
    const auto top = DMS_DD1(*row.topLat);
    const auto right = DMS_DD1(*row.rightLon);
    // If any corner text fails to convert, the row does not match.
    if (!bottom || !left || !top || !right) return false;
    // Every bound is inclusive, so a point on the edge shared by two sheets is held by both.
    return *bottom <= latitude && latitude <= *top && *left <= longitude && longitude <= *right;
}

}  // namespace

const char* tableName(SheetScale scale) {
    return scale == SheetScale::Soi250 ? "soi250" : "soi50";
}

// Each match overwrites the one before, so the last matching row in table order wins. State and
// districts always come from the same soi50 row as sheet50. With no soi50 match, sheet50 stays
// empty and state and districts stay empty strings rather than "No data".
CentreSheets centreSheets(const std::vector<SheetRecord>& soi250, const std::vector<SheetRecord>& soi50,
                          double latitude, double longitude) {
    CentreSheets found;
    for (const auto& row : soi250)
        if (holds(row, latitude, longitude)) found.sheet250 = row.sheet;
    for (const auto& row : soi50) {
        if (!holds(row, latitude, longitude)) continue;
        found.sheet50 = row.sheet;
        found.state = row.state.value_or(kNoData);
        found.districts = row.districts.value_or(kNoData);
    }
    return found;
}

// The error is cleared first so that a successful open leaves no stale message.
bool CatalogueDb::open(const std::string& path, bool writable) {
    m_error.clear();
    if (m_db.open(path, writable ? cdcatalogue::OpenMode::ReadWrite : cdcatalogue::OpenMode::ReadOnly)) return true;
    m_error = m_db.error();
    return false;
}

// A failed prepare is reported as NoTable. An error while stepping discards the rows read so far
// and returns Failed.
SheetTable CatalogueDb::sheets(SheetScale scale) {
    SheetTable table;
    Statement stmt = m_db.prepare(selectSql(scale));
    if (!stmt.valid()) return {DbStatus::NoTable, {}, m_db.error()};
    for (;;) {
        switch (stmt.step()) {
        case Statement::Step::Done: return table;
        case Statement::Step::Error: return {DbStatus::Failed, {}, stmt.error()};
        case Statement::Step::Row: table.rows.push_back(recordOf(stmt)); break;
        }
    }
}

// Only the first step is taken, because a single row is enough to answer true.
std::optional<bool> CatalogueDb::anyRow(const char* sql, std::initializer_list<std::string_view> texts) {
    Statement stmt = m_db.prepare(sql);
    if (!stmt.valid()) {
        m_error = m_db.error();
        return std::nullopt;
    }
    int position = 0;
    // The texts are bound in the order given, to ?1, ?2 and onward.
    for (std::string_view text : texts) stmt.bind(++position, text);
    switch (stmt.step()) {
    case Statement::Step::Row: return true;
    case Statement::Step::Done: return false;
    case Statement::Step::Error: break;
    }
    m_error = stmt.error();
    return std::nullopt;
}

std::optional<bool> CatalogueDb::hasCatalogue(const std::string& name) {
    return anyRow("SELECT 1 FROM catalogue WHERE name = ?1 COLLATE NOCASE", {name});
}

// No existence check is made here. The step must report Done, and any other result is Failed with
// the statement's error.
DbStatus CatalogueDb::createCatalogue(const std::string& name) {
    Statement stmt = m_db.prepare("INSERT INTO catalogue (name) VALUES (?1)");
    if (!stmt.valid()) {
        m_error = m_db.error();
        return DbStatus::NoTable;
    }
    stmt.bind(1, name);
    if (stmt.step() == Statement::Step::Done) return DbStatus::Ok;
    m_error = stmt.error();
    return DbStatus::Failed;
}

std::optional<bool> CatalogueDb::hasScene(const std::string& catalogue, const std::string& sceneId) {
    // The catalogue name is compared ignoring case, but Scene_Id must match exactly.
    return anyRow("SELECT 1 FROM scene WHERE catalogue = ?1 COLLATE NOCASE AND Scene_Id = ?2", {catalogue, sceneId});
}

DbStatus CatalogueDb::addScene(const std::string& catalogue, const std::string& sceneId, const CornerTexts& corners) {
    // A read error returns NoTable with m_error already set by anyRow. An unknown name also
    // returns NoTable, with its own message.
    const auto known = hasCatalogue(catalogue);
    if (!known) return DbStatus::NoTable;
    if (!*known) {
        m_error = "no catalogue of that name";
        return DbStatus::NoTable;
    }
    // Taking the name from the catalogue table stores its spelling there, not the caller's. For
    // example, "delta" typed for a stored "Delta" gives a scene row under "Delta". LIMIT 1 inserts
    // one row even if several names differ only in case.
    Statement stmt = m_db.prepare(
        "INSERT INTO scene (catalogue, Scene_Id, LULAT, LULONG, RULAT, RULONG, LLLAT, LLLONG, RLLAT, RLLONG) "
        "SELECT name, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10 FROM catalogue WHERE name = ?1 COLLATE NOCASE LIMIT 1");
    if (!stmt.valid()) {
        m_error = m_db.error();
        return DbStatus::NoTable;
    }
    stmt.bind(1, catalogue);
    stmt.bind(2, sceneId);
    // The corner texts fill ?3 onward, in the order of the column list starting with LULAT.
    for (std::size_t i = 0; i < corners.size(); ++i) stmt.bind(static_cast<int>(i) + 3, corners[i]);
    if (stmt.step() == Statement::Step::Done) return DbStatus::Ok;
    m_error = stmt.error();
    return DbStatus::Failed;
}

}  // namespace orbdisc
