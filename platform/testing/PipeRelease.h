#pragma once
// Named pipes in reader tests: a reader that opens one for reading without care waits
// for a writer for ever. Should it wait, a writer comes along after about a second and
// lets it go on, so the test fails on the time taken instead of hanging.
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
    PipeRelease(const PipeRelease&) = delete;
    PipeRelease& operator=(const PipeRelease&) = delete;

private:
    void Run();
    std::string m_path;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Makes a named pipe at `path` (false when it cannot) and times `call` on it.
bool MakePipe(const std::string& path);
std::chrono::milliseconds TimeWithPipeReleased(const std::string& path, const std::function<void()>& call);

// What a reader may take to refuse a pipe: far below the second after which the
// writer comes.
inline constexpr std::chrono::milliseconds kPipeRefusedWithin{900};

}  // namespace sky::testing
