#pragma once
// The rectangle tracker of the area of interest: draws a rectangle with a hatched
// border and resize handles, and lets the mouse drag its body or a handle. Works in
// the coordinates of the widget it is drawn on.
#include <QColor>
#include <QPoint>
#include <QRect>

class QPainter;

class CAoiTracker {
public:
    enum Style : unsigned {
        solidLine = 1,
        dottedLine = 2,
        hatchedBorder = 4,
        resizeInside = 8,
        resizeOutside = 16,
        hatchInside = 32,
    };
    // What a point hits: a handle (corners, then edge middles), the body, or nothing.
    enum Hit : int {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight = 1,
        hitBottomRight = 2,
        hitBottomLeft = 3,
        hitTop = 4,
        hitRight = 5,
        hitBottom = 6,
        hitLeft = 7,
        hitMiddle = 8,
    };

    QRect m_rect;  // left, top inclusive; right, bottom exclusive (as QRect(x, y, w, h))
    unsigned m_nStyle = 0;
    int m_nHandleSize = 6;

    int HitTest(QPoint point) const;
    QRect HandleRect(int handle) const;

    // Starts dragging when the point hits the rectangle or a handle.
    bool Begin(QPoint point);
    void Move(QPoint point);
    // Ends the drag; true when the rectangle changed.
    bool End(QPoint point);
    void Cancel();
    bool Tracking() const { return m_hit != hitNothing; }

    void Draw(QPainter& painter, QColor color) const;

private:
    int m_hit = hitNothing;
    QPoint m_start;
    QRect m_startRect;
};
