#pragma once
// The GCP table that Tilefit writes and Alignor reads, and its binary companion, the
// GCP count file.
//
// Table (text): line 1 the path of the image to register, line 2 the path of a
// reference GeoTIFF or "-" for none, then one GCP a line: id, reference x, reference
// y, image pixel, image line ("%d\t%.2lf\t%.2lf\t%.2lf\t%.2lf"). A path is the word of
// its line: blanks, tabs and carriage returns around it do not belong to it (Tessmark
// ends its path lines in CR CR LF); blanks inside a path are kept. Ids may have gaps.
// Count file: one 32-bit little-endian signed integer, the number of candidates of
// Tilefit's last query.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace alignor {

struct Gcp {
    std::int32_t id = 0;
    double refX = 0.0;   // map easting, or reference pixel before conversion
    double refY = 0.0;   // map northing, or reference line before conversion
    double pixel = 0.0;  // image pixel, 0-based, before any record prefix
    double line = 0.0;   // image line, 0-based
    bool operator==(const Gcp&) const = default;
};

struct GcpTable {
    std::string inputPath;
    std::string referencePath;  // empty: none ("-" in the file)
    std::vector<Gcp> gcps;
};

// A table that could not be read: the 1-based line at fault (0 when the file itself
// could not be read), the message to show and, for a file that could not be read, why.
struct GcpTableError {
    int line = 0;
    std::string message;
    std::string reason;
};

struct GcpTableRead {
    std::optional<GcpTable> table;
    GcpTableError error;
};

// Blank lines among the GCPs are skipped; any other line that is not one integer and
// four numbers, or a path line that holds no path, refuses the whole table. `name` is the file name the messages give.
GcpTableRead ParseGcpTable(std::string_view text, const std::string& name);
// The file: a regular file of reasonable size, then ParseGcpTable. A file that cannot
// be opened gives no table and line 0.
GcpTableRead ReadGcpTable(const std::string& path);

// The table's text as Tilefit writes it (values rounded to two decimals).
std::string FormatGcpTable(const GcpTable& table);
// Writes the table through a temporary file; false (and why, when asked) when it
// could not be written.
bool WriteGcpTable(const std::string& path, const GcpTable& table, std::string* why = nullptr);

std::array<char, 4> FormatGcpCount(std::int32_t count);
// The count of a count file's bytes: exactly four.
std::optional<std::int32_t> ParseGcpCount(std::string_view bytes);
bool WriteGcpCountFile(const std::string& path, std::int32_t count, std::string* why = nullptr);
std::optional<std::int32_t> ReadGcpCountFile(const std::string& path);

// Names of the pair for a name chosen in a save dialog: its extension (if any)
// replaced by "txt" for the table and by "gcp" for the count file.
struct GcpFileNames {
    std::string table;
    std::string count;
};
GcpFileNames NameGcpPair(const std::string& chosen);
// The table Alignor opens for a picked count file: the name's extension replaced by
// "txt" (".txt" appended when it has none).
std::string TableNameForPicked(const std::string& picked);

}  // namespace alignor
