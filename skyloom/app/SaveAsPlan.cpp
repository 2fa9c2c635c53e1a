/*
 * Turns a Save As choice into a plan. SaveDialogFor sets up the dialog from the source extension.
 * PlanSaveAs lower-cases the chosen path's extension and passes it to FromGeoTiff or FromMrz,
 * which pick the writer. Any other combination gets the Refused plan carrying kCannotSave.
 */
#include "SaveAsPlan.h"

#include "raster/core/Utilities.h"

#include <algorithm>
#include <cctype>

namespace sky::saving {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Folder + file title of a path: everything before the file name's last dot.
std::string WithoutExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.find_last_of('.');
    // Example: "/data/scene.MRZ" gives "/data/scene". A dot in a folder name, or a name starting
    // with its only dot, leaves the path unchanged.
    if (dot == std::string::npos || dot < nameStart || dot == nameStart) return path;
    return path.substr(0, dot);
}

SavePlan Refused() { return SavePlan{SaveWriter::None, {}, kCannotSave}; }

SavePlan FromGeoTiff(const std::string& path, const std::string& typed) {
    // A GeoTIFF source writes to the chosen path exactly as typed, letter case included.
    if (typed == "tif") return {SaveWriter::GeoTiffWithLut, path, {}};
    if (typed == "mrz") return {SaveWriter::GeoTiffToMrz, path, {}};
    return Refused();
}

SavePlan FromMrz(const std::string& path, const std::string& typed) {
    // The destination keeps the chosen folder and title, with the extension in lower case.
    const std::string stem = WithoutExtension(path);
    if (typed == "tif") return {SaveWriter::MrzToGeoTiff, stem + ".tif", {}};
    if (typed == "mrz") return {SaveWriter::MrzToMrz, stem + ".mrz", {}};
    if (typed == "bmp") return {SaveWriter::MrzToBmp, stem + ".bmp", {}};
    return Refused();
}

}  // namespace

bool SaveDialogFor(const std::string& sourceExt, SaveDialogSetup& setup) {
    if (sourceExt == "tif") {
        // Each filter is description|pattern pairs, each followed by "|".
        setup = {"tif", "*.tif", "(*.tif)|*.tif|(*.*)|*.*|"};
        return true;
    }
    if (sourceExt == "mrz") {
        setup = {"mrz", "mrzfile", "(*.mrz)|*.mrz|(*.tif)|*.tif|"};
        return true;
    }
    return false;
}

SavePlan PlanSaveAs(const std::string& sourceExt, const std::string& chosenPath) {
    CUtilities util;
    const std::string typed = Lower(util.GetExtension(chosenPath));
    // An empty path gives the default plan: writer None and an empty refusal, so nothing is
    // written and no message is shown.
    if (chosenPath.empty()) return {};
    if (sourceExt == "tif") return FromGeoTiff(chosenPath, typed);
    if (sourceExt == "mrz") return FromMrz(chosenPath, typed);
    return Refused();
}

}  // namespace sky::saving
