/*
 * Translates the layer styles' window-system codes into Qt drawing objects (colours, pens, hatch
 * brushes, text placement) and builds the defaults a new layer gets. WriteText relies on
 * TextOrigin to turn a reference point and alignment flags into a baseline origin. No function
 * keeps state.
 */
#include "ShapeStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vector_style {

QColor ToQColor(platform::COLORREF c) {
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

QPen MakePen(int style, int width, platform::COLORREF colour) {
    QPen pen(ToQColor(colour));
    // Widths below 1 are raised to 1, so a zero or negative width still draws a one-pixel line.
    pen.setWidth(std::max(width, 1));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    case 5: pen.setStyle(Qt::NoPen); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    return pen;
}

QBrush HatchBrush(int fillStyle, platform::COLORREF colour) {
    static const Qt::BrushStyle hatches[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                              Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Codes outside 0 .. 5, negatives included, fall through to a solid brush of the same colour.
    if (fillStyle >= 0 && fillStyle < 6) return QBrush(ToQColor(colour), hatches[fillStyle]);
    return QBrush(ToQColor(colour), Qt::SolidPattern);
}

QPointF TextOrigin(QPoint at, int align, const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    double x = at.x(), y = at.y();
    const double w = fm.horizontalAdvance(text);
    // Only bits 2 and 4 choose the horizontal place: 2 puts the point at the text's right end, 6
    // at its centre, anything else at its left. For text 40 pixels wide, right alignment at x 100
    // starts drawing at 60.
    switch (align & 6) {
    case 2: x -= w; break;
    case 6: x -= w / 2; break;
    default: break;
    }
    // drawText wants a baseline, so top alignment moves down by the ascent, bottom moves up by the
    // descent, and 24 keeps the point as the baseline.
    switch (align & 24) {
    case 8: y -= fm.descent(); break;
    case 24: break;
    default: y += fm.ascent(); break;
    }
    return {x, y};
}

void WriteText(QPainter& dc, QPoint at, const QString& text, const QFont& font, platform::COLORREF colour, int align,
               int bkMode) {
    dc.setFont(font);
    const QPointF origin = TextOrigin(at, align, font, text);
    if (bkMode == 2) {
        const QFontMetricsF fm(font);
        dc.fillRect(QRectF(origin.x(), origin.y() - fm.ascent(), fm.horizontalAdvance(text), fm.height()), Qt::white);
    }
    dc.setPen(ToQColor(colour));
    dc.drawText(origin, text);
}

QFont DefaultLabelFont() {
    QFont font("Arial");
    font.setPixelSize(10);
    font.setWeight(QFont::Thin);
    return font;
}

QImage DefaultSymbolIcon() {
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    pin.moveTo(16, 31);
    pin.cubicTo(10, 22, 5, 17, 5, 11);
    pin.arcTo(QRectF(5, 0, 22, 22), 180, -180);
    pin.cubicTo(27, 17, 22, 22, 16, 31);
    p.setPen(QPen(QColor(90, 10, 10), 1.5));
    p.setBrush(QColor(220, 40, 40));
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(16, 11), 4.5, 4.5);
    return icon;
}

}  // namespace vector_style
