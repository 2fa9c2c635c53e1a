#pragma once
// Fixed-order reads from byte buffers: the shapefile mixes big-endian and
// little-endian fields, so every value says which it is, whatever the machine.
#include <bit>
#include <cstdint>
#include <cstring>

namespace vector_io {

inline std::int32_t ReadBE32(const unsigned char* p) {
    const std::uint32_t v = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
                            std::uint32_t(p[3]);
    return static_cast<std::int32_t>(v);
}

inline std::uint32_t ReadLEU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline std::int32_t ReadLE32(const unsigned char* p) { return static_cast<std::int32_t>(ReadLEU32(p)); }

inline std::uint16_t ReadLEU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(std::uint16_t(p[0]) | (std::uint16_t(p[1]) << 8));
}

inline double ReadLEDouble(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return std::bit_cast<double>(v);
}

}  // namespace vector_io
