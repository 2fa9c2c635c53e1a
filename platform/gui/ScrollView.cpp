/*
 * A QAbstractScrollArea over a logical area of a set size. SetScrollSizes stores the total, page
 * and line sizes and resets the bars, and every resize recomputes them. Painting shifts the
 * painter by the bars' values before OnDraw, so drawing works in logical coordinates. The hooks do
 * nothing except OnUpdate, which repaints.
 */
#include "ScrollView.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace platform {

CScrollView::CScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

CScrollView::~CScrollView() = default;

void CScrollView::OnInitialUpdate() {}

void CScrollView::OnDestroy() {}

void CScrollView::OnUpdate(CView*, long) { Invalidate(); }

void CScrollView::OnDraw(QPainter&) {}

void CScrollView::SetScrollSizes(QSize total, QSize page, QSize line) {
    // Negative totals count as zero.
    m_total = QSize(std::max(total.width(), 0), std::max(total.height(), 0));
    m_page = page;
    m_line = line;
    UpdateBars();
    Invalidate();
}

QPoint CScrollView::GetScrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void CScrollView::ScrollToPosition(QPoint position) {
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QSize CScrollView::GetClientSize() const { return viewport()->size(); }

void CScrollView::Invalidate() { viewport()->update(); }

void CScrollView::paintEvent(QPaintEvent*) {
    QPainter dc(viewport());
    dc.translate(-GetScrollPosition());
    OnDraw(dc);
}

void CScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateBars();
}

// paintEvent reads the bars' values back, so a scroll needs only a repaint.
void CScrollView::scrollContentsBy(int, int) { viewport()->update(); }

void CScrollView::UpdateBars() {
    // Content that fits the room without scroll bars gets none, even while bars shown
    // for a larger content still take their share of the room.
    const QSize room = maximumViewportSize();
    const bool fits = m_total.width() <= room.width() && m_total.height() <= room.height();
    // Example: a 500x300 total in a 600x400 room fits, so both ranges are 0; content that does not
    // fit is measured against the viewport's current size.
    const QSize client = fits ? room : viewport()->size();
    // Without a page size a page is the client area, which also sizes the thumb.
    QSize page = m_page.isEmpty() ? client : m_page;
    // Example: a 2000x800 total with no line size steps by 20 and 8 pixels.
    QSize line = m_line.isEmpty() ? QSize(m_total.width() / 100, m_total.height() / 100) : m_line;
    horizontalScrollBar()->setRange(0, std::max(0, m_total.width() - client.width()));
    verticalScrollBar()->setRange(0, std::max(0, m_total.height() - client.height()));
    horizontalScrollBar()->setPageStep(std::max(1, page.width()));
    verticalScrollBar()->setPageStep(std::max(1, page.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, line.width()));
    verticalScrollBar()->setSingleStep(std::max(1, line.height()));
}

}  // namespace platform
