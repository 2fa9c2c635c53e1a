/*
 * Scales 10-bit NOAA samples to display bytes and names the converted GeoTIFF.
 */
#include "NoaaProduct.h"

#include <algorithm>

namespace products {

std::uint8_t NoaaDisplayByte(std::uint16_t sample, int scale) {
    // Sample 1023 gives 254 at scale 255 and 255 at scale 256; 2000 at scale 256 gives 500, held
    // at 255.
    const std::uint32_t level = static_cast<std::uint32_t>(sample) * static_cast<std::uint32_t>(scale) >> kNoaaBits;
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(level, 255));
}

std::string NoaaOutputPath(const std::string& chosen) {
    const std::size_t slash = chosen.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = chosen.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart) return chosen.substr(0, dot) + ".tif";
    return chosen + ".tif";
}

}  // namespace products
