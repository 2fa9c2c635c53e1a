/*
 * Holds one constexpr table of commands. Each entry has a numeric id, the id's name as text, a
 * menu caption, a second caption, a comma-separated key list and three handler references, each a
 * kind of owner plus a member function name held as a string. CommandTable exposes the whole
 * table, FindCommand looks up one entry by id, and AcceleratorTable turns each entry's key list
 * into one accelerator per key. The table has static storage, so spans and pointers into it stay
 * valid for the whole program, and the three functions may be called in any order.
 */
#include "SkyloomCommands.h"

#include "SkyloomIds.h"

#include <algorithm>
#include <sstream>

namespace sky::app {

namespace {

// The empty reference, filling a handler slot that names no owner or function.
constexpr HandlerRef none{};
// Each helper pairs one owner kind with a function name so the table rows stay short; the name is
// only a string, and nothing here checks it against a real member.
constexpr HandlerRef view(const char* name) { return {Owner::View, name}; }
constexpr HandlerRef doc(const char* name) { return {Owner::Document, name}; }
constexpr HandlerRef child(const char* name) { return {Owner::ChildFrame, name}; }
constexpr HandlerRef frame(const char* name) { return {Owner::MainFrame, name}; }
constexpr HandlerRef app(const char* name) { return {Owner::Application, name}; }
// The only helper that sets HandlerRef's third field to true; the table uses it just for the two
// third-slot handlers whose names begin with OnUpdate.
constexpr HandlerRef appUpdateOnly(const char* name) { return {Owner::Application, name, true}; }

// clang-format off
constexpr CommandEntry kCommands[] = {
    // File
    {ID_FILE_OPEN, "ID_FILE_OPEN", "&Open...\tCtrl+O", " Data Loading / Display", "Ctrl+O",
     app("CSkyloomApp::OnFileOpen"), app("CSkyloomApp::OnFileOpen"), app("CSkyloomApp::OnFileOpen")},
    {ID_FILE_CLOSE, "ID_FILE_CLOSE", "&Close", "", "",
     doc("CSkyloomDocCommands::OnFileClose"), doc("CSkyloomDocCommands::OnFileClose"), none},
    {ID_FILE_SAVE_AS, "ID_FILE_SAVE_AS", "Save &As...", "", "",
     view("CSkyloomView::OnFileSaveAs"), view("CSkyloomChild::OnFileSaveAs"), none},
    {ID_FILE_PRINT_SETUP, "ID_FILE_PRINT_SETUP", "P&rint Setup...", "", "",
     app("CSkyloomApp::OnFilePrintSetup"), app("CSkyloomApp::OnFilePrintSetup"), app("CSkyloomApp::OnFilePrintSetup")},
    {ID_FILE_PRINT, "ID_FILE_PRINT", "Print", "", "Ctrl+P",
     view("CSkyloomView::OnFilePrint"), view("CSkyloomChild::OnFilePrint"), none},
    {ID_FILE_PRINT_PREVIEW, "ID_FILE_PRINT_PREVIEW", "Print Preview", "", "",
     view("CSkyloomView::OnFilePrintPreview"), view("CSkyloomChild::OnFilePrintPreview"), none},
    {ID_FILE_MRU_FILE1, "ID_FILE_MRU_FILE1", "Recent File", "", "",
     app("CSkyloomApp::OnOpenRecentFile"), app("CSkyloomApp::OnOpenRecentFile"), app("CSkyloomApp::OnOpenRecentFile")},
    {ID_APP_EXIT, "ID_APP_EXIT", "E&xit", "", "",
     app("CSkyloomApp::OnAppExit"), app("CSkyloomApp::OnAppExit"), app("CSkyloomApp::OnAppExit")},
    {ID_LOAD_VECTORS, "ID_LOAD_VECTORS", "Load Vectors", "", "", none, none, none},
    {ID_IMPORT_TO_MRZ, "ID_IMPORT_TO_MRZ", "Import to MRZ...", "", "",
     view("CSkyloomView::OnImportToMrz"), none, none},
    // Edit
    {ID_EDIT_COPY, "ID_EDIT_COPY", "Copy    \tCtrl+C", "", "Ctrl+C, Ctrl+Ins",
     view("CSkyloomView::OnEditCopy"), view("CSkyloomChild::OnEditCopy"), none},
    {ID_EDIT_CUT, "ID_EDIT_CUT", "Cut", "", "Shift+Del, Ctrl+X", none, none, none},
    {ID_EDIT_PASTE, "ID_EDIT_PASTE", "Paste", "", "Ctrl+V, Shift+Ins", none, none, none},
    {ID_EDIT_UNDO, "ID_EDIT_UNDO", "Undo", "", "Alt+Backspace, Ctrl+Z", none, none, none},
    {ID_CROP, "ID_CROP", "Crop", "", "",
     view("CSkyloomView::OnCrop"), view("CSkyloomChild::OnCrop"), none},
    {ID_REGION_STATISTICS, "ID_REGION_STATISTICS", "Region Statistics", "", "",
     view("CSkyloomView::OnRegionStatistics"), view("CSkyloomChild::OnRegionStatistics"), none},
    // View
    {ID_VIEW_TOOLBAR, "ID_VIEW_TOOLBAR", "&Toolbar", "", "",
     child("CChildFrame::OnBarCheck"), child("CChildFrame::OnBarCheck"), frame("CMainFrame::OnBarCheck")},
    {ID_VIEW_STATUS_BAR, "ID_VIEW_STATUS_BAR", "&Status Bar", "", "",
     frame("CMainFrame::OnBarCheck"), frame("CMainFrame::OnBarCheck"), frame("CMainFrame::OnBarCheck")},
    {ID_NUMERIC_VALUES, "ID_NUMERIC_VALUES", "Numeric Values  \tCtrl+N", " Numeric Values", "Ctrl+N",
     view("CSkyloomView::OnNumericValues"), view("CSkyloomChild::OnNumericValues"), none},
    {ID_HEADER_DUMP, "ID_HEADER_DUMP", "&Header Dump", "", "",
     view("CSkyloomView::OnHeaderDump"), none, none},
    {ID_DATA_PROFILE, "ID_DATA_PROFILE", "Data Profile", " Data Profile", "",
     view("CSkyloomView::OnDataProfile"), view("CSkyloomChild::OnDataProfile"),
     appUpdateOnly("CSkyloomApp::OnUpdateDataProfile")},
    {ID_PROJECTION_INFO, "ID_PROJECTION_INFO", "Get Projection Info", "", "",
     doc("CSkyloomDocCommands::OnProjectionInfo"), doc("CSkyloomDocCommands::OnProjectionInfo"), none},
    // Window
    {ID_WINDOW_ARRANGE, "ID_WINDOW_ARRANGE", "&Arrange Icons", "", "",
     frame("CMainFrame::OnWindowArrange"), frame("CMainFrame::OnWindowArrange"), none},
    {ID_WINDOW_CASCADE, "ID_WINDOW_CASCADE", "&Cascade", "", "",
     frame("CMainFrame::OnWindowCascade"), frame("CMainFrame::OnWindowCascade"), none},
    {ID_WINDOW_TILE_HORZ, "ID_WINDOW_TILE_HORZ", "&Tile", "", "",
     frame("CMainFrame::OnWindowTile"), frame("CMainFrame::OnWindowTile"), none},
    {ID_NEXT_PANE, "ID_NEXT_PANE", "Next Pane", "", "F6", none, none, none},
    {ID_PREV_PANE, "ID_PREV_PANE", "Previous Pane", "", "Shift+F6", none, none, none},
    // Tools
    {ID_CURSOR_COLOR, "ID_CURSOR_COLOR", "Cursor Color", "", "",
     view("CSkyloomView::OnCursorColor"), none, none},
    {ID_CREATE_LUT, "ID_CREATE_LUT", "Create New", "", "",
     view("CSkyloomView::OnCreateLut"), none, none},
    {ID_LOAD_LUT, "ID_LOAD_LUT", "Load Lut", "", "",
     view("CSkyloomView::OnLoadLut"), view("CSkyloomChild::OnLoadLut"), none},
    {ID_SAVE_LUT, "ID_SAVE_LUT", "Save Lut", "", "",
     view("CSkyloomView::OnSaveLut"), view("CSkyloomChild::OnSaveLut"), none},
    {ID_BURN_LUT, "ID_BURN_LUT", "Burn Lut", "", "",
     view("CSkyloomView::OnBurnLut"), none, none},
    {ID_VECTOR_PROPERTIES, "ID_VECTOR_PROPERTIES", "Vector Properties \t Ctrl+E", "", "Ctrl+E",
     doc("CSkyloomDocCommands::OnVectorProperties"), doc("CSkyloomDocCommands::OnVectorProperties"), none},
    {ID_PROCESS_TQM_DATA, "ID_PROCESS_TQM_DATA", "Process TQM Data", "", "",
     view("CSkyloomView::OnProcessTqmData"), app("CSkyloomApp::OnProcessTqmData"),
     app("CSkyloomApp::OnProcessTqmData")},
    {ID_SHOW_LEGEND, "ID_SHOW_LEGEND", "Show Legend", "", "",
     view("CSkyloomView::OnShowLegend"), none, none},
    {ID_NOAA_DISPLAY, "ID_NOAA_DISPLAY", "Display", "", "",
     view("CSkyloomView::OnNoaaDisplay"), none, none},
    {ID_NOAA_CONVERT, "ID_NOAA_CONVERT", "Convert to GeoTIFF...", "", "",
     view("CSkyloomView::OnNoaaConvert"), none, none},
    {ID_ADD_CLASS_FROM_AOI, "ID_ADD_CLASS_FROM_AOI", "Add Class from AOI...", "", "",
     view("CSkyloomView::OnAddClassFromAoi"), none, none},
    {ID_CLASSIFY_SIGNATURES, "ID_CLASSIFY_SIGNATURES", "Classify...", "", "",
     view("CSkyloomView::OnClassifySignatures"), none, none},
    {ID_PIXEL_GRABBER, "ID_PIXEL_GRABBER", "Pixel Grabber", "", "",
     doc("CSkyloomDocCommands::OnPixelGrabber"), doc("CSkyloomDocCommands::OnPixelGrabber"), none},
    {ID_NATURAL_COLOR, "ID_NATURAL_COLOR", "Natural Color", "", "",
     view("CSkyloomView::OnNaturalColor"), none, none},
    {ID_FILTERS, "ID_FILTERS", "Filters...", "", "",
     view("CSkyloomView::OnFilters"), view("CSkyloomChild::OnFilters"), none},
    {ID_WAVELET_FUSION, "ID_WAVELET_FUSION", "Wavelet Fusion...", "", "",
     view("CSkyloomView::OnWaveletFusion"), none, none},
    {ID_BAND_RATIO, "ID_BAND_RATIO", "Band Ratio...", "", "",
     view("CSkyloomView::OnBandRatio"), none, none},
    // Help
    {ID_APP_ABOUT, "ID_APP_ABOUT", "&About VANTOREL..", "", "",
     app("CSkyloomApp::OnAppAbout"), app("CSkyloomApp::OnAppAbout"), app("CSkyloomApp::OnAppAbout")},
    {ID_VANTOREL_HELP, "ID_VANTOREL_HELP", "Vantorel Help", "", "",
     doc("CSkyloomDocCommands::OnHelp"), doc("CSkyloomDocCommands::OnHelp"), app("CSkyloomApp::OnHelp")},
    {ID_HELP_FINDER, "ID_HELP_FINDER", "Help Topics", "", "",
     doc("CSkyloomDocCommands::OnEmpty"), doc("CSkyloomDocCommands::OnEmpty"), frame("CMainFrame::OnHelpFinder")},
    {ID_CONTEXT_HELP, "ID_CONTEXT_HELP", "Context Help", "", "Shift+F1",
     frame("CMainFrame::OnContextHelp"), frame("CMainFrame::OnContextHelp"), frame("CMainFrame::OnContextHelp")},
    {ID_HELP, "ID_HELP", "Help", "", "F1",
     frame("CMainFrame::OnHelp"), frame("CMainFrame::OnHelp"), frame("CMainFrame::OnHelp")},
    {ID_DEFAULT_HELP, "ID_DEFAULT_HELP", "Help Index", "", "",
     frame("CMainFrame::OnHelpFinder"), frame("CMainFrame::OnHelpFinder"), frame("CMainFrame::OnHelpFinder")},
    // Tool bar of the main frame
    {ID_CHANGE_BANDS, "ID_CHANGE_BANDS", "Change Bands", " Control Panel", "Ctrl+B",
     view("CSkyloomView::OnChangeBands"), view("CSkyloomChild::OnChangeBands"), none},
    {ID_REFRESH, "ID_REFRESH", "Refresh", " Refresh", "",
     doc("CSkyloomDocCommands::OnRefresh"), doc("CSkyloomDocCommands::OnRefresh"), none},
    {ID_COLOR_TOOLS, "ID_COLOR_TOOLS", "Pseudo Color Table", " Pseudo Color Table ", "",
     view("CSkyloomView::OnColorTools"), view("CSkyloomChild::OnColorTools"), none},
    {ID_VECTOR_PROPS_BUTTON, "ID_VECTOR_PROPS_BUTTON", "Vector Properties", "", "",
     doc("CSkyloomDocCommands::OnVectorProperties"), doc("CSkyloomDocCommands::OnVectorProperties"), none},
    {ID_USE_TRACKER, "ID_USE_TRACKER", "use tracker", " use tracker", "",
     doc("CSkyloomDocCommands::OnUseTracker"), doc("CSkyloomDocCommands::OnUseTracker"),
     appUpdateOnly("CSkyloomApp::OnUpdateUseTracker")},
    // Tool bar of the document windows
    {ID_FIT_TO_WINDOW, "ID_FIT_TO_WINDOW", "Fit to Window \t Ctrl + W", " Load Aoi / Fit to Window", "Ctrl+W",
     view("CSkyloomView::OnFitToWindow"), view("CSkyloomChild::OnFitToWindow"), none},
    {ID_ZOOM_IN, "ID_ZOOM_IN", "Zoom in", " Zoom in ", "Ctrl+=",
     view("CSkyloomView::OnZoomIn"), view("CSkyloomChild::OnZoomIn"), none},
    {ID_ZOOM_OUT, "ID_ZOOM_OUT", "Zoom Out", " Zoom Out", "Ctrl+-",
     view("CSkyloomView::OnZoomOut"), view("CSkyloomChild::OnZoomOut"), none},
    {ID_BRIGHT_CONTRAST, "ID_BRIGHT_CONTRAST", "Brightness - Contrast", " Brightness - Contrast", "",
     view("CSkyloomView::OnBrightContrast"), view("CSkyloomChild::OnBrightContrast"), none},
    {ID_CUSTOM_LUT, "ID_CUSTOM_LUT", "Custom  LUT", " Enhance Image", "",
     view("CSkyloomView::OnCreateLut"), view("CSkyloomChild::OnCreateLut"), none},
    {ID_CHOOSE_COORDS, "ID_CHOOSE_COORDS", "Choose Coordinate Display", " Choose Coordinate Display", "",
     view("CSkyloomView::OnChooseCoords"), view("CSkyloomChild::OnChooseCoords"), none},
    {ID_RUN_STATISTICS, "ID_RUN_STATISTICS", "Image Statistics", " Image Statistics", "",
     view("CSkyloomView::OnRunStatistics"), view("CSkyloomChild::OnRunStatistics"), none},
    // Drop-down popups of the document windows' tool bar
    {ID_STRETCH_RAW, "ID_STRETCH_RAW", "Raw Image", "", "",
     view("CSkyloomView::OnStretch"), view("CSkyloomChild::OnStretch"), none},
    {ID_STRETCH_LINEAR, "ID_STRETCH_LINEAR", "Linear", "", "",
     view("CSkyloomView::OnStretch"), view("CSkyloomChild::OnStretch"), none},
    {ID_STRETCH_LOG, "ID_STRETCH_LOG", "Logarithemic", "", "",
     view("CSkyloomView::OnStretch"), view("CSkyloomChild::OnStretch"), none},
    {ID_STRETCH_ROOT, "ID_STRETCH_ROOT", "Root", "", "",
     view("CSkyloomView::OnStretch"), view("CSkyloomChild::OnStretch"), none},
    {ID_STRETCH_HISTEQ, "ID_STRETCH_HISTEQ", "Histogram Eq", "", "",
     view("CSkyloomView::OnStretch"), view("CSkyloomChild::OnStretch"), none},
    {ID_STRETCH_CUSTOM, "ID_STRETCH_CUSTOM", "Custom", "", "",
     view("CSkyloomView::OnStretchCustom"), view("CSkyloomChild::OnStretchCustom"), none},
    {ID_STRETCH_RAW_VALUES, "ID_STRETCH_RAW_VALUES", "Raw Values", "", "",
     view("CSkyloomView::OnStretchRawValues"), none, none},
    {ID_RAW_VALUES, "ID_RAW_VALUES", "Raw Values", "", "",
     doc("CSkyloomDocCommands::OnRawValues"), doc("CSkyloomDocCommands::OnRawValues"), none},
    {ID_ENHANCED_VALUES, "ID_ENHANCED_VALUES", "Enhanced Values", "", "",
     doc("CSkyloomDocCommands::OnEnhancedValues"), doc("CSkyloomDocCommands::OnEnhancedValues"), none},
    {ID_IMAGE_COORDS, "ID_IMAGE_COORDS", "Image Coords", "", "",
     view("CSkyloomView::OnImageCoords"), view("CSkyloomChild::OnImageCoords"), none},
    {ID_GEOCODED_COORDS, "ID_GEOCODED_COORDS", "Geocoded Coords", "", "",
     view("CSkyloomView::OnGeocodedCoords"), view("CSkyloomChild::OnGeocodedCoords"), none},
    // Context menus of the views
    {ID_VIEW_FULL_RES_AOI, "ID_VIEW_FULL_RES_AOI", "View Full Res AOI", "", "",
     view("CSkyloomView::OnViewFullResAoi"), none, none},
    {ID_POPUP_ZOOM, "ID_POPUP_ZOOM", "Zoom", "", "", view("CSkyloomView::OnZoomIn"), none, none},
    {ID_POPUP_DEZOOM, "ID_POPUP_DEZOOM", "DeZoom", "", "", view("CSkyloomView::OnZoomOut"), none, none},
    {ID_POPUP_ZOOM_NORMAL, "ID_POPUP_ZOOM_NORMAL", "1:1", "", "",
     view("CSkyloomView::OnZoomNormal"), none, none},
    {ID_CHILD_ZOOM_IN, "ID_CHILD_ZOOM_IN", "Zoom ", "", "", none, view("CSkyloomChild::OnZoomIn"), none},
    {ID_CHILD_ZOOM_OUT, "ID_CHILD_ZOOM_OUT", "DeZoom", "", "", none, view("CSkyloomChild::OnZoomOut"), none},
    {ID_CHILD_ZOOM_NORMAL, "ID_CHILD_ZOOM_NORMAL", "1:1", "", "",
     none, view("CSkyloomChild::OnZoomNormal"), none},
    // Keys only
    {ID_REFRESH_FULL_RES, "ID_REFRESH_FULL_RES", "Refresh Full Res", "", "Ctrl+A",
     view("CSkyloomView::OnRefreshFullRes"), none, none},
    {ID_VIEW_FULL_RES, "ID_VIEW_FULL_RES", "View Full Res", "", "Ctrl+F",
     view("CSkyloomView::OnViewFullRes"), none, none},
    {ID_ACCEL_CTRL_L, "ID_ACCEL_CTRL_L", "Ctrl+L", "", "Ctrl+L", none, none, none},
    // No menu entry, button or key leads here
    {ID_SHOW_PROFILER, "ID_SHOW_PROFILER", "Profiler", "", "",
     doc("CSkyloomDocCommands::OnShowProfiler"), doc("CSkyloomDocCommands::OnShowProfiler"), none},
    {ID_FILTERS_ALT, "ID_FILTERS_ALT", "Filters", "", "",
     view("CSkyloomView::OnFilters"), view("CSkyloomChild::OnFilters"), none},
};
// clang-format on

}  // namespace

// In the table's rows, every view() reference in the first slot names a CSkyloomView member and
// every view() reference in the second slot names a CSkyloomChild member. The third slot holds
// only application or main frame references, or none. Rows with all three slots none still carry
// text and keys; for example, ID_EDIT_CUT yields accelerators for both of its keys. The span
// covers the whole array in declaration order.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// Linear search in table order, which is fine for a table this size.
const CommandEntry* FindCommand(int id) {
    // Returns the first row whose id matches, so a later row with the same id would never be found
    // here.
    for (const auto& entry : kCommands)
        if (entry.id == id) return &entry;
    // nullptr when no row carries the id, for example an id defined elsewhere but absent from this
    // table.
    return nullptr;
}

// Builds the list afresh on each call, in table order and, within a row, in the order the keys are
// written. Only the keys field is read. The key shown after a tab in a menu caption, as in
// "&Open...\tCtrl+O", plays no part.
std::vector<Accelerator> AcceleratorTable() {
    std::vector<Accelerator> out;
    for (const auto& entry : kCommands) {
        // An empty keys field gives a stream with no characters, so the first getline fails and
        // the row adds nothing.
        std::istringstream keys(entry.keys);
        std::string key;
        // Splits on commas only. "Ctrl+C, Ctrl+Ins" yields "Ctrl+C" and " Ctrl+Ins", and "Ctrl+="
        // or "Ctrl+-" come through whole because they hold no comma.
        while (std::getline(keys, key, ',')) {
            // Strips leading spaces only, turning " Ctrl+Ins" into "Ctrl+Ins"; trailing spaces are
            // kept. A piece made only of spaces gets npos from find_first_not_of, so erase clears
            // the whole string.
            key.erase(0, key.find_first_not_of(' '));
            // Skips pieces left empty, as from a doubled comma or a blank piece, so each
            // accelerator carries a non-empty key and the row's id.
            if (!key.empty()) out.push_back({key, entry.id});
        }
    }
    // Returned by value, so the caller owns the list, and later calls rebuild it from the table.
    return out;
}

}  // namespace sky::app
