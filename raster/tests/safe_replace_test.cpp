/*
 * Tests CSafeOutput and the helpers beside it. An output is written at a separate path in the
 * destination's folder and takes the destination's place only on Commit: it keeps the earlier
 * file's mode, writes through a link, and leaves the earlier file and no extra file after any
 * failure, abandonment or ending signal. CommitTogether moves a group as one and puts back what
 * the earlier members replaced when a later one fails. The remaining tests cover messages that
 * name the chosen file instead of the write path, same-file and output-over-input checks, and
 * overwrite questions asked through a scripted or real user interface.
 */
#include "raster/core/SafeReplace.h"

#include "platform/gui/Desktop.h"
#include "platform/testing/ScreenArea.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/TiffHandles.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using raster::CSafeOutput;
using sky::testing::readFile;
using sky::testing::TempDir;
using sky::testing::writeFile;

// Counts only the folder's direct entries. A count of 1 after a commit, failure or signal shows
// that only the destination is left, with no write path or kept copy beside it.
std::size_t entries(const fs::path& dir) {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
}

// The order of steps is what is tested: content written at WritePath must leave the target
// unchanged, and only Commit swaps it in.
TEST(SafeReplace, CommitReplacesTheFileInOneStepAndKeepsItsMode) {
    TempDir dir;
    std::string target = dir.file("scene.tif");
    writeFile(target, "old contents");
    ::chmod(target.c_str(), 0640);
    // Making the output must not touch the target. It only has to supply a write path that differs
    // from the target and lies in the same folder, which the next two checks require.
    CSafeOutput out(target);
    ASSERT_TRUE(out.IsOpen());
    EXPECT_EQ(fs::path(out.WritePath()).parent_path(), dir.path());
    EXPECT_NE(out.WritePath(), target);
    writeFile(out.WritePath(), "new contents");
    EXPECT_EQ(readFile(target), "old contents");  // untouched until the commit
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_EQ(entries(dir.path()), 1u);
    // The chmod 0640 above equals owner read, owner write and group read, so the committed file
    // has the earlier file's permissions. No fs::perms::all bits are dropped or added.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// With nothing at the target, Commit creates it, and the write path does not stay behind as a
// second entry.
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
    // Each flag adds one way of going wrong before the inner scope ends. A 0444 target, a written
    // file deleted, or that file replaced by a FIFO under the same name.
    struct Case {
        const char* name;
        bool readOnly;
        bool commit;
        bool writtenFileGone;
        bool pipeInItsPlace = false;  // the commit must not wait for the pipe's writer
    };
    // The "abandoned" case never calls Commit, so only the output's destruction at the end of the
    // inner scope can remove "half a file".
    const Case cases[] = {{"abandoned", false, false, false},
                          {"read-only destination", true, true, false},
                          {"written file removed before commit", false, true, true},
                          {"written file swapped for a named pipe", false, true, true, true}};
    // Each case gets its own TempDir, so a file left behind by one case cannot change the entry
    // count of the next.
    for (const auto& c : cases) {
        TempDir dir;
        std::string target = dir.file("scene.tif");
        writeFile(target, "old contents");
        if (c.readOnly) ::chmod(target.c_str(), 0444);
        {
            // The braces end out's lifetime before the checks below, so they see what destruction
            // leaves as well as what a failed Commit leaves.
            CSafeOutput out(target);
            ASSERT_TRUE(out.IsOpen()) << c.name;
            writeFile(out.WritePath(), "half a file");
            if (c.writtenFileGone) std::filesystem::remove(out.WritePath());
            // The FIFO takes the removed written file's name. Commit then meets a pipe with no
            // writer, and the loop finishing at all shows Commit did not wait on it.
            if (c.pipeInItsPlace) ASSERT_EQ(::mkfifo(out.WritePath().c_str(), 0600), 0);
            if (c.commit) {
                // A failed Commit must also leave a non-empty Error for the message the user sees.
                EXPECT_FALSE(out.Commit()) << c.name;
                EXPECT_FALSE(out.Error().empty()) << c.name;
            }
        }
        EXPECT_EQ(readFile(target), "old contents") << c.name;
        EXPECT_EQ(entries(dir.path()), 1u) << c.name;
    }
}

// Walks into subfolders such as real/, relative to dir. Comparing the whole set before and after
// catches a leftover temporary or kept file anywhere in the tree.
std::set<std::string> names(const fs::path& dir) {
    std::set<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) all.insert(e.path().lexically_relative(dir).string());
    return all;
}

