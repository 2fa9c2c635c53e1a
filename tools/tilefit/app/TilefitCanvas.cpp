/*
 * Paints a fixed 570 by 460 area in the dialog's coordinates. Frames are drawn always; once shown
 * is set, the overview, both chips and their crosses are drawn too, each cross clipped to its
 * chip. Left presses go to onLeftButton.
 */
#include "TilefitCanvas.h"

#include "tools/tilefit/core/Chips.h"
#include "tools/tilefit/core/ProductImage.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

const QRect kOverviewArea(15, 50, tilefit::kOverviewSize, tilefit::kOverviewSize);
const QRect kRawArea(tilefit::kRawChipLeft, tilefit::kRawChipTop, tilefit::kChipSize, tilefit::kChipSize);
const QRect kReferenceArea(tilefit::kReferenceChipLeft, tilefit::kReferenceChipTop, tilefit::kChipSize, tilefit::kChipSize);

void Cross(QPainter& p, QPoint at) {
    p.drawLine(at.x() - 8, at.y(), at.x() + 8, at.y());
    p.drawLine(at.x(), at.y() - 8, at.x(), at.y() + 8);
}

}  // namespace

CTilefitCanvas::CTilefitCanvas(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, 570, 460);
}

void CTilefitCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(Qt::black);
    // Each frame sits one pixel outside its area on the top and left.
    for (const QRect& area : {kOverviewArea, kRawArea, kReferenceArea}) p.drawRect(area.adjusted(-1, -1, 0, 0));
    if (!shown) return;
    p.drawImage(kOverviewArea.topLeft(), overview);
    p.drawImage(kRawArea.topLeft(), rawChip);
    p.drawImage(kReferenceArea.topLeft(), referenceChip);
    p.setPen(QPen(cursorColour, 1));
    p.setClipRect(kRawArea);
    // A cursor at (0, 0) counts as none and draws no cross.
    if (cursor != QPoint(0, 0)) Cross(p, cursor);
    p.setClipRect(kReferenceArea);
    Cross(p, QPoint(tilefit::kReferenceMarkX, tilefit::kReferenceMarkY));
}

void CTilefitCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onLeftButton) onLeftButton(event->position().toPoint());
}
