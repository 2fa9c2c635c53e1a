#include "tessmark/core/DisplayLut.h"

#include "platform/core/Messages.h"
#include "raster/core/RegularFile.h"
#include "skyloom/enhance/LutFile.h"
#include "tessmark/core/RectifyFiles.h"

#include <fstream>

namespace tessmark {

void ReadDisplayLut(std::istream& in, DisplayLut& lut) {
    long long last[3] = {0, 0, 0};
    bool reading = true;
    for (int v = 0; v < 256; ++v)
        for (int c = 0; c < 3; ++c) {
            long long value = 0;
            // Once a read fails, every later one fails the same way.
            reading = reading && stretch::ReadLutInteger(in, value);
            if (reading) last[c] = value;
            lut[std::size_t(c)][std::size_t(v)] = static_cast<std::uint8_t>(last[c] & 0xFF);
        }
}

bool LoadDisplayLut(const std::string& path, DisplayLut& lut) {
    if (!raster::IsRegularFile(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    ReadDisplayLut(in, lut);
    return true;
}

DisplayLut LutOf(const TessmarkState& state) { return {state.lutRed, state.lutGreen, state.lutBlue}; }

void SetLut(TessmarkState& state, const DisplayLut& lut) {
    state.lutRed = lut[0];
    state.lutGreen = lut[1];
    state.lutBlue = lut[2];
}

bool MountLut(TessmarkState& state, const std::string& path) {
    DisplayLut lut = LutOf(state);
    if (LoadDisplayLut(path, lut)) {
        SetLut(state, lut);
        return true;
    }
    platform::MessageBox(msg::kLutLoadError, kAppTitle);
    return false;
}

DisplayLut LutRamp(const std::array<int, 3>& initial, const std::array<int, 3>& final) {
    DisplayLut lut{};
    for (std::size_t c = 0; c < 3; ++c) {
        const int i = initial[c], f = final[c];
        for (int v = 0; v < 256; ++v) {
            int level = v < f ? 0 : 255;
            if (v >= i && v < f) level = static_cast<int>((v - i) * 255.0 / (f - i) + 0.5);
            lut[c][std::size_t(v)] = static_cast<std::uint8_t>(level);
        }
    }
    return lut;
}

std::string FormatDisplayLut(const DisplayLut& lut) {
    std::string text;
    for (std::size_t v = 0; v < 256; ++v)
        text += std::to_string(lut[0][v]) + ' ' + std::to_string(lut[1][v]) + ' ' + std::to_string(lut[2][v]) + "\r\n";
    return text;
}

bool WriteDisplayLut(const std::string& path, const DisplayLut& lut) {
    return stretch::WriteLutText(path, FormatDisplayLut(lut));
}

std::string TessmarkLutPath(const TessmarkState& state) { return WorkingFile(state, kTessmarkLutName); }

}  // namespace tessmark
