#include "TiffWriting.h"

#include <tiffio.h>

#include <algorithm>

namespace raster {

namespace {
constexpr std::uint64_t kStripBytes = std::uint64_t(1) << 20;
}

std::uint32_t BoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted) {
    if (wanted == 0) return TIFFDefaultStripSize(tif, 0);
    const auto scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
    const std::uint64_t most = std::max<std::uint64_t>(1, scanline ? kStripBytes / scanline : wanted);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, most));
}

void SetBoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, BoundedRowsPerStrip(tif, wanted));
}

int ColourChannels(std::uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    default: return 1;
    }
}

void SetExtraSamples(TIFF* tif, std::uint16_t photometric, std::uint16_t samples,
                     const std::vector<std::uint16_t>& kinds) {
    const int extra = int(samples) - ColourChannels(photometric);
    if (extra <= 0) return;
    std::vector<std::uint16_t> set = kinds;
    if (set.size() != std::size_t(extra)) set.assign(std::size_t(extra), EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra), set.data());
}

std::vector<std::uint16_t> ReadExtraSamples(TIFF* tif) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds) return {};
    return std::vector<std::uint16_t>(kinds, kinds + count);
}

}  // namespace raster
