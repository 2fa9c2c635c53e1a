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

// A descriptor open for reading (blocking reads, closed on exec) on a regular file;
// -1 for anything else. A named pipe is opened without waiting and refused, with
// errno EINVAL; a failed open leaves its own errno.
int OpenRegularForReading(const std::string& path);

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

// Why the path cannot be read as a regular file, in a few words ("No such file or
// directory", "it is a named pipe, not a file" ...); empty when it can.
std::string FileProblem(const std::string& path);
// The same for a file a program reads data from: also refused, by what stat says and
// before it is opened, a file whose size is 0: an empty file, or a file of the system
// (/proc/kmsg) that would be read, or waited on, while it grows.
std::string DataFileProblem(const std::string& path);
// Why a file could not be opened for reading: FileProblem's words when it finds a
// problem (a pipe, a folder, a missing file), else the system's reason for `error`.
std::string OpenFailureReason(const std::string& path, int error);

// The whole of a small text file (tables, polygon files); nothing when the path is
// not a regular file, cannot be read, or holds more than maxBytes.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes = 1 << 20);
// Why ReadSmallFile gave nothing, in words: FileProblem's, else that the file is
// larger than maxBytes, else that it could not be read.
std::string SmallFileProblem(const std::string& path, std::size_t maxBytes = 1 << 20);

// A stdio stream on a regular file, opened without ever waiting: "rb" reads, "wb"
// empties the file or creates it and writes. A named pipe or anything else that is
// not a regular file is refused at once (null), also when it took the place of a
// file a moment before (a temporary file swapped after it was made). Close it with
// fclose.
std::FILE* OpenRegularStream(const std::string& path, const char* mode);

}  // namespace raster
