/*
 * Tests the platform layer's core services without a real GUI: message boxes and their default
 * answers, conversion of file-dialog filters, handling of save names and patterns, the progress
 * and wait-cursor hooks, disk and process helpers, and notification of a document's views. A
 * ScriptedUi on the stack hands out queued answers and records each request, and the tests compare
 * what it recorded. Tests that touch files work in a fresh TempDir.
 */
#include "platform/core/Document.h"
#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace platform;

TEST(Messages, ScriptedAnswersAndRecordedTexts) {
    sky::testing::ScriptedUi ui;
    // Only one answer is queued, so the AfxMessageBox call finds the queue empty and gets IDOK.
    ui.answerMessages({IDNO});
    EXPECT_EQ(MessageBox("Save changes?", "Skyloom", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(AfxMessageBox("Unable to Write to Disk"), IDOK);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].caption, "Skyloom");
    EXPECT_EQ(ui.messages[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
    // AfxMessageBox takes no caption, so it is recorded with the application caption.
    EXPECT_EQ(ui.messages[1].caption, applicationCaption());
    EXPECT_EQ(ui.lastText(), "Unable to Write to Disk");
}

TEST(Messages, DetailGoesWithTheText) {
    sky::testing::ScriptedUi ui;
    // The detail is a separate fourth argument; the text keeps its trailing newline as written.
    MessageBox("failure in makegeo\n", "Tessmark", MB_OK, "/data/scene.tif: not a TIFF file");
    MessageBox("TIFF for main ", "Tessmark");
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "failure in makegeo\n");
    EXPECT_EQ(ui.messages[0].detail, "/data/scene.tif: not a TIFF file");
    EXPECT_EQ(ui.messages[1].detail, "");
}

TEST(Messages, DefaultAnswerIsTheFirstButton) {
    struct Case { unsigned flags; int answer; };
    // Each row pairs button flags with the answer given when nothing is scripted. Icon bits do not
    // change the answer, and MB_SAVEDISCARDCANCEL answers IDYES.
    const Case cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDOK}, {MB_YESNO, IDYES},
                          {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES}, {MB_RETRYCANCEL, IDRETRY},
                          {MB_SAVEDISCARDCANCEL, IDYES}};
    for (const auto& c : cases) EXPECT_EQ(defaultAnswer(c.flags), c.answer) << c.flags;
}

