/*
 * Gathers operating-system services: free disk space, file sizes, finding and starting helper
 * programs, ending the process, the executable's folder, profile settings through QSettings, and
 * environment variables. A program is looked up under its lower-cased name without ".exe", first
 * in a given folder and, if allowed, on PATH. startProgram starts it watched when an event loop
 * runs, and shows a message box when it is missing, cannot be spawned or ends early. startWatched
 * and NoteStarted work as a pair: the starter passes the child a pipe as descriptor 3, named by an
 * environment variable, and the child calls NoteStarted once it is up.
 */
#include "System.h"

#include "Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>

#include <fcntl.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <system_error>

extern char** environ;

namespace platform {

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty path means the current folder. A relative one is made absolute first, so the walk
    // up ends at the root.
    fs::path p = path.empty() ? fs::current_path(ec) : fs::absolute(fs::path(path), ec);
    if (ec) return std::nullopt;
    // Walk up to the nearest folder that exists: the output file usually does not yet.
    while (!p.empty()) {
        struct statvfs st {};
        if (fs::exists(p, ec) && ::statvfs(p.c_str(), &st) == 0)
            return static_cast<std::uint64_t>(st.f_bfree) * static_cast<std::uint64_t>(st.f_frsize);
        // The root is its own parent, which ends the walk.
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return std::nullopt;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::nullopt;
    return static_cast<std::uint64_t>(size);
}

bool startDetached(const std::string& program, const std::vector<std::string>& args,
                   const std::string& workingDir) {
    if (program.empty()) return false;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(list);
    if (!workingDir.empty()) process.setWorkingDirectory(QString::fromStdString(workingDir));
    return process.startDetached();
}

namespace {
std::string& executableDirOverride() {
    static std::string folder;
    return folder;
}

std::function<void(int)>& exitHandler() {
    static std::function<void(int)> handler;
    return handler;
}

// A bare name only: anything containing '/' is never searched for.
bool isProgramName(const std::string& name) { return !name.empty() && name.find('/') == std::string::npos; }

std::optional<std::string> executableIn(const std::string& folder, const std::string& name) {
    if (folder.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(folder) / name, ec);
    // The path must be a regular file that the process may execute. It is returned absolute and
    // lexically normalised.
    if (ec || !std::filesystem::is_regular_file(p, ec) || ::access(p.c_str(), X_OK) != 0) return std::nullopt;
    return p.lexically_normal().string();
}

std::optional<std::string> lookUp(const std::string& file, const std::string& folder, ProgramSearch search) {
    if (!isProgramName(file)) return std::nullopt;
    if (auto inFolder = executableIn(folder, file)) return inFolder;
    if (search == ProgramSearch::FolderOnly) return std::nullopt;
    // PATH is searched only when the folder gave nothing and the caller allows it.
    QString onPath = QStandardPaths::findExecutable(QString::fromStdString(file));
    if (onPath.isEmpty()) return std::nullopt;
    return onPath.toStdString();
}

std::string trimmed(const std::string& name) {
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

bool endsWithExe(const std::string& name) {
    return name.size() >= 4 &&
           QString::fromStdString(name.substr(name.size() - 4)).compare(".exe", Qt::CaseInsensitive) == 0;
}
}  // namespace

void overrideExecutableDir(const std::string& folder) { executableDirOverride() = folder; }

std::optional<std::string> findSiblingProgram(const std::string& name) {
    return lookUp(name, executableDir(), ProgramSearch::FolderOnly);
}

std::optional<std::string> findProgram(const std::string& name) {
    return lookUp(name, executableDir(), ProgramSearch::FolderThenPath);
}

std::string programTitle(const std::string& name) {
    std::string title = trimmed(name);
    // For " Mosaic.EXE " the title is "Mosaic" and programFileName gives "mosaic". The suffix test
    // ignores case.
    if (endsWithExe(title)) title.resize(title.size() - 4);
    return title;
}

std::string programFileName(const std::string& name) {
    return QString::fromStdString(programTitle(name)).toLower().toStdString();
}

std::optional<std::string> locateProgram(const std::string& name, const std::string& folder,
                                         ProgramSearch search) {
    return lookUp(programFileName(name), folder, search);
}

namespace {

// Programs whose watch ended while they still ran: reaped when they end, so that none
// lingers as a zombie while the caller runs on.
void reapLater(pid_t pid) {
    // Shared by every call. The timer is created once, owned by the application object. Every 2
    // seconds it drops each pid for which waitpid returns non-zero (ended or unknown) and keeps
    // those still running (0).
    static std::vector<pid_t> running;
    static QTimer* reaper = nullptr;
    running.push_back(pid);
    if (reaper) return;
    reaper = new QTimer(QCoreApplication::instance());
    QObject::connect(reaper, &QTimer::timeout, [] {
        std::erase_if(running, [](pid_t p) { return ::waitpid(p, nullptr, WNOHANG) != 0; });
    });
    reaper->start(2000);
}

std::string firstLinesOf(int fd) {
    constexpr std::size_t kMostBytes = 4096;
    constexpr int kMostLines = 8;
    std::string text(kMostBytes, '\0');
    // pread reads from offset 0 without moving the file offset the child shares and may still
    // write at. At most 4096 bytes and 8 lines are kept, with trailing newlines cut.
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? std::size_t(got) : 0);
    std::istringstream in(text);
    std::string lines;
    int count = 0;
    for (std::string line; count < kMostLines && std::getline(in, line); ++count) lines += line + "\n";
    while (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

}  // namespace

std::string describe(const EarlyFailure& failure) {
    // For example, "tool ended at once with exit status 2, printing nothing". A signal end gives
    // the signal number and name, and any output adds its first lines after a colon.
    std::string text = failure.program + " ended at once with ";
    if (failure.signal)
        text += "signal " + std::to_string(failure.signal) + " (" + strsignal(failure.signal) + ")";
    else
        text += "exit status " + std::to_string(failure.exitStatus);
    text += failure.firstLines.empty() ? std::string(", printing nothing") : ":\n" + failure.firstLines;
    return text;
}

namespace {

// The variable that names the descriptor a started program writes to when it is up.
constexpr const char* kStartNote = "VANTOREL_START_NOTE";
// The descriptor it has in the started program.
constexpr int kStartNoteFd = 3;

// The caller's environment with the start note's descriptor named.
std::vector<std::string> EnvironmentWithNote() {
    std::vector<std::string> env;
    // Drops an inherited entry of the same variable, matching only the name followed by '=', so
    // the child sees exactly one entry, naming descriptor 3.
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kStartNote, std::strlen(kStartNote)) != 0 || (*e)[std::strlen(kStartNote)] != '=')
            env.emplace_back(*e);
    env.push_back(std::string(kStartNote) + "=" + std::to_string(kStartNoteFd));
    return env;
}

}  // namespace

void NoteStarted() {
    const char* fd = std::getenv(kStartNote);
    if (!fd) return;
    // Runs in the started program. The variable is removed so that programs it starts do not
    // inherit it. A descriptor of 2 or less is refused, so no standard stream is written to.
    // Otherwise one byte marks the program as up.
    const int note = std::atoi(fd);
    ::unsetenv(kStartNote);
    if (note <= STDERR_FILENO) return;
    const char up = 1;
    [[maybe_unused]] const ssize_t written = ::write(note, &up, 1);
    ::close(note);
}

bool startWatched(const std::string& program, const std::vector<std::string>& args,
                  std::function<void(const EarlyFailure&)> failed, int watchMs) {
    // Cleared so that a false return for an empty program leaves errno at 0, and the caller adds
    // no reason.
    errno = 0;
    if (program.empty()) return false;
    // The output goes to a file without a name: it stays readable here, is never left
    // behind, and the program keeps writing to it after the caller has ended.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantorel-start-XXXXXX").string();
    // O_CLOEXEC keeps this descriptor out of other programs this process starts. The dup2 actions
    // give the child its own standard output and error on the same file. Unlinking right away
    // leaves the file without a name.
    const int out = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (out < 0) return false;  // errno says why
    ::unlink(pattern.c_str());

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
    // The program says it is up by a byte down this pipe.
    int note[2] = {-1, -1};
    // The read end is non-blocking, so the timer's read never waits. If the pipe cannot be made,
    // the child gets the plain environment and can be judged only by how it ends.
    if (::pipe2(note, O_CLOEXEC | O_NONBLOCK) == 0) posix_spawn_file_actions_adddup2(&actions, note[1], kStartNoteFd);
    std::vector<std::string> env = EnvironmentWithNote();
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Its own session, as a detached start: a hang-up of the caller's terminal or its end
    // does not reach it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                 note[0] >= 0 ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent keeps no write end, so a read gives end of file rather than a byte when the child
    // closes or ends without noting.
    if (note[1] >= 0) ::close(note[1]);
    if (rc != 0) {
        ::close(out);
        if (note[0] >= 0) ::close(note[0]);
        // posix_spawn returns its error number instead of setting errno. It is stored for the
        // caller's message.
        errno = rc;
        return false;
    }

    auto* timer = new QTimer(QCoreApplication::instance());
    auto elapsed = std::make_shared<int>(0);
    constexpr int kStepMs = 50;
    const int heard = note[0];
    auto up = std::make_shared<bool>(false);
    // Runs every 50 ms. It stops at the first of: the child ended, its byte arrived, or watchMs
    // passed (a watchMs of 3000 allows 60 ticks). A child still running at the stop is handed to
    // reapLater.
    QObject::connect(timer, &QTimer::timeout, [=] {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        char byte = 0;
        if (heard >= 0 && !*up && ::read(heard, &byte, 1) == 1) *up = true;
        *elapsed += kStepMs;
        if (ended == 0 && *elapsed < watchMs && !*up) return;
        timer->stop();
        timer->deleteLater();
        if (heard >= 0) ::close(heard);
        if (ended == 0) reapLater(pid);
        // Only an end seen before the note counts, and only when it is a signal or a non-zero
        // status. An exit status of 0, a note, or time running out stays silent.
        const bool failure = !*up && ended == pid &&
                             (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
        if (failure && failed) {
            EarlyFailure f;
            f.program = program;
            if (WIFSIGNALED(status)) f.signal = WTERMSIG(status);
            else f.exitStatus = WEXITSTATUS(status);
            f.firstLines = firstLinesOf(out);
            ::close(out);
            failed(f);
            return;
        }
        ::close(out);
    });
    timer->start(kStepMs);
    return true;
}

bool startProgram(const std::string& name, const std::string& folder, ProgramSearch search,
                  const std::vector<std::string>& args) {
    const auto program = locateProgram(name, folder, search);
    if (!program) {
        AfxMessageBox(programTitle(name) + " is not installed");
        return false;
    }
    const std::string refused = programTitle(name) + " could not be started";
    // Without an event loop nobody could hear of an early end: a plain detached start.
    const bool started =
        QCoreApplication::instance()
            ? startWatched(*program, args,
                           [refused](const EarlyFailure& f) { AfxMessageBox(refused, MB_ICONSTOP, describe(f)); })
            : startDetached(*program, args);
    if (!started) {
        // Read at once, before a message box can change it. For a watched start it holds the spawn
        // error or the temporary file's failure.
        const int reason = errno;
        AfxMessageBox(refused, MB_OK, *program + (reason ? std::string(": ") + std::strerror(reason) : std::string()));
        return false;
    }
    return true;
}

void setExitHandler(std::function<void(int)> handler) { exitHandler() = std::move(handler); }

void exitProgram(int code) {
    if (exitHandler()) {
        exitHandler()(code);
        return;
    }
    // The callers expect nothing after this call to run, also inside a modal
    // dialog's loop, so the process ends here rather than at the event loop's end.
    std::fflush(nullptr);
    std::exit(code);
}

std::string executableDir() {
    // The order is: an override, then the Qt application's folder, then /proc/self/exe, and "."
    // when that link cannot be read.
    if (!executableDirOverride().empty()) return executableDirOverride();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return ".";
    return exe.parent_path().string();
}

Profile::Profile(const std::string& application) : m_application(application) {}

static QString settingsKey(const std::string& section, const std::string& key) {
    return QString::fromStdString(section + "/" + key);
}

std::string Profile::getString(const std::string& section, const std::string& key,
                               const std::string& fallback) const {
    // Each call opens its own QSettings under a fixed organisation name and the application name,
    // with keys of the form "section/key". The fallback is returned when the key is absent.
    QSettings s("VANTOREL", QString::fromStdString(m_application));
    return s.value(settingsKey(section, key), QString::fromStdString(fallback)).toString().toStdString();
}

int Profile::getInt(const std::string& section, const std::string& key, int fallback) const {
    QSettings s("VANTOREL", QString::fromStdString(m_application));
    // A stored value that does not convert to an int reads as 0, not as the fallback.
    return s.value(settingsKey(section, key), fallback).toInt();
}

void Profile::setString(const std::string& section, const std::string& key, const std::string& value) {
    QSettings s("VANTOREL", QString::fromStdString(m_application));
    s.setValue(settingsKey(section, key), QString::fromStdString(value));
}

void Profile::setInt(const std::string& section, const std::string& key, int value) {
    QSettings s("VANTOREL", QString::fromStdString(m_application));
    s.setValue(settingsKey(section, key), value);
}

std::string Profile::folder() const {
    const QSettings s("VANTOREL", QString::fromStdString(m_application));
    const std::filesystem::path dir = std::filesystem::path(s.fileName().toStdString()).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The settings file's folder, created if missing. If it is not a writable folder, the
    // temporary folder is used instead, or "/tmp" when even that cannot be found.
    if (!dir.empty() && std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0) return dir.string();
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : temp.string();
}

std::optional<std::string> environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // An unset variable and one set to the empty string both give nothing.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

}  // namespace platform
