#pragma once
// Menus and tool bars of the main display program, as data: the menu bars 128 (no
// document) and 129 (document windows), the context and drop-down popups, and the two
// tool bars. Builders turn them into Qt menus whose entries run through the command
// road.
#include "platform/gui/MenuBuilder.h"

#include <span>
#include <vector>

class QMenu;
class QWidget;

namespace platform {
class CommandActions;
}

namespace sky::app {

using platform::MenuItem;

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
