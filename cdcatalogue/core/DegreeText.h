#pragma once
// Decimal degrees as the CD windows show them: the numeric pattern "###.##" and the
// degree-minute-second text of DD2DMS. Both work on text, since they are handed the
// fields of the leader file as they stand.
#include <optional>
#include <string>
#include <string_view>

namespace cdcatalogue {

// A text that as a whole reads as a number: blanks around it, a sign, digits with at
// most one decimal point, an exponent. A lone point (what "###.##" makes of zero)
// reads as 0. Nothing for anything else, and for a number beyond double range.
std::optional<double> numericValue(std::string_view text);

// The longest leading part of the text that reads as a number, blanks ahead of it
// skipped; 0 when there is none.
double leadingNumber(std::string_view text);

// "###.##": rounded to two decimals, halves away from zero (taken on the value's
// 15-digit decimal form, so that 1.005 counts as the half it is written as); trailing
// zeros of the fraction dropped; no leading zero; the point always written. 12.5 ->
// "12.5", 12 -> "12.", 0.25 -> ".25", 0 -> ".". Text that is not a number comes back
// unchanged.
std::string formatDegrees(std::string_view text);

// The value in hundredths as "###.##" and "##.00" round it (halves away from zero on
// the 15-digit decimal form), with its sign; nothing when not finite or beyond 1e15.
std::optional<long long> hundredthsOf(double value);

// "##.00": rounded to two decimals as above, both decimals always written, no leading
// zero: 21 -> "21.00", 0.5 -> ".50", 0 -> ".00". Nothing for an infinite or NaN value.
std::optional<std::string> formatHundredths(double value);

// Degrees, minutes and seconds: "12d 30m 00s" for 12.5, a minute or second count of 0
// written "00", any other without leading zeros; the floors truncate, so 4.1 gives
// "4d 5m 59s". A negative value writes its sign once, then the degrees, minutes and
// seconds of its absolute value. Nothing when the text is not a number.
std::optional<std::string> DD2DMS(std::string_view text);

}  // namespace cdcatalogue
