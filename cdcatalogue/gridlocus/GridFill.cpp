/*
 * Sets up the state and sheet grids from one shared base and fills them with the names of one
 * query's rows. For each answer the grid is first grown to the count that the shared rules give
 * for the number of rows. Each name is then written at the cell that stateCell or sheetCell gives
 * for its index.
 */
#include "GridFill.h"

#include "GridlocusRules.h"

#include "platform/gui/GridControl.h"

namespace gridlocus {

namespace {

// Sizes in twips are passed to the grid as they stand, while the grid's place arrives already in
// pixels.
constexpr int kFixedRowTwips = 80;
constexpr int kNameRowTwips = 350;
constexpr int kStateColTwips = 1440;
constexpr int kSheetColTwips = 650;

// Every grid gets one fixed heading row, 80 twips high, and no fixed column.
platform::GridControl* makeGrid(QWidget* parent, const char* name, QRect place, const QFont& font, int rows,
                                int cols) {
    auto* grid = new platform::GridControl(parent);
    grid->setObjectName(name);
    grid->setFont(font);
    grid->setRows(rows);
    grid->setCols(cols);
    grid->setFixedRows(1);
    grid->setFixedCols(0);
    grid->setRowHeight(0, kFixedRowTwips);
    grid->setGeometry(place);
    return grid;
}

}  // namespace

platform::GridControl* makeStateGrid(QWidget* parent, QRect place, const QFont& font) {
    // One heading row and two rows of names, across five columns of 1,440 twips, 96 pixels each.
    auto* grid = makeGrid(parent, "StateG", place, font, 3, 5);
    for (int c = 0; c < 5; ++c) grid->setColWidth(c, kStateColTwips);
    return grid;
}

platform::GridControl* makeSheetGrid(QWidget* parent, const char* name, QRect place, const QFont& font) {
    auto* grid = makeGrid(parent, name, place, font, 11, 1);
    // Rows 1 to 10 hold the names; row 0 keeps the 80-twip heading height.
    for (int r = 1; r <= 10; ++r) grid->setRowHeight(r, kNameRowTwips);
    return grid;
}

void clearGrid(platform::GridControl* grid) {
    grid->clearCells();
}

void fillSheetGrid(platform::GridControl* grid, const std::vector<cdcatalogue::SheetRow>& rows) {
    const int n = static_cast<int>(rows.size());
    // The column count is set before widening, so the columns about to be widened exist.
    grid->setCols(sheetColumnCount(grid->cols(), n));
    for (int c : sheetColumnsToWiden(n, grid->cols())) grid->setColWidth(c, kSheetColTwips);
    for (int k = 0; k < n; ++k) {
        // A row without a name stops the filling, so the rows after it stay empty even when they
        // have names.
        if (!rows[k].name) return;
        const GridCell cell = sheetCell(k);
        grid->setTextMatrix(cell.row, cell.col, *rows[k].name);
    }
}

void fillStateGrid(platform::GridControl* grid, const std::vector<cdcatalogue::SheetRow>& rows) {
    const int n = static_cast<int>(rows.size());
    // The row count is set first, so the rows about to be heightened and filled exist.
    grid->setRows(stateRowCount(grid->rows(), n));
    for (int r : stateRowsToHeighten(n, grid->rows())) grid->setRowHeight(r, kNameRowTwips);
    for (int k = 0; k < n; ++k) {
        // As with the sheet grids, the first nameless row ends the filling.
        if (!rows[k].name) return;
        const GridCell cell = stateCell(k);
        grid->setTextMatrix(cell.row, cell.col, *rows[k].name);
    }
}

}  // namespace gridlocus
