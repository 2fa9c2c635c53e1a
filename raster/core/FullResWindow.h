#pragma once
// Geometry of a full-resolution window: the square area of the image that it reads
// around the click point, and the maps between view points, image pixels and the
// window's buffer positions. At zoom 1 one view pixel is one image pixel.
#include "platform/core/Geometry.h"

namespace fullres {

using platform::CPoint;
using platform::CRect;

struct WindowGeometry {
    int size = 0;     // side of the square buffers: the window's longer side
    CRect window;     // image columns left .. right - 1, rows top .. bottom - 1
    CPoint centre;    // image point the window is centred on
};

// The window around the click point for a client area of the given size in an image
// of cols x rows: each side as long as the client area's longer side allows and never
// longer than the image, shifted so that it lies inside the image (a 101 x 77 image
// gives a 101 x 77 window). Rows count from the top of the image for every format.
WindowGeometry ComputeWindow(int clientWidth, int clientHeight, CPoint click, int cols, int rows);

// Zoom factor (1 .. 16) and zoom origin (the window pixel shown at the view's
// top-left corner) of a view showing `window`.
struct ViewPlacement {
    int zoom = 1;
    CPoint origin;
    CRect window;

    CPoint ViewToImage(CPoint view) const;
    CPoint ImageToBuffer(CPoint image) const { return {image.x - window.left, image.y - window.top}; }
    CPoint ImageToView(CPoint image) const;
};

// Side of the marker's text box by zoom factor, when painting and when the marker moves.
int MarkerHalfSize(int zoom, bool painting);

// The crop rectangle, in image pixels, of a tracker rectangle in view coordinates,
// clipped to the image. Empty when nothing of it lies inside the image.
CRect CropRectangle(const CRect& aoi, const ViewPlacement& placement, int cols, int rows);

// Integer print scale: the smallest integer not below printer / screen dots per inch.
int PrintScale(int printerDpi, int screenDpi);

}  // namespace fullres