TEST(FileDialogs, FiltersBecomeQtNameFiltersThatIgnoreCase) {
    struct Case { const char* filter; std::vector<std::string> qt; };
    // Filters are "description|patterns|" pairs, and "||" ends the list. Each pattern is listed in
    // lower case and then in upper case, so "*.tif;*.tiff" becomes "*.tif *.TIF *.tiff *.TIFF" and
    // "*.MRZ" becomes "*.mrz *.MRZ". Repeats are dropped, spaces after ";" are trimmed, pairs
    // after "||" are ignored, and "*.*" becomes "*".
    const Case cases[] = {
        {"(*.tif)|*.tif|", {"(*.tif) (*.tif *.TIF)"}},
        {"Images (*.tif)|*.tif;*.tiff|MRZ|*.MRZ||", {"Images (*.tif) (*.tif *.TIF *.tiff *.TIFF)", "MRZ (*.mrz *.MRZ)"}},
        {"(QRV)|*.t-3;*.T-3;*.tqm|", {"(QRV) (*.t-3 *.T-3 *.tqm *.TQM)"}},  // written twice, listed once
        {"Data Files|*.tif; *.TIF|", {"Data Files (*.tif *.TIF)"}},
        {"Data Files|*.tif; *.TIF||Data Files|*.kpl; *.KPL|", {"Data Files (*.tif *.TIF)"}},
        {"All Files (*.*)|*.*||", {"All Files (*.*) (*)"}},  // every file, names without a dot too
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(convertFilter(c.filter), c.qt) << c.filter;
}

TEST(FileDialogs, OpenDialogsAlsoOfferEveryFile) {
    struct Case { const char* filter; std::vector<std::string> qt; };
    // When the filter already has a "*.*" entry, no second catch-all is appended; an empty filter
    // gives only the catch-all.
    const Case cases[] = {
        {"(*.mos)|*.mos|", {"(*.mos) (*.mos *.MOS)", "All Files (*)"}},
        {"TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||", {"TIFF Files (*.tif) (*.tif *.TIF)", "All Files (*.*) (*)"}},
        {"", {"All Files (*)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(openDialogFilters(c.filter), c.qt) << c.filter;
}

TEST(FileDialogs, SaveAppendsTheDefaultExtensionToABareName) {
    sky::testing::ScriptedUi ui;
    // Four answers: a bare name, a name with its own extension, a name whose only dot is in a
    // folder, and an empty answer that reads as Cancel. The dot in "a.b" belongs to the folder, so
    // "out" still gets ".tif".
    ui.answerDialogs({"/tmp/out", "/tmp/out.mrz", "/tmp/a.b/out", ""});
    FileDialogRequest r;
    r.filter = "(*.tif)|*.tif|";
    r.defaultExt = "tif";
    EXPECT_EQ(GetSaveFileName(r).value(), "/tmp/out.tif");
    EXPECT_EQ(GetSaveFileName(r).value(), "/tmp/out.mrz");
    EXPECT_EQ(GetSaveFileName(r).value(), "/tmp/a.b/out.tif");
    EXPECT_FALSE(GetSaveFileName(r).has_value());
    EXPECT_EQ(ui.dialogs.size(), 4u);
    EXPECT_EQ(ui.dialogs[0].kind, FileDialogKind::Save);
}

// A name holding * or ? is a filter, never a file to write: every program's Save
// dialogs take it so.
TEST(FileDialogs, APatternProposedBecomesTheFilterAndAnEmptyName) {
    struct Case {
        const char* initialName;
        const char* patternName;
        const char* filter, *dir, *name;
    };
    // Columns: proposed name, patternName, and the expected filter, folder and name. The pattern
    // becomes a first entry described as "(pattern)", unless the caller's filter already has it.
    // Its folder goes to initialDir, and the name box gets patternName, or stays empty when
    // patternName is itself a pattern. "/x?.tif" shows that ? counts as a pattern and that the
    // root folder "/" is kept.
    const Case cases[] = {
        {"*.tif", "", "(*.tif)|*.tif|(*.*)|*.*|", "", ""},                      // the caller's own filter is not repeated
        {"*.lut", "", "(*.lut)|*.lut|(*.tif)|*.tif|(*.*)|*.*|", "", ""},
        {"/data/scenes/*.mrz", "scene.mrz", "(*.mrz)|*.mrz|(*.tif)|*.tif|(*.*)|*.*|", "/data/scenes", "scene.mrz"},
        {"/x?.tif", "", "(x?.tif)|x?.tif|(*.tif)|*.tif|(*.*)|*.*|", "/", ""},
        {"*.tif", "*.bad", "(*.tif)|*.tif|(*.*)|*.*|", "", ""},  // a pattern is never proposed as the name
    };
    for (const auto& c : cases) {
        FileDialogRequest r;
        r.filter = "(*.tif)|*.tif|(*.*)|*.*|";
        r.initialName = c.initialName;
        r.patternName = c.patternName;
        const FileDialogRequest turned = patternAsFilter(r);
        EXPECT_EQ(turned.filter, c.filter) << c.initialName;
        EXPECT_EQ(turned.initialDir, c.dir) << c.initialName;
        EXPECT_EQ(turned.initialName, c.name) << c.initialName;
    }
    // Names without a pattern stay as the caller wrote them.
    for (const char* name : {"output.tif", "/data/scene.tif", "", "/data/a*b/out.tif"}) {
        FileDialogRequest r;
        r.filter = "(*.tif)|*.tif|";
        r.initialName = name;
        EXPECT_FALSE(isNamePattern(name)) << name;
        EXPECT_EQ(patternAsFilter(r).initialName, name);
        EXPECT_EQ(patternAsFilter(r).filter, "(*.tif)|*.tif|");
    }
}

TEST(FileDialogs, AChosenPatternIsNeverReturnedToBeWritten) {
    sky::testing::ScriptedUi ui;
    // Enter on "*.tif", then on "*.mrz" typed, then a real name.
    ui.answerDialogs({"/work/in/*.tif", "/work/in/*.mrz", "/work/in/out", "/tmp/x?", ""});
    FileDialogRequest r;
    r.filter = "(*.tif)|*.tif|(*.*)|*.*|";
    r.defaultExt = "tif";
    r.initialName = "*.tif";
    EXPECT_EQ(GetSaveFileName(r).value(), "/work/in/out.tif");
    // Each pattern answer reopened the dialog, so one call showed three dialogs.
    ASSERT_EQ(ui.dialogs.size(), 3u);
    // The dialog reopened after "*.tif" keeps the filter unchanged, because "*.tif" already leads
    // it. It takes its folder from the answer and leaves the name box empty.
    EXPECT_EQ(ui.dialogs[1].filter, "(*.tif)|*.tif|(*.*)|*.*|");
    EXPECT_EQ(ui.dialogs[1].initialDir, "/work/in");
    EXPECT_EQ(ui.dialogs[1].initialName, "");
    // After "*.mrz" was typed, that pattern is put in front of the caller's entries.
    EXPECT_EQ(ui.dialogs[2].filter, "(*.mrz)|*.mrz|(*.tif)|*.tif|(*.*)|*.*|");
    // A pattern, then Cancel: nothing to write.
    EXPECT_FALSE(GetSaveFileName(r).has_value());
    // The second call showed two dialogs, and its empty answer ended it with no value.
    EXPECT_EQ(ui.dialogs.size(), 5u);
}

TEST(Progress, RecorderSeesTheCalls) {
    // While the recorder exists it receives the calls made on the object from makeProgress: each
    // StepIt counts once, and the caption is the first call recorded.
    sky::testing::ProgressRecorder rec;
    auto p = makeProgress();
    p->SetCaption("Progress Monitor");
    p->Create();
    p->SetRange(0, 2);
    p->StepIt();
    p->StepIt();
    p->DestroyWindow();
    EXPECT_EQ(rec.steps, 2);
    EXPECT_EQ(rec.calls.front(), "Caption:Progress Monitor");
}

TEST(WaitCursor, NestsAndRestores) {
    int begun = 0, ended = 0;
    // The begin hook runs only when the depth goes from zero to one, and the end hook only when it
    // returns to zero, so two nested cursors give one call of each.
    WaitCursor::setHooks([&] { ++begun; }, [&] { ++ended; });
    {
        WaitCursor a;
        WaitCursor b;
        EXPECT_EQ(WaitCursor::depth(), 2);
    }
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    // Cleared so no later code calls lambdas that refer to this test's locals.
    WaitCursor::setHooks(nullptr, nullptr);
}

TEST(System, FreeSpaceAndFileSize) {
    sky::testing::TempDir dir;
    // Neither "a" nor "b" exists, yet a free-space figure still comes back.
    EXPECT_TRUE(freeDiskSpace(dir.file("a/b/c.tif")).has_value());
    sky::testing::writeFile(dir.file("f.bin"), "12345");
    EXPECT_EQ(fileSize(dir.file("f.bin")).value(), 5u);
    EXPECT_FALSE(fileSize(dir.file("none")).has_value());
}

TEST(System, StartDetachedRunsWithoutAShell) {
    sky::testing::TempDir dir;
    // Through a shell this name would also create "injected" in the working folder.
    std::string marker = dir.file("ran; touch injected");
    ASSERT_TRUE(startDetached("/usr/bin/touch", {marker}, dir.path().string()));
    // The child runs detached, so the test polls for its file up to 100 times at 20 ms, about two
    // seconds.
    for (int i = 0; i < 100 && !std::ifstream(marker).good(); ++i) usleep(20000);
    EXPECT_TRUE(std::ifstream(marker).good());
    EXPECT_FALSE(std::ifstream(dir.file("injected")).good());
    // A program that does not exist makes startDetached return false.
    EXPECT_FALSE(startDetached(dir.file("no-such-program")));
}

// A view that records each hint it receives, in order.
struct RecordingView : CView {
    std::vector<long> hints;
    void OnUpdate(CView*, long hint) override { hints.push_back(hint); }
};

TEST(Document, HintsSkipTheSenderAndGoneViews) {
    CDocument doc;
    RecordingView a, b;
    doc.AddView(&a);
    doc.AddView(&b);
    // The sender a is skipped for 1097; a null sender means every view gets 1084.
    doc.UpdateAllViews(&a, 1097);
    doc.UpdateAllViews(nullptr, 1084);
    EXPECT_EQ(a.hints, std::vector<long>({1084}));
    EXPECT_EQ(b.hints, std::vector<long>({1097, 1084}));
    {
        // c is destroyed at the closing brace, and the document must drop it, leaving a and b.
        RecordingView c;
        doc.AddView(&c);
    }
    EXPECT_EQ(doc.views().size(), 2u);
}

}  // namespace
