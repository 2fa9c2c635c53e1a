#pragma once
// The hidden temporary files of this process's unfinished outputs. Each is known
// here from before it is created until it is renamed or removed, so that
//  - a SIGTERM, SIGHUP or SIGINT (a logout, a kill, Ctrl+C) removes it before the
//    signal ends the process as it would have anyway, and
//  - a message about it names the file the user chose instead.
// The handlers go in with the first temporary file. A signal the process ignores
// stays ignored (nohup); a handler installed before ours runs after the removal.
#include <string>

namespace raster {

struct LiveSlot;

class LiveTemporary {
public:
    LiveTemporary() = default;
    ~LiveTemporary() { Release(); }
    LiveTemporary(const LiveTemporary&) = delete;
    LiveTemporary& operator=(const LiveTemporary&) = delete;

    // mkstemp on `pattern`, the name registered before the file exists; `chosen` is
    // the file the user chose. The open descriptor, or -1 with errno set.
    int Create(const std::string& pattern, const std::string& chosen);
    // The file's name while registered, else empty.
    std::string Path() const;
    // Forgets the file: call once it has been renamed or removed.
    void Release();

private:
    LiveSlot* m_slot = nullptr;
};

// The file the user chose when `path` is a live temporary file, else `path`.
std::string ChosenPath(const std::string& path);
// `text` with the name of every live temporary file in it replaced by its chosen file.
std::string WithChosenPaths(std::string text);

}  // namespace raster
