#include "SafeReplace.h"

#include "platform/core/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace raster {
namespace fs = std::filesystem;

namespace {

// The process umask, read without changing it.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// Mode the finished file gets: that of the file it replaces, else what a plain
// create would give.
mode_t finalMode(const std::string& finalPath) {
    struct stat st {};
    if (::stat(finalPath.c_str(), &st) == 0) return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

std::string resolveDestination(const std::string& destination) {
    std::error_code ec;
    fs::path p(destination);
    if (fs::exists(p, ec)) {
        auto real = fs::canonical(p, ec);
        if (!ec) return real.string();
    }
    return destination;
}

// An existing file without any write permission, or one we may not write, is not
// replaced: its owner marked it read-only (root ignores the permission bits).
bool isReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Flushes a file or folder to the disk; errno is kept when it fails. Never waits: a
// named pipe put in the file's place opens at once and cannot be flushed.
bool flushToDisk(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

}  // namespace

CSafeOutput::CSafeOutput(const std::string& destination) : m_finalPath(resolveDestination(destination)) {
    fs::path final(m_finalPath);
    fs::path folder = final.has_parent_path() ? final.parent_path() : fs::path(".");
    const std::string pattern = (folder / ("." + final.filename().string() + ".XXXXXX")).string();
    const int fd = m_temporary.Create(pattern, destination);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return;
    }
    ::fchmod(fd, finalMode(m_finalPath));
    ::close(fd);
    m_tempPath = m_temporary.Path();
}

CSafeOutput::~CSafeOutput() { Abandon(); }

bool CSafeOutput::Commit() {
    if (m_tempPath.empty()) return false;
    if (isReadOnly(m_finalPath)) {
        m_error = "the destination is read-only";
        Abandon();
        return false;
    }
    // The data reaches the disk before the name moves, and the folder's new entry
    // after it: a crash right after a save leaves the old file or the whole new one.
    if (!flushToDisk(m_tempPath, 0) || std::rename(m_tempPath.c_str(), m_finalPath.c_str()) != 0) {
        m_error = std::strerror(errno);
        Abandon();
        return false;
    }
    m_temporary.Release();
    m_tempPath.clear();
    const fs::path final(m_finalPath);
    flushToDisk(final.has_parent_path() ? final.parent_path().string() : ".", O_DIRECTORY);
    return true;
}

void CSafeOutput::Abandon() {
    if (m_tempPath.empty()) return;
    std::remove(m_tempPath.c_str());
    m_temporary.Release();
    m_tempPath.clear();
}

bool IsSameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    bool same = fs::equivalent(fs::path(a), fs::path(b), ec);
    return !ec && same;
}

std::string InputNamedByOutput(const std::string& output, const std::vector<std::string>& inputs) {
    for (const auto& input : inputs)
        if (!input.empty() && IsSameFile(output, input)) return input;
    return {};
}

bool RefuseOutputOverInput(const std::string& output, const std::vector<std::string>& inputs) {
    const std::string input = InputNamedByOutput(output, inputs);
    if (input.empty()) return false;
    platform::AfxMessageBox("The output file is one of the input files; writing it would destroy the input.\n"
                            "Choose another output file.",
                            platform::MB_OK | platform::MB_ICONSTOP,
                            "Output: " + output + "\nInput: " + input);
    return true;
}

std::vector<std::string> ExistingFiles(const std::vector<std::string>& paths) {
    std::vector<std::string> existing;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!path.empty() && fs::exists(fs::symlink_status(path, ec))) existing.push_back(path);
    }
    return existing;
}

bool MayReplace(const std::string& path, const std::string& caption) {
    if (ExistingFiles({path}).empty()) return true;
    const std::string question = path + " already exists.\nDo you want to replace it?";
    const unsigned flags = platform::MB_YESNO | platform::MB_ICONEXCLAMATION;
    return (caption.empty() ? platform::AfxMessageBox(question, flags)
                            : platform::MessageBox(question, caption, flags)) == platform::IDYES;
}

bool MayReplaceFiles(const std::vector<std::string>& paths, const std::string& question) {
    const std::vector<std::string> existing = ExistingFiles(paths);
    if (existing.empty()) return true;
    std::string text = question;
    for (const std::string& path : existing) text += "\n" + path;
    return platform::AfxMessageBox(text, platform::MB_YESNO | platform::MB_ICONEXCLAMATION) == platform::IDYES;
}

}  // namespace raster