// Files committed together all replace what was there, or none does: when one cannot be
// moved, those before it get back the very files they replaced (a linked one through
// its link), names that were free are free again, and no temporary or kept file is left.
TEST(SafeReplace, FilesCommittedTogetherAllMoveOrNone) {
    // What stands at each output path before the commit: nothing, a plain file, a 0444 file, an
    // empty folder, or a symlink to a file under real/.
    enum Earlier { None, File, ReadOnly, Folder, Link };
    struct Case {
        const char* name;
        std::vector<Earlier> earlier;
        int failing;  // -1: none
    };
    // In every failing case the failing index is the first Folder or ReadOnly entry. Entries
    // before it must be rolled back, and entries after it must never be touched.
    const Case cases[] = {
        {"all moved over earlier files", {File, None, Link}, -1},
        {"the last cannot replace a folder", {File, Link, Folder}, 2},
        {"the last cannot replace a folder, nothing there before", {None, None, Folder}, 2},
        {"the middle is read-only", {File, ReadOnly, None}, 1},
        {"the first is read-only", {ReadOnly, File, File}, 0},
        {"the first cannot replace a folder", {Folder, File, None}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Link targets live under real/, so a restored link can be checked both as a link and
        // through the file it names.
        fs::create_directory(dir.path() / "real");
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.earlier.size(); ++i) {
            const std::string path = dir.file("out" + std::to_string(i)), old = "old " + std::to_string(i);
            paths.push_back(path);
            switch (c.earlier[i]) {
            case None: break;
            case File: writeFile(path, old); break;
            // The comma operator runs writeFile and then chmod within one case label.
            case ReadOnly: writeFile(path, old), ::chmod(path.c_str(), 0444); break;
            case Folder: fs::create_directory(path); break;
            case Link:
                writeFile(dir.file("real/out" + std::to_string(i)), old);
                fs::create_symlink(dir.file("real/out" + std::to_string(i)), path);
                break;
            }
        }
        // A snapshot before any output exists. On failure the tree must match it exactly.
        const auto before = names(dir.path());
        {
            // outputs owns each CSafeOutput until the inner scope ends; group holds the raw
            // pointers that CommitTogether takes.
            std::vector<std::unique_ptr<CSafeOutput>> outputs;
            std::vector<CSafeOutput*> group;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                outputs.push_back(std::make_unique<CSafeOutput>(paths[i]));
                writeFile(outputs.back()->WritePath(), "new " + std::to_string(i));
                group.push_back(outputs.back().get());
            }
            // Only the output that failed carries an Error. Members that were moved and then moved
            // back still report none.
            EXPECT_EQ(CSafeOutput::CommitTogether(group), c.failing < 0);
            for (std::size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(outputs[i]->Error().empty(), int(i) != c.failing) << i;
        }
        for (std::size_t i = 0; i < paths.size(); ++i) {
            SCOPED_TRACE(paths[i]);
            const std::string old = "old " + std::to_string(i);
            // After a failure, a name that was free is free again, a folder is still there and
            // empty, and every file gets its "old i" text back.
            if (c.failing < 0) EXPECT_EQ(readFile(paths[i]), "new " + std::to_string(i));
            else if (c.earlier[i] == None) EXPECT_FALSE(fs::exists(paths[i]));
            else if (c.earlier[i] == Folder) EXPECT_TRUE(fs::is_empty(paths[i]));
            else EXPECT_EQ(readFile(paths[i]), old);
            // A Link path stays a symlink in every case, so even a successful move reached the
            // file under real/ and did not replace the link.
            if (c.earlier[i] == Link) EXPECT_TRUE(fs::is_symlink(paths[i]));
        }
        // On success the set gains the output names that were free before. Inserting a name that
        // is already in the set changes nothing, so names that had a File or Link add nothing new.
        auto after = before;
        if (c.failing < 0)
            for (const auto& path : paths) after.insert(fs::path(path).filename().string());
        EXPECT_EQ(names(dir.path()), after);
    }
}

// How the child's program had set the signal before its first output.
enum class Disposition { Default, Ignored, OwnHandler };

// Uses _exit, which is allowed in a signal handler. Exit code 7 tells the parent that the
// program's own handler ran.
void exitSeven(int) { ::_exit(7); }

