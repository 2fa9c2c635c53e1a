#pragma once
// The scenes the benchmarks generate: square georeferenced GeoTIFFs (samples together,
// 16-row strips, 30 m pixels in UTM zone 43 north), and files of any block layout.
// Both are written a row, strip or tile at a time, so that a scene of any size costs
// one block of memory.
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

// A layout of blocks: planes of strips or square tiles, or the samples of a pixel together.
struct BlockScene {
    std::uint32_t cols, rows;
    std::uint16_t planes, bits, compression;
    std::uint32_t rowsPerStrip = 0;  // 0: one strip
    std::uint32_t tile = 0;          // square tiles of this side instead of strips
    bool together = false;           // the samples of a pixel together, not in planes
    bool bigTiff = true;             // else a classic TIFF, as GDAL writes one under 4 GB
};

// Sample (r, c) of plane p is value(r, c, p), in the scene's bits; 8 or 16 bits.
template <class Value>
bool WriteBlockScene(const std::string& path, const BlockScene& b, Value value) {
    TIFF* tif = TIFFOpen(path.c_str(), b.bigTiff ? "w8" : "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, b.cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, b.rows);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, b.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, b.planes);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, b.together ? PLANARCONFIG_CONTIG : PLANARCONFIG_SEPARATE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    const std::vector<std::uint16_t> extra(std::size_t(b.planes - 1), EXTRASAMPLE_UNSPECIFIED);
    if (b.planes > 1) TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(extra.size()), extra.data());
    TIFFSetField(tif, TIFFTAG_COMPRESSION, b.compression);
    const std::size_t sample = b.bits / 8;
    const auto store = [sample](std::vector<std::uint8_t>& block, std::size_t i, std::uint32_t v) {
        if (sample == 1) block[i] = std::uint8_t(v);
        else reinterpret_cast<std::uint16_t*>(block.data())[i] = std::uint16_t(v);
    };
    bool ok = true;
    if (b.tile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, b.tile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, b.tile);
        std::vector<std::uint8_t> tile(std::size_t(b.tile) * b.tile * sample);
        for (int p = 0; p < b.planes && ok; ++p)
            for (std::uint32_t y = 0; y < b.rows && ok; y += b.tile)
                for (std::uint32_t x = 0; x < b.cols && ok; x += b.tile) {
                    for (std::size_t i = 0; i < std::size_t(b.tile) * b.tile; ++i)
                        store(tile, i, value(y + std::uint32_t(i / b.tile), x + std::uint32_t(i % b.tile), p));
                    ok = TIFFWriteTile(tif, tile.data(), x, y, 0, std::uint16_t(p)) >= 0;
                }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, b.rowsPerStrip ? b.rowsPerStrip : b.rows);
        const std::uint32_t perRow = b.together ? b.planes : 1;
        std::vector<std::uint8_t> row(std::size_t(b.cols) * perRow * sample);
        for (int p = 0; p < (b.together ? 1 : b.planes) && ok; ++p)
            for (std::uint32_t r = 0; r < b.rows && ok; ++r) {
                for (std::size_t i = 0; i < std::size_t(b.cols) * perRow; ++i)
                    store(row, i, value(r, std::uint32_t(i / perRow), p + int(i % perRow)));
                ok = TIFFWriteScanline(tif, row.data(), r, std::uint16_t(p)) == 1;
            }
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace bench
