#pragma once
// Where the cataloguing program keeps its archives, scene library and catalogue
// database: the setting ArchiveFolder of its profile (section Settings), by default the
// program's data folder of the user (created when missing; a folder that was set is
// never created).
#include <string>

namespace orbdisc {

inline constexpr const char* kProfileName = "Orbdisc";

std::string archiveFolder();

}  // namespace orbdisc
