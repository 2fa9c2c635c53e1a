/*
 * Builds the LayerFrame that each drawing hands the vector layers, then draws with it. The
 * builders read only the document's display record (origin, pixel sizes, steps, rows, cols) and
 * its display size. The printed variants start from an on-screen frame and replace its device size
 * and picture rectangle. Draw copies a frame into the layer list's public fields before
 * DrawLayers, so those fields keep the last frame drawn.
 */
#include "LayerFrames.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/vector/Layers.h"

#include <QPainter>
#include <QRect>

#include <algorithm>

namespace sky::layers {

LayerFrame OverviewBitmap(const CSkyloomDoc& doc) {
    const CDisplayImageInfo& d = doc.m_display;
    return {doc.m_displayWidth, doc.m_displayHeight, d.originX, d.originY, double(d.cols), double(d.rows),
            {0, 0, doc.m_displayWidth, doc.m_displayHeight}};
}

LayerFrame OverviewZoomed(const CSkyloomDoc& doc, int zoom, platform::CPoint zoomOrigin) {
    const CDisplayImageInfo& d = doc.m_display;
    // A zoom of 0 or less counts as 1, so the span division never divides by zero.
    const int z = zoom > 0 ? zoom : 1;
    LayerFrame f{doc.m_displayWidth, doc.m_displayHeight, 0, 0, double(d.cols / z), double(d.rows / z),
                 {0, 0, doc.m_displayWidth, doc.m_displayHeight}};
    // The zoom origin is in display pixels, each stepX image pixels apart, so each one moves the
    // world origin by step times pixel size. World Y falls as rows grow, hence the subtraction.
    f.originX = d.originX + d.stepX * d.pixelSizeX * zoomOrigin.x;
    f.originY = d.originY - d.stepY * d.pixelSizeY * zoomOrigin.y;
    return f;
}

LayerFrame OverviewPrinted(const CSkyloomDoc& doc, int printWidth, int printHeight) {
    LayerFrame f = OverviewBitmap(doc);
    f.width = printWidth;
    f.height = printHeight;
    f.picture = {0, 0, printWidth, printHeight};
    return f;
}

LayerFrame FullResView(const CSkyloomDoc& doc, int size, const platform::CRect& window, int zoom,
                       platform::CPoint zoomOrigin) {
    const CDisplayImageInfo& d = doc.m_display;
    const int z = zoom > 0 ? zoom : 1;
    // Integer spans: a 512-pixel view at zoom 3 covers 170 image pixels each way.
    LayerFrame f{size, size, 0, 0, double(size / z), double(size / z), {}};
    // No sampling step applies here: window and zoom origin are added in image pixels.
    f.originX = d.originX + (window.left + zoomOrigin.x) * d.pixelSizeX;
    f.originY = d.originY - (window.top + zoomOrigin.y) * d.pixelSizeY;
    // The window's pixels as the zoom shows them, inside the view.
    f.picture = {std::max(-zoomOrigin.x * z, 0), std::max(-zoomOrigin.y * z, 0),
                 std::clamp((window.Width() - zoomOrigin.x) * z, 0, size),
                 std::clamp((window.Height() - zoomOrigin.y) * z, 0, size)};
    // For the picture above, take zoom 2, zoom origin (10,0) and a 300-wide window in a 512 view.
    // Left is max(-20,0) = 0, and right is (300-10)*2 = 580, clamped to 512.
    return f;
}

LayerFrame FullResPrinted(const CSkyloomDoc& doc, int size, const platform::CRect& window, int printWidth,
                          int printHeight) {
    // Zoom 1 at origin (0,0) frames the whole bitmap, so only the picture's right and bottom need
    // rescaling to the page.
    LayerFrame f = FullResView(doc, size, window, 1, {0, 0});
    f.width = printWidth;
    f.height = printHeight;
    const auto scaled = [size](int pixels, int printed) {
        // The product is widened to long long before dividing. For example, right 300 of a 512
        // view on a 2048-wide page gives 1200. A size of 0 gives an empty picture.
        return size > 0 ? static_cast<int>(static_cast<long long>(pixels) * printed / size) : 0;
    };
    f.picture = {0, 0, scaled(f.picture.right, printWidth), scaled(f.picture.bottom, printHeight)};
    return f;
}

// The origin is the image's top-left corner, so ymin lies pixelSizeY times rows below it.
CExtent ImageExtent(const CSkyloomDoc& doc) {
    const CDisplayImageInfo& d = doc.m_display;
    CExtent e;
    e.xmin = d.originX;
    e.xmax = d.originX + d.pixelSizeX * d.cols;
    e.ymin = d.originY - d.pixelSizeY * d.rows;
    e.ymax = d.originY;
    return e;
}

void Draw(CSkyloomDoc& doc, QPainter& dc, const LayerFrame& frame, bool withSteps) {
    CLayers* layers = doc.m_pLayers.get();
    // With no layer list or zero layers the painter is left untouched.
    if (!layers || layers->m_nLayers <= 0) return;
    layers->SetImageExtent(ImageExtent(doc));
    // Outlines end at the picture's edge, on the screen and on paper.
    dc.save();
    // An empty picture means no clip. Otherwise IntersectClip narrows any clip the caller already
    // set, and the restore below undoes it.
    if (!frame.picture.IsRectEmpty())
        dc.setClipRect(QRect(frame.picture.left, frame.picture.top, frame.picture.Width(), frame.picture.Height()),
                       Qt::IntersectClip);
    layers->m_nViewWidth = frame.width;
    layers->m_nViewHeight = frame.height;
    layers->m_dOriginX = frame.originX;
    layers->m_dOriginY = frame.originY;
    layers->m_dPixelSizeX = doc.m_display.pixelSizeX;
    layers->m_dPixelSizeY = doc.m_display.pixelSizeY;
    layers->m_dSpanX = frame.spanX;
    layers->m_dSpanY = frame.spanY;
    // Without steps, the list keeps whatever sampling steps an earlier call wrote.
    if (withSteps) {
        layers->m_nStepX = doc.m_display.stepX;
        layers->m_nStepY = doc.m_display.stepY;
    }
    layers->DrawLayers(dc);
    dc.restore();
}

}  // namespace sky::layers
