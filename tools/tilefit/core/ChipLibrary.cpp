/*
 * Reads a chip library's index text and turns its records into GCP candidates that fall on the
 * scene. QueryChips walks the index line by line. It skips blank lines and counts unreadable ones.
 * It drops records outside the outline or whose chip would cross the scene edge, and counts names
 * that would leave the chip folder. Each remaining record becomes a candidate whose chip lies in
 * that folder. ChipIndexProblem explains an index that cannot be read, and SkippedRecordsText
 * words the two skip counts as one message.
 */
#include "tools/tilefit/core/ChipLibrary.h"

#include "raster/core/RegularFile.h"
#include "tools/alignor/core/TextNumbers.h"

#include <array>
#include <filesystem>

namespace tilefit {

namespace {

// The index is a text of one line a chip; more than this is not an index.
constexpr std::uint64_t kMaxIndexBytes = 256ull << 20;

// The name views the index text, so a record lives only as long as that text; QueryChips copies
// the name into chipPath before moving on.
struct IndexRecord {
    std::array<double, 8> f{};
    std::string_view name;
};

std::optional<IndexRecord> ParseRecord(std::string_view line) {
    const auto words = alignor::SplitWords(line);
    // Exactly eight numbers and a name; any other word count is an unread line.
    if (words.size() != 9) return std::nullopt;
    IndexRecord r;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto v = alignor::ParseReal(words[i]);
        if (!v) return std::nullopt;
        r.f[i] = *v;
    }
    r.name = words[8];
    return r;
}

// A line of only whitespace splits into no words.
bool Blank(std::string_view line) { return alignor::SplitWords(line).empty(); }

}  // namespace

bool IsPlainChipName(std::string_view name) {
    // ".." is refused anywhere in the name, so "a..b.raw" is refused as well as "../x.raw".
    return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

ChipQuery QueryChips(std::string_view indexText, const std::string& libraryFolder, const alignor::PolyModel& leaderModel,
                     const platform::Ring& outline, int pixels, int lines) {
    ChipQuery query;
    const std::filesystem::path chips = std::filesystem::path(libraryFolder) / kChipFolderName;
    for (std::string_view line : alignor::SplitLines(indexText)) {
        if (Blank(line)) continue;
        const auto record = ParseRecord(line);
        if (!record) {
            ++query.unreadLines;
            continue;
        }
        const auto& f = record->f;
        // The outline test takes the first two numbers times 100, truncated: 1234.567 becomes
        // 123456.
        const double gx = alignor::TruncateToInt(f[0] * 100.0), gy = alignor::TruncateToInt(f[1] * 100.0);
        if (!platform::pointInRing(outline, gx, gy)) continue;
        double u = 0.0, v = 0.0;
        // The model takes the first two numbers unscaled.
        leaderModel.Evaluate(f[0], f[1], &u, &v);
        const int p = alignor::TruncateToInt(u), q = alignor::TruncateToInt(v);
        // A position is kept only when kChipHalf <= p <= pixels - kChipHalf, and the same for q
        // against lines, so the whole chip can be cut around it. The sum is widened so a huge p
        // cannot overflow.
        if (p < kChipHalf || q < kChipHalf || std::int64_t(p) + kChipHalf > pixels || std::int64_t(q) + kChipHalf > lines)
            continue;
        // The name is checked after the position tests, so refusedNames counts only records that
        // would otherwise have become candidates.
        if (!IsPlainChipName(record->name)) {
            ++query.refusedNames;
            continue;
        }
        Candidate c;
        c.refX = f[2], c.refY = f[3];
        // Query positions are whole numbers; only a model later moves them to fractions.
        c.pixel = p, c.line = q;
        c.chipPath = (chips / std::string(record->name)).string();
        query.candidates.push_back(std::move(c));
    }
    return query;
}

std::string ChipIndexPath(const std::string& libraryFolder) {
    return (std::filesystem::path(libraryFolder) / kChipIndexName).string();
}

std::optional<std::string> ReadChipIndex(const std::string& libraryFolder) {
    return raster::ReadSmallFile(ChipIndexPath(libraryFolder), kMaxIndexBytes);
}

std::string ChipIndexProblem(const std::string& libraryFolder) {
    const std::string path = ChipIndexPath(libraryFolder);
    // Checks run in order: the file's own problem, then the size limit, then a real read. An empty
    // result means the index reads.
    if (std::string problem = raster::FileProblem(path); !problem.empty()) return problem;
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) > kMaxIndexBytes)
        return "it is larger than any chip index (" + std::to_string(kMaxIndexBytes >> 20) + " MB)";
    return ReadChipIndex(libraryFolder) ? std::string() : "reading it failed";
}

std::string SkippedRecordsText(const ChipQuery& query) {
    std::string text;
    if (query.refusedNames > 0)
        text += std::to_string(query.refusedNames) +
                " chip records were skipped: their chip names hold '/', '\\' or '..' and would lie outside " +
                kChipFolderName;
    if (query.unreadLines > 0) {
        if (!text.empty()) text += "\n";
        text += std::to_string(query.unreadLines) + " lines of " + kChipIndexName +
                " were skipped: they are not eight numbers and a chip name";
    }
    // With both counts the two sentences are joined by a newline; with neither the text is empty.
    return text;
}

}  // namespace tilefit
