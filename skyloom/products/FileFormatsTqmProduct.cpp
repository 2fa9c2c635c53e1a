// Ocean-colour ("tqm"), wide-field ("yeq") and weather-satellite ("avh") band files
// have a loader of their own that this build does not carry yet: refuse them
// plainly rather than show an empty image.
#include "raster/formats/FileFormats.h"

#include "platform/core/Messages.h"

std::int32_t CFileFormats::LoadTqmProduct(const std::string& path, std::int32_t mode) {
    platform::AfxMessageBox("Ocean-colour, wide-field and weather-satellite band files cannot be loaded "
                            "in this version :\n" + path,
                            platform::MB_ICONEXCLAMATION);
    return -1;
}
