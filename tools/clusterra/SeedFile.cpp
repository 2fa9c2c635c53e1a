/*
 * Turns a seed text file into pixel positions checked against the input's size. ReadSeedFile
 * refuses non-data paths and oversized files, reads at most one byte past the limit, and passes
 * the text to ParseSeeds. ParseSeeds skips the first word and the rest of its line, then takes
 * three leading integers (serial, X, Y) from each non-blank line. Each line is limited in length,
 * the seed count is capped, and any error empties the list so no partial result comes back. Line
 * numbers in messages count every line of the file from 1, blank ones included.
 */
#include "SeedFile.h"

#include "raster/core/CFormat.h"
#include "raster/core/RegularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>

namespace clusterra {
namespace {

// Matches isspace in the "C" locale without depending on the current locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Leaves rest just past the word, not past the blanks after it. Returns an empty view when only
// blanks remain.
std::string_view NextWord(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && IsBlank(rest[start])) ++start;
    std::size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) ++end;
    std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// A whole word that is a decimal integer with at most one sign, within 32 bits.
bool ToInteger(std::string_view word, long long& value) {
    // from_chars accepts no '+', so one leading plus is stripped here. "+7" gives 7, while "++7"
    // and "+-7" are refused.
    const bool plus = !word.empty() && word.front() == '+';
    if (plus) word.remove_prefix(1);
    if (word.empty() || word.front() == '+' || (plus && word.front() == '-')) return false;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
    // Trailing characters such as "7x" are refused, and the value must fit a 32-bit int.
    return r.ec == std::errc() && r.ptr == word.data() + word.size() && value >= INT32_MIN && value <= INT32_MAX;
}

std::string LineMessage(const char* format, int line) { return raster::CFormat(format, {line}); }

// One pixel line: serial number, X and Y; the remark and band values are not read.
bool ParseLine(std::string_view line, std::uint32_t cols, std::uint32_t rows, int number, SeedList& out) {
    long long serial = 0, x = 0, y = 0;
    // A line with fewer than three words fails here, because an empty word is not an integer.
    if (!ToInteger(NextWord(line), serial) || !ToInteger(NextWord(line), x) || !ToInteger(NextWord(line), y)) {
        out.error = LineMessage("Line %d of the Seed File does not begin with three numbers", number);
        return false;
    }
    // X is checked against the columns and Y against the rows, both 0-based.
    if (x < 0 || y < 0 || x >= cols || y >= rows) {
        out.error = LineMessage("The pixel of line %d of the Seed File lies outside the Input File", number);
        return false;
    }
    out.pixels.push_back({std::uint32_t(x), std::uint32_t(y)});
    return true;
}

}  // namespace

SeedList ParseSeeds(std::string_view text, std::uint32_t cols, std::uint32_t rows) {
    SeedList out;
    // The first word is the grabber's image; the rest of its line is not a pixel.
    const std::size_t before = text.size();
    const std::string_view all = text;
    // If the file starts with blank lines, the first word lies on a later line, and everything up
    // to the end of that line is skipped.
    NextWord(text);
    const std::size_t firstEnd = text.find('\n');
    text.remove_prefix(firstEnd == std::string_view::npos ? text.size() : firstEnd + 1);
    int number = 1;
    // Counts the newlines before the first word's line, so number is that line's own number. For
    // "img\n1 2 3\n" it stays 1, and the first pixel line becomes 2.
    for (char c : all.substr(0, before - text.size() - (firstEnd == std::string_view::npos ? 0 : 1)))
        number += c == '\n';
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // A CR before the newline is stripped, so CRLF files count the same length.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view probe = line;
        // Blank lines are skipped but were already counted.
        if (NextWord(probe).empty()) continue;
        // The length is checked before the count and the content, so a long line is reported even
        // past the seed limit.
        if (line.size() > kMaxSeedLineLength) {
            out.error = LineMessage("Line %d of the Seed File is longer than 99 characters", number);
            break;
        }
        // Refused only when another non-blank line follows a full list.
        if (out.pixels.size() == kMaxSeeds) {
            out.error = kSeedTooMany;
            break;
        }
        if (!ParseLine(line, cols, rows, number, out)) break;
    }
    if (out.error.empty() && out.pixels.empty()) out.error = kSeedNone;
    // Any error discards every pixel read so far.
    if (!out.error.empty()) out.pixels.clear();
    return out;
}

SeedList ReadSeedFile(const std::string& path, std::uint32_t cols, std::uint32_t rows) {
    if (const std::string problem = raster::DataFileProblem(path); !problem.empty())
        return {{}, kSeedUnreadable, problem};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {{}, kSeedUnreadable, std::strerror(errno)};
    // Size is checked before opening, so an oversized file is never read.
    if (std::uint64_t(st.st_size) > kMaxSeedFileBytes) return {{}, kSeedTooLarge, std::to_string(st.st_size) + " bytes"};
    // Opened without waiting: a pipe put in the file's place since is refused, not waited on.
    raster::FilePtr file(raster::OpenRegularStream(path, "rb"));
    if (!file) return {{}, kSeedUnreadable, std::strerror(errno)};
    // One byte over the limit, so a file that grew after stat is caught below.
    std::string text(kMaxSeedFileBytes + 1, '\0');
    // Shrinks the buffer to the bytes actually read.
    text.resize(std::fread(text.data(), 1, text.size(), file.get()));
    if (std::ferror(file.get())) return {{}, kSeedUnreadable, std::strerror(errno)};
    if (text.size() > kMaxSeedFileBytes) return {{}, kSeedTooLarge};
    return ParseSeeds(text, cols, rows);
}

}  // namespace clusterra
