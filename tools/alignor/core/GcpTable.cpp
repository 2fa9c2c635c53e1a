/*
 * Reads, writes and names the GCP table and its count file. Reading passes from ReadGcpTable,
 * which loads the file under a size cap, to ParseGcpTable, which takes two path lines and then
 * lines of an id and four numbers. Any failure becomes a GcpTableRead with no table and the
 * 1-based line at fault. Writing builds the table text or the four count bytes in memory and hands
 * them to WriteBytes, which goes through a CSafeOutput so the target is replaced only after a full
 * write. NameGcpPair derives both file names from one chosen name.
 */
#include "tools/alignor/core/GcpTable.h"

#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "tools/alignor/core/TextNumbers.h"

#include <cstdio>
#include <filesystem>

namespace alignor {

namespace {

// Far beyond any table Tilefit writes (a GCP line is about 50 bytes).
constexpr std::uint64_t kMaxTableBytes = 64ull << 20;

// Builds a failed result whose table optional stays empty, so callers test the table rather than
// the message.
GcpTableRead Refused(int line, std::string message, std::string reason = {}) {
    GcpTableRead r;
    r.error = {line, std::move(message), std::move(reason)};
    return r;
}

// The path of a path line: the line less the blanks around it.
std::string_view PathOf(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

std::optional<Gcp> ParseGcpLine(std::string_view line) {
    const auto words = SplitWords(line);
    if (words.size() != 5) return std::nullopt;
    const auto id = ParseInteger(words[0]);
    std::optional<double> v[4];
    for (int k = 0; k < 4; ++k) {
        v[k] = ParseReal(words[k + 1]);
        if (!v[k]) return std::nullopt;
    }
    if (!id) return std::nullopt;
    return Gcp{*id, *v[0], *v[1], *v[2], *v[3]};
}

bool WriteBytes(const std::string& path, std::string_view bytes, std::string* why) {
    raster::CSafeOutput out(path);
    std::FILE* fp = out.IsOpen() ? std::fopen(out.WritePath().c_str(), "wb") : nullptr;
    bool ok = fp != nullptr;
    if (fp) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
        // The close is checked too, because buffered bytes can first fail when they are flushed at
        // close; Commit runs only after both the write and the close succeeded.
        const bool closed = std::fclose(fp) == 0;
        ok = written && closed;
        if (!ok && why) *why = "the disk did not take the data";
        ok = ok && out.Commit();
    }
    // Fills why only when nothing more specific was set, in this order: the disk failure, then the
    // CSafeOutput's own error, then a generic reason.
    if (!ok && why && why->empty()) *why = out.Error().empty() ? "it cannot be created" : out.Error();
    return ok;
}

}  // namespace

GcpTableRead ParseGcpTable(std::string_view text, const std::string& name) {
    const auto lines = SplitLines(text);
    if (lines.size() < 2)
        return Refused(int(lines.size()) + 1,
                       "GCP File " + name + "\nhas no line " + std::to_string(lines.size() + 1) +
                           ": line 1 names the input image, line 2 the reference image or \"-\"");
    const std::string_view input = PathOf(lines[0]), reference = PathOf(lines[1]);
    // Tests the trimmed line, so a line of only blanks counts as empty.
    for (int i : {0, 1})
        if (PathOf(lines[std::size_t(i)]).empty())
            return Refused(i + 1, "GCP File " + name + "\nLine " + std::to_string(i + 1) + " is empty: it must name " +
                                      (i == 0 ? "the input image" : "the reference image or \"-\""));
    GcpTable table;
    table.inputPath = std::string(input);
    // "-" is kept as an empty reference path, and FormatGcpTable writes an empty path back as "-".
    table.referencePath = reference == "-" ? std::string() : std::string(reference);
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // Blank lines are skipped anywhere among the GCPs. Ids are taken as written, so gaps and
        // repeats both pass into the table.
        if (SplitWords(lines[i]).empty()) continue;
        auto gcp = ParseGcpLine(lines[i]);
        if (!gcp)
            return Refused(int(i) + 1, "GCP File " + name + "\nLine " + std::to_string(i + 1) +
                                           " is not an id and four numbers:\n" + std::string(lines[i]));
        table.gcps.push_back(*gcp);
    }
    GcpTableRead r;
    r.table = std::move(table);
    return r;
}

GcpTableRead ReadGcpTable(const std::string& path) {
    auto text = raster::ReadSmallFile(path, kMaxTableBytes);
    if (!text) {
        std::string reason = raster::FileProblem(path);
        std::error_code ec;
        // The size is consulted only when the file check found no problem, so an oversized regular
        // file gets its own reason instead of a generic one.
        if (reason.empty() && std::filesystem::file_size(path, ec) > kMaxTableBytes)
            reason = "it is larger than any GCP table (" + std::to_string(kMaxTableBytes >> 20) + " MB)";
        else if (reason.empty())
            reason = "it could not be read";
        return Refused(0, "GCP File " + path + " cannot be read", reason);
    }
    return ParseGcpTable(*text, path);
}

std::string FormatGcpTable(const GcpTable& table) {
    std::string out = table.inputPath + "\n";
    out += (table.referencePath.empty() ? std::string("-") : table.referencePath) + "\n";
    for (const Gcp& g : table.gcps) {
        out += std::to_string(g.id);
        // Values are rounded to two decimals, so a table that is written and read again can differ
        // from the values in memory by up to 0.005.
        for (double v : {g.refX, g.refY, g.pixel, g.line}) out += "\t" + FormatFixed(v, 2);
        out += "\n";
    }
    return out;
}

bool WriteGcpTable(const std::string& path, const GcpTable& table, std::string* why) {
    return WriteBytes(path, FormatGcpTable(table), why);
}

std::array<char, 4> FormatGcpCount(std::int32_t count) {
    const auto u = static_cast<std::uint32_t>(count);
    // Little-endian on any host: 300 gives the bytes 0x2C, 0x01, 0, 0, and -1 gives four bytes of
    // 0xFF.
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}

std::optional<std::int32_t> ParseGcpCount(std::string_view bytes) {
    if (bytes.size() != 4) return std::nullopt;
    std::uint32_t u = 0;
    // Builds the value from the last byte down, reversing FormatGcpCount, so every int32 count
    // survives a round trip.
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(bytes[std::size_t(k)]);
    return static_cast<std::int32_t>(u);
}

bool WriteGcpCountFile(const std::string& path, std::int32_t count, std::string* why) {
    const auto bytes = FormatGcpCount(count);
    return WriteBytes(path, std::string_view(bytes.data(), bytes.size()), why);
}

std::optional<std::int32_t> ReadGcpCountFile(const std::string& path) {
    // A file shorter than four bytes fails ParseGcpCount's size check and gives nothing.
    auto bytes = raster::ReadSmallFile(path, 4);
    if (!bytes) return std::nullopt;
    return ParseGcpCount(*bytes);
}

GcpFileNames NameGcpPair(const std::string& chosen) {
    std::filesystem::path p(chosen);
    std::filesystem::path table = p, count = p;
    // replace_extension supplies the dot: "run.gcp" and "run" both give "run.txt" and "run.gcp".
    table.replace_extension("txt");
    count.replace_extension("gcp");
    return {table.string(), count.string()};
}

std::string TableNameForPicked(const std::string& picked) { return NameGcpPair(picked).table; }

}  // namespace alignor
