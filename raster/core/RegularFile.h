#pragma once
// Readers open regular files only: opening a named pipe for reading waits for a
// writer that never comes, and a folder or a device holds no image.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace raster {

// True when the path (symbolic links followed) names a regular file.
bool IsRegularFile(const std::string& path);

struct FileCloser {
    void operator()(std::FILE* fp) const {
        if (fp) std::fclose(fp);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct OpenedFile {
    FilePtr fp;              // null when the path is no regular file that can be read
    std::uint64_t size = 0;  // bytes of the file when it was opened
};

// Opens a regular file for reading bytes. The open itself never waits (a pipe opens
// at once and is then refused), so a file swapped for a pipe after a check cannot
// block either; the stream then reads as usual.
OpenedFile OpenRegularFile(const std::string& path);
// The same as a descriptor the caller closes; -1 for anything but a regular file.
int OpenRegularDescriptor(const std::string& path);

// Why the path cannot be read as a regular file, in a few words ("No such file or
// directory", "it is a named pipe, not a file" ...); empty when it can.
std::string FileProblem(const std::string& path);

// The whole of a small text file (tables, polygon files); nothing when the path is
// not a regular file, cannot be read, or holds more than maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = 1 << 20);

}  // namespace raster
