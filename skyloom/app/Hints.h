#pragma once
// Update hints passed between the views of one document, and the program's own
// window messages. Hints carry no data: a view reads what changed from the document.
// The numbers are fixed; dialogs and views of every folder use these names.

// Update hints (the hint argument of UpdateAllViews / OnUpdate).
enum Hint : long {
    HINT_NONE = 0,                 // no particular change; ignored by both views
    HINT_VIEW_FULL_RES = 1032,     // open or refresh a full-resolution window at the marker
    HINT_MARKER_MOVED = 1033,      // the click point of the document moved
    HINT_LAYERS_CHANGED = 1035,    // the vector layers changed
    HINT_FILTERED = 1038,          // the display rows were filtered: show them again
    HINT_VECTOR_QUERY = 1047,      // a vector attribute query finished
    HINT_VECTOR_PROPS = 1078,      // the vector properties dialog was opened
    HINT_COLOR_TABLE = 1081,       // a pseudo-colour or colour-ramp table was applied
    HINT_RELOAD_IMAGE = 1082,      // load the image again from its file (undoes filter previews)
    HINT_SHOW_FILTERS = 1083,      // show the overview's filter dialog
    HINT_FULL_RES_RELOAD = 1084,   // full-resolution windows read their area again
    HINT_REPAINT = 1090,           // repaint, nothing to recompute
    HINT_LOAD_BANDS = 1097,        // bands chosen in the Load Tool: load them
    HINT_CROP = 1101,              // crop the image to the document's rectangle
    HINT_REGION_STATS = 1102,      // measure the document's rectangle of a product
    HINT_PROFILE_RELOAD = 10201,   // reload the image and apply the stretch again
    HINT_PROFILE_REBUILD = 10202,  // rebuild the display and apply the stretch again
    HINT_NUMERIC_VALUES = 10204,   // refill the numeric values window
    HINT_COLOR_TOOLS = 10205,      // open the colour tools on the overview
    HINT_DATA_PROFILE = 10206,     // open the DATA PROFILE dialog on the overview
};

// Window messages of the program (sent or posted straight to one window).
enum WindowMessage : unsigned {
    WM_OPEN_FULL_RES = 0x405,         // overview -> main frame: new full-resolution window
    WM_BRIGHT_CONTRAST = 1087,        // brightness/contrast dialog -> its owner view
    WM_VECTOR_REDRAW = 1094,          // vector layer code -> the view it draws for
    WM_STRETCH_DONE = 1099,           // overview's stretch engine -> overview view
    WM_CHILD_STRETCH_DONE = 1100,     // full-resolution stretch engine -> its view
    WM_HISTO_APPLY = 10101,           // stretch sheet Apply -> owner view
    WM_STRETCH_OPTIONS = 10105,       // stretch sheet Options Apply -> owner view
    WM_HISTO_CLOSED = 10300,          // stretch sheet destroyed -> owner view
};
