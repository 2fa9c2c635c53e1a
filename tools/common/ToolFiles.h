#pragma once
// File names and text files of the small tools' reports.
#include <string>

namespace tools {

// The input's path with the extension of its file name replaced by the suffix:
// ("/d/area.tif", "_axiform.dat") gives "/d/area_axiform.dat"; a name without an
// extension keeps all of it.
std::string ReportPathFor(const std::string& input, const std::string& suffix);

// The detail beside a message that names no file: "<path>: <reason>", or the path
// or the reason alone when there is only one of them.
std::string FileDetail(const std::string& path, const std::string& reason);

// Writes the whole text to the path (created or truncated) and closes it; false
// when opening, writing or closing fails, with the reason in *why when given.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* why = nullptr);

}  // namespace tools
