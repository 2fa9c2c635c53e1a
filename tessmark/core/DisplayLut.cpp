/*
 * Reads, checks, builds and writes the three 256-entry display tables. ReadDisplayLut parses the
 * text into a scratch table and copies it to the caller only once the whole table is valid.
 * LoadDisplayLut checks and opens the path before handing the stream over. MountLut loads into a
 * copy of the state's tables and writes them back with SetLut only on success; on failure it shows
 * the file, line and reason. LutRamp computes tables from per-channel levels, and FormatDisplayLut
 * and WriteDisplayLut turn tables back into text.
 */
#include "tessmark/core/DisplayLut.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "skyloom/enhance/LutFile.h"
#include "tessmark/core/RectifyFiles.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace tessmark {

namespace {

// The token that starts at `at` (after white space), up to the next white space.
std::string TokenAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && end - at < 24) ++end;
    return std::string(text.substr(at, end - at));
}

}  // namespace

std::optional<LutProblem> ReadDisplayLut(std::istream& in, DisplayLut& lut) {
    // A table is a few kilobytes; what lies past the first megabyte is never read.
    std::string text;
    char chunk[4096];
    // The size test comes before each 4096-byte read, so the text can pass one megabyte by less
    // than one chunk. Reading also stops once a read yields nothing.
    while (text.size() < (std::size_t(1) << 20) && in.read(chunk, sizeof chunk).gcount() > 0)
        text.append(chunk, std::size_t(in.gcount()));
    DisplayLut read{};
    std::size_t at = 0;
    int line = 1, records = 0;
    // Counting only '\n' keeps `line` right for both line ends, since '\r' is skipped as white
    // space.
    const auto skipSpace = [&] {
        for (; at < text.size() && std::isspace(static_cast<unsigned char>(text[at])); ++at)
            if (text[at] == '\n') ++line;
    };
    for (; records < 256; ++records) {
        skipSpace();
        if (at >= text.size()) break;
        // A record cut short is reported at the line where it began; a bad token is reported at
        // its own line.
        const int recordLine = line;
        for (std::size_t c = 0; c < 3; ++c) {
            skipSpace();
            if (at >= text.size())
                return LutProblem{recordLine, "the file ends after " + std::to_string(c) +
                                                  " of the 3 levels (red, green, blue) of input level " +
                                                  std::to_string(records)};
            std::size_t end = at;
            // The sign is optional, and `digits` marks where the digit run starts, so a lone "+"
            // or "-" fails the test below.
            if (text[end] == '+' || text[end] == '-') ++end;
            const std::size_t digits = end;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            const bool ends = end == text.size() || std::isspace(static_cast<unsigned char>(text[end]));
            // This rejects tokens with no digits, tokens with trailing characters such as "12a",
            // and more than 18 digits, which keeps std::stoll below its range.
            if (end == digits || !ends || end - digits > 18)
                return LutProblem{line, "\"" + TokenAt(text, at) + "\" is not a whole number"};
            const long long value = std::stoll(text.substr(at, end - at));
            // Only the low byte is kept: 300 stores 44, and -1 stores 255.
            read[c][std::size_t(records)] = static_cast<std::uint8_t>(value & 0xFF);
            at = end;
        }
    }
    // The loop stops at 256 records, so anything after the 256th record is not read.
    if (records == 0) return LutProblem{line, "it holds no levels"};
    // A short table: the levels after its last record show as that record does.
    for (int v = records; v < 256; ++v)
        for (auto& channel : read) channel[std::size_t(v)] = channel[std::size_t(records - 1)];
    // This is the only write to the caller's tables, so every earlier return leaves them
    // untouched.
    lut = read;
    return std::nullopt;
}

bool LoadDisplayLut(const std::string& path, DisplayLut& lut, LutProblem* problem) {
    const auto fail = [&](std::string why) {
        if (problem) *problem = {0, std::move(why)};
        return false;
    };
    if (!raster::IsRegularFile(path)) {
        const std::string why = raster::FileProblem(path);
        return fail(why.empty() ? "it is not a file" : why);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    const auto found = ReadDisplayLut(in, lut);
    if (found && problem) *problem = *found;
    return !found;
}

DisplayLut LutOf(const TessmarkState& state) { return {state.lutRed, state.lutGreen, state.lutBlue}; }

void SetLut(TessmarkState& state, const DisplayLut& lut) {
    state.lutRed = lut[0];
    state.lutGreen = lut[1];
    state.lutBlue = lut[2];
}

bool MountLut(TessmarkState& state, const std::string& path) {
    DisplayLut lut = LutOf(state);
    LutProblem problem;
    if (LoadDisplayLut(path, lut, &problem)) {
        SetLut(state, lut);
        return true;
    }
    const std::string where = problem.line > 0 ? path + ", line " + std::to_string(problem.line) : path;
    platform::MessageBox(msg::kLutLoadError, kAppTitle, platform::MB_OK, where + ": " + problem.why);
    return false;
}

DisplayLut LutRamp(const std::array<int, 3>& initial, const std::array<int, 3>& final) {
    DisplayLut lut{};
    for (std::size_t c = 0; c < 3; ++c) {
        const int i = initial[c], f = final[c];
        for (int v = 0; v < 256; ++v) {
            // With i = 50 and f = 100, levels below 50 give 0 and 100 up give 255, while 75 gives
            // 25 x 255 / 50 + 0.5 = 128. When i >= f the ramp branch never runs, so there is no
            // division by zero.
            int level = v < f ? 0 : 255;
            if (v >= i && v < f) level = static_cast<int>((v - i) * 255.0 / (f - i) + 0.5);
            lut[c][std::size_t(v)] = static_cast<std::uint8_t>(level);
        }
    }
    return lut;
}

std::string FormatDisplayLut(const DisplayLut& lut) {
    std::string text;
    for (std::size_t v = 0; v < 256; ++v)
        text += std::to_string(lut[0][v]) + ' ' + std::to_string(lut[1][v]) + ' ' + std::to_string(lut[2][v]) + "\r\n";
    return text;
}

bool WriteDisplayLut(const std::string& path, const DisplayLut& lut) {
    return stretch::WriteLutText(path, FormatDisplayLut(lut));
}

std::string TessmarkLutPath(const TessmarkState& state) { return WorkingFile(state, kTessmarkLutName); }

}  // namespace tessmark
