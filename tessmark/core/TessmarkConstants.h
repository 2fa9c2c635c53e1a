#pragma once
// Numbers and texts that cross Tessmark's classes: user messages, update hints,
// stretch modes, and the message-box texts of the image files and GCP files.
namespace tessmark {

// Caption of every message box of the program.
inline constexpr const char* kAppTitle = "Vantorel : Tessmark & Rectification";

// User messages posted between windows.
enum UserMessage : unsigned {
    WM_OPEN_OVERVIEW = 0x406,
    WM_BRIGHT_CONTRAST = 0x43F,
    WM_VECTOR_PROPS_CHANGED = 0x44E,
    WM_LUT_CHANGED = 0x4A1,
    WM_STRETCH_DONE = 1099,
    WM_HISTO_APPLY = 10101,
    WM_STRETCH_OPTIONS = 10105,
};

// Update hints sent to the views of the documents.
enum UpdateHint : int {
    HINT_GCP_LIST = 0,             // the GCP list changed
    HINT_MARKER = 100,             // redraw the GCP marker
    HINT_REBUILD = 103,            // rebuild the display (overview back to zoom 1)
    HINT_PREVIEW_SHOWN = 104,      // a registration preview was painted
    HINT_REPAINT = 105,            // repaint only (GCP information window closed)
    HINT_GCP_COLLECTION = 110,     // run GCP collection
    HINT_LUT_CHANGED = 1040,       // display look-up tables changed
    HINT_RELOAD_AT_MARKER = 1044,  // rebuild the overview around the marker
    HINT_VECTORS = 1101,           // vector layers changed
    HINT_PREVIEW = 1103,           // build the registration preview
};

// Stretch modes of the stretch sheet.
enum StretchMode : int {
    STRETCH_RAW = 10100,
    STRETCH_LINEAR = 10102,
    STRETCH_ROOT = 10103,
    STRETCH_EQUALISE = 10104,
    STRETCH_LOG = 10106,
};

// Default main and child window sizes, in pixels.
inline constexpr int kDefaultViewSize = 400;
// Map units per pixel of shown and written map coordinates.
inline constexpr double kMapPixelSize = 360.0;

namespace msg {
// Documents and image files.
inline constexpr const char* kNotProperFormat = "File is not in proper format";
inline constexpr const char* kMrzHeaderError = "Error in reading mrz header";
inline constexpr const char* kMrzCannotOpen = "Could not open file :: ReadMRZHeader";
inline constexpr const char* kTiffOpen = "failure in makegeo\n";
inline constexpr const char* kTiffGtifNew = "failed in GTIFNew\n";
inline constexpr const char* kTiffIrregular = "Irregular file size or format";
inline constexpr const char* kTiffDataType = "Unsupported Data type";
inline constexpr const char* kTiffMain = "TIFF for main ";
inline constexpr const char* kTiffChild = "TIFF for child";
inline constexpr const char* kTiffOpenView = "failure in makegeo : StoreView\n";
inline constexpr const char* kTiffAlloc = "Error : Allocating memory - TIFF files ";
inline constexpr const char* kTiffScale = "Error Creating Buffered Image";
inline constexpr const char* kGridRead = "nRow = %d, nCol = %d \n %d, %d";
inline constexpr const char* kGridView = "StoreGridView()";
inline constexpr const char* kMrzStoreImage = "CMrzImages::StoreImage";
inline constexpr const char* kStoreView = "StoreView()";
inline constexpr const char* kZ9StoreImage = "CZ9Images::StoreView";
inline constexpr const char* kPctStoreImage = "CPctImages::StoreImage";

// Rectify and Register.
inline constexpr const char* kGcpsNotCollected = "! GCPs Not Collected !";
inline constexpr const char* kRectifyingCaption = "Rectifying Image...";
inline constexpr const char* kRegisteringCaption = "Registering Image...";
inline constexpr const char* kMrzFilter = "Mrz Files(*.mrz)|*.mrz|";
inline constexpr const char* kZ9Filter = "z9 Files(*.z9)|*.z9|";
inline constexpr const char* kTifFilter = "Tif Files(*.tif)|*.tif|";
// "Tif Files" first, then every format the program opens, each on its own, and every file.
inline constexpr const char* kOpenFilter =
    "Tif Files(*.tif)|*.tif|Tessmark Images|*.tif;*.mrz;*.z9;*.pct;*.grd|Mrz Files(*.mrz)|*.mrz|"
    "z9 Files(*.z9)|*.z9|Pct Files(*.pct)|*.pct|Grid Files(*.grd)|*.grd|All Files(*.*)|*.*|";
inline constexpr const char* kPctRectifyName = "rectfile.pct";
inline constexpr const char* kPctRegisterName = "file.pct";
inline constexpr const char* kCreateBlankError = "Error opening file : CreateBlank ";
inline constexpr const char* kRectifying = "Rectifying...";
inline constexpr const char* kTransform = "Transform...";
inline constexpr const char* kTransformError = "Transform..Error.";
inline constexpr const char* kPctRegister = "RegisterImage";
inline constexpr const char* kTiffRectifyError = "Rectifying..Error.";
// Refusals of our own: an output no file can hold, and masters registration cannot
// write into (%1: the master's path; %1 and %2: band numbers).
inline constexpr const char* kAreaUnusable = "The rectified area (%1 x %2 pixels) cannot be written.";
inline constexpr const char* kMasterKind = "Registration writes only into a \".mrz\" or \".z9\" master:\n%1";
inline constexpr const char* kMasterLayout =
    "The master must be interleaved by line with the sample width of the uncorrected image:\n%1";
inline constexpr const char* kMasterBands = "The master has fewer bands than registration writes:\n%1";
inline constexpr const char* kBandTarget = "Band %1 is mapped to band %2, which the master does not have.";

// GCP files.
inline constexpr const char* kGcpTextError = "Error Creating GCP text file";
inline constexpr const char* kGcpFileError = "Error Creating GCP file";
inline constexpr const char* kGcpEmpty = "empty";
inline constexpr const char* kGcpsNotSaved = "The GCPs collected have not been saved.\nSave them before they are dropped?";
inline constexpr const char* kGcpFilter = "(*.gcp)|*.gcp|";
inline constexpr const char* kGcpExtension = "gcp";
inline constexpr const char* kGcpTextName = "asdf";
inline constexpr const char* kReplaceFile = "%1 already exists.\nDo you want to replace it?";
// The archive's messages; %1 is the file's path.
inline constexpr const char* kArchiveUnexpected = "%1 contained an unexpected object.";
inline constexpr const char* kArchiveSchema = "%1 contains an incorrect schema.";
inline constexpr const char* kArchivePastEnd = "An attempt was made to access %1 past its end.";
inline constexpr const char* kFileNotFound = "%1 was not found.";
inline constexpr const char* kFileDenied = "%1 could not be accessed.";
}  // namespace msg

}  // namespace tessmark
