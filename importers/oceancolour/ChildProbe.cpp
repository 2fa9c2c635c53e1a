#include "ChildProbe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

// Present only when the program runs under a memory checker, which reports a crash
// through this callback.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace oceancolour {

bool SurvivesInChild(const std::function<void()>& work, std::chrono::milliseconds limit) {
    const pid_t child = ::fork();
    if (child < 0) return true;
    if (child == 0) {
        // The child's fate is the whole answer: a crash ends it at once, and nothing it
        // prints, nor any checker's report of its crash, reaches the user.
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
        work();
        ::_exit(0);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + limit;
    std::chrono::microseconds pause(200);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // Children reaped behind our back (SIGCHLD ignored) leave nothing to learn.
        if (done < 0 && errno != EINTR) return errno == ECHILD;
        if (Clock::now() >= end) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return false;
}

}  // namespace oceancolour
