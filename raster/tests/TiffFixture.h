/*
 * Writes small GeoTIFFs described by a TiffRecipe, reads any such file back into an Image, and
 * alters written files on disk so readers meet damaged input. writeTiff opens the file, sets the
 * layout and georeferencing tags through setTags, sets the GeoKeys, writes samples with
 * writePixels (which encodes each value with store), then writes the keys before closing.
 * readImage walks strips or tiles the same way and decodes each sample with load. recipeOf,
 * valueOf and applyLayout build recipes for each sample kind and file layout, and the damaging
 * helpers reopen a finished file and patch bytes in place.
 */
#pragma once
// Tiny GeoTIFFs for the tests, written and read straight through libtiff and
// libgeotiff so the code under test never checks itself.
#include <geotiff.h>
#include <geo_normalize.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

// One GeoKey to set: a non-empty `values` is written as doubles when the type is TYPE_DOUBLE and
// otherwise truncated to SHORT codes; a single SHORT or DOUBLE key uses `value`, and any other
// type writes `text` as ASCII.
struct Key {
    geokey_t id;
    tagtype_t type;
    double value;  // SHORT keys: the code
    std::string text = {};
    std::vector<double> values = {};  // a key of several values, in place of value
};

// Defaults give a 4 x 3 file of one unsigned 8-bit band in strips, uncompressed, with a tie point,
// a 30-unit pixel scale and four SHORT keys.
struct TiffRecipe {
    std::uint32_t cols = 4, rows = 3;
    std::uint16_t bands = 1, bits = 8, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    bool tiled = false;
    std::uint32_t tileWidth = 16, tileLength = 16;
    std::uint32_t rowsPerStrip = 0;  // 0: libtiff's default
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    bool bigEndian = false;  // "MM" byte order
    bool bigTiff = false;
    // Six values: raster point (0, 0, 0) tied to model point (500000, 4000000, 0).
    std::vector<double> tiePoints = {0, 0, 0, 500000.0, 4000000.0, 0};
    std::vector<double> pixelScale = {30.0, 30.0, 0.0};
    std::vector<double> transformation;  // 16 values of ModelTransformation, when given
    std::vector<Key> keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1}, {GTRasterTypeGeoKey, TYPE_SHORT, 1},
                             {ProjectedCSTypeGeoKey, TYPE_SHORT, 32643}, {ProjLinearUnitsGeoKey, TYPE_SHORT, 9001}};
    std::optional<float> xResolution;
    // setTags hands on pointers at 0, 2^bits and 2 * 2^bits, so a non-empty map must hold 3 *
    // 2^bits entries (768 at 8 bits).
    std::vector<std::uint16_t> colorMap;  // red, green, blue runs of 2^bits entries
    std::string noData;                   // GDAL_NODATA (42113) as GDAL writes it, when given
    // Value of band b at (row, column); the default gives a different value to each.
    std::function<double(int b, std::uint32_t r, std::uint32_t c)> value = [](int b, std::uint32_t r,
                                                                          std::uint32_t c) {
        // For example, band 1 at row 2, column 3 gives 50 + 14 + 9 = 73; the modulo keeps every
        // value within an 8-bit sample.
        return double((b * 50 + r * 7 + c * 3) % 256);
    };
};

// `index` counts samples, not bytes, and bits must be a whole number of bytes. Integers go through
// int64 first, so a negative value written unsigned keeps its two's-complement pattern: -1 at 16
// bits stores 0xFFFF, and -32768 as int16 stores 0x8000.
inline void store(std::vector<std::uint8_t>& buf, std::size_t index, const TiffRecipe& s, double v) {
    std::size_t bytes = s.bits / 8;
    std::uint8_t* p = buf.data() + index * bytes;
    if (s.format == SAMPLEFORMAT_IEEEFP && s.bits == 32) {
        float f = float(v);
        std::memcpy(p, &f, 4);
    } else if (s.format == SAMPLEFORMAT_IEEEFP && s.bits == 64) {
        std::memcpy(p, &v, 8);
    } else if (s.format == SAMPLEFORMAT_INT) {
        std::int64_t i = std::int64_t(v);
        std::memcpy(p, &i, bytes);  // little-endian host
    } else {
        std::uint64_t u = std::uint64_t(std::int64_t(v));
        std::memcpy(p, &u, bytes);
    }
}

