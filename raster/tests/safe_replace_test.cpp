#include "raster/core/SafeReplace.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using raster::CSafeOutput;
using sky::testing::readFile;
using sky::testing::TempDir;
using sky::testing::writeFile;

std::size_t entries(const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

TEST(SafeReplace, CommitReplacesTheFileInOneStepAndKeepsItsMode) {
    TempDir dir;
    std::string target = dir.file("scene.tif");
    writeFile(target, "old contents");
    ::chmod(target.c_str(), 0640);
    CSafeOutput out(target);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(fs::path(out.WritePath()).parent_path(), dir.path());
    EXPECT_NE(out.WritePath(), target);
    writeFile(out.WritePath(), "new contents");
    EXPECT_EQ(readFile(target), "old contents");  // untouched until the commit
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_EQ(entries(dir.path()), 1u);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(SafeReplace, CommitCreatesAMissingDestination) {
    TempDir dir;
    std::string target = dir.file("new.tif");
    CSafeOutput out(target);
    writeFile(out.WritePath(), "abc");
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(readFile(target), "abc");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(SafeReplace, AnyFailureLeavesTheOldFileAndNoTemporaryFile) {
    struct Case {
        const char* name;
        bool readOnly;
        bool commit;
        bool writtenFileGone;
        bool pipeInItsPlace = false;  // the commit must not wait for the pipe's writer
    };
    const Case cases[] = {{"abandoned", false, false, false},
                          {"read-only destination", true, true, false},
                          {"written file removed before commit", false, true, true},
                          {"written file swapped for a named pipe", false, true, true, true}};
    for (const auto& c : cases) {
        TempDir dir;
        std::string target = dir.file("scene.tif");
        writeFile(target, "old contents");
        if (c.readOnly) ::chmod(target.c_str(), 0444);
        {
            CSafeOutput out(target);
            ASSERT_TRUE(out.IsOpen()) << c.name;
            writeFile(out.WritePath(), "half a file");
            if (c.writtenFileGone) std::filesystem::remove(out.WritePath());
            if (c.pipeInItsPlace) ASSERT_EQ(::mkfifo(out.WritePath().c_str(), 0600), 0);
            if (c.commit) {
                EXPECT_FALSE(out.Commit()) << c.name;
                EXPECT_FALSE(out.Error().empty()) << c.name;
            }
        }
        EXPECT_EQ(readFile(target), "old contents") << c.name;
        EXPECT_EQ(entries(dir.path()), 1u) << c.name;
    }
}

// How the child's program had set the signal before its first output.
enum class Disposition { Default, Ignored, OwnHandler };

void exitSeven(int) { ::_exit(7); }

// In a forked child: opens an output over `target`, writes part of it and raises the
// signal; exits 0 when the run goes on and its output replaces the target.
[[noreturn]] void writeThenRaise(const std::string& target, int sig, Disposition disposition) {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = disposition == Disposition::Default   ? SIG_DFL
                        : disposition == Disposition::Ignored ? SIG_IGN
                                                              : exitSeven;
    ::sigaction(sig, &action, nullptr);
    CSafeOutput out(target);
    std::FILE* file = out.IsOpen() ? std::fopen(out.WritePath().c_str(), "wb") : nullptr;
    if (!file) ::_exit(2);
    std::fputs("new contents", file);
    std::fflush(file);
    ::raise(sig);
    const bool closed = std::fclose(file) == 0;
    ::_exit(closed && out.Commit() ? 0 : 1);
}

// A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C (SIGINT) while an output is written
// leaves no hidden temporary file and the earlier file byte for byte; the program
// still dies of the signal. An ignored signal stays ignored, and a handler the
// program had runs after the removal.
TEST(SafeReplace, AnEndingSignalRemovesTheTemporaryFileAndKeepsTheOldOne) {
    const std::string old("old\0contents\xff", 13);
    struct Case {
        int sig;
        Disposition disposition;
        int killedBy;  // 0: exits with `exitCode`
        int exitCode;
        std::string left;
    };
    const Case cases[] = {
        {SIGTERM, Disposition::Default, SIGTERM, 0, old},
        {SIGHUP, Disposition::Default, SIGHUP, 0, old},
        {SIGINT, Disposition::Default, SIGINT, 0, old},
        {SIGHUP, Disposition::Ignored, 0, 0, "new contents"},
        {SIGTERM, Disposition::OwnHandler, 0, 7, old},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(strsignal(c.sig)) + " " + std::to_string(int(c.disposition));
        TempDir dir;
        const std::string target = dir.file("scene.tif");
        writeFile(target, old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) writeThenRaise(target, c.sig, c.disposition);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child) << name;
        if (c.killedBy != 0) {
            ASSERT_TRUE(WIFSIGNALED(status)) << name;
            EXPECT_EQ(WTERMSIG(status), c.killedBy) << name;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << name;
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << name;
        }
        EXPECT_EQ(readFile(target), c.left) << name;
        EXPECT_EQ(entries(dir.path()), 1u) << name;
    }
}

// Messages about the file being written name the file the user chose, also where a
// library reports the path it opened; a finished output's name is its own again.
TEST(SafeReplace, MessagesNameTheChosenFileNeverTheTemporaryOne) {
    TempDir dir;
    const std::string target = dir.file("chosen.tif");
    CSafeOutput out(target);
    ASSERT_TRUE(out.IsOpen());
    const std::string temporary = out.WritePath();
    EXPECT_EQ(raster::ChosenPath(temporary), target);
    EXPECT_EQ(raster::ChosenPath(target), target);
    EXPECT_EQ(raster::WriteFailureDetail(temporary, std::strerror(ENOSPC)),
              target + ": writing failed: " + std::strerror(ENOSPC));
    EXPECT_EQ(raster::WriteFailureDetail(temporary, 0, raster::TiffErrorCount()),
              target + ": writing failed: the data could not be stored");
    EXPECT_EQ(raster::ReadFailureDetail(temporary, EIO), target + ": reading failed: " + std::strerror(EIO));

    // libtiff puts the path it was given in its own message.
    std::filesystem::remove(temporary);
    std::filesystem::create_directory(temporary);
    const unsigned errors = raster::TiffErrorCount();
    EXPECT_FALSE(raster::OpenTiff(temporary, "w"));
    ASSERT_NE(raster::TiffErrorCount(), errors);
    EXPECT_EQ(raster::LastTiffMessage().find(temporary), std::string::npos) << raster::LastTiffMessage();
    EXPECT_NE(raster::LastTiffMessage().find(target), std::string::npos) << raster::LastTiffMessage();
    for (const std::string& detail : {raster::WriteFailureDetail(temporary, 0, errors),
                                      raster::TiffFailureDetail(temporary, errors, "unused")}) {
        EXPECT_EQ(detail.rfind(target + ": ", 0), 0u) << detail;
        EXPECT_EQ(detail.find(temporary), std::string::npos) << detail;
        EXPECT_NE(detail.find(std::strerror(EISDIR)), std::string::npos) << detail;
    }

    out.Abandon();
    EXPECT_EQ(raster::ChosenPath(temporary), temporary);
}

TEST(SafeReplace, AFolderThatCannotTakeFilesGivesNoOutput) {
    TempDir dir;
    CSafeOutput out(dir.file("missing/folder/out.tif"));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.Commit());
}

TEST(SafeReplace, ALinkedDestinationReplacesTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    std::string target = dir.file("real/scene.tif");
    writeFile(target, "old");
    fs::create_symlink(target, dir.path() / "link.tif");
    CSafeOutput out(dir.file("link.tif"));
    EXPECT_EQ(out.FinalPath(), fs::canonical(target).string());
    writeFile(out.WritePath(), "new");
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.tif"));
    EXPECT_EQ(readFile(target), "new");
}

TEST(SafeReplace, SameFileMeansTheSameFileOnDisk) {
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    std::string a = dir.file("scene.tif");
    writeFile(a, "x");
    writeFile(dir.file("Scene.tif"), "y");
    fs::create_hard_link(a, dir.path() / "hard.tif");
    struct Case { std::string other; bool same; };
    const Case cases[] = {
        {a, true},
        {(dir.path() / "." / "scene.tif").string(), true},
        {(dir.path() / "sub" / ".." / "scene.tif").string(), true},
        {dir.file("hard.tif"), true},
        {dir.file("Scene.tif"), false},
        {dir.file("missing.tif"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(raster::IsSameFile(a, c.other), c.same) << c.other;
}

TEST(SafeReplace, AnOutputNamingAnInputIsRefusedWithBothPaths) {
    TempDir dir;
    const std::string scene = dir.file("scene.tif"), seeds = dir.file("seeds.pgb");
    writeFile(scene, "x");
    writeFile(seeds, "y");
    fs::create_symlink(scene, dir.path() / "link.tif");
    struct Case { std::string output; std::string named; };
    const Case cases[] = {
        {scene, scene},
        {(dir.path() / "." / "scene.tif").string(), scene},
        {dir.file("link.tif"), scene},
        {seeds, seeds},
        {dir.file("new.tif"), ""},
        {dir.file("Scene.tif"), ""},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        EXPECT_EQ(raster::InputNamedByOutput(c.output, {"", scene, seeds}), c.named) << c.output;
        EXPECT_EQ(raster::RefuseOutputOverInput(c.output, {scene, seeds}), !c.named.empty()) << c.output;
        ASSERT_EQ(ui.messages.size(), c.named.empty() ? 0u : 1u) << c.output;
        if (c.named.empty()) continue;
        EXPECT_NE(ui.messages[0].detail.find("Output: " + c.output), std::string::npos);
        EXPECT_NE(ui.messages[0].detail.find("Input: " + c.named), std::string::npos);
    }
}

TEST(SafeReplace, AnExistingNameIsReplacedOnlyAfterAYes) {
    TempDir dir;
    writeFile(dir.file("old.tif"), "old");
    fs::create_symlink(dir.file("gone.tif"), dir.path() / "dangling.tif");
    const std::string question = " already exists.\nDo you want to replace it?";
    struct Case { std::string path; int answer; bool may; bool asked; };
    const Case cases[] = {
        {dir.file("new.tif"), platform::IDNO, true, false},
        {"", platform::IDNO, true, false},
        {dir.file("old.tif"), platform::IDYES, true, true},
        {dir.file("old.tif"), platform::IDNO, false, true},
        {dir.file("dangling.tif"), platform::IDNO, false, true},
    };
    for (const auto& c : cases) {
        sky::testing::ScriptedUi ui;
        ui.answerMessages({c.answer});
        EXPECT_EQ(raster::MayReplace(c.path, "Save As"), c.may) << c.path;
        ASSERT_EQ(ui.messages.size(), c.asked ? 1u : 0u) << c.path;
        if (!c.asked) continue;
        EXPECT_EQ(ui.messages[0].text, c.path + question);
        EXPECT_EQ(ui.messages[0].caption, "Save As");
    }
}

// A run of several files asks once, naming those that are there in the run's order
// (a dangling link's name counts, empty paths are no files); nothing there, no question.
TEST(SafeReplace, SeveralFilesAreNamedInOneQuestion) {
    TempDir dir;
    writeFile(dir.file("a.tif"), "a");
    writeFile(dir.file("c.tif"), "c");
    fs::create_symlink(dir.file("gone.tif"), dir.path() / "dangling.tif");
    const std::string question = "Output Files Exist, You wantr to Overwrite, ";
    const std::string a = dir.file("a.tif"), b = dir.file("b.tif"), c = dir.file("c.tif"), d = dir.file("dangling.tif");
    struct Case {
        std::vector<std::string> paths;
        int answer;
        bool may;
        std::string text;  // empty: not asked
    };
    const Case cases[] = {
        {{b, "", dir.file("e.tif")}, platform::IDNO, true, ""},
        {{}, platform::IDNO, true, ""},
        {{c, b, a}, platform::IDNO, false, question + "\n" + c + "\n" + a},
        {{b, a}, platform::IDYES, true, question + "\n" + a},
        {{d, ""}, platform::IDNO, false, question + "\n" + d},
    };
    for (const Case& t : cases) {
        sky::testing::ScriptedUi ui;
        ui.answerMessages({t.answer});
        EXPECT_EQ(raster::MayReplaceFiles(t.paths, question), t.may) << t.text;
        ASSERT_EQ(ui.messages.size(), t.text.empty() ? 0u : 1u) << t.text;
        if (t.text.empty()) continue;
        EXPECT_EQ(ui.messages[0].text, t.text);
        EXPECT_EQ(ui.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    }
}

}  // namespace
