#pragma once
// Menus and tool bars of the main display program, as data: the menu bars 128 (no
// document) and 129 (document windows), the context and drop-down popups, and the two
// tool bars. Builders turn them into Qt menus whose entries run through the command
// road.
#include <span>
#include <vector>

class QMenu;
class QWidget;

namespace platform {
class CommandActions;
}

namespace sky::app {

struct MenuItem {
    const char* text = nullptr;  // null: a separator
    int id = 0;                  // command of an entry; 0 for a popup
    std::vector<MenuItem> items;  // entries of a popup
    int picture = 0;             // bitmap shown in place of the check mark, 0 none
};

// Top-level popups of the menu bar 128 or 129.
const std::vector<MenuItem>& MenuBar(int resource);
// Popup menus 130, 156, 292, 293 and 308; each is one popup whose entries are shown.
const MenuItem& PopupMenu(int resource);

struct ToolButton {
    int id;
    int dropDown;  // popup menu shown by the button's arrow, 0 none
};
std::span<const ToolButton> ToolBarButtons(int resource);

// A Qt menu of the popup's entries; entries run their command through actions.
QMenu* BuildMenu(const MenuItem& popup, platform::CommandActions& actions, QWidget* parent);

}  // namespace sky::app
