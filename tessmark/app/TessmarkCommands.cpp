/*
 * Holds the program's command and resource tables as constant data: each command's texts and keys,
 * the keyboard accelerators, the menu bars, the popup menus and the tool-bar button lists. The
 * lookup functions return spans or references into this data, and nothing here changes at run
 * time. Menus are built on their first request and kept for the life of the program. A resource id
 * without a table of its own falls back to a default (the document bar, the zoom popup, the
 * overview buttons), so an unknown resource never gives an empty result.
 */
#include "tessmark/app/TessmarkCommands.h"

#include "tessmark/app/TessmarkIds.h"

#include <algorithm>
#include <map>

namespace tessmark::app {
namespace {

using platform::MenuItem;

// Each entry gives an id, its menu text with & mnemonics and an optional tab-separated key, a
// second text, and a key list in which several keys are separated by ", ". FindCommand returns the
// first entry with a given id.
constexpr CommandEntry kCommands[] = {
    {ID_OPEN_CORRECTED, "Open Corrected &Image \tCtrl+I", "", "Ctrl+I"},
    {ID_OPEN_CORRECTED_TB, "Open Corrected Image", "Open Corrected Image", ""},
    {ID_OPEN_UNCORRECTED, "Open &Uncorrected Image \tCtrl+U", "", "Ctrl+U"},
    {ID_OPEN_UNCORRECTED_TB, "Open Uncorrected Image", "Open Uncorrected Image", ""},
    {ID_FILE_OPEN, "&Open Image File...\tCtrl+O", "Open Image File", "Ctrl+O"},
    {ID_ENVIRONMENT_SETTINGS, "Environment Settings \tCtrl+E", "", ""},
    {ID_RESET_OPEN_STATE, "Reset Open State", "Reset Open State", ""},
    {ID_APP_ABOUT, "&About Tessmark...", "About Tessmark", ""},
    {ID_OVERVIEW, "&OverView", "", ""},
    {ID_LOAD_GCP_DATA, "&Load Gcp Data", "", "Ctrl+L"},
    {ID_SAVE_GCP_DATA, "&Save GCP Data...", "", ""},
    {ID_SAVE_GCP_TEXT, "Save &As Text File...", "", ""},
    {ID_LOAD_GCP_TEXT, "Load &From Text File...", "", ""},
    {ID_GCP_EXIT, "&Exit", "", ""},
    {ID_FILE_CLOSE, "&Close", "", ""},
    {ID_FILE_SAVE, "&Save", "", "Ctrl+S"},
    {ID_FILE_SAVE_AS, "Save &As...", "", ""},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "", ""},
    {ID_FILE_PRINT, "&Print...\tCtrl+P", "", "Ctrl+P"},
    {ID_FILE_PRINT_DIRECT, "Print Direct", "", ""},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "", ""},
    {ID_FILE_MRU_FILE1, "Recent File", "", ""},
    {ID_WINDOW_NEW, "&New Window", "", ""},
    {ID_WINDOW_CASCADE, "&Cascade", "", ""},
    {ID_WINDOW_TILE_HORZ, "&Tile", "", ""},
    {ID_WINDOW_ARRANGE, "&Arrange Icons", "", ""},
    {ID_APP_EXIT, "E&xit", "", ""},
    {ID_VIEW_TOOLBAR, "&Toolbar", "", ""},
    {ID_VIEW_STATUS_BAR, "&Status Bar", "", ""},
    {ID_EDIT_UNDO, "&Undo\tCtrl+Z", "", "Ctrl+Z, Alt+Backspace"},
    {ID_EDIT_CUT, "Cu&t\tCtrl+X", "", "Ctrl+X, Shift+Del"},
    {ID_EDIT_COPY, "&Copy\tCtrl+C", "", "Ctrl+C, Ctrl+Ins"},
    {ID_EDIT_PASTE, "&Paste\tCtrl+V", "", "Ctrl+V, Shift+Ins"},
    {ID_NEXT_PANE, "Next Pane", "", "F6"},
    {ID_PREV_PANE, "Previous Pane", "", "Shift+F6"},
    {ID_GCP_COLLECTION, "&Gcp Collection", "Gcp Collection", "Ctrl+G"},
    {ID_ACCEPT_GCP, "Accept Gcp data", "", ""},
    {ID_RECTIFY, "Rectify", "Rectification of image wrt to master file ( creates new output file )", "Ctrl+Shift+T"},
    {ID_REGISTER, "Register", "Registration into Master file itself ( burns the image directly )", "Ctrl+Shift+R"},
    {ID_MOSAIC, "&Mosaic ", "Select Mosaic Area", "Ctrl+Shift+M"},
    {ID_PRE_REGISTRATION, "&Pre Registration", "Pre Registration", "Ctrl+Shift+V"},
    {ID_DELETE_LINE, "Delete Line", "", ""},
    {ID_COMPLETE_MOSAIC, "Complete Mosaic", "", ""},
    {ID_DESELECT_MOSAIC, "DeSelect Mosaic Area", "", ""},
    {ID_LOAD_MOSAIC, "Load Mosaic", "", ""},
    {ID_SAVE_MOSAIC, "Save Mosaic", "", ""},
    {ID_CHOOSE_BANDS, "Band Combination", " Select a different combination of bands", ""},
    {ID_COLOR_PALETTE, "Color &Palette...", "Select Cursor Color", ""},
    {ID_SECOND_ORDER, "Second Order", "", ""},
    {ID_MOUNT_LUT, "Mount Lut", " Load Previously available Lut FIle", ""},
    {ID_UNMOUNT_LUT, "Unmount Lut", "", ""},
    {ID_CREATE_LUT, "Create Lut", "", ""},
    {ID_STRETCH_RAW, "Raw Data", "Raw Data", ""},
    {ID_STRETCH_LINEAR, "Linear Stretch", "Linear Stretch", ""},
    {ID_STRETCH_ROOT, "Root Stretch", "Root Stretch", ""},
    {ID_STRETCH_EQUALISE, "Histogram Equalisation", "Histogram Equalisation", ""},
    {ID_STRETCH_CUSTOM, "Custom Stretch", "Custom Stretch", ""},
    {ID_BRIGHT_CONTRAST, "Brightness and Contrast", "Brightness and Contrast", ""},
    {ID_UNUSED_BUTTON, "", "", ""},
    {ID_LOAD_VECTORS, "Load Vectors", "Load Vectors", ""},
    {ID_LOAD_FULL_RES, "load full res image", "load full res image", ""},
    {ID_ZOOM_DROPDOWN, "Zoom", "Zoom", ""},
    {ID_ZOOM_NORMAL, "&Normal", "", ""},
    {ID_ZOOM_2X, "2X", "", ""},
    {ID_ZOOM_4X, "4X", "", ""},
    {ID_ZOOM_8X, "8X", "", ""},
};

