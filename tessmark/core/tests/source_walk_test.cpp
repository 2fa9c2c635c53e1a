// The walk of the inverse mapping: every mapped position's pixel as the one mapping
// takes it, whatever the turn, the blocks, the output layout and the band assignment;
// each block read once through an affine turn, in order from the top where it can be;
// a line that cannot be read fails where it is reached; the visit of a strided grid;
// the plan's refusal of what passes the budget.
#include "tessmark/core/SourceWalk.h"

#include "raster/core/TiffStriles.h"
#include "tessmark/core/tests/Polynomials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

namespace {

using fixture::Affine;
using fixture::kIdentity;
using fixture::Turned;
using tessmark::LineLayout;
using tessmark::Polynomial;
using tessmark::SourceMapping;

// A source of rows x cols pixels of `bands` bands in blocks of blockLines x blockCols,
// made as it is read: reads counted per block, lines in `failing` not read. With
// `across`, blocks side by side are read up to that many at once.
struct MadeSource {
    int rows = 30, cols = 40, bands = 3;
    int blockLines = 4, blockCols = 8;
    bool rereadable = true;
    int across = 0;
    std::vector<int> failing;
    std::map<int, int> reads;  // first line * 100000 + first column, reads
    std::vector<int> order;    // first line of each block read, in turn

    static std::uint8_t Sample(int b, int l, int c) { return static_cast<std::uint8_t>(b * 83 + l * 11 + c * 3); }
    tessmark::BlockSource Source() {
        tessmark::BlockSource s;
        s.lines = rows, s.cols = cols, s.bands = bands, s.sampleBytes = 1;
        s.blockLines = blockLines, s.blockCols = blockCols;
        s.rereadable = rereadable;
        s.read = [this](const tessmark::SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) {
            order.push_back(r.top);
            return Read(r, out, stride, lineRead);
        };
        if (across) {
            s.acrossMost = across;
            s.readAcross = [this](const std::vector<tessmark::SourceRect>& rects, std::uint8_t* const* outs,
                                  const std::size_t* strides, std::uint8_t* const* lineRead) {
                EXPECT_LE(int(rects.size()), across);
                order.push_back(rects.front().top);
                bool all = true;
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    // Side by side in one row of blocks.
                    EXPECT_EQ(rects[i].top, rects.front().top);
                    if (i) EXPECT_EQ(rects[i].left, rects[i - 1].left + rects[i - 1].cols);
                    all = Read(rects[i], outs[i], strides[i], lineRead[i]) && all;
                }
                return all;
            };
        }
        return s;
    }
    bool Read(const tessmark::SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) {
        ++reads[r.top * 100000 + r.left];
        bool all = true;
        for (int j = 0; j < r.lines; ++j) {
            const bool fails = std::find(failing.begin(), failing.end(), r.top + j) != failing.end();
            lineRead[j] = !fails;
            all = all && !fails;
            for (int c = 0; c < r.cols && !fails; ++c)
                for (int b = 0; b < bands; ++b)
                    out[std::size_t(j) * stride + std::size_t(c * bands + b)] = Sample(b, r.top + j, r.left + c);
        }
        return all;
    }
    int MostReads() const {
        int most = 0;
        for (const auto& [block, n] : reads) most = std::max(most, n);
        return most;
    }
};

// Turns by `degrees` about a 30 x 40 image's centre, onto a master grid that holds it.
const struct {
    const char* name;
    Polynomial poly;
} kTurns[] = {
    {"unturned", kIdentity},
    {"shifted by fractions", Affine(-2.3f, 1, 0, 1.7f, 0, 1)},
    {"0.5 degrees", Turned(0.5, 20, 15, 6, 6)},
    {"6 degrees", Turned(6, 20, 15, 6, 6)},
    {"45 degrees", Turned(45, 20, 15, 6, 6)},
    {"90 degrees", Turned(90, 20, 15, 6, 6)},
    {"135 degrees", Turned(135, 20, 15, 6, 6)},
    {"-30 degrees, half scale", Turned(-30, 20, 15, 6, 6, 0.5)},
    {"second order", {{0.5f, 1.0f, 0.004f, 0.1f, 0.002f, 0.0f}, {-1.0f, 0.05f, 0.0f, 0.95f, 0.0f, 0.006f}, 2}},
};

