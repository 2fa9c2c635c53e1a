// Crop of the document's image to a rectangle: product imagery through the product
// import's write-to-GeoTIFF mode, GeoTIFFs here.
#include "skyloom/formats/FileFormats.h"

#include "skyloom/formats/FileFormatsCrop.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <algorithm>
#include <cctype>

namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

std::int32_t CFileFormats::CropImage(platform::CRect rect) {
    const std::string ext = lower(m_pDoc->m_strExtension);
    if (ext == "tqm" || ext == "yeq" || ext == "avh") return LoadTqmProduct(m_pDoc->m_strImagePath, 1);
    if (m_utilities.IsProductExtension(m_pDoc->m_strExtension)) return LoadProduct(m_pDoc->m_strImagePath, 1);
    return CropGeoTiff(*this, rect, GeoTiffCropEntry::Image);
}
