#include "tessmark/core/OverviewGeometry.h"

#include <algorithm>

namespace tessmark {

platform::CPoint OverviewToImage(platform::CPoint p, const OverviewZoom& z, const platform::CRect& rect) {
    const int zoom = std::max(z.zoom, 1);
    return {p.x / zoom + z.offset.left + rect.left, p.y / zoom + z.offset.top + rect.top};
}

platform::CPoint ImageToOverview(platform::CPoint p, const OverviewZoom& z, const platform::CRect& rect) {
    return {(p.x - rect.left - z.offset.left) * z.zoom, (p.y - rect.top - z.offset.top) * z.zoom};
}

void ZoomNormal(OverviewZoom& z) {
    z.zoom = 1;
    z.offset = {};
}

void ZoomBy(OverviewZoom& z, int factor, int w, int h) {
    ZoomNormal(z);
    const int hw = w / (2 * factor), hh = h / (2 * factor);
    z.centre.x = std::clamp(z.centre.x, hw, std::max(hw, w - hw));
    z.centre.y = std::clamp(z.centre.y, hh, std::max(hh, h - hh));
    z.offset = {z.centre.x - hw, z.centre.y - hh, z.centre.x + hw, z.centre.y + hh};
    z.zoom = factor;
}

platform::CRect ZoomSource(const OverviewZoom& z, int w, int h) {
    const int zoom = std::max(z.zoom, 1);
    const int left = z.centre.x - w / (2 * zoom), top = z.centre.y - h / (2 * zoom);
    return {left, top, left + w / zoom, top + h / zoom};
}

bool ArrowMove(ArrowMarkers& m, ArrowKey key, int cols, int rows, int colStep, int rowStep) {
    static constexpr int kDx[4] = {-1, 0, 1, 0};
    static constexpr int kDy[4] = {0, -1, 0, 1};
    const platform::CPoint next{m.docMarker.x + kDx[key], m.docMarker.y + kDy[key]};
    if (next.x < 0 || next.y < 0 || next.x > cols - 1 || next.y > rows - 1) return false;
    m.docPrevMarker = m.docMarker;
    m.docMarker = next;
    m.docPick = {m.docPick.x + kDx[key], m.docPick.y + kDy[key]};
    const int step = key == ARROW_LEFT || key == ARROW_RIGHT ? colStep : rowStep;
    if (++m.counter[key] >= step) {
        m.prevMarker = m.marker;
        m.marker = {m.marker.x + kDx[key], m.marker.y + kDy[key]};
        m.counter[key] = 0;
    }
    return true;
}

}  // namespace tessmark
