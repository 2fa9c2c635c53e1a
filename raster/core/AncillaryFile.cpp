/*
 * Writes and reads the 17-line ancillary text of an ocean-colour scene, and finds that file beside
 * an image. FormatAncillaryFile prints the fields in line order through CFormat's C-style formats.
 * ParseAncillaryFile splits the text into lines; ReadLines then scans each fixed line with
 * LineScanner and stops at the first bad line, with a message that gives its 1-based number.
 * FindAncillaryFile tries the exact ".INP" and ".inp" names first, then a directory scan that
 * ignores letter case.
 */
#include "AncillaryFile.h"

#include "raster/core/CFormat.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <vector>

namespace oceancolour {

namespace fs = std::filesystem;
using raster::CFormat;

std::string FormatAncillaryFile(const OceanAncillaryFile& a) {
    std::string t;
    // A corner of longitude 12.5 and latitude -3 prints as "12.500000,-3.000000", with %f's six
    // decimals.
    for (std::size_t k = 0; k < 4; ++k) t += CFormat("%f,%f\n", {a.cornerLon[k], a.cornerLat[k]});
    for (double v : a.solarZenith) t += CFormat("%f\n", {v});
    t += CFormat("%f\n", {a.tilt});
    for (double v : a.sensorZenith) t += CFormat("%f\n", {v});
    t += CFormat("%d\n", {a.rows});
    t += CFormat("%d\n", {a.columns});
    t += "2,3\n";
    t += "1\n";
    t += CFormat("%s\n", {a.windFileName});
    t += CFormat("%d\n", {a.day});
    return t;
}

namespace {

// A scanf-like cursor over one line: numbers after optional blanks, literal commas.
class LineScanner {
public:
    explicit LineScanner(std::string_view line) : m_text(line) {}

    // A leading '+' is stepped over because from_chars does not accept it. On failure the position
    // is left unchanged.
    bool Real(double& out) {
        SkipBlanks();
        std::size_t at = m_at;
        if (at < m_text.size() && m_text[at] == '+') ++at;
        const auto [end, ec] = std::from_chars(m_text.data() + at, m_text.data() + m_text.size(), out);
        if (ec != std::errc()) return false;
        m_at = std::size_t(end - m_text.data());
        return true;
    }
    bool Int(std::int32_t& out) {
        SkipBlanks();
        std::size_t at = m_at;
        if (at < m_text.size() && m_text[at] == '+') ++at;
        const auto [end, ec] = std::from_chars(m_text.data() + at, m_text.data() + m_text.size(), out);
        if (ec != std::errc()) return false;
        m_at = std::size_t(end - m_text.data());
        return true;
    }
    // Comma does not skip blanks first, so "1.0 ,2.0" is refused while "1.0, 2.0" passes, because
    // Real skips the blank before 2.0.
    bool Comma() {
        if (m_at >= m_text.size() || m_text[m_at] != ',') return false;
        ++m_at;
        return true;
    }
    // Takes the next run of non-blank characters; anything after it on the line is ignored.
    bool Word(std::string& out) {
        SkipBlanks();
        std::size_t end = m_at;
        while (end < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[end]))) ++end;
        if (end == m_at) return false;
        out.assign(m_text.substr(m_at, end - m_at));
        m_at = end;
        return true;
    }

private:
    void SkipBlanks() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    }
    std::string_view m_text;
    std::size_t m_at = 0;
};

// A trailing "\r" is cut from each line, and a final newline adds no empty line, so "a\r\nb\n"
// gives "a" and "b". Empty lines in the middle are kept so that line numbers stay right.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// A refusal carries no file and a message of the form "line N what".
AncillaryParse Refuse(int line, const std::string& what) {
    return AncillaryParse{std::nullopt, "line " + std::to_string(line) + " " + what};
}

