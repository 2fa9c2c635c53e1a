#pragma once
// Small value types of the window system that records and views share: points,
// sizes, rectangles (right and bottom exclusive) and 32-bit colour references;
// and the suite's one point-in-area rule for polygons, rectangles and ellipses.
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {

struct CPoint {
    int x = 0;
    int y = 0;
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    bool operator==(const CSize&) const = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const CRect&) const = default;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
};

// Red in the low byte, then green, then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

// Sizes of the form-based programs and of grid columns and rows are given in twips:
// 15 twips to a pixel (96 dots per inch). Rounded to the nearest pixel.
constexpr int kTwipsPerPixel = 15;
constexpr int twipsToPixels(int twips) {
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}
constexpr int pixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// ---- Point-in-area rule -------------------------------------------------------
// Every hit test of the suite (vector queries, training polygons, mosaic and clip
// polygons, polygon extraction) answers with this one rule, so that an area drawn
// or filled in one place is hit the same way in another.
//
// Edges are half-open: a point on a left or top edge is inside, a point on a right
// or bottom edge is outside. Two areas that share an edge therefore never share a
// point, and a pixel grid tiles exactly. For an axis-parallel square (l, t)-(r, b)
// a point is inside when l <= x < r and t <= y < b.
//
// A ring is a closed polygon given by its vertices; the closing edge from the last
// vertex back to the first is implied (a ring may also repeat its first vertex at
// the end). A ring of fewer than three vertices holds nothing. Several rings form
// one area: by the even-odd rule a point is inside when an odd number of rings
// encloses it (holes stay out, overlaps of two rings cancel); by the winding rule
// when the rings wind around it a non-zero number of times (same-direction overlaps
// stay in).
//
// Pixel (c, r) of an image is tested at its centre (c + 0.5, r + 0.5) by callers
// that fill by pixel centres, and at its corner (c, r) by callers that test display
// pixels the way the window system's regions do.

struct PointD {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointD&) const = default;
};
using Ring = std::vector<PointD>;

enum class FillRule { EvenOdd, Winding };

bool pointInRing(const Ring& ring, double x, double y, FillRule rule = FillRule::EvenOdd);
bool pointInRings(const std::vector<Ring>& rings, double x, double y, FillRule rule = FillRule::EvenOdd);

// The rectangle between two corners given in either order.
bool pointInRectangle(double x0, double y0, double x1, double y1, double x, double y);
// The ellipse inscribed in the rectangle between two corners (either order): on
// each line y of [top, bottom) the points x with |x - cx| <= half-width at y, the
// right end excluded.
bool pointInEllipse(double x0, double y0, double x1, double y1, double x, double y);

// The x positions, sorted ascending, where the horizontal line at y crosses the
// rings' edges, with the same half-open rule (an edge counts when y lies in
// [its lower y, its upper y); horizontal edges never count). By the even-odd rule
// the inside of the line is [c0, c1), [c2, c3), ...
std::vector<double> rowCrossings(const std::vector<Ring>& rings, double y);

// The runs of pixel columns [first, last) of a row of `width` pixels whose centres
// c + 0.5 lie inside by the even-odd rule, from that row's rowCrossings taken at
// the row's centre line. Clipped to [0, width); empty runs are left out.
std::vector<std::pair<int, int>> evenOddPixelSpans(const std::vector<double>& crossings, int width);

}  // namespace platform
