#pragma once
// Readers open regular files only: opening a named pipe for reading waits for a
// writer that never comes, and a folder or a device holds no image.
#include <string>

namespace raster {

// True when the path (symbolic links followed) names a regular file.
bool IsRegularFile(const std::string& path);

}  // namespace raster
