#pragma once
// Command identifiers of the main display program and the resource numbers of its
// menus, tool bars and windows. The numbers are fixed: menus, tool bars, keys and
// every handler refer to commands by them.

// Commands the framework defines.
enum FrameworkCommand : int {
    ID_FILE_OPEN = 57601,
    ID_FILE_CLOSE = 57602,
    ID_FILE_SAVE_AS = 57604,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_FILE4 = 57619,
    ID_FILE_MRU_LAST = 57631,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP_FINDER = 57667,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_DEFAULT_HELP = 57671,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    // Entries of the Window menu's list of document windows.
    AFX_IDM_FIRST_MDICHILD = 0xFF00,
};

// Commands of the program.
enum SkyloomCommand : int {
    ID_CHILD_ZOOM_IN = 32771,
    ID_CHILD_ZOOM_OUT = 32772,
    ID_VIEW_FULL_RES = 32774,
    ID_CHANGE_BANDS = 32775,
    ID_CURSOR_COLOR = 32778,
    ID_CREATE_LUT = 32779,
    ID_LOAD_LUT = 32780,
    ID_VIEW_FULL_RES_AOI = 32787,
    ID_REFRESH_FULL_RES = 32790,
    ID_FILTERS_ALT = 32791,  // the filter dialog's second command; nothing offers it
    ID_FIT_TO_WINDOW = 32792,
    ID_NUMERIC_VALUES = 32795,
    ID_SAVE_LUT = 32805,
    ID_BURN_LUT = 32807,
    ID_POPUP_ZOOM = 32816,
    ID_POPUP_DEZOOM = 32817,
    ID_POPUP_ZOOM_NORMAL = 32818,
    ID_ZOOM_IN = 32819,
    ID_ZOOM_OUT = 32820,
    ID_HEADER_DUMP = 32821,
    ID_BAND_RATIO = 32849,
    ID_WAVELET_FUSION = 32851,
    ID_ACCEL_CTRL_L = 32883,
    ID_LOAD_VECTORS = 32886,
    ID_VECTOR_PROPS_BUTTON = 32888,
    ID_CUSTOM_LUT = 32890,
    ID_FILTERS = 32891,
    ID_REFRESH = 32899,
    ID_BRIGHT_CONTRAST = 32902,
    ID_VECTOR_PROPERTIES = 32903,
    ID_STRETCH_RAW = 32911,
    ID_STRETCH_LINEAR = 32912,
    ID_STRETCH_LOG = 32913,
    ID_STRETCH_ROOT = 32914,
    ID_STRETCH_HISTEQ = 32915,
    ID_STRETCH_CUSTOM = 32916,
    ID_COLOR_TOOLS = 32917,
    ID_RAW_VALUES = 32936,
    ID_ENHANCED_VALUES = 32937,
    ID_PROJECTION_INFO = 32942,
    ID_PROCESS_TQM_DATA = 32950,
    ID_SHOW_LEGEND = 32952,
    ID_IMAGE_COORDS = 32953,
    ID_GEOCODED_COORDS = 32954,
    ID_CHOOSE_COORDS = 32955,
    ID_CROP = 32956,
    ID_USE_TRACKER = 32957,
    ID_DATA_PROFILE = 32958,
    ID_STRETCH_RAW_VALUES = 32961,
    ID_PIXEL_GRABBER = 32962,
    ID_CHILD_ZOOM_NORMAL = 32965,
    ID_RUN_STATISTICS = 32968,
    ID_NATURAL_COLOR = 32973,
    ID_VANTOREL_HELP = 32974,
    ID_SHOW_PROFILER = 32975,
    // Product import, region statistics and class signatures.
    ID_NOAA_DISPLAY = 33001,
    ID_NOAA_CONVERT = 33002,
    ID_IMPORT_TO_MRZ = 33003,
    ID_REGION_STATISTICS = 33004,
    ID_ADD_CLASS_FROM_AOI = 33005,
    ID_CLASSIFY_SIGNATURES = 33006,
};

// Status-bar indicators (panes 1 to 6; pane 0 is the message pane).
enum StatusIndicator : int {
    ID_INDICATOR_POSITION = 32821,
    ID_INDICATOR_VALUES = 32822,
    ID_INDICATOR_EXTRA = 32827,
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};

// Menus, tool bars and windows.
enum SkyloomResource : int {
    IDR_MAINFRAME = 128,          // main menu, main tool bar, accelerators
    IDR_SKYLOOMTYPE = 129,        // document windows' menu and the template strings
    IDR_FULLRES_POPUP = 130,      // the full-resolution view's context menu
    IDR_OVERVIEW_POPUP = 156,     // the overview view's context menu
    IDR_CHILD_TOOLBAR = 161,      // tool bar of every document window
    IDR_STRETCH_POPUP = 292,      // drop-down of "Enhance Image"
    IDR_VALUES_POPUP = 293,       // drop-down of "Numeric Values"
    IDR_COORDS_POPUP = 308,       // drop-down of "Choose Coordinate Display"
    IDB_SPLASH = 104,
    AFX_IDW_TOOLBAR = 59392,
    AFX_IDW_STATUS_BAR = 59393,
    IDC_STATUS_PROGRESS = 1020,
};
