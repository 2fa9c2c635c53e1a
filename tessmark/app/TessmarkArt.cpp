/*
 * Draws the program's tool-bar pictures and window icon at run time with QPainter, so no image
 * files are needed. DrawingOf picks a drawing for a command id, and Render paints it onto a
 * transparent pixmap of the requested size. Drawings are written on a 32 x 32 grid, and the
 * helpers Scene, Letter, Cross and Curve are shared between them. An id with no drawing of its own
 * gets a small grey square.
 */
#include "tessmark/app/TessmarkArt.h"

#include "tessmark/app/TessmarkIds.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessmark::app {
namespace {

using Draw = std::function<void(QPainter&)>;

// Every picture is drawn on a 32 x 32 grid and scaled to its size.
QPixmap Render(int width, int height, const Draw& draw) {
    // Transparent fill, so only what is drawn shows. Scaling is independent on each axis: at 16 x
    // 16 the factor is 0.5, so the 22-unit square of Scene becomes 11 pixels wide.
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(width / 32.0, height / 32.0);
    draw(p);
    return pixmap;
}

// A framed picture: the master in green, the uncorrected image tilted in orange.
void Scene(QPainter& p, bool master) {
    p.setPen(QPen(Qt::black, 1.5));
    if (master) {
        p.setBrush(QColor(90, 170, 90));
        p.drawRect(QRectF(5, 5, 22, 22));
    } else {
        p.setBrush(QColor(235, 150, 50));
        p.drawPolygon(QPolygonF({{10, 3}, {29, 9}, {23, 29}, {4, 23}}));
    }
}

// The 13-pixel size is in grid units, so it scales with the picture. The text sits at the bottom
// right of the lower box, from y 14 to 32.
void Letter(QPainter& p, const QString& text, QColor colour) {
    QFont f = p.font();
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(QRectF(0, 14, 32, 18), Qt::AlignRight | Qt::AlignBottom, text);
}

// Yellow or otherwise, the two strokes cross at the grid's centre, (16, 16).
void Cross(QPainter& p, QColor colour) {
    p.setPen(QPen(colour, 3));
    p.drawLine(QPointF(16, 4), QPointF(16, 28));
    p.drawLine(QPointF(4, 16), QPointF(28, 16));
}

// Plots f from 0 to 1 at 25 points, with x running from 4 to 28 and f=0 at y 28 up to f=1 at y 4.
// For the root stretch, i=6 gives f(0.25)=0.5, which lands at the point (10, 16).
void Curve(QPainter& p, const std::function<double(double)>& f) {
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(QRectF(3, 3, 26, 26));
    p.setPen(QPen(QColor(0, 0, 200), 2.5));
    QPolygonF line;
    for (int i = 0; i <= 24; ++i) line << QPointF(4 + i, 28 - 24 * f(i / 24.0));
    p.drawPolyline(line);
}

// One drawing per tool-bar command id; several share Scene and Letter.
Draw DrawingOf(int id) {
    switch (id) {
    case ID_OPEN_CORRECTED_TB: return [](QPainter& p) { Scene(p, true); Letter(p, "M", Qt::white); };
    case ID_OPEN_UNCORRECTED_TB: return [](QPainter& p) { Scene(p, false); Letter(p, "U", Qt::black); };
    case ID_GCP_COLLECTION:
        return [](QPainter& p) {
            Scene(p, true);
            Cross(p, QColor(255, 255, 0));
        };
    case ID_MOSAIC:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(200, 160, 0), 2.5));
            p.setBrush(QColor(255, 240, 150));
            p.drawPolygon(QPolygonF({{4, 10}, {16, 3}, {28, 12}, {24, 28}, {8, 26}}));
        };
    case ID_PRE_REGISTRATION:
        return [](QPainter& p) {
            Scene(p, true);
            p.setBrush(QColor(235, 150, 50, 200));
            p.drawPolygon(QPolygonF({{12, 8}, {24, 12}, {20, 24}, {8, 20}}));
        };
    case ID_CHOOSE_BANDS:
        return [](QPainter& p) {
            const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
            p.setPen(Qt::NoPen);
            for (int i = 0; i < 3; ++i) {
                p.setBrush(colours[i]);
                p.drawRect(QRectF(4 + i * 9, 6 + i * 5, 7, 22 - i * 5));
            }
        };
    case ID_COLOR_PALETTE:
        return [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1));
            const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
            for (int i = 0; i < 4; ++i) {
                p.setBrush(colours[i]);
                p.drawEllipse(QRectF(4 + (i % 2) * 12, 4 + (i / 2) * 12, 12, 12));
            }
        };
    case ID_FILE_OPEN:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(120, 90, 0), 1.5));
            p.setBrush(QColor(240, 200, 60));
            p.drawPolygon(QPolygonF({{3, 9}, {12, 9}, {14, 12}, {29, 12}, {29, 27}, {3, 27}}));
        };
    case ID_APP_ABOUT:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(0, 0, 150), 2));
            p.setBrush(QColor(220, 230, 255));
            p.drawEllipse(QRectF(3, 3, 26, 26));
            // The trailing spaces push the question mark left from the right edge, towards the
            // circle's middle.
            Letter(p, "?  ", QColor(0, 0, 150));
        };
    case ID_RESET_OPEN_STATE:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(0, 120, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
            // Angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps 280,
            // leaving an 80-degree gap.
            p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
        };
    case ID_STRETCH_RAW: return [](QPainter& p) { Curve(p, [](double x) { return x; }); };
    // The output is 0 up to x=0.1875 and 1 from x=0.8125 on; in between it is a line through (0.5,
    // 0.5).
    case ID_STRETCH_LINEAR: return [](QPainter& p) { Curve(p, [](double x) { return std::clamp(x * 1.6 - 0.3, 0.0, 1.0); }); };
    case ID_STRETCH_ROOT: return [](QPainter& p) { Curve(p, [](double x) { return std::sqrt(x); }); };
    // An S curve made of two parabolas: x=0.25 gives 0.125 and x=0.75 gives 0.875.
    case ID_STRETCH_EQUALISE: return [](QPainter& p) { Curve(p, [](double x) { return x < 0.5 ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x); }); };
    case ID_STRETCH_CUSTOM: return [](QPainter& p) { Curve(p, [](double x) { return x * x; }); };
    case ID_BRIGHT_CONTRAST:
        return [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.setBrush(Qt::white);
            // The left half, from 90 to 270 degrees, is white; the right half is black.
            p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, 180 * 16);
            p.setBrush(Qt::black);
            p.drawPie(QRectF(4, 4, 24, 24), -90 * 16, 180 * 16);
        };
    case ID_LOAD_VECTORS:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(200, 0, 0), 2.5));
            p.drawPolyline(QPolygonF({{3, 26}, {11, 12}, {19, 20}, {29, 5}}));
        };
    case ID_LOAD_FULL_RES: return [](QPainter& p) { Scene(p, true); Letter(p, "1:1", Qt::white); };
    case ID_ZOOM_DROPDOWN:
        return [](QPainter& p) {
            p.setPen(QPen(QColor(40, 40, 40), 3));
            p.setBrush(QColor(200, 230, 255));
            p.drawEllipse(QRectF(4, 4, 17, 17));
            p.drawLine(QPointF(19, 19), QPointF(28, 28));
        };
    default: return [](QPainter& p) { p.fillRect(QRectF(10, 10, 12, 12), QColor(190, 190, 190)); };
    }
}

}  // namespace

// The id picks the drawing; the size sets the scale.
QIcon ButtonIcon(int id, int width, int height) { return QIcon(Render(width, height, DrawingOf(id))); }

// The same picture as the Gcp Collection button, at 32 x 32.
QIcon AppIcon() {
    return QIcon(Render(32, 32, [](QPainter& p) {
        Scene(p, true);
        Cross(p, QColor(255, 255, 0));
    }));
}

}  // namespace tessmark::app
