#pragma once
// One vector layer: a shapefile with its attribute table, opened when the layer is
// added and kept open until it is destroyed. Shapes are not kept in memory: every
// drawing and query reads them record by record. The layer draws into any QPainter
// (the window, the display bitmap or a printer) and holds its styles, its query
// state and the records the find dialog asks it to highlight.
#include "skyloom/vector/LayerVariant.h"
#include "skyloom/vector/ShapeRecord.h"

#include "platform/core/Geometry.h"
#include "raster/core/Extent.h"

#include <QFont>
#include <QString>
#include <QImage>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDbfHandle;
class CShpHandle;
class CTiffStructure;
class QPainter;

namespace clip {
class ClipRegion;
struct GridMapping;
}

namespace platform {
class CDocument;
class IProgress;
}

// How labels are written.
struct LabelStyle {
    platform::COLORREF m_crText = 0x00FFFF;  // yellow
    QFont m_font;
    int m_nTextAlign = 6;  // centred on the label point, which is the top of the text
    int m_nBkMode = 1;     // transparent
    bool m_bLabelsOn = false;
};

// Pens, brushes and the colour scheme of shapes.
struct AreaStyle {
    platform::COLORREF m_crFill = 0x00FF00;     // green
    platform::COLORREF m_crOutline = 0xFFFF00;  // replaced by the list's colour
    std::string m_strField = "AREA";
    int m_nPenWidth = 1;
    int m_nColorScheme = 0;  // 0 random, 1 standard, 2 from file, 3 chlorophyll
    int m_nFillStyle = 6;    // 0 .. 5 hatches, 6 outline only, 7 flood fill
    int m_nPenStyle = 0;
    int m_bColorByScheme = 0;
    platform::COLORREF m_crHighlight = 0x00FFFF;  // yellow
    platform::COLORREF m_colorTable[256] = {};
    QImage m_symbolIcon;
};

// Display size and world window of one drawing; every mapping of a drawing uses it.
struct DrawTransform {
    int width = 0;
    int height = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double worldWidth = 0, worldHeight = 0;
    double U(double x) const { return width / worldWidth * (x - xMin); }
    double V(double y) const { return height - height / worldHeight * (y - yMin); }
    bool Usable() const;
};

// Truncation toward zero that saturates instead of overflowing.
int TruncateToPixel(double v);

class CShape {
public:
    enum Symbol { kSquare = 0, kCircle = 1, kTriangle = 2, kIcon = 3 };
    static constexpr const char* kRecordFailed = "Error Loading on of the Objects";

    explicit CShape(const LayerVariant& variant = LayerVariant::Skyloom());
    virtual ~CShape();
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    // Opens the shapefile and its table: 1, or -1 after a message.
    int LoadFileObjects(const std::string& path);

    // Attribute access; a layer without a table answers empty texts and no fields.
    std::string GetAttribute(const std::string& field, int record);
    int GetFieldNames(std::string names[100]);
    // The table's text as characters and back, by the table's code page (Latin-1
    // without a table): every window that shows or searches values goes through these.
    QString DecodeText(const std::string& bytes) const;
    std::string EncodeText(const QString& text) const;
    int GetFieldCount() const;
    void SetSteps(int stepX, int stepY);
    int ShapeType() const;
    int RecordCount() const;

    // Drawing: 1 drawn or hidden, -1 without path, access text or reader.
    int Draw(QPainter& dc);
    void DrawFound(QPainter& dc);
    void DrawPoint(QPainter& dc, int record, bool highlighted);
    void DrawLine(QPainter& dc, int record, bool highlighted);
    void DrawPolygon(QPainter& dc, int record, bool highlighted);
    void FillRandomColors();
    void FillStandardColors();
    void FillRampColors();

    // Queries: the clicked point in display pixels of the coming drawing.
    void QueryAt(int x, int y);
    std::string BuildQueryText(int record);
    void RedrawView();

    // Polygon image extraction: the source image (m_strImagePath) copied with every
    // pixel outside the layer's polygons set to 0. The path written, or empty.
    std::string ExtractImage();
    bool BuildClipRegion();
    bool MakeRecordRegion(clip::ClipRegion& region, const shp::ShapeRecord& record);
    // Whether a pixel of the last extraction's source lies in the clip region.
    bool IsInsideClip(int column, int row);
    bool WriteClippedImage(const std::string& source, const std::string& output);

    int m_bQueryMode = 0;
    std::string m_szPath;
    CExtent m_viewExtent;
    platform::CDocument* m_pDocument = nullptr;
    std::unique_ptr<CDbfHandle> m_pDbf;
    std::unique_ptr<IAttributesWindow> m_pAttributesWnd;
    LabelStyle m_labelStyle;
    AreaStyle m_areaStyle;
    int m_nSymbol = kSquare;
    int m_nSymbolSize = 1;
    std::unique_ptr<CShpHandle> m_pShp;
    std::string m_strPath;
    std::string m_szOpenMode = "rb";
    int m_nViewHeight = 0;
    int m_nViewWidth = 0;
    DrawTransform m_transform;
    std::unique_ptr<shp::ShapeRecord> m_pCurrent;
    int m_nStepY = 1;
    int m_nStepX = 1;
    double m_dRegionScale = 1.0;
    std::string m_strImagePath;
    int m_bVisible = 1;
    std::string m_strStatus = "  ";
    int m_nSelectedFound = 0;
    int m_nFound = 0;
    const std::int32_t* m_pFound = nullptr;  // the find dialog's array
    std::string m_strName;
    std::string m_strQueryText;
    platform::CPoint m_ptLabel;
    platform::CPoint m_ptQuery{-1, -1};
    std::unique_ptr<clip::ClipRegion> m_pClipRegion;
    std::unique_ptr<platform::IProgress> m_pProgress;

    const LayerVariant& Variant() const { return m_variant; }

private:
    bool BeginDrawing();
    bool InWindow(const shp::ShapeRecord& r) const;
    void DrawRecord(QPainter& dc, int record, bool highlighted);
    bool ReadCurrent(int record);
    void ReportFailure();
    platform::COLORREF SchemeColor(int record);
    bool SchemeOutlineOnly(int record);
    void WriteLabel(QPainter& dc, int record);
    void QueryPolygon(int record);
    void QueryLine(int record);
    void QueryPoint(int record, const platform::CRect& box, int centreX);
    void Hit(bool hit, int record);
    void ShowQueryText();
    bool CopyClippedRows(CTiffStructure& src, CTiffStructure& dst);
    bool MeetsGrid(const clip::GridMapping& grid, int cols, int rows) const;

    LayerVariant m_variant;
    std::vector<platform::CPoint> m_points;  // display points of the part being drawn
    bool m_bFailureShown = false;            // one message per drawing
    bool m_bQueried = false;                 // a point has been clicked since loading
};
