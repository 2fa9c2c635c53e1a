// Saving the GCP list with its text copy, the text copy alone, and loading an archive
// in place of the list, through scripted file dialogs and message boxes.
#include "tessmark/core/GcpFiles.h"
#include "tessmark/core/PolyFit.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>

namespace {

using sky::testing::readFile;
using sky::testing::writeFile;
using tessmark::CGcpData;
using tessmark::TessmarkState;

// Same helper as in the archive tests: a GCP with the given id and points, flags clear.
CGcpData Gcp(int id, int refX, int refY, int uncX, int uncY) {
    CGcpData g;
    g.m_id = id;
    g.m_reference = {refX, refY};
    g.m_uncorrected = {uncX, uncY};
    return g;
}

// Four GCPs on u = x + 5, v = y - 3, one of them a check point.
std::vector<CGcpData> Four() {
    // Ids 1 to 4; the second is a check point and the third highlighted, so the tests can tell the
    // saved bytes (no flags) from the list kept in memory (flags kept).
    std::vector<CGcpData> l = {Gcp(1, 10, 10, 15, 7), Gcp(2, 200, 20, 205, 17), Gcp(3, 30, 250, 35, 247),
                               Gcp(4, 220, 240, 225, 237)};
    l[1].m_checkPoint = 1;
    l[2].m_highlight = 1;
    return l;
}

class GcpFiles : public ::testing::Test {
protected:
    // Both image paths set and a GCP session open: LoadGcpData refuses with -1 without a session,
    // and the text copy's first two lines come from these paths.
    GcpFiles() {
        state.uncorrectedPath = "/data/unc.tif";
        state.correctedPath = "/data/ref.tif";
        state.gcpList = Four();
        state.gcpSessionOpen = true;
    }
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    TessmarkState state;
};

TEST_F(GcpFiles, SaveWritesTheArchiveAndItsTextCopyAndChangesNoRecord) {
    const std::string path = dir.file("set1.gcp");
    // The scripted dialog returns this path; the text copy goes beside it with .txt in place of
    // .gcp.
    ui.answerDialogs({path});
    ASSERT_TRUE(tessmark::SaveGcpData(state));
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(ui.dialogs[0].defaultExt, "gcp");
    EXPECT_EQ(ui.dialogs[0].filter, "(*.gcp)|*.gcp|");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(readFile(path), tessmark::EncodeGcpArchive(Four()));
    EXPECT_EQ(readFile(dir.file("set1.txt")), tessmark::FormatGcpText("/data/unc.tif", "/data/ref.tif", Four()));
    EXPECT_EQ(state.gcpList, Four());  // check point and highlight kept
}

TEST_F(GcpFiles, SaveAppendsTheExtensionAndAsksBeforeReplacing) {
    writeFile(dir.file("old.gcp"), "keep");
    // "old" is given .gcp, so both typed forms reach the existing old.gcp; the dialog leaves the
    // overwrite question to the caller, whose message is answered No twice and Yes once, and only
    // Yes replaces "keep".
    const struct {
        const char* typed;
        int answer;
        bool written;
    } cases[] = {{"old", platform::IDNO, false}, {"old.gcp", platform::IDNO, false}, {"old", platform::IDYES, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " answered " << c.answer);
        // Rewritten each time so no case sees the previous case's save.
        writeFile(dir.file("old.gcp"), "keep");
        ui.messages.clear();
        ui.answerDialogs({dir.file(c.typed)});
        ui.answerMessages({c.answer});
        EXPECT_EQ(tessmark::SaveGcpData(state), c.written);
        EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, dir.file("old.gcp") + " already exists.\nDo you want to replace it?");
        EXPECT_EQ(readFile(dir.file("old.gcp")), c.written ? tessmark::EncodeGcpArchive(Four()) : "keep");
    }
}

