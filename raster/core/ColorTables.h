#pragma once
// The ready-made colour tables of the display: a 256-entry ramp (black, violet, blue,
// cyan, green, yellow, red) and a table of 130 named colours. The pseudo-colour
// commands of the document and the colour schemes of the vector layers share them.
#include "platform/core/Geometry.h"

#include <cstdint>

namespace raster {

constexpr int kRampCount = 256;
constexpr int kNamedCount = 130;

extern const std::uint8_t kRampColors[kRampCount][3];
extern const std::uint8_t kNamedColors[kNamedCount][3];

// Entry i of each table as a colour value; black outside the table.
platform::COLORREF RampColor(int i);
platform::COLORREF NamedColor(int i);
// A random colour: red, green and blue drawn in that order, each 0 .. 254.
platform::COLORREF RandomColor();

}  // namespace raster
