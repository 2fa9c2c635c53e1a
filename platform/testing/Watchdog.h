#pragma once
// Ends the test program with a message when a step does not finish in time. A read
// that never returns blocks the very thread that would report a failure, so without
// this a hang would stop the whole run instead of failing one test.
//
//     sky::testing::Watchdog dog("listing /proc");
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sky::testing {

class Watchdog {
public:
    explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60));
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace sky::testing
