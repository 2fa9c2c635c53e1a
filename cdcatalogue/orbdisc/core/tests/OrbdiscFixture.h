#pragma once
// What the cataloguing program's tests share: copies of product CDs (from the product
// fixture), leaders with all five scene points at either record base, and catalogue
// databases made from the schema of the source tree plus rows of invented sheets.
#include "cdcatalogue/core/SqliteDb.h"
#include "platform/testing/TempDir.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace orbdisc::fixture {

namespace fx = products::fixture;

// The scene points of a leader, decimal degrees.
struct ScenePoints {
    double centreLat = 17.5, centreLon = 78.25;
    double topLeftLat = 18.25, topLeftLon = 77.5;
    double topRightLat = 18.3, topRightLon = 79.0;
    double bottomLeftLat = 16.7, bottomLeftLon = 77.5;
    double bottomRightLat = 16.75, bottomRightLon = 79.0;
};

// A leader of two records of the base's length with the points at their places; the
// texts are written "%.6f", right-aligned in 16 characters, as the CDs have them.
inline std::vector<char> PointsLeader(int base, const ScenePoints& p) {
    std::vector<char> bytes(static_cast<std::size_t>(base * 2), ' ');
    const bool wide = base == 6120;
    const int centre = wide ? 101 : 85;
    const int corners[8] = {149, 165, wide ? 197 : 213, wide ? 213 : 229, wide ? 245 : 277,
                            wide ? 261 : 293, wide ? 293 : 341, wide ? 309 : 357};
    const double values[8] = {p.topLeftLat,    p.topLeftLon,    p.topRightLat,    p.topRightLon,
                              p.bottomLeftLat, p.bottomLeftLon, p.bottomRightLat, p.bottomRightLon};
    fx::PutReal(bytes, base + centre - 1, 16, p.centreLat);
    fx::PutReal(bytes, base + centre + 15, 16, p.centreLon);
    for (int i = 0; i < 8; ++i) fx::PutReal(bytes, base + corners[i] - 1, 16, values[i]);
    return bytes;
}

inline std::string WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    EXPECT_TRUE(fx::WriteFile(path, bytes)) << path;
    return path;
}

// A CD copy whose product has the sensor (CDINFO value 2, the product's extension),
// with the volume's quadrant; "PRODUCT1" line in CDINFO unless told otherwise.
inline fx::ProductCd SensorCd(const std::string& sensor, const std::string& quadrant = "A1") {
    fx::ProductCd cd;
    std::string ext = sensor;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    cd.scene.ext = ext;
    cd.volume.quadrant = quadrant;
    cd.cdInfo = fx::CdInfoText(fx::CdInfoEntries(sensor));
    return cd;
}

inline std::string WriteCd(const std::string& root, const fx::ProductCd& cd) {
    std::filesystem::create_directories(root);
    EXPECT_FALSE(fx::WriteProductCd(root, cd).empty()) << root;
    return root;
}

inline std::string CatalogueSchema() {
    return sky::testing::readFile(sky::testing::sourcePath("cdcatalogue/sheetdb/catalogue-schema.sql"));
}

// A catalogue database of the schema and the given rows; false with the reason.
inline bool MakeCatalogueDb(const std::string& path, const std::string& rowsSql, std::string* error = nullptr) {
    cdcatalogue::Database db;
    const bool ok = db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) && db.execute(CatalogueSchema()) &&
                    db.execute("BEGIN;\n" + rowsSql + "COMMIT;\n");
    if (!ok && error) *error = db.error();
    return ok;
}

// A 1:250,000 row: name and packed corners (bottom-left latitude and longitude,
// top-right latitude and longitude), as SQL.
inline std::string Soi250Sql(const std::string& sheet, const std::string& bllat, const std::string& bllon,
                             const std::string& trlat, const std::string& trlon) {
    return "INSERT INTO soi250 VALUES ('" + sheet + "', '" + bllat + "', '" + bllon + "', '" + trlat + "', '" +
           trlon + "');\n";
}

// A 1:50,000 row; "NULL" for a state or districts gives a null.
inline std::string Soi50Sql(const std::string& sheet, const std::string& bllat, const std::string& bllon,
                            const std::string& trlat, const std::string& trlon, const std::string& state,
                            const std::string& districts) {
    auto value = [](const std::string& v) { return v == "NULL" ? v : "'" + v + "'"; };
    return "INSERT INTO soi50 VALUES ('" + sheet + "', '" + bllat + "', '" + bllon + "', '" + trlat + "', '" + trlon +
           "', " + value(state) + ", " + value(districts) + ");\n";
}

// Whole degrees as the 1:250,000 rows of the tests write them: "DD 0 0" (length 6,
// read alike by both readings).
inline std::string Degrees(int degrees) {
    return std::to_string(degrees) + " 0 0";
}

// Degrees and minutes "DD MM 0" (length 7, read alike by both readings).
inline std::string DegreesMinutes(int degrees, int minutes) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d %02d 0", degrees, minutes);
    return text;
}

// One-degree 1:250,000 sheets "<prefix><letter>" over lat0..lat0+rows, lon0..lon0+cols,
// lettered from 'A' west to east, then south to north.
inline std::string Grid250Sql(const std::string& prefix, int lat0, int lon0, int rows, int cols) {
    std::string sql;
    char letter = 'A';
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c, ++letter)
            sql += Soi250Sql(prefix + letter, Degrees(lat0 + r), Degrees(lon0 + c), Degrees(lat0 + r + 1),
                             Degrees(lon0 + c + 1));
    return sql;
}

// The sixteen quarter-degree 1:50,000 sheets "<sheet>/1".."/16" of the one-degree sheet
// at lat0, lon0, numbered west to east from the south; states and districts given.
inline std::string Grid50Sql(const std::string& sheet, int lat0, int lon0, const std::string& state = "Corvane",
                             const std::string& districts = "North, South") {
    std::string sql;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            auto at = [](int degrees, int quarter) {
                return DegreesMinutes(degrees + quarter / 4, (quarter % 4) * 15);
            };
            sql += Soi50Sql(sheet + "/" + std::to_string(i * 4 + j + 1), at(lat0, i), at(lon0, j), at(lat0, i + 1),
                            at(lon0, j + 1), state, districts);
        }
    return sql;
}

}  // namespace orbdisc::fixture
