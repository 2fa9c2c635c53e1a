/*
 * Helpers for finding and reading a layer's files. BaseName strips the extension, and
 * FindCompanion finds a companion file whose name differs only in letter case by scanning its
 * folder. OpenRegularFile and ReadAt give sized files and exact, positioned reads.
 */
#include "VectorFiles.h"

#include "raster/core/RegularFile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

namespace vector_io {

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool IsRegular(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

}  // namespace

std::string BaseName(const std::string& path) {
    // The scan runs from the end and stops before index 0, so a leading dot as in ".shp" is never
    // taken as an extension. Reaching a '/' first means the file name has no dot.
    // "maps/roads.v1.shp" gives "maps/roads.v1".
    for (std::size_t i = path.size(); i-- > 1;) {
        if (path[i] == '/') break;
        if (path[i] == '.') return path.substr(0, i);
    }
    return path;
}

std::string FindCompanion(const std::string& base, const std::string& ext) {
    const std::string exact = base + ext;
    if (IsRegular(exact)) return exact;
    const std::size_t slash = exact.find_last_of('/');
    // With no slash the current folder is scanned; a slash at position 0 means the root.
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : exact.substr(0, slash));
    const std::string prefix = slash == std::string::npos ? "" : exact.substr(0, slash + 1);
    const std::string wanted = Lower(slash == std::string::npos ? exact : exact.substr(slash + 1));
    std::vector<std::string> matches;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (Lower(name) == wanted && IsRegular(it->path())) matches.push_back(name);
    }
    if (matches.empty()) return exact;
    // Sorting makes the choice the same each time when several names differ only in case.
    std::sort(matches.begin(), matches.end());
    return prefix + matches.front();
}

OpenFile OpenRegularFile(const std::string& path) {
    raster::OpenedFile opened = raster::OpenRegularFile(path);
    OpenFile out;
    if (!opened.fp) {
        out.failure = path + ": " + raster::FileProblem(path);
        return out;
    }
    out.fp.reset(opened.fp.release());
    out.size = static_cast<std::int64_t>(opened.size);
    return out;
}

bool ReadAt(std::FILE* fp, std::int64_t offset, void* buffer, std::size_t count) {
    if (!fp || offset < 0) return false;
    if (::fseeko(fp, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    // A partial read counts as a failure.
    return std::fread(buffer, 1, count, fp) == count;
}

}  // namespace vector_io
