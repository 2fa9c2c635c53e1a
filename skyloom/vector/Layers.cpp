/*
 * Keeps up to 70 shape layers in a fixed array. Layers are added at the end, removed with the
 * later ones shifted down, and drawn in order with the list's current view. Each layer gets the
 * view size and extent when it is added and again before each draw, so it always draws with the
 * latest parameters. The list's variant decides whether layers also get the image path and the
 * sampling steps.
 */
#include "Layers.h"

#include "ShpHandle.h"

#include "platform/core/Messages.h"

#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

// Compares byte by byte, ignoring ASCII letter case, so paths that differ only in case count as
// the same layer.
bool SamePathNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Destroys the layer's attributes window, when one was made, before the layer itself is freed.
void DestroyLayer(std::unique_ptr<CShape>& layer) {
    if (layer && layer->m_pAttributesWnd && layer->m_pAttributesWnd->HasWindow())
        layer->m_pAttributesWnd->DestroyWindow();
    layer.reset();
}

}  // namespace

CLayers::CLayers(LayerVariant variant) : m_variant(std::move(variant)) {
    m_nViewWidth = m_nViewHeight = m_variant.defaultViewSize;
}

CLayers::~CLayers() { RemoveAllLayers(); }

CExtent CLayers::ViewExtent() const {
    CExtent e;
    e.xmin = m_dOriginX;
    // X grows to the right of the origin and y downward from it. Example: origin (100, 500), pixel
    // size 2 and spans 300 by 200 give x from 100 to 700 and y from 100 to 500.
    e.xmax = m_dOriginX + m_dPixelSizeX * m_dSpanX;
    e.ymin = m_dOriginY - m_dPixelSizeY * m_dSpanY;
    e.ymax = m_dOriginY;
    return e;
}

void CLayers::SetImageExtent(const CExtent& extent) {
    const bool usable = extent.xmax > extent.xmin && extent.ymax > extent.ymin;
    // An empty or inverted extent is dropped, which turns the outside check off.
    m_imageExtent = usable ? std::optional<CExtent>(extent) : std::nullopt;
}

void CLayers::TellIfOutside(const CShape& layer) const {
    if (!m_imageExtent || !layer.m_pShp || layer.RecordCount() <= 0) return;
    const CShpHandle& shp = *layer.m_pShp;
    const CExtent& image = *m_imageExtent;
    // An inclusive overlap test of the two bounding boxes: a layer that only touches the image's
    // edge counts as meeting it.
    const bool meets = shp.m_minBound[0] <= image.xmax && shp.m_maxBound[0] >= image.xmin &&
                       shp.m_minBound[1] <= image.ymax && shp.m_maxBound[1] >= image.ymin;
    if (meets) return;
    char detail[512];
    std::snprintf(detail, sizeof detail,
                  ": the layer spans x %.12g to %.12g, y %.12g to %.12g; the image x %.12g to %.12g, y %.12g to %.12g",
                  shp.m_minBound[0], shp.m_maxBound[0], shp.m_minBound[1], shp.m_maxBound[1], image.xmin, image.xmax,
                  image.ymin, image.ymax);
    platform::AfxMessageBox("The layer lies outside the image (another coordinate system?): nothing of it is drawn.",
                            platform::MB_ICONEXCLAMATION, layer.m_strPath + detail);
}

bool CLayers::AddLayer(const std::string& path) {
    for (int i = 0; i < m_nLayers; ++i) {
        if (SamePathNoCase(m_pLayers[i]->m_strPath, path)) {
            platform::AfxMessageBox("Layer Already Exists!");
            return false;
        }
    }
    // A duplicate path is reported before a full list is.
    if (m_nLayers >= kMaxLayers) {
        platform::AfxMessageBox("No more layers can be added: the list holds 70 layers.");
        return false;
    }
    auto layer = std::make_unique<CShape>(m_variant);
    layer->m_nViewWidth = m_nViewWidth;
    layer->m_nViewHeight = m_nViewHeight;
    // LoadFileObjects has already shown its own message when it fails.
    if (layer->LoadFileObjects(path) == -1) return false;
    layer->m_viewExtent = ViewExtent();
    // Colours cycle through the ten entries, so the eleventh layer gets the first colour again.
    layer->m_areaStyle.m_crOutline = m_layerColors[m_nLayers % 10];
    layer->m_bQueryMode = 0;
    if (m_variant.keepsImagePath) layer->m_strImagePath = m_strImagePath;
    TellIfOutside(*layer);
    m_pLayers[m_nLayers++] = std::move(layer);
    return true;
}

void CLayers::RemoveLayer(int index) {
    if (index < 0 || index >= m_nLayers) return;
    DestroyLayer(m_pLayers[index]);
    // Later layers move down one slot, and the moved-from last slot is left null.
    std::move(m_pLayers.begin() + index + 1, m_pLayers.begin() + m_nLayers, m_pLayers.begin() + index);
    --m_nLayers;
}

void CLayers::RemoveAllLayers() {
    for (int i = 0; i < m_nLayers; ++i) DestroyLayer(m_pLayers[i]);
    m_nLayers = 0;
}

bool CLayers::DrawLayers(QPainter& dc) {
    const CExtent extent = ViewExtent();
    for (int i = 0; i < m_nLayers; ++i) {
        CShape& layer = *m_pLayers[i];
        layer.m_nViewWidth = m_nViewWidth;
        layer.m_nViewHeight = m_nViewHeight;
        layer.m_viewExtent = extent;
        // Only the Skyloom variant passes the list's steps on; Tessmark layers keep their own.
        if (m_variant.handsSteps) layer.SetSteps(m_nStepX, m_nStepY);
        layer.Draw(dc);
    }
    return true;
}
