#pragma once
// Profile settings, program starts and disk queries: the operating-system services
// the suite uses, in their Linux form.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Free bytes of the file system that holds the path. The path may name a file that
// does not exist yet: its nearest existing parent folder is asked. Nothing when no
// folder of the path can be queried.
std::optional<std::uint64_t> freeDiskSpace(const std::string& path);

// Size of a file in bytes, or nothing when it cannot be read.
std::optional<std::uint64_t> fileSize(const std::string& path);

// Starts a program without waiting for it and without a shell; arguments are passed
// as they are. False when it could not be started.
bool startDetached(const std::string& program, const std::vector<std::string>& args = {},
                   const std::string& workingDir = {});

// Path of the running executable's folder (the program's own folder).
std::string executableDir();
// Makes executableDir() answer this folder instead (tests; a program started from
// elsewhere); an empty path restores the real one.
void overrideExecutableDir(const std::string& folder);

// Programs of the suite start each other by their bare names ("alignor",
// "dadovided"). Absolute path of the regular, executable file `name` in the
// program's own folder, else the one PATH finds; nothing when neither has it. A
// name that is empty or holds a '/' finds nothing.
std::optional<std::string> findProgram(const std::string& name);
// The same, in the program's own folder only.
std::optional<std::string> findSiblingProgram(const std::string& name);

// The places that start programs of the suite and of its family name them by their
// Windows file names ("Skyloom.exe", "Tidemill"). Here the file is named in lower case
// without ".exe" ("skyloom", "tidemill"); messages name the program by its title, the
// name without ".exe" ("Skyloom"). Blanks around the name are dropped.
std::string programFileName(const std::string& name);
std::string programTitle(const std::string& name);

// Where a program is looked for: in one folder only, or there first and then on PATH.
enum class ProgramSearch { FolderOnly, FolderThenPath };

// Absolute path of the regular, executable file programFileName(name) in `folder`,
// else (FolderThenPath) the one PATH finds; nothing when neither has it.
std::optional<std::string> locateProgram(const std::string& name, const std::string& folder,
                                         ProgramSearch search);

// Finds the program as locateProgram does and starts it without waiting and without
// a shell, with the arguments as they are. When it is not found the user reads
// "<title> is not installed", when it does not start "<title> could not be started";
// false then. While an event loop runs, the program is watched for its first seconds
// (startWatched): when it ends in them with a failure, the user reads "<title> could
// not be started" with its exit status and the first lines it printed beneath.
bool startProgram(const std::string& name, const std::string& folder, ProgramSearch search,
                  const std::vector<std::string>& args = {});

// How a program ended that failed at once: a non-zero exit status or a signal, and the
// first lines of what it printed (standard output and error together).
struct EarlyFailure {
    std::string program;
    int exitStatus = 0;  // when it exited
    int signal = 0;      // when a signal ended it
    std::string firstLines;
};
// "exit status 127" or "ended by signal 6 (Aborted)", then the first lines printed.
std::string describe(const EarlyFailure& failure);

// How long a started program is watched for a failure at once.
inline constexpr int kStartWatchMs = 3000;

// Starts a program as startDetached does (its own session; it outlives the caller),
// with its output in an unnamed temporary file. For `watchMs` the caller's event loop
// checks on it: when it ends in that time with a failure before it said it is up
// (NoteStarted), `failed` is called; a program whose window came up and whose user
// ended it at once (Chromix's Exit ends with status 1) was started. False when it
// could not be started at all.
bool startWatched(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(const EarlyFailure&)> failed, int watchMs = kStartWatchMs);

// Tells the program that started this one through startWatched that it is up (its
// first window shows); once, and nothing when no such program asked.
void NoteStarted();

// Ends the program with an exit code, as the small tools do after a fatal input
// error ("... Exiting"). By default the process ends here. Tests install a handler
// that records the code instead; exitProgram then returns, so callers return right
// after calling it. A null handler restores the default.
void exitProgram(int code);
void setExitHandler(std::function<void(int)> handler);

// The application profile (in place of the registry). Organisation "VANTOREL".
class Profile {
public:
    explicit Profile(const std::string& application);
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback = {}) const;
    int getInt(const std::string& section, const std::string& key, int fallback = 0) const;
    void setString(const std::string& section, const std::string& key, const std::string& value);
    void setInt(const std::string& section, const std::string& key, int value);
    // The user's own writable folder beside the profile, made when missing: the place
    // for working files (never the program's folder, which the user may not write).
    // The system's temporary folder when it cannot be made or written.
    std::string folder() const;

private:
    std::string m_application;
};

// Value of an environment variable, or nothing when unset or empty.
std::optional<std::string> environment(const std::string& name);

}  // namespace platform
