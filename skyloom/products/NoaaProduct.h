#pragma once
// The weather-satellite scene's own rules: its 10-bit samples as display bytes and the
// name of its converted GeoTIFF.
#include <cstdint>
#include <string>

namespace products {

// Samples are 10-bit values in 16-bit words.
constexpr int kNoaaBits = 10;
// Bytes before the top-border records of either file layout: the 6120-byte descriptor
// and 90 bytes after it. Every reader of the scene's files starts its pixels here.
constexpr int kNoaaImageryHeader = 6210;
// Band files "imagery1.avh" to "imagery5.avh".
constexpr int kNoaaBandFiles = 5;

// Scale of the one-file display (255) and of the band-file display (256).
constexpr int kNoaaOneFileScale = 255;
constexpr int kNoaaBandFileScale = 256;

// trunc(sample x scale / 2^10), held at 255: a sample above the 10-bit range shows
// as white instead of wrapping round to its low 8 bits.
std::uint8_t NoaaDisplayByte(std::uint16_t sample, int scale);

// The file name's extension becomes ".tif"; a name without one gets ".tif". Dots in
// folder names and a leading dot of the name itself do not count.
std::string NoaaOutputPath(const std::string& chosen);

}  // namespace products
