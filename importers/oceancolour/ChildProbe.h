#pragma once
// Runs a piece of work in a child process first, to learn whether it survives. The
// HDF4 library trusts the structure of the files it opens: a damaged product can
// crash it or make it loop. Reading a product's structure once in a child shows
// whether the library can read it, before the program itself does.
//
// One child answers product after product: starting a process costs more than reading
// a product (every page of the program is mapped anew, and written to again after),
// so a child is started only for the first question and after one dies, hangs, answers
// other than 0 or has answered its share.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace oceancolour {

class CChildProbe {
public:
    // `work` runs in the child on each subject asked about; what it returns (0..255
    // by convention) is the answer.
    using Work = std::function<int(const std::string& subject)>;

    CChildProbe(Work work, std::chrono::milliseconds limit, int answersPerChild = 64);
    ~CChildProbe();
    CChildProbe(const CChildProbe&) = delete;
    CChildProbe& operator=(const CChildProbe&) = delete;

    // What `work` returned for `subject` in the child, or nothing when the child died
    // of it (a signal, an exit of its own, a memory checker's report) or was still at
    // it after the limit (it is then killed). 0 when no child can be started.
    std::optional<int> Ask(const std::string& subject);

    // The child answering now, -1 when none runs: for tests.
    pid_t ChildId() const { return m_child; }

private:
    bool Start();
    void End(bool kill);

    Work m_work;
    std::chrono::milliseconds m_limit;
    int m_answersPerChild;
    std::mutex m_asking;
    pid_t m_owner = -1;  // the process that started the child: its copies in other children leave it alone
    pid_t m_child = -1;
    int m_socket = -1;
    int m_answered = 0;
};

}  // namespace oceancolour
