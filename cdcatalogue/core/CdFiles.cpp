/*
 * Matches and orders file names ignoring ASCII case, picks single entries from a folder by that
 * order, and reads regular files through a descriptor opened without blocking. The folder scans
 * open a directory_iterator with an error_code and give nullopt if opening or any step fails,
 * except subfolders, which keeps what it found so far. Because lessInNameOrder only ties identical
 * strings, the entry a scan picks doesn't depend on the order in which the directory lists names.
 * The reads first fstat the open descriptor, size a buffer from that, fill it with pread and
 * shrink it if the file got shorter.
 */
#include "CdFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cdcatalogue {

namespace {

// Folds only ASCII A-Z; every other byte, non-ASCII letters included, must match exactly.
char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

EntryKind kindOf(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    const auto status = entry.status(ec);  // follows links, as opening the name would
    // A broken link or a failed stat counts as Other.
    if (ec) return EntryKind::Other;
    if (std::filesystem::is_regular_file(status)) return EntryKind::File;
    if (std::filesystem::is_directory(status)) return EntryKind::Folder;
    return EntryKind::Other;
}

class Descriptor {
public:
    // m_fd is -1 when open fails; regularSize checks fd() before using it, and the destructor
    // closes only a valid descriptor.
    explicit Descriptor(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Size of the open file when it is a regular file. Opening without blocking and
// asking the open descriptor means a FIFO or device never stalls the reader.
std::optional<std::size_t> regularSize(const Descriptor& file) {
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return std::nullopt;
    return static_cast<std::size_t>(st.st_size);
}

ReadStatus readInto(const Descriptor& file, std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread at offset done leaves the descriptor's file position alone and resumes exactly
        // after a short read; EINTR retries the same call.
        const ssize_t n = ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadStatus::ReadFailed;
        if (n == 0) break;  // the file shrank meanwhile
        done += static_cast<std::size_t>(n);
    }
    // A file that shrank yields fewer bytes with status Ok: a 100-byte buffer over a file now 60
    // bytes long gets pread returning 60, then 0, and ends resized to 60.
    bytes.resize(done);
    return ReadStatus::Ok;
}

}  // namespace

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i]) != folded(b[i])) return false;
    return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

bool lessInNameOrder(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(folded(a[i]));
        const auto y = static_cast<unsigned char>(folded(b[i]));
        // Folded bytes compare as unsigned, so bytes of 0x80 and above sort after all ASCII.
        if (x != y) return x < y;
    }
    // A name that is a folded prefix of the other sorts first; names equal but for case fall back
    // to plain byte order, so "ABC" comes before "abc".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::optional<FolderEntry> firstEntry(const std::string& folder, const std::function<bool(std::string_view)>& test) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<FolderEntry> best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string name = it->path().filename().string();
        // Keeps the name that sorts lowest among those passing test: from "b.txt", "a.txt" and
        // "A.txt" it keeps "A.txt". kindOf runs only for a new best.
        if (!test(name) || (best && !lessInNameOrder(name, best->name))) continue;
        best = FolderEntry{name, it->path().string(), kindOf(*it)};
    }
    return best;
}

std::optional<FolderEntry> findNoCase(const std::string& folder, std::string_view name, EntryKind kind) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<FolderEntry> best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string entryName = it->path().filename().string();
        if (!equalsNoCase(entryName, name) || (best && !lessInNameOrder(entryName, best->name))) continue;
        // Name is checked before kind, so a lower-sorting entry of the wrong kind is skipped
        // without displacing an earlier match.
        if (kindOf(*it) != kind) continue;
        best = FolderEntry{entryName, it->path().string(), kind};
    }
    return best;
}

std::optional<FolderEntry> lastFile(const std::string& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::optional<FolderEntry> best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        std::string name = it->path().filename().string();
        // Keeps the highest-sorting name among regular files, with links followed by kindOf.
        if ((best && !lessInNameOrder(best->name, name)) || kindOf(*it) != EntryKind::File) continue;
        best = FolderEntry{name, it->path().string(), EntryKind::File};
    }
    return best;
}

std::vector<FolderEntry> subfolders(const std::string& folder) {
    std::vector<FolderEntry> found;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // An error stops the scan but keeps the entries found so far, which are then sorted by name
    // order.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (kindOf(*it) == EntryKind::Folder)
            found.push_back({it->path().filename().string(), it->path().string(), EntryKind::Folder});
    std::sort(found.begin(), found.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return lessInNameOrder(a.name, b.name); });
    return found;
}

FileBytes readFileHead(const std::string& path, std::size_t count) {
    const Descriptor file(path);
    const auto size = regularSize(file);
    // NotOpened covers both a failed open and a path that isn't a regular file.
    if (!size) return {ReadStatus::NotOpened, {}};
    // Reads min(size, count) bytes; count 0 gives an empty string with status Ok, as readInto's
    // loop never runs.
    FileBytes result{ReadStatus::Ok, std::string(std::min(*size, count), '\0')};
    result.status = readInto(file, result.bytes);
    return result;
}

FileBytes readWholeFile(const std::string& path, std::size_t limit) {
    const Descriptor file(path);
    const auto size = regularSize(file);
    if (!size) return {ReadStatus::NotOpened, {}};
    // A file of exactly limit bytes is read; a larger one is refused before any byte is read.
    if (*size > limit) return {ReadStatus::TooLarge, {}};
    FileBytes result{ReadStatus::Ok, std::string(*size, '\0')};
    result.status = readInto(file, result.bytes);
    return result;
}

}  // namespace cdcatalogue
