#pragma once
// Which samples a display stretch is made from: every finite number a band holds, the
// no-data value its file declares left out. What is left out shows as level 0, the
// display's black, as 16-bit no-data below a stretch from 0 always did; a float band
// is then stretched over its data alone, not over its fill value. Every display that
// scales samples to grey levels takes the rule from here.
#include <cmath>
#include <optional>

typedef struct tiff TIFF;

namespace raster {

struct TiffLayout;

class ShownSamples {
public:
    ShownSamples() = default;
    // `noData` as the band's samples hold it (NoDataInKind); NaN counts as none.
    explicit ShownSamples(std::optional<double> noData);
    // The declaration of an open GeoTIFF, as its kind of sample holds it.
    static ShownSamples Of(TIFF* tif, const TiffLayout& layout);

    // False for NaN, infinities and the no-data value. Compared as the display's
    // float rows hold values, so a value and its float copy answer alike. Inline: the
    // loaders ask it of every sample they show.
    bool Counts(double v) const { return std::isfinite(v) && (!m_hasNoData || static_cast<float>(v) != m_noData); }
    // Widens lo .. hi by v when v counts.
    void Widen(double v, double& lo, double& hi) const {
        if (!Counts(v)) return;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }

private:
    bool m_hasNoData = false;
    float m_noData = 0.0f;
};

}  // namespace raster