// The bands of a source of `count` bands, each to its own number.
std::vector<std::pair<int, int>> EveryBand(int count) {
    std::vector<std::pair<int, int>> bands;
    for (int b = 0; b < count; ++b) bands.emplace_back(b, b);
    return bands;
}

// Every mapped position gets its source pixel, exactly as the one mapping takes it,
// whatever the turn, the blocks (wider and narrower than a chunk's reach, read one at
// a time or side by side), the output layout, the pixel's size and the band
// assignment; positions outside the runs, or mapping outside the image, keep their
// bytes, or those in the runs are zeroed when the copy blanks them (the bands it
// assigns). A budget too small for the turn's blocks reads blocks again but gives the
// same bytes.
TEST(SourceWalk, CopiesEveryMappedPositionAsTheMappingTakesIt) {
    const int outRows = 60, outCols = 70, x0 = -3, y0 = -4;
    const struct {
        const char* name;
        int blockLines, blockCols;
        int bands;
        LineLayout out;
        std::vector<std::pair<int, int>> pairs;
        std::uint64_t budget;  // 0: the machine's
        int across = 0;
        bool blank = false;
    } layouts[] = {
        {"pixels, every band", 4, 8, 3, LineLayout::ByPixel(3), EveryBand(3), 0},
        {"lines, bands swapped, one left", 7, 40, 3, LineLayout::ByLine(outCols), {{0, 2}, {2, 0}}, 0},
        {"pixels, whole lines, a tiny budget", 1, 40, 3, LineLayout::ByPixel(3), EveryBand(3), 1},
        {"pixels, blocks read three across", 4, 8, 3, LineLayout::ByPixel(3), EveryBand(3), 0, 3},
        {"pixels, blocks read across, a tiny budget", 4, 8, 3, LineLayout::ByPixel(3), EveryBand(3), 1, 5},
        {"pixels, the others blanked", 4, 8, 3, LineLayout::ByPixel(3), EveryBand(3), 0, 0, true},
        {"lines, one band left, the others blanked", 7, 40, 3, LineLayout::ByLine(outCols), {{0, 2}, {2, 0}}, 0, 0,
         true},
        {"pixels of five bands", 4, 8, 5, LineLayout::ByPixel(5), EveryBand(5), 0},
        {"pixels of seven bands", 4, 8, 7, LineLayout::ByPixel(7), EveryBand(7), 0, 0, true},
        {"pixels of thirteen bands", 4, 8, 13, LineLayout::ByPixel(13), EveryBand(13), 0},
        {"pixels of twenty bands", 4, 8, 20, LineLayout::ByPixel(20), EveryBand(20), 0, 0, true},
        {"pixels of forty bands", 4, 8, 40, LineLayout::ByPixel(40), EveryBand(40), 0, 2},
    };
    for (const auto& t : kTurns)
        for (const auto& l : layouts) {
            SCOPED_TRACE(std::string(t.name) + ", " + l.name);
            std::optional<raster::ScopedBlockBudget> budget;
            if (l.budget) budget.emplace(l.budget);
            MadeSource made;
            made.blockLines = l.blockLines, made.blockCols = l.blockCols;
            made.bands = l.bands;
            made.across = l.across;
            const tessmark::BlockSource source = made.Source();
            const SourceMapping map(t.poly, made.rows, made.cols);
            const tessmark::PositionGrid grid{x0, y0, outCols, outRows};
            const std::size_t lineBytes = std::size_t(outCols) * l.bands;
            const tessmark::WalkPlan plan = tessmark::PlanWalk(map, grid, source, lineBytes);
            tessmark::SourceWalk walk(map, grid, source, plan);
            // Every other line in two runs with a gap, the rest whole.
            std::vector<tessmark::ColumnRuns> runs;
            for (int r = 0; r < outRows; ++r)
                runs.push_back(r % 2 ? tessmark::ColumnRuns{{0, 20}, {31, outCols}} : tessmark::ColumnRuns{{0, outCols}});
            std::vector<std::uint8_t> out(std::size_t(outRows) * lineBytes, 0xEE);
            for (int r0 = 0; r0 < outRows; r0 += walk.BandRows()) {
                const int n = std::min(walk.BandRows(), outRows - r0);
                std::vector<std::uint8_t*> lines;
                for (int k = 0; k < n; ++k) lines.push_back(&out[std::size_t(r0 + k) * lineBytes]);
                const std::vector<tessmark::ColumnRuns> bandRuns(runs.begin() + r0, runs.begin() + r0 + n);
                ASSERT_TRUE(walk.Copy(r0, n, bandRuns, lines, {l.out, 1, 0, l.pairs, l.blank}));
            }
            int mapped = 0;
            for (int r = 0; r < outRows; ++r)
                for (int c = 0; c < outCols; ++c) {
                    const bool inRun = r % 2 == 0 || c < 20 || c >= 31;
                    const auto p = inRun ? map(x0 + c, y0 + r) : std::nullopt;
                    mapped += bool(p);
                    const std::uint8_t* line = &out[std::size_t(r) * lineBytes];
                    for (int b = 0; b < l.bands; ++b) {
                        const auto pair = std::find_if(l.pairs.begin(), l.pairs.end(), [b](auto p) { return p.first == b; });
                        const bool assigned = pair != l.pairs.end();
                        const int expected = p && assigned             ? MadeSource::Sample(pair->second, p->line, p->pixel)
                                             : inRun && assigned && l.blank ? 0
                                                                            : 0xEE;
                        ASSERT_EQ(line[l.out.At(b, c)], expected) << "line " << r << " column " << c << " band " << b;
                    }
                }
            EXPECT_GT(mapped, 300);
            if (!l.budget && t.poly.order == 1) EXPECT_EQ(made.MostReads(), 1);
        }
}

