#pragma once
// Classic little-endian TIFFs assembled byte by byte, for files that libtiff would
// never write: tags that promise far more than the file holds, strips that point
// nowhere, image data cut short. Header only; the fuzz seeds use it too.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace fixture {

constexpr std::uint32_t kNowhere = 0xFFFFFFFF;

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type;  // 3 SHORT, 4 LONG
    std::vector<std::uint32_t> values;
};

// The header, one directory of the entries (sorted by tag), the values that do not
// fit in an entry, then the data block. StripOffsets (273) and TileOffsets (324) are
// given as offsets into the data block; kNowhere becomes offset 0. The data comes
// last, so cutting the file short cuts the image data and nothing else.
inline std::string BuildTiff(std::vector<TiffEntry> entries, const std::string& data) {
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    auto put = [](std::string& s, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) s += char((v >> (8 * k)) & 0xFF);
    };
    std::uint32_t extraBytes = 0;
    for (const TiffEntry& e : entries) {
        const std::uint32_t bytes = std::uint32_t(e.values.size()) * (e.type == 3 ? 2 : 4);
        if (bytes > 4) extraBytes += bytes;
    }
    const std::uint32_t extraAt = 8 + 2 + 12 * std::uint32_t(entries.size()) + 4;
    const std::uint32_t dataAt = extraAt + extraBytes;
    std::string out = "II";
    put(out, 42, 2);
    put(out, 8, 4);
    std::string extra;
    put(out, std::uint32_t(entries.size()), 2);
    for (TiffEntry e : entries) {
        if (e.tag == 273 || e.tag == 324)
            for (std::uint32_t& v : e.values) v = v == kNowhere ? 0 : v + dataAt;
        const int size = e.type == 3 ? 2 : 4;
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, std::uint32_t(e.values.size()), 4);
        std::string bytes;
        for (std::uint32_t v : e.values) put(bytes, v, size);
        if (bytes.size() <= 4) {
            bytes.resize(4, '\0');
            out += bytes;
        } else {
            put(out, extraAt + std::uint32_t(extra.size()), 4);
            extra += bytes;
        }
    }
    put(out, 0, 4);
    return out + extra + data;
}

// An uncompressed image of `bands` samples together, in strips of rowsPerStrip rows or
// (tileSize > 0) in square tiles, sample (b, r, c) being (b * 50 + r * 7 + c * 3) % 256
// (times 257 at 16 bits); format 2 marks the samples signed. The data comes last, so a
// copy cut short has lost its last rows.
struct PlainImage {
    std::uint32_t cols = 20, rows = 12;
    std::uint16_t bands = 1, bits = 8, format = 1;
    std::uint32_t rowsPerStrip = 1;
    std::uint32_t tileSize = 0;
    bool separate = false;  // band-sequential: a plane per band, the first band's first
    static std::uint32_t Sample(int b, std::uint32_t r, std::uint32_t c, int bits) {
        const std::uint32_t v = (std::uint32_t(b) * 50 + r * 7 + c * 3) % 256;
        return bits == 16 ? v * 257 : v;
    }
};

inline std::string BuildPlainTiff(const PlainImage& im) {
    const std::uint32_t bytes = im.bits / 8;
    std::string data;
    std::vector<std::uint32_t> offsets, counts;
    auto put = [&](std::uint32_t v) {
        for (std::uint32_t k = 0; k < bytes; ++k) data += char((v >> (8 * k)) & 0xFF);
    };
    const int planes = im.separate ? im.bands : 1;
    int plane = 0;
    auto block = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t width, std::uint32_t height) {
        offsets.push_back(std::uint32_t(data.size()));
        for (std::uint32_t r = y0; r < y0 + height; ++r)
            for (std::uint32_t c = x0; c < x0 + width; ++c)
                for (int b = im.separate ? plane : 0; b < (im.separate ? plane + 1 : int(im.bands)); ++b)
                    put(r < im.rows && c < im.cols ? PlainImage::Sample(b, r, c, im.bits) : 0);
        counts.push_back(std::uint32_t(data.size()) - offsets.back());
    };
    std::vector<TiffEntry> entries = {{256, 4, {im.cols}}, {257, 4, {im.rows}},
                                      {258, 3, std::vector<std::uint32_t>(im.bands, im.bits)},
                                      {259, 3, {1}},       {262, 3, {1}},
                                      {277, 3, {im.bands}}, {284, 3, {im.separate ? 2u : 1u}},
                                      {339, 3, std::vector<std::uint32_t>(im.bands, im.format)}};
    if (im.tileSize) {
        for (plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < im.rows; y += im.tileSize)
                for (std::uint32_t x = 0; x < im.cols; x += im.tileSize) block(x, y, im.tileSize, im.tileSize);
        entries.push_back({322, 4, {im.tileSize}});
        entries.push_back({323, 4, {im.tileSize}});
        entries.push_back({324, 4, offsets});
        entries.push_back({325, 4, counts});
    } else {
        for (plane = 0; plane < planes; ++plane)
            for (std::uint32_t y = 0; y < im.rows; y += im.rowsPerStrip)
                block(0, y, im.cols, std::min(im.rowsPerStrip, im.rows - y));
        entries.push_back({273, 4, offsets});
        entries.push_back({278, 4, {im.rowsPerStrip}});
        entries.push_back({279, 4, counts});
    }
    return BuildTiff(entries, data);
}

// One 8-bit band of side x side pixels in a single ZSTD tile that the file leaves out
// (no place, no bytes), as GDAL's SPARSE_OK writes it.
inline std::string OneTileLeftOut(std::uint32_t side) {
    return BuildTiff({{256, 4, {side}}, {257, 4, {side}}, {258, 3, {8}}, {259, 3, {50000}}, {262, 3, {1}}, {277, 3, {1}},
                      {322, 4, {side}}, {323, 4, {side}}, {324, 4, {kNowhere}}, {325, 4, {0}}},
                     "");
}

}  // namespace fixture
