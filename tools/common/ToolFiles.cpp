/*
 * Derives a report's name from its input's path and writes a report with one fwrite, leaving the
 * reason for any failure to the caller's message.
 */
#include "ToolFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tools {

std::string ReportPathFor(const std::string& input, const std::string& suffix) {
    const std::size_t slash = input.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // rfind over the whole path can land in a folder name: for "/d.x/area", dot is 2 and nameStart
    // is 5, so no extension is cut and the suffix is appended to the whole path.
    const std::size_t dot = input.rfind('.');
    // A leading dot names a hidden file, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? input.substr(0, dot) : input) + suffix;
}

std::string FileDetail(const std::string& path, const std::string& reason) {
    if (path.empty()) return reason;
    return reason.empty() ? path : path + ": " + reason;
}

bool WriteWholeFile(const std::string& path, const std::string& text, std::string* why) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // errno is read right after the failing fwrite, before fclose can change it.
    if (!written && why) *why = std::strerror(errno);
    const bool closed = std::fclose(f) == 0;
    // A close error is recorded only when the write succeeded, so a write's reason is never
    // overwritten.
    if (written && !closed && why) *why = std::strerror(errno);
    return written && closed;
}

}  // namespace tools
