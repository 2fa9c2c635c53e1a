#pragma once
// Runs a piece of work in a child process first, to learn whether it survives. The
// HDF4 library trusts the structure of the files it opens: a damaged product can
// crash it or make it loop. Reading a product's structure once in a child shows
// whether the library can read it, before the program itself does.
#include <chrono>
#include <functional>
#include <optional>

namespace oceancolour {

// True when `work`, run in a child process, returns within the limit; false when the
// child dies of a signal, ends with a failure of its own (a crash handler's) or is
// still running at the limit (it is then killed). True when no child can be started
// or its end cannot be learnt.
bool SurvivesInChild(const std::function<void()>& work, std::chrono::milliseconds limit);

// The same, telling the child's own answer: the exit code `work` returns, or nothing
// when the child dies or hangs. 0 when no child can be started.
std::optional<int> ExitCodeInChild(const std::function<int()>& work, std::chrono::milliseconds limit);

}  // namespace oceancolour
