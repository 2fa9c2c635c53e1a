// The child that reads a product's structure before the program does: how its end is
// told apart.
#include "importers/oceancolour/ChildProbe.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(ChildProbe, TellsASurvivingChildFromOneThatDies) {
    struct Case {
        const char* what;
        std::function<void()> work;
        bool survives;
    } cases[] = {
        {"returns", [] {}, true},
        {"crashes", [] { ::raise(SIGSEGV); }, false},
        {"aborts", [] { ::abort(); }, false},
        {"ends with an error", [] { ::_exit(3); }, false},
        {"hangs", [] { std::this_thread::sleep_for(60s); }, false},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(oceancolour::SurvivesInChild(c.work, 300ms), c.survives) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.what;
    }
}

}  // namespace
