// Drawing of a shape layer: every record whose box meets the display's world window
// is read, mapped to display pixels and drawn in the layer's style, with labels, the
// hit test of a pending query and the highlight of found records.
#include "Shape.h"

#include "DbfFormat.h"
#include "ShapeStyle.h"
#include "ShpHandle.h"

#include "platform/core/Messages.h"

#include <QPainter>
#include <QPolygon>

#include <cctype>
#include <cstdlib>

namespace {

using vector_style::HatchBrush;
using vector_style::MakePen;
using vector_style::ToQColor;

// Copies the points in order into a QPolygon of the same count.
QPolygon ToPolygon(const std::vector<platform::CPoint>& points) {
    QPolygon poly(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) poly.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    return poly;
}

// Integer mean of display points, each sum divided with truncation toward zero.
platform::CPoint MeanPoint(const std::vector<platform::CPoint>& points) {
    // An empty list gives a default point instead of dividing by zero. For example, (1,1) and
    // (2,2) sum to 3 each and give (1,1), since 1.5 is truncated.
    if (points.empty()) return {};
    long long sx = 0, sy = 0;
    for (const auto& p : points) {
        sx += p.x;
        sy += p.y;
    }
    const long long n = static_cast<long long>(points.size());
    return {static_cast<int>(sx / n), static_cast<int>(sy / n)};
}

// A non-negative remainder.
int Mod(long long v, int n) { return static_cast<int>(((v % n) + n) % n); }

// The comparison ignores case and is true only when both texts end together: "98" matches "98" but
// not "980" or "98 ".
bool EqualsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
    return i == a.size() && !b[i];
}

}  // namespace

// U and V read m_transform for every vertex, so this must run before any record is mapped. A
// transform that Usable refuses skips the drawing.
bool CShape::BeginDrawing() {
    m_transform.width = m_nViewWidth;
    m_transform.height = m_nViewHeight;
    m_transform.xMin = m_viewExtent.xmin;
    m_transform.xMax = m_viewExtent.xmax;
    m_transform.yMin = m_viewExtent.ymin;
    m_transform.yMax = m_viewExtent.ymax;
    m_transform.worldWidth = m_viewExtent.xmax - m_viewExtent.xmin;
    m_transform.worldHeight = m_viewExtent.ymax - m_viewExtent.ymin;
    return m_transform.Usable();
}

// The window and the record's box overlap when each starts before the other ends;
// a box of no width or height therefore counts only strictly inside the window.
bool CShape::InWindow(const shp::ShapeRecord& r) const {
    // For example, window x 0..10 and box x 10..12 fail the test 10 < 10, so a box that only
    // touches the edge is left out.
    const double s = m_dRegionScale;
    const double wl = m_transform.xMin * s, wt = m_transform.yMin * s;
    const double wr = m_transform.xMax * s, wb = m_transform.yMax * s;
    const double bl = r.xMin * s, bt = r.yMin * s, br = r.xMax * s, bb = r.yMax * s;
    return wl < br && bl < wr && wt < bb && bt < wb;
}

// At most one message is shown until Draw clears the flag.
void CShape::ReportFailure() {
    if (m_bFailureShown) return;
    m_bFailureShown = true;
    platform::AfxMessageBox(kRecordFailed, platform::MB_OK, m_pShp ? m_pShp->LastFailure() : std::string());
}

// The Draw methods dereference m_pCurrent, so they run only after this succeeds.
bool CShape::ReadCurrent(int record) {
    m_pCurrent = m_pShp->ReadObject(record);
    if (!m_pCurrent) ReportFailure();
    return m_pCurrent != nullptr;
}

int CShape::Draw(QPainter& dc) {
    if (m_bVisible == 0) return 1;
    if (m_szPath.empty() || m_szOpenMode.empty() || !m_pShp) return -1;
    // Every hit overwrites this with its record's text, so the record painted last wins and a
    // click on nothing leaves only this header.
    m_strQueryText = "Layer : " + m_strName + "\r\n\r\n";
    m_bFailureShown = false;
    if (BeginDrawing()) {
        // Keeps the pens and brushes set for each record out of the caller's painter.
        dc.save();
        for (int r = 0; r < m_pShp->m_nRecords; ++r) {
            if (!ReadCurrent(r)) continue;
            // Null shapes carry no geometry to draw.
            if (m_pCurrent->shapeType != shp::kNull && InWindow(*m_pCurrent)) DrawRecord(dc, r, false);
            m_pCurrent.reset();
        }
        dc.restore();
    }
    // Found records are drawn last so their highlight lies on top.
    if (m_bQueryMode) ShowQueryText();
    if (m_nFound > 0) DrawFound(dc);
    return 1;
}

