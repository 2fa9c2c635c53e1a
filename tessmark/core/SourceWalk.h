#pragma once
// The walk of the inverse mapping behind rectification, registration and the mosaic
// preview: the output in bands of lines and chunks of columns, each chunk mapped and
// copied from the source blocks it reaches, which are held while a band reaches them,
// so that through a turn of any angle each block is read once and an output pixel
// takes the same time whatever the image's size. Its plan walks the bands without
// reading: what it holds at once, weighed against the one budget before any work.
#include "raster/core/TiffStriles.h"
#include "tessmark/core/Resample.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tessmark {

// Pixels [left, left + cols) of lines [top, top + lines) of a source.
struct SourceRect {
    int top = 0, left = 0, lines = 0, cols = 0;
};

// A source as the inverse mapping reads it: in blocks of blockLines x blockCols pixels
// from (0, 0), those of the last row and column of blocks cut at the image's edge,
// each block's lines one after the other with the samples of a pixel together.
struct BlockSource {
    int lines = 0, cols = 0;
    int bands = 1, sampleBytes = 1;
    int blockLines = 1, blockCols = 1;
    // Reads the block `rect` into `out`, line j from out + j * stride, and marks in
    // `lineRead` (one byte a line) 1 for a line it read, 0 for one it could not. False
    // when any line could not be read.
    using Reader =
        std::function<bool(const SourceRect& rect, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead)>;
    Reader read;
    // Blocks side by side in one row of blocks read at once, rects[i] into outs[i]
    // (line j from outs[i] + j * strides[i]) and lineRead[i]: a read across them all
    // costs about what a read of one does. At most `acrossMost` blocks a call; none
    // when the source has no such reader.
    using AcrossReader = std::function<bool(const std::vector<SourceRect>& rects, std::uint8_t* const* outs,
                                            const std::size_t* strides, std::uint8_t* const* lineRead)>;
    AcrossReader readAcross;
    int acrossMost = 1;
    // Samples stored as they are: a block costs no more to read again than the first
    // time, so blocks beyond what may be held are given up and read again when needed,
    // never refused.
    bool rereadable = false;
    // What the reader itself keeps decoded beside the blocks: always (a row of tiles of
    // every band), or when blocks are not asked from the top down (a strip of every band).
    std::uint64_t keptAlways = 0;
    std::uint64_t keptOutOfOrder = 0;
    // The account the reader's kept strips are charged to: the blocks are too, so that
    // all one walk holds is weighed against the one budget.
    raster::KeptBytes account;

    std::size_t PixelBytes() const { return std::size_t(bands) * std::size_t(sampleBytes); }
    // Bytes from one line of a block of `cols` pixels to the next: whole cache lines, an
    // odd number of them, so that the lines a turn reads one after the other do not
    // crowd into a few sets of the processor's cache.
    std::size_t Stride(int cols) const;
    int BlockRows() const { return blockLines > 0 ? (lines + blockLines - 1) / blockLines : 0; }
    int BlockColumns() const { return blockCols > 0 ? (cols + blockCols - 1) / blockCols : 0; }
    SourceRect Block(int row, int col) const;
    // Blocks of a source whose lines are read in parts at their place in the file,
    // `columnBytes` a column for each read (the bands and size set): a few KB a read,
    // 64 lines a block; blocks side by side read together up to 16 KB a read.
    void InPlaceBlocks(std::size_t columnBytes);
};

// `count` samples of one band, `sampleBytes` each, put at band `band` among pixels of
// `bands` bands, the samples of a pixel together.
void PutBand(const std::uint8_t* samples, int count, int bands, int band, int sampleBytes, std::uint8_t* pixels);
// `count` samples of each of `planes` bands (samples[k] for band k, from band 0), put
// among pixels of `bands` bands: the samples of a pixel written together.
void PutBands(const std::uint8_t* const* samples, int planes, int count, int bands, int sampleBytes,
              std::uint8_t* pixels);

// A walk of the inverse mapping over the positions of a grid: its lines in bands of
// `bandRows`, each band in chunks of `chunkCols` positions. The source blocks a band's
// chunks can reach (their corners mapped, widened by the polynomial's bend) are held
// while the band is written, and given up when the next band reaches them no more:
// through an affine fit each block is read once, however the image is turned. The
// plan walks the bands without reading: the most bytes held at once, and whether the
// blocks are asked from the top down (a strip is then decoded once without keeping it).
struct WalkPlan {
    int bandRows = 1;
    int chunkCols = 1;
    std::uint64_t blockBytes = 0;   // the most the held blocks take at once
    int mostBlocks = 0;             // and how many they are
    int mostLines = 0;              // the most source lines they cover
    std::uint64_t outputBytes = 0;  // a band of output lines
    std::uint64_t keptBytes = 0;    // what the reader keeps besides, blocks asked out of order
    bool fullWidth = false;         // blocks of whole lines
    int blockLines = 1, blockCols = 1;
    bool rereadable = false;

    std::uint64_t Bytes() const { return blockBytes + outputBytes + keptBytes; }
    // Within raster::BlockBudget(), or blocks that may be read again.
    bool Fits() const;
    // Why it does not fit, for the detail beneath the refusal; empty when it fits.
    std::string Problem() const;
};
// `outLineBytes`: the bytes of one output line, of which a band is held.
WalkPlan PlanWalk(const SourceMapping& map, const PositionGrid& grid, const BlockSource& source,
                  std::size_t outLineBytes);

// Where a mapped pixel's samples go: output line k of a band, column firstCol + c for
// grid column c, for every (output band, source band) pair.
struct PixelCopy {
    LineLayout out;
    int sampleBytes = 1;
    int firstCol = 0;
    std::vector<std::pair<int, int>> bands;  // (output band, source band)
    // Positions of the runs that nothing maps get zeros, so that lines need not be
    // cleared first; else they keep their bytes.
    bool blank = false;
};

// Runs of grid columns [first, last) of one grid line that a band maps.
using ColumnRuns = std::vector<std::pair<int, int>>;

// The walk over the bands of a plan, holding the blocks they reach (the plan's walk,
// read): Copy fills output lines, Visit hands each position its source pixel.
class SourceWalk {
public:
    SourceWalk(const SourceMapping& map, const PositionGrid& grid, const BlockSource& source, const WalkPlan& plan);
    ~SourceWalk();
    SourceWalk(const SourceWalk&) = delete;
    SourceWalk& operator=(const SourceWalk&) = delete;

    int BandRows() const;
    // Grid lines r0 .. r0 + n - 1 (n at most BandRows()) into out[k] for line r0 + k:
    // over runs[k] every mapped position gets its samples; the others keep their bytes
    // (or are zeroed, as the copy says).
    // False when a source line it needed could not be read.
    bool Copy(int r0, int n, const std::vector<ColumnRuns>& runs, const std::vector<std::uint8_t*>& out,
              const PixelCopy& copy);
    // Every position (k, c) of grid lines r0 .. r0 + n - 1: its source pixel's samples
    // (bands in order), or null where nothing maps or the position is not `wanted`
    // (which is then not mapped).
    using Wanted = std::function<bool(int k, int c)>;
    using Visitor = std::function<void(int k, int c, const std::uint8_t* pixel)>;
    bool Visit(int r0, int n, const Wanted& wanted, const Visitor& visit);
    // Blocks read so far, and the most bytes they held at once.
    std::size_t Reads() const;
    std::uint64_t MostHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tessmark
