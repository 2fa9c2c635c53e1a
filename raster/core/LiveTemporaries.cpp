#include "LiveTemporaries.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <mutex>

namespace raster {

// One name in a list that only grows: a signal handler may walk it at any moment, so
// slots are reused, never freed, and a handler reads nothing but `live`, `owner` and
// `path`.
struct LiveSlot {
    std::atomic<bool> live{false};
    pid_t owner = 0;  // a forked child that did not exec leaves its parent's files alone
    char path[PATH_MAX] = {};
    std::string chosen;
    LiveSlot* next = nullptr;
};

namespace {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<LiveSlot*>::is_always_lock_free,
              "the signal handler reads these");

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT};
constexpr std::size_t kSignalCount = std::size(kEndingSignals);

std::atomic<LiveSlot*> g_slots{nullptr};
std::mutex g_mutex;  // claims, releases and look-ups; never taken by the handler
struct sigaction g_before[kSignalCount];

std::size_t indexOf(int sig) {
    std::size_t i = 0;
    while (i + 1 < kSignalCount && kEndingSignals[i] != sig) ++i;
    return i;
}

// Async-signal-safe calls only.
void onEndingSignal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    const pid_t self = ::getpid();
    for (LiveSlot* s = g_slots.load(); s; s = s->next)
        if (s->live.load() && s->owner == self) ::unlink(s->path);
    const struct sigaction& before = g_before[indexOf(sig)];
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
        if (before.sa_flags & SA_SIGINFO)
            before.sa_sigaction(sig, info, context);
        else
            before.sa_handler(sig);
        errno = saved;
        return;
    }
    // Ends the process by the signal itself, so its exit status says so: the signal
    // is blocked here and arrives as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    ::raise(sig);
    errno = saved;
}

bool isOurs(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == onEndingSignal;
}

// Checked with every new file, so that a handler a program installs later is chained
// as well. Holds g_mutex.
void installHandlers() {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 || isOurs(current)) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        g_before[i] = current;
        struct sigaction mine {};
        mine.sa_sigaction = onEndingSignal;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&mine.sa_mask);
        for (int other : kEndingSignals) sigaddset(&mine.sa_mask, other);
        ::sigaction(kEndingSignals[i], &mine, nullptr);
    }
}

// A slot not in use, or a new one at the head of the list. Holds g_mutex.
LiveSlot* freeSlot() {
    for (LiveSlot* s = g_slots.load(); s; s = s->next)
        if (!s->live.load()) return s;
    auto* slot = new LiveSlot;
    slot->next = g_slots.load();
    g_slots.store(slot);
    return slot;
}

bool namesLiveFile(const LiveSlot& slot) { return slot.live.load() && slot.owner == ::getpid(); }

}  // namespace

int LiveTemporary::Create(const std::string& pattern, const std::string& chosen) {
    Release();
    if (pattern.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::lock_guard lock(g_mutex);
    installHandlers();
    LiveSlot* slot = freeSlot();
    std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
    slot->owner = ::getpid();
    slot->chosen = chosen;
    // Registered before the file exists: a signal from here on finds its name.
    slot->live.store(true);
    const int fd = ::mkstemp(slot->path);
    if (fd < 0) {
        const int error = errno;
        slot->live.store(false);
        errno = error;
        return -1;
    }
    m_slot = slot;
    return fd;
}

std::string LiveTemporary::Path() const {
    std::lock_guard lock(g_mutex);
    return m_slot ? std::string(m_slot->path) : std::string();
}

void LiveTemporary::Release() {
    if (!m_slot) return;
    std::lock_guard lock(g_mutex);
    m_slot->live.store(false);
    m_slot->chosen.clear();
    m_slot = nullptr;
}

std::string ChosenPath(const std::string& path) {
    std::lock_guard lock(g_mutex);
    for (const LiveSlot* s = g_slots.load(); s; s = s->next)
        if (namesLiveFile(*s) && path == s->path) return s->chosen;
    return path;
}

std::string WithChosenPaths(std::string text) {
    std::lock_guard lock(g_mutex);
    for (const LiveSlot* s = g_slots.load(); s; s = s->next) {
        if (!namesLiveFile(*s)) continue;
        const std::string temporary = s->path;
        for (std::size_t at = text.find(temporary); at != std::string::npos;
             at = text.find(temporary, at + s->chosen.size()))
            text.replace(at, temporary.size(), s->chosen);
    }
    return text;
}

}  // namespace raster
