/*
 * Holds the launcher's windows as static tables: the nine strip buttons, the order in which a
 * pressed key is matched, and the eight group windows with their buttons and frames. Each table is
 * a function-local static, built once on first call and returned by reference, so pointers into it
 * stay valid for the program's life; FindGroupForm's result is one such pointer. Actions are built
 * by the helpers Start, StartFromOwnFolder, Show and Hide. Every Show target here is the name
 * field of one of the group windows, which is how FindGroupForm finds it.
 */
#include "LauncherForms.h"

namespace launcher {

const char* const kStripCaption = "Vantorel: Remote Sensing Image Processing";

// Start leaves the search at its default, FolderThenPath, so the program is looked for in the
// launcher's folder first and then on PATH.
Action Start(const std::string& program) { return {Action::Kind::Start, program}; }

// Only the strip's VIEWER and BA buttons use this; a FolderOnly search does not fall back to PATH,
// which the start test checks.
Action StartFromOwnFolder(const std::string& program) {
    return {Action::Kind::Start, program, platform::ProgramSearch::FolderOnly};
}

Action Show(const std::string& form) { return {Action::Kind::Show, form}; }

// The target stays empty: Hide acts on the window whose button was pressed, as the Close test
// shows.
Action Hide() { return {Action::Kind::Hide, {}}; }

const std::vector<StripButton>& StripButtons() {
    // Listed left to right as on the tool bar. The help and exit entries build their Action inline
    // because no helper exists for those kinds. Some tool tips end in a space, and the windows
    // test compares them exactly.
    static const std::vector<StripButton> buttons = {
        {"VIEWER", "Data Loading and Viewer", StartFromOwnFolder("Skyloom.exe")},
        {"GCP", "Geometric Correction ", Show("gc")},
        {"Enhancer", "Image Transformation", Show("enhancer")},
        {"filter", "Image Filtering", Start("Sievemill.exe")},
        {"BA", "Image Arithmatic", StartFromOwnFolder("Chromix.exe")},
        {"classify", "Image Classification ", Show("classify")},
        {"Tools", "Tools", Show("Tools")},
        {"help", "Help", {Action::Kind::Help, {}}},
        {"exit", "Exit ", {Action::Kind::Exit, {}}},
    };
    return buttons;
}

const std::vector<std::string>& KeyOrder() {
    // Differs from the strip's order. The comparison is exact, so a key that differs only in case
    // or by a trailing space matches nothing.
    static const std::vector<std::string> order = {"GCP",    "classify", "Enhancer", "help", "VIEWER",
                                                   "filter", "BA",       "Tools",    "exit"};
    return order;
}

const std::vector<GroupFormDef>& GroupForms() {
    // Per window: name, caption, inner width and height in twips, sizable, button width in twips,
    // buttons from top to bottom, then frames. The tests' pixel sizes are these divided by 15, so
    // gc's 2910 x 2565 becomes 194 x 171. A frame's first and count index into buttons:
    // ApplicationsF's {0, 2} encloses its first two buttons and leaves Close outside. TQMS splits
    // four buttons into two frames at indices 0 and 2, in non-bold 11.25 point text.
    static const std::vector<GroupFormDef> forms = {
        {"gc", "Geometric Correction", 2910, 2565, false, 2650,
         {{"Tessmark", "Tessmark", Start("Tessmark.exe")},
          {"Registration", "Image Registration", Start("Alignor.exe")},
          {"Projection", "Projection Parameters", Start("Mapzoner.exe")},
          {"Exit", "Close", Hide()}},
         {}},
        {"classify", "Classification", 2910, 2535, false, 2575,
         {{"Supervised", "Supervised", Start("Sortwell.exe")},
          {"Clusterra", "K-Means Clustering", Start("Clusterra.exe")},
          {"ISODATA", "ISODATA Clustering", Start("Iterclust.exe")},
          {"Exit", "Close", Hide()}},
         {}},
        {"enhancer", "Image Transforms", 2835, 4200, false, 2575,
         {{"Axiform", "Principal Component ", Start("Axiform.exe")},
          {"Huecast", "RGB To IHS", Start("Huecast.exe")},
          {"Tintback", "IHS To RGB", Start("Tintback.exe")},
          {"fusion", "Fusion ( IHS )", Start("Meldwise.exe")},
          {"Command1", "Fusion (Brovey)", Start("Blendray.exe")},
          {"TC", "Tasseled Cap ", Start("Fernwold.exe")},
          {"natcolor", "Natural Color", Start("Truehue.exe")},
          {"Exit", "Close", Hide()}},
         {}},
        {"Tools", "Tools", 2895, 2520, true, 2575,
         {{"Applications", "Applications", Show("ApplicationsF")},
          {"DataImport", "Data Import", Show("DataImportf")},
          {"Utilities", "Utilities", Show("Utilitiesf")},
          {"exit", "Close", Hide()}},
         {}},
        {"ApplicationsF", "Applications", 3105, 2280, true, 2575,
         {{"tqm", "TQM Processing", Show("TQMS")},
          {"NOAA", "NOAA SST", Start("Thermascan.exe")},
          {"exit", "Close", Hide()}},
         {{"Applications", 0, 2, 12, true}}},
        {"DataImportf", "Data Import", 3090, 2595, true, 2575,
         {{"Command1", "Crophawk -2  (Tiff)", Start("Swathload.exe")},
          {"Command2", "Radarsat-2  (Tiff)", Start("Sarloader.exe")},
          {"exit", "Close", Hide()}},
         {{"Data Import", 0, 2, 12, true}}},
        {"Utilitiesf", "Utilities", 3105, 2385, true, 2575,
         {{"Statistics", "Image Statistics", Start("Pixtally.exe")},
          {"Gridlocus", "Gridlocus", Start("Gridlocus.exe")},
          {"exit", "Close", Hide()}},
         {{"Utilities", 0, 2, 12, true}}},
        {"TQMS", "TQM Data Processing", 2865, 4920, false, 2575,
         {{"OceanParameters", "Ocean Parameters", Start("Tidemill.exe")},
          {"GeometricCorrection", "Geometric Correction", Start("Wavebind.exe")},
          {"Command1", "Import HDF to TIFF", Start("Seacolor.exe")},
          {"Command2", "Ocean Parameters", Start("Brinewise.exe")},
          {"Exit", "Close", Hide()}},
         {{"TQM 1", 0, 2, 11.25, false}, {"TQM 2", 2, 2, 11.25, false}}},
    };
    return forms;
}

const GroupFormDef* FindGroupForm(const std::string& name) {
    // This is a linear search by exact name. An unknown or differently cased name gives null.
    for (const auto& form : GroupForms())
        if (form.name == name) return &form;
    return nullptr;
}

}  // namespace launcher
