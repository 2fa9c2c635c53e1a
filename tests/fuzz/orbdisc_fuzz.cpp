// What the cataloguing program reads from outside: a CD copy (CD information text in
// both readings, the volume's quadrant, the batch over a shelf), leader files at both
// record bases, packed degree texts, archives it counts, and the catalogue database
// with the centre lookup and both coverage checks. The input's first byte picks what
// the rest is.
// links: orbdisc_core
#include "FuzzSupport.h"

#include "cdcatalogue/orbdisc/core/Archive.h"
#include "cdcatalogue/orbdisc/core/CatalogueDb.h"
#include "cdcatalogue/orbdisc/core/CdDetails.h"
#include "cdcatalogue/orbdisc/core/Coverage.h"
#include "cdcatalogue/orbdisc/core/LeaderCorners.h"
#include "cdcatalogue/orbdisc/core/PackedDegrees.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <filesystem>
#include <string_view>
#include <vector>

namespace {

namespace fx = products::fixture;

// The selector byte is taken modulo KindCount, so its values map to 0 through 5. For example, a
// first byte of 7 selects Volume. KindCount itself is never produced; its case only completes the
// switch.
enum Kind : std::uint8_t { CdInfo, Volume, Leader, Packed, Archive, Database, KindCount };

// This folder holds the one-CD copy built in LLVMFuzzerInitialize. volume() writes into its
// PRODUCT1 folder, and readBatch walks the whole folder.
std::string shelf() {
    return fuzz::Folder() + "/shelf";
}

// The lines of the text.
std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    // Splitting stops when the rest of the text is empty, so a trailing newline adds no empty
    // line. A blank line in the middle is kept: "a\n\nb" gives "a", "" and "b". A '\r' stays in
    // its line.
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        // When no newline is left, find returns npos and substr takes the rest. The text is then
        // emptied so the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// A small scene keeps each input quick: its grids are rebuilt for every check.
const orbdisc::CoverageScene kScene{17.2, 77.8, 17.5, 17.5, 78.1};

// The centre lookup runs at a fixed point. Next the 250 check runs, and the sheets it found go
// into the 50 check. So the 50 check works only on what the same input let the 250 check select.
void coverage(const std::vector<orbdisc::SheetRecord>& soi250, const std::vector<orbdisc::SheetRecord>& soi50) {
    orbdisc::centreSheets(soi250, soi50, 17.5, 78.25);
    const auto found = orbdisc::check250(kScene, soi250);
    orbdisc::check50(kScene, found.sheets, soi50);
}

// Sheet rows of five (or seven) packed texts a line.
void packedTexts(std::string_view text) {
    std::vector<orbdisc::SheetRecord> rows;
    const auto lines = linesOf(text);
    for (const auto& line : lines) {
        // Every line goes through both degree readers before any grouping. Lines left over after
        // the last full group of five are still parsed.
        orbdisc::DMS_DD1(line);
        orbdisc::DMS_DD(line);
    }
    for (std::size_t i = 0; i + 5 <= lines.size() && rows.size() < 64; i += 5)
        rows.push_back({lines[i], lines[i + 1], lines[i + 2], lines[i + 3], lines[i + 4], lines[i], lines[i + 1]});
    // The same rows serve as both the 250 list and the 50 list.
    coverage(rows, rows);
}

void database(const std::string& path) {
    orbdisc::CatalogueDb db;
    // A database that does not open ends the input.
    if (!db.open(path, true)) return;
    const auto soi250 = db.sheets(orbdisc::SheetScale::Soi250);
    const auto soi50 = db.sheets(orbdisc::SheetScale::Soi50);
    coverage(soi250.rows, soi50.rows);
    // The catalogue is created only when it is missing, so addScene runs whether or not the input
    // already has it.
    if (db.hasCatalogue("Coast") == false) db.createCatalogue("Coast");
    // The eight texts match the scene table's eight corner columns.
    db.addScene("Coast", "QRV_1C", {"1", "2", "3", "4", "5", "6", "7", "8"});
}

void volume(std::string_view bytes) {
    // The same bytes go under all three volume names, one per sensor. T-4 gets no volume here.
    for (const char* name : {"VOLUME.PAN", "VOLUME.YEQ", "VOLUME.ZEQ"})
        fuzz::WriteInput("shelf/cd/PRODUCT1/" + std::string(name), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         bytes.size());
    for (const char* sensor : {"PAN", "YEQ", "ZEQ", "T-4"})
        for (auto reading : {orbdisc::Reading::FillDetails, orbdisc::Reading::AddAllRecords})
            orbdisc::readQuadrant(sensor, shelf() + "/cd", reading);
    // The batch reads the CDINFO written at start-up together with the volumes just written.
    orbdisc::readBatch(shelf(), "project");
}

void MakeSeeds(fuzz::Seeds& seeds) {
    // Each seed is prefixed with its kind byte, so the seed reaches that case of the switch.
    auto add = [&](const char* name, Kind kind, const std::string& bytes) { seeds.Add(name, char(kind) + bytes); };
    add("cdinfo", CdInfo, fx::CdInfoText(fx::CdInfoEntries("YEQ")));
    // The bare variant appends malformed lines: a product line ending in a colon, a line with no
    // colon, and a key with an empty value.
    add("cdinfo-bare", CdInfo, fx::CdInfoText(fx::CdInfoEntries(), false) + "PRODUCT1:\nno colon\nA:\n");
    const auto volumeBytes = fx::ProductVolume({}, {});
    add("volume", Volume, std::string(volumeBytes.begin(), volumeBytes.end()));
    const auto leader = fx::Leader6120({});
    add("leader", Leader, std::string(leader.begin(), leader.end()));
    const auto leader3960 = fx::Leader3960({});
    add("leader3960", Leader, std::string(leader3960.begin(), leader3960.end()));
    // There are two groups of five lines: a sheet name, then four degree texts. The second group
    // mixes a packed "3045", fractional seconds and plain fields.
    add("packed", Packed, "43D\n20 0 0\n76 0 0\n21 0 0\n77 0 0\n43E\n21 3045\n21 30 45.50\n22 00 00\n21 30 45.125\n");
    // The archive seed holds a quoted field that spans a CRLF and ends with an unclosed quote.
    add("archive", Archive, "a,\"b\r\nc\",d\r\ne\r\n\"open");
    const std::string path = seeds.Scratch("catalogue.db");
    cdcatalogue::Database db;
    // The seed database has the tables and columns that CatalogueDb reads. It includes a soi250
    // row with a NULL name and unparsable texts, and soi50 rows with a NULL state or NULL
    // districts.
    if (db.open(path, cdcatalogue::OpenMode::ReadWriteCreate) &&
        db.execute("CREATE TABLE soi250 (SHEET TEXT, BTLEFTLAT TEXT, BTLTLON TEXT, TPRTLAT TEXT, TPRTLON TEXT);"
                   "CREATE TABLE soi50 (SHEET_NAME TEXT, BTLEFTLAT TEXT, BTLEFTLON TEXT, TRLAT TEXT, TRLONG TEXT,"
                   "  STATE TEXT, DISTRICTS TEXT);"
                   "CREATE TABLE catalogue (name TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
                   "CREATE TABLE scene (catalogue TEXT NOT NULL COLLATE NOCASE, Scene_Id TEXT, LULAT TEXT,"
                   "  LULONG TEXT, RULAT TEXT, RULONG TEXT, LLLAT TEXT, LLLONG TEXT, RLLAT TEXT, RLLONG TEXT);"
                   "INSERT INTO soi250 VALUES ('43D', '17 0 0', '77 0 0', '18 0 0', '78 0 0'),"
                   "  ('43E', '17 0 0', '78 0 0', '18 0 0', '79 0 0'), (NULL, 'x', NULL, '', '99 99 99');"
                   "INSERT INTO soi50 VALUES ('43D/1', '17 00 0', '77 45 0', '17 15 0', '78 00 0', NULL, 'Vey'),"
                   "  ('43E/9', '17 30 0', '78 00 0', '17 45 0', '78 15 0', 'Corvane', NULL);")) {
        // The database is closed before its file is added as a seed.
        db.close();
        seeds.AddFile("catalogue", path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Seed generation runs before any fuzzing set-up.
    fuzz::RunSeedsIfAsked(MakeSeeds);
    fuzz::Quiet();
    // A shelf of one CD copy whose volume the input replaces.
    std::filesystem::create_directories(shelf() + "/cd/PRODUCT1");
    // This CDINFO names PRODUCT1, the folder just created, so readers of the shelf find the
    // volumes that volume() writes there.
    fuzz::WriteInput("shelf/cd/CDINFO", reinterpret_cast<const std::uint8_t*>("PRODUCT1\nA:0\nB:1\nS:PAN\n"), 24);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte.
    if (size == 0) return 0;
    // Every case sees the input without its selector byte.
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (static_cast<Kind>(data[0] % KindCount)) {
    case CdInfo:
        for (auto reading : {orbdisc::Reading::FillDetails, orbdisc::Reading::AddAllRecords})
            orbdisc::detailsOf(input, reading);
        break;
    case Volume: volume(input); break;
    case Leader:
        for (auto kind : {orbdisc::LeaderKind::Base6120, orbdisc::LeaderKind::T2A, orbdisc::LeaderKind::T2B})
            orbdisc::readLeaderCorners(input, kind);
        break;
    case Packed: packedTexts(input); break;
    case Archive: orbdisc::countRecordsIn(input); break;
    // The database bytes are written to catalogue.db, and database() opens that path.
    case Database: database(fuzz::WriteInput("catalogue.db", data + 1, size - 1)); break;
    case KindCount: break;
    }
    return 0;
}
