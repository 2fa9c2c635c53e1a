// The bound queries answer exactly what the query text with the numbers written out
// answers, run by the sqlite3 tool on the same file.
#include "cdcatalogue/core/SheetIndex.h"
#include "cdcatalogue/core/tests/SheetFixtures.h"
#include "cdcatalogue/gridlocus/GridlocusRules.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using cdcatalogue::SheetTable;
using Names = std::vector<std::string>;

// Writes each bound with decimalText, the same shortest decimal the query band carries, so the
// tool compares against exactly the numbers the bound query uses.
std::string queryText(const char* table, const gridlocus::QueryExtent& q) {
    using gridlocus::decimalText;
    return std::string("select * from ") + table + " where ((" + decimalText(q.south) + "<=TRLAT AND " +
           decimalText(q.north) + ">=BLLAT)) AND (" + decimalText(q.west) + "<=TRLON AND " + decimalText(q.east) +
           ">=BLLON)";
}

Names namesFromTool(const std::string& db, const std::string& sql) {
    QProcess p;
    // -readonly keeps the tool from changing the file. -noheader and -list print one
    // pipe-separated row per line, and NAME, the first column, is read as the first field.
    p.start("sqlite3", {"-readonly", "-noheader", "-list", QString::fromStdString(db), QString::fromStdString(sql)});
    // A failure becomes a single unmistakable name, so the comparison below fails and prints the
    // tool's stderr.
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {"<sqlite3 failed: " + p.readAllStandardError().toStdString() + ">"};
    Names names;
    for (const auto& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        names.push_back(line.section('|', 0, 0).toStdString());
    return names;
}

TEST(QueryText, ReadsAsTheQueryOfTheSheetIndex) {
    EXPECT_EQ(queryText("soi250", gridlocus::queryExtent({20, 21, 78, 79})),
              "select * from soi250 where ((20.01<=TRLAT AND 20.99>=BLLAT)) AND (78.01<=TRLON AND 78.99>=BLLON)");
}

TEST(QueryText, BoundQueryAnswersAsTheWrittenOut) {
    sky::testing::TempDir dir;
    const std::string path = dir.file("Gridlocus.db");
    // Beside the grid: sheets whose edges lie where an unrounded band would miss them.
    const std::vector<sheetfixtures::Row> edges = {
        {"E16", 16.02, 71, 15.5, 70}, {"N16", 17, 71, 16.01, 70}, {"W70", 17, 70.02, 16, 69.5}};
    ASSERT_TRUE(sheetfixtures::makeSheetDb(path, sheetfixtures::gridSql() + sheetfixtures::insertSql("soi250", edges)));
    cdcatalogue::SheetIndex index;
    ASSERT_TRUE(index.open(path));

    struct Case {
        SheetTable table;
        gridlocus::TypedExtent typed;
    };
    // For 16.01..17 the band's south is 16.02, exactly E16's top edge. The unrounded sum
    // 16.020000000000003 would fail 16.02 <= TRLAT and drop E16.
    const Case cases[] = {
        {SheetTable::Soi250, {20, 21, 78, 79}},        {SheetTable::Soi250, {20, 22, 76, 79}},
        {SheetTable::States, {20, 21, 78, 79}},        {SheetTable::States, {19, 25, 70, 90}},
        {SheetTable::Soi50, {20, 20.01, 76, 77}},      {SheetTable::Soi50, {20.25, 20.5, 76.25, 76.75}},
        {SheetTable::Soi250, {16.01, 17, 70.01, 71}},  {SheetTable::Soi250, {16, 16.02, 70, 71}},
        {SheetTable::Soi250, {40, 41, 10, 11}},
    };
    bool sawEdge = false;
    for (const auto& c : cases) {
        const auto q = gridlocus::queryExtent(c.typed);
        // The band is passed as south, north, west, east, the same four numbers the query text
        // writes out.
        const auto rows = index.overlapping(c.table, q.south, q.north, q.west, q.east);
        ASSERT_TRUE(rows.ok()) << rows.error;
        Names names;
        for (const auto& r : rows.rows) names.push_back(*r.name);
        const std::string sql = queryText(cdcatalogue::tableName(c.table), q);
        EXPECT_EQ(names, namesFromTool(path, sql)) << sql;
        sawEdge = sawEdge || std::find(names.begin(), names.end(), "E16") != names.end();
    }
    EXPECT_TRUE(sawEdge);  // the fixture reaches the rounding case
}

}  // namespace
