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
        text += name + "  =   " + value + "   \r\n";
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

// Stand-ins until the suite's shared hit tests are in: pixel centres against the shape.
bool PolygonContains(const std::vector<platform::CPoint>& pts, platform::CPoint p) {
    const double px = p.x + 0.5, py = p.y + 0.5;
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const double xi = pts[i].x, yi = pts[i].y, xj = pts[j].x, yj = pts[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

bool RectContains(platform::CRect r, platform::CPoint p) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r.PtInRect(p);
}

bool EllipseContains(const platform::CRect& r, platform::CPoint p) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
    if (rx <= 0 || ry <= 0) return false;
    const double dx = (p.x + 0.5 - cx) / rx, dy = (p.y + 0.5 - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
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
