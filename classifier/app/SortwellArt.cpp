/*
 * Draws every icon in code on transparent pixmaps: Render sets up a 32-unit drawing space scaled
 * to the requested size, and small helpers draw a stretch curve in a frame, bold letters, a dashed
 * box or two rows of coloured dots. ToolBarIcon maps tool-bar command ids to 32-pixel pictures,
 * and StripIcon maps strip bitmap numbers to 24-pixel ones that reuse the same curves in green. An
 * id with no picture gives an empty icon.
 */
#include "SortwellArt.h"

#include "SortwellIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace sortwell {

namespace {

QPixmap Render(int size, const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every drawing is written in 32 x 32 units; scaling by size / 32 lets one drawing serve both
    // sizes, e.g. 24 gives a factor of 0.75.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pixmap;
}

// A stretch curve in a frame: y of x in 0..1.
void Curve(QPainter& p, const std::function<double(double)>& y, QColor colour) {
    p.setPen(QPen(Qt::black, 1.5));
    p.drawRect(QRectF(3, 3, 26, 26));
    QPainterPath path;
    for (int i = 0; i <= 24; ++i) {
        const double x = i / 24.0;
        // The curve runs from x 5 to 27, and y goes upward from 27 to 5 inside the frame; clamping
        // to 0..1 flattens steep curves at the edges, e.g. (x - 0.2) / 0.6 stays 0 until x = 0.2
        // and is 1 from x = 0.8.
        const QPointF point(5 + x * 22, 27 - std::clamp(y(x), 0.0, 1.0) * 22);
        if (i == 0) path.moveTo(point);
        else path.lineTo(point);
    }
    p.setPen(QPen(colour, 3));
    p.drawPath(path);
}

void Letters(QPainter& p, const QString& text, QColor colour) {
    QFont font = p.font();
    font.setBold(true);
    // Three or more letters get 11-pixel text so "RGB" and "Kap" fit the 32-unit width; one or two
    // letters get 18-pixel text.
    font.setPixelSize(text.size() > 2 ? 11 : 18);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}

void Box(QPainter& p, QColor colour) {
    p.setPen(QPen(colour, 3, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(6, 6, 20, 20));
}

void Dots(QPainter& p) {
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200)};
    for (int i = 0; i < 6; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i % 3]);
        // Two rows of three: i % 3 picks both the column and the colour, i / 3 the row, giving
        // centres at x 7, 16, 25 and y 11, 21.
        p.drawEllipse(QPointF(7 + (i % 3) * 9, 11 + (i / 3) * 10), 3, 3);
    }
}

}  // namespace

