#pragma once
// The square georeferenced GeoTIFF scenes the benchmarks generate: samples together,
// 16-row strips, 30 m pixels in UTM zone 43 north, written row by row so that a scene
// of any size costs one row of memory.
#include <geotiff.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Sample i of row r (samples of a row in pixel order) is value(i, r), in T's bits.
// `extraSamples` marks the bands after the first as extra samples of a grey image.
template <class T, class Value>
bool WriteSquareScene(const std::string& path, std::uint32_t side, std::uint16_t bands, bool extraSamples,
                      Value value) {
    TIFF* tif = XTIFFOpen(path.c_str(), "w8");
    if (!tif) return false;
    GTIF* gtif = GTIFNew(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, bands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, int(8 * sizeof(T)));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    if (extraSamples && bands > 1) {
        const std::vector<std::uint16_t> extra(bands - 1u, EXTRASAMPLE_UNSPECIFIED);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, int(extra.size()), extra.data());
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    double tie[6] = {0, 0, 0, 500000, 4000000, 0}, scale[3] = {30, 30, 0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, 1);
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    std::vector<T> row(std::size_t(side) * bands);
    bool ok = true;
    for (std::uint32_t r = 0; r < side && ok; ++r) {
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = T(value(i, r));
        ok = TIFFWriteScanline(tif, row.data(), r, 0) == 1;
    }
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    return ok;
}

}  // namespace bench
