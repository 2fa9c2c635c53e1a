/*
 * Exercises the platform's program helpers. These cover finding a program beside the executable
 * and on PATH, turning Windows-style program names into file names and titles, and starting
 * programs with messages shown through a scripted UI. They also cover watching a started program
 * for an early failure and ending the process through exitProgram. The ProgramResolution fixture
 * builds two temporary folders of tiny shell scripts, points PATH at one and the executable folder
 * at the other, and restores both in TearDown. Most tests walk a table of cases and name the
 * failing case in the expectation's message.
 */
#include "platform/core/System.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <unistd.h>

namespace {

using namespace platform;
namespace fs = std::filesystem;

// The script only exits 0. An executable script gets owner read, write and execute; otherwise it
// gets only read and write, so lookups must tell an executable file from a plain file of the same
// name.
void writeScript(const std::string& path, bool executable) {
    sky::testing::writeFile(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
}

// An own folder and a PATH folder of tiny scripts; PATH holds only the latter.
class ProgramResolution : public ::testing::Test {
protected:
    // "alignor" sits in both folders and "pixtally" only on PATH. "notes" sits beside us but is
    // not executable, and "tidemill" sits beside us as a folder; each of these two also has an
    // executable copy on PATH, so a lookup that passes over the bad candidate still finds
    // something.
    void SetUp() override {
        fs::create_directories(own());
        fs::create_directories(onPath());
        writeScript(own() + "/alignor", true);
        writeScript(onPath() + "/alignor", true);
        writeScript(onPath() + "/pixtally", true);
        writeScript(own() + "/notes", false);
        writeScript(onPath() + "/notes", true);
        fs::create_directories(own() + "/tidemill");  // a folder, not a program
        writeScript(onPath() + "/tidemill", true);
        // PATH is saved before it is replaced so TearDown can put it back, or unset it when it had
        // no value at SetUp.
        if (const char* path = std::getenv("PATH")) m_savedPath = path;
        setenv("PATH", onPath().c_str(), 1);
        overrideExecutableDir(own());
    }
    // The empty override is meant to hand the executable folder back to its default before PATH is
    // restored.
    void TearDown() override {
        overrideExecutableDir({});
        if (m_savedPath) setenv("PATH", m_savedPath->c_str(), 1);
        else unsetenv("PATH");
    }
    // The folder names are rebuilt from the temporary directory on each call; SetUp is what
    // creates them.
    std::string own() const { return dir.file("bin"); }
    std::string onPath() const { return dir.file("path"); }

    sky::testing::TempDir dir;
    // Stays empty when PATH was unset, which makes TearDown unset it again.
    std::optional<std::string> m_savedPath;
};

// findProgram tries the executable's own folder and then PATH; findSiblingProgram tries only the
// own folder.
TEST_F(ProgramResolution, OwnFolderFirstThenPath) {
    struct Case {
        std::string name;
        std::optional<std::string> found, sibling;
    };
    // Names with a slash, whether relative or absolute, and the empty name resolve to nothing,
    // even when the file they point at exists.
    const Case cases[] = {
        {"alignor", own() + "/alignor", own() + "/alignor"},
        {"pixtally", onPath() + "/pixtally", std::nullopt},
        {"notes", onPath() + "/notes", std::nullopt},        // not executable beside us
        {"tidemill", onPath() + "/tidemill", std::nullopt},  // a folder beside us
        {"razaradurova", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"../path/pixtally", std::nullopt, std::nullopt},
        {onPath() + "/pixtally", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(findProgram(c.name), c.found) << c.name;
        EXPECT_EQ(findSiblingProgram(c.name), c.sibling) << c.name;
    }
}

// A relative override is taken against the current directory. After changing into the temporary
// directory, "bin" names own(), and the result must still come back absolute and equal to
// own()/alignor.
TEST_F(ProgramResolution, FoundPathsAreAbsolute) {
    overrideExecutableDir("bin");
    fs::path saved = fs::current_path();
    fs::current_path(dir.path());
    auto found = findSiblingProgram("alignor");
    // The working directory is restored before any ASSERT, because a failing ASSERT returns early
    // and would leave it changed for later tests.
    fs::current_path(saved);
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::path(*found).is_absolute());
    EXPECT_EQ(fs::path(*found), fs::path(own()) / "alignor");
}

// programFileName drops trailing blanks and a trailing ".exe" in any letter case, then
// lower-cases. programTitle drops the same but keeps the case, so "PIXTALL.EXE" gives "pixtall"
// and "PIXTALL". ".exe" alone and blanks give empty, while "exe" without the dot is kept.
TEST(ProgramNames, WindowsNamesBecomeFileNamesAndTitles) {
    struct Case {
        std::string name, file, title;
    };
    const Case cases[] = {
        {"Skyloom.exe", "skyloom", "Skyloom"},
        {"Tidemill.exe ", "tidemill", "Tidemill"},  // with the blank its command line had
        {"Tidemill", "tidemill", "Tidemill"},
        {"PIXTALL.EXE", "pixtall", "PIXTALL"},
        {"alignor", "alignor", "alignor"},
        {".exe", "", ""},
        {"   ", "", ""},
        {"exe", "exe", "exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(programFileName(c.name), c.file) << c.name;
        EXPECT_EQ(programTitle(c.name), c.title) << c.name;
    }
}

// locateProgram converts the Windows name first, so "Tidemill.exe" looks for "tidemill".
// FolderOnly searches only the given folder, and FolderThenPath falls back to PATH when the folder
// holds no executable of that name.
TEST_F(ProgramResolution, LocateInAGivenFolderByWindowsName) {
    const std::string other = dir.file("install");
    fs::create_directories(other);
    writeScript(other + "/tidemill", true);
    struct Case {
        std::string name, folder;
        ProgramSearch search;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"Tidemill.exe", other, ProgramSearch::FolderOnly, other + "/tidemill"},
        {"Tidemill.exe", own(), ProgramSearch::FolderOnly, std::nullopt},  // a folder there
        {"Tidemill.exe", own(), ProgramSearch::FolderThenPath, onPath() + "/tidemill"},
        {"Alignor.exe", own(), ProgramSearch::FolderThenPath, own() + "/alignor"},
        {"Pixtally.exe", own(), ProgramSearch::FolderOnly, std::nullopt},
        {"Pixtally.exe", own(), ProgramSearch::FolderThenPath, onPath() + "/pixtally"},
        {"Pixtally.exe", "", ProgramSearch::FolderOnly, std::nullopt},
        {"Notes", own(), ProgramSearch::FolderOnly, std::nullopt},  // not executable
        {"../path/pixtally", own(), ProgramSearch::FolderThenPath, std::nullopt},
        {".exe", own(), ProgramSearch::FolderThenPath, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locateProgram(c.name, c.folder, c.search), c.found) << c.name << " in " << c.folder;
}

// A start that fails shows one message through the UI, using the program's title. "not installed"
// means nothing was found, and "could not be started" means the file was found but did not run.
TEST_F(ProgramResolution, StartSaysWhatIsMissingOrRefused) {
    sky::testing::ScriptedUi ui;
    const std::string marker = dir.file("ran");
    // The script writes its argument count and first argument to the marker, so "1:a b" proves
    // that "a b" arrives as a single argument.
    sky::testing::writeFile(own() + "/brinewise", "#!/bin/sh\necho \"$#:$1\" > '" + marker + "'\n");
    fs::permissions(own() + "/brinewise", fs::perms::owner_all);
    sky::testing::writeFile(own() + "/broken", "#!/no/such/interpreter\n");
    fs::permissions(own() + "/broken", fs::perms::owner_all);

    EXPECT_FALSE(startProgram("Sievemill.exe", own(), ProgramSearch::FolderThenPath));
    EXPECT_FALSE(startProgram("Pixtally.exe", own(), ProgramSearch::FolderOnly));
    // The shebang names an interpreter that does not exist, so the file is found but cannot run.
    EXPECT_FALSE(startProgram("Broken.exe", own(), ProgramSearch::FolderOnly));
    EXPECT_EQ(ui.texts(), std::vector<std::string>({"Sievemill is not installed", "Pixtally is not installed",
                                                    "Broken could not be started"}));

    // Clearing the messages lets the success case show that it adds none of its own.
    ui.messages.clear();
    EXPECT_TRUE(startProgram("Brinewise.exe", own(), ProgramSearch::FolderOnly, {"a b"}));
    // The program runs on its own, so the marker is polled up to 250 times at 20 ms, about 5 s in
    // all.
    for (int i = 0; i < 250 && sky::testing::readFile(marker).empty(); ++i) usleep(20000);
    EXPECT_EQ(sky::testing::readFile(marker), "1:a b\n");
    EXPECT_TRUE(ui.messages.empty());
}

// A program that ends at once with a failure is heard of with its status and the
// first lines it printed; one that ends well, or still runs when the watch is over,
// or said it is up before its user ended it (Chromix's Exit ends with status 1), is
// not.
TEST_F(ProgramResolution, WatchedStartHearsOfAnEarlyFailure) {
    // exitStatus and signal are the values expected in the report; signal is 0 when the program
    // exited normally.
    struct Case {
        std::string name, script;
        bool failed;
        int exitStatus, signal;
        std::string firstLines;
    };
    // "manylines" prints 12 lines, but only the first 8 are kept. "lookup" shows that lines
    // written to stderr and stdout are both captured, in the order they were printed. "up, then
    // ended" writes to the descriptor named by the environment variable to say it is up, after
    // which its failing exit is not reported.
    const Case cases[] = {
        {"lookup", "echo 'seacolor: symbol lookup error: error_top' >&2; echo second; exit 127", true, 127, 0,
         "seacolor: symbol lookup error: error_top\nsecond"},
        {"silent", "exit 3", true, 3, 0, ""},
        {"aborts", "kill -ABRT $$", true, 0, SIGABRT, ""},
        {"manylines", "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo line$i; done; exit 1", true, 1, 0,
         "line1\nline2\nline3\nline4\nline5\nline6\nline7\nline8"},
        {"fine", "echo bye; exit 0", false, 0, 0, ""},
        {"stays", "exec /bin/sleep 2", false, 0, 0, ""},
        {"up, then ended", "printf u >&$VANTOREL_START_NOTE; exit 1", false, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = own() + "/" + c.name;
        sky::testing::writeFile(program, "#!/bin/sh\n" + c.script + "\n");
        fs::permissions(program, fs::perms::owner_all);
        std::optional<EarlyFailure> heard;
        bool over = false;
        // The watch lasts 600 ms, and the 900 ms timer keeps the loop running past that, so a
        // report arriving late would still be caught and fail the case.
        ASSERT_TRUE(startWatched(program, {}, [&](const EarlyFailure& f) { heard = f; }, 600));
        QTimer::singleShot(900, [&] { over = true; });
        while (!over && !heard) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(heard.has_value(), c.failed);
        if (!heard) continue;
        EXPECT_EQ(heard->program, program);
        EXPECT_EQ(heard->exitStatus, c.exitStatus);
        EXPECT_EQ(heard->signal, c.signal);
        EXPECT_EQ(heard->firstLines, c.firstLines);
        // The description names the signal when one ended the program, otherwise the exit status.
        EXPECT_NE(describe(*heard).find(c.signal ? "signal " + std::to_string(c.signal)
                                                 : "exit status " + std::to_string(c.exitStatus)),
                  std::string::npos);
    }
    // A path with no file behind it starts nothing and returns false; no callback is given.
    EXPECT_FALSE(startWatched(own() + "/missing", {}, nullptr));
}

// While an ExitRecorder exists, exitProgram records each code and returns instead of ending the
// process.
TEST(ProgramExit, RecorderKeepsTheCodesAndTheCallReturns) {
    sky::testing::ExitRecorder recorder;
    exitProgram(2);
    exitProgram(0);
    EXPECT_EQ(recorder.codes, std::vector<int>({2, 0}));
}

TEST(ProgramExitDeathTest, DefaultEndsTheProcessWithTheCode) {
    // The threadsafe style re-runs the test binary for each death test, since the process ends for
    // real.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exitProgram(3), ::testing::ExitedWithCode(3), "");
    {
        // The recorder is destroyed at the end of this scope.
        sky::testing::ExitRecorder recorder;
    }
    // The recorder is gone: the default is back.
    EXPECT_EXIT(exitProgram(4), ::testing::ExitedWithCode(4), "");
}

}  // namespace
