#pragma once
// How much memory a piece of code takes at its peak, for tests that hold a reader to
// what a file can cost.
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

namespace sky::testing {

// The most memory the process held at once while `run` ran, beyond what it held
// before: the kernel's high-water mark, reset first.
inline std::uint64_t PeakGrowthBytes(const std::function<void()>& run) {
    const auto status = [](const char* field) {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::string(field).size())) * 1024;
        return 0ull;
    };
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::uint64_t before = status("VmRSS:");
    run();
    const std::uint64_t peak = status("VmHWM:");
    return peak > before ? peak - before : 0;
}

}  // namespace sky::testing