// The caller guarantees at least 17 lines. scanner(n) reads 1-based line n, and fields are filled
// in place; on refusal the partly filled record is dropped by the caller.
bool ReadLines(const std::vector<std::string_view>& lines, OceanAncillaryFile& a, AncillaryParse& refusal) {
    const auto scanner = [&](int line) { return LineScanner(lines[std::size_t(line - 1)]); };
    for (int k = 0; k < 4; ++k) {
        LineScanner s = scanner(k + 1);
        if (!s.Real(a.cornerLon[std::size_t(k)]) || !s.Comma() || !s.Real(a.cornerLat[std::size_t(k)]))
            return refusal = Refuse(k + 1, "holds no longitude,latitude"), false;
    }
    double* reals[] = {&a.solarZenith[0], &a.solarZenith[1], &a.solarZenith[2], &a.solarZenith[3],
                       &a.tilt,           &a.sensorZenith[0], &a.sensorZenith[1]};
    for (int k = 0; k < 7; ++k)
        if (!scanner(k + 5).Real(*reals[k])) return refusal = Refuse(k + 5, "holds no angle"), false;
    if (!scanner(12).Int(a.rows) || a.rows < 1) return refusal = Refuse(12, "holds no number of rows"), false;
    if (!scanner(13).Int(a.columns) || a.columns < 1)
        return refusal = Refuse(13, "holds no number of columns"), false;
    LineScanner range = scanner(14);
    // Only 1,2, 1,3 and 2,3 pass: first at least 1, last at most 3, first below last.
    if (!range.Int(a.regressionFirst) || !range.Comma() || !range.Int(a.regressionLast) || a.regressionFirst < 1 ||
        a.regressionLast > 3 || a.regressionFirst >= a.regressionLast)
        return refusal = Refuse(14, "holds no regression range within 1,3"), false;
    if (!scanner(15).Int(a.logarithmFlag)) return refusal = Refuse(15, "holds no logarithm flag"), false;
    if (!scanner(16).Word(a.windFileName) || !IsWindFileName(a.windFileName))
        return refusal = Refuse(16, "holds no wind-speed file name (wsp and at most three small letters)"), false;
    if (!scanner(17).Int(a.day)) return refusal = Refuse(17, "holds no day"), false;
    return true;
}

}  // namespace

AncillaryParse ParseAncillaryFile(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < 17) return Refuse(int(lines.size()) + 1, "is missing");
    OceanAncillaryFile a;
    AncillaryParse result;
    // On refusal, result already holds the message and an empty file.
    if (!ReadLines(lines, a, result)) return result;
    result.file = a;
    return result;
}

// The name is 3 to 6 characters: "wsp" and "wspab" pass, while "wspABC" and "wspabcd" fail.
bool IsWindFileName(std::string_view name) {
    if (name.size() < 3 || name.size() > 6 || name.substr(0, 3) != "wsp") return false;
    return std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::string FindAncillaryFile(const std::string& imagePath) {
    // "scene.img" becomes "scene.INP".
    const fs::path wanted = fs::path(imagePath).replace_extension(".INP");
    std::error_code ec;
    for (const char* extension : {".INP", ".inp"}) {
        const fs::path exact = fs::path(wanted).replace_extension(extension);
        if (fs::is_regular_file(exact, ec)) return exact.string();
    }
    // A bare file name is searched for in the current directory.
    const fs::path folder = wanted.has_parent_path() ? wanted.parent_path() : fs::path(".");
    std::vector<std::string> found;
    // Any error opening or stepping the directory ends the scan quietly with what was found so
    // far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (SameIgnoringCase(it->path().filename().string(), wanted.filename().string()) &&
            it->is_regular_file(ec))
            found.push_back(it->path().string());
    // With no match, the name that was looked for is returned even though no such file exists.
    if (found.empty()) return wanted.string();
    // Sorting makes the pick repeatable when several case variants exist, such as "scene.Inp" and
    // "scene.inp".
    std::sort(found.begin(), found.end());
    return found.front();
}

}  // namespace oceancolour
