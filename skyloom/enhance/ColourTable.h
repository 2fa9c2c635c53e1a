#pragma once
// The 256-entry colour tables of the pseudo-colour table and the colour ramp: the
// ".cmt" text file, the ramp's LUT file, the colour a grid cell shows and the value
// classes of the ramp. Entries are kept as read; what is shown or applied is the
// entry held within 0..255.
#include "platform/core/Geometry.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace colour {

inline constexpr int kEntries = 256;

// Red, green and blue of entries 0..255.
struct ColourTable {
    std::array<std::array<int, kEntries>, 3> level{};

    static ColourTable Grey();
    // Packed colours of a colour set: red in the low byte, then green, then blue.
    static ColourTable FromColours(const platform::COLORREF* colours);
    bool operator==(const ColourTable&) const = default;
};

// The level an entry shows and applies as.
int ShownLevel(int entry);
// The colour of a grid cell: the shown levels, or (1, 1, 1) when all three entries are
// 0, so a black entry stays visible against the grid's black text.
platform::COLORREF CellColour(int red, int green, int blue);
platform::COLORREF CellColour(const ColourTable& table, int entry);

// ".cmt": 256 lines "%3d-%3d-%3d\n".
std::string FormatCmt(const ColourTable& table);
// Reads up to 256 entries "r-g-b" from the text into the table. A value that cannot be
// read takes the previous entry's value; nothing changes for entries before the first
// value read. Values are kept within a signed 16-bit level. Returns the entries read
// in full.
int ParseCmt(std::string_view text, ColourTable& table);

// The ramp's LUT file: 256 lines "%d %d %d\n".
std::string FormatRampLut(const ColourTable& table);
// The table of a LUT file, or false (table unchanged) when it holds fewer than 256
// complete lines.
bool ParseRampLut(std::string_view text, ColourTable& table);

// Lower and upper bound of value class i (0..255) of the range [min, max].
std::pair<double, double> ClassBounds(double min, double max, int i);
// The class of a value: 0 below the range, 255 above it.
int ClassOfValue(double value, double min, double max);

}  // namespace colour
