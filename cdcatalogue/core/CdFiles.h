#pragma once
// Files and folders of a product CD, or of a copy of one on disk. The CD file system
// knows no letter case, so a copy may carry its names in any case: every name is
// looked up without regard to it, and where several entries fit, the first in name
// order wins. Only regular files are ever read, and never more than the caller asks.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cdcatalogue {

// Letter case folded for ASCII only; CD names are ASCII.
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// Name order: case folded first, then byte order, so that the order never depends
// on the locale and two names never tie.
bool lessInNameOrder(std::string_view a, std::string_view b);

enum class EntryKind { File, Folder, Other };

struct FolderEntry {
    std::string name;  // as the folder lists it
    std::string path;  // folder + "/" + name
    EntryKind kind = EntryKind::Other;
};

// The first entry of the folder, in name order, whose name passes the test. Nothing
// when the folder cannot be listed or no entry passes.
std::optional<FolderEntry> firstEntry(const std::string& folder, const std::function<bool(std::string_view)>& test);
// The first entry named `name` in any letter case, of the given kind.
std::optional<FolderEntry> findNoCase(const std::string& folder, std::string_view name, EntryKind kind);

// The last regular file of the folder in name order; nothing when it holds none or
// cannot be listed.
std::optional<FolderEntry> lastFile(const std::string& folder);
// The folders inside the folder, in name order (links to folders count).
std::vector<FolderEntry> subfolders(const std::string& folder);

enum class ReadStatus {
    Ok,
    NotOpened,  // missing, unreadable, or not a regular file
    TooLarge,   // larger than the caller's limit
    ReadFailed,
};

struct FileBytes {
    ReadStatus status = ReadStatus::NotOpened;
    std::string bytes;
    bool ok() const { return status == ReadStatus::Ok; }
};

// The first `count` bytes of a regular file (the whole file when it is shorter).
FileBytes readFileHead(const std::string& path, std::size_t count);
// A whole regular file of at most `limit` bytes; a larger one is refused unread.
FileBytes readWholeFile(const std::string& path, std::size_t limit);

}  // namespace cdcatalogue
