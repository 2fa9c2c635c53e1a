#pragma once
// The overview window's geometry: window positions to full-resolution image positions
// and back through the magnification and the magnified rectangle, the zoom commands'
// centre and rectangle, and the arrow keys' moves of the pick.
#include "platform/core/Geometry.h"

#include <optional>

namespace tessmark {

struct OverviewZoom {
    int zoom = 1;                    // 1, 2, 4 or 8
    platform::CRect offset{};        // the magnified rectangle; zero at zoom 1
    platform::CPoint centre{};       // window position the magnified views are taken around
};

// Image column = x / zoom + offset.left + rect.left (integer divisions), likewise rows.
platform::CPoint OverviewToImage(platform::CPoint window, const OverviewZoom& z, const platform::CRect& rect);
platform::CPoint ImageToOverview(platform::CPoint image, const OverviewZoom& z, const platform::CRect& rect);

// Normal: zoom 1, no rectangle.
void ZoomNormal(OverviewZoom& z);
// Zoom `factor` in a window of w x h: the centre moved inside
// [w / 2f, w - w / 2f] x [h / 2f, h - h / 2f], the rectangle around it.
void ZoomBy(OverviewZoom& z, int factor, int w, int h);
// The part of the overview that the magnified copy stretches over the window.
platform::CRect ZoomSource(const OverviewZoom& z, int w, int h);

// The arrow keys of the overview move the pick one pixel of the file; the window's
// cross follows it. Nothing when the new point would leave the overview window.
enum ArrowKey { ARROW_LEFT = 0, ARROW_UP = 1, ARROW_RIGHT = 2, ARROW_DOWN = 3 };
std::optional<platform::CPoint> ArrowPick(platform::CPoint pick, ArrowKey key, const OverviewZoom& z,
                                          const platform::CRect& rect, int cols, int rows);

}  // namespace tessmark
