#pragma once
// The suite's one grid control: a table of text cells in the manner of the
// classic flexible grid, on a QTableWidget. Every program's grids use it.
//
// - Cells are addressed (row, col) from 0, fixed rows and columns included. The
//   first fixedRows() rows and fixedCols() columns are fixed: grey like headers,
//   not selectable with the mouse, but ordinary cells holding text.
// - Column widths and row heights are in twips (15 to a pixel). What was set is
//   what reads back, also below a pixel (a width of 7 reads 7 and shows 0 pixels).
//   A column shown at all is shown at least as wide as its headings: the texts of
//   its fixed-row cells and, in a fixed column, of all its cells, so no heading or
//   row label is cut.
// - The current cell (row(), col()) is where the selection starts; rowSel() and
//   colSel() are its other corner. A press on a cell moves all four there, a drag
//   or a Shift press or Shift+arrow moves only the other corner.
// - Setting sizes, texts, colours or the current cell from code raises no event.
// - Setters return false for a cell or size outside the grid and change nothing.
//
//     platform::GridControl grid(parent);
//     grid.setRows(257); grid.setCols(5); grid.setFixedRows(1); grid.setFixedCols(0);
//     grid.setTextMatrix(0, 0, "Val"); grid.setColWidth(0, 620);
//     grid.setCellBackColor(1, 1, platform::RGB(255, 0, 0));
//     QObject::connect(&grid, &platform::GridControl::selChange, [&] { ... grid.rowSel() ... });
#include "platform/core/Geometry.h"

#include <QWidget>

#include <string>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

namespace platform {

// Alignment of a cell's text, numbered as the flexible grid numbers them.
enum CellAlignment : int {
    AlignLeftTop = 0,
    AlignLeftCenter = 1,
    AlignLeftBottom = 2,
    AlignCenterTop = 3,
    AlignCenterCenter = 4,
    AlignCenterBottom = 5,
    AlignRightTop = 6,
    AlignRightCenter = 7,
    AlignRightBottom = 8,
    AlignGeneral = 9,  // numbers right, other text left, both centred vertically
};

class GridControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultColWidth = 960;   // twips
    static constexpr int kDefaultRowHeight = 255;  // twips

    // Two rows and two columns, one of each fixed, current cell (1, 1).
    explicit GridControl(QWidget* parent = nullptr);
    ~GridControl() override;

    // Size. Cells that stay keep their text and look; new cells are empty. The
    // current cell and the selection are kept inside the grid.
    int rows() const;
    int cols() const;
    bool setRows(int rows);
    bool setCols(int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    bool setFixedRows(int n);  // 0 .. rows()
    bool setFixedCols(int n);  // 0 .. cols()

    // Texts. Out of the grid: empty text, false.
    std::string textMatrix(int row, int col) const;
    bool setTextMatrix(int row, int col, const std::string& text);

    // Sizes in twips; a negative width or height is taken as 0 (hidden).
    int colWidth(int col) const;
    bool setColWidth(int col, int twips);
    // A column that fits its texts widens for every cell's text as for its headings,
    // so no value in it is cut; off by default.
    bool setColFitsText(int col, bool fits);
    int rowHeight(int row) const;
    bool setRowHeight(int row, int twips);

    // Colours (red in the low byte). A cell without its own colour has the grid's:
    // backColor() for movable cells, backColorFixed() for fixed ones.
    COLORREF cellBackColor(int row, int col) const;
    bool setCellBackColor(int row, int col, COLORREF color);
    COLORREF backColor() const { return m_backColor; }
    void setBackColor(COLORREF color);  // movable cells without a colour of their own
    COLORREF backColorFixed() const { return m_backColorFixed; }

    // Alignment of one cell, or of every movable cell of a column (own cell
    // alignments of that column dropped). Fixed cells default to left, others to
    // the column's alignment, which starts as AlignGeneral.
    int cellAlignment(int row, int col) const;
    bool setCellAlignment(int row, int col, int alignment);
    bool setColAlignment(int col, int alignment);

    // Current cell and selection; -1 when the grid has no row (column).
    int row() const { return m_row; }
    int col() const { return m_col; }
    int rowSel() const { return m_rowSel; }
    int colSel() const { return m_colSel; }
    // Setting the current cell also collapses the selection onto it.
    bool setRow(int row);
    bool setCol(int col);
    bool setRowSel(int row);
    bool setColSel(int col);

    // The cell under the pointer at the last mouse event in the grid; -1 outside.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }

    // Empties every cell's text and drops own colours and alignments; the size,
    // widths and heights stay.
    void clearCells();
    // Removes one row; the rows below move up. False for a fixed row or one
    // outside the grid.
    bool removeItem(int row);

    // The room the grid needs to show every row and column at once, its frame included
    // and no scroll bar: what a window sizes itself to where the screen has room.
    QSize contentSize() const;

    // The table itself, for placing and grabbing.
    QTableWidget* table() const { return m_table; }

signals:
    void mouseDown();    // a press in the grid, before it moves the current cell
    void clicked();      // press and release on one cell
    void dblClick();     // a double click on a cell (after its first click)
    void enterCell();    // the user moved the current cell
    void selChange();    // the user changed the selection: on release of a mouse
                         // selection, at once for keys
    void keyDown(int key);  // a key pressed in the grid, as Qt::Key

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Cell {
        bool hasColor = false;
        COLORREF color = 0;
        int alignment = -1;  // -1: the default of its kind
    };
    bool inGrid(int row, int col) const;
    bool isFixed(int row, int col) const;
    Cell& cellState(int row, int col);
    const Cell* findCell(int row, int col) const;
    QTableWidgetItem* item(int row, int col);
    void applyLook(int row, int col);
    void applyLookAll();
    void resizeStates();
    void clampCurrent();
    void showSelection();
    void onCurrentCellChanged(int row, int col);
    void onCellPressed(int row, int col);
    void setAnchor(int row, int col);
    void extendTo(int row, int col);
    void showColWidth(int col);
    void fitHeading(int row, int col, const QString& text);
    void fitAllHeadings();

    QTableWidget* m_table = nullptr;
    std::vector<std::vector<Cell>> m_cells;  // [row][col]
    std::vector<int> m_colTwips;
    std::vector<int> m_headingPixels;  // widest heading text of each column
    std::vector<char> m_fitsText;      // columns that widen for every cell's text
    std::vector<int> m_rowTwips;
    std::vector<int> m_colAlignment;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    COLORREF m_backColor = RGB(255, 255, 255);
    COLORREF m_backColorFixed = RGB(212, 208, 200);
    int m_row = 1, m_col = 1, m_rowSel = 1, m_colSel = 1;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_pressRow = -1, m_pressCol = -1;
    bool m_syncing = false;      // selection set from code: no events
    bool m_mouseSelecting = false;
};

}  // namespace platform
