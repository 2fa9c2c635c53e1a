#pragma once
// The GeoTIFF crop behind CFileFormats::CropImage and CFileFormats::CropTiledGeoTiff.
// It lives apart from CropImage, which also reaches the product import, so that it can
// be linked and tested without it.
#include "platform/core/Geometry.h"

#include <cstdint>

class CFileFormats;

inline constexpr const char* kMsgCropNotSupported = "Crop not supported for this format";

enum class GeoTiffCropEntry {
    Image,  // CropImage: checks the extension and the free space first
    Tiled,  // CropTiledGeoTiff
};

// Crops the document's GeoTIFF (strips or tiles) to rect (right and bottom exclusive,
// clipped to the image) into a new uncompressed GeoTIFF chosen by the user, with the
// source's tags, colour map and GeoKeys and the tie point moved to the rectangle's
// corner. 1 when a crop ran (also after a write failure, which is reported), -1 when
// refused, cancelled or when a file cannot be opened.
std::int32_t CropGeoTiff(CFileFormats& formats, platform::CRect rect, GeoTiffCropEntry entry);