// Each key string selects one command, and a command may have several keys: Ctrl+C and Ctrl+Ins
// both copy.
constexpr Accelerator kAccelerators[] = {
    {"Ctrl+C", ID_EDIT_COPY},        {"Ctrl+Ins", ID_EDIT_COPY},         {"Ctrl+G", ID_GCP_COLLECTION},
    {"Ctrl+I", ID_OPEN_CORRECTED},   {"Ctrl+L", ID_LOAD_GCP_DATA},       {"Ctrl+Shift+M", ID_MOSAIC},
    {"Ctrl+O", ID_FILE_OPEN},        {"Ctrl+P", ID_FILE_PRINT},          {"Ctrl+Shift+R", ID_REGISTER},
    {"Ctrl+S", ID_FILE_SAVE},        {"Ctrl+Shift+T", ID_RECTIFY},       {"Ctrl+U", ID_OPEN_UNCORRECTED},
    {"Ctrl+V", ID_EDIT_PASTE},       {"Shift+Ins", ID_EDIT_PASTE},       {"Ctrl+Shift+V", ID_PRE_REGISTRATION},
    {"Alt+Backspace", ID_EDIT_UNDO}, {"Ctrl+Z", ID_EDIT_UNDO},           {"Shift+Del", ID_EDIT_CUT},
    {"Ctrl+X", ID_EDIT_CUT},         {"F6", ID_NEXT_PANE},               {"Shift+F6", ID_PREV_PANE},
};

