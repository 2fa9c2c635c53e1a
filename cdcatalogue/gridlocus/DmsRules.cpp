#include "DmsRules.h"

#include "GridlocusRules.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace gridlocus {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// sign? (digits [. digits?] | . digits) ([eE] sign? digits)?
bool isNumberText(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int mantissa = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++mantissa;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++mantissa;
    }
    if (mantissa == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        int exponent = 0;
        while (i < t.size() && isDigit(t[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == t.size();
}

bool inRange(double value, double low, double high) {
    const double r = roundHalfEven(value);
    return r >= low && r <= high;
}

}  // namespace

std::optional<double> parseNumeric(std::string_view text) {
    std::string_view t = trimmed(text);
    if (!isNumberText(t)) return std::nullopt;
    const bool negative = t.front() == '-';
    if (t.front() == '+' || t.front() == '-') t.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Overflow or underflow: tell them apart by the exponent's sign.
        const auto e = t.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

DmsCheck checkDms(std::string_view degrees, std::string_view minutes, std::string_view seconds) {
    const auto d = parseNumeric(degrees);
    if (!d) return {false, DmsBox::Degrees};
    const auto m = parseNumeric(minutes);
    if (!m) return {false, DmsBox::Minutes};
    const auto s = parseNumeric(seconds);
    if (!s) return {false, DmsBox::Seconds};
    if (!inRange(*s, 0, 60)) return {false, DmsBox::Seconds};
    if (!inRange(*m, 0, 60)) return {false, DmsBox::Minutes};
    // South and west keep their minus: the size of the degrees is what is checked.
    if (!inRange(std::fabs(*d), 0, 90)) return {false, DmsBox::Degrees};
    return {true, std::nullopt};
}

double dmsToDecimal(double degrees, double minutes, double seconds) {
    // Minutes and seconds add to the size of a negative angle ("-0" included).
    const double size = std::fabs(degrees) + minutes / 60 + seconds / 3600;
    const double value = std::signbit(degrees) ? -size : size;
    // Hundredths through their 15-digit decimal text, so that 1.005 counts as the
    // half it is written as rather than the binary value just below it.
    double hundredths = value * 100;
    const std::string text = decimalText(hundredths);
    std::from_chars(text.data(), text.data() + text.size(), hundredths);
    const double rounded = std::round(hundredths) / 100;
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

std::string resultText(double value) {
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    const auto point = text.find('.');
    if (point != std::string::npos && text.size() > point + 3) text.resize(point + 3);
    return text;
}

}  // namespace gridlocus
