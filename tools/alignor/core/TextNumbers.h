#pragma once
// Numbers in the texts Alignor reads and shows (GCP tables, mosaic polygons, the
// grid's edits), always in the C locale whatever the user's: a decimal point, never
// a comma.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace alignor {

// A whole token as a finite number (a leading '+' allowed); nothing otherwise.
std::optional<double> ParseReal(std::string_view token);
// A whole token as an integer of 32 bits; nothing otherwise.
std::optional<std::int32_t> ParseInteger(std::string_view token);
// The number that begins the text after any blanks, as atof reads it: 0 when none.
double LeadingReal(std::string_view text);

// printf's "%.<decimals>lf".
std::string FormatFixed(double value, int decimals);

// Blank-separated words (blanks, tabs and carriage returns separate).
std::vector<std::string_view> SplitWords(std::string_view line);
// Lines of a text; a carriage return before the newline belongs to no line.
std::vector<std::string_view> SplitLines(std::string_view text);

// Toward zero, as a C cast does, but NaN gives 0 and values beyond int saturate.
int TruncateToInt(double value);

}  // namespace alignor