// A default-built item, with no text, no id and no children, stands for a separator.
const MenuItem kSeparator{};

// A leaf item: an id and no children.
MenuItem Entry(const char* text, int id) { return {text, id, {}, 0}; }
// A popup carries id 0 and holds its children.
MenuItem Popup(const char* text, std::vector<MenuItem> items) { return {text, 0, std::move(items), 0}; }

MenuItem ViewBars() { return Popup("&View", {Entry("&Toolbar", ID_VIEW_TOOLBAR), Entry("&Status Bar", ID_VIEW_STATUS_BAR)}); }

// The bar returned for IDR_MAINFRAME.
std::vector<MenuItem> MainMenuBar() {
    return {
        Popup("&File", {Entry("Open Corrected &Image \tCtrl+I", ID_OPEN_CORRECTED),
                        Entry("Open &Uncorrected Image \tCtrl+U", ID_OPEN_UNCORRECTED),
                        Entry("&Open Image File...\tCtrl+O", ID_FILE_OPEN), kSeparator,
                        Entry("Environment Settings \tCtrl+E", ID_ENVIRONMENT_SETTINGS), kSeparator,
                        Entry("P&rint Setup...", ID_FILE_PRINT_SETUP), kSeparator, Entry("Recent File", ID_FILE_MRU_FILE1),
                        kSeparator, Entry("E&xit", ID_APP_EXIT)}),
        ViewBars(),
        Popup("&Help", {Entry("&About Tessmark...", ID_APP_ABOUT)}),
    };
}

// The bar returned for any resource other than IDR_MAINFRAME.
std::vector<MenuItem> DocumentMenuBar() {
    return {
        Popup("&File", {Entry("Open Corrected& Image", ID_OPEN_CORRECTED),
                        Entry("Open &Uncorrected Image ", ID_OPEN_UNCORRECTED),
                        Entry("&Open Image File...\tCtrl+O", ID_FILE_OPEN), Entry("&Close", ID_FILE_CLOSE),
                        Entry("Save &As...", ID_FILE_SAVE_AS), kSeparator, Entry("&Print...\tCtrl+P", ID_FILE_PRINT),
                        Entry("Print Pre&view", ID_FILE_PRINT_PREVIEW), Entry("P&rint Setup...", ID_FILE_PRINT_SETUP),
                        kSeparator, Entry("Recent File", ID_FILE_MRU_FILE1), kSeparator, Entry("E&xit", ID_APP_EXIT)}),
        Popup("&Edit", {Entry("&Undo\tCtrl+Z", ID_EDIT_UNDO), kSeparator, Entry("Cu&t\tCtrl+X", ID_EDIT_CUT),
                        Entry("&Copy\tCtrl+C", ID_EDIT_COPY), Entry("&Paste\tCtrl+V", ID_EDIT_PASTE)}),
        Popup("&View", {Entry("&Toolbar", ID_VIEW_TOOLBAR), Entry("&Status Bar", ID_VIEW_STATUS_BAR), kSeparator,
                        Entry("&OverView", ID_OVERVIEW), Entry("&Pre Registration", ID_PRE_REGISTRATION),
                        Entry("Color &Palette...", ID_COLOR_PALETTE), Entry("Second Order", ID_SECOND_ORDER)}),
        Popup("Look Up Table", {Entry("Mount Lut", ID_MOUNT_LUT), Entry("Unmount Lut", ID_UNMOUNT_LUT),
                                Entry("Create Lut", ID_CREATE_LUT)}),
        Popup("Tools", {Entry("&Gcp Collection", ID_GCP_COLLECTION), Entry("&Mosaic ", ID_MOSAIC)}),
        Popup("&Window", {Entry("&New Window", ID_WINDOW_NEW), Entry("&Cascade", ID_WINDOW_CASCADE),
                          Entry("&Tile", ID_WINDOW_TILE_HORZ), Entry("&Arrange Icons", ID_WINDOW_ARRANGE)}),
        Popup("&Help", {Entry("&About Tessmark...", ID_APP_ABOUT)}),
    };
}

