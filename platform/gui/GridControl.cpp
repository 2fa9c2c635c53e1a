/*
 * A grid widget built on a QTableWidget with hidden headers, leading fixed rows and columns, sizes
 * kept in twips and shown in pixels, and its own selection. Per-cell colour and alignment live in
 * m_cells, which resizeStates keeps the same shape as the table. (m_row, m_col) is the anchor and
 * (m_rowSel, m_colSel) the other corner of the selection. showSelection paints these onto the
 * table with m_syncing set, so the table's currentCellChanged does not echo back. Event filters on
 * the table (keys) and its viewport (mouse) move these corners and emit the grid's signals.
 */
#include "GridControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace platform {

namespace {

QColor toQColor(COLORREF c) { return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))); }

bool looksNumeric(const QString& text) {
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// An alignment outside the nine placed values is treated as general: text that parses as a number
// goes right, anything else goes left, both centred vertically.
Qt::Alignment qtAlignment(int alignment, const QString& text) {
    if (alignment < AlignLeftTop || alignment > AlignRightBottom)
        return (looksNumeric(text) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // alignment / 3 picks the horizontal part and alignment % 3 the vertical part; for example 5
    // gives 5 / 3 = 1 (centred) and 5 % 3 = 2 (bottom).
    return horizontal[alignment / 3] | vertical[alignment % 3];
}

// Room a cell keeps around its text.
constexpr int kTextPadding = 10;

bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }

// Keys the grid moves the current cell with; every other key is left to the table.
bool isNavigation(int key) {
    return isArrow(key) || key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home ||
           key == Qt::Key_End;
}

}  // namespace

GridControl::GridControl(QWidget* parent) : QWidget(parent), m_table(new QTableWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    // A minimum section size of 0 lets a row or column of 0 twips disappear entirely.
    for (QHeaderView* h : {m_table->horizontalHeader(), m_table->verticalHeader()}) {
        h->setMinimumSectionSize(0);
        h->setSectionResizeMode(QHeaderView::Interactive);
    }
    m_table->horizontalHeader()->setDefaultSectionSize(twipsToPixels(kDefaultColWidth));
    m_table->verticalHeader()->setDefaultSectionSize(twipsToPixels(kDefaultRowHeight));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setTabKeyNavigation(false);
    m_table->setTextElideMode(Qt::ElideNone);
    m_table->setWordWrap(false);
    // The viewport filter receives the mouse events and the table filter receives the key presses;
    // both are handled in eventFilter.
    m_table->viewport()->installEventFilter(this);
    m_table->installEventFilter(this);
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int, int) { onCurrentCellChanged(row, col); });
    setRows(2);
    setCols(2);
    showSelection();
}

GridControl::~GridControl() = default;

// ---- size -----------------------------------------------------------------------

int GridControl::rows() const { return m_table->rowCount(); }
int GridControl::cols() const { return m_table->columnCount(); }

bool GridControl::setRows(int rows) {
    if (rows < 0) return false;
    // Resizing the table can move its current cell; m_syncing makes onCurrentCellChanged ignore
    // that.
    m_syncing = true;
    const int old = this->rows();
    m_table->setRowCount(rows);
    // The twip list and the fixed-row count are kept in step with the new row count, so isFixed
    // and rowHeight never index past the end.
    m_rowTwips.resize(rows, kDefaultRowHeight);
    m_fixedRows = std::min(m_fixedRows, rows);
    resizeStates();
    // Only the newly added rows need their flags, colour and alignment set; existing cells keep
    // theirs.
    for (int r = old; r < rows; ++r)
        for (int c = 0; c < cols(); ++c) applyLook(r, c);
    clampCurrent();
    m_syncing = false;
    showSelection();
    return true;
}

