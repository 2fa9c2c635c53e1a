/*
 * Reads and writes decimal degrees as text. numericValue and leadingNumber find a number with
 * numberLength and convert it with valueOf. The formatters round |value| to hundredths through a
 * 15-digit decimal form in roundedHundredths. hundredthsParts then splits the result into whole
 * and fraction digits, which formatDegrees and formatHundredths assemble differently. DD2DMS works
 * on the absolute value and writes the sign once.
 */
#include "DegreeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

namespace cdcatalogue {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Length of the longest leading part of the text of the form
// sign? (digits [. digits?] | . digits) ([eE] sign? digits)?; 0 when there is none.
std::size_t numberLength(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        std::size_t fraction = 0;
        while (i + 1 + fraction < t.size() && isDigit(t[i + 1 + fraction])) ++fraction;
        // A point is taken only when a digit stands on one side of it. In "5." the point is
        // consumed. In "." it is not, so the length is 0. "-.5e3" gives 5.
        if (digits + fraction > 0) i += 1 + fraction, digits += fraction;
    }
    if (digits == 0) return 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t start = j;
        while (j < t.size() && isDigit(t[j])) ++j;
        // An exponent is taken only with at least one digit, so "12e" gives length 2.
        if (j > start) i = j;
    }
    return i;
}

// The value of a text that numberLength accepts whole. Overflow gives an infinity,
// underflow 0.
double valueOf(std::string_view number) {
    const bool negative = number.front() == '-';
    // std::from_chars accepts no leading plus, so the sign is stripped and applied afterwards.
    if (number.front() == '+' || number.front() == '-') number.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // On out of range, from_chars leaves value untouched. A minus right after the exponent mark is
    // taken as underflow: "1e-400" gives 0 and "1e400" gives infinity.
    if (ec == std::errc::result_out_of_range) {
        const auto e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

std::string wholeText(double value) {
    char buffer[400];
    // "%.0f" writes the whole number in full. The buffer holds the 309 digits of the largest
    // double.
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
}

// Hundredths of |value|, rounded half away from zero on the 15-digit decimal form.
double roundedHundredths(double value) {
    double hundredths = std::fabs(value) * 100;
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", hundredths);
    // Passing through the 15-digit text turns 1.005*100, stored as 100.49999999999999, back into
    // 100.5, so it rounds to 101 and gives "1.01".
    hundredths = std::strtod(text, nullptr);
    return std::round(hundredths);
}

// Whole part (without a lone leading zero) and two-digit fraction of rounded hundredths.
std::pair<std::string, std::string> hundredthsParts(double hundredths) {
    std::string digits = wholeText(hundredths);
    // Padding to three digits keeps two fraction digits for small counts: 5 becomes "005", giving
    // whole "0" (then cleared) and fraction "05".
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - 2);
    if (whole == "0") whole.clear();
    return {whole, digits.substr(digits.size() - 2)};
}

std::string countText(double count) {
    return count == 0 ? std::string("00") : wholeText(count);
}

}  // namespace

std::optional<double> numericValue(std::string_view text) {
    const std::string_view t = trimmed(text);
    // A lone point is what formatDegrees writes for zero, so its own output reads back.
    if (t == ".") return 0.0;
    if (t.empty() || numberLength(t) != t.size()) return std::nullopt;
    const double value = valueOf(t);
    // An overflowing number such as "1e400" is refused here rather than returned as infinity.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

double leadingNumber(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    const std::size_t length = numberLength(text);
    return length == 0 ? 0.0 : valueOf(text.substr(0, length));
}

std::string formatDegrees(std::string_view text) {
    const auto value = numericValue(text);
    if (!value) return std::string(text);
    const double hundredths = roundedHundredths(*value);
    if (!std::isfinite(hundredths)) return std::string(text);
    // A value that rounds to zero prints "." with no sign, so -0.004 gives ".".
    if (hundredths == 0) return ".";

    auto [whole, fraction] = hundredthsParts(hundredths);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    std::string shown = *value < 0 ? "-" : "";
    shown += whole;
    shown += '.';
    shown += fraction;
    return shown;
}

std::optional<long long> hundredthsOf(double value) {
    const double scaled = std::fabs(value) * 100;
    // The 1e15 bound keeps the value inside 15 digits and inside long long.
    if (!std::isfinite(scaled) || scaled > 1e15) return std::nullopt;
    // Away from a half the 15-digit form rounds as the value itself does; it differs
    // from the value by far less than this margin.
    const double fraction = scaled - std::floor(scaled);
    // Only within 1e-6 of a half can the decimal-form rounding differ from std::round, so only
    // that case pays for the text round trip.
    const double hundredths = std::fabs(fraction - 0.5) > 1e-6 ? std::round(scaled) : roundedHundredths(value);
    const auto whole = static_cast<long long>(hundredths);
    return value < 0 ? -whole : whole;
}

std::optional<std::string> formatHundredths(double value) {
    const double hundredths = roundedHundredths(value);
    if (!std::isfinite(hundredths)) return std::nullopt;
    const auto [whole, fraction] = hundredthsParts(hundredths);
    // The sign is dropped when the value rounds to zero: -0.004 gives ".00".
    std::string shown = value < 0 && hundredths != 0 ? "-" : "";
    return shown + whole + "." + fraction;
}

std::optional<std::string> DD2DMS(std::string_view text) {
    const auto value = numericValue(text);
    if (!value) return std::nullopt;
    const double v = std::fabs(*value);
    const double degrees = std::floor(v);
    // p is the value in seconds. For 12.5, p is 45000, r is 1800, minutes are 30 and seconds 0,
    // giving "12d 30m 00s".
    const double p = 3600 * v;
    if (!std::isfinite(p)) return std::nullopt;
    std::string degreeText = *value < 0 ? "-" : "";
    degreeText += wholeText(degrees);
    // p is zero only for a zero value, which gives "0d 00m 00s".
    if (p == 0) return degreeText + "d 00m 00s";
    const double r = p - 3600 * degrees;
    const double minutes = std::floor(r / 60);
    const double seconds = std::floor(r - 60 * minutes);
    return degreeText + "d " + countText(minutes) + "m " + countText(seconds) + "s";
}

}  // namespace cdcatalogue
