/*
 * Builds pixel regions from point rings, bounds them in whole pixels and tests pixels against
 * them.
 */
#include "ImageRegion.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace products {

ImageRegion ImageRegion::Rectangle(const platform::CRect& r) {
    if (r.IsRectEmpty()) return {};
    const double l = r.left, t = r.top, rt = r.right, b = r.bottom;
    return ImageRegion({platform::Ring{{l, t}, {rt, t}, {rt, b}, {l, b}}});
}

platform::CRect ImageRegion::Bounds() const {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& ring : m_rings) {
        // Rings under three points enclose no area.
        if (ring.size() < 3) continue;
        for (const auto& p : ring) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
    }
    // If no usable point remains, the infinities fail these tests and an empty rectangle results.
    if (!(x0 < x1) || !(y0 < y1)) return {};
    // Clamping to half the int range keeps right minus left within int; x0 2.3 and x1 5.0 give
    // left 3 and right 5.
    auto hold = [](double v) { return static_cast<int>(std::clamp(v, double(INT_MIN / 2), double(INT_MAX / 2))); };
    // Corner tests put pixel c inside only when c >= x0 and c < x1.
    return {hold(std::ceil(x0)), hold(std::ceil(y0)), hold(std::ceil(x1)), hold(std::ceil(y1))};
}

bool ImageRegion::Contains(int col, int row) const { return platform::pointInRings(m_rings, col, row); }

}  // namespace products
