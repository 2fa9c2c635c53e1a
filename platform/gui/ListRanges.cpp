/*
 * Makes Shift+click in a multi-selection list add a range of rows. An event filter on the list's
 * viewport remembers the last plain left click on an entry as the anchor. On Shift+left-click it
 * selects every row from the anchor to the clicked row under the same parent, and keeps that
 * press, its moves and its release from the list. takeShiftClickRanges installs the filter as a
 * child of the list, so the filter goes when the list does.
 */
#include "ListRanges.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPersistentModelIndex>

#include <algorithm>

namespace platform {

namespace {

// Watches the list's viewport: plain clicks set the anchor and go on to the list;
// a Shift+click selects the range and is kept from it, with the moves and the
// release that follow it (the list would drag-select or toggle otherwise).
class ShiftClickRanges : public QObject {
public:
    explicit ShiftClickRanges(QAbstractItemView* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            // A plain click, or a Shift+click on empty space, goes on to the list; only a click
            // that lands on an entry moves the anchor.
            if (!(mouse->modifiers() & Qt::ShiftModifier) || !index.isValid()) {
                if (index.isValid()) m_anchor = index;
                return false;
            }
            SelectRange(index);
            // Until the release, moves are eaten too, so the list cannot start a drag selection
            // from this press.
            m_holding = true;
            return true;
        }
        case QEvent::MouseMove: return m_holding;
        case QEvent::MouseButtonRelease:
            if (!m_holding) return false;
            m_holding = false;
            return true;
        default: return false;
        }
    }

private:
    void SelectRange(const QModelIndex& index) {
        QItemSelectionModel* selection = m_list->selectionModel();
        if (!selection) return;
        // With no click remembered, the current index serves; no anchor, or one under another
        // parent, makes the range the clicked row alone. Example: anchor row 7 and a click on row
        // 3 select rows 3 to 7.
        QModelIndex anchor = m_anchor.isValid() ? QModelIndex(m_anchor) : selection->currentIndex();
        if (!anchor.isValid() || anchor.parent() != index.parent()) anchor = index;
        const int first = std::min(anchor.row(), index.row()), last = std::max(anchor.row(), index.row());
        const QModelIndex top = index.siblingAtRow(first), bottom = index.siblingAtRow(last);
        selection->select(QItemSelection(top, bottom), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves the current index to the clicked entry without changing the selection
        // just made.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }

    QAbstractItemView* m_list;
    QPersistentModelIndex m_anchor;
    bool m_holding = false;
};

}  // namespace

void takeShiftClickRanges(QAbstractItemView* list) {
    if (!list) return;
    list->viewport()->installEventFilter(new ShiftClickRanges(list));
}

}  // namespace platform
