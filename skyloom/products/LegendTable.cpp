/*
 * Turns the ocean-colour legend's two text files into rows, finds their paths, formats a legend
 * row and maps a click to a row. ParseStandardLut and ParseLegendValues share parseLines, which
 * cuts the text at each '\n' and gives every line to a lambda reading numbers through a fresh
 * LineNumbers cursor. The table ends at the limit, at the end of the text or at the first line
 * that fails.
 */
#include "LegendTable.h"

#include "skyloom/products/ProductFiles.h"

#include <charconv>
#include <cstdio>

namespace products {

namespace {

// Reads whitespace-separated numbers from the front of a line.
class LineNumbers {
public:
    explicit LineNumbers(std::string_view line) : m_p(line.data()), m_end(line.data() + line.size()) {}
    template <class T>
    bool Next(T& value) {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r')) ++m_p;
        // std::from_chars rejects a leading '+', so it is stepped over here; a '-' is left for
        // from_chars to read.
        if (m_p < m_end && *m_p == '+') ++m_p;
        auto result = std::from_chars(m_p, m_end, value);
        if (result.ec != std::errc()) return false;
        m_p = result.ptr;
        return true;
    }

private:
    const char* m_p;
    const char* m_end;
};

template <class Row, class Parse>
std::vector<Row> parseLines(std::string_view text, std::size_t limit, Parse parse) {
    std::vector<Row> rows;
    // A limit of 0 gives no rows; an empty line, or one holding only a carriage return, stops the
    // table.
    while (!text.empty() && rows.size() < limit) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        Row row;
        if (!parse(LineNumbers(line), row)) break;
        rows.push_back(row);
        // A last line without '\n' is still parsed before the loop ends.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return rows;
}

}  // namespace

std::vector<LegendColour> ParseStandardLut(std::string_view text, std::size_t limit) {
    return parseLines<LegendColour>(text, limit, [](LineNumbers n, LegendColour& c) {
        return n.Next(c.red) && n.Next(c.green) && n.Next(c.blue);
    });
}

std::vector<LegendValue> ParseLegendValues(std::string_view text, std::size_t limit) {
    return parseLines<LegendValue>(text, limit, [](LineNumbers n, LegendValue& v) {
        return n.Next(v.classNumber) && n.Next(v.frequency) && n.Next(v.value);
    });
}

std::optional<std::string> ReadLegendFile(const std::string& path) {
    auto bytes = ReadFileBytes(path, 0, kLegendFileBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string StandardLutPath(const char* tqmdp, const std::string& programDir) {
    const std::string name = "program files/standardlut.sys";
    if (tqmdp && *tqmdp) return JoinPath(tqmdp, name);
    return JoinPath(ProductFolder(programDir), name);
}

std::string LegendValuePath(const std::string& documentTitle) {
    // "scene.tqm" gives "scene.wdg"; a title under four characters gives just ".wdg".
    const std::size_t keep = documentTitle.size() >= 4 ? documentTitle.size() - 4 : 0;
    return documentTitle.substr(0, keep) + ".wdg";
}

std::string FormatLegendRow(double value, int frequency) {
    char number[64];
    // to_chars ignores the locale; 3.5 becomes "3.500000".
    auto result = std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, 6);
    char count[32];
    std::snprintf(count, sizeof count, "%3d", frequency);
    return std::string(number, result.ptr) + "       " + count;
}

int LegendRowAt(int x, int y, int rowsDrawn) {
    // Division truncates toward zero, so y = 75 picks row 2, every y from 11 to 49 picks row 0,
    // and y = 10 gives -1.
    const int row = (y - kLegendFirstRowY) / kLegendRowHeight;
    if (y > 0 && row >= 0 && row < rowsDrawn && x < kLegendSwatchWidth) return row;
    return -1;
}

}  // namespace products
