#include "DmsRules.h"

#include "GridlocusRules.h"

#include <algorithm>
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

std::string dmsRefusal(DmsBox box, std::string_view text) {
    const char* rule = box == DmsBox::Degrees  ? "Degrees must be a number from -90 to 90"
                       : box == DmsBox::Minutes ? "Minutes must be a number from 0 to 60"
                                                : "Seconds must be a number from 0 to 60";
    return std::string(rule) + ": \"" + std::string(text) + "\" is refused.";
}

double dmsToDecimal(double degrees, double minutes, double seconds) {
    // Minutes and seconds add to the size of a negative angle ("-0" included).
    const double size = std::fabs(degrees) + minutes / 60 + seconds / 3600;
    const double value = std::signbit(degrees) ? -size : size;
    // Scaled through the 15-digit decimal text, so that 1.000005 counts as the half it
    // is written as rather than the binary value just below it.
    const double scale = std::pow(10.0, kExtentDecimals);
    double scaled = value * scale;
    const std::string text = decimalText(scaled);
    std::from_chars(text.data(), text.data() + text.size(), scaled);
    const double rounded = std::round(scaled) / scale;
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

std::string resultText(double value) {
    // Fixed notation, never an exponent ("0.00001", not "1e-05"), with digits to spare
    // behind the point, which are then cut, and the zeros the cut leaves dropped.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    if (result.ec != std::errc()) return std::to_string(value);
    std::string text(buffer, result.ptr);
    const auto point = text.find('.');
    if (point == std::string::npos) return text;
    text.resize(std::min(text.size(), point + 1 + kExtentDecimals));
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace gridlocus
