#pragma once
// Small JPEG pictures made by the tests themselves, and a plain full decode to compare
// against. Header only: shared by the reader's and the loader's tests.
#include <cstdio>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace sky::testing::jpeg {

// Sample c of pixel (x, y): red ramps with x, green with y, blue and black constant.
inline std::uint8_t sampleOf(int x, int y, int c) {
    switch (c) {
    case 0: return static_cast<std::uint8_t>(x * 13 % 256);
    case 1: return static_cast<std::uint8_t>(y * 7 % 256);
    case 2: return 90;
    default: return 30;
    }
}

// channels 1 grey, 3 colour (hsamp 2 gives 4:2:0, 1 gives 4:4:4), 4 CMYK.
inline void writeJpeg(const std::string& path, int width, int height, int channels, int hsamp = 2) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot create " + path);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = channels;
    c.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    if (channels == 3) {
        c.comp_info[0].h_samp_factor = hsamp;
        c.comp_info[0].v_samp_factor = hsamp;
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) row[x * channels + k] = sampleOf(x, y, channels == 1 ? 0 : k);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);
}

// Every row of a grey or colour picture, decoded start to end.
inline std::vector<std::uint8_t> decodeAll(const std::string& path, int channels) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_stdio_src(&d, f);
    jpeg_read_header(&d, TRUE);
    d.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&d);
    std::size_t stride = static_cast<std::size_t>(d.output_width) * d.output_components;
    std::vector<std::uint8_t> all(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
        JSAMPROW p = all.data() + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &p, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    std::fclose(f);
    return all;
}

}  // namespace sky::testing::jpeg
