/*
 * Draws the launcher's artwork in code: one tool-bar picture per button key, and the window icon.
 * ButtonPicture looks the key up in a static table that pairs a symbol function with a word. It
 * fills a gradient plate, maps the symbol's 32-unit grid onto a 36-pixel square at offset 2, and
 * fits the word into the strip to its right. A key that is not in the table gives a null pixmap.
 * LauncherIcon paints one mark at 16 and at 32 pixels.
 */
#include "LauncherArt.h"

#include "LauncherForms.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <functional>
#include <map>

namespace launcher {

namespace {

using Draw = std::function<void(QPainter&)>;

// Each symbol is drawn on a 32 x 32 grid; the picture holds it on the left and the
// button's word on the right.
struct Picture {
    // Called with the painter already translated and scaled to grid units. ButtonPicture's
    // save/restore undoes whatever pen, brush or hints it leaves set.
    Draw symbol;
    // A '\n' splits the word over two centred lines.
    QString word;
};

void Viewer(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(60, 60, 70));
    // The bezel is inset 2 units on each side from the screen area drawn at (4,6); the hill
    // polygon closes along the screen's bottom edge at y 22.
    p.drawRoundedRect(QRectF(2, 4, 28, 20), 2, 2);
    QLinearGradient sky(0, 6, 0, 22);
    sky.setColorAt(0, QColor(90, 160, 255));
    sky.setColorAt(1, QColor(200, 230, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRect(QRectF(4, 6, 24, 16));
    p.setBrush(QColor(40, 150, 60));
    p.drawPolygon(QPolygonF({{4, 22}, {4, 16}, {11, 11}, {17, 17}, {22, 13}, {28, 18}, {28, 22}}));
    p.setBrush(QColor(80, 80, 80));
    p.drawRect(QRectF(13, 24, 6, 3));
    p.drawRect(QRectF(8, 27, 16, 2));
}

void Gcp(QPainter& p) {
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(QColor(245, 240, 215));
    p.drawRect(QRectF(2, 2, 28, 28));
    // Lines at 9, 16 and 23 cut the 28-unit square into 7-unit cells, so the crosshair centre
    // (16,16) falls on a grid crossing.
    for (int i = 1; i < 4; ++i) {
        p.drawLine(QPointF(2 + i * 7, 2), QPointF(2 + i * 7, 30));
        p.drawLine(QPointF(2, 2 + i * 7), QPointF(30, 2 + i * 7));
    }
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 10, 12, 12));
    p.drawLine(QPointF(16, 5), QPointF(16, 27));
    p.drawLine(QPointF(5, 16), QPointF(27, 16));
}

void Transforms(QPainter& p) {
    // Alpha 170 lets the overlapping discs blend where they meet.
    const QColor colours[3] = {QColor(230, 0, 0, 170), QColor(0, 190, 0, 170), QColor(0, 60, 230, 170)};
    const QPointF centres[3] = {{11, 11}, {21, 11}, {16, 20}};
    p.setPen(QPen(QColor(40, 40, 40), 0.8));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        p.drawEllipse(centres[i], 9, 9);
    }
}

void Filter(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The centre cell gets 230; the others alternate as a checkerboard, e.g. (0,0) gives
            // 120 and (0,1) gives 150.
            const int v = (r == 1 && c == 1) ? 230 : 120 + 30 * ((r + c) % 2);
            p.setBrush(QColor(v, v, 255));
            p.drawRect(QRectF(3 + c * 6, 3 + r * 6, 6, 6));
        }
    p.setPen(QPen(QColor(120, 70, 0), 1.5));
    p.setBrush(QColor(240, 170, 40));
    p.drawPolygon(QPolygonF({{10, 14}, {30, 14}, {22, 23}, {22, 30}, {18, 30}, {18, 23}}));
}

void Arithmetic(QPainter& p) {
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    p.setBrush(QColor(220, 220, 225));
    p.drawRoundedRect(QRectF(5, 1, 22, 30), 3, 3);
    p.setBrush(QColor(190, 230, 190));
    p.drawRect(QRectF(8, 4, 16, 7));
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    // Plus, Unicode minus sign, multiplication sign and division sign.
    const QString keys[4] = {"+", QString(QChar(0x2212)), QString(QChar(0x00D7)), QString(QChar(0x00F7))};
    for (int i = 0; i < 4; ++i) {
        // i%2 picks the column and i/2 the row on a 9-unit pitch, e.g. i = 3 gives a key at
        // (17,22).
        const QRectF key(8 + (i % 2) * 9, 13 + (i / 2) * 9, 7, 7);
        p.setBrush(QColor(250, 250, 250));
        p.setPen(QPen(QColor(90, 90, 90), 0.8));
        p.drawRect(key);
        p.setPen(QColor(0, 0, 140));
        p.drawText(key, Qt::AlignCenter, keys[i]);
    }
}

