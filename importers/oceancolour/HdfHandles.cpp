#include "HdfHandles.h"

#include <mfhdf.h>

namespace oceancolour {

void SdFileCloser::operator()(std::int32_t id) const { SDend(id); }

void SdDatasetCloser::operator()(std::int32_t id) const { SDendaccess(id); }

SdFile OpenSdFile(const std::string& path, bool create) {
    // Left at its default, the netCDF layer prints and calls exit() on a bad file.
    ncopts = 0;
    return SdFile(SDstart(path.c_str(), create ? DFACC_CREATE : DFACC_READ));
}

}  // namespace oceancolour
