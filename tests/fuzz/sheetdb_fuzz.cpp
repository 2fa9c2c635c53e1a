// The topographic sheet database: opening a file read-only and reading its three tables
// whole and by extent.
// links: cdcatalogue_core
#include "FuzzSupport.h"

#include "cdcatalogue/core/SheetIndex.h"

namespace {

// A seed is added only when the scratch database both opens and runs its whole script; a seed
// whose SQL fails leaves no entry. The database is closed before AddFile is given the path.
void MakeSeeds(fuzz::Seeds& seeds) {
    struct Seed {
        const char* name;
        const char* sql;
    };
    // grid.db holds all three tables with the five expected columns. loose.db has columns in other
    // cases and orders, an extra ID and TITLE, NULLs, and text and a blob in the coordinate
    // columns. It also has no soi50 table.
    const Seed list[] = {
        {"grid.db",
         "CREATE TABLE states (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
         "CREATE TABLE soi250 (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
         "CREATE TABLE soi50 (NAME TEXT NOT NULL, TRLAT REAL, TRLON REAL, BLLAT REAL, BLLON REAL);"
         "INSERT INTO states VALUES ('Westmark', 24, 78, 20, 74), ('Eastmark', 24, 82, 20, 78);"
         "INSERT INTO soi250 VALUES ('S20-76', 21, 77, 20, 76), ('S20-77', 21, 78, 20, 77);"
         "INSERT INTO soi50 VALUES ('S20-76/1', 20.25, 76.25, 20, 76);"},
        {"loose.db",
         "CREATE TABLE states (ID, bllon, Name, blLat, TrLon, TRLAT);"
         "INSERT INTO states VALUES (1, NULL, 'A', 'x', 3, X'00ff'), (2, 1, NULL, 2, 3, 4.5);"
         "CREATE TABLE soi250 (TITLE); INSERT INTO soi250 VALUES ('t');"},
    };
    for (const auto& s : list) {
        const std::string path = seeds.Scratch(s.name);
        cdcatalogue::Database db;
        if (db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) && db.execute(s.sql)) {
            db.close();
            seeds.AddFile(s.name, path);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WriteInput("input.db", data, size);
    cdcatalogue::SheetIndex index;
    // An input that open refuses ends the run; every path returns 0, so only crashes and sanitizer
    // reports count.
    if (!index.open(path)) return 0;
    using cdcatalogue::SheetTable;
    // Each table is read whole and then by an extent. The extent's numbers lie inside the 20–21
    // and 76–77 bounds of the seed sheet S20-76, so the grid.db seed gives the query a sheet to
    // match.
    for (auto table : {SheetTable::States, SheetTable::Soi250, SheetTable::Soi50}) {
        index.allRows(table);
        index.overlapping(table, 20.01, 20.99, 76.01, 76.99);
    }
    return 0;
}
