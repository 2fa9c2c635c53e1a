// The one mapping of rectification and registration: rounding, bounds, both orders;
// the corners that size the output; the registration area (polygon by the winding
// rule at pixel centres, or the rectangle); the lines a turn reaches; the walk that
// resamples through the source blocks it holds, against a per-pixel reference.
#include "tessmark/core/Resample.h"

#include "raster/core/TiffStriles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace {

using tessmark::CornerRecord;
using tessmark::LineLayout;
using tessmark::Polynomial;
using tessmark::SourceMapping;
using tessmark::SourcePixel;
using tessmark::ToIndex;

Polynomial Affine(float c0, float cx, float cy, float d0, float dx, float dy) {
    return {{c0, cx, cy, 0, 0, 0}, {d0, dx, dy, 0, 0, 0}, 1};
}
const Polynomial kIdentity = Affine(0, 1, 0, 0, 0, 1);

TEST(ToIndex, NearestPixelCentreAndNothingFarAway) {
    const struct {
        float value;
        std::optional<int> index;
    } cases[] = {
        {0.0f, 0},  {0.49f, 0},  {0.5f, 1},   {0.99f, 1},  {1.99f, 2},           {-0.0001f, 0},
        {-0.5f, 0}, {-0.51f, -1}, {-1.0f, -1}, {-1.5f, -1}, {3e9f, std::nullopt}, {-3e9f, std::nullopt},
        {NAN, std::nullopt}, {INFINITY, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ToIndex(c.value), c.index) << c.value;
}

TEST(SourceMapping, AcceptsEveryPixelOfTheImageAndNothingElse) {
    const struct {
        const char* name;
        Polynomial poly;
        int x, y;
        std::optional<SourcePixel> source;
    } cases[] = {
        {"identity origin", kIdentity, 0, 0, SourcePixel{0, 0}},
        {"identity last pixel", kIdentity, 9, 4, SourcePixel{4, 9}},
        {"identity column at size", kIdentity, 10, 0, std::nullopt},
        {"identity line at size", kIdentity, 0, 5, std::nullopt},
        {"identity before the start", kIdentity, -1, 0, std::nullopt},
        {"shift +3, -2", Affine(-3, 1, 0, 2, 0, 1), 3, 0, SourcePixel{2, 0}},
        {"shift leaves the image", Affine(-3, 1, 0, 2, 0, 1), 2, 0, std::nullopt},
        {"just below 0 rounds in", Affine(-0.01f, 1, 0, 0, 0, 1), 0, 0, SourcePixel{0, 0}},
        {"half a pixel before 0 is inside", Affine(-0.5f, 1, 0, 0, 0, 1), 0, 0, SourcePixel{0, 0}},
        {"more than half a pixel before 0 is outside", Affine(-0.6f, 1, 0, 0, 0, 1), 0, 0, std::nullopt},
        {"a 0.7 shift takes the next pixel", Affine(0.7f, 1, 0, 0.7f, 0, 1), 3, 2, SourcePixel{3, 4}},
        {"a 0.3 shift keeps the pixel", Affine(0.3f, 1, 0, 0.3f, 0, 1), 3, 2, SourcePixel{2, 3}},
        {"just below the size rounds out", Affine(-0.01f, 1, 0, 0, 0, 1), 10, 0, std::nullopt},
        {"half scale rounds up", Affine(0, 0.5f, 0, 0, 0, 0.5f), 19, 9, std::nullopt},
        {"half scale", Affine(0, 0.5f, 0, 0, 0, 0.5f), 18, 8, SourcePixel{4, 9}},
        {"swap axes", Affine(0, 0, 1, 0, 1, 0), 3, 7, SourcePixel{3, 7}},
        // Second order: 1, x, x², y, xy, y².
        {"x squared", {{0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, 2}, 3, 2, SourcePixel{2, 9}},
        {"xy into the line", {{0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0}, 2}, 2, 2, SourcePixel{4, 2}},
        {"y squared", {{0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 1}, 2}, 1, 3, std::nullopt},
        {"first order ignores c3..c5", {{0, 1, 0, 5, 5, 5}, {0, 0, 1, 5, 5, 5}, 1}, 1, 1, SourcePixel{1, 1}},
    };
    for (const auto& c : cases) {
        const SourceMapping map(c.poly, 5, 10);
        EXPECT_EQ(map(c.x, c.y), c.source) << c.name;
    }
}

TEST(MapCorners, CornersAtTheImageSizeTruncatedAndClamped) {
    const struct {
        const char* name;
        Polynomial forward;
        int rows, cols;
        CornerRecord::Points points;
    } cases[] = {
        {"identity", kIdentity, 4, 6, {{{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}, {6, 4}}}},
        {"shift", Affine(10.7f, 1, 0, 3.2f, 0, 1), 4, 6, {{{10, 3}, {16, 3}, {16, 7}, {10, 7}, {10, 3}, {16, 7}}}},
        {"negative side clamped", Affine(-2.5f, 1, 0, -1, 0, 1), 4, 6, {{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 3}}}},
        {"mirrored", Affine(20, -1, 0, 0, 0, 2), 4, 6, {{{20, 0}, {14, 0}, {14, 8}, {20, 8}, {14, 0}, {20, 8}}}},
        {"rotated", Affine(4, 0, 1, 0, 1, 0), 4, 6, {{{4, 0}, {4, 6}, {8, 6}, {8, 0}, {4, 0}, {8, 6}}}},
    };
    for (const auto& c : cases) {
        const CornerRecord r = tessmark::MapCorners(c.forward, c.rows, c.cols);
        EXPECT_EQ(r.points, c.points) << c.name;
        EXPECT_EQ(r.Width(), c.points[5].x - c.points[4].x) << c.name;
        EXPECT_EQ(r.Height(), c.points[5].y - c.points[4].y) << c.name;
    }
    const CornerRecord id = tessmark::MapCorners(kIdentity, 4, 6);
    EXPECT_EQ(id.Width(), 6);
    EXPECT_EQ(id.Height(), 4);
}

// Every pixel of a window by the per-pixel rule, compared with the spans.
void ExpectSpansMatchPixels(const tessmark::RegisterArea& area, int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
        std::vector<bool> inSpan(static_cast<std::size_t>(x1 - x0), false);
        for (const auto& [a, b] : area.Spans(y, x0, x1)) {
            ASSERT_LT(a, b);
            for (int x = a; x < b; ++x) inSpan[static_cast<std::size_t>(x - x0)] = true;
        }
        for (int x = x0; x < x1; ++x)
            ASSERT_EQ(inSpan[static_cast<std::size_t>(x - x0)], area.Contains(x, y)) << x << "," << y;
    }
}