// The choice follows the layer's type, not the record's; any other type draws nothing.
void CShape::DrawRecord(QPainter& dc, int record, bool highlighted) {
    switch (ShapeType()) {
    case shp::kPolygon: DrawPolygon(dc, record, highlighted); break;
    case shp::kPoint: DrawPoint(dc, record, highlighted); break;
    case shp::kPolyline: DrawLine(dc, record, highlighted); break;
    default: break;
    }
}

// With m_nSelectedFound at 0, every found record is drawn; with n of 1 or more, only entry n-1 is
// drawn, so 2 draws m_pFound[1]. For polygons, the last skipped entry sets the status.
void CShape::DrawFound(QPainter& dc) {
    if (m_bVisible == 0 || m_szPath.empty() || m_szOpenMode.empty() || !m_pShp || m_nFound <= 0 || !m_pFound) return;
    if (!BeginDrawing()) return;
    dc.save();
    const bool polygons = ShapeType() == shp::kPolygon;
    for (int i = 0; i < m_nFound; ++i) {
        const int r = m_pFound[i];
        if (!ReadCurrent(r)) continue;
        const bool inside = InWindow(*m_pCurrent);
        const bool wanted = m_nSelectedFound < 1 || i == m_nSelectedFound - 1;
        if (polygons) {
            if (!inside) {
                m_strStatus = " Shape Out Of Region ";
            } else if (!wanted) {
                m_strStatus = " Shape Found ";
            } else {
                // With one entry selected, the status keeps what earlier entries set.
                if (m_nSelectedFound < 1) m_strStatus = "   ";
                DrawPolygon(dc, r, true);
            }
        } else if (inside && wanted) {
            DrawRecord(dc, r, true);
        }
        m_pCurrent.reset();
    }
    dc.restore();
}

// ---- colours of the schemes

platform::COLORREF CShape::SchemeColor(int record) {
    // Scheme 1 indexes by record modulo 130, scheme 2 by the field's leading integer modulo 130,
    // scheme 3 by record modulo 120, and others by record modulo 255. Mod maps -3 to 127.
    const platform::COLORREF* table = m_areaStyle.m_colorTable;
    switch (m_areaStyle.m_nColorScheme) {
    case 1: return table[Mod(record, 130)];
    case 2: return table[Mod(dbf::ParseLeadingInteger(GetAttribute(m_areaStyle.m_strField, record)), 130)];
    case 3: return table[Mod(record, 120)];
    default: return table[Mod(record, 255)];
    }
}

// Scheme 1 leaves records 0, 130, 260 and so on unfilled; schemes 2 and 3 leave unfilled the
// records whose field text is exactly 98.
bool CShape::SchemeOutlineOnly(int record) {
    switch (m_areaStyle.m_nColorScheme) {
    case 1: return Mod(record, 130) == 0;
    case 2:
    case 3: return EqualsNoCase(GetAttribute(m_areaStyle.m_strField, record), "98");
    default: return false;
    }
}

// ---- records

void CShape::DrawPolygon(QPainter& dc, int record, bool highlighted) {
    const shp::ShapeRecord& s = *m_pCurrent;
    const AreaStyle& a = m_areaStyle;
    const QPen pen = MakePen(a.m_nPenStyle, a.m_nPenWidth, highlighted ? a.m_crHighlight : a.m_crOutline);
    const bool byScheme = a.m_bColorByScheme != 0;
    // A colour scheme overrides the fill style.
    const bool outlineOnly = byScheme ? SchemeOutlineOnly(record) : a.m_nFillStyle == 6;
    const QBrush brush = byScheme ? QBrush(ToQColor(SchemeColor(record))) : HatchBrush(a.m_nFillStyle, a.m_crFill);
    // Each part is drawn alone, with its own label at its mean vertex and its own hit test, so a
    // click in any part answers the record.
    for (int p = 0; p < s.Parts(); ++p) {
        m_points.clear();
        for (int i = s.PartBegin(p); i < s.PartEnd(p); ++i)
            m_points.push_back({TruncateToPixel(m_transform.U(s.x[i])), TruncateToPixel(m_transform.V(s.y[i]))});
        m_ptLabel = MeanPoint(m_points);
        const QPolygon poly = ToPolygon(m_points);
        dc.setPen(pen);
        if (outlineOnly) {
            dc.drawPolyline(poly);
        } else {
            // Keeps the gaps of hatch brushes from painting over what lies below.
            dc.setBackgroundMode(Qt::TransparentMode);
            dc.setBrush(brush);
            dc.drawPolygon(poly, Qt::OddEvenFill);
        }
        WriteLabel(dc, record);
        if (m_bQueryMode) QueryPolygon(record);
    }
}