QIcon ToolBarIcon(int command) {
    const QColor blue(0, 0, 170);
    switch (command) {
    case ID_FILE_OPEN:
        return QIcon(Render(32, [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.setBrush(QColor(240, 210, 90));
            p.drawPolygon(QPolygonF({{3, 10}, {12, 10}, {15, 7}, {28, 7}, {28, 26}, {3, 26}}));
        }));
    case ID_ENABLE_FULL_RESOLUTION: return QIcon(Render(32, [](QPainter& p) { Box(p, QColor(220, 180, 0)); }));
    case ID_DISABLE_FULL_RESOLUTION:
        return QIcon(Render(32, [](QPainter& p) {
            Box(p, QColor(150, 150, 150));
            p.setPen(QPen(Qt::red, 3));
            p.drawLine(6, 26, 26, 6);
        }));
    case ID_RAW: return QIcon(Render(32, [blue](QPainter& p) { Curve(p, [](double x) { return x; }, blue); }));
    case ID_LINEAR:
        return QIcon(Render(32, [blue](QPainter& p) { Curve(p, [](double x) { return (x - 0.2) / 0.6; }, blue); }));
    case ID_ROOT:
        return QIcon(Render(32, [blue](QPainter& p) {
            // log10(1 + 9x) is 0 at x = 0 and 1 at x = 1, rising fastest near 0.
            Curve(p, [](double x) { return std::log10(1 + 9 * x); }, blue);
        }));
    case ID_EQUALIZED:
        return QIcon(Render(32, [blue](QPainter& p) {
            // floor(5x) / 4 climbs in steps 0, 0.25, 0.5, 0.75, reaching 1 at x = 0.8; the 1.25 it
            // gives at x = 1 is clamped to 1.
            Curve(p, [](double x) { return std::floor(x * 5) / 4.0; }, blue);
        }));
    case ID_CUSTOM:
        return QIcon(Render(32, [blue](QPainter& p) {
            Curve(p, [](double x) { return x * x; }, blue);
            p.setPen(QPen(Qt::red, 2));
            // Two short red marks at x 9 and 23 rise from the frame's bottom edge at y 29.
            p.drawLine(9, 29, 9, 24);
            p.drawLine(23, 29, 23, 24);
        }));
    case ID_SHOW_SAMPLES: return QIcon(Render(32, [](QPainter& p) { Dots(p); }));
    case ID_SHOW_TASK_WINDOWS:
        return QIcon(Render(32, [](QPainter& p) {
            p.setPen(QPen(Qt::black, 1.5));
            p.setBrush(QColor(200, 220, 255));
            p.drawRect(QRectF(3, 4, 16, 14));
            p.drawRect(QRectF(12, 13, 17, 15));
        }));
    case ID_DADOVIDED_MATRIX: return QIcon(Render(32, [](QPainter& p) { Letters(p, "Kap", QColor(120, 0, 0)); }));
    case ID_CHANGE_BANDS: return QIcon(Render(32, [](QPainter& p) { Letters(p, "RGB", QColor(0, 90, 0)); }));
    // A command with no picture gets an empty icon.
    default: return {};
    }
}

// The numbers are the strip's bitmap numbers; the 24-pixel results reuse the 32-unit drawings
// scaled down.
QIcon StripIcon(int bitmap) {
    const QColor green(0, 110, 0);
    switch (bitmap) {
    case 179: return QIcon(Render(24, [green](QPainter& p) { Curve(p, [](double x) { return x; }, green); }));
    case 180:
        return QIcon(Render(24, [green](QPainter& p) { Curve(p, [](double x) { return (x - 0.2) / 0.6; }, green); }));
    case 181:
        return QIcon(Render(24, [green](QPainter& p) {
            Curve(p, [](double x) { return std::log10(1 + 9 * x); }, green);
        }));
    case 182:
        return QIcon(Render(24, [green](QPainter& p) {
            Curve(p, [](double x) { return std::floor(x * 5) / 4.0; }, green);
        }));
    case 183:
        return QIcon(Render(24, [green](QPainter& p) {
            Curve(p, [](double x) { return x * x; }, green);
            p.setPen(QPen(Qt::red, 2));
            p.drawLine(9, 29, 9, 24);
            p.drawLine(23, 29, 23, 24);
        }));
    case 174: return QIcon(Render(24, [](QPainter& p) { Letters(p, "+", Qt::black); }));
    case 175: return QIcon(Render(24, [](QPainter& p) { Letters(p, "-", Qt::black); }));
    case 185: return QIcon(Render(24, [](QPainter& p) { Dots(p); }));
    default: return {};
    }
}

QIcon AppIcon() {
    return QIcon(Render(32, [](QPainter& p) {
        p.setPen(Qt::NoPen);
        const QColor colours[4] = {QColor(30, 120, 200), QColor(40, 160, 60), QColor(200, 170, 60),
                                   QColor(160, 60, 40)};
        for (int i = 0; i < 4; ++i) {
            p.setBrush(colours[i]);
            // Four 14-unit squares in a 2 x 2 grid from (2, 2): i % 2 gives the column and i / 2
            // the row, covering 2 to 30 on both axes.
            p.drawRect(QRectF(2 + (i % 2) * 14, 2 + (i / 2) * 14, 14, 14));
        }
    }));
}

}  // namespace sortwell
