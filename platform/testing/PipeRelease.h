#pragma once
// Named pipes in reader tests: a reader that opens one for reading without care waits
// for a writer for ever. Should it wait, a writer comes along after about a second and
// lets it go on, so the test fails instead of hanging. The writer's open succeeds only
// while a reader holds the pipe open, which a reader that refused at once no longer
// does: no bound on the time taken, which the machine's load would break.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace sky::testing {

class PipeRelease {
public:
    explicit PipeRelease(std::string path);
    ~PipeRelease();
    // A reader was still waiting in open() when the writer came.
    bool Released() const { return m_released; }
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;

private:
    void Run();
    std::string m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

// Makes a named pipe at `path` (false when it cannot).
bool MakePipe(const std::string& path);
// Runs `call` on the pipe at `path`: true when it waited in open() for a writer.
bool WaitedOnPipe(const std::string& path, const std::function<void()>& call);

}  // namespace sky::testing
