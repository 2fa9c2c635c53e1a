/*
 * Checks the point-in-area tests for rings of vertices under the even-odd and winding fill rules,
 * and for rectangles and ellipses given by two corners. It also checks the row crossings and pixel
 * spans used to fill shapes by rows, and the conversion between twips and pixels. Every test holds
 * the same half-open rule: points on a left or top edge are inside and points on a right or bottom
 * edge are not. Two tests prove the parts agree with each other: tiles that share edges claim each
 * point exactly once, and span filling marks exactly the pixels whose centres the point test puts
 * inside.
 */
#include "platform/core/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace platform;

// Builds the square corner by corner: top-left, top-right, bottom-right, bottom-left. reversed
// walks the same outline the other way, which only the winding rule can tell apart.
Ring square(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }
Ring reversed(Ring ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

// One shape made of all its rings together, a point, and the expected answer under each fill rule.
struct HitCase {
    const char* name;
    std::vector<Ring> rings;
    double x, y;
    bool evenOdd, winding;
};

const Ring kSquare = square(10, 10, 60, 60);
// kHole lies wholly inside kOuter. The hole cases pair it with kOuter, either reversed or as it
// stands.
const Ring kOuter = square(0, 0, 100, 100);
const Ring kHole = square(25, 25, 75, 75);
// A square with a notch cut into its bottom side.
const Ring kNotched = {{0, 0}, {40, 0}, {40, 40}, {20, 20}, {0, 40}};
// A five-pointed star drawn in one stroke. Its centre pentagon is circled twice, so even-odd
// leaves the centre out and winding puts it in.
const Ring kStar = {{50, 0}, {80, 90}, {0, 35}, {100, 35}, {20, 90}};

// Under the half-open rule only the top-left corner of kSquare is inside. A reversed hole owns its
// own left edge at x = 25, so that edge is outside the area, while its right edge at x = 75
// belongs to the area.
TEST(Geometry, PointInRingsByBothRules) {
    const HitCase cases[] = {
        {"top-left corner", {kSquare}, 10, 10, true, true},
        {"left edge", {kSquare}, 10, 59, true, true},
        {"top edge", {kSquare}, 35, 10, true, true},
        {"just inside bottom-right", {kSquare}, 59.99, 59.99, true, true},
        {"right edge", {kSquare}, 60, 30, false, false},
        {"bottom edge", {kSquare}, 30, 60, false, false},
        {"top-right corner", {kSquare}, 60, 10, false, false},
        {"bottom-left corner", {kSquare}, 10, 60, false, false},
        {"left of the square", {kSquare}, 9.99, 30, false, false},
        {"above the square", {kSquare}, 30, 9.99, false, false},
        {"other direction, corner", {reversed(kSquare)}, 10, 10, true, true},
        {"other direction, right edge", {reversed(kSquare)}, 60, 30, false, false},
        {"closed ring repeats its start", {{{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}}}, 59, 59, true, true},
        {"in the hole, opposite winding", {kOuter, reversed(kHole)}, 50, 50, false, false},
        {"in the hole, same winding", {kOuter, kHole}, 50, 50, false, true},
        {"hole's left edge is the hole's", {kOuter, reversed(kHole)}, 25, 50, false, false},
        {"hole's right edge is the area's", {kOuter, reversed(kHole)}, 75, 50, true, true},
        {"between hole and outline", {kOuter, reversed(kHole)}, 10, 50, true, true},
        {"in the notch", {kNotched}, 20, 30, false, false},
        {"beside the notch", {kNotched}, 3, 35, true, true},
        {"on the notch's slanted side", {kNotched}, 5, 35, false, false},
        {"above the notch", {kNotched}, 20, 10, true, true},
        {"notch tip", {kNotched}, 20, 20, true, true},
        {"two rings overlapping", {square(0, 0, 20, 20), square(10, 10, 30, 30)}, 15, 15, false, true},
        {"only the first ring", {square(0, 0, 20, 20), square(10, 10, 30, 30)}, 5, 5, true, true},
        {"only the second ring", {square(0, 0, 20, 20), square(10, 10, 30, 30)}, 25, 25, true, true},
        {"star centre", {kStar}, 50, 45, false, true},
        {"star point", {kStar}, 50, 10, true, true},
        {"two vertices", {{{0, 0}, {10, 10}}}, 5, 5, false, false},
        {"one vertex", {{{5, 5}}}, 5, 5, false, false},
        {"no vertex", {Ring{}}, 0, 0, false, false},
        {"collinear vertices", {{{0, 0}, {10, 10}, {20, 20}}}, 10, 10, false, false},
        {"no ring", {}, 0, 0, false, false},
    };
    // Both rules are checked for every case. pointInRing takes a single ring, so it is compared
    // only where the case has exactly one.
    for (const auto& c : cases) {
        EXPECT_EQ(pointInRings(c.rings, c.x, c.y, FillRule::EvenOdd), c.evenOdd) << c.name;
        EXPECT_EQ(pointInRings(c.rings, c.x, c.y, FillRule::Winding), c.winding) << c.name;
        if (c.rings.size() == 1) {
            EXPECT_EQ(pointInRing(c.rings[0], c.x, c.y, FillRule::EvenOdd), c.evenOdd) << c.name;
            EXPECT_EQ(pointInRing(c.rings[0], c.x, c.y, FillRule::Winding), c.winding) << c.name;
        }
    }
}

// Areas that share edges tile the plane: every point, on edges and corners too,
// belongs to exactly one of them.
TEST(Geometry, AreasSharingEdgesNeverShareAPoint) {
    // The five rings cover [0,40) x [0,30) with no gaps or overlaps. They are walked in mixed
    // directions, and the shared diagonal is walked both ways, so the edge rule must not depend on
    // direction.
    const std::vector<Ring> tiles = {
        {{0, 0}, {20, 0}, {20, 20}},           // upper triangle of the left square
        {{0, 0}, {20, 20}, {0, 20}},           // lower triangle, the diagonal walked backwards
        square(20, 0, 40, 20),                 // right square
        reversed({{0, 20}, {40, 20}, {20, 30}, {0, 30}}),  // bent strip below, other direction
        {{20, 30}, {40, 20}, {40, 30}},        // its complement
    };
    // A step of 0.5 lands exactly on shared edges and on vertices such as (20, 20), where several
    // tiles meet.
    for (double y = 0; y < 30; y += 0.5)
        for (double x = 0; x < 40; x += 0.5) {
            int evenOdd = 0, winding = 0;
            for (const auto& t : tiles) {
                evenOdd += pointInRing(t, x, y, FillRule::EvenOdd);
                winding += pointInRing(t, x, y, FillRule::Winding);
            }
            // ASSERT stops at the first point that is claimed by no tile or by two, rather than
            // reporting thousands of failures.
            ASSERT_EQ(evenOdd, 1) << x << "," << y;
            ASSERT_EQ(winding, 1) << x << "," << y;
        }
    // x = 40 is the right edge of the whole tiling, so no tile may claim it under the default
    // rule.
    for (const auto& t : tiles) EXPECT_FALSE(pointInRing(t, 40, 10)) << "right edge of the whole";
}

// The box may be given by its corners in either order. The ellipse is inscribed in the box and
// follows the same half-open rule: for box 0..10 x 0..20, the left end (0, 10) of the middle line
// is in and the right end (10, 10) is out. A box with zero width contains nothing.
TEST(Geometry, RectanglesAndEllipses) {
    struct Case {
        const char* name;
        double x0, y0, x1, y1, x, y;
        bool rect, ellipse;
    };
    const Case cases[] = {
        {"centre", 0, 0, 10, 20, 5, 10, true, true},
        {"corners given backwards", 10, 20, 0, 0, 5, 10, true, true},
        {"top-left corner", 0, 0, 10, 20, 0, 0, true, false},
        {"left end of the middle line", 0, 0, 10, 20, 0, 10, true, true},
        {"right end of the middle line", 0, 0, 10, 20, 10, 10, false, false},
        {"just left of the right end", 0, 0, 10, 20, 9.99, 10, true, true},
        {"top of the ellipse", 0, 0, 10, 20, 5, 0, true, false},
        {"near the bottom", 0, 0, 10, 20, 5, 19.9, true, true},
        {"bottom line", 0, 0, 10, 20, 5, 20, false, false},
        {"inside the box, outside the ellipse", 0, 0, 10, 20, 0.5, 1, true, false},
        {"empty box", 5, 5, 5, 9, 5, 6, false, false},
        // A square symbol of half-width 7 around (100, 100): its right and bottom edge
        // pixels are no hit, one pixel inside is.
        {"symbol right edge", 93, 93, 107, 107, 107, 100, false, false},
        {"symbol one inside right", 93, 93, 107, 107, 106, 100, true, true},
        {"symbol bottom edge", 93, 93, 107, 107, 100, 107, false, false},
        {"symbol one inside bottom", 93, 93, 107, 107, 100, 106, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointInRectangle(c.x0, c.y0, c.x1, c.y1, c.x, c.y), c.rect) << c.name;
        EXPECT_EQ(pointInEllipse(c.x0, c.y0, c.x1, c.y1, c.x, c.y), c.ellipse) << c.name;
    }
    // The square as a ring and as a rectangle answer alike.
    for (double y = 90; y <= 110; y += 0.5)
        for (double x = 90; x <= 110; x += 0.5)
            ASSERT_EQ(pointInRectangle(93, 93, 107, 107, x, y), pointInRing(square(93, 93, 107, 107), x, y));
}

// Crossings are the x values where the row y meets ring edges, sorted across all rings. A row on
// the top edge crosses (10, 60) and a row on the bottom edge crosses nothing. At the notch tip
// (20, 20) both slanted edges count, so 20 appears twice. At y = 30 the notch's sides give 10 and
// 30 between the outline's 0 and 40.
TEST(Geometry, RowCrossingsAreSortedAndHalfOpen) {
    struct Case {
        const char* name;
        std::vector<Ring> rings;
        double y;
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"top edge line", {kSquare}, 10, {10, 60}},
        {"bottom edge line", {kSquare}, 60, {}},
        {"through a hole", {kOuter, kHole}, 50, {0, 25, 75, 100}},
        {"hole listed first", {kHole, kOuter}, 50, {0, 25, 75, 100}},
        {"through the notch", {kNotched}, 30, {0, 10, 30, 40}},
        {"notch tip", {kNotched}, 20, {0, 20, 20, 40}},
        {"degenerate ring", {{{0, 0}, {10, 10}}}, 5, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rowCrossings(c.rings, c.y), c.xs) << c.name;
}

// Crossings are paired first with second, third with fourth. Each pair gives the pixels [first,
// last) whose centres c + 0.5 lie in [left, right). For {2.4, 5.6}, centres 2.5 to 5.5 are inside,
// giving {2, 6}. Spans are clipped to [0, width), huge values yield nothing, and touching spans
// stay separate.
TEST(Geometry, PixelSpansOfCrossings) {
    struct Case {
        std::vector<double> xs;
        int width;
        std::vector<std::pair<int, int>> spans;
    };
    const Case cases[] = {
        {{0, 25, 75, 100}, 100, {{0, 25}, {75, 100}}},
        {{2.4, 5.6}, 10, {{2, 6}}},
        {{2.5, 5.5}, 10, {{2, 5}}},  // a centre on the left crossing is in, on the right one out
        {{3.6, 4.4}, 10, {}},        // no centre between them
        {{-10, 3}, 5, {{0, 3}}},
        {{4, 100}, 5, {{4, 5}}},
        {{20, 30}, 5, {}},
        {{1, 2, 2, 3}, 5, {{1, 2}, {2, 3}}},
        {{1e300, 2e300}, 5, {}},
        {{}, 5, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(evenOddPixelSpans(c.xs, c.width), c.spans) << c.xs.size();
}

// Span filling by rows gives exactly the pixels whose centres the point test puts inside.
TEST(Geometry, SpanFillingAgreesWithThePointTest) {
    // The triangle's fractional vertices put crossings off the pixel grid.
    const std::vector<std::vector<Ring>> shapes = {
        {kOuter, kHole},
        {kNotched},
        {{{3.3, 1.2}, {47.8, 9.6}, {21.1, 44.4}}},
        {square(0, 0, 20, 20), square(10, 10, 30, 30)},
        {kStar},
    };
    // A width of 60 cuts through kOuter and kStar, so clipping at the right edge is compared too.
    // A height of 110 takes in every shape.
    const int width = 60, height = 110;
    for (std::size_t s = 0; s < shapes.size(); ++s)
        for (int r = 0; r < height; ++r) {
            std::vector<bool> filled(width, false);
            // Each row is sampled at its pixel centre r + 0.5, just as the point test samples c +
            // 0.5.
            for (auto [first, last] : evenOddPixelSpans(rowCrossings(shapes[s], r + 0.5), width))
                for (int c = first; c < last; ++c) filled[c] = true;
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(filled[c], pointInRings(shapes[s], c + 0.5, r + 0.5)) << s << ": " << c << "," << r;
        }
}

// These are compile-time checks, at 15 twips to a pixel rounded to nearest: 22 / 15 = 1.47 gives
// 1, 23 gives 2, 620 gives 41, -25 / 15 = -1.67 gives -2, and 64 pixels give 960 twips.
TEST(Geometry, twipsToPixels) {
    static_assert(twipsToPixels(15) == 1 && twipsToPixels(22) == 1 && twipsToPixels(23) == 2);
    static_assert(twipsToPixels(620) == 41 && twipsToPixels(7) == 0 && twipsToPixels(8) == 1);
    static_assert(twipsToPixels(-25) == -2 && twipsToPixels(0) == 0 && pixelsToTwips(64) == 960);
}

}  // namespace
