#pragma once
// What the pseudo-colour table and the colour ramp share: their "Tools" menu bar, the
// table and strip grids filled with colours, and the file questions of their saves.
#include "platform/core/Geometry.h"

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
