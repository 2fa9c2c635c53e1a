#pragma once
// A progress that cuts a file to `bytes` at its first step, as another program might
// while a run reads it.
#include "platform/core/Progress.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace sky::testing {

struct CuttingProgress : platform::NullProgress {
    std::string path;
    std::uintmax_t bytes = 0;
    int StepIt() override {
        if (!path.empty()) std::filesystem::resize_file(path, bytes);
        path.clear();
        return NullProgress::StepIt();
    }
};

}  // namespace sky::testing
