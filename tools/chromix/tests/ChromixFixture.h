#pragma once
// Inputs of the band-arithmetic tests: tiny GeoTIFFs from the raster fixture with the
// key sets of the two projections the suite knows and of another one, and a patch of
// one tag in a written file (for values libtiff would not write).
#include "raster/tests/TiffFixture.h"

#include "platform/testing/TempDir.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// Keys of a user-defined transverse Mercator, a Lambert conformal conic of two
// standard parallels, and a polar stereographic projection.
inline std::vector<Key> MercatorKeys() {
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},           {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {GeographicTypeGeoKey, TYPE_SHORT, 4326},     {GeogAngularUnitsGeoKey, TYPE_SHORT, 9102},
            {ProjectedCSTypeGeoKey, TYPE_SHORT, 32767},   {ProjectionGeoKey, TYPE_SHORT, 32767},
            {ProjCoordTransGeoKey, TYPE_SHORT, 1},        {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001},
            {ProjNatOriginLatGeoKey, TYPE_DOUBLE, 0},     {ProjNatOriginLongGeoKey, TYPE_DOUBLE, 75},
            {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 0.9996}, {ProjFalseEastingGeoKey, TYPE_DOUBLE, 500000},
            {ProjFalseNorthingGeoKey, TYPE_DOUBLE, 0},    {GTCitationGeoKey, TYPE_ASCII, 0, "VANTOREL V1.0"}};
}

inline std::vector<Key> LambertKeys() {
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},
            {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {GeographicTypeGeoKey, TYPE_SHORT, 32767},
            {GeogGeodeticDatumGeoKey, TYPE_SHORT, 32767},
            {GeogEllipsoidGeoKey, TYPE_SHORT, 32767},
            {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 6377301.243},
            {GeogSemiMinorAxisGeoKey, TYPE_DOUBLE, 6356100.231},
            {ProjectedCSTypeGeoKey, TYPE_SHORT, 32767},
            {ProjectionGeoKey, TYPE_SHORT, 32767},
            {ProjCoordTransGeoKey, TYPE_SHORT, 8},
            {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001},
            {ProjStdParallel1GeoKey, TYPE_DOUBLE, 12.472944},
            {ProjStdParallel2GeoKey, TYPE_DOUBLE, 35.172806},
            {ProjFalseOriginLatGeoKey, TYPE_DOUBLE, 24},
            {ProjFalseOriginLongGeoKey, TYPE_DOUBLE, 80},
            {ProjFalseOriginEastingGeoKey, TYPE_DOUBLE, 4000000},
            {ProjFalseOriginNorthingGeoKey, TYPE_DOUBLE, 4000000}};
}

inline std::vector<Key> StereographicKeys() {
    return {{GTModelTypeGeoKey, TYPE_SHORT, 1},          {GTRasterTypeGeoKey, TYPE_SHORT, 1},
            {GeographicTypeGeoKey, TYPE_SHORT, 4326},    {ProjectedCSTypeGeoKey, TYPE_SHORT, 32767},
            {ProjectionGeoKey, TYPE_SHORT, 32767},       {ProjCoordTransGeoKey, TYPE_SHORT, 15},
            {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001},   {ProjNatOriginLatGeoKey, TYPE_DOUBLE, 90},
            {ProjStraightVertPoleLongGeoKey, TYPE_DOUBLE, -45}, {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, 0.994},
            {ProjFalseEastingGeoKey, TYPE_DOUBLE, 2000000},      {ProjFalseNorthingGeoKey, TYPE_DOUBLE, 2000000}};
}

// A recipe of the given shape whose band b holds value(b, r, c).
inline TiffRecipe BandRecipe(std::uint16_t bands, std::uint16_t bits, std::uint16_t planar, std::uint32_t cols,
                             std::uint32_t rows,
                             std::function<double(int, std::uint32_t, std::uint32_t)> value) {
    TiffRecipe s;
    s.bands = bands;
    s.bits = bits;
    s.planar = planar;
    s.cols = cols;
    s.rows = rows;
    s.value = std::move(value);
    return s;
}

// Sets a SHORT tag of the first directory of a little-endian classic TIFF to a value,
// or removes the tag; false when the file has no such tag.
inline bool PatchTag(const std::string& path, std::uint16_t tag, std::optional<std::uint16_t> value) {
    std::string bytes = sky::testing::readFile(path);
    auto u16 = [&](std::size_t at) {
        std::uint16_t v;
        std::memcpy(&v, bytes.data() + at, 2);
        return v;
    };
    std::uint32_t ifd;
    std::memcpy(&ifd, bytes.data() + 4, 4);
    const std::uint16_t count = u16(ifd);
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * std::size_t(i);
        if (u16(entry) != tag) continue;
        if (value) {
            std::memcpy(bytes.data() + entry + 8, &*value, 2);
        } else {
            // Later entries and the next-directory offset move up by one entry.
            const std::size_t end = ifd + 2 + 12 * std::size_t(count) + 4;
            bytes.erase(entry, 12);
            bytes.insert(end - 12, 12, '\0');
            const std::uint16_t fewer = count - 1;
            std::memcpy(bytes.data() + ifd, &fewer, 2);
        }
        sky::testing::writeFile(path, bytes);
        return true;
    }
    return false;
}

}  // namespace fixture
