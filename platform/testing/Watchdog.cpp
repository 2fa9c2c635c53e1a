/*
 * Starts a thread at construction that waits up to the limit for the destructor's signal; on
 * timeout it prints the step's name and ends the process with status 3, without running
 * destructors.
 */
#include "Watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace sky::testing {

Watchdog::Watchdog(std::string what, std::chrono::seconds limit)
    : m_thread([this, what = std::move(what), limit] {
          std::unique_lock lock(m_mutex);
          if (m_done.wait_for(lock, limit, [this] { return m_finished; })) return;
          std::fprintf(stderr, "FAILED: %s did not finish within %lld s\n", what.c_str(),
                       static_cast<long long>(limit.count()));
          std::fflush(stderr);
          std::_Exit(3);
      }) {}

Watchdog::~Watchdog() {
    {
        // The flag is set under the mutex, so the predicate sees it whether or not the thread had
        // begun waiting.
        std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
}

}  // namespace sky::testing
