/*
 * Describes the program's menus and tool bars as data and hands them out by resource number.
 * MenuBar and PopupMenu build their trees on first call into function-local statics and return
 * references into them. ToolBarButtons returns spans over constant arrays, so every result stays
 * valid for the life of the program. BuildMenu turns one popup description into a QMenu through
 * the platform's command actions, with MenuPicture supplying pictures. Entries carry only command
 * ids, so what runs is decided by the handlers mapped for each id.
 */
#include "SkyloomMenus.h"

#include "SkyloomArt.h"
#include "SkyloomIds.h"

#include "platform/gui/CommandActions.h"

#include <QAction>
#include <QMenu>

#include <map>

namespace sky::app {

namespace {

// An item with no text, no id and no children stands for a separator.
const MenuItem kSeparator{};

// Picture 0 means no picture. Only the stretch drop-down passes pictures.
MenuItem Entry(const char* text, int id, int picture = 0) { return {text, id, {}, picture}; }
// A popup has id 0, and its items are its children.
MenuItem Popup(const char* text, std::vector<MenuItem> items) { return {text, 0, std::move(items), 0}; }

// This is the menu bar for any resource other than IDR_SKYLOOMTYPE.
std::vector<MenuItem> MainMenuBar() {
    return {
        Popup("&File", {Entry("&Open...\tCtrl+O", ID_FILE_OPEN), kSeparator,
                        Entry("P&rint Setup...", ID_FILE_PRINT_SETUP), kSeparator,
                        Entry("Recent File", ID_FILE_MRU_FILE1), kSeparator, Entry("E&xit", ID_APP_EXIT)}),
        Popup("&View", {Entry("&Toolbar", ID_VIEW_TOOLBAR), Entry("&Status Bar", ID_VIEW_STATUS_BAR)}),
        Popup("Tools", {Entry("TQMDP", ID_PROCESS_TQM_DATA)}),
        Popup("&Help", {Entry("&Help Topics", ID_VANTOREL_HELP), kSeparator}),
    };
}

// This is the menu bar for document windows. In Qt, text after a tab is shown as the entry's key
// hint.
std::vector<MenuItem> DocumentMenuBar() {
    return {
        Popup("&File", {Entry("&Open...\tCtrl+O", ID_FILE_OPEN), Entry("&Close", ID_FILE_CLOSE),
                        Entry("Save &As...", ID_FILE_SAVE_AS), Entry("Import to MRZ...", ID_IMPORT_TO_MRZ),
                        Entry("Print Preview", ID_FILE_PRINT_PREVIEW),
                        Entry("Print  ...\tCtrl+P", ID_FILE_PRINT_PREVIEW), kSeparator,
                        Entry("Load Vectors", ID_LOAD_VECTORS), kSeparator,
                        Entry("Recent File", ID_FILE_MRU_FILE1), kSeparator, Entry("E&xit", ID_APP_EXIT)}),
        Popup("&Edit", {kSeparator, Entry("Copy    \tCtrl+C", ID_EDIT_COPY), Entry("Crop", ID_CROP),
                        Entry("Region Statistics", ID_REGION_STATISTICS)}),
        Popup("&View", {Entry("&Toolbar", ID_VIEW_TOOLBAR), Entry("&Status Bar", ID_VIEW_STATUS_BAR),
                        Entry("Numeric Values  \tCtrl+N", ID_NUMERIC_VALUES),
                        Entry("&Header Dump", ID_HEADER_DUMP), Entry("Data Profile", ID_DATA_PROFILE),
                        Entry("Get Projection Info", ID_PROJECTION_INFO)}),
        Popup("&Window", {Entry("&Cascade", ID_WINDOW_CASCADE), Entry("&Tile", ID_WINDOW_TILE_HORZ),
                          Entry("&Arrange Icons", ID_WINDOW_ARRANGE)}),
        Popup("Tools", {Entry("Cursor Color", ID_CURSOR_COLOR),
                        Popup("Look Up Tab", {Entry("Create New", ID_CREATE_LUT), Entry("Load Lut", ID_LOAD_LUT),
                                              Entry("Save Lut", ID_SAVE_LUT), Entry("Burn Lut", ID_BURN_LUT)}),
                        Entry("Vector Properties \t Ctrl+E", ID_VECTOR_PROPERTIES),
                        Popup("TQMDP", {Entry("Process TQM Data", ID_PROCESS_TQM_DATA),
                                        Entry("Show Legend", ID_SHOW_LEGEND)}),
                        Entry("Pixel Grabber", ID_PIXEL_GRABBER), Entry("Natural Color", ID_NATURAL_COLOR),
                        Popup("NOAA Loader", {Entry("Display", ID_NOAA_DISPLAY),
                                              Entry("Convert to GeoTIFF...", ID_NOAA_CONVERT)}),
                        Popup("Class Signatures", {Entry("Add Class from AOI...", ID_ADD_CLASS_FROM_AOI),
                                                   Entry("Classify...", ID_CLASSIFY_SIGNATURES)}),
                        Entry("Filters...", ID_FILTERS), Entry("Wavelet Fusion...", ID_WAVELET_FUSION),
                        Entry("Band Ratio...", ID_BAND_RATIO)}),
        Popup("&Help", {kSeparator, Entry("&About VANTOREL..", ID_APP_ABOUT),
                        Entry("Vantorel Help", ID_VANTOREL_HELP)}),
    };
}

// Shared by both views' context menus. Each call builds a fresh copy.
MenuItem LutPopup() {
    return Popup("LUT", {Entry("Custom  LUT", ID_CUSTOM_LUT), Entry("Load LUT", ID_LOAD_LUT),
                         Entry("Save LUT", ID_SAVE_LUT)});
}

// The commands are the same as the stretch drop-down's, but in a different order and without
// pictures.
MenuItem StretchPopup() {
    return Popup("Stretch Image", {Entry("Linear", ID_STRETCH_LINEAR), Entry("Raw Image", ID_STRETCH_RAW),
                                   Entry("Log", ID_STRETCH_LOG), Entry("Root", ID_STRETCH_ROOT),
                                   Entry("Histogram Eq", ID_STRETCH_HISTEQ), Entry("Custom", ID_STRETCH_CUSTOM),
                                   Entry("Raw Values", ID_STRETCH_RAW_VALUES)});
}

// Keyed by resource number. PopupMenu builds these five menus once and serves them.
std::map<int, MenuItem> Popups() {
    std::map<int, MenuItem> popups;
    popups[IDR_OVERVIEW_POPUP] = Popup(
        "Full Resolution",
        {Entry("View Full Res AOI", ID_VIEW_FULL_RES_AOI), Entry("Fit to Window \t Ctrl + W", ID_FIT_TO_WINDOW),
         Popup("Zoom", {Entry("Zoom", ID_POPUP_ZOOM), Entry("DeZoom", ID_POPUP_DEZOOM),
                        Entry("1:1", ID_POPUP_ZOOM_NORMAL)}),
         Entry("Numeric Values", ID_NUMERIC_VALUES), Entry("Change Bands", ID_CHANGE_BANDS), LutPopup(),
         StretchPopup(), Entry("Crop", ID_CROP), Entry("Region Statistics", ID_REGION_STATISTICS)});
    popups[IDR_FULLRES_POPUP] = Popup(
        "zoom", {Entry("Zoom ", ID_CHILD_ZOOM_IN), Entry("DeZoom", ID_CHILD_ZOOM_OUT),
                 Entry("1:1", ID_CHILD_ZOOM_NORMAL), Entry("Numeric Values", ID_NUMERIC_VALUES), LutPopup(),
                 StretchPopup()});
    popups[IDR_STRETCH_POPUP] = Popup(
        "Stretch Image",
        {Entry("Raw Image", ID_STRETCH_RAW, IDB_STRETCH_RAW), Entry("Linear", ID_STRETCH_LINEAR, IDB_STRETCH_LINEAR),
         Entry("Histogram Eq", ID_STRETCH_HISTEQ, IDB_STRETCH_HISTEQ),
         Entry("Root", ID_STRETCH_ROOT, IDB_STRETCH_ROOT), Entry("Logarithemic", ID_STRETCH_LOG, IDB_STRETCH_LOG),
         Entry("Custom", ID_STRETCH_CUSTOM, IDB_STRETCH_CUSTOM), Entry("Raw Values", ID_STRETCH_RAW_VALUES)});
    // The values and coordinate drop-downs hold the ids whose update handlers set the check marks.
    popups[IDR_VALUES_POPUP] =
        Popup("Values", {Entry("Raw Values", ID_RAW_VALUES), Entry("Enhanced Values", ID_ENHANCED_VALUES)});
    popups[IDR_COORDS_POPUP] =
        Popup("Point Coords", {Entry("Image Coords", ID_IMAGE_COORDS), Entry("Geocoded Coords", ID_GEOCODED_COORDS)});
    return popups;
}

// A 0 in the second field means the button opens no drop-down.
constexpr ToolButton kMainToolBar[] = {
    {ID_FILE_OPEN, 0},   {ID_CHANGE_BANDS, 0}, {ID_REFRESH, 0},        {ID_COLOR_TOOLS, 0},
    {ID_VECTOR_PROPS_BUTTON, 0}, {ID_USE_TRACKER, 0}, {ID_DATA_PROFILE, 0},
};

// The second field names the drop-down a button opens. For example, ID_CUSTOM_LUT opens
// IDR_STRETCH_POPUP, which PopupMenu serves.
constexpr ToolButton kChildToolBar[] = {
    {ID_FIT_TO_WINDOW, 0},
    {ID_ZOOM_IN, 0},
    {ID_ZOOM_OUT, 0},
    {ID_BRIGHT_CONTRAST, 0},
    {ID_CUSTOM_LUT, IDR_STRETCH_POPUP},
    {ID_NUMERIC_VALUES, IDR_VALUES_POPUP},
    {ID_CHOOSE_COORDS, IDR_COORDS_POPUP},
    {ID_RUN_STATISTICS, 0},
};

}  // namespace

const std::vector<MenuItem>& MenuBar(int resource) {
    static const std::vector<MenuItem> main = MainMenuBar();
    static const std::vector<MenuItem> document = DocumentMenuBar();
    // Unknown resource numbers also get the main bar.
    return resource == IDR_SKYLOOMTYPE ? document : main;
}

const MenuItem& PopupMenu(int resource) {
    static const std::map<int, MenuItem> popups = Popups();
    static const MenuItem empty{};
    auto it = popups.find(resource);
    // An unknown resource gets a static empty item instead of failing, so the returned reference
    // is always valid.
    return it == popups.end() ? empty : it->second;
}

std::span<const ToolButton> ToolBarButtons(int resource) {
    // Only IDR_CHILD_TOOLBAR is singled out. Every other number gets the main tool bar.
    if (resource == IDR_CHILD_TOOLBAR) return kChildToolBar;
    return kMainToolBar;
}

QMenu* BuildMenu(const MenuItem& popup, platform::CommandActions& actions, QWidget* parent) {
    // Hands off to the platform builder, adding this program's pictures through MenuPicture.
    return platform::BuildMenu(popup, actions, parent, MenuPicture);
}

}  // namespace sky::app
