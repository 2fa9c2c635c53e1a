#include "FullResWindow.h"

#include <algorithm>

namespace fullres {

WindowGeometry ComputeWindow(int clientWidth, int clientHeight, CPoint click, int cols, int rows) {
    WindowGeometry g;
    g.centre = click;
    g.size = std::max(clientWidth, clientHeight);
    if (g.size > cols || g.size > rows) g.size = std::min(cols, rows);
    if (g.size < 0) g.size = 0;

    // The whole size on either side of the click: an odd size keeps its last column
    // and row, and a window of one pixel is that pixel.
    const int h = g.size / 2;
    CRect& w = g.window;
    w = {click.x - h, click.y - h, click.x - h + g.size, click.y - h + g.size};
    if (w.left < 0) {
        w.left = 0;
        w.right = g.size;
    }
    if (w.top < 0) {
        w.top = 0;
        w.bottom = g.size;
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
    g.size = w.right - w.left;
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