bool GridControl::setCols(int cols) {
    if (cols < 0) return false;
    m_syncing = true;
    const int old = this->cols();
    m_table->setColumnCount(cols);
    m_colTwips.resize(cols, kDefaultColWidth);
    m_headingPixels.resize(cols, 0);
    m_fitsText.resize(cols, 0);
    m_colAlignment.resize(cols, AlignGeneral);
    m_fixedCols = std::min(m_fixedCols, cols);
    resizeStates();
    for (int r = 0; r < rows(); ++r)
        for (int c = old; c < cols; ++c) applyLook(r, c);
    clampCurrent();
    m_syncing = false;
    showSelection();
    return true;
}

bool GridControl::setFixedRows(int n) {
    if (n < 0 || n > rows()) return false;
    m_fixedRows = n;
    // Changing the fixed count changes which cells are disabled and which colour and alignment
    // apply, so every cell is restyled and the new headings are fitted.
    applyLookAll();
    fitAllHeadings();
    return true;
}

bool GridControl::setFixedCols(int n) {
    if (n < 0 || n > cols()) return false;
    m_fixedCols = n;
    applyLookAll();
    fitAllHeadings();
    return true;
}

// Headings only widen a column: a later shorter heading leaves it as wide, so the
// grid does not jump while it is filled.
void GridControl::fitHeading(int row, int col, const QString& text) {
    // Only fixed cells and cells in columns marked by setColFitsText widen a column; empty text
    // never does.
    if ((!isFixed(row, col) && !m_fitsText[col]) || text.isEmpty()) return;
    // The width needed is the text advance plus kTextPadding pixels.
    const int pixels = QFontMetrics(m_table->font()).horizontalAdvance(text) + kTextPadding;
    if (pixels <= m_headingPixels[col]) return;
    m_headingPixels[col] = pixels;
    showColWidth(col);
}

void GridControl::fitAllHeadings() {
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c)
            if (isFixed(r, c))
                if (const QTableWidgetItem* it = m_table->item(r, c)) fitHeading(r, c, it->text());
}

void GridControl::showColWidth(int col) {
    const int set = twipsToPixels(m_colTwips[col]);
    // A column set to 0 twips stays hidden whatever its heading. Otherwise the larger of the set
    // width and the widest heading is used: for example, a set width of 60 pixels and a heading of
    // 85 pixels give 85.
    m_table->setColumnWidth(col, set > 0 ? std::max(set, m_headingPixels[col]) : 0);
}

void GridControl::resizeStates() {
    m_cells.resize(rows());
    for (auto& row : m_cells) row.resize(cols());
}

QSize GridControl::contentSize() const {
    // The size the whole grid needs without scrolling: every column width and row height summed,
    // plus the frame on both sides.
    const int frame = 2 * m_table->frameWidth();
    QSize size(frame, frame);
    for (int c = 0; c < cols(); ++c) size.rwidth() += m_table->columnWidth(c);
    for (int r = 0; r < rows(); ++r) size.rheight() += m_table->rowHeight(r);
    return size;
}

// ---- cells ----------------------------------------------------------------------

bool GridControl::inGrid(int row, int col) const { return row >= 0 && row < rows() && col >= 0 && col < cols(); }

// A cell is fixed when it lies in a fixed row or in a fixed column.
bool GridControl::isFixed(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }

GridControl::Cell& GridControl::cellState(int row, int col) { return m_cells[row][col]; }

const GridControl::Cell* GridControl::findCell(int row, int col) const {
    // Returns null outside the grid, so the getters fall back to defaults for out-of-range cells.
    return inGrid(row, col) ? &m_cells[row][col] : nullptr;
}

QTableWidgetItem* GridControl::item(int row, int col) {
    // Table items are created lazily on first use, so an empty cell may have no item at all.
    QTableWidgetItem* it = m_table->item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        m_table->setItem(row, col, it);
    }
    return it;
}

void GridControl::applyLook(int row, int col) {
    QTableWidgetItem* it = item(row, col);
    const bool fixed = isFixed(row, col);
    // Fixed cells are not enabled, so neither the mouse nor the keys land on them;
    // their text stays black all the same.
    it->setFlags(fixed ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setForeground(QBrush(Qt::black));
    it->setBackground(toQColor(cellBackColor(row, col)));
    it->setTextAlignment(qtAlignment(cellAlignment(row, col), it->text()));
}

void GridControl::applyLookAll() {
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c) applyLook(r, c);
}

