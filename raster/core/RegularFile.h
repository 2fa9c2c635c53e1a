#pragma once
// Readers open regular files only: opening a named pipe for reading waits for a
// writer that never comes, and a folder or a device holds no image.
#include <cstddef>
#include <optional>
#include <string>

namespace raster {

// True when the path (symbolic links followed) names a regular file.
bool IsRegularFile(const std::string& path);
// Why the path names no regular file, in words for a message ("No such file or
// directory", "it is a folder", "it is a named pipe, not a file"); empty when it does.
std::string RegularFileProblem(const std::string& path);

// The whole of a small text file (tables, polygon files); nothing when the path is
// not a regular file, cannot be read, or holds more than maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = 1 << 20);

}  // namespace raster
