#pragma once
// The no-data value a GeoTIFF declares: GDAL's tag GDAL_NODATA (42113), one ASCII
// number that every sample of that value stands for "no data". libtiff does not know
// the tag; a file read holds it as an unknown tag, and a file written is taught it
// here before it is set. Every program reads and writes it through these.
#include <optional>
#include <string>

typedef struct tiff TIFF;

namespace raster {

inline constexpr unsigned kNoDataTag = 42113;

// The declaration as written ("-32768", "nan"), or nothing when the file has none.
std::optional<std::string> ReadNoDataText(TIFF* tif);
// The declared value as a number; nothing when there is none or it is no number.
std::optional<double> ReadNoData(TIFF* tif);
// Declares `text` on a file open for writing; false when it could not be set.
bool WriteNoData(TIFF* tif, const std::string& text);
// Gives dst the declaration of src, when src has one: for writers whose samples are
// the source's own. False only when a declaration could not be set.
bool CopyNoData(TIFF* src, TIFF* dst);

}  // namespace raster
