/*
 * Holds the 256-entry red, green and blue levels of a colour table. It also gives the colour shown
 * for an entry, the value classes of a display range and two text formats. FormatLines writes each
 * format line by line, and a small scanf-like Scanner reads it back. The dash-separated format is
 * read entry by entry with values carried over, and the space-separated one is read all or
 * nothing.
 */
#include "ColourTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace colour {

ColourTable ColourTable::Grey() {
    ColourTable t;
    for (auto& channel : t.level)
        for (int i = 0; i < kEntries; ++i) channel[std::size_t(i)] = i;
    return t;
}

ColourTable ColourTable::FromColours(const platform::COLORREF* colours) {
    ColourTable t;
    for (int i = 0; i < kEntries; ++i) {
        t.level[0][std::size_t(i)] = int(platform::GetRValue(colours[i]));
        t.level[1][std::size_t(i)] = int(platform::GetGValue(colours[i]));
        t.level[2][std::size_t(i)] = int(platform::GetBValue(colours[i]));
    }
    return t;
}

int ShownLevel(int entry) { return std::clamp(entry, 0, 255); }

platform::COLORREF CellColour(int red, int green, int blue) {
    // Pure black is shown as (1, 1, 1). Every other colour has each channel clamped to 0..255, so
    // 300 shows as 255 and -4 as 0.
    if (red == 0 && green == 0 && blue == 0) return platform::RGB(1, 1, 1);
    return platform::RGB(unsigned(ShownLevel(red)), unsigned(ShownLevel(green)), unsigned(ShownLevel(blue)));
}

platform::COLORREF CellColour(const ColourTable& table, int entry) {
    const auto i = std::size_t(entry);
    return CellColour(table.level[0][i], table.level[1][i], table.level[2][i]);
}

namespace {

std::string FormatLines(const ColourTable& table, const char* format) {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < kEntries; ++i) {
        const int n = std::snprintf(line, sizeof line, format, table.level[0][i], table.level[1][i], table.level[2][i]);
        // A negative snprintf result appends nothing.
        text.append(line, std::size_t(std::max(n, 0)));
    }
    return text;
}

// A "%d" conversion over a text: white space skipped, then a sign and digits. The
// position stays where the conversion failed, as a scanf leaves its stream.
class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}
    bool Integer(long long& value) {
        std::size_t p = m_pos;
        while (p < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[p]))) ++p;
        // White space is consumed even when no number follows. A sign is not consumed on failure,
        // so the next call sees it again.
        m_pos = p;
        bool negative = false;
        if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-')) negative = m_text[p++] == '-';
        if (p >= m_text.size() || !std::isdigit(static_cast<unsigned char>(m_text[p]))) return false;
        long long v = 0;
        for (; p < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[p])); ++p)
            v = std::min<long long>(v * 10 + (m_text[p] - '0'), std::numeric_limits<int>::max());
        m_pos = p;
        value = negative ? -v : v;
        return true;
    }
    bool Literal(char c) {
        if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

}  // namespace

std::string FormatCmt(const ColourTable& table) { return FormatLines(table, "%3d-%3d-%3d\n"); }

int ParseCmt(std::string_view text, ColourTable& table) {
    Scanner in(text);
    std::array<long long, 3> last{};
    // last and seen persist across entries, so a channel that fails in one entry takes the last
    // value read for it. "1-2-3\n4-5" sets entry 0 to 1-2-3 and entry 1 to 4-5-3. Every later
    // entry is also 4-5-3, and the call returns 1.
    std::array<bool, 3> seen{};
    int complete = 0;
    for (std::size_t i = 0; i < kEntries; ++i) {
        int got = 0;
        for (int c = 0; c < 3; ++c) {
            // The pattern stops at the first failure; later conversions are not tried.
            if (got == c && (c == 0 || in.Literal('-')) && in.Integer(last[std::size_t(c)])) {
                seen[std::size_t(c)] = true;
                ++got;
            }
        }
        if (got == 3) ++complete;
        for (std::size_t c = 0; c < 3; ++c)
            if (seen[c])
                table.level[c][i] = int(std::clamp<long long>(last[c], std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
    }
    return complete;
}

std::string FormatRampLut(const ColourTable& table) { return FormatLines(table, "%d %d %d\n"); }

bool ParseRampLut(std::string_view text, ColourTable& table) {
    Scanner in(text);
    ColourTable read;
    for (std::size_t i = 0; i < kEntries; ++i)
        for (std::size_t c = 0; c < 3; ++c) {
            long long v = 0;
            // A missing or non-numeric value returns false with the table untouched, and text
            // after the 768th number is ignored.
            if (!in.Integer(v)) return false;
            read.level[c][i] = int(v);
        }
    table = read;
    return true;
}

std::pair<double, double> ClassBounds(double min, double max, int i) {
    // The width is one 256th of the range.
    const double width = (max - min) / kEntries;
    return {min + i * width, min + (i + 1) * width};
}

int ClassOfValue(double value, double min, double max) {
    // A value below min, or NaN, gives class 0. A value above max gives 255, and an empty or
    // inverted range gives 0.
    if (!(value >= min)) return 0;
    if (value > max) return kEntries - 1;
    if (!(max > min)) return 0;
    // With min 0 and max 256, 10.5 gives 10, and a value equal to max gives 256, clamped to 255.
    const double k = std::floor((value - min) * kEntries / (max - min));
    return int(std::clamp(k, 0.0, double(kEntries - 1)));
}

}  // namespace colour
