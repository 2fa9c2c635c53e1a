// The one mapping of rectification and registration: rounding, bounds, both orders;
// the corners that size the output; the registration area (polygon by the winding
// rule at pixel centres, or the rectangle); the lines a turn reaches.
#include "tessmark/core/Resample.h"

#include "tessmark/core/tests/Polynomials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace {

using fixture::Affine;
using fixture::kIdentity;
using fixture::Turned;
using tessmark::CornerRecord;
using tessmark::Polynomial;
using tessmark::SourceMapping;
using tessmark::SourcePixel;
using tessmark::ToIndex;

// The value is rounded to the nearest index, with halves going up: 0.5 becomes 1, -0.5 becomes 0
// and -0.51 becomes -1. Values too large for an int, NaN and infinity give no index.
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
        // SourcePixel holds the line first and then the pixel.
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
        // An image of 5 lines and 10 columns.
        const SourceMapping map(c.poly, 5, 10);
        EXPECT_EQ(map(c.x, c.y), c.source) << c.name;
    }
}

TEST(MapCorners, CornersAtTheImageSizeTruncatedAndClamped) {
    const struct {
        const char* name;
        Polynomial forward;
        int rows, cols;
        // The four mapped corners are followed by the minimum and maximum corner, which size the
        // output.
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
        // The width and height are the maximum minus the minimum.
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
        // Spans are half-open column ranges inside [x0, x1); each must hold at least one pixel,
        // and together they must cover exactly the pixels that Contains accepts.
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
    // The area reads the points only up to mosaicLast, and only when mosaicDefined is set.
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
    // Spans are cut to the window as well as to the rectangle.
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
    // Spans never reach beyond the window they are given.
    EXPECT_EQ(square.Spans(5, 5, 7), (std::vector<std::pair<int, int>>{{5, 7}}));
    // The star's centre is wound twice: inside by the winding rule.
    tessmark::TessmarkState star;
    SetPolygon(star, {{10, 0}, {13, 19}, {0, 7}, {20, 7}, {7, 19}, {10, 0}});
    EXPECT_TRUE(tessmark::RegisterArea(star, 100, 100).Contains(10, 10));
}

// What the mapping itself reaches: of every two neighbouring grid lines together, the
// target lines from the first to the last and the blocks they lie in.
tessmark::LineSpan ReachedByEveryPosition(const Polynomial& poly, const tessmark::PositionGrid& g,
                                          platform::CPoint shift, int rows, int cols, int blockLines) {
    tessmark::LineSpan most;
    std::vector<std::pair<int, int>> reach;  // per grid line, first and last; first > last: none
    for (int j = 0; j < g.rows; ++j) {
        // Starts with first greater than last, meaning no target line has been reached yet.
        std::pair<int, int> r{INT32_MAX, INT32_MIN};
        for (int i = 0; i < g.cols; ++i) {
            // Grid positions start at (x0, y0) and advance by stepX and stepY.
            const auto [X, Y] = poly.Map(g.x0 + i * g.stepX, g.y0 + j * g.stepY);
            const auto x = ToIndex(X), y = ToIndex(Y);
            if (!x || !y) continue;
            // The shift is subtracted first, so a forward mapping onto an output with an offset
            // corner is counted in image lines.
            const int px = *x - shift.x, line = *y - shift.y;
            if (px < 0 || px >= cols || line < 0 || line >= rows) continue;
            r = {std::min(r.first, line), std::max(r.second, line)};
        }
        reach.push_back(r);
    }
    for (std::size_t j = 0; j < reach.size(); ++j) {
        // A cache must hold what two neighbouring grid lines reach together; the last grid line is
        // paired with itself.
        const std::pair<int, int> next = j + 1 < reach.size() ? reach[j + 1] : reach[j];
        const int first = std::min(reach[j].first, next.first), last = std::max(reach[j].second, next.second);
        if (first > last) continue;
        most.lines = std::max(most.lines, last - first + 1);
        // For example, first 5 and last 9 with blocks of 4 give 9/4 - 5/4 + 1 = 2 blocks.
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
        // For example, a spare of 3 lets ReachedLines report at most 3 lines more than the brute
        // force; blocks may exceed the brute force by 1 plus spare / blockLines.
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
        // At 90 degrees, each grid line crosses all 150 source lines.
        if (std::string(c.name) == "90 degrees") EXPECT_EQ(truth.lines, 150);
        // When no position lands in the image, nothing needs to be held.
        if (std::string(c.name) == "nothing inside") EXPECT_EQ(found.lines, 0);
    }
}

}  // namespace
