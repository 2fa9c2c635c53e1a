#pragma once
// Which parts of the input each band of output rows needs. The input is cut into
// tiles of kTileLines lines by kTileColumns record samples; a first pass bounds the
// inverse model over every block of kBlockRows output rows and kChunkColumns output
// columns and notes the tiles under it. The engine then reads each tile when a block
// first needs it and lets it go after the last, so what it holds follows the band of
// the image the current rows come from, not the image's size.
#include "tools/alignor/core/PolyModel.h"

#include <cstdint>
#include <vector>

namespace alignor {

constexpr int kTileLines = 16;      // powers of two: a sample's tile is found by shifts
constexpr int kTileColumns = 256;
constexpr int kTileLineShift = 4;
constexpr int kTileColumnShift = 8;
constexpr int kBlockRows = 16;
constexpr int kChunkColumns = 128;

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

struct WindowPlan {
    TileGrid grid;
    std::vector<std::vector<TileRange>> blocks;  // per block of output rows, its chunks' tiles
    std::vector<std::int32_t> firstUse, lastUse;  // per tile: blocks that need it first and last; -1 never
    std::uint64_t peakTiles = 0;  // most tiles held at once: each from its first use to its last
};

// The input (u, v) an inverse model gives anywhere in the rectangle [x0, x1] x [y0, y1]
// (either order) lies in [uMin, uMax] x [vMin, vMax]: a polynomial of at most the
// second order takes its extremes at corners, on edges or at one inner point.
struct ModelBounds {
    double uMin, uMax, vMin, vMax;
};
ModelBounds BoundModel(const PolyModel& inverse, double x0, double x1, double y0, double y1);

// Tiles under every block and chunk, for a rule's margin around each input point: the
// image pixels, `prefix` samples into each record, are `cols` wide and `grid.lines` high.
WindowPlan PlanWindow(const PolyModel& inverse, const OutputGrid& out, const TileGrid& grid, int prefix, int cols);

}  // namespace alignor
