/*
 * Converts points between overview-window positions and full-resolution image positions, sets the
 * zoom state, and moves the pick one pixel for an arrow key. The zoom functions change only
 * OverviewZoom, and the conversions read it together with the overview's image rectangle.
 */
#include "tessmark/core/OverviewGeometry.h"

#include <algorithm>

namespace tessmark {

platform::CPoint OverviewToImage(platform::CPoint p, const OverviewZoom& z, const platform::CRect& rect) {
    // A zoom below 1 is treated as 1 so the division cannot be by zero. The reverse conversion
    // multiplies and needs no such guard.
    const int zoom = std::max(z.zoom, 1);
    return {p.x / zoom + z.offset.left + rect.left, p.y / zoom + z.offset.top + rect.top};
}

platform::CPoint ImageToOverview(platform::CPoint p, const OverviewZoom& z, const platform::CRect& rect) {
    // This inverts OverviewToImage only up to its integer division. Example: at zoom 2 with
    // offset.left 100 and rect.left 0, window x 7 gives image 103, and 103 maps back to window 6.
    return {(p.x - rect.left - z.offset.left) * z.zoom, (p.y - rect.top - z.offset.top) * z.zoom};
}

void ZoomNormal(OverviewZoom& z) {
    z.zoom = 1;
    z.offset = {};
}

void ZoomBy(OverviewZoom& z, int factor, int w, int h) {
    ZoomNormal(z);
    // These are the half-width and half-height of the magnified rectangle. Example: w 400 at
    // factor 2 gives hw 100, so centre.x is held to 100 .. 300. The max keeps the bounds ordered
    // when w is smaller than 2 × hw.
    const int hw = w / (2 * factor), hh = h / (2 * factor);
    z.centre.x = std::clamp(z.centre.x, hw, std::max(hw, w - hw));
    z.centre.y = std::clamp(z.centre.y, hh, std::max(hh, h - hh));
    z.offset = {z.centre.x - hw, z.centre.y - hh, z.centre.x + hw, z.centre.y + hh};
    z.zoom = factor;
}

platform::CRect ZoomSource(const OverviewZoom& z, int w, int h) {
    const int zoom = std::max(z.zoom, 1);
    // The source rectangle is taken around the centre, not from the stored offset.
    const int left = z.centre.x - w / (2 * zoom), top = z.centre.y - h / (2 * zoom);
    return {left, top, left + w / zoom, top + h / zoom};
}

std::optional<platform::CPoint> ArrowPick(platform::CPoint pick, ArrowKey key, const OverviewZoom& z,
                                          const platform::CRect& rect, int cols, int rows) {
    static constexpr int kDx[4] = {-1, 0, 1, 0};
    static constexpr int kDy[4] = {0, -1, 0, 1};
    const platform::CPoint next{pick.x + kDx[key], pick.y + kDy[key]};
    const platform::CPoint at = ImageToOverview(next, z, rect);
    // The moved point is tested in window coordinates against cols × rows, so a pick can move only
    // while its cross stays inside the window.
    if (at.x < 0 || at.y < 0 || at.x > cols - 1 || at.y > rows - 1) return std::nullopt;
    return next;
}

}  // namespace tessmark
