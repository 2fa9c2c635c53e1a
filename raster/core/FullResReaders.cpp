/*
 * Holds what the full-resolution readers share: folding values into the per-band ranges, clamping
 * the window to the target's size, and the checks on which a reader refuses a file. Refuse shows
 * any message and returns the -1 each reader passes back.
 */
#include "FullResReaders.h"
#include "FullResReadersImpl.h"

#include "platform/core/Messages.h"

#include <algorithm>

namespace fullres {

const char* const kBadBandMessage = "Try Reload Using Load Tool : Mem Handle Error";

void BandRanges::UpdateBandRange(double value, int band) const {
    // Does nothing without range arrays, or for a band outside 0 .. kMaxBands - 1.
    if (!min || !max || band < 0 || band >= kMaxBands) return;
    shown.Widen(value, min[band], max[band]);
}

void BandRanges::UpdateRgbBandRange(double red, double green, double blue, int redBand, int greenBand,
                                    int blueBand) const {
    if (!min || !max) return;
    const double v[3] = {red, green, blue};
    const int b[3] = {redBand, greenBand, blueBand};
    for (int k = 0; k < 3; ++k)
        if (b[k] >= 0 && b[k] < kMaxBands) shown.Widen(v[k], min[b[k]], max[b[k]]);
}

// Clipped to size and never below 0: a window 600 rows high with size 512 fills 512 rows.
int WindowRows(const Target& dst) { return std::max(0, std::min(dst.window.Height(), dst.size)); }
int WindowCols(const Target& dst) { return std::max(0, std::min(dst.window.Width(), dst.size)); }

namespace detail {

bool TargetFits(const Target& dst, int cols, int rows) {
    const platform::CRect& w = dst.window;
    if (dst.size <= 0 || !dst.rgbRows || !dst.rawRows) return false;
    // Equal edges pass, so an empty window fits.
    return w.left >= 0 && w.top >= 0 && w.right <= cols && w.bottom <= rows && w.left <= w.right &&
           w.top <= w.bottom;
}

bool DisplayBandsIn(const Source& src, int bandCount) {
    for (int b : {src.redBand, src.greenBand, src.blueBand})
        if (b < 0 || b >= bandCount || b >= kMaxBands) return false;
    return true;
}

int Refuse(const char* message, const std::string& detail) {
    // A null or empty message shows nothing, yet -1 is still returned.
    if (message && *message) platform::AfxMessageBox(message, platform::MB_OK, detail);
    return -1;
}

}  // namespace detail

}  // namespace fullres