// Neither the GCP file nor its text copy may replace an open image: refused with one
// message, the dialog asked again with the name chosen; nothing is written.
TEST_F(GcpFiles, SaveNeverReplacesAnOpenImage) {
    const std::string image = dir.file("scene.tif");
    writeFile(image, "the image");
    // notes.txt points at the open image, so choosing notes.gcp would send the text copy onto the
    // image itself.
    std::filesystem::create_symlink(image, dir.file("notes.txt"));
    state.openImages = {image};
    const struct {
        const char* name;
        std::string chosen;
    } cases[] = {{"the image itself", image}, {"its text copy", dir.file("notes.gcp")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.dialogs.clear();
        // The second dialog is cancelled, which ends the save with false after the single refusal.
        ui.answerDialogs({c.chosen, ""});
        EXPECT_FALSE(tessmark::SaveGcpData(state));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].detail.find("Input: " + image), std::string::npos) << ui.messages[0].detail;
        ASSERT_EQ(ui.dialogs.size(), 2u);
        EXPECT_EQ(ui.dialogs[1].initialName, c.chosen);
        EXPECT_EQ(readFile(image), "the image");
        // Neither case may write the archive either.
        EXPECT_FALSE(std::filesystem::exists(dir.file("notes.gcp")));
    }
}

