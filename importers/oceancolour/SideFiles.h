#pragma once
// The side files that travel with every image made from an ocean-colour product:
// the header report ".DAT", the ancillary file ".INP" and the corner file ".CORNER",
// all under the product's base name. Formatting is pure; WriteSideFiles reads the
// product and writes the three files into an output group, which moves them into
// place only when the caller's whole run succeeds.
#include "raster/core/AncillaryFile.h"
#include "OceanProduct.h"
#include "OutputGroup.h"

#include <string>

namespace oceancolour {

// Characters first..last (1-based, inclusive) of the text, as far as it reaches.
std::string GetField(const std::string& text, int first, int last);
// The decimal value of that field as atoi reads it (leading blanks, a sign, digits);
// 0 when it holds none.
int GetFieldInt(const std::string& text, int first, int last);

// "W6_TQM_<path>_<row>_<characters 4 to 12 of the product name>".
std::string ProductBaseName(const ProductIdentity& id);
// "wsp" and the month in small letters for "JAN" .. "DEC" exactly; "wsp" for any
// other text.
std::string WindFileNameForMonth(const std::string& month);

// The satellite named on line 26 of the header report: Seacolor's copy says W6,
// Brinewise's Z9.
inline constexpr const char* kSeacolorSatellite = "W6";
inline constexpr const char* kBrinewiseSatellite = "Z9";

std::string FormatHeaderReport(const ProductHeader& h, const std::string& satellite);
OceanAncillaryFile MakeAncillaryFile(const ProductHeader& h, const AngleCorners& angles);
std::string FormatCornerFile(const ProductHeader& h);

struct SideFilePaths {
    std::string dat, inp, corner;
};
// The folder joined with the base name and ".DAT", ".INP", ".CORNER".
SideFilePaths SideFilePathsFor(const std::string& folder, const std::string& baseName);

// Reads the header and the angle corners of the open product and writes the three
// files into the group. False with a message (the product's or the file's path and
// what failed) when an attribute or dataset is missing or of another kind, or a file
// cannot be written.
bool WriteSideFiles(COceanProduct& product, const SideFilePaths& paths, const std::string& satellite,
                    COutputGroup& group, std::string& message);

// "<path>\n<what>": how the importers report a failure. No "Exiting": their dialogs
// stay for another try.
std::string FailureMessage(const std::string& path, const std::string& what);

}  // namespace oceancolour
