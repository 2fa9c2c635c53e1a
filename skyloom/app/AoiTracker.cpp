/*
 * Moves and resizes a rectangle under mouse drags and paints it with a hatched band, an outline
 * and handles. Begin saves what the press hit, the press point and the rectangle. Move rebuilds
 * the rectangle from those saved values plus the total offset, End applies the last point, and
 * Cancel restores the saved rectangle. HitTest and Draw share HandleRect, so handles are hit where
 * they are painted, and corners are tried before edges and the body.
 */
#include "AoiTracker.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <utility>

namespace {

// Takes half-open edges in any order and swaps them, so dragging an edge past its opposite flips
// the rectangle instead of giving a negative size; QRect's two-point form wants inclusive corners,
// hence the -1. Example: left 50, right 10 becomes x 10, width 40.
QRect Normalized(int left, int top, int right, int bottom) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

QRect CAoiTracker::HandleRect(int handle) const {
    const int s = m_nHandleSize;
    const int l = m_rect.left(), t = m_rect.top();
    const int r = m_rect.left() + m_rect.width(), b = m_rect.top() + m_rect.height();
    const bool outside = (m_nStyle & resizeOutside) != 0;
    // Corners sit just outside (or just inside) the rectangle, edge handles at the middles.
    const int x0 = outside ? l - s : l, x1 = outside ? r : r - s;
    const int y0 = outside ? t - s : t, y1 = outside ? b : b - s;
    // Edge handles are centred: l 10, r 50, s 6 gives xm 27, a handle over 27..32 around the
    // middle 30.
    const int xm = l + (r - l - s) / 2, ym = t + (b - t - s) / 2;
    switch (handle) {
    case hitTopLeft: return QRect(x0, y0, s, s);
    case hitTopRight: return QRect(x1, y0, s, s);
    case hitBottomRight: return QRect(x1, y1, s, s);
    case hitBottomLeft: return QRect(x0, y1, s, s);
    case hitTop: return QRect(xm, y0, s, s);
    case hitRight: return QRect(x1, ym, s, s);
    case hitBottom: return QRect(xm, y1, s, s);
    case hitLeft: return QRect(x0, ym, s, s);
    default: return m_rect;
    }
}

int CAoiTracker::HitTest(QPoint point) const {
    if (m_rect.isEmpty()) return hitNothing;
    if (m_nStyle & (resizeOutside | resizeInside)) {
        for (int h = hitTopLeft; h <= hitLeft; ++h)
            if (HandleRect(h).contains(point)) return h;
    }
    return m_rect.contains(point) ? hitMiddle : hitNothing;
}

bool CAoiTracker::Begin(QPoint point) {
    m_hit = HitTest(point);
    m_start = point;
    m_startRect = m_rect;
    return m_hit != hitNothing;
}

void CAoiTracker::Move(QPoint point) {
    if (m_hit == hitNothing) return;
    // Edges come from the rectangle at Begin plus the whole offset since the press, so each Move
    // is absolute and repeated calls do not add up.
    const QPoint d = point - m_start;
    int l = m_startRect.left(), t = m_startRect.top();
    int r = l + m_startRect.width(), b = t + m_startRect.height();
    switch (m_hit) {
    case hitMiddle: l += d.x(); r += d.x(); t += d.y(); b += d.y(); break;
    case hitTopLeft: l += d.x(); t += d.y(); break;
    case hitTopRight: r += d.x(); t += d.y(); break;
    case hitBottomRight: r += d.x(); b += d.y(); break;
    case hitBottomLeft: l += d.x(); b += d.y(); break;
    case hitTop: t += d.y(); break;
    case hitRight: r += d.x(); break;
    case hitBottom: b += d.y(); break;
    case hitLeft: l += d.x(); break;
    default: break;
    }
    m_rect = Normalized(l, t, r, b);
}

bool CAoiTracker::End(QPoint point) {
    if (m_hit == hitNothing) return false;
    Move(point);
    m_hit = hitNothing;
    // A drag that ends where it began reports false.
    return m_rect != m_startRect;
}

void CAoiTracker::Cancel() {
    // Outside a drag there is nothing to undo, so the rectangle is left alone.
    if (m_hit != hitNothing) m_rect = m_startRect;
    m_hit = hitNothing;
}

void CAoiTracker::Draw(QPainter& painter, QColor color) const {
    if (m_rect.isEmpty()) return;
    painter.save();
    const int s = m_nHandleSize;
    if (m_nStyle & hatchedBorder) {
        // A band of hatching just outside the rectangle.
        const QRect outer = m_rect.adjusted(-s, -s, s, s);
        QPainterPath band;
        band.addRect(outer);
        band.addRect(m_rect);
        // Odd-even fill makes the inner rectangle a hole, leaving a band s pixels wide.
        band.setFillRule(Qt::OddEvenFill);
        painter.fillPath(band, QBrush(color, Qt::BDiagPattern));
    }
    if (m_nStyle & (solidLine | dottedLine)) {
        painter.setPen(QPen(color, 1, (m_nStyle & dottedLine) ? Qt::DotLine : Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        // Shrinking by one keeps the one-pixel outline on the rectangle's own pixels.
        painter.drawRect(m_rect.adjusted(0, 0, -1, -1));
    }
    if (m_nStyle & (resizeOutside | resizeInside)) {
        for (int h = hitTopLeft; h <= hitLeft; ++h) painter.fillRect(HandleRect(h), color);
    }
    painter.restore();
}
