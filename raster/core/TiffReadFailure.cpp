/*
 * Explains why a walk of a GeoTIFF's rows stopped: the layout's refusal when there is one,
 * otherwise the read errors the libraries reported since errorsBefore.
 */
#include "raster/core/TiffReadFailure.h"

#include "raster/core/TiffHandles.h"

namespace raster {

std::string RowsFailureDetail(const std::string& path, TIFF* tif, const TiffLayout& layout, unsigned errorsBefore) {
    if (std::string why = WalkRefusal(tif, layout); !why.empty()) return path + ": " + why;
    return ReadFailureDetail(path, ReadFailureReason(path, 0, errorsBefore));
}

}  // namespace raster