// Planes of samples put among pixels, the samples of a pixel together: every sample
// at its band, whatever the sample's width, the count of planes and of bands, and a
// count of pixels that the widest steps do not divide; the bands beyond the planes
// keep their bytes.
TEST(PutBands, PutsEverySampleAtItsBand) {
    const struct {
        int planes, bands, sampleBytes, count;
    } cases[] = {{4, 4, 2, 19}, {4, 4, 2, 8}, {4, 4, 2, 3}, {7, 7, 2, 21}, {3, 3, 1, 10}, {4, 6, 2, 9},
                 {5, 5, 4, 7},  {2, 2, 3, 5}, {9, 9, 1, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.planes) + " planes of " + std::to_string(c.sampleBytes) + " bytes among " +
                     std::to_string(c.bands) + " bands, " + std::to_string(c.count) + " pixels");
        const std::size_t w = std::size_t(c.sampleBytes);
        std::vector<std::vector<std::uint8_t>> planes(std::size_t(c.planes));
        std::vector<const std::uint8_t*> from;
        for (int k = 0; k < c.planes; ++k) {
            for (std::size_t i = 0; i < std::size_t(c.count) * w; ++i)
                planes[std::size_t(k)].push_back(std::uint8_t(k * 37 + i * 5 + 1));
            from.push_back(planes[std::size_t(k)].data());
        }
        std::vector<std::uint8_t> pixels(std::size_t(c.count) * c.bands * w + 16, 0xEE);
        tessmark::PutBands(from.data(), c.planes, c.count, c.bands, c.sampleBytes, pixels.data());
        for (int p = 0; p < c.count; ++p)
            for (int b = 0; b < c.bands; ++b)
                for (std::size_t i = 0; i < w; ++i) {
                    const std::uint8_t want = b < c.planes ? planes[std::size_t(b)][std::size_t(p) * w + i] : 0xEE;
                    ASSERT_EQ(pixels[(std::size_t(p) * c.bands + b) * w + i], want) << "pixel " << p << " band " << b;
                }
        for (std::size_t i = std::size_t(c.count) * c.bands * w; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], 0xEE);
    }
}

