/*
 * Draws the program's pictures with QPainter at run time. Each tool-bar picture is a drawing
 * routine on a 32 x 32 grid, found by command id in a table built once and scaled by Render to the
 * size asked for. The stretch menu pictures plot one curve per stretch kind. The program icon is
 * drawn on the same grid, and the start-up picture is drawn directly at its own size.
 */
#include "SkyloomArt.h"

#include "SkyloomIds.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sky::app {

namespace {

using Draw = std::function<void(QPainter&)>;

// Every picture is drawn on a 32 x 32 grid and scaled to its size.
QPixmap Render(int size, const Draw& draw) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For size 16 the factor is 0.5, so grid point (28, 28) lands on pixel (14, 14); the
    // transparent fill leaves undrawn parts see-through.
    p.scale(size / 32.0, size / 32.0);
    draw(p);
    return pixmap;
}

// The lens with a minus bar; plus adds the crossing bar for the zoom-in picture.
void Magnifier(QPainter& p, bool plus) {
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QRectF(4, 4, 17, 17));
    p.setPen(QPen(QColor(120, 80, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2.5));
    p.drawLine(QPointF(8, 12.5), QPointF(17, 12.5));
    if (plus) p.drawLine(QPointF(12.5, 8), QPointF(12.5, 17));
}

void Folder(QPainter& p) {
    p.setPen(QPen(QColor(120, 90, 0), 1.5));
    p.setBrush(QColor(240, 200, 60));
    p.drawPolygon(QPolygonF({{3, 9}, {12, 9}, {14, 12}, {29, 12}, {29, 27}, {3, 27}}));
    p.setBrush(QColor(255, 225, 110));
    p.drawPolygon(QPolygonF({{3, 27}, {7, 16}, {31, 16}, {29, 27}}));
}

void Bars(QPainter& p) {
    const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
    // Three bars of falling height share one bottom edge: bar i starts at 6 + 5i and is 22 - 5i
    // high, so each ends at 28.
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawRect(QRectF(4 + i * 9, 6 + i * 5, 7, 22 - i * 5));
    }
}

void Refresh(QPainter& p) {
    p.setPen(QPen(QColor(0, 120, 0), 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt arcs take sixteenths of a degree: starting at 60 degrees and running 280 leaves an
    // 80-degree gap, and the arrow head is drawn at the arc's starting end.
    p.drawArc(QRectF(6, 6, 20, 20), 60 * 16, 280 * 16);
    p.setBrush(QColor(0, 120, 0));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({{17, 2}, {25, 8}, {16, 12}}));
}

void Rainbow(QPainter& p) {
    QLinearGradient g(4, 0, 28, 0);
    g.setColorAt(0.0, Qt::blue);
    g.setColorAt(0.33, Qt::cyan);
    g.setColorAt(0.5, Qt::green);
    g.setColorAt(0.75, Qt::yellow);
    g.setColorAt(1.0, Qt::red);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(g);
    p.drawRect(QRectF(4, 8, 24, 16));
}

void Vectors(QPainter& p) {
    const QPolygonF line({{4, 26}, {11, 10}, {19, 20}, {28, 6}});
    p.setPen(QPen(QColor(0, 90, 180), 2.5));
    p.drawPolyline(line);
    p.setBrush(Qt::yellow);
    p.setPen(QPen(Qt::black, 1));
    // Each vertex gets a 5 x 5 square centred on it.
    for (const QPointF& pt : line) p.drawRect(QRectF(pt.x() - 2.5, pt.y() - 2.5, 5, 5));
}

void Tracker(QPainter& p) {
    p.setPen(QPen(QColor(200, 0, 0), 1.5, Qt::DashLine));
    p.setBrush(QColor(255, 230, 230));
    p.drawRect(QRectF(6, 8, 20, 16));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 160));
    for (QPointF c : {QPointF(6, 8), QPointF(26, 8), QPointF(6, 24), QPointF(26, 24)})
        p.drawRect(QRectF(c.x() - 2, c.y() - 2, 4, 4));
}

void Profile(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.drawLine(QPointF(4, 4), QPointF(4, 28));
    p.drawLine(QPointF(4, 28), QPointF(29, 28));
    p.setPen(QPen(QColor(200, 0, 0), 2.5));
    p.drawPolyline(QPolygonF({{5, 22}, {10, 14}, {14, 18}, {19, 7}, {24, 16}, {28, 11}}));
}

void Fit(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(220, 235, 255));
    p.drawRect(QRectF(9, 9, 14, 14));
    p.setPen(QPen(QColor(0, 0, 160), 2.5));
    // Each corner direction draws a stroke from 9 to 14 grid units out along both axes from the
    // centre (16, 16); (-1, -1) gives (7, 7) to (2, 2).
    for (QPointF d : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
        p.drawLine(QPointF(16 + d.x() * 9, 16 + d.y() * 9), QPointF(16 + d.x() * 14, 16 + d.y() * 14));
}

void BrightContrast(QPainter& p) {
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    p.setBrush(Qt::black);
    // The pie starts at the top (90 degrees) and sweeps 180 degrees counter-clockwise, blackening
    // the left half.
    p.drawPie(QRectF(4, 4, 24, 24), 90 * 16, 180 * 16);
}

void Histogram(QPainter& p) {
    const int heights[6] = {6, 12, 20, 16, 10, 4};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 160));
    // Bars 4.5 units apart, all ending at the bottom edge 28.
    for (int i = 0; i < 6; ++i) p.drawRect(QRectF(3 + i * 4.5, 28 - heights[i], 4, heights[i]));
}

void Text(QPainter& p, const QString& text, int pointSize) {
    QFont f = p.font();
    // The size is in grid units, so Render's scaling shrinks the text with the picture.
    f.setPixelSize(pointSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0, 0, 120));
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}

