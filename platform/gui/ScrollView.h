#pragma once
// A scrolling view of a document: the widget that a document window shows. It draws
// in logical coordinates (the scroll position is taken off before OnDraw), receives
// the document's update hints and is a command target of the command road.
#include "platform/core/CommandTarget.h"
#include "platform/core/Document.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>

class QPainter;

namespace platform {

class CScrollView : public QAbstractScrollArea, public CView, public CCmdTarget {
    Q_OBJECT
public:
    explicit CScrollView(QWidget* parent = nullptr);
    ~CScrollView() override;

    // Called once by the frame that hosts the view, after the view joined its
    // document and before the frame is shown.
    virtual void OnInitialUpdate();
    // Called by the frame when the view's window goes, while the view is still
    // attached to its document.
    virtual void OnDestroy();
    // The default reaction to a hint: repaint.
    void OnUpdate(CView* sender, long hint) override;
    // Paints the view; the painter's origin is the logical origin.
    virtual void OnDraw(QPainter& dc);

    // Size of the scrollable area, a page and a line, in logical units (pixels).
    // An empty page size gives the client area, an empty line a hundredth of the total.
    void SetScrollSizes(QSize total, QSize page = {}, QSize line = {});
    QSize GetTotalSize() const { return m_total; }
    QPoint GetScrollPosition() const;
    void ScrollToPosition(QPoint position);
    // Client area of the view (its viewport), in device pixels.
    QSize GetClientSize() const;
    void Invalidate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateBars();

    QSize m_total{1, 1};
    QSize m_page;
    QSize m_line;
};

}  // namespace platform
