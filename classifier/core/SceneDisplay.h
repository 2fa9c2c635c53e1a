#pragma once
// What the classifier shows of a scene: the reduced display (one pixel of every s-th
// column of every s-th row) read into a pixel buffer's BMP block, the display
// statistics of its channels, and the full-resolution block under the training
// window read into the buffer's FR block.
//
// Display pixel (x, y) of step s shows full-resolution column x * s of row
// y * s + s - 1; the display has columns / s by rows / s pixels.
#include "classifier/core/Buffer.h"
#include "classifier/core/DisplayStretch.h"
#include "classifier/core/GeoTiffFile.h"
#include "platform/core/Progress.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace classifier {

// Full-resolution rows of a scene, one plane at a time, into a line buffer of the
// scene's line length.
struct SceneRows {
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    int bands = 0;
    int planes = 1;  // 1: bands interleaved by pixel; bands: one plane per band
    std::function<void(int plane, std::uint32_t row, void* line)> read;
};
// The rows of an open scene file, read with its ReadLine.
SceneRows RowsOf(CGeoTiffFile& file);

struct DisplaySize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t Pixels() const { return std::uint64_t(width) * height; }
};

inline DisplaySize DisplaySizeOf(std::uint32_t columns, std::uint32_t rows, std::uint8_t step) {
    const std::uint32_t s = step ? step : 1;
    return {columns / s, rows / s};
}
inline std::uint32_t DisplayedColumn(std::uint32_t x, std::uint8_t step) { return x * step; }
inline std::uint32_t DisplayedRow(std::uint32_t y, std::uint8_t step) { return y * step + step - 1; }

// A block of the scene in full-resolution pixels.
struct FullResBlock {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The full-resolution box on the display of step s and the block of the scene the
// training window shows under it. A block of n pixels across is a box of n / s
// displayed pixels (at least one); the box stays on the display, and the block of a
// box whose corner is displayed pixel p starts at scene pixel p * s, so both cover the
// same cells. At its last place on either axis the box's block ends with the scene:
// the pixels right of and below the last displayed ones (columns % s, rows % s) are
// then in it too, and every pixel of the scene can be brought into the window.
class FullResBox {
public:
    FullResBox(std::uint32_t columns, std::uint32_t rows, std::uint8_t step)
        : m_columns(columns), m_rows(rows), m_step(step ? step : 1) {}

    // The block a picture of width x height shows: no more than the scene has.
    DisplaySize BlockSize(std::uint32_t width, std::uint32_t height) const {
        return {std::min(width, m_columns), std::min(height, m_rows)};
    }
    // The box of a block, in displayed pixels.
    DisplaySize BoxSize(std::uint32_t blockWidth, std::uint32_t blockHeight) const {
        return {BoxLength(blockWidth, m_columns), BoxLength(blockHeight, m_rows)};
    }
    // The box's top-left corner nearest to (x, y) with the whole box on the display.
    std::int64_t PlaceX(std::int64_t x, std::uint32_t blockWidth) const { return Place(x, blockWidth, m_columns); }
    std::int64_t PlaceY(std::int64_t y, std::uint32_t blockHeight) const { return Place(y, blockHeight, m_rows); }
    // Whether the box of the block fits on the display with its corner at (x, y).
    bool Fits(std::int64_t x, std::int64_t y, std::uint32_t blockWidth, std::uint32_t blockHeight) const;
    // The block under the box with its corner at (x, y) (a corner off the display is
    // taken to the nearest place on it).
    FullResBlock BlockAt(std::int64_t x, std::int64_t y, std::uint32_t blockWidth, std::uint32_t blockHeight) const;

private:
    std::uint32_t BoxLength(std::uint32_t block, std::uint32_t length) const;
    std::int64_t Place(std::int64_t at, std::uint32_t block, std::uint32_t length) const;
    std::uint32_t First(std::int64_t at, std::uint32_t block, std::uint32_t length) const;

    std::uint32_t m_columns;
    std::uint32_t m_rows;
    std::uint32_t m_step;
};

struct DisplayLoad {
    bool read = false;           // the scene could be walked
    bool readError = false;      // some rows could not be read (shown as zeros)
    std::string reason;          // what the library said of it
    std::uint32_t maxValue = 0;  // largest sample of any band among the displayed pixels
    std::uint32_t rowsRead = 0;  // scanlines read (a row of each plane counts once)
};

// Reads the displayed pixels of the scene at path into the buffer's BMP block
// ((rows / s) x (columns / s) pixels of buffer.m_values bands, allocated here): only
// the rows shown, each once, through the raster core's row walker. 16-bit values are
// then scaled in memory so that the largest becomes 255 (buffer.m_max holds it);
// 8-bit values stay as they are. The progress bar runs from 0 to 100.
DisplayLoad LoadDisplayBlock(const std::string& path, std::uint8_t step, Buffer& buffer,
                             platform::IProgress* progress = nullptr);

// Statistics of one display channel.
struct ChannelStatistics {
    Histogram histogram{};
    std::uint32_t peak = 0;  // largest count of a non-zero value
    unsigned minimum = 255;
    unsigned maximum = 0;

    void Count(unsigned v) {
        v &= 0xFF;
        const std::uint32_t count = ++histogram[v];
        if (count > peak && v != 0) peak = count;
        if (v < minimum) minimum = v;
        if (v > maximum) maximum = v;
    }
    // Limits of 0 become 1, then about T pixels are clipped at each end.
    void Clip(std::uint64_t threshold);
};

// Copies width x height full-resolution pixels starting at column c0, row r0 into
// the buffer's FR block (allocated here), reading each scene row once through the
// buffer's line buffers; pixels outside the scene are 0. Sets m_maxFR to the largest
// value (1 when all are 0) and returns it.
std::uint32_t LoadFullResBlock(const SceneRows& scene, Buffer& buffer, std::uint32_t c0, std::uint32_t r0,
                               std::uint32_t width, std::uint32_t height);

}  // namespace classifier
