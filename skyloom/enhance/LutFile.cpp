/*
 * Turns three 256-entry tables into LUT text and reads such text back. LUT files are written or
 * copied through raster::CSafeOutput, which writes to WritePath and replaces the target only on
 * Commit.
 */
#include "LutFile.h"

#include "raster/core/SafeReplace.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace stretch {

std::string FormatLut(const Tables& tables) {
    std::string text;
    text.reserve(256 * 12);
    for (int v = 0; v < 256; ++v) {
        text += std::to_string(tables[0][v]) + ' ' + std::to_string(tables[1][v]) + ' ' + std::to_string(tables[2][v]);
        text += '\n';
    }
    return text;
}

bool ReadLutInteger(std::istream& in, long long& value) {
    in >> std::ws;
    std::string token;
    int c = in.peek();
    if (c == '+' || c == '-') token += static_cast<char>(in.get());
    while (std::isdigit(in.peek()) && token.size() < 32) token += static_cast<char>(in.get());
    if (token.empty() || token == "+" || token == "-") return false;
    // errno is cleared so that only this conversion can fail it: a token beyond the range of long
    // long sets ERANGE and gives false.
    errno = 0;
    value = std::strtoll(token.c_str(), nullptr, 10);
    return errno == 0;
}

int ParseLut(std::istream& in, Tables& tables) {
    int read = 0;
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            long long value = 0;
            if (!ReadLutInteger(in, value)) return read;
            // Values are clamped: -5 is stored as 0 and 70000 as 65535. A complete file gives 768
            // entries.
            tables[c][v] = static_cast<std::uint16_t>(std::clamp<long long>(value, 0, 65535));
            ++read;
        }
    return read;
}

bool WriteLutText(const std::string& path, const std::string& text, std::string* why) {
    raster::CSafeOutput out(path);
    auto fail = [&](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (!out.IsOpen()) return fail(out.Error());
    {
        // Cleared so that the reason reported names this write's failure, not an earlier one.
        errno = 0;
        std::ofstream file(out.WritePath(), std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) return fail(errno ? std::strerror(errno) : "it cannot be written");
    }
    return out.Commit() || fail(out.Error());
}

bool WriteLutFile(const std::string& path, const Tables& tables, std::string* why) {
    return WriteLutText(path, FormatLut(tables), why);
}

bool CopyRegularFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(from, ec)) return false;
    // A copy onto the source file itself succeeds without touching it.
    if (raster::IsSameFile(from, to)) return true;
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    raster::CSafeOutput out(to);
    if (!out.IsOpen()) return false;
    {
        std::ofstream file(out.WritePath(), std::ios::binary | std::ios::trunc);
        // Inserting an empty stream buffer sets failbit on the output, so an empty source skips
        // the insertion and still yields an empty target.
        if (in.peek() != std::char_traits<char>::eof()) file << in.rdbuf();
        file.close();
        if (!file || in.bad()) return false;
    }
    return out.Commit();
}

}  // namespace stretch
