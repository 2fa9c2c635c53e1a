#pragma once
// File chores of the shapefile and table readers: the shared base name of a layer's
// files, finding a companion file in any letter case, and opening only regular
// files with their size known before anything is allocated.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace vector_io {

struct FileCloser {
    void operator()(std::FILE* fp) const {
        if (fp) std::fclose(fp);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct OpenFile {
    FilePtr fp;
    std::int64_t size = 0;
    // Without a file: the path and why it could not be opened, for the message's detail.
    std::string failure;
};

// The path without its extension: the text before the last '.' of the file name;
// the whole path when the file name has none. Folders are split at '/'.
std::string BaseName(const std::string& path);

// base + ext when that file exists; else a file of the same folder whose name equals
// it without regard to letter case (the first in name order); else base + ext.
std::string FindCompanion(const std::string& base, const std::string& ext);

// Opens a regular file for reading; null for anything else (a folder, a pipe, a
// missing file). Never blocks on a pipe.
OpenFile OpenRegularFile(const std::string& path);

// Reads exactly `count` bytes at `offset`; false on a short read or a failed seek.
bool ReadAt(std::FILE* fp, std::int64_t offset, void* buffer, std::size_t count);

}  // namespace vector_io
