// The one symbol the library exports: the factory a client resolves with QLibrary.
#include "PlatterlensObject.h"

#include "cdcatalogue/core/SheetIndex.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiServices.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

// The folder this library was loaded from: the sheet database lies beside it.
std::string libraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return ".";
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) discprobe::Platterlens* CreatePlatterlens() {
    // The library carries its own copy of the platform layer: its message boxes and
    // folder picker are Qt's.
    if (!platform::userInterface()) platform::installGuiServices();
    const std::string database = libraryFolder() + "/" + cdcatalogue::kSheetDatabaseName;
    return new discprobe::PlatterlensObject(std::make_unique<discprobe::SystemDriveProvider>(), database);
}
