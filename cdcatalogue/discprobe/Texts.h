#pragma once
// The component's message texts, kept exactly as users know them.

namespace discprobe {

inline constexpr const char* kCaption = "Discprobe";
inline constexpr const char* kNoCdDrive = "NO CDDRIVE";
inline constexpr const char* kInsertQrvCd = " No CD with QRV data information : Insert QRV Data CD";
inline constexpr const char* kNoQrvCd = "No CD with QRV data information";
inline constexpr const char* kChooseFolderTitle = "Choose the folder of a QRV Data CD copy";

}  // namespace discprobe
