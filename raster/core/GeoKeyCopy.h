#pragma once
// Copying a GeoTIFF's georeference onto another file: every GeoKey (SHORT, DOUBLE
// and ASCII keys, every value of each) and the model tags, tie points (33922),
// pixel scale (33550) and transformation matrix (34264).
//
// Both files are open through raster::OpenTiff / raster::NewGtif (TiffHandles.h),
// the destination for writing. Nothing is written to disk here: the caller writes
// the destination's keys and directory (raster::FlushGeoTiff, or the close of its
// own writer) and checks that.
//
//     auto src = raster::OpenTiff(in, "r");  auto srcKeys = raster::NewGtif(src.get());
//     auto dst = raster::OpenTiff(out, "w"); auto dstKeys = raster::NewGtif(dst.get());
//     ... image tags and rows ...
//     raster::CopyGeoreference(src.get(), srcKeys.get(), dst.get(), dstKeys.get());
//     ok = raster::FlushGeoTiff(dst.get(), dstKeys.get());
#include <geokeys.h>

#include <string>
#include <vector>

typedef struct tiff TIFF;
typedef struct gtiff GTIF;

namespace raster {

// Sets every GeoKey of src on dst in the type it is stored in, with all its values,
// and gives dst the key directory's version numbers of src. Keys dst already holds
// that src lacks are left as they are; a key dst holds in another type is replaced.
// A key that cannot be written as it is stored (several SHORT values, an unknown
// type, more DOUBLE values or keys than a key table holds) is left out with a note:
// the warning of LastTiffMessage, and a line in leftOut when given. False only when
// a handle is null.
bool CopyGeoKeys(GTIF* src, GTIF* dst, std::vector<std::string>* leftOut = nullptr);

// Sets an ASCII key on dst, replacing a key of another type (whose storage libgeotiff
// would otherwise free as text). False when the handle is null or the key not set.
bool SetTextKey(GTIF* dst, geokey_t id, const std::string& text);

// Sets each of the tie points, pixel scale and transformation tags that src holds
// on dst. False when a handle is null or a present tag could not be set.
bool CopyGeoreferenceTags(TIFF* src, TIFF* dst);

// Both of the above.
bool CopyGeoreference(TIFF* srcTif, GTIF* srcGtif, TIFF* dstTif, GTIF* dstGtif);

}  // namespace raster