std::string GridControl::textMatrix(int row, int col) const {
    if (!inGrid(row, col)) return {};
    const QTableWidgetItem* it = m_table->item(row, col);
    return it ? it->text().toStdString() : std::string();
}

bool GridControl::setTextMatrix(int row, int col, const std::string& text) {
    if (!inGrid(row, col)) return false;
    QTableWidgetItem* it = item(row, col);
    it->setText(QString::fromStdString(text));
    // With general alignment the side depends on whether the text is numeric, so new text can move
    // it.
    if (cellAlignment(row, col) == AlignGeneral) it->setTextAlignment(qtAlignment(AlignGeneral, it->text()));
    fitHeading(row, col, it->text());
    return true;
}

bool GridControl::setColFitsText(int col, bool fits) {
    if (col < 0 || col >= cols()) return false;
    m_fitsText[col] = fits ? 1 : 0;
    // Turning fitting on widens the column at once for the texts already in it; turning it off
    // leaves the current width.
    for (int r = 0; r < rows(); ++r)
        if (const QTableWidgetItem* it = m_table->item(r, col)) fitHeading(r, col, it->text());
    return true;
}

int GridControl::colWidth(int col) const { return col >= 0 && col < cols() ? m_colTwips[col] : 0; }

bool GridControl::setColWidth(int col, int twips) {
    if (col < 0 || col >= cols()) return false;
    m_colTwips[col] = std::max(0, twips);
    showColWidth(col);
    return true;
}

int GridControl::rowHeight(int row) const { return row >= 0 && row < rows() ? m_rowTwips[row] : 0; }

bool GridControl::setRowHeight(int row, int twips) {
    if (row < 0 || row >= rows()) return false;
    m_rowTwips[row] = std::max(0, twips);
    m_table->setRowHeight(row, twipsToPixels(m_rowTwips[row]));
    return true;
}

COLORREF GridControl::cellBackColor(int row, int col) const {
    const Cell* cell = findCell(row, col);
    if (!cell) return 0;
    if (cell->hasColor) return cell->color;
    // Without a colour of its own, a cell takes m_backColorFixed when fixed and m_backColor
    // otherwise.
    return isFixed(row, col) ? m_backColorFixed : m_backColor;
}

bool GridControl::setCellBackColor(int row, int col, COLORREF color) {
    if (!inGrid(row, col)) return false;
    Cell& cell = cellState(row, col);
    cell.hasColor = true;
    // Only the low 24 bits are kept, dropping the top byte before the colour is stored and shown.
    cell.color = color & 0xFFFFFFu;
    item(row, col)->setBackground(toQColor(cell.color));
    return true;
}

void GridControl::setBackColor(COLORREF color) {
    m_backColor = color & 0xFFFFFFu;
    applyLookAll();
}

int GridControl::cellAlignment(int row, int col) const {
    const Cell* cell = findCell(row, col);
    if (!cell) return AlignGeneral;
    if (cell->alignment >= 0) return cell->alignment;
    // A cell's own alignment, when set (0 or more), wins. Otherwise fixed cells are left-centred
    // and the others follow their column.
    return isFixed(row, col) ? AlignLeftCenter : m_colAlignment[col];
}

bool GridControl::setCellAlignment(int row, int col, int alignment) {
    // AlignGeneral is accepted as well as the nine placed values.
    if (!inGrid(row, col) || alignment < AlignLeftTop || alignment > AlignGeneral) return false;
    cellState(row, col).alignment = alignment;
    applyLook(row, col);
    return true;
}

bool GridControl::setColAlignment(int col, int alignment) {
    if (col < 0 || col >= cols() || alignment < AlignLeftTop || alignment > AlignGeneral) return false;
    m_colAlignment[col] = alignment;
    // Setting a column's alignment clears the per-cell overrides in its non-fixed rows, so every
    // movable cell of the column follows it. The cells of a fixed column are skipped.
    for (int r = m_fixedRows; r < rows(); ++r) {
        if (isFixed(r, col)) continue;
        cellState(r, col).alignment = -1;
        applyLook(r, col);
    }
    return true;
}

