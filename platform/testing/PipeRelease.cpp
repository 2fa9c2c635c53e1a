/*
 * A thread that, after about a second, opens a named pipe for writing without blocking. It records
 * whether a reader was waiting, and the destructor stops and joins it.
 */
#include "PipeRelease.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sky::testing {

PipeRelease::PipeRelease(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}

PipeRelease::~PipeRelease() {
    m_done = true;
    m_thread.join();
}

void PipeRelease::Run() {
    for (int i = 0; i < 40 && !m_done; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The first twenty 50 ms rounds only wait; the last twenty try the open.
        if (i < 20) continue;
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);  // only while a reader waits
        if (fd >= 0) {
            m_released = true;
            ::close(fd);
        }
    }
}

bool MakePipe(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool WaitedOnPipe(const std::string& path, const std::function<void()>& call) {
    PipeRelease release(path);
    call();
    return release.Released();
}

}  // namespace sky::testing
