#pragma once
// Look-up-table files: 256 lines "%d %d %d\n", line i holding the red, green and blue
// output levels of input level i.
#include "skyloom/enhance/StretchTables.h"

#include <istream>
#include <string>

namespace stretch {

using Tables = std::array<Table, 3>;

// The file's text for three tables.
std::string FormatLut(const Tables& tables);

// One "%d" token after white space: an optional sign and its digits. False at the end
// of the stream or at anything else, which is left unread.
bool ReadLutInteger(std::istream& in, long long& value);

// Reads up to 256 records of three integers separated by any white space into the
// tables, red, green and blue of each level in turn. Reading stops at the end or at
// the first token that is not an integer; entries not read keep their values. Values
// are kept as read, held within 0..65535. Returns the number of entries read.
int ParseLut(std::istream& in, Tables& tables);

// Writes the file anew (through a temporary file beside it). False when it cannot,
// with the reason in `why` when given.
bool WriteLutFile(const std::string& path, const Tables& tables, std::string* why = nullptr);
bool WriteLutText(const std::string& path, const std::string& text, std::string* why = nullptr);

// Copies a regular file over another, replacing it. False when the source is not a
// readable regular file or the target cannot be written.
bool CopyRegularFile(const std::string& from, const std::string& to);

}  // namespace stretch