void GridControl::clearCells() {
    for (auto& row : m_cells) std::fill(row.begin(), row.end(), Cell{});
    // Headings are forgotten, so columns go back to their set widths before the texts are emptied.
    std::fill(m_headingPixels.begin(), m_headingPixels.end(), 0);
    for (int c = 0; c < cols(); ++c) showColWidth(c);
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols(); ++c) item(r, c)->setText(QString());
    applyLookAll();
}

bool GridControl::removeItem(int row) {
    // Fixed rows cannot be removed. The cell states and twip heights are erased along with the
    // table row so that indices stay aligned.
    if (row < m_fixedRows || row >= rows()) return false;
    m_syncing = true;
    m_table->removeRow(row);
    m_cells.erase(m_cells.begin() + row);
    m_rowTwips.erase(m_rowTwips.begin() + row);
    clampCurrent();
    m_syncing = false;
    showSelection();
    return true;
}

// ---- current cell and selection ---------------------------------------------------

void GridControl::clampCurrent() {
    // With nothing in that direction the value becomes -1. A negative value falls back (the anchor
    // to the first non-fixed index, the selection end to the anchor) and is then clamped into
    // range. For example, with 5 rows and 1 fixed row, m_row -1 becomes 1 and m_rowSel 7 becomes
    // 4.
    auto clamp = [](int v, int fallback, int count) {
        if (count == 0) return -1;
        if (v < 0) v = fallback;
        return std::clamp(v, 0, count - 1);
    };
    m_row = clamp(m_row, m_fixedRows, rows());
    m_rowSel = clamp(m_rowSel, m_row, rows());
    m_col = clamp(m_col, m_fixedCols, cols());
    m_colSel = clamp(m_colSel, m_col, cols());
}

void GridControl::showSelection() {
    m_syncing = true;
    m_table->clearSelection();
    if (m_rowSel >= 0 && m_colSel >= 0) {
        // The table's current cell follows the selection end. NoUpdate keeps this call from
        // touching the selection, and m_syncing keeps the signal it emits from re-entering.
        m_table->setCurrentCell(m_rowSel, m_colSel, QItemSelectionModel::NoUpdate);
        // Like the flexible grid, a single cell shows only its focus frame, so its
        // own colour stays visible; a range is highlighted.
        if (m_row >= 0 && m_col >= 0 && (m_row != m_rowSel || m_col != m_colSel))
            m_table->setRangeSelected(QTableWidgetSelectionRange(std::min(m_row, m_rowSel), std::min(m_col, m_colSel),
                                                                 std::max(m_row, m_rowSel), std::max(m_col, m_colSel)),
                                      true);
    }
    m_syncing = false;
}

bool GridControl::setRow(int row) {
    if (row < 0 || row >= rows()) return false;
    // Moving the anchor row collapses the selection to the single cell at the anchor column.
    m_row = m_rowSel = row;
    m_colSel = m_col;
    showSelection();
    return true;
}

bool GridControl::setCol(int col) {
    if (col < 0 || col >= cols()) return false;
    m_col = m_colSel = col;
    m_rowSel = m_row;
    showSelection();
    return true;
}

bool GridControl::setRowSel(int row) {
    if (row < 0 || row >= rows()) return false;
    // Only the far corner moves; the anchor stays, so the range runs between the two.
    m_rowSel = row;
    showSelection();
    return true;
}

bool GridControl::setColSel(int col) {
    if (col < 0 || col >= cols()) return false;
    m_colSel = col;
    showSelection();
    return true;
}

void GridControl::setAnchor(int row, int col) {
    // enterCell is emitted only when the anchor actually moves, not when the same cell is set
    // again.
    const bool moved = row != m_row || col != m_col;
    m_row = m_rowSel = row;
    m_col = m_colSel = col;
    showSelection();
    if (moved) emit enterCell();
}

void GridControl::extendTo(int row, int col) {
    m_rowSel = row;
    m_colSel = col;
    showSelection();
}

