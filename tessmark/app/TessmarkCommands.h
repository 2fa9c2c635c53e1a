#pragma once
// The command table of the rectification program: every command id that a menu, tool
// bar or key carries, with its text, tool tip and keys; the accelerator table; the
// menu bars 128 (no document) and 129 (image windows), the GCP menu 137 and the zoom
// popup 138; and the order of the three tool bars. Handlers are mapped by the classes
// on the command road (view, document, child frame, main frame, application).
#include "platform/gui/MenuBuilder.h"

#include <span>
#include <string>
#include <vector>

namespace tessmark::app {

struct CommandEntry {
    int id;
    const char* text;  // first menu text, or the button's name when it has no menu entry
    const char* tip;   // tool tip, "" when none
    const char* keys;  // accelerators, "" when none
};

std::span<const CommandEntry> CommandTable();
const CommandEntry* FindCommand(int id);

struct Accelerator {
    const char* keys;  // Qt key sequence text
    int id;
};
std::span<const Accelerator> AcceleratorTable();

// Top-level popups of menu bar 128 or 129.
const std::vector<platform::MenuItem>& MenuBar(int resource);
// Menu 137 (the GCP information window's bar) or the zoom popup 138.
const std::vector<platform::MenuItem>& PopupMenus(int resource);

// Buttons of tool bar 128, 161 or 146, in order.
std::span<const int> ToolBarButtons(int resource);

}  // namespace tessmark::app
