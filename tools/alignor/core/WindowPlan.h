#pragma once
// Which tiles of the input each band of output rows needs. The input is cut into
// tiles of kTileLines lines by kTileColumns record samples; a first pass bounds the
// inverse model over every block of kBlockRows output rows and kChunkColumns output
// columns and notes the tiles under it. The engine then reads each tile when a block
// first needs it and lets it go after the last, so what it holds follows the band of
// the image the current rows come from, not the image's size.
#include "tools/alignor/core/PolyModel.h"

#include <cstdint>
#include <vector>

namespace alignor {

// Small tiles keep the band held narrow on a turned image: what a tile spans beyond
// the rows in hand is held for nothing.
constexpr int kTileLines = 8;  // powers of two: a sample's tile is found by shifts
constexpr int kTileColumns = 64;
constexpr int kTileLineShift = 3;
constexpr int kTileColumnShift = 6;
constexpr int kBlockRows = 4;
constexpr int kChunkColumns = 32;

// The output grid as the engines walk it.
struct OutputGrid {
    double ulx = 0.0, uly = 0.0;
    double px = 0.0, py = 0.0;
    int pixels = 0, lines = 0;
    bool mapOriented = true;

    // Centre of column c and of row r in output units: rows run south on a map and
    // down the reference image otherwise.
    double ColumnX(int c) const { return ulx + px / 2.0 + c * px; }
    double RowY(int r) const { return mapOriented ? uly - py / 2.0 - r * py : uly + py / 2.0 + r * py; }
};

// The input as tiles: lines of `recordLength` samples (a product's prefix included).
struct TileGrid {
    int lines = 0, recordLength = 0;
    int Rows() const { return (lines + kTileLines - 1) / kTileLines; }
    int Columns() const { return (recordLength + kTileColumns - 1) / kTileColumns; }
    std::size_t Count() const { return std::size_t(Rows()) * std::size_t(Columns()); }
};

// Tiles [row0, row1) x [col0, col1); empty when row0 >= row1 or col0 >= col1.
struct TileRange {
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    bool Empty() const { return row0 >= row1 || col0 >= col1; }
};

// Where the tiles of each block of output rows come from: the model over the output
// grid, the input's tiles and where its pixels lie in them.
struct WindowGeometry {
    PolyModel inverse;
    OutputGrid out;
    TileGrid grid;
    int prefix = 0, cols = 0;  // pixels start `prefix` samples into each record; `cols` of them
    int method = 1;            // the rule's reach: nearest and bilinear one line on, cubic one before and two on

    int Blocks() const { return out.lines > 0 ? (out.lines + kBlockRows - 1) / kBlockRows : 0; }
    // The tiles under each chunk of the block's rows.
    std::vector<TileRange> BlockTiles(int block) const;
};

// Only the last use of each tile is kept, in 16 bits: a table that grows with the
// image's area stays small beside it (two bytes a tile of 512 samples). Past 65,534
// blocks the last use counts in groups of blocks, and a tile may be held a little longer.
struct WindowPlan {
    static constexpr std::uint16_t kNever = 0xFFFF;

    WindowGeometry geometry;
    std::vector<std::uint16_t> lastUse;  // per tile: the last block (group) that needs it; kNever never
    int shift = 0;                       // blocks per group: 1 << shift
    std::uint64_t peakTiles = 0;         // most tiles held at once: each from its first use to its last

    // No block from `block` on needs tile i.
    bool Done(std::size_t i, int block) const {
        return lastUse[i] == kNever || (std::int64_t(lastUse[i]) + 1) << shift <= block;
    }
};

// The input (u, v) an inverse model gives anywhere in the rectangle [x0, x1] x [y0, y1]
// (either order) lies in [uMin, uMax] x [vMin, vMax]: a polynomial of at most the
// second order takes its extremes at corners, on edges or at one inner point.
struct ModelBounds {
    double uMin, uMax, vMin, vMax;
};
ModelBounds BoundModel(const PolyModel& inverse, double x0, double x1, double y0, double y1);

// The last use of every tile and the most tiles held at once, from the tiles under
// every block and chunk (with a rule's margin around each input point).
WindowPlan PlanWindow(const WindowGeometry& geometry);

}  // namespace alignor
