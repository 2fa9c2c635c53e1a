/*
 * Holds the program-wide open strings and the path helpers that split a "/"-separated path. Each
 * helper works on the text after the last "/", so dots in folder names are ignored.
 */
#include "SkyloomGlobals.h"

#include "platform/core/System.h"

#include <algorithm>
#include <cctype>

std::string g_strInstallDir;
std::string g_strOpenPath;
std::string g_strOpenExt;
std::string g_strOpenTitle;

namespace sky::app {

std::string FileNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtensionOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// "/d/x.tar.gz" gives title "x.tar" and extension "gz". "/d/.hidden" gives an empty title.
std::string TitleOf(const std::string& path) {
    const std::string name = FileNameOf(path);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ToLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only spaces and tabs are trimmed. All-blank text becomes empty.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string FindInstallDir() {
    std::string dir = platform::environment("VANTOREL").value_or(platform::executableDir());
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

}  // namespace sky::app
