/*
 * Reads a mosaic polygon file under a size cap and parses it either into vertices or into a
 * refusal that carries a message and, for faults in the text, the 1-based line at fault.
 * ParseMosaic checks the count line, then the vertex lines, then that the polygon spans at least
 * one whole pixel each way. ReadMosaicFile adds only the reading step and its own error text.
 */
#include "tools/alignor/core/MosaicFile.h"

#include "raster/core/RegularFile.h"
#include "tools/alignor/core/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace alignor {

namespace {

// A 16 MiB cap on what ReadSmallFile takes. A failed read with no FileProblem text is reported as
// going past this cap.
constexpr std::uint64_t kMaxMosaicBytes = 16ull << 20;

// Refusals count as opened yet leave the vertices empty, so ok() is false for them.
MosaicRead Refused(int line, const std::string& name, const std::string& why) {
    MosaicRead r;
    r.opened = true;
    r.badLine = line;
    r.message = "Mosaic File " + name + "\nLine " + std::to_string(line) + ": " + why;
    return r;
}

// The output grid takes the width and height of the polygon's truncated image box.
bool HasArea(const std::vector<MosaicVertex>& v) {
    // Example: pixels 10.2 and 10.9 both truncate to 10, so a polygon confined between them has no
    // width and is refused.
    double left = std::trunc(v[0].pixel), right = left, top = std::trunc(v[0].line), bottom = top;
    for (const MosaicVertex& m : v) {
        left = std::min(left, std::trunc(m.pixel)), right = std::max(right, std::trunc(m.pixel));
        top = std::min(top, std::trunc(m.line)), bottom = std::max(bottom, std::trunc(m.line));
    }
    return right > left && bottom > top;
}

}  // namespace

MosaicRead ParseMosaic(std::string_view text, const std::string& name) {
    const auto lines = SplitLines(text);
    std::size_t i = 0;
    while (i < lines.size() && SplitWords(lines[i]).empty()) ++i;
    if (i == lines.size()) return Refused(1, name, "no vertex count");
    const auto countWords = SplitWords(lines[i]);
    const auto n = countWords.size() == 1 ? ParseInteger(countWords[0]) : std::nullopt;
    // A second word on the line, a non-integer, or a count under 3 (negatives included) is refused
    // at the count line.
    if (!n || *n < 3) return Refused(int(i) + 1, name, "the vertex count must be a whole number of at least 3");
    // Every vertex takes a line: a count beyond the lines left cannot be met.
    if (std::size_t(*n) >= lines.size()) return Refused(int(lines.size()) + 1, name, "fewer vertices than the count");
    MosaicRead r;
    r.opened = true;
    // Stopping at n + 1 vertices leaves i equal to the closing vertex's 1-based line number, which
    // the area refusal reports.
    for (++i; i < lines.size() && r.vertices.size() < std::size_t(*n) + 1; ++i) {
        const auto words = SplitWords(lines[i]);
        if (words.empty()) continue;
        std::optional<double> v[4];
        bool numbers = words.size() == 4;
        for (int k = 0; numbers && k < 4; ++k) numbers = (v[k] = ParseReal(words[std::size_t(k)])).has_value();
        if (!numbers) return Refused(int(i) + 1, name, "not four numbers");
        r.vertices.push_back({*v[0], *v[1], *v[2], *v[3]});
    }
    if (r.vertices.size() < std::size_t(*n) + 1) return Refused(int(lines.size()) + 1, name, "fewer vertices than the count");
    if (!HasArea(r.vertices)) return Refused(int(i), name, "the polygon covers no pixel of the input image");
    return r;
}

MosaicRead ReadMosaicFile(const std::string& path) {
    auto text = raster::ReadSmallFile(path, kMaxMosaicBytes);
    if (!text) {
        MosaicRead r;
        r.message = "Error Opening Mosaic File";
        const std::string problem = raster::FileProblem(path);
        r.detail = path + ": " + (problem.empty() ? "it is larger than any mosaic polygon file" : problem);
        return r;
    }
    return ParseMosaic(*text, path);
}

}  // namespace alignor
