/*
 * Converts fixed-position record fields to numbers or text. Every Field* call cuts its bytes with
 * SliceBytes, which yields empty when the shifted slice leaves the record, and the parsers turn
 * empty or non-numeric text into 0, so a short record gives zeros instead of an error.
 */
#include "ProductFields.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace products {

namespace {

std::string_view skipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view SliceBytes(std::span<const char> record, FieldSlice field, int shift) {
    // Computed in long long so offset, shift and width cannot overflow int; a negative start or a
    // zero width gives empty.
    long long start = static_cast<long long>(field.offset) + shift;
    if (start < 0 || field.width <= 0) return {};
    if (start + field.width > static_cast<long long>(record.size())) return {};
    return std::string_view(record.data() + start, static_cast<std::size_t>(field.width));
}

std::int32_t ParseIntText(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    long long value = 0;
    // Holding the running value at 2^31 stops overflow on long digit runs while still letting
    // "-2147483648" reach the int32 minimum; "99999999999" ends as the int32 maximum.
    constexpr long long kLimit = 2147483648LL;
    for (char c : text) {
        // " 12.7" gives 12; a blank after the sign, as in "- 5", gives 0.
        if (!isDigit(c)) break;
        value = value * 10 + (c - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

double ParseRealText(std::string_view text) {
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Only digits or a point may start the number: no "inf", "nan" or hex forms.
    if (text.empty() || !(isDigit(text[0]) || text[0] == '.')) return 0.0;
    double value = 0.0;
    // Exponents are accepted ("1.5E3" gives 1500) and trailing text is ignored; a value out of
    // double range, such as "1e999", fails and gives 0.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                     std::chars_format::general);
    if (ec != std::errc() || !std::isfinite(value)) return 0.0;
    return negative ? -value : value;
}

std::int32_t FieldInt(std::span<const char> record, FieldSlice field, int shift) {
    return ParseIntText(SliceBytes(record, field, shift));
}

double FieldReal(std::span<const char> record, FieldSlice field, int shift) {
    return ParseRealText(SliceBytes(record, field, shift));
}

std::string FieldText(std::span<const char> record, FieldSlice field, int shift) {
    std::string_view bytes = SliceBytes(record, field, shift);
    auto nul = bytes.find('\0');
    if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
    return std::string(bytes);
}

}  // namespace products
