#pragma once
// Which writer Save As of the overview runs, and onto which file, from the lower-case
// extension of the image shown and the path chosen in the Save As dialog. Extensions
// are recognised in any letter case, the file goes into the folder chosen, and a
// choice that no writer serves is refused with a message instead of silently.
#include <string>

namespace sky::saving {

enum class SaveWriter {
    None,            // nothing to write
    GeoTiffWithLut,  // GeoTIFF source -> GeoTIFF with the look-up table burnt in
    GeoTiffToMrz,    // GeoTIFF source -> ".mrz"
    MrzToGeoTiff,    // ".mrz" source -> GeoTIFF
    MrzToMrz,        // ".mrz" source -> ".mrz"
    MrzToBmp,        // ".mrz" source -> BMP picture
};

struct SaveDialogSetup {
    std::string defaultExt;
    std::string initialName;
    std::string filter;
};

// The dialog shown for a source extension; false for a source that cannot be saved.
bool SaveDialogFor(const std::string& sourceExt, SaveDialogSetup& setup);

struct SavePlan {
    SaveWriter writer = SaveWriter::None;
    std::string destination;  // full path written
    std::string refusal;      // message shown when nothing is written
};

// The writer and destination for a chosen path. Only meaningful for sources that
// SaveDialogFor accepts.
SavePlan PlanSaveAs(const std::string& sourceExt, const std::string& chosenPath);

// The text shown for a source that cannot be saved, and for a chosen type that no
// writer serves.
inline const char* kCannotSave = "Cannot Save";

}  // namespace sky::saving
