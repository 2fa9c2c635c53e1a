/*
 * Finds a product's files under a chosen root. PRODUCT1 is looked up in any letter case. The first
 * volume.* entry fixes the extension used for the leader and volume names and makes the CDINFO
 * path, and the first imagery entry gives the image path.
 */
#include "ProductLocation.h"

#include "cdcatalogue/core/CdFiles.h"
#include "cdcatalogue/core/CdInfo.h"

namespace discprobe {

using cdcatalogue::EntryKind;

namespace {

constexpr const char* kProductFolder = "PRODUCT1";

// A file of the product folder by its name in any case; the name as written when the
// folder has none, so that opening it fails later.
std::string productFile(const std::string& folder, const std::string& name) {
    if (auto found = cdcatalogue::findNoCase(folder, name, EntryKind::File)) return found->path;
    return folder + "/" + name;
}

}  // namespace

bool productFolderExists(const std::string& root) {
    return cdcatalogue::findNoCase(root, kProductFolder, EntryKind::Folder).has_value();
}

LocatedProduct locateProduct(const std::string& root) {
    LocatedProduct product;
    const auto folderEntry = cdcatalogue::findNoCase(root, kProductFolder, EntryKind::Folder);
    // Without PRODUCT1 the result stays Missing and every path stays empty.
    if (!folderEntry) return product;
    const std::string folder = folderEntry->path;

    const auto volume = cdcatalogue::firstEntry(
        folder, [](std::string_view name) { return cdcatalogue::startsWithNoCase(name, "volume."); });
    if (volume) {
        if (volume->kind == EntryKind::Folder) {
            product.result = ProductFolder::VolumeIsFolder;
            return product;
        }
        // Everything after the last dot; for example, "VOLUME.DAT" gives "DAT", so the names
        // sought are Leader.DAT and Volume.DAT.
        product.extension = volume->name.substr(volume->name.rfind('.') + 1);
        // When CDINFO is not found, the name is appended straight to the root, which is expected
        // to end in "/".
        if (auto info = cdcatalogue::findNoCase(root, cdcatalogue::kCdInfoName, EntryKind::File))
            product.cdInfoPath = info->path;
        else
            product.cdInfoPath = root + cdcatalogue::kCdInfoName;
    }
    const auto imagery = cdcatalogue::firstEntry(
        folder, [](std::string_view name) { return cdcatalogue::startsWithNoCase(name, "imagery"); });
    product.fileImage = imagery ? imagery->path : folder + "/";
    // With no volume file the extension is empty, so the names sought are "Leader." and "Volume.".
    product.leaderPath = productFile(folder, "Leader." + product.extension);
    product.volumePath = productFile(folder, "Volume." + product.extension);
    product.result = ProductFolder::Found;
    return product;
}

}  // namespace discprobe
