/*
 * Builds the bytes of a sample file for tests. A 40-byte header comes from SampleScene. Each Area
 * then adds a record: a 'P', the pixel count, the pixels' bounding box, colours, value, sample
 * number, a 22-byte name, the threshold, padding, and each pixel's column, row and band values,
 * closed by 'E'. All numbers are little-endian, and claimedPixels and withEnd let a test write a
 * count that disagrees with the pixels or leave the end mark out.
 */
#pragma once
// Sample files written byte by byte from the layout tables, without the classifier's
// own record code, so the code under test never checks itself.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fixture {

struct Pixel {
    std::uint32_t column = 0, row = 0;
    std::vector<std::uint16_t> values;
};

struct Area {
    std::uint16_t value = 1;
    std::uint16_t sampleNumber = 1;
    std::string name = "CLASS";
    std::uint16_t red = 0, green = 0, blue = 0;
    std::uint16_t threshold = 0;
    std::vector<Pixel> pixels;
    bool withEnd = true;
    std::uint32_t claimedPixels = UINT32_MAX;  // pixel count written; default: pixels.size()
};

struct SampleScene {
    double xOrigin = 500000.0, yOrigin = 4000000.0;
    std::uint16_t bands = 2;
    std::uint32_t rows = 100, columns = 80;
};

inline void Le(std::string& out, std::uint64_t v, int bytes) {
    // Low byte first: Le(out, 0x0102, 2) appends 0x02 then 0x01.
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
}

inline void LeDouble(std::string& out, double d) {
    std::uint64_t u;
    // The double's bit pattern goes out through Le, so it is little-endian whatever the host's
    // byte order.
    std::memcpy(&u, &d, 8);
    Le(out, u, 8);
}

inline std::string HeaderBytes(const SampleScene& s) {
    std::string out;
    LeDouble(out, s.xOrigin);
    LeDouble(out, s.yOrigin);
    Le(out, s.bands, 2);
    Le(out, s.rows, 4);
    Le(out, s.columns, 4);
    out += std::string(14, ' ');
    return out;
}

inline std::string AreaBytes(const Area& a, std::uint16_t bands) {
    std::string out = "P";
    // UINT32_MAX means the pixels' own count is written, so that value itself cannot be claimed.
    Le(out, a.claimedPixels == UINT32_MAX ? a.pixels.size() : a.claimedPixels, 4);
    std::uint32_t c0 = UINT32_MAX, r0 = UINT32_MAX, c1 = 0, r1 = 0;
    for (const auto& p : a.pixels) {
        c0 = std::min(c0, p.column), r0 = std::min(r0, p.row);
        c1 = std::max(c1, p.column), r1 = std::max(r1, p.row);
    }
    // An area without pixels gets a box of 0, 0, 0, 0.
    if (a.pixels.empty()) c0 = r0 = 0;
    for (std::uint32_t v : {c0, r0, c1, r1}) Le(out, v, 4);
    for (std::uint16_t v : {a.red, a.green, a.blue, a.value, a.sampleNumber}) Le(out, v, 2);
    std::string name = a.name.substr(0, 22);
    name.resize(22, '\0');
    out += name;
    Le(out, a.threshold, 2);
    Le(out, 0, 2);
    for (int i = 0; i < 3; ++i) Le(out, 0, 4);
    for (const auto& p : a.pixels) {
        Le(out, p.column, 4);
        Le(out, p.row, 4);
        // Missing band values are written as 0, and values beyond the scene's band count are
        // dropped.
        for (std::uint16_t b = 0; b < bands; ++b) Le(out, b < p.values.size() ? p.values[b] : 0, 2);
    }
    if (a.withEnd) out += "E";
    return out;
}

inline std::string SampleFileBytes(const SampleScene& s, const std::vector<Area>& areas) {
    std::string out = HeaderBytes(s);
    for (const auto& a : areas) out += AreaBytes(a, s.bands);
    return out;
}

// An area of the given pixel values, placed along row `row` from column 0.
inline Area AreaOf(std::uint16_t value, const std::string& name, std::vector<std::vector<std::uint16_t>> values,
                   std::uint32_t row = 0, std::uint16_t sampleNumber = 1) {
    Area a;
    a.value = value;
    a.name = name;
    a.sampleNumber = sampleNumber;
    // The colours follow the value: value 3 gives 30, 60, 90.
    a.red = std::uint16_t(value * 10 % 256);
    a.green = std::uint16_t(value * 20 % 256);
    a.blue = std::uint16_t(value * 30 % 256);
    std::uint32_t column = 0;
    for (auto& v : values) a.pixels.push_back({column++, row, std::move(v)});
    return a;
}

}  // namespace fixture
