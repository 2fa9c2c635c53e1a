#include "ChildProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

// Present only when the program runs under a memory checker, which reports a crash
// through this callback.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace oceancolour {

std::optional<int> ExitCodeInChild(const std::function<int()>& work, std::chrono::milliseconds limit) {
    // The child holds the write end of a pipe until it ends: the parent wakes the
    // moment it does, instead of polling for its end.
    int ended[2] = {-1, -1};
    if (::pipe2(ended, O_CLOEXEC) != 0) return 0;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ended[0]);
        ::close(ended[1]);
        return 0;
    }
    if (child == 0) {
        ::close(ended[0]);
        // The child's fate is the whole answer: a crash ends it at once, and nothing it
        // prints, nor any checker's report of its crash, reaches the user.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
        ::_exit(work());
    }
    ::close(ended[1]);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        pollfd wait{ended[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) break;  // the pipe's end: the child is gone (or closed it itself)
    }
    ::close(ended[0]);
    int status = 0;
    // Ended, or about to: wait for it within what is left of the limit.
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        // Children reaped behind our back (SIGCHLD ignored) leave nothing to learn.
        if (done < 0 && errno != EINTR) return errno == ECHILD ? std::optional<int>(0) : std::nullopt;
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return std::nullopt;
}

bool SurvivesInChild(const std::function<void()>& work, std::chrono::milliseconds limit) {
    return ExitCodeInChild(
               [&] {
                   work();
                   return 0;
               },
               limit) == 0;
}

}  // namespace oceancolour
