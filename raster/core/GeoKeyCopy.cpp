#include "GeoKeyCopy.h"

#include "raster/core/TiffHandles.h"

#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>
// The key handle's own counts, which the public interface does not tell.
#include <geo_tiffp.h>
#include <geo_keyp.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace raster {

namespace {

// GeoKey ids are 16-bit; libgeotiff answers for any of them in constant time.
constexpr int kLastKeyId = 65535;

const char* typeName(tagtype_t type) {
    switch (type) {
    case TYPE_SHORT: return "SHORT";
    case TYPE_DOUBLE: return "DOUBLE";
    case TYPE_ASCII: return "ASCII";
    default: return "an unknown type";
    }
}

std::string keyName(geokey_t id) {
    const char* name = GTIFKeyName(id);
    const bool known = name && std::strncmp(name, "Unknown", 7) != 0;
    return "GeoKey " + std::to_string(int(id)) + (known ? std::string(" (") + name + ")" : "");
}

// libgeotiff keeps a key's storage by the type it was set with: a single SHORT inside
// the key itself, DOUBLEs in one table of MAX_VALUES, ASCII text on the heap. Set over
// a key of another type, it frees the old value as text whether or not it is (and a
// deleted key leaves its storage behind for the next key to free), a DOUBLE beyond the
// table's end is written past it, and several SHORT values it cannot hold at all. So
// a key of another type is emptied here first, and what does not fit is refused before
// libgeotiff sees it. The reason is returned, empty when the key may be set.
std::string makeRoom(GTIF* dst, geokey_t id, tagtype_t type, int count) {
    if (type == TYPE_SHORT && count > 1)
        return std::to_string(count) + " SHORT values, where only one can be written";
    if (type != TYPE_SHORT && type != TYPE_DOUBLE && type != TYPE_ASCII) return "a key of an unknown type";
    const int index = dst->gt_keyindex[id];
    GeoKey* held = index > 0 ? dst->gt_keys + index : nullptr;
    if (!held && dst->gt_num_keys + 1 >= MAX_KEYS) return "more keys than a key table holds";
    const bool newValues = !held || held->gk_type != type || count > held->gk_count;
    if (type == TYPE_DOUBLE && newValues && dst->gt_ndoubles + count > MAX_VALUES)
        return std::to_string(count) + " DOUBLE values, more than the key table has room for";
    if (held && held->gk_type != type) {
        if (held->gk_type == TYPE_ASCII) _GTIFFree(held->gk_data);
        held->gk_data = nullptr;
    } else if (!held && type == TYPE_ASCII) {
        // The slot a new key takes may still hold a deleted key's storage.
        dst->gt_keys[dst->gt_num_keys + 1].gk_data = nullptr;
    }
    return {};
}

// Sets one key with its values; the reason it was not set, empty when it was.
std::string setKey(GTIF* dst, geokey_t id, tagtype_t type, int count, const void* values) {
    if (std::string why = makeRoom(dst, id, type, count); !why.empty()) return why;
    int set = 0;
    if (type == TYPE_SHORT)
        set = GTIFKeySet(dst, id, TYPE_SHORT, 1, int(*static_cast<const unsigned short*>(values)));
    else if (type == TYPE_ASCII)
        set = GTIFKeySet(dst, id, TYPE_ASCII, 0, static_cast<const char*>(values));
    else if (count == 1)
        set = GTIFKeySet(dst, id, TYPE_DOUBLE, 1, *static_cast<const double*>(values));
    else
        set = GTIFKeySet(dst, id, TYPE_DOUBLE, count, const_cast<void*>(values));
    return set ? std::string() : "the key library refused it";
}

// Reads a key of src in the type it is stored in and sets it on dst; the reason it
// was left out, empty when it was copied.
std::string copyKey(GTIF* src, GTIF* dst, geokey_t id, int count, tagtype_t type) {
    switch (type) {
    case TYPE_SHORT: {
        std::vector<unsigned short> v(count);
        if (GTIFKeyGetSHORT(src, id, v.data(), 0, count) != count) return "its values cannot be read";
        return setKey(dst, id, type, count, v.data());
    }
    case TYPE_DOUBLE: {
        std::vector<double> v(count);
        if (GTIFKeyGetDOUBLE(src, id, v.data(), 0, count) != count) return "its values cannot be read";
        return setKey(dst, id, type, count, v.data());
    }
    case TYPE_ASCII: {
        // The count includes the terminator.
        std::vector<char> text(std::size_t(count) + 1, '\0');
        if (GTIFKeyGetASCII(src, id, text.data(), count + 1) <= 0) return "its text cannot be read";
        return setKey(dst, id, type, count, text.data());
    }
    default:
        return "a key of an unknown type";
    }
}

bool copyDoubles(TIFF* src, TIFF* dst, ttag_t tag) {
    std::uint16_t count = 0;
    double* values = nullptr;
    if (!TIFFGetField(src, tag, &count, &values) || !values || count == 0) return true;
    return TIFFSetField(dst, tag, int(count), values) != 0;
}

}  // namespace

bool SetTextKey(GTIF* dst, geokey_t id, const std::string& text) {
    return dst && setKey(dst, id, TYPE_ASCII, int(text.size()) + 1, text.c_str()).empty();
}

bool CopyGeoKeys(GTIF* src, GTIF* dst, std::vector<std::string>* leftOut) {
    if (!src || !dst) return false;
    int versions[3] = {1, 1, 0};
    int keyCount = 0;
    GTIFDirectoryInfo(src, versions, &keyCount);
    for (int id = 1; id <= kLastKeyId; ++id) {
        int size = 0;
        tagtype_t type = TYPE_UNKNOWN;
        const int count = GTIFKeyInfo(src, geokey_t(id), &size, &type);
        if (count <= 0) continue;
        const std::string why = copyKey(src, dst, geokey_t(id), count, type);
        if (why.empty()) continue;
        const std::string note = keyName(geokey_t(id)) + ", stored as " + typeName(type) + ", is left out: " + why;
        NoteTiffWarning(note);
        if (leftOut) leftOut->push_back(note);
    }
    GTIFSetVersionNumbers(dst, static_cast<unsigned short>(versions[0]), static_cast<unsigned short>(versions[1]),
                          static_cast<unsigned short>(versions[2]));
    return true;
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
