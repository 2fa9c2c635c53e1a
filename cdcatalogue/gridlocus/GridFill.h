#pragma once
// The three grids of the sheet index window: their set-up at load and their filling
// with the names of one answer.
#include "cdcatalogue/core/SheetIndex.h"

#include <QFont>
#include <QRect>

#include <vector>

class QWidget;

namespace platform {
class GridControl;
}

namespace gridlocus {

// 3 rows and 5 columns of 1,440 twips, the first row fixed and 80 twips high.
platform::GridControl* makeStateGrid(QWidget* parent, QRect place, const QFont& font);
// 11 rows and 1 column, the first row fixed and 80 twips high, the others 350.
platform::GridControl* makeSheetGrid(QWidget* parent, const char* name, QRect place, const QFont& font);

// Empties every cell, keeping the counts and sizes.
void clearGrid(platform::GridControl* grid);

// Names in the order given; a row without a name ends the filling there.
void fillSheetGrid(platform::GridControl* grid, const std::vector<cdcatalogue::SheetRow>& rows);
void fillStateGrid(platform::GridControl* grid, const std::vector<cdcatalogue::SheetRow>& rows);

}  // namespace gridlocus
