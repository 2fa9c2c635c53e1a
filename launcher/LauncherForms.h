#pragma once
// The launcher's windows as data: the strip's tool-bar buttons and the group windows
// with their captions, sizes, buttons and frames. No widgets here.
#include "platform/core/System.h"

#include <string>
#include <vector>

namespace launcher {

// What a button does. Programs are named by their Windows file names; the search
// says where their files are looked for.
struct Action {
    enum class Kind { Start, Show, Hide, Help, Exit };
    Kind kind = Kind::Hide;
    std::string target;  // the program, or the window to show
    platform::ProgramSearch search = platform::ProgramSearch::FolderThenPath;
};

Action Start(const std::string& program);
Action StartFromOwnFolder(const std::string& program);
Action Show(const std::string& form);
Action Hide();

// A button of the strip's tool bar, Toolbar1.
struct StripButton {
    std::string key;
    std::string toolTip;
    Action action;
};

// A push button of a group window, and a frame drawn around some of its buttons.
struct FormButton {
    std::string name;
    std::string caption;
    Action action;
};
struct FormFrame {
    std::string caption;
    int first = 0;  // index of its first button
    int count = 0;
    double points = 12;
    bool bold = false;
};

struct GroupFormDef {
    std::string name;
    std::string caption;
    int widthTwips = 0;  // inside the window's frame
    int heightTwips = 0;
    bool sizable = false;
    int buttonWidthTwips = 2575;
    std::vector<FormButton> buttons;
    std::vector<FormFrame> frames;
};

constexpr int kButtonHeightTwips = 450;
constexpr double kButtonPoints = 12;

// The strip `main` and its tool bar.
constexpr int kStripWidthTwips = 11760;
constexpr int kStripHeightTwips = 810;
constexpr int kToolBarHeightTwips = 780;
constexpr int kPictureWidth = 80;
constexpr int kPictureHeight = 40;
extern const char* const kStripCaption;
// The help button on a desktop without a web browser.
inline constexpr const char* kNoBrowser = "See For IE";

// Toolbar1's buttons from left to right.
const std::vector<StripButton>& StripButtons();
// The order in which a pressed key is compared; the first equal key decides.
const std::vector<std::string>& KeyOrder();

const std::vector<GroupFormDef>& GroupForms();
// The group window of that name, or null.
const GroupFormDef* FindGroupForm(const std::string& name);

}  // namespace launcher
