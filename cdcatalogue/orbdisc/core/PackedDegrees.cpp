/*
 * Turns a packed degree text into decimal degrees by building text: the two leading degree digits,
 * a point, and four decimals of the minutes and seconds taken as a fraction of a degree. The
 * caller's table, picked by the text's exact length, gives where the minutes and seconds lie;
 * DMS_DD1 and DMS_DD differ only in that table.
 */
#include "PackedDegrees.h"

#include "cdcatalogue/core/DegreeText.h"
#include "cdcatalogue/core/HeaderFields.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>

namespace orbdisc {

namespace {

using cdcatalogue::FixedField;

struct Places {
    std::size_t length;
    FixedField minutes, seconds;
};

constexpr FixedField kDegrees{1, 2};

constexpr Places kForm2Places[] = {
    {8, {4, 5}, {6, 7}},
    {7, {4, 5}, {6, 7}},
    {6, {4, 4}, {6, 6}},
};

constexpr Places kCoveragePlaces[] = {
    {6, {4, 4}, {6, 6}},
    {7, {4, 5}, {7, 7}},
    {11, {4, 5}, {7, 10}},
    {12, {4, 5}, {7, 11}},
};

// A whole count of minutes or seconds: the text's number rounded half to even.
std::optional<double> wholeCount(std::string_view text, FixedField at) {
    const auto value = cdcatalogue::numericValue(*cdcatalogue::fieldBytes(text, at));
    if (!value || *value < 0) return std::nullopt;
    return std::nearbyint(*value);  // the default rounding: halves to even
}

// The first four decimals of f as its 15-digit decimal form writes them.
std::string fourDecimals(double f) {
    // The digits are cut, not rounded: 40 minutes give 0.666666666666667 and so 6666. Only digits
    // after the point are taken, padded with zeros to four.
    char text[400];
    std::snprintf(text, sizeof text, "%.15g", f);
    // Fixed notation replaces an exponent form, so the digits after the point are still there to
    // take.
    if (std::string_view(text).find_first_of("eE") != std::string_view::npos)
        std::snprintf(text, sizeof text, "%.20f", f);
    const std::string_view written(text);
    const auto point = written.find('.');
    std::string decimals(point == std::string_view::npos ? std::string_view() : written.substr(point + 1, 4));
    decimals.resize(4, '0');
    return decimals;
}

std::optional<double> packedValue(std::string_view text, std::span<const Places> table) {
    const Places* places = nullptr;
    for (const Places& p : table)
        if (p.length == text.size()) places = &p;
    // A length missing from the table reads as 0, not as nothing. A matched length keeps every
    // field inside the text, so the dereferences below have bytes.
    if (!places) return 0.0;
    const auto minutes = wholeCount(text, places->minutes);
    const auto seconds = wholeCount(text, places->seconds);
    if (!minutes || !seconds) return std::nullopt;
    const std::string degrees(*cdcatalogue::fieldBytes(text, kDegrees));
    // For Form2's reading of "17 30 45" (length 8): minutes 30, seconds 45, f = 0.0125 + 0.5 =
    // 0.5125, value 17.5125.
    const double f = *seconds / 3600 + *minutes / 60;
    if (!std::isfinite(f)) return std::nullopt;
    return cdcatalogue::numericValue(degrees + "." + (f == 0 ? std::string("00") : fourDecimals(f)));
}

}  // namespace

std::optional<double> DMS_DD1(std::string_view text) {
    return packedValue(text, kForm2Places);
}

std::optional<double> DMS_DD(std::string_view text) {
    return packedValue(text, kCoveragePlaces);
}

}  // namespace orbdisc
