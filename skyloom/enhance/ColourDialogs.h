#pragma once
// What the pseudo-colour table and the colour ramp share: their "Tools" menu bar, the
// table and strip grids filled with colours, and the file questions of their saves.
#include "platform/core/Geometry.h"
#include "skyloom/enhance/ColourTable.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QBoxLayout;
class QDialog;
class QPushButton;
class QMenu;
class QMenuBar;
class QWidget;
namespace platform {
class GridControl;
}

namespace colour {

// One entry of a dialog's menu: a popup when id is 0 (its items follow in `items`).
struct MenuCommand {
    const char* text;
    int id;
    std::vector<MenuCommand> items = {};
};

// The menu bar of the commands; each action is named by its id and runs `run(id)`.
QMenuBar* BuildCommandMenu(QWidget* parent, const std::vector<MenuCommand>& menus, const std::function<void(int)>& run);
// The action of a command id in a dialog's menu bar, or null.
QAction* FindCommand(QWidget* dialog, int id);

// The "Apply" (control applyId) and "Quit" (control 2, hides the dialog) buttons
// under a dialog's grids; returns Apply.
QPushButton* AddApplyQuit(QDialog* dialog, QBoxLayout* layout, int applyId);

// Names the dialog by its template id and makes it modeless under `title`.
void InitColourDialog(QDialog* dialog, int idd, const char* title);

// The table and strip grids side by side in `layout` (the strip on the left when
// `stripFirst`), named by their control ids; the table stretches from its minimum width.
std::pair<platform::GridControl*, platform::GridControl*> AddColourGrids(QDialog* dialog, QBoxLayout* layout,
                                                                         int tableId, int stripId,
                                                                         int tableMinWidth, bool stripFirst);

// The table grid's 256 entry rows under one heading row, with a column for each
// heading (width in twips); all headings but column 1's are centred.
struct GridHeading {
    const char* text;
    int width;
};
void HeadTableGrid(platform::GridControl& table, const std::vector<GridHeading>& headings);

// Entries of the table rows `rows` (grid rows, row 1 = entry 0; the heading row is
// skipped) set to `chosen`.
void PaintRows(ColourTable& table, std::pair<int, int> rows, platform::COLORREF chosen);

// A strip grid row i in the colour of entry i, 22 twips high. False when the grid
// refused.
bool SetStripRow(platform::GridControl& strip, int row, platform::COLORREF colour);
inline constexpr const char* kMsgGridFailed = "Operation Incomplete : SetGridColors";

// The rows of the table grid's selection (from the smaller to the larger of the
// current and selection rows) when it ends in column `colourColumn`.
std::optional<std::pair<int, int>> SelectedColourRows(const platform::GridControl& table, int colourColumn);

// "Save As" of a one-band palette GeoTIFF: the path chosen, or nothing on Cancel.
std::optional<std::string> AskPaletteFile();

}  // namespace colour
