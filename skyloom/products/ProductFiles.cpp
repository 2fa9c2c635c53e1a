/*
 * Locates and reads the files of a product folder. FindPathNoCase splits a path and hands it to
 * FindFileNoCase, which tries the exact name before scanning the folder for a case-insensitive
 * match. Every read opens through OpenForReading, which refuses anything but a regular file, and
 * holds the handle in a FilePtr so each return path closes it.
 */
#include "ProductFiles.h"

#include "raster/core/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace products {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path read as false instead of
    // throwing.
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string ProductFolder(const std::string& path) {
    auto slash = path.find_last_of('/');
    // "imagery.avh" gives ".", "/x" gives "/" and "a/b/c" gives "a/b".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

std::string ConvertedName(const std::string& imageryPath) {
    // With no slash, npos + 1 wraps to 0 and the whole path is the name; "/cd/IMAGERY.AVH" gives
    // "IMAGERY.tif", and ".avh" leaves nothing, so "scene.tif".
    std::string name = imageryPath.substr(imageryPath.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    if (name.empty()) name = "scene";
    return name + ".tif";
}

std::optional<std::string> FindFileNoCase(const std::string& folder, const std::string& name) {
    std::string exact = JoinPath(folder, name);
    if (isRegularFile(exact)) return exact;
    std::string wanted = lower(name);
    std::vector<std::string> matches;
    std::error_code ec;
    // An empty folder means the working directory; an unreadable folder ends the scan and gives
    // nothing.
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (lower(entry) == wanted && isRegularFile(it->path().string()))
            matches.push_back(JoinPath(folder, entry));
    }
    if (matches.empty()) return std::nullopt;
    // With "IMAGERY.AVH" and "imagery.avh" both present, byte order picks the upper-case one.
    std::sort(matches.begin(), matches.end());  // the same choice on every run
    return matches.front();
}

std::optional<std::string> FindPathNoCase(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return FindFileNoCase("", path);
    return FindFileNoCase(slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1));
}

FilePtr OpenForReading(const std::string& path) {
    // Opened without waiting: fopen of a named pipe would wait for a writer for good.
    raster::OpenedFile opened = raster::OpenRegularFile(path);
    return FilePtr(opened.fp.release());
}

std::optional<std::vector<char>> ReadFileBytes(const std::string& path, std::uint64_t offset,
                                               std::size_t count) {
    FilePtr fp = OpenForReading(path);
    if (!fp) return std::nullopt;
    std::vector<char> bytes(count);
    // A failed seek yields an empty vector, not nothing; an offset past the end seeks fine and
    // reads 0 bytes.
    if (fseeko(fp.get(), static_cast<off_t>(offset), SEEK_SET) != 0) return std::vector<char>{};
    std::size_t got = std::fread(bytes.data(), 1, count, fp.get());
    // ferror separates a read error from a short read at end of file, which only shrinks the
    // result.
    if (std::ferror(fp.get())) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

std::optional<std::vector<char>> ReadFileTail(const std::string& path, std::size_t count) {
    FilePtr fp = OpenForReading(path);
    if (!fp) return std::nullopt;
    if (fseeko(fp.get(), 0, SEEK_END) != 0) return std::nullopt;
    off_t size = ftello(fp.get());
    if (size < 0) return std::nullopt;
    // A 10000-byte file with count 4096 seeks to 5904; a 100-byte file is read whole from 0.
    std::uint64_t take = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), count);
    if (fseeko(fp.get(), size - static_cast<off_t>(take), SEEK_SET) != 0) return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(take));
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), fp.get());
    if (std::ferror(fp.get())) return std::nullopt;
    bytes.resize(got);
    return bytes;
}

}  // namespace products
