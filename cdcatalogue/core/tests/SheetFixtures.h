#pragma once
// Sheet databases for tests: the schema of the source tree plus rows of invented
// states and sheets, written into a fresh file.
#include "cdcatalogue/core/SqliteDb.h"
#include "platform/testing/TempDir.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sheetfixtures {

struct Row {
    std::string name;
    double trlat, trlon, bllat, bllon;
};

inline std::string schemaSql() {
    return sky::testing::readFile(sky::testing::sourcePath("cdcatalogue/sheetdb/schema.sql"));
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

inline std::string insertSql(const char* table, const std::vector<Row>& rows) {
    std::string sql;
    for (const auto& r : rows) {
        char values[160];
        std::snprintf(values, sizeof values, "%.17g, %.17g, %.17g, %.17g", r.trlat, r.trlon, r.bllat, r.bllon);
        sql += std::string("INSERT INTO ") + table + " (NAME, TRLAT, TRLON, BLLAT, BLLON) VALUES (" +
               quoted(r.name) + ", " + values + ");\n";
    }
    return sql;
}

// Writes the schema and the given SQL into a new file; false (with the reason) on failure.
inline bool makeSheetDb(const std::string& path, const std::string& rowsSql, std::string* error = nullptr) {
    cdcatalogue::Database db;
    const bool ok = db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) && db.execute(schemaSql()) &&
                    db.execute("BEGIN;\n" + rowsSql + "COMMIT;\n");
    if (!ok && error) *error = db.error();
    return ok;
}

// Four states: two side by side over 20..24 N, one south of them sharing their edge
// at 20 N, and a sliver reaching 0.005 degree below 21 N.
inline std::vector<Row> gridStates() {
    return {{"Westmark", 24, 78, 20, 74},
            {"Eastmark", 24, 82, 20, 78},
            {"Southmark", 20, 82, 16, 74},
            {"Sliver, \"East\"", 21.5, 78.5, 20.995, 78.2}};
}

// One-degree 1:250,000 sheets "S<lat>-<lon>" over 20..24 N, 76..80 E, west to east
// within each degree of latitude from the south.
inline std::vector<Row> grid250() {
    std::vector<Row> rows;
    for (int lat = 20; lat < 24; ++lat)
        for (int lon = 76; lon < 80; ++lon)
            rows.push_back({"S" + std::to_string(lat) + "-" + std::to_string(lon), lat + 1.0, lon + 1.0,
                            double(lat), double(lon)});
    return rows;
}

// Quarter-degree 1:50,000 sheets "S20-76/1" .. "/16" over 20..21 N, 76..77 E, west to
// east within each quarter degree of latitude from the south.
inline std::vector<Row> grid50() {
    std::vector<Row> rows;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            rows.push_back({"S20-76/" + std::to_string(i * 4 + j + 1), 20 + 0.25 * (i + 1), 76 + 0.25 * (j + 1),
                            20 + 0.25 * i, 76 + 0.25 * j});
    return rows;
}

inline std::string gridSql() {
    return insertSql("states", gridStates()) + insertSql("soi250", grid250()) + insertSql("soi50", grid50());
}

// n rows of quarter-degree squares side by side along 30..31 N from 60 E eastwards,
// named prefix + "1" .. prefix + n: all meet the extent 30..31 N, 60..67 E.
inline std::vector<Row> strip(const std::string& prefix, int n) {
    std::vector<Row> rows;
    for (int k = 0; k < n; ++k)
        rows.push_back({prefix + std::to_string(k + 1), 31, 60 + 0.25 * (k + 1), 30, 60 + 0.25 * k});
    return rows;
}

}  // namespace sheetfixtures
