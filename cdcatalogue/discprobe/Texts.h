#pragma once
// The component's message texts, kept exactly as users know them.

#include <string>

namespace discprobe {

inline constexpr const char* kCaption = "Discprobe";
inline constexpr const char* kNoCdDrive = "NO CDDRIVE";
inline constexpr const char* kInsertQrvCd = " No CD with QRV data information : Insert QRV Data CD";
inline constexpr const char* kNoQrvCd = "No CD with QRV data information";
inline constexpr const char* kChooseFolderTitle = "Choose the folder of a QRV Data CD copy";

// Said, naming the file, where the window would otherwise stay empty without a word.
inline std::string noCdInfo(const std::string& path) {
    return "The CD information file cannot be opened, so nothing can be shown of this CD:\n" + path;
}
// The details beside the component's own texts: the folder chosen and what it lacks.
inline std::string noProductFolder(const std::string& root) {
    return root + " holds no folder PRODUCT1: it is not a product CD, nor a copy of one.";
}
inline std::string volumeIsFolder(const std::string& root) {
    return root + "PRODUCT1: its first volume.* entry is a folder, not the volume file.";
}
inline std::string noVolumeFile(const std::string& root) {
    return root + "PRODUCT1 holds no volume file (volume.*), so the CD information file CDINFO is not read.";
}
inline std::string noSheetDatabase(const std::string& path) {
    return "The topographic sheet database cannot be opened, so no states or sheets are listed:\n" + path;
}

}  // namespace discprobe