// Through an affine turn each block is read once and the walk holds no more than its
// plan says; a source read in order is read from the top down, so that a strip need
// not be kept, and the plan counts what its reader keeps when a turn reads it upwards.
TEST(SourceWalk, EachBlockIsReadOnceAndThePlanHoldsTheWalk) {
    for (const auto& t : kTurns) {
        if (t.poly.order != 1) continue;
        SCOPED_TRACE(t.name);
        MadeSource made;
        made.blockLines = 3, made.blockCols = made.cols;
        made.rereadable = false;
        tessmark::BlockSource source = made.Source();
        source.keptOutOfOrder = 12345;
        const SourceMapping map(t.poly, made.rows, made.cols);
        const tessmark::PositionGrid grid{-3, -4, 70, 60};
        // Output lines of 1 MB (as far as the plan knows): bands of a few lines.
        const tessmark::WalkPlan plan = tessmark::PlanWalk(map, grid, source, std::size_t(1) << 20);
        tessmark::SourceWalk walk(map, grid, source, plan);
        ASSERT_LT(walk.BandRows(), 10);
        std::vector<std::uint8_t> out(70 * 3 * std::size_t(walk.BandRows()));
        for (int r0 = 0; r0 < 60; r0 += walk.BandRows()) {
            const int n = std::min(walk.BandRows(), 60 - r0);
            std::vector<std::uint8_t*> lines;
            for (int k = 0; k < n; ++k) lines.push_back(&out[std::size_t(k) * 70 * 3]);
            ASSERT_TRUE(walk.Copy(r0, n, std::vector<tessmark::ColumnRuns>(std::size_t(n), {{0, 70}}), lines,
                                  {LineLayout::ByPixel(3), 1, 0, {{0, 0}, {1, 1}, {2, 2}}}));
        }
        EXPECT_EQ(made.MostReads(), 1);
        EXPECT_EQ(walk.Reads(), made.reads.size());
        EXPECT_LE(walk.MostHeld(), plan.blockBytes);
        EXPECT_GT(walk.MostHeld(), 0u);
        const bool downwards = std::is_sorted(made.order.begin(), made.order.end());
        EXPECT_EQ(plan.keptBytes, downwards ? 0u : 12345u);
        const std::string name = t.name;
        if (name == "135 degrees") EXPECT_FALSE(downwards);
        if (name == "45 degrees" || name == "6 degrees") EXPECT_TRUE(downwards);
    }
}