TEST_F(GcpFiles, SaveCancelledWritesNothing) {
    ui.answerDialogs({""});
    // An empty answer is a cancel: the folder must stay empty.
    EXPECT_FALSE(tessmark::SaveGcpData(state));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A file that cannot be written keeps its message and names the file and the
// system's reason beneath it; nothing is left behind.
TEST_F(GcpFiles, FailedWritesNameTheFileAndTheReason) {
    // A plain file whose name the second case uses as a folder, giving "Not a directory".
    sky::testing::writeFile(dir.file("plain"), "a file, not a folder");
    const struct {
        const char* name;
        std::string gcp, text;
        rlim_t sizeLimit;  // 0: none
        const char* reason;
    } cases[] = {
        {"missing folder", dir.file("no/such/folder/a.gcp"), dir.file("no/such/folder/a.txt"), 0,
         "No such file or directory"},
        {"a file where the folder should be", dir.file("plain/a.gcp"), dir.file("plain/a.txt"), 0, "Not a directory"},
        {"no room for the file", dir.file("a.gcp"), dir.file("a.txt"), 10, "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        ui.answerDialogs({c.gcp});
        // Set before each case to show that a failed save leaves it set.
        state.gcpsUnsaved = true;
        {
            // The optional holds the size limit only inside this block, so the checks and later
            // cases run without it; 10 bytes is too small for either file.
            std::optional<fixture::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            EXPECT_FALSE(tessmark::SaveGcpData(state));
            EXPECT_FALSE(tessmark::WriteGcpText(state, c.text));
        }
        // One message per call: the archive's from SaveGcpData and the text copy's from
        // WriteGcpText, each with the path, "writing failed" and the system's reason.
        ASSERT_EQ(ui.messages.size(), 2u);
        EXPECT_EQ(ui.messages[0].text, "Error Creating GCP file");
        EXPECT_EQ(ui.messages[0].detail, c.gcp + ": writing failed: " + c.reason);
        EXPECT_EQ(ui.messages[1].text, "Error Creating GCP text file");
        EXPECT_EQ(ui.messages[1].detail, c.text + ": writing failed: " + c.reason);
        EXPECT_FALSE(std::filesystem::exists(c.gcp));
        EXPECT_FALSE(std::filesystem::exists(c.text));
        EXPECT_TRUE(state.gcpsUnsaved);  // still to be saved
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // only "plain"
}

// The archive and its text copy are one save: when the text copy cannot be written
// (no room for it, or its name taken by a folder) neither lands, an earlier pair
// stays byte for byte, no temporary file is left, and the GCPs still count as
// unsaved, so a later load asks before dropping them.
TEST_F(GcpFiles, ATextCopyThatFailsUndoesTheWholeSave) {
    const std::string archive = tessmark::EncodeGcpArchive(Four());
    const std::string text = tessmark::FormatGcpText("/data/unc.tif", "/data/ref.tif", Four());
    // The archive of Four() is 14 + 22 × 4 = 102 bytes, so a limit of 106 lets it through, while
    // the text copy, longer by more than 8 bytes, cannot fit.
    ASSERT_LT(archive.size() + 8, text.size());
    const struct {
        const char* name;
        bool earlierArchive;
        bool earlierText;  // else a folder in the text copy's place when no room is limited
        rlim_t sizeLimit;  // 0: none; else room for the archive but not the text copy
        const char* reason;
    } cases[] = {
        {"no room for the text copy, no earlier pair", false, false, archive.size() + 4, "File too large"},
        {"no room for the text copy over an earlier pair", true, true, archive.size() + 4, "File too large"},
        {"a folder in the text copy's place", false, false, 0, "Is a directory"},
        {"a folder in the text copy's place, an earlier archive", true, false, 0, "Is a directory"},
    };
    const std::string gcp = dir.file("set1.gcp"), txt = dir.file("set1.txt");
    const std::string earlierGcp = tessmark::EncodeGcpArchive({Gcp(1, 0, 0, 1, 1)});
    const std::string earlierTxt = "earlier text copy\r\r\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(gcp);
        std::filesystem::remove_all(txt);
        if (c.earlierArchive) writeFile(gcp, earlierGcp);
        if (c.earlierText) writeFile(txt, earlierTxt);
        else if (!c.sizeLimit) std::filesystem::create_directory(txt);
        ui.messages.clear();
        ui.answerDialogs({gcp});
        ui.answerMessages({platform::IDYES});  // replace the earlier pair
        state.gcpsUnsaved = true;
        long whileTold = -1;  // what the folder holds while the failure is told
        // Counts the folder's entries at the moment the text copy's failure is shown, so the undo
        // must be complete by then, not after the message.
        ui.whileShown = [&](const platform::MessageRequest& m) {
            if (m.text == tessmark::msg::kGcpTextError)
                whileTold = std::distance(std::filesystem::directory_iterator(dir.path()), {});
        };
        {
            std::optional<fixture::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            EXPECT_FALSE(tessmark::SaveGcpData(state));
        }
        // Reset so later messages run no counting.
        ui.whileShown = nullptr;
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, "Error Creating GCP text file");
        EXPECT_EQ(ui.messages.back().detail, txt + ": writing failed: " + c.reason);
        if (c.earlierArchive) EXPECT_EQ(readFile(gcp), earlierGcp);
        else EXPECT_FALSE(std::filesystem::exists(gcp));
        if (c.earlierText) EXPECT_EQ(readFile(txt), earlierTxt);
        // Entries expected: the earlier archive if any, plus the text copy's name when an earlier
        // text file or the folder put there holds it; the last case gives 1 + 1 = 2, the first 0.
        const long names = long(c.earlierArchive) + long(c.earlierText || !c.sizeLimit);
        EXPECT_EQ(whileTold, names);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), names);
        EXPECT_TRUE(state.gcpsUnsaved);
        // Loading another file asks first; Cancel keeps the list.
        const std::string other = dir.file("other.gcp");
        writeFile(other, earlierGcp);
        ui.messages.clear();
        ui.answerDialogs({other});
        ui.answerMessages({platform::IDCANCEL});
        // 0 means nothing loaded: the only message is the not-saved question, and Cancel keeps the
        // four GCPs.
        EXPECT_EQ(tessmark::LoadGcpData(state, true), 0);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{tessmark::msg::kGcpsNotSaved});
        EXPECT_EQ(state.gcpList, Four());
        std::filesystem::remove(other);
    }
}

TEST_F(GcpFiles, TextCopyAloneGoesToAsdfInTheCurrentFolder) {
    const auto previous = std::filesystem::current_path();
    // SaveGcpText writes to the relative name "asdf", so the test moves into the temporary folder
    // and back.
    std::filesystem::current_path(dir.path());
    state.uncorrectedPath.clear();  // a path never set gives an empty line
    EXPECT_TRUE(tessmark::SaveGcpText(state));
    std::filesystem::current_path(previous);
    EXPECT_EQ(readFile(dir.file("asdf")), tessmark::FormatGcpText("", "/data/ref.tif", Four()));
    EXPECT_EQ(state.gcpList, Four());
}

