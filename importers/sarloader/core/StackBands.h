#pragma once
// Stacking single-band GeoTIFFs (a RADARSAT-2 product's polarisations) into one
// GeoTIFF: the samples of each pixel in input order, the first input's descriptive
// tags and its whole georeference.
#include <functional>
#include <string>
#include <vector>

namespace sarloader {

// Regular files of a folder whose names end in "tif" or "TIF", full paths in name order.
std::vector<std::string> ListTiffFiles(const std::string& folder);
// The folder of a path: the text before the file name, its '/' included.
std::string FolderOf(const std::string& path);
// ".tif" appended to a non-empty path whose file name has no extension.
std::string WithTifExtension(const std::string& path);
// Software, Artist and HostComputer are written as texts of exactly 299 characters.
std::string PaddedTag(const std::string& text);

struct StackResult {
    bool ok = false;
    std::string message;  // why not, naming the file at fault
    std::string detail;   // when writing failed: the system's reason
};

// Writes the stack of `inputs` (two or more) to `output`; the file appears only when it
// was written whole. `progress` gets the percentage of rows done.
StackResult StackBands(const std::vector<std::string>& inputs, const std::string& output,
                       const std::function<void(int)>& progress = {});

}  // namespace sarloader