// A line that cannot be read fails the walk only when a mapped position reaches it.
TEST(SourceWalk, ALineThatCannotBeReadFailsOnlyWhereItIsReached) {
    const struct {
        const char* name;
        int failing;
        bool ok;
    } cases[] = {{"a line the output reaches", 12, false}, {"a line beyond the output's reach", 29, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MadeSource made;
        made.blockLines = 8;
        made.failing = {c.failing};
        const tessmark::BlockSource source = made.Source();
        // Lines 0 .. 24 of the source, unturned.
        const SourceMapping map(kIdentity, made.rows, made.cols);
        const tessmark::PositionGrid grid{0, 0, 40, 25};
        tessmark::SourceWalk walk(map, grid, source, tessmark::PlanWalk(map, grid, source, 40 * 3));
        bool ok = true;
        std::vector<std::uint8_t> out(std::size_t(walk.BandRows()) * 40 * 3);
        for (int r0 = 0; r0 < 25 && ok; r0 += walk.BandRows()) {
            const int n = std::min(walk.BandRows(), 25 - r0);
            std::vector<std::uint8_t*> lines;
            for (int k = 0; k < n; ++k) lines.push_back(&out[std::size_t(k) * 40 * 3]);
            ok = walk.Copy(r0, n, std::vector<tessmark::ColumnRuns>(std::size_t(n), {{0, 40}}), lines,
                           {LineLayout::ByPixel(3), 1, 0, {{0, 0}, {1, 1}, {2, 2}}});
        }
        EXPECT_EQ(ok, c.ok);
    }
}

// A visit hands every position of a strided grid its pixel, or none where nothing maps
// or the position is not wanted, which is then not mapped.
TEST(SourceWalk, AVisitHandsEveryPositionItsPixel) {
    MadeSource made;
    const tessmark::BlockSource source = made.Source();
    const SourceMapping map(Turned(30, 20, 15, 0, 0), made.rows, made.cols);
    const tessmark::PositionGrid grid{-10, -8, 25, 20, 3, 2};
    tessmark::SourceWalk walk(map, grid, source, tessmark::PlanWalk(map, grid, source, 25 * 3));
    std::map<std::pair<int, int>, int> seen;  // position, its first sample or -1
    for (int r0 = 0; r0 < grid.rows; r0 += walk.BandRows()) {
        const int n = std::min(walk.BandRows(), grid.rows - r0);
        ASSERT_TRUE(walk.Visit(
            r0, n, [](int, int c) { return c % 5 != 0; },
            [&](int k, int c, const std::uint8_t* pixel) { seen[{r0 + k, c}] = pixel ? pixel[1] : -1; }));
    }
    ASSERT_EQ(seen.size(), std::size_t(grid.rows * grid.cols));
    for (const auto& [at, sample] : seen) {
        const auto p = at.second % 5 ? map(grid.x0 + at.second * 3, grid.y0 + at.first * 2) : std::nullopt;
        EXPECT_EQ(sample, p ? MadeSource::Sample(1, p->line, p->pixel) : -1) << at.first << ", " << at.second;
    }
}

// A source that cannot be read again is refused when the blocks a turn holds, the
// output lines and what its reader keeps pass the budget, with what it needs in words;
// one that can be read again never is.
TEST(WalkPlan, ATurnBeyondTheBudgetIsRefusedUnlessItsBlocksCanBeReadAgain) {
    const raster::ScopedBlockBudget budget(std::uint64_t(1) << 20);
    MadeSource made;
    made.rows = made.cols = 1000;
    made.blockLines = 16, made.blockCols = 1000;
    made.rereadable = false;
    tessmark::BlockSource source = made.Source();
    const SourceMapping turned(Turned(90, 500, 500, 0, 0), 1000, 1000);
    const tessmark::PositionGrid grid{0, 0, 1000, 1000};
    tessmark::WalkPlan plan = tessmark::PlanWalk(turned, grid, source, 1000 * 3);
    EXPECT_FALSE(plan.Fits());
    EXPECT_EQ(plan.Problem(), "as the fit turns it, 64 output lines reach 1000 of its lines, held at once in blocks "
                              "of 16 lines: 4 MB with the output lines, more than the 1 MB that reading one file "
                              "may hold");
    source.rereadable = true;
    EXPECT_TRUE(tessmark::PlanWalk(turned, grid, source, 1000 * 3).Fits());
    source.rereadable = false;
    plan = tessmark::PlanWalk(SourceMapping(kIdentity, 1000, 1000), grid, source, 1000 * 3);
    EXPECT_TRUE(plan.Fits()) << plan.Problem();
    EXPECT_TRUE(plan.Problem().empty());
}

}  // namespace
