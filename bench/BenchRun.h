#pragma once
// Runs one step of a benchmark in a child process, so that its time and its peak
// memory (getrusage of that child alone) are its own: the suite's operations as
// functions, the peer tools (gdal_translate, cp) as commands. What a child writes on
// standard error is kept and passed on once it ends, so that a step that fails can be
// printed with its reason.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0.0;
    double peakMb = 0.0;  // largest resident set of the child
    bool ok = false;
    std::string why;  // when not ok: the last line the child wrote on standard error, or how it ended
};

// The child's standard error, in an unlinked file; null when none can be made (the
// child then writes where the parent does).
inline std::FILE* ErrorsFile() { return std::tmpfile(); }

inline void SendErrorsTo(std::FILE* errors) {
    if (errors) ::dup2(::fileno(errors), STDERR_FILENO);
}

// Passes what the child wrote on to the parent's standard error and returns its last
// line that is not empty.
inline std::string PassOn(std::FILE* errors) {
    if (!errors) return {};
    std::string text;
    std::rewind(errors);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, errors)) > 0;) text.append(chunk, got);
    std::fclose(errors);
    std::fwrite(text.data(), 1, text.size(), stderr);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const std::size_t last = text.find_last_of('\n');
    return last == std::string::npos ? text : text.substr(last + 1);
}

inline Run Wait(pid_t pid, std::chrono::steady_clock::time_point start, std::FILE* errors) {
    const int forkError = errno;
    Run run;
    int status = 0;
    rusage usage{};
    const bool waited = pid > 0 && ::wait4(pid, &status, 0, &usage) == pid;
    if (waited) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peakMb = double(usage.ru_maxrss) / 1024.0;  // Linux counts kilobytes
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string said = PassOn(errors);
    if (run.ok) return run;
    if (pid <= 0) run.why = std::string("no process: ") + std::strerror(forkError);
    else if (!waited) run.why = "lost the process";
    else if (WIFSIGNALED(status)) run.why = "ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    else if (!said.empty()) run.why = said;
    else run.why = "exit status " + std::to_string(WEXITSTATUS(status));
    return run;
}

// Dirty pages of the step before are written out first, so no step pays for another.
inline Run InChild(const std::function<bool()>& step) {
    std::fflush(nullptr);  // else the child writes out the parent's buffered lines again
    ::sync();
    std::FILE* errors = ErrorsFile();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        SendErrorsTo(errors);
        const bool ok = step();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    return Wait(pid, start, errors);
}

inline Run Command(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    ::sync();
    std::FILE* errors = ErrorsFile();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        SendErrorsTo(errors);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        ::execvp(args[0], args.data());
        std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
        ::_exit(127);
    }
    return Wait(pid, start, errors);
}

inline void Report(const char* what, double megabytes, const Run& run) {
    if (!run.ok) {
        std::printf("  %-36s failed: %s\n", what, run.why.c_str());
        return;
    }
    std::printf("  %-36s %8.1f MB/s  %7.2f s  peak %7.1f MB\n", what, megabytes / run.seconds, run.seconds, run.peakMb);
}

}  // namespace bench
