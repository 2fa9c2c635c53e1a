#pragma once
// The ordered list of vector layers over one image document. The view that draws
// writes the display parameters into the list right before each DrawLayers; every
// layer then gets its view extent from them and is drawn in list order, so a later
// layer is painted over an earlier one. The list owns its layers.
#include "skyloom/vector/LayerVariant.h"
#include "skyloom/vector/Shape.h"

#include "platform/core/Geometry.h"
#include "raster/core/Extent.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

class QPainter;

class CLayers {
public:
    static constexpr int kMaxLayers = 70;

    explicit CLayers(LayerVariant variant = LayerVariant::Skyloom());
    virtual ~CLayers();
    CLayers(const CLayers&) = delete;
    CLayers& operator=(const CLayers&) = delete;

    // Loads the shapefile as a new last layer; false, with a message, when it is
    // loaded already, the list is full or the file cannot be loaded.
    bool AddLayer(const std::string& path);
    void RemoveLayer(int index);
    void RemoveAllLayers();
    bool DrawLayers(QPainter& dc);

    // The world window the current display parameters show.
    CExtent ViewExtent() const;
    // The whole image in world coordinates; a layer added afterwards that does not
    // meet it is told about once (another coordinate system draws nothing).
    void SetImageExtent(const CExtent& extent);

    std::string m_strImagePath;
    platform::COLORREF m_layerColors[10] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFF00FF, 0xFFFF00,
                                            0x00FFFF, 0x646400, 0x37C864, 0xFFC864, 0x1964AA};
    int m_nViewWidth = 600;
    int m_nViewHeight = 600;
    std::array<std::unique_ptr<CShape>, kMaxLayers> m_pLayers;
    int m_nLayers = 0;
    double m_dOriginX = 0.0;
    double m_dOriginY = 0.0;
    double m_dSpanX = 0.0;
    double m_dSpanY = 0.0;
    double m_dPixelSizeX = 1.0;
    double m_dPixelSizeY = 1.0;
    int m_nStepX = 1;
    int m_nStepY = 1;

    const LayerVariant& Variant() const { return m_variant; }

private:
    void TellIfOutside(const CShape& layer) const;

    LayerVariant m_variant;
    std::optional<CExtent> m_imageExtent;
};
