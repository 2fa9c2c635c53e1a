/*
 * Builds the no-data rule a display applies: the file's declared value as its sample kind holds
 * it, or none when it is absent, NaN or cannot be held.
 */
#include "raster/core/ShownSamples.h"

#include "raster/core/NoDataTag.h"
#include "raster/core/SampleTransform.h"
#include "raster/core/TiffRows.h"

#include <cmath>

namespace raster {

ShownSamples::ShownSamples(std::optional<double> noData) {
    // NaN needs no mark: Counts already rejects every non-finite value.
    if (!noData || std::isnan(*noData)) return;
    m_hasNoData = true;
    m_noData = static_cast<float>(*noData);
}

ShownSamples ShownSamples::Of(TIFF* tif, const TiffLayout& layout) {
    const std::optional<double> declared = ReadNoData(tif);
    if (!declared || !layout.kind) return ShownSamples();
    return ShownSamples(NoDataInKind(*layout.kind, *declared));
}

}  // namespace raster
