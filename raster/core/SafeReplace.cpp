#include "SafeReplace.h"

#include "platform/core/Messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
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

std::string folderOf(const std::string& path) {
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : ".";
}

// The mkstemp pattern of a hidden file beside `path`.
std::string hiddenPatternBeside(const std::string& path) {
    return (fs::path(folderOf(path)) / ("." + fs::path(path).filename().string() + ".XXXXXX")).string();
}

// A new empty file of the mode beside `path`, hidden, under a name no other file has.
// Empty, with errno, when the folder takes no file.
std::string claimNameBeside(const std::string& path, mode_t mode) {
    const std::string pattern = hiddenPatternBeside(path);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::fchmod(fd, mode);
    ::close(fd);
    return name.data();
}

// The file a commit is about to replace, kept under a second name until the files
// committed with it are in place, so that the commit can be undone.
class CEarlierFile {
public:
    explicit CEarlierFile(std::string path) : m_path(std::move(path)) {}
    CEarlierFile(CEarlierFile&& other) noexcept
        : m_path(std::move(other.m_path)), m_kept(std::exchange(other.m_kept, {})), m_linked(other.m_linked) {}
    CEarlierFile& operator=(CEarlierFile&&) = delete;
    // When the commit stands, the second name goes.
    ~CEarlierFile() {
        if (!m_kept.empty()) std::remove(m_kept.c_str());
    }

    // False, with errno, when a file is there and could not be kept. A folder is not
    // kept: nothing replaces it.
    bool Keep() {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
        std::string kept = claimNameBeside(m_path, 0600);
        if (kept.empty()) return false;
        // A second link leaves the file in place until the new one replaces it; where
        // the disk has no links the file moves aside for that moment instead.
        m_linked = ::unlink(kept.c_str()) == 0 && ::link(m_path.c_str(), kept.c_str()) == 0;
        if (!m_linked && std::rename(m_path.c_str(), kept.c_str()) != 0) {
            const int error = errno;
            std::remove(kept.c_str());
            errno = error;
            return false;
        }
        m_kept = std::move(kept);
        return true;
    }

    // The commit did not happen: a file moved aside goes back.
    void PutBack() {
        if (m_linked || m_kept.empty()) return;
        std::rename(m_kept.c_str(), m_path.c_str());
        // One that cannot go back keeps its second name rather than being lost.
        m_kept.clear();
    }

    // Undoes a commit: the kept file back under its name, or the new one gone.
    void Restore() {
        if (m_kept.empty()) {
            std::remove(m_path.c_str());
            return;
        }
        if (std::rename(m_kept.c_str(), m_path.c_str()) == 0) flushToDisk(folderOf(m_path), O_DIRECTORY);
        m_kept.clear();
    }

private:
    std::string m_path;
    std::string m_kept;
    bool m_linked = false;
};

}  // namespace

CSafeOutput::CSafeOutput(const std::string& destination) : m_finalPath(resolveDestination(destination)) {
    const int fd = m_temporary.Create(hiddenPatternBeside(m_finalPath), destination);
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
    flushToDisk(folderOf(m_finalPath), O_DIRECTORY);
    return true;
}

bool CSafeOutput::CommitTogether(const std::vector<CSafeOutput*>& outputs) {
    std::vector<CEarlierFile> moved;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        CSafeOutput& out = *outputs[i];
        CEarlierFile earlier(out.m_finalPath);
        // What the last one replaces never needs to come back; a read-only file is left
        // for Commit to refuse before anything touches it.
        const bool kept = i + 1 == outputs.size() || isReadOnly(out.m_finalPath) || earlier.Keep();
        if (!kept) out.m_error = std::strerror(errno);
        if (kept && out.Commit()) {
            moved.push_back(std::move(earlier));
            continue;
        }
        out.Abandon();
        earlier.PutBack();
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) it->Restore();
        for (std::size_t j = i + 1; j < outputs.size(); ++j) outputs[j]->Abandon();
        return false;
    }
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

// A run's outputs mostly share one long folder: named once, the list stays short
// enough for a message box on a small screen.
std::string FilesByFolder(const std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    for (const std::string& path : paths) {
        const fs::path p(path);
        const std::string folder = p.has_parent_path() ? p.parent_path().string() : std::string();
        auto group = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
        if (group == folders.end()) group = folders.insert(folders.end(), {folder, {}});
        group->second.push_back(folder.empty() ? path : p.filename().string());
    }
    std::string text;
    for (const auto& [folder, names] : folders) {
        const std::string indent = folder.empty() ? "" : "  ";
        if (!folder.empty()) text += (text.empty() ? "" : "\n") + ("In " + folder + ":");
        for (const std::string& name : names) text += (text.empty() ? "" : "\n") + indent + name;
    }
    return text;
}

std::string TextNamingFiles(const std::string& text, const std::vector<std::string>& paths) {
    return paths.empty() ? text : text + "\n" + FilesByFolder(paths);
}

bool MayReplaceFiles(const std::vector<std::string>& paths, const std::string& question) {
    const std::vector<std::string> existing = ExistingFiles(paths);
    if (existing.empty()) return true;
    return platform::AfxMessageBox(TextNamingFiles(question, existing),
                                   platform::MB_YESNO | platform::MB_ICONEXCLAMATION) == platform::IDYES;
}

}  // namespace raster