void SetPolygon(tessmark::TessmarkState& s, std::vector<platform::CPoint> pts) {
    for (std::size_t i = 0; i < pts.size(); ++i) s.mosaicMasterPts[i] = pts[i];
    s.mosaicLast = static_cast<int>(pts.size()) - 1;
    s.mosaicDefined = true;
}

TEST(RegisterArea, RectangleOfTheImageSizeWithoutAPolygon) {
    tessmark::TessmarkState s;
    const tessmark::RegisterArea area(s, 5, 8);
    EXPECT_TRUE(area.Contains(0, 0));
    EXPECT_TRUE(area.Contains(7, 4));
    EXPECT_FALSE(area.Contains(8, 0));
    EXPECT_FALSE(area.Contains(0, 5));
    EXPECT_FALSE(area.Contains(-1, 2));
    EXPECT_EQ(area.Spans(2, 3, 20), (std::vector<std::pair<int, int>>{{3, 8}}));
    EXPECT_TRUE(area.Spans(5, 0, 20).empty());
    ExpectSpansMatchPixels(area, -3, 12, -2, 8);
}

TEST(RegisterArea, PolygonsByTheWindingRuleAtPixelCentres) {
    const struct {
        const char* name;
        std::vector<platform::CPoint> pts;
    } cases[] = {
        {"closed triangle", {{2, 1}, {14, 3}, {6, 12}, {2, 1}}},
        {"square", {{3, 3}, {9, 3}, {9, 9}, {3, 9}}},
        {"self-overlapping star (winding keeps the centre)", {{10, 0}, {13, 19}, {0, 7}, {20, 7}, {7, 19}, {10, 0}}},
        {"concave", {{0, 0}, {16, 0}, {16, 12}, {8, 4}, {0, 12}}},
        {"degenerate", {{1, 1}, {5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tessmark::TessmarkState s;
        SetPolygon(s, c.pts);
        const tessmark::RegisterArea area(s, 100, 100);
        ExpectSpansMatchPixels(area, -2, 24, -2, 24);
    }
    tessmark::TessmarkState s;
    SetPolygon(s, {{3, 3}, {9, 3}, {9, 9}, {3, 9}});
    const tessmark::RegisterArea square(s, 100, 100);
    EXPECT_EQ(square.Spans(3, 0, 50), (std::vector<std::pair<int, int>>{{3, 9}}));
    EXPECT_TRUE(square.Spans(9, 0, 50).empty());
    EXPECT_EQ(square.Spans(5, 5, 7), (std::vector<std::pair<int, int>>{{5, 7}}));
    // The star's centre is wound twice: inside by the winding rule.
    tessmark::TessmarkState star;
    SetPolygon(star, {{10, 0}, {13, 19}, {0, 7}, {20, 7}, {7, 19}, {10, 0}});
    EXPECT_TRUE(tessmark::RegisterArea(star, 100, 100).Contains(10, 10));
}

// A turn by `degrees` about (cx, cy), moved by (dx, dy), scaled by `scale`.
Polynomial Turned(double degrees, double cx, double cy, double dx, double dy, double scale = 1) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a) * scale, s = std::sin(a) * scale;
    return Affine(float(cx + dx - c * cx + s * cy), float(c), float(-s), float(cy + dy - s * cx - c * cy), float(s),
                  float(c));
}

// What the mapping itself reaches: of every two neighbouring grid lines together, the
// target lines from the first to the last and the blocks they lie in.
tessmark::LineSpan ReachedByEveryPosition(const Polynomial& poly, const tessmark::PositionGrid& g,
                                          platform::CPoint shift, int rows, int cols, int blockLines) {
    tessmark::LineSpan most;
    std::vector<std::pair<int, int>> reach;  // per grid line, first and last; first > last: none
    for (int j = 0; j < g.rows; ++j) {
        std::pair<int, int> r{INT32_MAX, INT32_MIN};
        for (int i = 0; i < g.cols; ++i) {
            const auto [X, Y] = poly.Map(g.x0 + i * g.stepX, g.y0 + j * g.stepY);
            const auto x = ToIndex(X), y = ToIndex(Y);
            if (!x || !y) continue;
            const int px = *x - shift.x, line = *y - shift.y;
            if (px < 0 || px >= cols || line < 0 || line >= rows) continue;
            r = {std::min(r.first, line), std::max(r.second, line)};
        }
        reach.push_back(r);
    }
    for (std::size_t j = 0; j < reach.size(); ++j) {
        const std::pair<int, int> next = j + 1 < reach.size() ? reach[j + 1] : reach[j];
        const int first = std::min(reach[j].first, next.first), last = std::max(reach[j].second, next.second);
        if (first > last) continue;
        most.lines = std::max(most.lines, last - first + 1);
        most.blocks = std::max(most.blocks, last / blockLines - first / blockLines + 1);
    }
    return most;
}

// The lines a turned image's lines reach, which a cache must hold: never fewer than the
// mapping reaches (the cache would read blocks again for every line), and hardly more
// (a job would be refused that fits). Both directions: master positions to the source,
// and an image mapped forward onto an output less its corner.
TEST(ReachedLines, WhatTheMappingReachesAndHardlyMore) {
    const Polynomial quadratic{
        {3.0f, 0.98f, 0.0004f, 0.15f, 0.0f, 0.0f}, {-6.0f, 0.12f, 0.0009f, 0.97f, -0.0002f, 0.0003f}, 2};
    const struct {
        const char* name;
        Polynomial poly;
        tessmark::PositionGrid grid;
        platform::CPoint shift;
        int rows, cols, blockLines;
        int spare;  // lines beyond what the mapping reaches, at most
    } cases[] = {
        {"unturned", kIdentity, {0, 0, 200, 150}, {0, 0}, 150, 200, 1, 2},
        {"unturned, shifted and cut", Affine(-30, 1, 0, 20, 0, 1), {0, 0, 200, 150}, {0, 0}, 150, 200, 8, 2},
        {"6 degrees", Turned(6, 100, 75, 5, 5), {0, 0, 220, 170}, {0, 0}, 150, 200, 1, 3},
        {"6 degrees, blocks of 7", Turned(6, 100, 75, 5, 5), {0, 0, 220, 170}, {0, 0}, 150, 200, 7, 3},
        {"-6 degrees", Turned(-6, 100, 75, 5, 5), {0, 0, 220, 170}, {0, 0}, 150, 200, 1, 3},
        {"45 degrees, half size", Turned(45, 100, 75, 0, 0, 0.5), {-40, -40, 300, 260}, {0, 0}, 150, 200, 4, 2},
        {"90 degrees", Turned(90, 100, 75, 30, -20), {0, 0, 260, 260}, {0, 0}, 150, 200, 16, 2},
        {"180 degrees", Turned(180, 100, 75, 0, 0), {0, 0, 200, 150}, {0, 0}, 150, 200, 1, 2},
        {"second order", quadratic, {0, 0, 230, 190}, {0, 0}, 150, 200, 1, 2},
        {"30 degrees, every 3rd column of every 5th line", Turned(30, 100, 75, 0, 0), {-20, -30, 90, 50, 3, 5}, {0, 0},
         150, 200, 1, 6},
        {"forward, less the output's corner", Turned(-20, 60, 50, 40, 35), {0, 0, 120, 100}, {12, 9}, 140, 150, 1, 2},
        {"a lattice coarser than the grid", Turned(6, 1000, 750, 100, 100), {0, 0, 2200, 1700}, {0, 0}, 1500, 2000, 32,
         6},
        {"nothing inside", kIdentity, {500, 500, 50, 50}, {0, 0}, 150, 200, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const tessmark::LineSpan truth = ReachedByEveryPosition(c.poly, c.grid, c.shift, c.rows, c.cols, c.blockLines);
        const tessmark::LineSpan found = tessmark::ReachedLines(c.poly, c.grid, c.shift, c.rows, c.cols, c.blockLines);
        EXPECT_GE(found.lines, truth.lines);
        EXPECT_GE(found.blocks, truth.blocks);
        EXPECT_LE(found.lines, truth.lines + c.spare);
        EXPECT_LE(found.blocks, truth.blocks + 1 + c.spare / c.blockLines);
        if (std::string(c.name) == "90 degrees") EXPECT_EQ(truth.lines, 150);
        if (std::string(c.name) == "nothing inside") EXPECT_EQ(found.lines, 0);
    }
}

// A source of rows x cols pixels of `bands` bands in blocks of blockLines x blockCols,
// made as it is read: reads counted per block, lines in `failing` not read.
struct MadeSource {
    int rows = 30, cols = 40, bands = 3;
    int blockLines = 4, blockCols = 8;
    bool rereadable = true;
    std::vector<int> failing;
    std::map<int, int> reads;  // first line * 100000 + first column, reads
    std::vector<int> order;    // first line of each block read, in turn

    static std::uint8_t Sample(int b, int l, int c) { return static_cast<std::uint8_t>(b * 80 + l * 11 + c * 3); }
    tessmark::BlockSource Source() {
        tessmark::BlockSource s;
        s.lines = rows, s.cols = cols, s.bands = bands, s.sampleBytes = 1;
        s.blockLines = blockLines, s.blockCols = blockCols;
        s.rereadable = rereadable;
        s.read = [this](const tessmark::SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) {
            ++reads[r.top * 100000 + r.left];
            order.push_back(r.top);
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
        };
        return s;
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

// Every mapped position gets its source pixel, exactly as the one mapping takes it,
// whatever the turn, the blocks (wider and narrower than a chunk's reach), the output
// layout and the band assignment; positions outside the runs, or mapping outside the
// image, keep their bytes. A budget too small for the turn's blocks reads blocks again
// but gives the same bytes.
TEST(SourceWalk, CopiesEveryMappedPositionAsTheMappingTakesIt) {
    const int outRows = 60, outCols = 70, x0 = -3, y0 = -4;
    const struct {
        const char* name;
        int blockLines, blockCols;
        LineLayout out;
        std::vector<std::pair<int, int>> bands;
        std::uint64_t budget;  // 0: the machine's
    } layouts[] = {
        {"pixels, every band", 4, 8, LineLayout::ByPixel(3), {{0, 0}, {1, 1}, {2, 2}}, 0},
        {"lines, bands swapped, one left", 7, 40, LineLayout::ByLine(outCols), {{0, 2}, {2, 0}}, 0},
        {"pixels, whole lines, a tiny budget", 1, 40, LineLayout::ByPixel(3), {{0, 0}, {1, 1}, {2, 2}}, 1},
    };
    for (const auto& t : kTurns)
        for (const auto& l : layouts) {
            SCOPED_TRACE(std::string(t.name) + ", " + l.name);
            std::optional<raster::ScopedBlockBudget> budget;
            if (l.budget) budget.emplace(l.budget);
            MadeSource made;
            made.blockLines = l.blockLines, made.blockCols = l.blockCols;
            const tessmark::BlockSource source = made.Source();
            const SourceMapping map(t.poly, made.rows, made.cols);
            const tessmark::PositionGrid grid{x0, y0, outCols, outRows};
            const tessmark::WalkPlan plan = tessmark::PlanWalk(map, grid, source, std::size_t(outCols) * 3);
            tessmark::SourceWalk walk(map, grid, source, plan);
            // Every other line in two runs with a gap, the rest whole.
            std::vector<tessmark::ColumnRuns> runs;
            for (int r = 0; r < outRows; ++r)
                runs.push_back(r % 2 ? tessmark::ColumnRuns{{0, 20}, {31, outCols}} : tessmark::ColumnRuns{{0, outCols}});
            std::vector<std::uint8_t> out(std::size_t(outRows) * outCols * 3, 0xEE);
            for (int r0 = 0; r0 < outRows; r0 += walk.BandRows()) {
                const int n = std::min(walk.BandRows(), outRows - r0);
                std::vector<std::uint8_t*> lines;
                for (int k = 0; k < n; ++k) lines.push_back(&out[std::size_t(r0 + k) * outCols * 3]);
                const std::vector<tessmark::ColumnRuns> bandRuns(runs.begin() + r0, runs.begin() + r0 + n);
                ASSERT_TRUE(walk.Copy(r0, n, bandRuns, lines, {l.out, 1, 0, l.bands}));
            }
            int mapped = 0;
            for (int r = 0; r < outRows; ++r)
                for (int c = 0; c < outCols; ++c) {
                    const bool inRun = r % 2 == 0 || c < 20 || c >= 31;
                    const auto p = inRun ? map(x0 + c, y0 + r) : std::nullopt;
                    mapped += bool(p);
                    const std::uint8_t* line = &out[std::size_t(r) * outCols * 3];
                    for (int b = 0; b < 3; ++b) {
                        const auto pair = std::find_if(l.bands.begin(), l.bands.end(), [b](auto p) { return p.first == b; });
                        const int expected = p && pair != l.bands.end() ? MadeSource::Sample(pair->second, p->line, p->pixel) : 0xEE;
                        ASSERT_EQ(line[l.out.At(b, c)], expected) << "line " << r << " column " << c << " band " << b;
                    }
                }
            EXPECT_GT(mapped, 300);
            if (!l.budget && t.poly.order == 1) EXPECT_EQ(made.MostReads(), 1);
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