void CShape::DrawLine(QPainter& dc, int record, bool highlighted) {
    const shp::ShapeRecord& s = *m_pCurrent;
    const AreaStyle& a = m_areaStyle;
    const platform::COLORREF colour = highlighted ? a.m_crHighlight : a.m_crOutline;
    QPen pen = MakePen(a.m_nPenStyle, a.m_nPenWidth, colour);
    if (a.m_bColorByScheme && m_variant.schemeColoursLines)
        pen = MakePen(a.m_nPenStyle, a.m_nPenWidth, SchemeColor(record));
    m_points.clear();
    // Vertices are mapped once and sliced per part, so parts are not joined; the label and the hit
    // test use the whole record.
    for (int i = 0; i < s.vertexCount; ++i)
        m_points.push_back({TruncateToPixel(m_transform.U(s.x[i])), TruncateToPixel(m_transform.V(s.y[i]))});
    dc.setPen(pen);
    for (int p = 0; p < s.Parts(); ++p) {
        const std::vector<platform::CPoint> part(m_points.begin() + s.PartBegin(p), m_points.begin() + s.PartEnd(p));
        dc.drawPolyline(ToPolygon(part));
    }
    m_ptLabel = MeanPoint(m_points);
    WriteLabel(dc, record);
    if (m_bQueryMode) QueryLine(record);
}

void CShape::DrawPoint(QPainter& dc, int record, bool highlighted) {
    const shp::ShapeRecord& s = *m_pCurrent;
    const AreaStyle& a = m_areaStyle;
    // The point lies at its box's xMin, yMin. The half size is m_nSymbolSize + 2, so size 1 at u =
    // 100.7 gives left 97, right 103 and centre 100.
    const double u = m_transform.U(s.xMin), v = m_transform.V(s.yMin);
    const double h = m_nSymbolSize + 2.0;
    const int left = TruncateToPixel(u - h), right = TruncateToPixel(u + h);
    const int top = TruncateToPixel(v - h), bottom = TruncateToPixel(v + h);
    const int cx = TruncateToPixel(u), cy = TruncateToPixel(v);
    const bool byScheme = a.m_bColorByScheme != 0;
    dc.setPen(MakePen(a.m_nPenStyle, a.m_nPenWidth, highlighted ? a.m_crHighlight : a.m_crOutline));
    dc.setBrush(byScheme ? QBrush(ToQColor(SchemeColor(record))) : HatchBrush(a.m_nFillStyle, a.m_crFill));
    const bool outline = a.m_nFillStyle == 6 && !byScheme;
    m_points.clear();
    switch (m_nSymbol) {
    // Square and triangle repeat their first point so the outline closes.
    case kSquare: m_points = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}}; break;
    // A QRect built from two corners includes both, so right - 1 and bottom - 1 keep the ellipse
    // as wide as the box.
    case kCircle: dc.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))); break;
    case kTriangle: m_points = {{left, bottom}, {right, bottom}, {cx, top}, {left, bottom}}; break;
    case kIcon: dc.drawImage(QPoint(cx, cy), a.m_symbolIcon); break;
    default: break;
    }
    if (!m_points.empty()) {
        if (outline)
            dc.drawPolyline(ToPolygon(m_points));
        else
            dc.drawPolygon(ToPolygon(m_points), Qt::OddEvenFill);
    }
    // The label sits one pixel below the centre.
    m_ptLabel = {cx, TruncateToPixel(v + 1)};
    WriteLabel(dc, record);
    // The hit test uses the drawn box and apex.
    if (m_bQueryMode) QueryPoint(record, {left, top, right, bottom}, cx);
}

// Labels show the field the colour scheme reads; an empty value writes nothing.
void CShape::WriteLabel(QPainter& dc, int record) {
    if (!m_labelStyle.m_bLabelsOn) return;
    const std::string text = GetAttribute(m_areaStyle.m_strField, record);
    if (text.empty()) return;
    dc.save();
    vector_style::WriteText(dc, QPoint(m_ptLabel.x, m_ptLabel.y), DecodeText(text),
                            m_labelStyle.m_font, m_labelStyle.m_crText, m_labelStyle.m_nTextAlign,
                            m_labelStyle.m_nBkMode);
    dc.restore();
}