// In a forked child: opens an output over `target`, writes part of it and raises the
// signal; exits 0 when the run goes on and its output replaces the target.
[[noreturn]] void writeThenRaise(const std::string& target, int sig, Disposition disposition) {
    // The disposition is installed before the output exists, matching the case being tested: the
    // program set the signal before its first output.
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = disposition == Disposition::Default   ? SIG_DFL
                        : disposition == Disposition::Ignored ? SIG_IGN
                                                              : exitSeven;
    ::sigaction(sig, &action, nullptr);
    CSafeOutput out(target);
    // Exit code 2 separates "no output could be made" from a failed commit (1) and from success
    // (0).
    std::FILE* file = out.IsOpen() ? std::fopen(out.WritePath().c_str(), "wb") : nullptr;
    if (!file) ::_exit(2);
    std::fputs("new contents", file);
    // The flush puts "new contents" on disk at the write path before the signal. A kill then
    // really has a partly written file to clean up.
    std::fflush(file);
    ::raise(sig);
    // Reached only when the signal did not end the process (the Ignored case). The run then closes
    // the file and commits, which gives exit 0.
    const bool closed = std::fclose(file) == 0;
    ::_exit(closed && out.Commit() ? 0 : 1);
}

// A logout (SIGHUP), a kill (SIGTERM) or Ctrl+C (SIGINT) while an output is written
// leaves no hidden temporary file and the earlier file byte for byte; the program
// still dies of the signal. An ignored signal stays ignored, and a handler the
// program had runs after the removal.
TEST(SafeReplace, AnEndingSignalRemovesTheTemporaryFileAndKeepsTheOldOne) {
    // The explicit length 13 keeps the embedded NUL and the trailing 0xff byte, so "byte for byte"
    // covers both bytes a string-based comparison could lose.
    const std::string old("old\0contents\xff", 13);
    struct Case {
        int sig;
        Disposition disposition;
        int killedBy;  // 0: exits with `exitCode`
        int exitCode;
        std::string left;
    };
    // Only the Ignored case lets the child commit, so only that case expects "new contents". The
    // OwnHandler case exits 7 from exitSeven and still keeps the old bytes.
    const Case cases[] = {
        {SIGTERM, Disposition::Default, SIGTERM, 0, old},
        {SIGHUP, Disposition::Default, SIGHUP, 0, old},
        {SIGINT, Disposition::Default, SIGINT, 0, old},
        {SIGHUP, Disposition::Ignored, 0, 0, "new contents"},
        {SIGTERM, Disposition::OwnHandler, 0, 7, old},
    };
    for (const Case& c : cases) {
        // strsignal plus the disposition's number as an int, for example "Hangup 1" for the
        // ignored SIGHUP, labels failures.
        const std::string name = std::string(strsignal(c.sig)) + " " + std::to_string(int(c.disposition));
        TempDir dir;
        const std::string target = dir.file("scene.tif");
        writeFile(target, old);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // writeThenRaise is [[noreturn]] and always ends in _exit, so the child never goes on into
        // the parent's test code.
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
        // Even a child killed by its signal must leave one entry, so the write path was removed
        // before the process died.
        EXPECT_EQ(entries(dir.path()), 1u) << name;
    }
}

