#pragma once
// The window system's pen styles, hatch codes, text alignment and background modes
// of the layer styles, mapped to Qt's.
#include "platform/core/Geometry.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPen>

class QPainter;
class QFont;

namespace vector_style {

QColor ToQColor(platform::COLORREF c);

// Pen styles: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none; every other
// code (inside frame, user style, alternate, anything else) draws solid.
QPen MakePen(int style, int width, platform::COLORREF colour);

// Hatch brushes 0 .. 5 (horizontal, vertical, forward diagonal, backward diagonal,
// cross, diagonal cross); every other code fills solid in the colour.
QBrush HatchBrush(int fillStyle, platform::COLORREF colour);

// Where text starts and its baseline lies for a reference point and the alignment
// flags (left 0, right 2, centre 6; top 0, bottom 8, baseline 24).
QPointF TextOrigin(QPoint at, int align, const QFont& font, const QString& text);

// Writes text at a reference point with the window system's alignment flags and
// background mode (1 transparent, 2 opaque on white).
void WriteText(QPainter& dc, QPoint at, const QString& text, const QFont& font, platform::COLORREF colour, int align,
               int bkMode);

// The label font of a new layer: "Arial", 10 pixels high, the lightest weight.
QFont DefaultLabelFont();

// The layer's point symbol picture: a map pin, 32 x 32, transparent around it.
QImage DefaultSymbolIcon();

}  // namespace vector_style