TEST_F(GcpFiles, SavingAnEmptyListWritesTwoBytesAndPathLines) {
    // An empty list still saves: the archive is its zero count and the text copy only the two path
    // lines.
    state.gcpList.clear();
    ui.answerDialogs({dir.file("none.gcp")});
    ASSERT_TRUE(tessmark::SaveGcpData(state));
    EXPECT_EQ(readFile(dir.file("none.gcp")), std::string("\0\0", 2));
    EXPECT_EQ(readFile(dir.file("none.txt")), "/data/unc.tif\r\r\n/data/ref.tif\r\r\n");
}

TEST_F(GcpFiles, LoadReplacesTheListAndIdsGoOnAfterTheLastOne) {
    writeFile(dir.file("ids.gcp"),
              tessmark::EncodeGcpArchive({Gcp(4, 10, 10, 15, 7), Gcp(7, 200, 20, 205, 17), Gcp(9, 30, 250, 35, 247)}));
    // Starts at higher order to show that loading chooses the order from the GCP count.
    state.firstOrder = false;
    std::string rms;
    // Captures the RMS text the fit reports.
    state.showRms = [&](const std::string& text) { rms = text; };
    ui.answerDialogs({dir.file("ids.gcp")});
    // 1 means loaded. The three points satisfy u = x + 5, v = y - 3 exactly, so the first-order
    // fit leaves RMS 0; check points come back 0 since the archive holds no flags.
    ASSERT_EQ(tessmark::LoadGcpData(state, true), 1);
    EXPECT_EQ(ui.dialogs[0].kind, platform::FileDialogKind::Open);
    EXPECT_EQ(ui.dialogs[0].filter, "(*.gcp)|*.gcp|");
    ASSERT_EQ(state.gcpList.size(), 3u);
    EXPECT_EQ(state.gcpList[2].m_id, 9);
    EXPECT_EQ(state.gcpList[0].m_checkPoint, 0);
    // Three GCPs choose order 1 and fit it.
    EXPECT_TRUE(state.firstOrder);
    EXPECT_TRUE(state.fitReady);
    EXPECT_EQ(rms, "0.000000");
    ASSERT_TRUE(state.currentGcp);
    // The new current GCP takes the id after the last loaded one, 9 + 1 = 10, and each accepted
    // GCP moves it on by one.
    EXPECT_EQ(state.currentGcp->m_id, 10);
    ASSERT_TRUE(tessmark::AcceptCurrentGcp(state));
    ASSERT_TRUE(tessmark::AcceptCurrentGcp(state));
    EXPECT_EQ(state.gcpList[3].m_id, 10);
    EXPECT_EQ(state.gcpList[4].m_id, 11);
}

TEST_F(GcpFiles, LoadingTwoGcpsLeavesTheFitNotReady) {
    // Two GCPs load (return 1) but leave fitReady false, and the next id is 2 + 1 = 3.
    writeFile(dir.file("two.gcp"), tessmark::EncodeGcpArchive({Gcp(1, 0, 0, 1, 1), Gcp(2, 5, 5, 6, 6)}));
    state.fitReady = true;
    ui.answerDialogs({dir.file("two.gcp")});
    EXPECT_EQ(tessmark::LoadGcpData(state, true), 1);
    EXPECT_FALSE(state.fitReady);
    EXPECT_EQ(state.currentGcp->m_id, 3);
}

TEST_F(GcpFiles, LoadIsRefusedWithoutSessionOrDialog) {
    const struct {
        bool session, dialog;
    } cases[] = {{false, true}, {true, false}, {false, false}};
    // Either a closed session or a call without its dialog flag returns -1 before any dialog, and
    // the list is kept.
    for (const auto& c : cases) {
        state.gcpSessionOpen = c.session;
        EXPECT_EQ(tessmark::LoadGcpData(state, c.dialog), -1);
    }
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_EQ(state.gcpList, Four());
}