// Messages about the file being written name the file the user chose, also where a
// library reports the path it opened; a finished output's name is its own again.
TEST(SafeReplace, MessagesNameTheChosenFileNeverTheTemporaryOne) {
    // ChosenPath maps the open output's write path back to its target and leaves any other path as
    // it is.
    TempDir dir;
    const std::string target = dir.file("chosen.tif");
    CSafeOutput out(target);
    ASSERT_TRUE(out.IsOpen());
    const std::string temporary = out.WritePath();
    EXPECT_EQ(raster::ChosenPath(temporary), target);
    EXPECT_EQ(raster::ChosenPath(target), target);
    // Both failure details replace the write path with the target and keep the reason. Passing 0
    // with an unchanged TiffErrorCount snapshot gives the plain "could not be stored".
    EXPECT_EQ(raster::WriteFailureDetail(temporary, std::strerror(ENOSPC)),
              target + ": writing failed: " + std::strerror(ENOSPC));
    EXPECT_EQ(raster::WriteFailureDetail(temporary, 0, raster::TiffErrorCount()),
              target + ": writing failed: the data could not be stored");
    EXPECT_EQ(raster::ReadFailureDetail(temporary, EIO), target + ": reading failed: " + std::strerror(EIO));
    // Without a library's reason, the system's, else a plain one.
    EXPECT_EQ(raster::ReadFailureReason(temporary, EIO, raster::TiffErrorCount()), std::strerror(EIO));
    EXPECT_EQ(raster::ReadFailureDetail(temporary, raster::ReadFailureReason(temporary, 0, raster::TiffErrorCount())),
              target + ": reading failed: the data could not be read");

    // libtiff puts the path it was given in its own message.
    std::filesystem::remove(temporary);
    // A folder at the write path makes libtiff's "w" open fail with a message of its own that
    // names the path it was given.
    std::filesystem::create_directory(temporary);
    // The error count is snapshotted first, so only errors raised after this point count as the
    // library's reason.
    const unsigned errors = raster::TiffErrorCount();
    EXPECT_FALSE(raster::OpenTiff(temporary, "w"));
    ASSERT_NE(raster::TiffErrorCount(), errors);
    // The message libtiff reported must already name the target, not the temporary path.
    EXPECT_EQ(raster::LastTiffMessage().find(temporary), std::string::npos) << raster::LastTiffMessage();
    EXPECT_NE(raster::LastTiffMessage().find(target), std::string::npos) << raster::LastTiffMessage();
    // Both details must start with "target: ", leave out the temporary path, and carry EISDIR's
    // text, the system reason for opening a folder as a file. TiffFailureDetail's last argument
    // does not appear in either check.
    for (const std::string& detail : {raster::WriteFailureDetail(temporary, 0, errors),
                                      raster::TiffFailureDetail(temporary, errors, "unused")}) {
        EXPECT_EQ(detail.rfind(target + ": ", 0), 0u) << detail;
        EXPECT_EQ(detail.find(temporary), std::string::npos) << detail;
        EXPECT_NE(detail.find(std::strerror(EISDIR)), std::string::npos) << detail;
    }

    // After Abandon the write path is no longer one that ChosenPath maps, so it comes back
    // unchanged.
    out.Abandon();
    EXPECT_EQ(raster::ChosenPath(temporary), temporary);
}

// When the folders on the way do not exist, no write path can be made: IsOpen is false and Commit
// fails instead of writing anywhere else.
TEST(SafeReplace, AFolderThatCannotTakeFilesGivesNoOutput) {
    TempDir dir;
    CSafeOutput out(dir.file("missing/folder/out.tif"));
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.Commit());
}

// FinalPath resolves the link to the canonical real file. Commit writes there, and link.tif stays
// a symlink.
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

// The same file means the same file on disk, not the same spelling. "." and ".." detours and a
// hard link match, while Scene.tif, a separate file whose name differs only in case, and a missing
// file do not.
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
        // A fresh ScriptedUi per case records messages, so each case counts only its own refusal.
        sky::testing::ScriptedUi ui;
        EXPECT_EQ(raster::InputNamedByOutput(c.output, {"", scene, seeds}), c.named) << c.output;
        EXPECT_EQ(raster::RefuseOutputOverInput(c.output, {scene, seeds}), !c.named.empty()) << c.output;
        // A refusal shows exactly one message. Its detail gives the output exactly as passed and
        // the input it matched, which is the canonical scene path for the link case.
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
    // No question is asked for a free name or an empty path, and the answer there does not matter.
    // A dangling link counts as an existing name, and answering No refuses it.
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
// (a dangling link's name counts, empty paths are no files), their folder once; nothing
// there, no question.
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
    // In {c, b, a} the missing b is skipped and c stays before a, so the listing keeps the run's
    // order instead of sorting. An answer of No gives false.
    const Case cases[] = {
        {{b, "", dir.file("e.tif")}, platform::IDNO, true, ""},
        {{}, platform::IDNO, true, ""},
        {{c, b, a}, platform::IDNO, false, question + "\nIn " + dir.path().string() + ":\n  c.tif\n  a.tif"},
        {{b, a}, platform::IDYES, true, question + "\nIn " + dir.path().string() + ":\n  a.tif"},
        {{d, ""}, platform::IDNO, false, question + "\nIn " + dir.path().string() + ":\n  dangling.tif"},
    };
    for (const Case& t : cases) {
        sky::testing::ScriptedUi ui;
        ui.answerMessages({t.answer});
        EXPECT_EQ(raster::MayReplaceFiles(t.paths, question), t.may) << t.text;
        ASSERT_EQ(ui.messages.size(), t.text.empty() ? 0u : 1u) << t.text;
        if (t.text.empty()) continue;
        EXPECT_EQ(ui.messages[0].text, t.text);
        // Only the button-type bits are compared, so other flags in the message cannot hide a
        // missing Yes/No pair.
        EXPECT_EQ(ui.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    }
}

