#pragma once
// The detail of a message about a GeoTIFF whose rows stopped coming while it was read.
#include "raster/core/TiffRows.h"

#include <string>

namespace raster {

// The file and why the walk of its rows stopped: the walk's refusal when there is one
// (its tags claim more than the file holds, as when it was cut since it was opened),
// else that reading failed and what the libraries reported since `errorsBefore` (a
// strip or tile that does not decode).
std::string RowsFailureDetail(const std::string& path, TIFF* tif, const TiffLayout& layout, unsigned errorsBefore);

}  // namespace raster
