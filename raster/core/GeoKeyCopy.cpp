#include "GeoKeyCopy.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <cstdint>
#include <vector>

namespace raster {

namespace {

// GeoKey ids are 16-bit; libgeotiff answers for any of them in constant time.
constexpr int kLastKeyId = 65535;

bool copyKey(GTIF* src, GTIF* dst, geokey_t id, int count, tagtype_t type) {
    switch (type) {
    case TYPE_SHORT: {
        std::vector<unsigned short> v(count);
        if (GTIFKeyGetSHORT(src, id, v.data(), 0, count) != count) return false;
        return count == 1 ? GTIFKeySet(dst, id, TYPE_SHORT, 1, int(v[0])) != 0
                          : GTIFKeySet(dst, id, TYPE_SHORT, count, v.data()) != 0;
    }
    case TYPE_DOUBLE: {
        std::vector<double> v(count);
        if (GTIFKeyGetDOUBLE(src, id, v.data(), 0, count) != count) return false;
        return count == 1 ? GTIFKeySet(dst, id, TYPE_DOUBLE, 1, v[0]) != 0
                          : GTIFKeySet(dst, id, TYPE_DOUBLE, count, v.data()) != 0;
    }
    case TYPE_ASCII: {
        // The count includes the terminator.
        std::vector<char> text(std::size_t(count) + 1, '\0');
        if (GTIFKeyGetASCII(src, id, text.data(), count + 1) <= 0) return false;
        return GTIFKeySet(dst, id, TYPE_ASCII, 0, text.data()) != 0;
    }
    default:
        return false;
    }
}

bool copyDoubles(TIFF* src, TIFF* dst, ttag_t tag) {
    std::uint16_t count = 0;
    double* values = nullptr;
    if (!TIFFGetField(src, tag, &count, &values) || !values || count == 0) return true;
    return TIFFSetField(dst, tag, int(count), values) != 0;
}

}  // namespace

bool CopyGeoKeys(GTIF* src, GTIF* dst) {
    if (!src || !dst) return false;
    int versions[3] = {1, 1, 0};
    int keyCount = 0;
    GTIFDirectoryInfo(src, versions, &keyCount);
    bool ok = true;
    for (int id = 1; id <= kLastKeyId; ++id) {
        int size = 0;
        tagtype_t type = TYPE_UNKNOWN;
        int count = GTIFKeyInfo(src, geokey_t(id), &size, &type);
        if (count <= 0) continue;
        if (!copyKey(src, dst, geokey_t(id), count, type)) ok = false;
    }
    GTIFSetVersionNumbers(dst, static_cast<unsigned short>(versions[0]), static_cast<unsigned short>(versions[1]),
                          static_cast<unsigned short>(versions[2]));
    return ok;
}

bool CopyGeoreferenceTags(TIFF* src, TIFF* dst) {
    if (!src || !dst) return false;
    bool ok = copyDoubles(src, dst, TIFFTAG_GEOTIEPOINTS);
    ok = copyDoubles(src, dst, TIFFTAG_GEOPIXELSCALE) && ok;
    ok = copyDoubles(src, dst, TIFFTAG_GEOTRANSMATRIX) && ok;
    return ok;
}

bool CopyGeoreference(TIFF* srcTif, GTIF* srcGtif, TIFF* dstTif, GTIF* dstGtif) {
    bool tags = CopyGeoreferenceTags(srcTif, dstTif);
    bool keys = CopyGeoKeys(srcGtif, dstGtif);
    return tags && keys;
}

}  // namespace raster
