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
inline std::string noSheetDatabase(const std::string& path) {
    return "The topographic sheet database cannot be opened, so no states or sheets are listed:\n" + path;
}

}  // namespace discprobe
