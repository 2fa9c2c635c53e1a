#pragma once
// JPEG-in-TIFF files whose strips or tiles each hold a smaller picture than the block:
// libtiff warns "Improper JPEG strip/tile size" and decodes the picture alone, so the
// rest of each block is written by no decode, and GDAL reads it as 0. And a heap whose
// fresh memory is not 0, so that a reader handing on what it never wrote shows it.
// Header only: the readers', Skyloom's and Tessmark's tests share it.
#include "raster/tests/GdalFiles.h"
#include "raster/tests/TiffBytes.h"

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace fixture {

// While it lives, fresh heap blocks read 0xBE, not 0 (glibc's malloc; AddressSanitizer's
// allocator fills the first 4 KB of each block with 0xBE by itself).
class FreshHeapFill {
public:
    FreshHeapFill() { mallopt(M_PERTURB, 0x41); }  // fresh blocks get the byte's complement
    ~FreshHeapFill() { mallopt(M_PERTURB, 0); }
    FreshHeapFill(const FreshHeapFill&) = delete;
    FreshHeapFill& operator=(const FreshHeapFill&) = delete;
    // The fill is in force, so that a test cannot pass for want of it.
    bool Active() const {
        auto* block = static_cast<volatile unsigned char*>(std::malloc(512));
        const bool filled = block && block[0] == 0xBE && block[511] == 0xBE;
        std::free(const_cast<unsigned char*>(block));
        return filled;
    }
};

struct SmallerPictures {
    const char* name;
    std::uint32_t cols, rows;
    std::uint16_t bands;  // 1 grey, 3 YCbCr (turned into RGB as it decodes)
    bool tiled;
    std::uint32_t blockWidth, blockLength;  // a tile's, or the strip's width (the image's) and rows
    std::uint32_t pictureWidth, pictureLength;
};

// The cases the tests read: the first two are laid out as the damaged files of the
// fuzz regressions are.
inline const SmallerPictures kSmallerPictures[] = {
    {"32 x 32 colour tiles holding 17 x 9", 37, 19, 3, true, 32, 32, 17, 9},
    {"a 37-wide colour strip holding 5 x 19", 37, 19, 3, false, 37, 19, 5, 19},
    {"16 x 16 grey tiles holding 9 x 16, three across and two down", 40, 30, 1, true, 16, 16, 9, 16},
    {"8-row grey strips holding 11 x 8", 29, 21, 1, false, 29, 8, 11, 8},
    {"a 19-row grey strip holding 37 x 1", 37, 19, 1, false, 37, 19, 37, 1},
};

// One baseline JPEG of a picture that differs from block to block.
inline std::string EncodeJpeg(std::uint32_t width, std::uint32_t height, std::uint16_t bands, int block) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &bytes, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = bands;
    c.in_color_space = bands == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(std::size_t(width) * bands);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE(40 + (block * 37 + y * 5 + i * 3) % 180);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return out;
}

inline std::string BuildSmallerPictures(const SmallerPictures& s) {
    std::string data;
    std::vector<std::uint32_t> offsets, counts;
    const std::uint32_t across = s.tiled ? (s.cols + s.blockWidth - 1) / s.blockWidth : 1;
    const std::uint32_t down = (s.rows + s.blockLength - 1) / s.blockLength;
    for (std::uint32_t b = 0; b < across * down; ++b) {
        // The last strip holds only the rows left, its picture no more.
        const std::uint32_t left = s.rows - b / across * s.blockLength;
        const std::uint32_t length = s.tiled ? s.pictureLength : std::min(s.pictureLength, left);
        offsets.push_back(std::uint32_t(data.size()));
        data += EncodeJpeg(s.pictureWidth, length, s.bands, int(b));
        counts.push_back(std::uint32_t(data.size()) - offsets.back());
    }
    std::vector<TiffEntry> entries = {{256, 4, {s.cols}},
                                      {257, 4, {s.rows}},
                                      {258, 3, std::vector<std::uint32_t>(s.bands, 8)},
                                      {259, 3, {7}},
                                      {262, 3, {s.bands == 3 ? 6u : 1u}},
                                      {277, 3, {s.bands}},
                                      {284, 3, {1}}};
    if (s.bands == 3) entries.push_back({530, 3, {2, 2}});
    if (s.tiled) {
        entries.push_back({322, 4, {s.blockWidth}});
        entries.push_back({323, 4, {s.blockLength}});
        entries.push_back({324, 4, offsets});
        entries.push_back({325, 4, counts});
    } else {
        entries.push_back({273, 4, offsets});
        entries.push_back({278, 4, {s.blockLength}});
        entries.push_back({279, 4, counts});
    }
    return BuildTiff(entries, data);
}

inline bool WriteSmallerPictures(const std::string& path, const SmallerPictures& s) {
    const std::string bytes = BuildSmallerPictures(s);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && written;
}

// Whether sample (row, col) lies in the picture its block holds.
inline bool InPicture(const SmallerPictures& s, std::uint32_t row, std::uint32_t col) {
    return row % s.blockLength < s.pictureLength && (s.tiled ? col % s.blockWidth : col) < s.pictureWidth;
}

// What GDAL reads of the file, every pixel's samples together row after row, with what
// no decode wrote as 0: GDAL itself reads 0 there only where its block buffer was
// fresh. Nothing when GDAL cannot read it.
inline std::optional<std::vector<std::uint8_t>> GdalPictures(const std::string& path, const std::string& scratch,
                                                             const SmallerPictures& s) {
    auto samples = gdal::Samples(path, scratch);
    if (!samples || samples->size() != std::size_t(s.cols) * s.rows * s.bands) return std::nullopt;
    for (std::size_t i = 0; i < samples->size(); ++i) {
        const std::size_t pixel = i / s.bands;
        if (!InPicture(s, std::uint32_t(pixel / s.cols), std::uint32_t(pixel % s.cols))) (*samples)[i] = 0;
    }
    return samples;
}

}  // namespace fixture
