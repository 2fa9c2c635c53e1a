#pragma once
// How the display rows of a document become the pixels of a view's memory bitmap.
// Both views (overview and full resolution) render through these functions, so a
// picture looks the same in either window.
//
// The rule for images whose loaders write the display rows themselves (".mrz", BMP,
// JPEG): their display bytes are shown as the loader left them. Only the loaders that
// fill the value rows and gather the band ranges (GeoTIFF, product imagery, and the
// full-resolution readers) have their value rows rescaled into display bytes. Where a
// loader left the value rows unfilled, the pseudo-colour step and the raw read-out use
// the display bytes instead of the value rows.
#include "raster/core/ShownSamples.h"
#include "raster/core/TiffSamples.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sky::display {

constexpr int kPseudoColorEntries = 65535;  // entries of each pseudo-colour / display LUT table
constexpr int kRampEntries = 256;           // entries of each colour-ramp table

// Tables of the document read (and, for the overview, written) by the rendering.
struct RenderTables {
    const std::uint16_t* pseudo[3] = {};  // m_pseudoColorLut red, green, blue (65535 entries)
    const std::int32_t* ramp[3] = {};     // m_lutRed, m_lutGreen, m_lutBlue (256 entries)
    std::uint16_t* recordLut[3] = {};     // m_displayLut: display byte -> value shown; null: not recorded
};

struct RenderSettings {
    int brightness = 127;      // 127 is neutral
    int contrast = 100;        // percent
    bool pseudoColor = false;  // pseudo-colour switch on and one band shown in all three channels
    bool colorRamp = false;    // colour-ramp switch on and one band shown in all three channels
};

// One display row, three channels a pixel.
struct RenderRow {
    const std::uint8_t* shown = nullptr;    // stretched rows while a stretch is shown, else display rows
    const std::uint8_t* display = nullptr;  // display rows
    const float* values = nullptr;          // value rows; null when the loader left them unfilled
    int width = 0;
};

// Renders one row into `out` (width pixels of 0xFFRRGGBB): brightness and contrast,
// then the pseudo-colour tables (indexed by the raw value), then the colour ramp
// (indexed by the value after brightness and contrast), then clipping to 0..255.
// Indices outside a table (negative, NaN, too large) take its nearest entry.
void RenderDisplayRow(const RenderRow& row, const RenderSettings& settings,
                      const RenderTables& tables, std::uint32_t* out);

// Records in a display table entry the level it shows. An entry above 255 that shows
// as 255 (a table read from a file) keeps its value.
void RecordShownLevel(std::uint16_t& entry, std::uint8_t shown);

// Table index of a value: cut toward zero and held inside 0 .. entries - 1 (NaN -> 0).
int ClampIndex(double value, int entries);

// A raw value as a display byte: the low 8 bits of the integer part of
// (value - lo) * 255 / span. A span of 0 and values that are not finite give 0.
std::uint8_t ScaleValueToByte(double value, double lo, double span);

// How a band's samples are taken by the stretch into display bytes and by the
// read-outs. A GeoTIFF's samples go by their sample format; images that do not say
// (product imagery) by their bits: up to 16 unsigned integers, above that reals.
struct SampleForm {
    bool integer = true;    // whole numbers: read out as integers
    bool isSigned = false;  // values below 0 are values, not a wrapped top half

    static SampleForm Of(std::optional<raster::SampleKind> kind, int bits);
    // Unsigned integers of up to 16 bits are stretched from 0, their top raised to
    // 2^bits once it passes 4096; every other band spans the values it holds, so a
    // signed band that dips below 0 or lies wholly below it keeps its order.
    bool StretchFromZero(int bits) const { return integer && !isSigned && bits <= 16; }
};

// Rescales one row of values (three a pixel) into display bytes; values that do not
// count in the stretch (no number, no data) show 0.
void ScaleValueRow(const float* values, int width, const double lo[3], const double span[3],
                   std::uint8_t* display, const raster::ShownSamples& shown = {});

// What the loader of an image leaves in the document, by lower-case extension and,
// for ".mrz", its data type and interleave code.
struct LoaderOutput {
    bool valueRows = false;  // value rows hold the bands' raw values
    bool ranges = false;     // band minima and maxima gathered: rescale values into display bytes
};
LoaderOutput LoaderOutputFor(const std::string& extension, int mrzDataType, int mrzInterleave);

}  // namespace sky::display
