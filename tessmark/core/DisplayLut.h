#pragma once
// The program's display look-up tables as files: ".lut" text of 256 lines "%d %d %d"
// (red, green, blue of input level v), read with either line end, and the ramp the
// LUT dialog builds from its six sliders into "Tessmark.lut".
#include "tessmark/core/TessmarkState.h"

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>

namespace tessmark {

// Red, green and blue tables; entry v is the level shown for stored level v.
using DisplayLut = std::array<std::array<std::uint8_t, 256>, 3>;
// The state's tables, and setting them.
DisplayLut LutOf(const TessmarkState& state);
void SetLut(TessmarkState& state, const DisplayLut& lut);

inline constexpr const char* kTessmarkLutName = "Tessmark.lut";
namespace msg {
inline constexpr const char* kLutLoadError = "Error Loading Lut";
inline constexpr const char* kLutCreateError = "Error in creating \"lutfile\". Aborting..";
}  // namespace msg

// Why a table cannot be used: the line (1 on) where reading stopped and what is wrong.
struct LutProblem {
    int line = 1;
    std::string why;
};
// Reads up to 256 records of three integers separated by any white space, storing
// each value's low 8 bits; a file that ends after a whole record repeats its last
// record to level 255. Anything but an integer, a record cut short or a file without
// a record is a problem, and the tables are then left as they were.
std::optional<LutProblem> ReadDisplayLut(std::istream& in, DisplayLut& lut);
// Reads a ".lut" file; false, tables unchanged, when it cannot be opened or read
// (with the reason in `problem` when given).
bool LoadDisplayLut(const std::string& path, DisplayLut& lut, LutProblem* problem = nullptr);
// Mount Lut: reads the file into the state's tables, or shows "Error Loading Lut"
// with the file, the line and what is wrong there, leaving the tables as they were.
bool MountLut(TessmarkState& state, const std::string& path);

// Per channel, from its initial level i and final level f: 0 below i, then
// (v - i) x 255 / (f - i) rounded, 255 from f on; a pure step at f when i >= f.
DisplayLut LutRamp(const std::array<int, 3>& initial, const std::array<int, 3>& final);
// The tables as "Tessmark.lut" holds them: lines ending in carriage return and line feed.
std::string FormatDisplayLut(const DisplayLut& lut);
// Writes the tables anew in that form; false when the file cannot be written.
bool WriteDisplayLut(const std::string& path, const DisplayLut& lut);
// "Tessmark.lut" in the state's working folder.
std::string TessmarkLutPath(const TessmarkState& state);

}  // namespace tessmark
