#pragma once
// Degrees, minutes and seconds to decimal degrees, as the converter window shows them.
#include <optional>
#include <string>
#include <string_view>

namespace gridlocus {

// A number as a user may type it: blanks around, a sign, digits with at most one
// decimal point, an exponent. Too large a number reads as infinity, which no range
// holds. Anything else: nothing.
std::optional<double> parseNumeric(std::string_view text);

enum class DmsBox { Degrees, Minutes, Seconds };

struct DmsCheck {
    bool ok = false;
    std::optional<DmsBox> reset;  // the box to set to "0" when not ok
};

// What the converter says when it refuses a box's text: the box's range and the text.
std::string dmsRefusal(DmsBox box, std::string_view text);

// First failure wins: a box that is not numeric (degrees, minutes, seconds); then
// seconds and minutes rounded (halves to even) outside 0..60; then degrees rounded
// outside -90..90 (a minus marks south or west).
DmsCheck checkDms(std::string_view degrees, std::string_view minutes, std::string_view seconds);

// degrees + minutes / 60 + seconds / 3600, brought to the decimals an extent box takes
// (kExtentDecimals, halves away from zero); with negative degrees (or "-0") the minutes
// and seconds add to the minus.
double dmsToDecimal(double degrees, double minutes, double seconds);

// The shortest decimal text, cut after the fifth digit behind the point; a whole value
// shows without a point ("12.5", "17.5125", "91.01667", "3").
std::string resultText(double value);

}  // namespace gridlocus