// Decodes one sample at p as a double: 32-bit floats, signed integers of 8, 16 or 32 bits, and
// unsigned integers of the same sizes otherwise.
inline double load(const std::uint8_t* p, std::uint16_t bits, std::uint16_t format) {
    if (format == SAMPLEFORMAT_IEEEFP && bits == 32) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    if (format == SAMPLEFORMAT_INT) {
        if (bits == 8) return double(*reinterpret_cast<const std::int8_t*>(p));
        if (bits == 16) { std::int16_t v; std::memcpy(&v, p, 2); return v; }
        std::int32_t v; std::memcpy(&v, p, 4); return v;
    }
    if (bits == 8) return *p;
    if (bits == 16) { std::uint16_t v; std::memcpy(&v, p, 2); return v; }
    std::uint32_t v; std::memcpy(&v, p, 4); return v;
}

// Must run before any pixel is written, since TIFFScanlineSize and TIFFTileSize in writePixels
// depend on these tags. Tiling wins over rowsPerStrip, and a rowsPerStrip of 0 leaves libtiff's
// choice.
inline void setTags(TIFF* tif, const TiffRecipe& s) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, s.cols);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.rows);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.bands);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.format);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, s.planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, s.photometric);
    if (s.xResolution) TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(*s.xResolution));
    if (s.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, s.tileWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, s.tileLength);
    } else if (s.rowsPerStrip) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
    }
    if (!s.colorMap.empty()) {
        std::size_t n = std::size_t{1} << s.bits;
        TIFFSetField(tif, TIFFTAG_COLORMAP, s.colorMap.data(), s.colorMap.data() + n, s.colorMap.data() + 2 * n);
    }
    if (!s.tiePoints.empty())
        TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, int(s.tiePoints.size()), s.tiePoints.data());
    if (!s.pixelScale.empty())
        TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, int(s.pixelScale.size()), s.pixelScale.data());
    if (!s.transformation.empty())
        TIFFSetField(tif, TIFFTAG_GEOTRANSMATRIX, int(s.transformation.size()), s.transformation.data());
    if (!s.noData.empty()) {
        // libtiff does not know tag 42113, so it is registered on this handle as a custom ASCII
        // field before it is set; the table is static because libtiff keeps pointing at it.
        static const TIFFFieldInfo kNoData[] = {
            {42113, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoDataValue")}};
        TIFFMergeFieldInfo(tif, kNoData, 1);
        TIFFSetField(tif, 42113, s.noData.c_str());
    }
}

// Samples go out plane by plane: with separate planes every row of band 0 comes before band 1, and
// `value` gets the plane as its band; with contiguous samples each pixel carries all bands.
inline void writePixels(TIFF* tif, const TiffRecipe& s) {
    const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.bands : 1;
    const int perPixel = s.planar == PLANARCONFIG_SEPARATE ? 1 : s.bands;
    if (!s.tiled) {
        std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t r = 0; r < s.rows; ++r) {
                for (std::uint32_t c = 0; c < s.cols; ++c)
                    for (int b = 0; b < perPixel; ++b)
                        store(row, std::size_t(c) * perPixel + b, s, s.value(planes > 1 ? p : b, r, c));
                // Rows are written in order within each plane, which compressed strips need.
                TIFFWriteScanline(tif, row.data(), r, std::uint16_t(p));
            }
        return;
    }
    std::vector<std::uint8_t> tile(TIFFTileSize(tif));
    for (int p = 0; p < planes; ++p)
        for (std::uint32_t y = 0; y < s.rows; y += s.tileLength)
            for (std::uint32_t x = 0; x < s.cols; x += s.tileWidth) {
                // Edge tiles reach past the image; clearing the buffer leaves their outside pixels
                // 0. A 4 x 3 image in 32 x 16 tiles, for instance, is one tile with all but 12
                // pixels at 0.
                std::fill(tile.begin(), tile.end(), 0);
                for (std::uint32_t j = 0; j < s.tileLength; ++j)
                    for (std::uint32_t k = 0; k < s.tileWidth; ++k) {
                        if (y + j >= s.rows || x + k >= s.cols) continue;
                        for (int b = 0; b < perPixel; ++b)
                            store(tile, (std::size_t(j) * s.tileWidth + k) * perPixel + b, s,
                                  s.value(planes > 1 ? p : b, y + j, x + k));
                    }
                TIFFWriteTile(tif, tile.data(), x, y, 0, std::uint16_t(p));
            }
}

