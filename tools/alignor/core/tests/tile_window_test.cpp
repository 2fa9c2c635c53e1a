// The window of input tiles a registration holds: each tile read once when the plan's
// tiles fit, what it holds never past its cap, and every sample a chunk reads at hand
// while it is resampled, whatever the cap lets it keep.
#include "tools/alignor/core/TileWindow.h"

#include "tools/alignor/core/Resampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace alignor;

namespace {

// Samples that tell their place: band b of (line, column) is b * 100000 + line * 1000 + column.
class CountingSource : public BlockSource<float> {
public:
    explicit CountingSource(int bands) : m_bands(bands) {}
    std::optional<TileGrid> FileTiles() const override { return std::nullopt; }
    TileLayout Layout(int lines, int columns) const override { return TileLayout::Bands<float>(lines, columns, m_bands); }
    bool Read(int line, int lines, int col, int cols, const TileLayout& layout, float* dst) override {
        ++reads[{line, col}];
        if (failAt == reads.size()) return false;
        for (int l = 0; l < lines; ++l)
            for (int b = 0; b < m_bands; ++b)
                for (int c = 0; c < cols; ++c)
                    dst[l * layout.line + b * layout.band + c * layout.pixel] = float(b * 100000 + (line + l) * 1000 + col + c);
        return true;
    }
    std::map<std::pair<int, int>, int> reads;  // by the tile's first line and column
    std::size_t failAt = 0;                     // the read that fails; 0 none

private:
    int m_bands;
};

// A turn of 30 degrees over an input of 300 x 400 in tiles of 16 x 24.
WindowPlan TurnedPlan() {
    WindowGeometry g;
    const double a = 30 * M_PI / 180;
    g.inverse.order = 1, g.inverse.terms = 3;
    g.inverse.P = {120, std::cos(a), -std::sin(a), 0, 0, 0};
    g.inverse.Q = {-60, std::sin(a), std::cos(a), 0, 0, 0};
    g.out.ulx = 0, g.out.uly = 0, g.out.px = g.out.py = 1, g.out.pixels = 420, g.out.lines = 400, g.out.mapOriented = false;
    g.grid = {300, 400, 16, 24};
    g.cols = 400;
    g.method = kBilinear;
    return PlanWindow(g);
}

// Every sample the block's rule may read around each pixel is found, with its value.
void ExpectChunkAtHand(const WindowPlan& plan, const TileWindow<float>& window, int block, const ChunkTiles& chunk) {
    const WindowGeometry& g = plan.geometry;
    for (int r = block * kBlockRows; r < std::min((block + 1) * kBlockRows, g.out.lines); ++r)
        for (int c = chunk.first; c < chunk.end; ++c) {
            double u, v;
            g.inverse.Evaluate(g.out.ColumnX(c), g.out.RowY(r), &u, &v);
            if (!Inside(kBilinear, u, v, 400, 300)) continue;
            const int line = int(std::floor(v)) + 1, col = int(std::floor(u)) + 1;
            TileWindow<float>::Cursor cursor;
            ASSERT_TRUE(window.Find(line, col, cursor)) << "block " << block << " line " << line << " column " << col;
            EXPECT_EQ(cursor.At(line, col, window.Layout())[window.Layout().band], float(100000 + line * 1000 + col));
        }
}

}  // namespace

TEST(TileWindow, EachTileIsReadOnceWhenThePlanFits) {
    const WindowPlan plan = TurnedPlan();
    CountingSource source(2);
    const TileLayout layout = source.Layout(16, 24);
    TileWindow<float> window(plan, layout, plan.peakTiles * layout.samples * sizeof(float));
    ASSERT_TRUE(window.Allocate());
    for (int block = 0; block < plan.geometry.Blocks(); ++block) {
        const std::vector<ChunkTiles> chunks = plan.geometry.BlockTiles(block);
        bool whole = false;
        ASSERT_TRUE(window.Load(block, chunks, source, &whole));
        ASSERT_TRUE(whole) << block;
        for (const ChunkTiles& chunk : chunks) ExpectChunkAtHand(plan, window, block, chunk);
    }
    ASSERT_FALSE(source.reads.empty());
    for (const auto& [tile, count] : source.reads) EXPECT_EQ(count, 1) << tile.first << ", " << tile.second;
    EXPECT_LE(window.HeldBytes(), plan.peakTiles * window.TileBytes());
}

// Under a cap that holds a chunk's tiles but not a block's, the block is read a chunk
// at a time, tiles needed last let go first, and no more is ever held than the cap.
TEST(TileWindow, ATightCapHoldsEachChunkInTurn) {
    const WindowPlan plan = TurnedPlan();
    for (std::uint64_t tiles : {plan.chunkTiles, plan.chunkTiles + 3, plan.peakTiles / 2}) {
        CountingSource source(2);
        const TileLayout layout = source.Layout(16, 24);
        TileWindow<float> window(plan, layout, tiles * layout.samples * sizeof(float));
        ASSERT_TRUE(window.Allocate());
        int partial = 0;
        for (int block = 0; block < plan.geometry.Blocks(); ++block) {
            const std::vector<ChunkTiles> chunks = plan.geometry.BlockTiles(block);
            bool whole = false;
            ASSERT_TRUE(window.Load(block, chunks, source, &whole));
            partial += !whole;
            for (const ChunkTiles& chunk : chunks) {
                if (!whole) ASSERT_TRUE(window.Hold(chunk.tiles, source));
                ExpectChunkAtHand(plan, window, block, chunk);
                ASSERT_LE(window.HeldBytes(), tiles * window.TileBytes());
            }
        }
        EXPECT_FALSE(window.OutOfMemory());
        if (tiles == plan.chunkTiles) EXPECT_GT(partial, 0);
    }
}

TEST(TileWindow, AReadErrorIsNotLackOfMemory) {
    const WindowPlan plan = TurnedPlan();
    CountingSource source(1);
    source.failAt = 5;
    const TileLayout layout = source.Layout(16, 24);
    TileWindow<float> window(plan, layout, plan.peakTiles * layout.samples * sizeof(float));
    ASSERT_TRUE(window.Allocate());
    bool failed = false;
    for (int block = 0; block < plan.geometry.Blocks() && !failed; ++block) {
        bool whole = false;
        failed = !window.Load(block, plan.geometry.BlockTiles(block), source, &whole);
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(window.OutOfMemory());
}

// Bands a power of two apart would share one set of the processor's cache.
TEST(TileWindow, BandsOfATileAreNotAPowerOfTwoApart) {
    const TileLayout l = TileLayout::Bands<std::uint16_t>(1024, 1024, 10);
    EXPECT_NE(l.band % 2048, 0u);
    EXPECT_GE(l.band, std::size_t(1024 * 1024));
    EXPECT_EQ(l.samples, l.band * 10);
    const TileLayout p = TileLayout::Pixels(8, 100, 3);
    EXPECT_EQ(p.line, 300u);
    EXPECT_EQ(p.pixel, 3u);
    EXPECT_EQ(p.band, 1u);
    EXPECT_EQ(p.samples, 2400u);
}
