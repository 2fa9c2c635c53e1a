#pragma once
// The text archives of the cataloguing program: one record a line, fields joined by
// ",", CR LF line ends, lines only ever appended. A field holding a comma, a quote or
// a line end is quoted (RFC 4180), so every record keeps its eight or nine fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbdisc {

// In the archive folder.
inline constexpr const char* kCatalogueArchive = "Zembra.txt";     // "Initalize File.", "Add All Records."
inline constexpr const char* kScenesArchive = "ZembraSCENES.txt";  // "Add this Record"
inline constexpr const char* kSceneLibrary = "QRVLIB.txt";         // Form2's scene corners

// The field as it stands, or in quotes with its quotes doubled when it holds a comma,
// a quote, a carriage return or a line feed.
std::string archiveField(std::string_view text);
// The fields joined by "," and ended by CR LF.
std::string archiveLine(const std::vector<std::string>& fields);

// The header lines of Zembra.txt and QRVLIB.txt.
std::vector<std::string> catalogueHeader();
std::vector<std::string> libraryHeader();

enum class AppendStatus {
    Ok,
    NoFolder,   // the folder does not exist
    NotWritten, // the file could not be opened, is not a regular file, or the write failed
};

struct AppendResult {
    AppendStatus status = AppendStatus::NotWritten;
    std::string path;    // folder + "/" + name
    std::string reason;  // for NotWritten
};

// Appends the text to the file in the folder, creating the file when missing; never
// creates the folder and never writes anything but at the file's end.
AppendResult appendToArchive(const std::string& folder, const char* name, std::string_view text);

// The records of an archive: lines ended by a line feed, a line end inside quotes
// belonging to its record; a last record without a line end counts. Nothing when the
// file is missing, not a regular file or unreadable.
std::optional<long long> countRecords(const std::string& path);
// The records of a text, by the same rule.
long long countRecordsIn(std::string_view text);
// The records of an archive not counting a header line ("ProdNum,..." or
// "Scene-ID,...") at its start, which only some archives have.
std::optional<long long> countDataRecords(const std::string& path);

// Whether a record of the archive starts with the field (as archiveField writes it):
// false for a missing file; nothing when it cannot be read.
std::optional<bool> holdsRecordOf(const std::string& path, std::string_view firstField);

}  // namespace orbdisc
