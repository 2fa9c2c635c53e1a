/*
 * Draws each vector-dialog icon at run time with QPainter on a 32 by 32 unit grid that Icon scales
 * to the requested pixel size. Draw picks a picture by its number and builds it from small shared
 * parts: a sheet with a polygon for a layer, a red cross for removal, a magnifier, and a colour
 * swatch along the bottom edge. Some pictures stack these parts, and the remove-all picture shifts
 * the painter between parts to offset two sheets.
 */
#include "VectorArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vector_art {

namespace {

// A sheet with a polygon on it: the picture of a layer.
void Sheet(QPainter& p) {
    // The sheet spans x 4 to 24 and y 5 to 27 in the 32-unit grid, leaving room on the right and
    // bottom for a cross or a plus drawn over it.
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(250, 250, 235));
    p.drawRect(QRectF(4, 5, 20, 22));
    p.setPen(QPen(QColor(0, 110, 0), 1.6));
    p.setBrush(QColor(150, 215, 150));
    p.drawPolygon(QPolygonF({{7, 22}, {10, 10}, {17, 8}, {21, 16}, {15, 24}}));
}

// Two diagonals reaching 5 units each way from c, so the cross is about 10 units square, centred
// on c.
void Cross(QPainter& p, QPointF c) {
    p.setPen(QPen(QColor(200, 0, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
    p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
}

void Lens(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    p.setPen(QPen(QColor(120, 80, 30), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
}

// A strip from y 22 to 29 along the bottom of the grid; the pictures that use it keep their own
// drawing above y 22.
void Swatch(QPainter& p, QColor c) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(c);
    p.drawRect(QRectF(3, 22, 26, 7));
}

void Draw(QPainter& p, int picture) {
    switch (picture) {
    case kOpenShape:
        Sheet(p);
        p.setPen(QPen(QColor(0, 90, 200), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(26, 4), QPointF(26, 16));
        p.drawLine(QPointF(20, 10), QPointF(31, 10));
        break;
    case kRemoveLayer:
        Sheet(p);
        Cross(p, {23, 23});
        break;
    case kRemoveAll:
        // The translations add up to zero, since (4 - 6 + 2, -2 + 5 - 3) is (0, 0). The two sheets
        // sit at offsets (4, -2) and (-2, 3), and the cross is drawn with no offset.
        p.translate(4, -2);
        Sheet(p);
        p.translate(-6, 5);
        Sheet(p);
        p.translate(2, -3);
        Cross(p, {24, 24});
        break;
    case kQuery:
        p.setPen(QPen(QColor(0, 60, 150), 1.5));
        p.setBrush(QColor(60, 120, 220));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 15), QPointF(16, 23));
        p.drawPoint(QPointF(16, 9.5));
        break;
    case kFind: Lens(p); break;
    case kExtract:
        p.setPen(QPen(QColor(60, 60, 60), 1.2, Qt::DashLine));
        p.setBrush(QColor(170, 200, 240));
        p.drawPolygon(QPolygonF({{4, 26}, {8, 6}, {22, 4}, {28, 18}, {18, 28}}));
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(16, 18, 7, 7));
        p.drawEllipse(QRectF(23, 14, 7, 7));
        p.drawLine(QPointF(21, 19), QPointF(10, 8));
        p.drawLine(QPointF(25, 16), QPointF(14, 5));
        break;
    case kFillColour:
        p.setPen(QPen(QColor(50, 50, 50), 1.5));
        p.setBrush(QColor(220, 220, 220));
        p.drawPolygon(QPolygonF({{6, 12}, {15, 3}, {25, 13}, {16, 22}}));
        Swatch(p, QColor(0, 200, 0));
        break;
    case kOutlineColour:
        p.setPen(QPen(QColor(50, 50, 50), 1.5));
        p.setBrush(QColor(240, 200, 80));
        p.drawPolygon(QPolygonF({{6, 19}, {20, 4}, {25, 9}, {11, 23}, {5, 24}}));
        Swatch(p, QColor(220, 0, 0));
        break;
    case kTextColour: {
        QFont f("DejaVu Sans");
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::black);
        // The letter is centred in the top 22 units so it clears the swatch drawn below it.
        p.drawText(QRectF(0, 0, 32, 22), Qt::AlignCenter, "A");
        Swatch(p, QColor(255, 210, 0));
        break;
    }
    case kFont: {
        QFont f("DejaVu Serif");
        f.setPixelSize(19);
        f.setItalic(true);
        p.setFont(f);
        p.setPen(QColor(20, 20, 120));
        p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "Aa");
        break;
    }
    // An unknown number draws nothing, so the icon stays a fully transparent pixmap.
    default: break;
    }
}

}  // namespace

QIcon Icon(int picture, int size) {
    QPixmap pixmap(size, size);
    // Starts transparent so the corners outside the drawn shapes show the button behind them.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 32-unit grid onto the pixmap. For example, size 22 scales by 22 / 32 = 0.6875, so a
    // point at (16, 16) lands at (11, 11).
    p.scale(size / 32.0, size / 32.0);
    Draw(p, picture);
    // Ends painting so the pixmap is complete before the icon is made from it.
    p.end();
    return QIcon(pixmap);
}

}  // namespace vector_art
