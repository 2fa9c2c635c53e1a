/*
 * Builds the 768-entry 16-bit palette of a class image and sets it on an open TIFF as a palette
 * image; SetClassColourMap takes only a map of exactly that size.
 */
#include "ClassColours.h"

#include <tiffio.h>

namespace raster {

std::vector<std::uint16_t> ClassColourMap(const std::vector<ClassColour>& classes, platform::COLORREF unclassified) {
    // Every entry starts white, since 255 * 257 = 65535 is full scale in 16 bits; each channel
    // byte is scaled the same way, so 128 gives 32896.
    std::vector<std::uint16_t> map(3 * 256, 255 * 257);
    auto set = [&map](std::uint32_t value, platform::COLORREF c) {
        map[value] = std::uint16_t(platform::GetRValue(c) * 257);
        map[256 + value] = std::uint16_t(platform::GetGValue(c) * 257);
        map[512 + value] = std::uint16_t(platform::GetBValue(c) * 257);
    };
    set(0, unclassified);
    for (const ClassColour& c : classes)
        if (c.value <= 255) set(c.value, c.colour);
    return map;
}

bool SetClassColourMap(TIFF* tif, const std::vector<std::uint16_t>& map) {
    if (!tif || map.size() != 3 * 256) return false;
    return TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE) &&
           TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + 256, map.data() + 512);
}

}  // namespace raster
