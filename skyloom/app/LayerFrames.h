#pragma once
// What each drawing of the two views hands the document's vector layer list: the
// device size, the world coordinates of its upper-left corner and how many image
// pixels it covers. Pure functions of the document's display record, then one call
// that draws the layers with them.
#include "platform/core/Geometry.h"
#include "raster/core/Extent.h"

class CSkyloomDoc;
class QPainter;

namespace sky::layers {

struct LayerFrame {
    int width = 0;
    int height = 0;
    double originX = 0.0;
    double originY = 0.0;
    double spanX = 0.0;
    double spanY = 0.0;
    // Where the picture lies on the device: outlines are clipped to it (empty: no clip).
    platform::CRect picture;
};

// The overview's display bitmap: the whole image on the display.
LayerFrame OverviewBitmap(const CSkyloomDoc& doc);
// The overview's window at zoom z from the zoom origin (display pixels).
LayerFrame OverviewZoomed(const CSkyloomDoc& doc, int zoom, platform::CPoint zoomOrigin);
// The overview printed: the whole image on the printed size.
LayerFrame OverviewPrinted(const CSkyloomDoc& doc, int printWidth, int printHeight);
// The full-resolution view of `size` pixels showing the image window (image pixels)
// at its zoom and zoom origin (buffer pixels).
LayerFrame FullResView(const CSkyloomDoc& doc, int size, const platform::CRect& window, int zoom,
                       platform::CPoint zoomOrigin);
// The full-resolution view printed: its whole bitmap on the printed size.
LayerFrame FullResPrinted(const CSkyloomDoc& doc, int size, const platform::CRect& window, int printWidth,
                          int printHeight);

// The whole image in world coordinates, as the frames map it.
CExtent ImageExtent(const CSkyloomDoc& doc);

// Writes the frame, the document's pixel sizes and, when asked, its sampling steps
// into the layer list and draws every layer. Nothing without layers.
void Draw(CSkyloomDoc& doc, QPainter& dc, const LayerFrame& frame, bool withSteps);

}  // namespace sky::layers
