// The child that reads a product's structure before the program does: how its end is
// told apart, and when one child answers many questions.
#include "importers/oceancolour/ChildProbe.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using oceancolour::CChildProbe;

// The subject names what the child does with it.
int Work(const std::string& subject) {
    if (subject == "crash") ::raise(SIGSEGV);
    if (subject == "abort") ::abort();
    if (subject == "exit") ::_exit(3);
    if (subject == "hang") std::this_thread::sleep_for(60s);
    if (subject == "refuse") return 77;
    return 0;
}

TEST(ChildProbe, TellsAnAnswerFromAChildThatDies) {
    CChildProbe probe(Work, 300ms);
    const struct {
        const char* subject;
        std::optional<int> answer;
    } cases[] = {
        {"fine", 0}, {"refuse", 77}, {"crash", std::nullopt}, {"abort", std::nullopt},
        {"exit", std::nullopt}, {"hang", std::nullopt}, {"fine", 0},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(probe.Ask(c.subject), c.answer) << c.subject;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << c.subject;
    }
}

TEST(ChildProbe, OneChildAnswersUntilItsWorkGoesWrongOrItsShareIsDone) {
    CChildProbe probe(Work, 2000ms, 3);
    ASSERT_EQ(probe.Ask("fine"), 0);
    const pid_t first = probe.ChildId();
    ASSERT_GT(first, 0);
    EXPECT_NE(first, ::getpid());
    EXPECT_EQ(probe.Ask("fine"), 0);
    EXPECT_EQ(probe.ChildId(), first);
    EXPECT_EQ(probe.Ask("fine"), 0);  // its third answer: retired after it
    EXPECT_EQ(probe.ChildId(), -1);

    // A child whose work went wrong answers no more either.
    for (const char* subject : {"refuse", "crash"}) {
        ASSERT_EQ(probe.Ask("fine"), 0);
        const pid_t before = probe.ChildId();
        EXPECT_NE(before, first);
        EXPECT_NE(probe.Ask(subject), 0) << subject;
        EXPECT_EQ(probe.ChildId(), -1) << subject;
        EXPECT_EQ(probe.Ask("fine"), 0) << subject;
        EXPECT_NE(probe.ChildId(), before) << subject;
    }
}

TEST(ChildProbe, AChildGoneWhileIdleIsNoAnswerAboutTheNextSubject) {
    CChildProbe probe(Work, 2000ms);
    ASSERT_EQ(probe.Ask("fine"), 0);
    ::kill(probe.ChildId(), SIGKILL);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(probe.Ask("fine"), 0);
    EXPECT_EQ(probe.Ask("refuse"), 77);
}

TEST(ChildProbe, TheChildEndsWithItsOwner) {
    pid_t child = -1;
    {
        CChildProbe probe(Work, 2000ms);
        ASSERT_EQ(probe.Ask("fine"), 0);
        child = probe.ChildId();
        ASSERT_EQ(::kill(child, 0), 0);
    }
    EXPECT_NE(::kill(child, 0), 0);  // ended and reaped: no zombie left behind
}

}  // namespace