void Crosshair(QPainter& p) {
    p.setPen(QPen(QColor(180, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 8, 16, 16));
    p.drawLine(QPointF(16, 2), QPointF(16, 30));
    p.drawLine(QPointF(2, 16), QPointF(30, 16));
}

const std::map<int, Draw>& ButtonPainters() {
    // Built on the first call and kept; ids missing from it get no picture.
    static const std::map<int, Draw> painters = {
        {ID_FILE_OPEN, Folder},
        {ID_CHANGE_BANDS, Bars},
        {ID_REFRESH, Refresh},
        {ID_COLOR_TOOLS, Rainbow},
        {ID_VECTOR_PROPS_BUTTON, Vectors},
        {ID_USE_TRACKER, Tracker},
        {ID_DATA_PROFILE, Profile},
        {ID_FIT_TO_WINDOW, Fit},
        {ID_ZOOM_IN, [](QPainter& p) { Magnifier(p, true); }},
        {ID_ZOOM_OUT, [](QPainter& p) { Magnifier(p, false); }},
        {ID_BRIGHT_CONTRAST, BrightContrast},
        {ID_CUSTOM_LUT, Histogram},
        {ID_NUMERIC_VALUES, [](QPainter& p) { Text(p, "123", 13); }},
        {ID_CHOOSE_COORDS, Crosshair},
        {ID_RUN_STATISTICS, [](QPainter& p) { Text(p, QString(QChar(0x03A3)), 24); }},
    };
    return painters;
}

// The stretch pictures: the curve that maps input to output levels.
double StretchCurve(int bitmap, double x) {
    // Each curve maps 0..1 onto 0..1. Linear clips below 0.2 and above 0.8: x = 0.5 gives 0.5, and
    // x = 0.9 gives 1. The tanh curve is divided by tanh(3), so x = 0 gives exactly 0 and x = 1
    // gives 1. Log gives log(10)/log(10) = 1 at x = 1. Custom meets itself at 0.25 when x = 0.5
    // and reaches 1 at x = 1. Any other id, the raw stretch among them, is the identity.
    switch (bitmap) {
    case IDB_STRETCH_LINEAR: return std::clamp((x - 0.2) / 0.6, 0.0, 1.0);
    case IDB_STRETCH_HISTEQ: return 0.5 + 0.5 * std::tanh((x - 0.5) * 6) / std::tanh(3.0);
    case IDB_STRETCH_ROOT: return std::sqrt(x);
    case IDB_STRETCH_LOG: return std::log1p(9 * x) / std::log(10.0);
    case IDB_STRETCH_CUSTOM: return x < 0.5 ? x * 0.5 : 0.25 + (x - 0.5) * 1.5;
    default: return x;
    }
}

}  // namespace

QIcon ButtonIcon(int id, int size) {
    const auto& painters = ButtonPainters();
    auto it = painters.find(id);
    // Ids without a painter give an empty icon.
    if (it == painters.end()) return {};
    return QIcon(Render(size, it->second));
}

QPixmap MenuPicture(int bitmap) {
    // The 21 samples from x = 0 to 1 run across the frame from 3 to 29 grid units. The output is
    // flipped so 0 sits at the bottom (29) and 1 at the top (3). The whole is then scaled to 13
    // pixels.
    return Render(13, [bitmap](QPainter& p) {
        p.setPen(QPen(Qt::black, 2));
        p.drawRect(QRectF(1, 1, 30, 30));
        QPolygonF curve;
        for (int i = 0; i <= 20; ++i) {
            const double x = i / 20.0;
            curve << QPointF(3 + x * 26, 29 - StretchCurve(bitmap, x) * 26);
        }
        p.setPen(QPen(QColor(0, 0, 200), 3));
        p.drawPolyline(curve);
    });
}

QIcon AppIcon() {
    QIcon icon;
    // Both sizes come from one grid drawing, so each is drawn sharp rather than scaled from the
    // other.
    for (int size : {16, 32}) {
        icon.addPixmap(Render(size, [](QPainter& p) {
            QLinearGradient g(0, 0, 0, 32);
            g.setColorAt(0.0, QColor(0, 0, 128));
            g.setColorAt(1.0, QColor(0, 128, 128));
            p.setPen(Qt::NoPen);
            p.setBrush(g);
            p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
            p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({{8, 8}, {16, 25}, {24, 8}}));
        }));
    }
    return icon;
}

QPixmap SplashPicture() {
    // Drawn at its own size without the grid; the gradient fills every pixel, so no transparent
    // fill is needed.
    QPixmap pixmap(402, 300);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, 300);
    sky.setColorAt(0.0, QColor(0, 0, 128));
    sky.setColorAt(0.6, QColor(0, 128, 128));
    sky.setColorAt(1.0, QColor(0, 64, 0));
    p.fillRect(pixmap.rect(), sky);
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    // Lines fan from the horizon at 210 to the bottom edge at three times their distance from the
    // centre column 201; i = 0 ends at x = -402, off the picture.
    for (int i = 0; i < 402; i += 24) p.drawLine(i, 210, 201 + (i - 201) * 3, 300);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 70, 402, 60), Qt::AlignCenter, "VANTOREL");
    QFont sub = p.font();
    sub.setPixelSize(20);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(255, 255, 0));
    p.drawText(QRect(0, 135, 402, 30), Qt::AlignCenter, "Viewer Interface");
    p.setPen(QPen(Qt::white, 2));
    // Inset so the 2-pixel pen stays inside the pixmap.
    p.drawRect(pixmap.rect().adjusted(1, 1, -2, -2));
    return pixmap;
}

}  // namespace sky::app