TEST_F(GcpFiles, FilesThatCannotBeLoadedKeepTheListAndShowTheirMessage) {
    // Broken files made from one archive: 3 bytes cut off the end, another 8-letter class name at
    // 8, another schema at 4; plus an empty file, a missing one and a folder.
    std::string golden = tessmark::EncodeGcpArchive({Gcp(1, 0, 0, 1, 1), Gcp(2, 5, 5, 6, 6)});
    writeFile(dir.file("short.gcp"), golden.substr(0, golden.size() - 3));
    writeFile(dir.file("class.gcp"), std::string(golden).replace(8, 8, "CPolygon"));
    writeFile(dir.file("schema.gcp"), std::string(golden).replace(4, 2, std::string("\x01\x00", 2)));
    writeFile(dir.file("zero.gcp"), "");
    std::filesystem::create_directory(dir.file("folder.gcp"));
    const struct {
        std::string name, message;
    } cases[] = {
        {"short.gcp", "An attempt was made to access " + dir.file("short.gcp") + " past its end."},
        {"class.gcp", dir.file("class.gcp") + " contained an unexpected object."},
        {"schema.gcp", dir.file("schema.gcp") + " contains an incorrect schema."},
        {"zero.gcp", "An attempt was made to access " + dir.file("zero.gcp") + " past its end."},
        {"missing.gcp", dir.file("missing.gcp") + " was not found."},
        {"folder.gcp", dir.file("folder.gcp") + " could not be accessed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        state.fitReady = true;
        state.nextGcpId = 5;
        ui.answerDialogs({dir.file(c.name)});
        // Each returns 0 with exactly one message naming the file, and neither the list, fitReady
        // nor the id counter changes.
        EXPECT_EQ(tessmark::LoadGcpData(state, true), 0);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(state.gcpList, Four());
        EXPECT_TRUE(state.fitReady);
        EXPECT_EQ(state.nextGcpId, 5);
    }
}

TEST_F(GcpFiles, EmptyArchiveEmptiesTheListAndSaysSo) {
    // A whole archive of zero records, unlike a cut-short one, does replace the list: it is
    // emptied, the fit is no longer ready, and the single message is "empty".
    writeFile(dir.file("none.gcp"), std::string("\0\0", 2));
    state.fitReady = true;
    ui.answerDialogs({dir.file("none.gcp")});
    EXPECT_EQ(tessmark::LoadGcpData(state, true), 0);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"empty"});
    EXPECT_TRUE(state.gcpList.empty());
    EXPECT_FALSE(state.fitReady);
}

TEST_F(GcpFiles, CancelledLoadChangesNothing) {
    // Cancelling the open dialog returns 0 with no message.
    ui.answerDialogs({""});
    EXPECT_EQ(tessmark::LoadGcpData(state, true), 0);
    EXPECT_EQ(state.gcpList, Four());
    EXPECT_TRUE(ui.messages.empty());
}

TEST(GcpNumbering, CounterFollowsThePickedRecords) {
    TessmarkState s;
    // Accepting with no current GCP fails; each NewCurrentGcp takes the next number, so a second
    // call gives 2.
    EXPECT_FALSE(tessmark::AcceptCurrentGcp(s));  // nothing being picked
    EXPECT_EQ(tessmark::NewCurrentGcp(s).m_id, 1);
    EXPECT_EQ(tessmark::NewCurrentGcp(s).m_id, 2);
    // The first GCP of an empty list is number 1 whatever the counter said.
    ASSERT_TRUE(tessmark::AcceptCurrentGcp(s));
    // Accepting also starts the next current GCP, here id 2.
    EXPECT_EQ(s.gcpList[0].m_id, 1);
    EXPECT_EQ(s.currentGcp->m_id, 2);
    // Dropping the current GCP gives its number back: the next NewCurrentGcp is 2 again.
    tessmark::DropCurrentGcp(s);
    EXPECT_FALSE(s.currentGcp);
    EXPECT_EQ(tessmark::NewCurrentGcp(s).m_id, 2);
    s.fitReady = true;
    tessmark::RestartGcpCollection(s);
    EXPECT_TRUE(s.gcpList.empty());
    EXPECT_EQ(s.nextGcpId, 0);
    EXPECT_FALSE(s.fitReady);
    // At the largest int the id given is that value itself, not a wrapped negative.
    s.nextGcpId = std::numeric_limits<int>::max();
    EXPECT_EQ(tessmark::NewCurrentGcp(s).m_id, std::numeric_limits<int>::max());
}

}  // namespace