// One deflated strip of 65536 x 65536 8-bit samples in 64 bytes, which deflate cannot
// expand to: a file whose tags claim far more than it holds.
inline void writeStripClaimingFourGigabytes(const std::string& path) {
    TIFF* t = XTIFFOpen(path.c_str(), "w");
    if (!t) return;
    TiffRecipe s;
    // One strip of the whole image: 65536 x 65536 one-byte samples is 4 GiB.
    s.cols = s.rows = s.rowsPerStrip = 65536;
    s.compression = COMPRESSION_ADOBE_DEFLATE;
    setTags(t, s);
    std::vector<std::uint8_t> bytes(64, 1);
    // A raw write stores the bytes exactly as given, with no compression; no GeoKeys are written
    // to this file.
    TIFFWriteRawStrip(t, 0, bytes.data(), tmsize_t(bytes.size()));
    XTIFFClose(t);
}

inline bool writeTiff(const std::string& path, const TiffRecipe& s) {
    // In libtiff's mode string 'b' selects big-endian order and '8' BigTIFF, so a big-endian
    // BigTIFF opens with "wb8".
    const std::string mode = std::string(s.bigEndian ? "wb" : "w") + (s.bigTiff ? "8" : "");
    TIFF* tif = XTIFFOpen(path.c_str(), mode.c_str());
    if (!tif) return false;
    // The GTIF handle is made before the tags and keys are set and freed only after GTIFWriteKeys,
    // which must run before XTIFFClose so the keys reach the directory written on close.
    GTIF* gtif = GTIFNew(tif);
    setTags(tif, s);
    for (const auto& k : s.keys) {
        if (!k.values.empty() && k.type == TYPE_DOUBLE) {
            GTIFKeySet(gtif, k.id, TYPE_DOUBLE, int(k.values.size()), const_cast<double*>(k.values.data()));
        } else if (!k.values.empty()) {
            std::vector<unsigned short> codes(k.values.begin(), k.values.end());
            GTIFKeySet(gtif, k.id, TYPE_SHORT, int(codes.size()), codes.data());
        } else if (k.type == TYPE_SHORT) GTIFKeySet(gtif, k.id, TYPE_SHORT, 1, int(k.value));
        else if (k.type == TYPE_DOUBLE) GTIFKeySet(gtif, k.id, TYPE_DOUBLE, 1, k.value);
        else GTIFKeySet(gtif, k.id, TYPE_ASCII, 0, k.text.c_str());
    }
    writePixels(tif, s);
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
    // The result reports only whether the file could be opened.
    return true;
}

// Every sample of a file as [band][row * cols + col], whatever its layout.
struct Image {
    std::uint32_t cols = 0, rows = 0;
    std::uint16_t bands = 0, bits = 0, format = 1, planar = 1;
    bool tiled = false;
    std::vector<std::vector<double>> samples;
    double at(int b, std::uint32_t r, std::uint32_t c) const { return samples[b][std::size_t(r) * cols + c]; }
};

