#pragma once
// Before a tool writes: an output that names one of the run's inputs is refused, and
// an existing output is replaced only after the user has said so, once.
#include <string>
#include <vector>

namespace tools {

// The outputs the user has agreed to replace. One picked with a save dialog was asked
// about there; one typed into its field, or a report named after the input, is asked
// about when the run starts.
class COutputConsent {
public:
    void Agree(const std::string& path);
    // After a run that may have written: the next run asks again.
    void Forget() { m_agreed.clear(); }
    // Before anything is written: false, told, when an output is one of the inputs
    // (compared as files on disk) or the user keeps an existing output.
    bool MayWrite(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs) const;

private:
    std::vector<std::string> m_agreed;
};

}  // namespace tools
