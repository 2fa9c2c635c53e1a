#pragma once
// Runs one step of a benchmark in a child process, so that its time and its peak
// memory (getrusage of that child alone) are its own: the suite's operations as
// functions, the peer tools (gdal_translate, cp) as commands.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct Run {
    double seconds = 0.0;
    double peakMb = 0.0;  // largest resident set of the child
    bool ok = false;
};

inline Run Wait(pid_t pid, std::chrono::steady_clock::time_point start) {
    Run run;
    int status = 0;
    rusage usage{};
    if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
        run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        run.peakMb = double(usage.ru_maxrss) / 1024.0;  // Linux counts kilobytes
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// Dirty pages of the step before are written out first, so no step pays for another.
inline Run InChild(const std::function<bool()>& step) {
    std::fflush(nullptr);  // else the child prints what the parent has not yet written
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = step();
        std::fflush(nullptr);
        ::_exit(ok ? 0 : 1);
    }
    return Wait(pid, start);
}

inline Run Command(const std::vector<std::string>& argv) {
    std::fflush(nullptr);
    ::sync();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    return Wait(pid, start);
}

inline void Report(const char* what, double megabytes, const Run& run) {
    if (!run.ok) {
        std::printf("  %-36s failed (or not installed)\n", what);
        return;
    }
    std::printf("  %-36s %8.1f MB/s  %7.2f s  peak %7.1f MB\n", what, megabytes / run.seconds, run.seconds, run.peakMb);
}

}  // namespace bench