inline std::optional<Image> readImage(const std::string& path) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return std::nullopt;
    Image im;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &im.cols);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &im.rows);
    // The defaulted reads fill in TIFF's defaults (one band, 1 bit, unsigned, contiguous) for tags
    // the file leaves out.
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &im.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &im.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &im.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &im.planar);
    im.tiled = TIFFIsTiled(tif);
    im.samples.assign(im.bands, std::vector<double>(std::size_t(im.cols) * im.rows));
    const int planes = im.planar == PLANARCONFIG_SEPARATE ? im.bands : 1;
    const int perPixel = im.planar == PLANARCONFIG_SEPARATE ? 1 : im.bands;
    // Samples are addressed in whole bytes, so only multiples of 8 bits decode here.
    const std::size_t bytes = im.bits / 8;
    if (!im.tiled) {
        std::vector<std::uint8_t> row(TIFFScanlineSize(tif));
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t r = 0; r < im.rows; ++r) {
                TIFFReadScanline(tif, row.data(), r, std::uint16_t(p));
                for (std::uint32_t c = 0; c < im.cols; ++c)
                    for (int b = 0; b < perPixel; ++b)
                        im.samples[planes > 1 ? p : b][std::size_t(r) * im.cols + c] =
                            load(row.data() + (std::size_t(c) * perPixel + b) * bytes, im.bits, im.format);
            }
    } else {
        std::uint32_t tw = 0, tl = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &tl);
        std::vector<std::uint8_t> tile(TIFFTileSize(tif));
        for (int p = 0; p < planes; ++p)
            for (std::uint32_t y = 0; y < im.rows; y += tl)
                for (std::uint32_t x = 0; x < im.cols; x += tw) {
                    TIFFReadTile(tif, tile.data(), x, y, 0, std::uint16_t(p));
                    // Both bounds clip the edge tiles, so the zero padding beyond the image never
                    // reaches `samples`.
                    for (std::uint32_t j = 0; j < tl && y + j < im.rows; ++j)
                        for (std::uint32_t k = 0; k < tw && x + k < im.cols; ++k)
                            for (int b = 0; b < perPixel; ++b)
                                im.samples[planes > 1 ? p : b][std::size_t(y + j) * im.cols + x + k] =
                                    load(tile.data() + ((std::size_t(j) * tw + k) * perPixel + b) * bytes, im.bits,
                                         im.format);
                }
    }
    XTIFFClose(tif);
    return im;
}

// Sample type of a recipe: bits and sample format as one short name.
struct Kind {
    const char* name;
    std::uint16_t bits, format;
};
inline const Kind kKinds[] = {{"u8", 8, SAMPLEFORMAT_UINT},  {"i8", 8, SAMPLEFORMAT_INT},
                              {"u16", 16, SAMPLEFORMAT_UINT}, {"i16", 16, SAMPLEFORMAT_INT},
                              {"u32", 32, SAMPLEFORMAT_UINT}, {"i32", 32, SAMPLEFORMAT_INT},
                              {"f32", 32, SAMPLEFORMAT_IEEEFP}};

// Distinct values of band b at (r, c) that span much of a kind's range.
inline double valueOf(const Kind& k, int b, std::uint32_t r, std::uint32_t c) {
    // For example, base 255 gives 65535 as u16, 31750 as i16, 2080000000 as i32, 4080000007 as u32
    // and 43.75 as f32, while base 0 gives -32000, -2000000000, 7 and -20.25; each stays inside
    // its type's range, and float values are exact quarters.
    const double base = double((b * 50 + r * 7 + c * 3) % 256);  // 0..255
    if (k.format == SAMPLEFORMAT_IEEEFP) return base / 4.0 - 20.25;
    if (k.bits == 8) return k.format == SAMPLEFORMAT_INT ? base - 128 : base;
    if (k.bits == 16) return k.format == SAMPLEFORMAT_INT ? base * 250 - 32000 : base * 257;
    return k.format == SAMPLEFORMAT_INT ? base * 16000000.0 - 2000000000.0 : base * 16000000.0 + 7;
}

inline TiffRecipe recipeOf(const Kind& k) {
    TiffRecipe s;
    s.bits = k.bits;
    s.format = k.format;
    // The Kind is captured by value, so the recipe stays usable after the caller's Kind goes away.
    s.value = [k](int b, std::uint32_t r, std::uint32_t c) { return valueOf(k, b, r, c); };
    return s;
}