// Keys that Qt moves the current cell with (page and home keys): the new cell
// becomes the current cell.
void GridControl::onCurrentCellChanged(int row, int col) {
    // The grid's own updates, cells outside the grid and fixed cells are ignored; any other cell
    // Qt moved to becomes the new anchor.
    if (m_syncing || !inGrid(row, col) || isFixed(row, col)) return;
    setAnchor(row, col);
    emit selChange();
}

bool GridControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_table && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // keyDown is emitted for every key before any handling, including keys that are swallowed
        // afterwards.
        emit keyDown(key->key());
        // Select-all is swallowed so the table cannot select fixed cells or break the single
        // range.
        if (key->matches(QKeySequence::SelectAll)) return true;
        if (!isNavigation(key->key())) return false;
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        // Unshifted page, home and end keys are passed to Qt, which moves the current cell, and
        // onCurrentCellChanged then picks up that move. Shifted ones are swallowed.
        if (!isArrow(key->key())) return shift;  // Qt moves; shifted page keys are ignored
        if (m_row < 0 || m_col < 0) return true;
        // Shift moves the selection end and plain arrows move the anchor. For example, with the
        // end at (4,3), Shift+Down extends to (5,3).
        int r = shift ? m_rowSel : m_row, c = shift ? m_colSel : m_col;
        r += key->key() == Qt::Key_Down ? 1 : key->key() == Qt::Key_Up ? -1 : 0;
        c += key->key() == Qt::Key_Right ? 1 : key->key() == Qt::Key_Left ? -1 : 0;
        // A step into a fixed cell or off the grid is still consumed, so the table never moves on
        // its own.
        if (!inGrid(r, c) || isFixed(r, c)) return true;
        if (shift) extendTo(r, c);
        else setAnchor(r, c);
        m_table->scrollToItem(item(r, c));
        emit selChange();
        return true;
    }
    if (watched != m_table->viewport()) return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);

    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint pos = mouse->position().toPoint();
    // A position past the last row or column gives -1, which makes onCell false.
    m_mouseRow = m_table->rowAt(pos.y());
    m_mouseCol = m_table->columnAt(pos.x());
    const bool onCell = m_mouseRow >= 0 && m_mouseCol >= 0;
    const bool movable = onCell && !isFixed(m_mouseRow, m_mouseCol);

    switch (type) {
    case QEvent::MouseButtonPress:
        m_table->setFocus(Qt::MouseFocusReason);
        emit mouseDown();
        // The pressed cell is remembered so that a release on the same cell counts as a click.
        m_pressRow = m_mouseRow;
        m_pressCol = m_mouseCol;
        if (mouse->button() == Qt::LeftButton && movable) {
            if (mouse->modifiers() & Qt::ShiftModifier) extendTo(m_mouseRow, m_mouseCol);
            else setAnchor(m_mouseRow, m_mouseCol);
            m_mouseSelecting = true;
        }
        // Every press is consumed, so the table's own selection handling never runs.
        return true;
    case QEvent::MouseMove:
        if (m_mouseSelecting && movable && (m_mouseRow != m_rowSel || m_mouseCol != m_colSel)) {
            extendTo(m_mouseRow, m_mouseCol);
            m_table->scrollToItem(item(m_mouseRow, m_mouseCol));
        }
        // Moves are consumed only during a drag that started with a left press on a movable cell.
        return m_mouseSelecting;
    case QEvent::MouseButtonRelease: {
        const bool sameCell = onCell && m_mouseRow == m_pressRow && m_mouseCol == m_pressCol;
        m_pressRow = m_pressCol = -1;
        if (m_mouseSelecting) {
            m_mouseSelecting = false;
            // A drag emits selChange once, at its end, rather than on each move.
            emit selChange();
        }
        if (sameCell) emit clicked();
        return true;
    }
    default:  // double click
        // Clearing the pressed cell means the release that follows a double click does not also
        // emit clicked.
        m_pressRow = m_pressCol = -1;
        if (onCell) emit dblClick();
        return true;
    }
}

}  // namespace platform
