/*
 * Derives file names for the classifier's dialogs by inspecting only the extension of the last
 * path component. Comparisons are made in lower case, so "SAM" and "Tif" count as present.
 */
#include "PathRules.h"

#include <algorithm>
#include <cctype>

namespace classifier {
namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

// A dot before the last slash is ignored: "/data/a.b/scene" has no extension, so the result is
// empty.
std::string FileExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot + 1);
}

std::string ApplySampleExtension(const std::string& path) {
    // An empty path stays empty, so a cancelled dialog never becomes ".sam".
    if (path.empty() || Lower(FileExtension(path)) == "sam") return path;
    return path + ".sam";
}

std::string ApplyTiffExtension(const std::string& path) {
    const std::string ext = Lower(FileExtension(path));
    if (path.empty() || ext == "tif" || ext == "tiff") return path;
    return path + ".tif";
}

std::string ReportPath(const std::string& inputPath) {
    const std::size_t slash = inputPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = inputPath.find_last_of('.');
    // A name that only begins with a dot (".scene") has no extension.
    const bool hasDot = dot != std::string::npos && dot > nameStart;
    if (!hasDot) return inputPath + ".txt";
    // An input that is itself named ".txt" must not be written over.
    if (Lower(FileExtension(inputPath)) == "txt") return inputPath + ".txt";
    return inputPath.substr(0, dot) + ".txt";
}

}  // namespace classifier