// The single popup returned for IDR_GCP_MENU.
std::vector<MenuItem> GcpMenu() {
    return {Popup("&File", {Entry("&Load Gcp Data", ID_LOAD_GCP_DATA), Entry("&Save GCP Data...", ID_SAVE_GCP_DATA),
                            Entry("Save &As Text File...", ID_SAVE_GCP_TEXT),
                            Entry("Load &From Text File...", ID_LOAD_GCP_TEXT), kSeparator, Entry("&Exit", ID_GCP_EXIT)})};
}

// The popup returned for any resource other than IDR_GCP_MENU.
std::vector<MenuItem> ZoomMenu() {
    return {Popup("&Zoom ", {Entry("&Normal", ID_ZOOM_NORMAL), Entry("2X", ID_ZOOM_2X), Entry("4X", ID_ZOOM_4X),
                             Entry("8X", ID_ZOOM_8X), kSeparator, Entry("&Pre Registration", ID_PRE_REGISTRATION),
                             Entry("Delete Line", ID_DELETE_LINE), Entry("Complete Mosaic", ID_COMPLETE_MOSAIC),
                             Entry("DeSelect Mosaic Area", ID_DESELECT_MOSAIC)})};
}

// Button order on the main tool bar follows this array, as ToolBarButtons returns it unchanged.
constexpr int kMainButtons[] = {ID_OPEN_UNCORRECTED_TB, ID_OPEN_CORRECTED_TB, ID_GCP_COLLECTION, ID_MOSAIC,
                                ID_PRE_REGISTRATION,    ID_CHOOSE_BANDS,      ID_COLOR_PALETTE,  ID_FILE_OPEN,
                                ID_APP_ABOUT,           ID_RESET_OPEN_STATE};
// ID_UNUSED_BUTTON has an empty entry in kCommands and falls to DrawingOf's grey square.
constexpr int kChildButtons[] = {ID_STRETCH_RAW,  ID_STRETCH_LINEAR,   ID_STRETCH_ROOT, ID_STRETCH_EQUALISE,
                                 ID_UNUSED_BUTTON, ID_BRIGHT_CONTRAST, ID_LOAD_VECTORS};
// Any resource other than IDR_MAINFRAME and IDR_CHILD_TOOLBAR gets these buttons.
constexpr int kOverviewButtons[] = {ID_LOAD_FULL_RES,    ID_STRETCH_RAW,     ID_STRETCH_LINEAR,  ID_STRETCH_ROOT,
                                    ID_STRETCH_EQUALISE, ID_STRETCH_CUSTOM, ID_BRIGHT_CONTRAST, ID_ZOOM_DROPDOWN};

}  // namespace

// A span over a static array, valid for the whole run.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// Linear search; returns null for an id not in the table.
const CommandEntry* FindCommand(int id) {
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands), [id](const CommandEntry& e) { return e.id == id; });
    return it == std::end(kCommands) ? nullptr : &*it;
}

std::span<const Accelerator> AcceleratorTable() { return kAccelerators; }

// Both bars are built together on the first call, and the references returned stay valid for the
// rest of the run.
const std::vector<MenuItem>& MenuBar(int resource) {
    static const std::vector<MenuItem> main = MainMenuBar();
    static const std::vector<MenuItem> document = DocumentMenuBar();
    return resource == IDR_MAINFRAME ? main : document;
}

// Built the same way: both popups on the first call, kept afterwards.
const std::vector<MenuItem>& PopupMenus(int resource) {
    static const std::vector<MenuItem> gcp = GcpMenu();
    static const std::vector<MenuItem> zoom = ZoomMenu();
    return resource == IDR_GCP_MENU ? gcp : zoom;
}

// Returns the main, child or overview button list; an unknown resource gets the overview list.
std::span<const int> ToolBarButtons(int resource) {
    switch (resource) {
    case IDR_MAINFRAME: return kMainButtons;
    case IDR_CHILD_TOOLBAR: return kChildButtons;
    default: return kOverviewButtons;
    }
}

}  // namespace tessmark::app
