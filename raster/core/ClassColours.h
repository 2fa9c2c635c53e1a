#pragma once
// The colour map of an 8-bit class image, as the classifier and k-means write it: a
// TIFF palette of 256 entries in which every class value shows in its class's colour,
// the value 0 (no class) in a colour of its own and every other value white, so that
// any viewer shows the classes as the suite does.
#include "platform/core/Geometry.h"

#include <cstdint>
#include <vector>

typedef struct tiff TIFF;

namespace raster {

struct ClassColour {
    std::uint32_t value = 0;          // class value; beyond 255 it has no entry
    platform::COLORREF colour = 0;
};

// Red, green and blue runs of 256 entries of 16 bits, as TIFF's ColorMap holds them;
// a later class of the same value wins.
std::vector<std::uint16_t> ClassColourMap(const std::vector<ClassColour>& classes, platform::COLORREF unclassified);

// Makes a file open for writing a palette image with the map; before the first row.
bool SetClassColourMap(TIFF* tif, const std::vector<std::uint16_t>& map);

}  // namespace raster
