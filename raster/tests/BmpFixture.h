#pragma once
// Hand-built bottom-up BMP pictures for the reader tests: 24-bit, or 8-bit with a
// palette the readers must ignore; row padding holds 0xEE, which must never show.
#include <cstdint>
#include <functional>
#include <string>

namespace fixture {

struct Bgr {
    std::uint8_t b, g, r;
};

// Pixel (x, y), counted from the top, is bgr(x, y) at 24 bits and grey(x, y) at 8 bits.
inline std::string MakeBottomUpBmp(int width, int height, int bits, std::uint32_t compression,
                                   const std::function<Bgr(int, int)>& bgr,
                                   const std::function<std::uint8_t(int, int)>& grey) {
    const int rowBytes = width * bits / 8;
    const int stride = (rowBytes + 3) / 4 * 4;
    const int palette = bits == 8 ? 1024 : 0;
    std::string b(54 + palette + stride * height, '\0');
    auto put = [&b](int at, std::uint32_t v, int n) {
        for (int k = 0; k < n; ++k) b[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    put(10, 54 + palette, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, bits, 2);
    put(30, compression, 4);
    for (int k = 0; k < palette; ++k) b[54 + k] = char(0x55);
    for (int y = 0; y < height; ++y) {
        const int at = 54 + palette + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            if (bits == 24) {
                const Bgr p = bgr(x, y);
                b[at + 3 * x] = char(p.b);
                b[at + 3 * x + 1] = char(p.g);
                b[at + 3 * x + 2] = char(p.r);
            } else {
                b[at + x] = char(grey(x, y));
            }
        }
        for (int p = rowBytes; p < stride; ++p) b[at + p] = char(0xEE);
    }
    return b;
}

}  // namespace fixture
