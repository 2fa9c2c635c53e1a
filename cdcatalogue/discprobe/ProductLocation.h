#pragma once
// Where the files of the product lie on a product CD (or a copy of one): the folder
// PRODUCT1 holds "volume.<ext>", "leader.<ext>" and the imagery files "imagery*";
// CDINFO lies in the root. Names are matched in any letter case; the first in name
// order wins.
#include <string>

namespace discprobe {

enum class ProductFolder {
    Found,
    Missing,         // no folder PRODUCT1 in the root
    VolumeIsFolder,  // the first "volume.*" entry is a folder
};

struct LocatedProduct {
    ProductFolder result = ProductFolder::Missing;
    std::string extension;   // of the volume file's name; empty when there is none
    std::string fileImage;   // the first imagery entry, else the PRODUCT1 folder itself ending in "/"
    std::string leaderPath;  // "Leader.<ext>" in PRODUCT1
    std::string volumePath;  // "Volume.<ext>" in PRODUCT1
    std::string cdInfoPath;  // empty when no volume file was found
};

// The root as the drive list shows it, ending in "/".
LocatedProduct locateProduct(const std::string& root);
bool productFolderExists(const std::string& root);

}  // namespace discprobe
