#pragma once
// Packed degree texts of the catalogue database's sheet tables: two degree digits,
// then minutes and seconds at places fixed by the text's length. Form2 and the
// coverage window each have their own table of places.
#include <optional>
#include <string_view>

namespace orbdisc {

// Form2's reading (DMS_DD1): length 8 or 7: minutes 4-5, seconds 6-7; length 6:
// minutes 4, seconds 6.
std::optional<double> DMS_DD1(std::string_view text);
// The coverage window's reading (DMS_DD): length 6: minutes 4, seconds 6; 7: minutes
// 4-5, seconds 7; 11: minutes 4-5, seconds 7-10; 12: minutes 4-5, seconds 7-11.
std::optional<double> DMS_DD(std::string_view text);

// Both: minutes and seconds rounded to whole numbers (halves to even); the value is
// the degree digits, a point and the first four decimals of seconds / 3600 +
// minutes / 60, or the degree digits with two zero decimals when that is 0. A text of
// any other length is 0. Nothing when the degrees, minutes or seconds read are not
// numbers, or minutes or seconds are negative.

}  // namespace orbdisc