// The organisations of a file: strips or tiles, samples together or in planes.
struct Layout {
    const char* name;
    bool tiled;
    std::uint16_t planar;
    std::uint16_t compression;
    std::uint32_t rowsPerStrip;
};
inline const Layout kLayouts[] = {
    {"strips/contig", false, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 1},
    {"strips/separate", false, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 1},
    {"strips/lzw/5 rows", false, PLANARCONFIG_SEPARATE, COMPRESSION_LZW, 5},
    {"tiles/contig", true, PLANARCONFIG_CONTIG, COMPRESSION_NONE, 0},
    {"tiles/separate", true, PLANARCONFIG_SEPARATE, COMPRESSION_NONE, 0},
    {"tiles/deflate", true, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, 0},
};

inline void applyLayout(TiffRecipe& s, const Layout& l) {
    s.tiled = l.tiled;
    s.planar = l.planar;
    s.compression = l.compression;
    s.rowsPerStrip = l.rowsPerStrip;
    // Tile sides are always 32 x 16, both multiples of 16 as TIFF requires, whatever the recipe
    // held.
    s.tileWidth = 32;
    s.tileLength = 16;
}

// A small GeoTIFF whose GTCitationGeoKey is stored as a SHORT (a code where the text
// belongs), of one band or of four bands together; the fuzz regressions hold both.
inline TiffRecipe shortCitationRecipe(std::uint16_t bands) {
    TiffRecipe s;
    s.cols = 8;
    s.rows = 6;
    s.bands = bands;
    // Replaces the default keys as a whole, so these files carry no linear-units key.
    s.keys = {{GTModelTypeGeoKey, TYPE_SHORT, 1},
              {GTRasterTypeGeoKey, TYPE_SHORT, 1},
              {GTCitationGeoKey, TYPE_SHORT, 7},
              {ProjectedCSTypeGeoKey, TYPE_SHORT, 32643}};
    return s;
}

// Spoils the first bytes of one strip (or tile) of a compressed file, so that it no
// longer decodes while the file keeps its length.
inline bool DamageStrile(const std::string& path, std::uint32_t strile) {
    TIFF* tif = XTIFFOpen(path.c_str(), "r");
    if (!tif) return false;
    // Offset and byte count are read through libtiff, and the handle is closed before the raw
    // write. With separate planes the strile index runs through every strip or tile of band 0
    // first.
    const std::uint64_t offset = TIFFGetStrileOffset(tif, strile);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tif, strile);
    XTIFFClose(tif);
    // Strips or tiles shorter than the four junk bytes are left as they are, and the call reports
    // false.
    if (bytes < 4) return false;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    const unsigned char junk[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    const bool ok = std::fseek(f, long(offset), SEEK_SET) == 0 && std::fwrite(junk, 1, 4, f) == 4;
    return std::fclose(f) == 0 && ok;
}

