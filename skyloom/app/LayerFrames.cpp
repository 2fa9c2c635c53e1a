#include "LayerFrames.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/vector/Layers.h"

namespace sky::layers {

LayerFrame OverviewBitmap(const CSkyloomDoc& doc) {
    const CDisplayImageInfo& d = doc.m_display;
    return {doc.m_displayWidth, doc.m_displayHeight, d.originX, d.originY, double(d.cols), double(d.rows)};
}

LayerFrame OverviewZoomed(const CSkyloomDoc& doc, int zoom, platform::CPoint zoomOrigin) {
    const CDisplayImageInfo& d = doc.m_display;
    const int z = zoom > 0 ? zoom : 1;
    LayerFrame f{doc.m_displayWidth, doc.m_displayHeight, 0, 0, double(d.cols / z), double(d.rows / z)};
    f.originX = d.originX + d.stepX * d.pixelSizeX * zoomOrigin.x;
    f.originY = d.originY - d.stepY * d.pixelSizeY * zoomOrigin.y;
    return f;
}

LayerFrame OverviewPrinted(const CSkyloomDoc& doc, int printWidth, int printHeight) {
    LayerFrame f = OverviewBitmap(doc);
    f.width = printWidth;
    f.height = printHeight;
    return f;
}

LayerFrame FullResView(const CSkyloomDoc& doc, int size, platform::CPoint windowTopLeft, int zoom,
                       platform::CPoint zoomOrigin) {
    const CDisplayImageInfo& d = doc.m_display;
    const int z = zoom > 0 ? zoom : 1;
    LayerFrame f{size, size, 0, 0, double(size / z), double(size / z)};
    f.originX = d.originX + (windowTopLeft.x + zoomOrigin.x) * d.pixelSizeX;
    f.originY = d.originY - (windowTopLeft.y + zoomOrigin.y) * d.pixelSizeY;
    return f;
}

LayerFrame FullResPrinted(const CSkyloomDoc& doc, int size, platform::CPoint windowTopLeft, int printWidth,
                          int printHeight) {
    LayerFrame f = FullResView(doc, size, windowTopLeft, 1, {0, 0});
    f.width = printWidth;
    f.height = printHeight;
    return f;
}

void Draw(CSkyloomDoc& doc, QPainter& dc, const LayerFrame& frame, bool withSteps) {
    CLayers* layers = doc.m_pLayers.get();
    if (!layers || layers->m_nLayers <= 0) return;
    layers->m_nViewWidth = frame.width;
    layers->m_nViewHeight = frame.height;
    layers->m_dOriginX = frame.originX;
    layers->m_dOriginY = frame.originY;
    layers->m_dPixelSizeX = doc.m_display.pixelSizeX;
    layers->m_dPixelSizeY = doc.m_display.pixelSizeY;
    layers->m_dSpanX = frame.spanX;
    layers->m_dSpanY = frame.spanY;
    if (withSteps) {
        layers->m_nStepX = doc.m_display.stepX;
        layers->m_nStepY = doc.m_display.stepY;
    }
    layers->DrawLayers(dc);
}

}  // namespace sky::layers
