#include "FullResWindow.h"

#include <algorithm>

namespace fullres {

WindowGeometry ComputeWindow(int clientWidth, int clientHeight, CPoint click, int cols, int rows) {
    WindowGeometry g;
    g.centre = click;
    // Each side as long as the client area allows and the image holds: an image
    // narrower than the view in one direction keeps its whole length in the other.
    const int side = std::max({clientWidth, clientHeight, 0});
    const int width = std::clamp(side, 0, std::max(cols, 0));
    const int height = std::clamp(side, 0, std::max(rows, 0));

    // The whole size on either side of the click: an odd size keeps its last column
    // and row, and a window of one pixel is that pixel.
    CRect& w = g.window;
    w = {click.x - width / 2, click.y - height / 2, click.x - width / 2 + width, click.y - height / 2 + height};
    if (w.left < 0) {
        w.left = 0;
        w.right = width;
    }
    if (w.top < 0) {
        w.top = 0;
        w.bottom = height;
    }
    if (w.right > cols) {
        w.left -= w.right - cols;
        w.right = cols;
        if (w.left < 0) w.left = 0;
    }
    if (w.bottom > rows) {
        w.top -= w.bottom - rows;
        w.bottom = rows;
        if (w.top < 0) w.top = 0;
    }
    // The buffers stay square, as large as the longer side.
    g.size = std::max(w.Width(), w.Height());
    return g;
}

namespace {
int Factor(int zoom) { return zoom < 1 ? 1 : zoom; }
}  // namespace

CPoint ViewPlacement::ViewToImage(CPoint view) const {
    const int z = Factor(zoom);
    return {view.x / z + origin.x + window.left, view.y / z + origin.y + window.top};
}

CPoint ViewPlacement::ImageToView(CPoint image) const {
    const int z = Factor(zoom);
    return {(image.x - window.left - origin.x) * z, (image.y - window.top - origin.y) * z};
}

int MarkerHalfSize(int zoom, bool painting) {
    switch (zoom) {
        case 1: return 10;
        case 2: return painting ? 16 : 20;
        case 4: return 16;
        case 8: return 32;
        case 16: return 64;
        default: return 10;
    }
}

CRect CropRectangle(const CRect& aoi, const ViewPlacement& placement, int cols, int rows) {
    // The tracker may have been dragged inside out.
    const CRect r{std::min(aoi.left, aoi.right), std::min(aoi.top, aoi.bottom),
                  std::max(aoi.left, aoi.right), std::max(aoi.top, aoi.bottom)};
    const int z = Factor(placement.zoom);
    CRect c;
    c.left = r.left / z + placement.window.left + placement.origin.x;
    c.top = r.top / z + placement.window.top + placement.origin.y;
    c.right = r.Width() / z + c.left;
    c.bottom = r.Height() / z + c.top;

    c.left = std::clamp(c.left, 0, std::max(cols, 0));
    c.right = std::clamp(c.right, 0, std::max(cols, 0));
    c.top = std::clamp(c.top, 0, std::max(rows, 0));
    c.bottom = std::clamp(c.bottom, 0, std::max(rows, 0));
    if (c.IsRectEmpty()) return {};
    return c;
}

int PrintScale(int printerDpi, int screenDpi) {
    if (screenDpi <= 0 || printerDpi <= 0) return 1;
    return (printerDpi + screenDpi - 1) / screenDpi;
}

}  // namespace fullres
