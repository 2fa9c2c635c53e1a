#pragma once
// Finding and reading the files of a product folder. A CD copied to a Linux disk may
// carry its names in any letter case, so every name is looked up without regard to it.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace products {

struct FileCloser {
    void operator()(std::FILE* fp) const {
        if (fp) std::fclose(fp);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Folder of a path: the text before its last '/', "." for a bare name.
std::string ProductFolder(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
// The name a conversion of the imagery file proposes: the file's own name with ".tif"
// in place of its extension ("imagery.avh" gives "imagery.tif").
std::string ConvertedName(const std::string& imageryPath);

// The path of the file `name` in `folder` whatever its letter case on disk; an exact
// match wins. Nothing when the folder holds no such regular file.
std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name);
// The same for a full path: the folder is taken as it is, the file name in any case.
std::optional<std::string> FindPathNoCase(const std::string& path);

// Opens a regular file for reading bytes; null for anything else (a missing file, a
// folder, a named pipe, which is refused at once instead of waited on).
FilePtr OpenForReading(const std::string& path);

// Up to `count` bytes from `offset` on (fewer when the file is shorter); nothing when
// the file cannot be opened or read.
std::optional<std::vector<char>> ReadFileBytes(const std::string& path, std::uint64_t offset,
                                               std::size_t count);
// The last `count` bytes of a file (the whole file when it is shorter).
std::optional<std::vector<char>> ReadFileTail(const std::string& path, std::size_t count);

}  // namespace products
