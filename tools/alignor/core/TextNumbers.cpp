/*
 * Parses and formats numbers with std::from_chars and std::to_chars, which ignore the locale, and
 * splits text into words and lines returned as string_views into the caller's text, so that text
 * must outlive them. Every parser first drops one leading plus sign; the whole-token parsers then
 * reject trailing characters, while LeadingReal reads only the prefix.
 */
#include "tools/alignor/core/TextNumbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace alignor {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// from_chars refuses a leading '+', which scanf accepts.
std::string_view WithoutPlus(std::string_view s) {
    // Only a single '+' followed by a non-sign is removed: "+5" becomes "5", while "++5", "+-5"
    // and a lone "+" are kept and then fail to parse.
    if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

}  // namespace

std::optional<double> ParseReal(std::string_view token) {
    token = WithoutPlus(token);
    double value = 0.0;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    // The ptr check rejects trailing text such as "1.5x"; isfinite refuses spelled-out infinity
    // and NaN.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseInteger(std::string_view token) {
    token = WithoutPlus(token);
    std::int32_t value = 0;
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

double LeadingReal(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    text = WithoutPlus(text);
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text is ignored, so "3.5 m" gives 3.5; no digits or an out-of-range value gives 0.
    if (ec != std::errc() || !std::isfinite(value)) return 0.0;
    return value;
}

std::string FormatFixed(double value, int decimals) {
    char buf[400];
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // Too little room, as with a huge value and many decimals, yields an empty string.
    if (ec != std::errc()) return {};
    return std::string(buf, ptr);
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        // Only non-empty runs are kept, so repeated or edge blanks produce no empty words.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // "a\n\nb" gives "a", "", "b"; a final newline adds no empty line because the loop stops
        // on empty text.
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // Comparing as doubles first avoids an undefined out-of-range cast: 3e9 gives INT_MAX.
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace alignor
