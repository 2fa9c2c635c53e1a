#pragma once
// The overview window's geometry: window positions to full-resolution image positions
// and back through the magnification and the magnified rectangle, the zoom commands'
// centre and rectangle, and the arrow keys' moves of the document's marker.
#include "platform/core/Geometry.h"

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

// The arrow keys: the document's overview marker moves one pixel inside the
// overview, its pick position with it; every `step` moves in one direction the
// window's own marker follows one pixel.
struct ArrowMarkers {
    platform::CPoint docMarker, docPrevMarker, docPick;
    platform::CPoint marker, prevMarker;
    int counter[4] = {};  // left, up, right, down
};
enum ArrowKey { ARROW_LEFT = 0, ARROW_UP = 1, ARROW_RIGHT = 2, ARROW_DOWN = 3 };
// False when the move would leave the overview (nothing changes).
bool ArrowMove(ArrowMarkers& m, ArrowKey key, int cols, int rows, int colStep, int rowStep);

}  // namespace tessmark
