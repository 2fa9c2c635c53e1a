#pragma once
// Which tiles of the input each band of output rows needs. The input is cut into
// tiles: the file's own strips or tiles where only whole ones can be decoded, else
// rectangles shaped for the turn (TileShapeFor). A first pass bounds the inverse model
// over every block of kBlockRows output rows and kChunkColumns output columns and
// notes the tiles under it. The engine then reads each tile when a block first needs
// it and lets it go after the last, so what it holds follows the band of the image
// the current rows come from, not the image's size.
#include "tools/alignor/core/PolyModel.h"

#include <cstdint>
#include <vector>

namespace alignor {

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

// n / d for any 32-bit n by one multiplication: the tile of a sample is found on
// every pixel.
class Divider {
public:
    explicit Divider(std::uint32_t d = 1) : m_magic(d > 1 ? ~std::uint64_t(0) / d + 1 : 0) {}
    std::uint32_t operator()(std::uint32_t n) const {
        return m_magic ? std::uint32_t((static_cast<unsigned __int128>(m_magic) * n) >> 64) : n;
    }

private:
    std::uint64_t m_magic;
};

// The input as tiles of `tileLines` lines by `tileColumns` record samples, over lines
// of `recordLength` samples (a product's prefix included). Tiles at the right and
// bottom edges hold what is left.
struct TileGrid {
    int lines = 0, recordLength = 0;
    int tileLines = 8, tileColumns = 64;

    int Rows() const { return int((std::int64_t(lines) + tileLines - 1) / tileLines); }
    int Columns() const { return int((std::int64_t(recordLength) + tileColumns - 1) / tileColumns); }
    std::size_t Count() const { return std::size_t(Rows()) * std::size_t(Columns()); }
    std::size_t Index(int row, int col) const { return std::size_t(row) * std::size_t(Columns()) + std::size_t(col); }
};

// Tiles [row0, row1) x [col0, col1); empty when row0 >= row1 or col0 >= col1.
struct TileRange {
    int row0 = 0, row1 = 0, col0 = 0, col1 = 0;
    bool Empty() const { return row0 >= row1 || col0 >= col1; }
    std::uint64_t Count() const { return Empty() ? 0 : std::uint64_t(row1 - row0) * std::uint64_t(col1 - col0); }
};

// The tiles under output columns [first, end) of a block's rows.
struct ChunkTiles {
    int first = 0, end = 0;
    TileRange tiles;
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
    // The chunks of the block's rows that sample the input, left to right, and the
    // tiles under each; the pixels of the other chunks fall outside the input.
    std::vector<ChunkTiles> BlockTiles(int block) const;
};

struct WindowPlan {
    static constexpr std::uint32_t kNever = 0xFFFFFFFF;

    WindowGeometry geometry;
    std::vector<std::uint32_t> lastUse;  // per tile: the last block that needs it; kNever never
    std::uint64_t peakTiles = 0;         // most tiles held at once: each from its first use to its last
    std::uint64_t chunkTiles = 0;        // most tiles one chunk needs: the least a window must hold

    // No block from `block` on needs tile i.
    bool Done(std::size_t i, int block) const { return lastUse[i] == kNever || std::int64_t(lastUse[i]) < block; }
};

// The input (u, v) an inverse model gives anywhere in the rectangle [x0, x1] x [y0, y1]
// (either order) lies in [uMin, uMax] x [vMin, vMax]: a polynomial of at most the
// second order takes its extremes at corners, on edges or at one inner point.
struct ModelBounds {
    double uMin, uMax, vMin, vMax;
};
ModelBounds BoundModel(const PolyModel& inverse, double x0, double x1, double y0, double y1);

// The shape of tiles cut for the turn, for a source that reads any rectangle: a tile
// stays in the window for as many output rows as its extent across the direction the
// rows take through the input, so the tiles are long along that direction and short
// across it (wide for an image barely turned, as narrow as may be at 45 and 90). Of
// about 2048 pixels, at least 8 lines and 64 columns: small enough that the band held
// is no wider than a window of lines would be, long enough that each read of a line
// is worth its call.
struct TileShape {
    int lines = 8, columns = 64;
};
TileShape TileShapeFor(const PolyModel& inverse, const OutputGrid& out, int lines, int recordLength);

// The last use of every tile, the most tiles held at once and the most one chunk
// needs, from the tiles under every block and chunk (with a rule's margin around each
// input point).
WindowPlan PlanWindow(const WindowGeometry& geometry);

}  // namespace alignor
