#pragma once
// Bytes of small raw images, written from their layouts: a 5000-byte header (size
// fields or the ".mrz" text header) then band-interleaved-by-line samples given by a
// function of band, line and column. Shared by the tests and the fuzz programs.
#include "raster/core/ImageInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace fixture {

using SampleFn = std::function<unsigned(int band, int line, int col)>;

// Samples of `bands` bands, line after line, `bytes` each (2: little-endian unless
// bigEndian).
inline std::string BilRaster(int rows, int cols, int bands, int bytes, const SampleFn& value, bool bigEndian = false) {
    std::string out;
    out.reserve(static_cast<std::size_t>(rows) * cols * bands * bytes);
    for (int l = 0; l < rows; ++l)
        for (int b = 0; b < bands; ++b)
            for (int c = 0; c < cols; ++c) {
                const unsigned v = value(b, l, c);
                if (bytes == 1) {
                    out += static_cast<char>(v & 0xFF);
                } else if (bigEndian) {
                    out += static_cast<char>((v >> 8) & 0xFF);
                    out += static_cast<char>(v & 0xFF);
                } else {
                    out += static_cast<char>(v & 0xFF);
                    out += static_cast<char>((v >> 8) & 0xFF);
                }
            }
    return out;
}

// The 5000-byte header of ".z9" and ".pct" files: lines and columns as text.
inline std::string SizeHeader(const std::string& rowsField, const std::string& colsField) {
    std::string h(5000, '\0');
    std::memcpy(h.data(), rowsField.data(), std::min<std::size_t>(rowsField.size(), 5));
    std::memcpy(h.data() + 5, colsField.data(), std::min<std::size_t>(colsField.size(), 5));
    return h;
}

inline std::string SizeHeader(int rows, int cols) { return SizeHeader(std::to_string(rows), std::to_string(cols)); }

// A ".mrz" header through the suite's own formatter.
inline std::string MrzHeader(int rows, int cols, int bands, int dataType, int bits, int interleave = 1,
                             const std::function<void(CImageInfo&)>& adjust = {}) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = rows;
    info->m_cols = cols;
    info->m_bands = bands;
    info->m_dataType = dataType;
    info->m_bitsPerPixel = bits;
    info->m_interleave = interleave;
    if (adjust) adjust(*info);
    MrzHeaderBytes header{};
    FormatMrzHeader(*info, header);
    return std::string(header.data(), header.size());
}

// A ".mrz" file whose header holds only the given first block as text (fields that
// no formatter would write), then `rasterBytes` bytes of 1.
inline std::string MrzWithFirstBlock(const std::string& firstBlock, std::size_t rasterBytes) {
    std::string h(5000, '\0');
    h.replace(0, firstBlock.size(), firstBlock);
    return h + std::string(rasterBytes, '\1');
}

// Distinct values per band, line and column that a display byte can tell apart.
inline unsigned Ramp(int band, int line, int col) { return static_cast<unsigned>((band * 40 + line * 3 + col) % 256); }

}  // namespace fixture
