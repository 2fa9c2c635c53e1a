#include "ChildProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

// Present only when the program runs under a memory checker, which reports a crash
// through this callback.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace oceancolour {

namespace {

using Clock = std::chrono::steady_clock;

// The longest subject the child takes (a path).
constexpr std::uint32_t kMaxSubject = 1 << 16;
// What the child sends when it has the question, before it starts on it: a child that
// ends before it is no answer about the subject.
constexpr char kTaken = 'T';

bool SendAll(int socket, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(socket, at, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        at += sent;
        size -= std::size_t(sent);
    }
    return true;
}

bool ReceiveAll(int socket, void* data, std::size_t size) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(socket, at, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

// Waits until the socket has something to read (or has ended) before `end`.
bool Readable(int socket, Clock::time_point end) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd wait{socket, POLLIN, 0};
        const int ready = ::poll(&wait, 1, int(std::min<long long>(left, 1000)));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

[[noreturn]] void Serve(int socket, pid_t parent, const CChildProbe::Work& work) {
    // The child's fate is the whole answer: a crash ends it at once, and nothing it
    // prints, nor any checker's report of its crash, reaches the user.
    const int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
        ::dup2(quiet, STDOUT_FILENO);
        ::dup2(quiet, STDERR_FILENO);
    }
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(sig, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    for (;;) {
        // Waits for the next question; the parent's end closing (the parent ended or
        // retired it) ends it.
        std::uint32_t length = 0;
        if (!ReceiveAll(socket, &length, sizeof length) || length > kMaxSubject) ::_exit(0);
        std::string subject(length, '\0');
        if (!ReceiveAll(socket, subject.data(), length) || !SendAll(socket, &kTaken, 1)) ::_exit(0);
        const std::int32_t answer = work(subject);
        if (!SendAll(socket, &answer, sizeof answer)) ::_exit(0);
    }
}

}  // namespace

CChildProbe::CChildProbe(Work work, std::chrono::milliseconds limit, int answersPerChild)
    : m_work(std::move(work)), m_limit(limit), m_answersPerChild(std::max(1, answersPerChild)) {}

CChildProbe::~CChildProbe() { End(true); }

bool CChildProbe::Start() {
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (child == 0) {
        // Its own copy of the parent's end would keep the parent's end from ever
        // reading as closed here.
        ::close(ends[0]);
        Serve(ends[1], parent, m_work);
    }
    ::close(ends[1]);
    m_owner = parent;
    m_child = child;
    m_socket = ends[0];
    m_answered = 0;
    return true;
}

void CChildProbe::End(bool kill) {
    if (m_child < 0) return;
    // A copy of this object in some other child process leaves the child alone.
    if (m_owner == ::getpid()) {
        ::close(m_socket);
        if (kill) ::kill(m_child, SIGKILL);
        int status = 0;
        while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_child = -1;
    m_socket = -1;
}

std::optional<int> CChildProbe::Ask(const std::string& subject) {
    std::lock_guard<std::mutex> lock(m_asking);
    if (m_child >= 0 && m_owner != ::getpid()) End(false);
    if (subject.size() > kMaxSubject) return 0;
    const Clock::time_point end = Clock::now() + m_limit;
    const std::uint32_t length = std::uint32_t(subject.size());
    // A child that ended while idle (killed from outside) is replaced once: it has not
    // seen the question.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_child < 0 && !Start()) return 0;
        char taken = 0;
        if (!SendAll(m_socket, &length, sizeof length) || !SendAll(m_socket, subject.data(), subject.size()) ||
            !Readable(m_socket, end) || !ReceiveAll(m_socket, &taken, 1) || taken != kTaken) {
            End(true);
            continue;
        }
        std::int32_t answer = 0;
        if (!Readable(m_socket, end) || !ReceiveAll(m_socket, &answer, sizeof answer)) {
            End(true);  // died of it, or still at it
            return std::nullopt;
        }
        // A child whose work went wrong may keep what it met (the HDF library keeps
        // part of a file it refuses, under the file's name): it answers no more.
        if (answer != 0 || ++m_answered >= m_answersPerChild) End(true);
        return answer;
    }
    return 0;
}

}  // namespace oceancolour