void Classes(QPainter& p) {
    const QColor classes[4] = {QColor(30, 120, 30), QColor(230, 200, 60), QColor(40, 90, 200),
                               QColor(190, 60, 40)};
    // Each entry indexes classes, so values must stay within 0..3.
    const int map[4][4] = {{0, 0, 1, 1}, {0, 2, 2, 1}, {3, 2, 2, 1}, {3, 3, 0, 0}};
    p.setPen(Qt::NoPen);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            p.setBrush(classes[map[r][c]]);
            // Four 6.5-unit cells span exactly the 26 units of the outline drawn after them.
            p.drawRect(QRectF(3 + c * 6.5, 3 + r * 6.5, 6.5, 6.5));
        }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3, 3, 26, 26));
}

void Wrench(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 80), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 23), QPointF(21, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QPointF(22, 10), 7, 7);
    p.drawEllipse(QPointF(8, 24), 5, 5);
    p.setBrush(QColor(245, 245, 245));
    // The light square cuts the jaw opening out of the head, and the small disc below marks the
    // hole at the handle's end.
    p.drawRect(QRectF(22, 4, 5, 5));
    p.drawEllipse(QPointF(8, 24), 2, 2);
}

void Question(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 200));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    QFont f = p.font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, "?");
}

void Door(QPainter& p) {
    p.setPen(QPen(QColor(90, 50, 10), 1.5));
    p.setBrush(QColor(170, 110, 50));
    p.drawRect(QRectF(4, 3, 14, 26));
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(15, 17), 1.5, 1.5);
    p.setPen(QPen(QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(16, 16), QPointF(29, 16));
    p.drawPolyline(QPolygonF({{24, 11}, {29, 16}, {24, 21}}));
}

// Built once on first call. Keys are matched exactly and with case, as the strip's keys are
// spelled.
const std::map<std::string, Picture>& Pictures() {
    static const std::map<std::string, Picture> pictures = {
        {"VIEWER", {Viewer, "Viewer"}},   {"GCP", {Gcp, "GCP"}},
        {"Enhancer", {Transforms, "Trans-\nform"}}, {"filter", {Filter, "Filter"}},
        {"BA", {Arithmetic, "Arith-\nmetic"}}, {"classify", {Classes, "Classi-\nfy"}},
        {"Tools", {Wrench, "Tools"}},     {"help", {Question, "Help"}},
        {"exit", {Door, "Exit"}},
    };
    return pictures;
}

// The word in the picture's right part, as large as fits (at most 11 pixels high).
void Word(QPainter& p, const QString& word, const QRectF& box) {
    QFont f("Arial");
    f.setBold(true);
    // Tries sizes from 11 down to 6. If none fits, the loop ends at 6 and the word is drawn at
    // that size anyway. Only the width is checked.
    for (int size = 11; size >= 6; --size) {
        f.setPixelSize(size);
        // boundingRect honours the '\n', so the widest line decides whether a size fits.
        if (QFontMetricsF(f).boundingRect(box, Qt::AlignCenter, word).width() <= box.width()) break;
    }
    p.setFont(f);
    p.setPen(QColor(0, 0, 100));
    p.drawText(box, Qt::AlignCenter, word);
}

}  // namespace

QPixmap ButtonPicture(const std::string& key) {
    const auto& pictures = Pictures();
    auto it = pictures.find(key);
    if (it == pictures.end()) return {};
    // The format has no alpha, and the image starts uninitialised; the plate fill below covers
    // every pixel before anything else is drawn.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
    QPainter p(&image);
    QLinearGradient plate(0, 0, 0, kPictureHeight);
    plate.setColorAt(0, QColor(250, 250, 255));
    plate.setColorAt(1, QColor(205, 215, 235));
    p.fillRect(image.rect(), plate);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.save();
    p.translate(2, 2);
    // 36/32 = 1.125, so the 32-unit grid spans pixels 2 to 38. That leaves the word box, which
    // starts at x 40, clear of the symbol.
    p.scale(36 / 32.0, 36 / 32.0);
    it->second.symbol(p);
    p.restore();
    Word(p, it->second.word, QRectF(40, 0, kPictureWidth - 41, kPictureHeight));
    // Painting must end before the image is converted.
    p.end();
    return QPixmap::fromImage(image);
}

QIcon LauncherIcon() {
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // At 16 pixels the scale is 0.5, so the same 32-unit drawing serves both sizes.
        p.scale(size / 32.0, size / 32.0);
        QLinearGradient g(0, 0, 32, 32);
        g.setColorAt(0, QColor(0, 60, 140));
        g.setColorAt(1, QColor(0, 140, 120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
        p.setBrush(Qt::white);
        // Three bars, each 5 wide, at x 6, 13.5 and 21.
        for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + i * 7.5, 12, 5, 8));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace launcher
