#pragma once
// The topographic sheet database: the latitude/longitude rectangles of the states and
// of the 1:250,000 and 1:50,000 sheets, three tables of the same five columns
// (NAME, TRLAT, TRLON, BLLAT, BLLON). Opened read-only; rows come back in the
// engine's order, never sorted here.
#include "cdcatalogue/core/SheetCoverage.h"
#include "cdcatalogue/core/SqliteDb.h"

#include <optional>
#include <string>
#include <vector>

namespace cdcatalogue {

// The file name of the sheet database in the programs' folder.
inline constexpr const char* kSheetDatabaseName = "Gridlocus.db";

enum class SheetTable { States, Soi250, Soi50 };
const char* tableName(SheetTable table);

struct SheetRow {
    std::optional<std::string> name;  // nothing for a null NAME, which no reader can show
    // Corners in decimal degrees; NaN where the column is null, so that every
    // comparison with it is false.
    double trlat = 0, trlon = 0, bllat = 0, bllon = 0;
};

enum class SheetQueryStatus {
    Ok,
    NotPrepared,  // database not open, table or column missing
    ReadFailed,   // failed while stepping; rows holds those read before
};

struct SheetRows {
    SheetQueryStatus status = SheetQueryStatus::Ok;
    std::vector<SheetRow> rows;
    std::string error;
    bool ok() const { return status == SheetQueryStatus::Ok; }
};

class SheetIndex {
public:
    // Read-only, never creating the file. False with error() when the file is missing,
    // not a regular file or not a database.
    bool open(const std::string& path);
    bool isOpen() const { return m_db.isOpen(); }
    const std::string& error() const { return m_error; }

    // Rows whose rectangle meets the band south..north and west..east, edges included:
    // south <= TRLAT, north >= BLLAT, west <= TRLON, east >= BLLON. The four values are
    // bound as they are given.
    SheetRows overlapping(SheetTable table, double south, double north, double west, double east);
    // Rows that meet a coverage band (coverageBand of an extent): the query above on the
    // band's values, each row kept by the coverage rule's own test.
    SheetRows meeting(SheetTable table, const Extent& band);
    // Every row of the table.
    SheetRows allRows(SheetTable table);

private:
    SheetRows collect(Statement& stmt);

    Database m_db;
    std::string m_error;
};

}  // namespace cdcatalogue