// Files are listed under their folder, named once, the folders in the order their first
// file comes; a path without a folder stands as it is.
TEST(SafeReplace, FilesAreListedByFolder) {
    struct Case {
        std::vector<std::string> paths;
        std::string listed;
    };
    // Each distinct dirname is its own group, so /out/sub and /out are listed apart. A file at the
    // root lists under "/", and a relative name is printed bare.
    const Case cases[] = {
        {{"/out/a.tif"}, "In /out:\n  a.tif"},
        {{"/out/a.tif", "/out/b.DAT"}, "In /out:\n  a.tif\n  b.DAT"},
        {{"/out/a.tif", "/other/b.tif", "/out/c.tif"}, "In /out:\n  a.tif\n  c.tif\nIn /other:\n  b.tif"},
        {{"/out/sub/a.tif", "/out/b.tif"}, "In /out/sub:\n  a.tif\nIn /out:\n  b.tif"},
        {{"/a.tif"}, "In /:\n  a.tif"},
        {{"a.tif", "/out/b.tif"}, "a.tif\nIn /out:\n  b.tif"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(raster::FilesByFolder(c.paths), c.listed) << c.listed;
        // TextNamingFiles adds a newline and the listing only when there are paths; with none the
        // question stands alone.
        EXPECT_EQ(raster::TextNamingFiles("Question, ", c.paths),
                  c.paths.empty() ? "Question, " : "Question, \n" + c.listed);
    }
}

// Brinewise's every parameter from a product, into a folder of 160 characters: the
// question names the 13 files under their folder, and shows them whole, without
// scrolling, with its Yes and No, on a 1024 x 768 screen.
TEST(SafeReplace, TheQuestionOfALargeRunFitsASmallScreenWhole) {
    // The folder ends at exactly 160 characters. Each step adds "/" and up to 40 'o's, the last
    // step is cut to fit, and a TempDir path of 100 characters gains a 40-character piece and then
    // a 19-character one.
    TempDir dir;
    std::string folder = dir.path().string();
    while (folder.size() < 160) folder += "/" + std::string(std::min<std::size_t>(40, 160 - folder.size() - 1), 'o');
    ASSERT_EQ(folder.size(), 160u);
    fs::create_directories(folder);
    const std::string base = "W6_TQM_097_056_12MAR2011";
    std::vector<std::string> paths;
    std::string listed = "In " + folder + ":";
    for (const std::string& name : {base + ".DAT", base + ".INP", base + ".CORNER"}) paths.push_back(name);
    for (const char* parameter : {"chl_", "Lchl_", "sus_", "yel_", "rfl1_", "rfl2_", "rfl3_", "rfl4_", "rfl5_", "aer_"})
        paths.push_back(parameter + base + ".tif");
    for (std::string& path : paths) {
        listed += "\n  " + path;
        path = folder + "/" + path;
        writeFile(path, "earlier run");
    }
    ASSERT_EQ(paths.size(), 13u);
    const QRect area(0, 0, 1024, 768);
    sky::testing::ScreenArea screen(area);
    platform::IUserInterface* scripted = platform::userInterface();
    platform::installGuiServices();
    QRect frame, yes;
    QString shown;
    bool scrolled = true;
    // A zero timer fires once the modal box's own event loop runs. It records the frame, the Yes
    // button's global rectangle, the label text and whether any scroll area exists, then clicks
    // Yes so MayReplaceFiles returns.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no modal box, shown stays empty and scrolled stays true, so the checks below fail
        // instead of passing by default.
        if (!box) return;
        frame = platform::frameRect(box);
        yes = QRect(box->button(QMessageBox::Yes)->mapToGlobal(QPoint()), box->button(QMessageBox::Yes)->size());
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) shown = label->text();
        scrolled = box->findChild<QScrollArea*>() != nullptr;
        box->button(QMessageBox::Yes)->click();
    });
    const bool may = raster::MayReplaceFiles(paths, "Output Files Exist, You wantr to Overwrite, ");
    platform::setUserInterface(scripted);
    EXPECT_TRUE(may);
    EXPECT_EQ(shown.toStdString(), "Output Files Exist, You wantr to Overwrite, \n" + listed);
    EXPECT_FALSE(scrolled);
    EXPECT_LE(frame.height(), area.height());
    // Containing the Yes button's whole rectangle means the user can reach it without moving the
    // box off the screen.
    EXPECT_TRUE(area.contains(yes)) << yes.y();
}

}  // namespace
