#pragma once
// Natural colour from a four-band 8-bit image of green, red, near infrared and
// short-wave infrared samples: red, green and a synthetic blue, pixel by pixel.
#include <cstdint>
#include <string>

namespace platform {
class IProgress;
}

namespace colour {

// Pixel `column` of an input scanline of `samples` samples a pixel (G, R, N, S first)
// into the three samples at column x 3 of the output scanline. Outputs are truncated
// toward zero and held within 0..255.
void NaturalColorPixel(const std::uint8_t* input, std::uint8_t* output, int column, int samples);

inline constexpr const char* kMsgFourBands = "Four channels is a must: g r nir swir";
inline constexpr const char* kMsgBipChar = "Testing for bip & char data format only ";

// The three-band natural-colour GeoTIFF of the input at `output` (which may be the
// input itself: it is replaced only when the output is complete). False after a
// message when nothing was written.
bool ProcessNaturalColour(const std::string& input, const std::string& output, platform::IProgress* progress);

}  // namespace colour
