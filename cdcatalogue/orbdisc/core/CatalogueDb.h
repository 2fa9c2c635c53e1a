#pragma once
// The catalogue database SATSCENE-FIN.db in the archive folder: the sheet tables
// soi250 and soi50 with packed degree texts, and the scenes of the catalogues the
// operator names. A catalogue is a name in the table `catalogue`; its scenes are the
// rows of the one table `scene` that carry that name. Every value is bound; SQL text
// is fixed here.
#include "SceneRecord.h"
#include "cdcatalogue/core/SqliteDb.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbdisc {

inline constexpr const char* kCatalogueDatabaseName = "SATSCENE-FIN.db";

// A row of soi250 (SHEET, BTLEFTLAT, BTLTLON, TPRTLAT, TPRTLON) or of soi50
// (SHEET_NAME, BTLEFTLAT, BTLEFTLON, TRLAT, TRLONG, STATE, DISTRICTS); nothing for a null.
struct SheetRecord {
    std::optional<std::string> sheet;
    std::optional<std::string> bottomLat, leftLon, topLat, rightLon;
    std::optional<std::string> state, districts;  // soi50 only
};

enum class SheetScale { Soi250, Soi50 };
const char* tableName(SheetScale scale);

enum class DbStatus {
    Ok,
    NoDatabase,  // missing, not a regular file, not a database
    NoTable,     // a table or one of its columns is missing
    Failed,      // failed while reading or writing
};

struct SheetTable {
    DbStatus status = DbStatus::Ok;
    std::vector<SheetRecord> rows;  // in the table's order
    std::string error;
};

// What GetLocation shows for the scene centre: the last matching row of each table.
struct CentreSheets {
    std::optional<std::string> sheet250;  // Text17
    std::optional<std::string> sheet50;   // Text18
    std::string state, districts;         // Text19, Text20 of that row; "No data" for a null
};
CentreSheets centreSheets(const std::vector<SheetRecord>& soi250, const std::vector<SheetRecord>& soi50,
                          double latitude, double longitude);

class CatalogueDb {
public:
    // Opens an existing database, never creating one.
    bool open(const std::string& path, bool writable);
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_db.path(); }

    SheetTable sheets(SheetScale scale);

    // Whether the catalogue name exists (names compared ignoring ASCII letter case);
    // nothing when the table cannot be read.
    std::optional<bool> hasCatalogue(const std::string& name);
    DbStatus createCatalogue(const std::string& name);
    // Whether the catalogue holds a scene of that identifier; nothing when it cannot
    // be read.
    std::optional<bool> hasScene(const std::string& catalogue, const std::string& sceneId);
    // One scene row under the catalogue, stored under the name as `catalogue` spells
    // it; NoTable when the name is not there.
    DbStatus addScene(const std::string& catalogue, const std::string& sceneId, const CornerTexts& corners);

private:
    // Whether the query finds a row for the texts bound to ?1, ?2 ...; nothing on an error.
    std::optional<bool> anyRow(const char* sql, std::initializer_list<std::string_view> texts);
    cdcatalogue::Database m_db;
    std::string m_error;
};

}  // namespace orbdisc
