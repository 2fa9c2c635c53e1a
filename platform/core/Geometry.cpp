#include "Geometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Calls visit(x, direction) for every edge of the rings that the horizontal line
// at y crosses under the half-open rule; direction is +1 for an edge running
// towards larger y, -1 otherwise.
template <typename Visit>
void forEachCrossing(const Ring& ring, double y, Visit visit) {
    const std::size_t n = ring.size();
    if (n < 3) return;
    for (std::size_t i = 0; i < n; ++i) {
        const PointD& a = ring[i];
        const PointD& b = ring[(i + 1) % n];
        if (a.y == b.y) continue;
        // Always from the upper end, so an edge shared by two rings, walked in
        // opposite directions, crosses at exactly the same x in both.
        const PointD& lo = a.y < b.y ? a : b;
        const PointD& hi = a.y < b.y ? b : a;
        if (!(lo.y <= y && y < hi.y)) continue;
        double x = lo.x + (y - lo.y) * (hi.x - lo.x) / (hi.y - lo.y);
        if (!std::isfinite(x)) continue;
        visit(x, a.y < b.y ? 1 : -1);
    }
}

// Crossings at or left of x: their count (even-odd) and their winding sum.
struct LeftCrossings {
    int count = 0;
    int winding = 0;
};

void addLeftCrossings(const Ring& ring, double x, double y, LeftCrossings& acc) {
    forEachCrossing(ring, y, [&](double cx, int dir) {
        if (cx <= x) {
            ++acc.count;
            acc.winding += dir;
        }
    });
}

bool inside(const LeftCrossings& acc, FillRule rule) {
    return rule == FillRule::EvenOdd ? (acc.count % 2) != 0 : acc.winding != 0;
}

}  // namespace

bool pointInRing(const Ring& ring, double x, double y, FillRule rule) {
    LeftCrossings acc;
    addLeftCrossings(ring, x, y, acc);
    return inside(acc, rule);
}

bool pointInRings(const std::vector<Ring>& rings, double x, double y, FillRule rule) {
    LeftCrossings acc;
    for (const Ring& ring : rings) addLeftCrossings(ring, x, y, acc);
    return inside(acc, rule);
}

bool pointInRectangle(double x0, double y0, double x1, double y1, double x, double y) {
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    return left <= x && x < right && top <= y && y < bottom;
}

bool pointInEllipse(double x0, double y0, double x1, double y1, double x, double y) {
    const double left = std::min(x0, x1), right = std::max(x0, x1);
    const double top = std::min(y0, y1), bottom = std::max(y0, y1);
    if (!(top <= y && y < bottom) || right <= left) return false;
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double a = (right - left) / 2, b = (bottom - top) / 2;
    const double v = (y - cy) / b;
    const double halfWidth = a * std::sqrt(std::max(0.0, 1.0 - v * v));
    return cx - halfWidth <= x && x < cx + halfWidth;
}

std::vector<double> rowCrossings(const std::vector<Ring>& rings, double y) {
    std::vector<double> xs;
    for (const Ring& ring : rings) forEachCrossing(ring, y, [&](double x, int) { xs.push_back(x); });
    std::sort(xs.begin(), xs.end());
    return xs;
}

std::vector<std::pair<int, int>> evenOddPixelSpans(const std::vector<double>& crossings, int width) {
    // Pixel c is inside [x0, x1) when x0 <= c + 0.5 < x1, i.e. ceil(x0 - 0.5) <= c < ceil(x1 - 0.5).
    auto column = [width](double x) {
        double c = std::ceil(x - 0.5);
        return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(std::max(width, 0))));
    };
    std::vector<std::pair<int, int>> spans;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        int first = column(crossings[i]);
        int last = column(crossings[i + 1]);
        if (first < last) spans.emplace_back(first, last);
    }
    return spans;
}

}  // namespace platform
