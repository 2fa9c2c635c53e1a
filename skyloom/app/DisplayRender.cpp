/*
 * Converts a document's rows into view pixels. ScaleValueRow stretches raw values into display
 * bytes using a low end and a span for each channel. RenderDisplayRow turns display or stretched
 * bytes into opaque 0xFFRRGGBB pixels, with ClampIndex bounding every table lookup and Pack
 * clipping each channel. LoaderOutputFor says which image kinds get that stretch.
 */
#include "DisplayRender.h"

#include "raster/core/Utilities.h"

#include <cmath>

namespace sky::display {

int ClampIndex(double value, int entries) {
    // Comparisons with NaN are false, so NaN lands here too. Example: 3.7 with 256 entries gives
    // 3, and 300 gives 255.
    if (!(value > 0.0)) return 0;  // negative, zero and NaN
    const double last = entries - 1;
    if (value >= last) return entries - 1;
    return static_cast<int>(value);
}

std::uint8_t ScaleValueToByte(double value, double lo, double span) {
    if (span == 0.0) return 0;
    const double scaled = std::trunc((value - lo) * 255.0 / span);
    if (!std::isfinite(scaled)) return 0;
    // Low 8 bits of the integer, as two's complement would keep them.
    double low = std::fmod(scaled, 256.0);
    // fmod keeps the sign, so -2 becomes 254; a value of 1100 with lo 0 and span 1000 gives 280,
    // kept as 24.
    if (low < 0) low += 256.0;
    return static_cast<std::uint8_t>(low);
}

SampleForm SampleForm::Of(std::optional<raster::SampleKind> kind, int bits) {
    if (!kind) return {bits <= 16, false};
    return {*kind != raster::SampleKind::Float32, raster::IsSignedInteger(*kind)};
}

void ScaleValueRow(const float* values, int width, const double lo[3], const double span[3],
                   std::uint8_t* display, const raster::ShownSamples& shown) {
    // A float row rounds samples it cannot hold (32-bit integers), so the band's
    // smallest and largest values may lie just outside their exact range: they are
    // its ends, not values beyond it.
    double loHeld[3], hi[3], hiHeld[3];
    for (int c = 0; c < 3; ++c) {
        hi[c] = lo[c] + span[c];
        loHeld[c] = static_cast<float>(lo[c]);
        hiHeld[c] = static_cast<float>(hi[c]);
    }
    for (int j = 0; j < width; ++j)
        for (int c = 0; c < 3; ++c) {
            double v = values[3 * j + c];
            if (!shown.Counts(v)) {
                display[3 * j + c] = 0;
                continue;
            }
            // Example: a hi of 16777219 is held in a float as 16777220; with a span of 100, a
            // sample of 16777220 is taken as hi and shows 255 instead of wrapping past it.
            if (v < lo[c] && v >= loHeld[c]) v = lo[c];
            if (v > hi[c] && v <= hiHeld[c]) v = hi[c];
            display[3 * j + c] = ScaleValueToByte(v, lo[c], span[c]);
        }
}

namespace {

std::uint32_t Pack(float r, float g, float b) {
    auto level = [](float v) -> std::uint32_t {
        if (!(v > 0.0f)) return 0;
        if (v > 255.0f) return 255;
        return static_cast<std::uint32_t>(v);
    };
    // Example: (300, -5, 12.9) packs to 0xFFFF000C.
    return 0xFF000000u | (level(r) << 16) | (level(g) << 8) | level(b);
}

}  // namespace

void RecordShownLevel(std::uint16_t& entry, std::uint8_t shown) {
    // Example: an entry of 1000 shows as 255, so recording 255 keeps 1000, while recording 200
    // stores 200.
    const int showsAs = entry > 255 ? 255 : entry;
    if (showsAs != shown) entry = shown;
}

void RenderDisplayRow(const RenderRow& row, const RenderSettings& settings,
                      const RenderTables& tables, std::uint32_t* out) {
    // Brightness 150 and contrast 120 turn 100 into 1.2 * 100 + 23 = 143.
    const float offset = static_cast<float>(settings.brightness - 127);
    const float gain = static_cast<float>(settings.contrast / 100.0);
    const bool pseudo = settings.pseudoColor && tables.pseudo[0] && tables.pseudo[1] && tables.pseudo[2];
    const bool ramp = settings.colorRamp && tables.ramp[0] && tables.ramp[1] && tables.ramp[2];
    for (int j = 0; j < row.width; ++j) {
        float v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = row.shown[3 * j + c];
            // The record maps each display byte to the shown byte as it was before brightness and
            // contrast.
            if (tables.recordLut[c]) RecordShownLevel(tables.recordLut[c][row.display[3 * j + c]], row.shown[3 * j + c]);
        }
        for (float& x : v) x = gain * x + offset;
        if (pseudo) {
            for (int c = 0; c < 3; ++c) {
                // Pseudo colour replaces the adjusted value with a table entry picked by the raw
                // value, falling back to the display byte when there are no value rows.
                const double raw = row.values ? row.values[3 * j + c] : row.display[3 * j + c];
                v[c] = tables.pseudo[c][ClampIndex(raw, kPseudoColorEntries)];
            }
        }
        if (ramp) {
            // The ramp indexes by whatever v now holds, which is the pseudo-colour entry when that
            // step ran.
            for (int c = 0; c < 3; ++c) v[c] = static_cast<float>(tables.ramp[c][ClampIndex(v[c], kRampEntries)]);
        }
        out[j] = Pack(v[0], v[1], v[2]);
    }
}

LoaderOutput LoaderOutputFor(const std::string& extension, int, int) {
    CUtilities util;
    if (extension == "tif" || extension == "tiff" || util.IsProductExtension(extension)) return {true, true};
    // The ".mrz" loaders keep the shown bands' values beside their display bytes, in
    // either interleave, so the read-outs show what the file holds.
    if (extension == "mrz") return {true, false};
    return {false, false};
}

}  // namespace sky::display