// Points one strip (or tile) of a little-endian BigTIFF written above at `offset`: the
// table of offsets is written again at the end of the file, as 64-bit values.
inline bool SetStrileOffset(const std::string& path, std::uint32_t strile, std::uint64_t offset) {
    // Reads every offset through libtiff, changes one, appends the whole table at the end of the
    // file as 8-byte values, then repoints each StripOffsets or TileOffsets entry there with type
    // 16 (LONG8); entry counts stay as they were.
    std::vector<std::uint64_t> offsets;
    {
        TIFF* tif = XTIFFOpen(path.c_str(), "r");
        if (!tif || !TIFFIsBigTIFF(tif)) {
            if (tif) XTIFFClose(tif);
            return false;
        }
        const std::uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
        for (std::uint32_t s = 0; s < count; ++s) offsets.push_back(TIFFGetStrileOffset(tif, s));
        XTIFFClose(tif);
    }
    if (strile >= offsets.size()) return false;
    offsets[strile] = offset;
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    auto at = [f](std::uint64_t where, void* out, std::size_t n) {
        return std::fseek(f, long(where), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    };
    auto put = [f](std::uint64_t where, const void* in, std::size_t n) {
        return std::fseek(f, long(where), SEEK_SET) == 0 && std::fwrite(in, 1, n, f) == n;
    };
    std::uint64_t ifd = 0, entries = 0;
    // In a BigTIFF header the first directory's offset is the 8 bytes at 8, and the directory
    // starts with an 8-byte entry count; reading them raw assumes a little-endian file and host.
    bool ok = at(8, &ifd, 8) && at(ifd, &entries, 8) && std::fseek(f, 0, SEEK_END) == 0;
    const long end = std::ftell(f);
    ok = ok && end > 0 && put(std::uint64_t(end), offsets.data(), offsets.size() * 8);
    bool found = false;
    for (std::uint64_t i = 0; ok && i < entries; ++i) {
        // Each BigTIFF entry is 20 bytes: tag, type, 8-byte count, then the 8-byte value or offset
        // at +12.
        const std::uint64_t entry = ifd + 8 + 20 * i;
        std::uint16_t tag = 0;
        ok = at(entry, &tag, 2);
        if (!ok || (tag != 273 && tag != 324)) continue;
        const std::uint16_t long8 = 16;
        const std::uint64_t array = std::uint64_t(end);
        ok = put(entry + 2, &long8, 2) && put(entry + 12, &array, 8);
        found = true;
    }
    // False as well when no offset entry was found, though the table has been appended by then.
    return std::fclose(f) == 0 && ok && found;
}

// Spoils the GeoKey directory of a little-endian classic TIFF written above, the two
// ways GDAL still opens with a warning: a key count far beyond the directory, or a
// key whose values lie beyond the end of GeoDoubleParams.
enum class SpoiledKeys { Count, Index };
// Finds the GeoKeyDirectory tag (34735) in a classic directory of 12-byte entries; its SHORT
// values sit in the entry itself when they fit in 4 bytes, otherwise at the offset given.
inline bool SpoilGeoKeyDirectory(const std::string& path, SpoiledKeys how) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    auto at = [f](long offset, void* out, std::size_t n) {
        return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
    };
    auto put = [f](long offset, const void* in, std::size_t n) {
        return std::fseek(f, offset, SEEK_SET) == 0 && std::fwrite(in, 1, n, f) == n;
    };
    std::uint32_t ifd = 0;
    std::uint16_t entries = 0;
    bool ok = at(4, &ifd, 4) && at(long(ifd), &entries, 2);
    long directory = -1;
    for (std::uint16_t i = 0; ok && i < entries; ++i) {
        std::uint16_t tag = 0;
        std::uint32_t count = 0, offset = 0;
        const long entry = long(ifd) + 2 + 12 * i;
        ok = at(entry, &tag, 2) && at(entry + 4, &count, 4) && at(entry + 8, &offset, 4);
        if (ok && tag == 34735) directory = count * 2 > 4 ? long(offset) : entry + 8;
    }
    std::uint16_t keys = 0;
    // The directory header is four SHORTs, the fourth (at +6) being the number of keys; at least
    // one key is required.
    ok = ok && directory >= 0 && at(directory + 6, &keys, 2) && keys > 0;
    if (ok && how == SpoiledKeys::Count) {
        const std::uint16_t claimed = 5000;
        ok = put(directory + 6, &claimed, 2);
    } else if (ok) {
        const std::uint16_t where[3] = {34736, 1, 900};  // location, count, index
        // Keys follow the header as four SHORTs each (id, location, count, value); this rewrites
        // the last key's location, count and index. With 4 keys the write lands at directory + 34.
        ok = put(directory + 8 + 8 * (keys - 1) + 2, where, 6);
    }
    return std::fclose(f) == 0 && ok;
}

// The TIFF version its header gives: 42 classic, 43 BigTIFF, 0 for a file that is
// neither or cannot be read.
inline int TiffVersion(const std::string& path) {
    unsigned char head[4] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    const bool read = f && std::fread(head, 1, 4, f) == 4;
    if (f) std::fclose(f);
    if (!read) return 0;
    // Any file starting with II or MM yields its 16-bit version field in that byte order, so "II"
    // followed by 42, 0 gives 42.
    if (head[0] == 'I' && head[1] == 'I') return head[2] | head[3] << 8;
    if (head[0] == 'M' && head[1] == 'M') return head[2] << 8 | head[3];
    return 0;
}

// While it lives, no file of this process may grow beyond the given size: writes
// past it fail as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored first, so a write beyond the limit fails with an error instead of
        // ending the process; the destructor undoes the steps in reverse order.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = nullptr;
};

}  // namespace fixture
