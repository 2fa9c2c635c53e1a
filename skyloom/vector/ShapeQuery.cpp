// Attribute queries at a point: the click only stores the point; the next drawing
// tests each record it paints against it, and the record painted last wins.
#include "Shape.h"

#include "DbfHandle.h"

#include <cstdio>

void CShape::QueryAt(int x, int y) {
    m_ptQuery = {x, y};
    m_bQueried = true;
    if (m_bQueryMode && m_pAttributesWnd && !m_pAttributesWnd->HasWindow()) m_pAttributesWnd->CreateWindow();
}

std::string CShape::BuildQueryText(int record) {
    std::string text = "Layer : " + m_strName + "\r\n\r\n";
    for (int j = 0; m_pDbf && j < m_pDbf->FieldCount(); ++j) {
        std::string name;
        m_pDbf->FieldInfo(j, &name);
        const std::string value = m_pDbf->ReadString(record, j).value_or(std::string());
        text += (DecodeText(name) + "  =   " + DecodeText(value)).toStdString() + "   \r\n";
    }
    m_strQueryText = text;
    if (m_pAttributesWnd && m_pAttributesWnd->HasWindow()) ShowQueryText();
    return text;
}

void CShape::ShowQueryText() {
    if (!m_pAttributesWnd || !m_pAttributesWnd->HasWindow()) return;
    m_pAttributesWnd->SetText(m_strQueryText);
    m_pAttributesWnd->ShowWindow();
}

void CShape::RedrawView() {
    if (m_variant.redraw) m_variant.redraw(m_pDocument);
}

void CShape::Hit(bool hit, int record) {
    if (hit) m_strQueryText = BuildQueryText(record);
}

namespace {

// Display pixels are tested at their corner, as the window system's regions test them:
// left and top edges in, right and bottom edges out.
bool PolygonContains(const std::vector<platform::CPoint>& points, platform::CPoint p) {
    platform::Ring ring;
    ring.reserve(points.size());
    for (const auto& q : points) ring.push_back({double(q.x), double(q.y)});
    return platform::pointInRing(ring, p.x, p.y, platform::FillRule::EvenOdd);
}

bool RectContains(const platform::CRect& r, platform::CPoint p) {
    return platform::pointInRectangle(r.left, r.top, r.right, r.bottom, p.x, p.y);
}

bool EllipseContains(const platform::CRect& r, platform::CPoint p) {
    return platform::pointInEllipse(r.left, r.top, r.right, r.bottom, p.x, p.y);
}

}  // namespace

void CShape::QueryPolygon(int record) {
    if (!m_bQueried || m_points.size() < 3) return;
    Hit(PolygonContains(m_points, m_ptQuery), record);
}

// A line answers in the box of its first and last vertices, widened by one pixel.
void CShape::QueryLine(int record) {
    if (!m_bQueried || m_points.empty()) return;
    const shp::ShapeRecord& s = *m_pCurrent;
    const int last = s.vertexCount - 1;
    const platform::CRect box{TruncateToPixel(m_transform.U(s.x[0]) - 1), TruncateToPixel(m_transform.V(s.y[0]) - 1),
                              TruncateToPixel(m_transform.U(s.x[last]) + 1),
                              TruncateToPixel(m_transform.V(s.y[last]) + 1)};
    Hit(RectContains(box, m_ptQuery), record);
}

void CShape::QueryPoint(int record, const platform::CRect& box, int centreX) {
    if (!m_bQueried) return;
    switch (m_nSymbol) {
    case kSquare:
        Hit(PolygonContains({{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}},
                            m_ptQuery),
            record);
        break;
    case kCircle: Hit(EllipseContains(box, m_ptQuery), record); break;
    default:
        Hit(PolygonContains({{box.left, box.bottom}, {box.right, box.bottom}, {centreX, box.top}}, m_ptQuery), record);
        break;
    }
}
