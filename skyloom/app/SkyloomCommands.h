#pragma once
// The command table of the main display program: every command id with its text,
// tool tip, accelerator keys and the class whose handler runs it, with the overview
// view active, with a full-resolution view active and with no document open.
// Menus, tool bars and keys are built from these ids; the handlers themselves are
// mapped by each class (see CCmdTarget). The table is what the handlers must match.
#include <span>
#include <string>
#include <vector>

namespace sky::app {

// Where on the command road a handler sits.
enum class Owner { None, View, Document, ChildFrame, MainFrame, Application };

struct HandlerRef {
    Owner owner = Owner::None;
    const char* name = "";
    // The owner maps only an update handler: the entry is enabled and does nothing.
    bool updateOnly = false;
};

struct CommandEntry {
    int id;
    const char* symbol;
    const char* text;  // first menu text, or the button's name when it has no menu entry
    const char* tip;   // tool tip of the button, "" when none
    const char* keys;  // accelerators, "Ctrl+C, Ctrl+Insert"; "" when none
    HandlerRef overview;
    HandlerRef fullRes;
    HandlerRef noDocument;
};

std::span<const CommandEntry> CommandTable();
const CommandEntry* FindCommand(int id);

// One accelerator of the key table.
struct Accelerator {
    std::string keys;  // Qt key sequence text
    int id;
};
std::vector<Accelerator> AcceleratorTable();

}  // namespace sky::app
