#pragma once
// Command, control and resource numbers of the classifier program.

// Commands of the menu, the tool bar and the accelerator keys.
enum SortwellCommand : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PRINT_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_FILE_PRINT_DIRECT = 57608,
    ID_FILE_PRINT_PREVIEW = 57609,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_CHANGE_BANDS = 32771,
    ID_LINEAR = 32775,
    ID_ROOT = 32776,
    ID_RAW = 32777,
    ID_EQUALIZED = 32778,
    ID_DISABLE_FULL_RESOLUTION = 32780,
    ID_ENABLE_FULL_RESOLUTION = 32781,
    ID_CUSTOM = 32782,
    ID_SHOW_TASK_WINDOWS = 32784,
    ID_SHOW_SAMPLES = 32785,
    ID_DADOVIDED_MATRIX = 32791,
    ID_SHOW_VALUES = 32792,
    ID_SEED = 32798,
};

// The main frame's menu, tool bar and accelerators; the status bar the view makes.
constexpr int IDR_MAINFRAME = 128;
constexpr int ID_STATUS_BAR = 59393;
