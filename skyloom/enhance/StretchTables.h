#pragma once
// The stretch engine's arithmetic as pure functions: histograms of display bytes,
// channel limits, and the 256-entry look-up tables of each stretch mode. A table maps
// an input level 0..255 to an output level; entries may exceed 255 (tables read from
// files), and such an entry shows as 255.
#include "raster/core/ShownSamples.h"

#include <array>
#include <cstdint>
#include <string>

namespace stretch {

// Stretch modes, kept in the stretch sheet's mode.
enum Mode : int {
    STRETCH_NONE = 0,  // a new sheet has no mode yet
    STRETCH_RAW = 10100,
    STRETCH_LINEAR = 10102,
    STRETCH_ROOT = 10103,
    STRETCH_HISTEQ = 10104,
    STRETCH_LOG = 10106,
    STRETCH_LUT = 10107,
    STRETCH_RAW_VALUES = 10108,  // the overview copies raw values itself; not an engine mode
};

using Histogram = std::array<std::int32_t, 256>;
using Table = std::array<std::uint16_t, 256>;

struct Limits {
    std::int32_t min = 0;
    std::int32_t max = 255;
    bool operator==(const Limits&) const = default;
};

Table IdentityTable();

// The byte a table entry shows: entries above 255 show as 255.
inline std::uint8_t ShownLevel(std::uint16_t entry) { return entry > 255 ? 255 : static_cast<std::uint8_t>(entry); }

// Largest count of a histogram (0 when empty).
std::int32_t HistogramMax(const Histogram& histo);

// Counts channel c (0 red, 1 green, 2 blue) of rows of three bytes a pixel.
Histogram CountChannel(const std::uint8_t* const* rows, int nRows, int nCols, int channel);
// The same, counting only the pixels whose value (rows of three floats a pixel, as the
// bytes) the shown samples take: declared no-data, NaN and infinities are left out.
// Null values count every pixel.
Histogram CountChannel(const std::uint8_t* const* rows, int nRows, int nCols, int channel,
                       const float* const* values, const raster::ShownSamples& shown);

// The pixels a histogram counts.
std::int64_t HistogramTotal(const Histogram& histo);

// Lowest level of at least L (L = 0 with zeros included, else 1) that occurs, and the
// highest level that occurs; a channel with nothing at or above L gets 0..255.
Limits LimitsFromSource(const Histogram& histo, bool includeZeros);

// Smallest and largest nonzero entry; 99999999 and 0 when every entry is 0.
Limits LimitsFromLut(const Table& table);

// Linear table between the limits: 0 below max and 255 from max up, then
// (v - min) x 255 / (max - min) + 0.5 for v from min to max. Equal limits make entry
// min 0; crossing limits leave the step at max.
Table MinMaxTable(Limits limits);

// Trace lines of the bright-end cut, as the trace file keeps them.
struct TrailTrace {
    std::string text;
};

// Percentage clip: from the page minimum upward the first level whose running count
// reaches darkCut becomes the minimum; from the page maximum down to L the first
// level whose running count reaches brightCut becomes the maximum. A limit whose cut
// is never reached keeps its page value. trace (may be null) receives the bright-end
// walk.
Limits TrailLimits(const Histogram& histo, Limits page, double darkCut, double brightCut, bool includeZeros,
                   TrailTrace* trace);

// Histogram equalisation over pixelCount pixels: entry v is the running count up to v
// divided by pixelCount / 256, 255 at most. Level 0 keeps its entry when zeros are
// left out. False (table unchanged) for fewer than 256 pixels.
bool HistEqTable(const Histogram& histo, std::int64_t pixelCount, bool includeZeros, Table& table);

// N-th root equalisation: the running sum of count^(1/n) over the total, x 255,
// rounded. A channel without counts gets 0 from the start level. Level 0 keeps its
// entry when zeros are left out.
void RootTable(const Histogram& histo, int n, bool includeZeros, Table& table);

// The shown byte of a raw value under the logarithmic stretch between the band's
// minimum lo and maximum hi: 0 for raw, lo or hi of 0 or below, 255 above hi. A band
// taken from its minimum passes value - minimum, with lo and hi taken so too.
std::uint8_t LogLevel(float raw, float lo, float hi);

}  // namespace stretch
