/*
 * Tests the info dialog: the conversion it applies to report text before saving, the path it
 * derives from a chosen name, and its save, modal and modeless behaviour. A ScriptedUi answers
 * file dialogs from a queue and records messages, so the tests run without real prompts.
 */
#include "raster/gui/InfoDialog.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using sky::testing::readFile;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

TEST(InfoDialogText, ConversionForTheFile) {
    struct Case { std::string in, out; };
    // Only CR LF pairs become LF; a lone CR or an LF followed by CR stays, and each tab becomes
    // four spaces.
    const Case cases[] = {
        {"A\r\n\tB", "A\n    B"}, {"a\rb", "a\rb"}, {"a\n\r", "a\n\r"}, {"\r\n\r\n", "\n\n"}, {"\t\t", "        "}, {"", ""},
    };
    for (auto c : cases) {
        CInfoDialog::ConvertForFile(c.in);
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(InfoDialogText, ReportPathKeepsTheFolderAndEndsInTxt) {
    struct Case { const char* chosen; const char* path; };
    // Only the extension of the last path component is replaced with txt; a dot in a folder name
    // is left alone.
    const Case cases[] = {
        {"/d/report.txt", "/d/report.txt"}, {"/d/report", "/d/report.txt"}, {"/d/report.v2.dat", "/d/report.v2.txt"},
        {"/d.x/report", "/d.x/report.txt"}, {"report.txt", "report.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(CInfoDialog::ReportPath(c.chosen), c.path) << c.chosen;
}

class InfoDialogSave : public ::testing::Test {
protected:
    // The dialog edits the document's text through this pointer, so the tests can see the in-place
    // conversion in headerText.
    void SetUp() override {
        headerText = "A\r\n\tB";
        dlg.m_pDocText = &headerText;
        dlg.Create();
    }
    TempDir dir;
    ScriptedUi ui;
    std::string headerText;
    CInfoDialog dlg;
};

TEST_F(InfoDialogSave, WritesTheDocumentTextAtTheChosenPath) {
    std::filesystem::create_directory(dir.path() / "sub");
    // The answer has no extension; the dialog adds .txt.
    ui.answerDialogs({dir.file("sub/report")});
    dlg.saveAction()->trigger();
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(ui.dialogs[0].defaultExt, "txt");
    EXPECT_EQ(ui.dialogs[0].filter, "(*.txt)|*.txt|");
    EXPECT_EQ(ui.dialogs[0].initialName, "");
    EXPECT_EQ(readFile(dir.file("sub/report.txt")), std::string("A\n    B"));
    EXPECT_EQ(headerText, "A\n    B");  // converted in place: the next dump shows it
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(InfoDialogSave, TypedWithOrWithoutExtensionGivesTheSameFile) {
    ui.answerDialogs({dir.file("report.txt")});
    dlg.OnFileSave();
    EXPECT_EQ(readFile(dir.file("report.txt")), "A\n    B");
    std::filesystem::remove(dir.file("report.txt"));
    ui.answerDialogs({dir.file("report")});
    dlg.OnFileSave();
    EXPECT_EQ(readFile(dir.file("report.txt")), "A\n    B");
}

TEST_F(InfoDialogSave, CancelChangesNothing) {
    // An empty answer is a cancelled prompt: nothing is converted and no file appears.
    ui.answerDialogs({""});
    dlg.OnFileSave();
    EXPECT_EQ(headerText, "A\r\n\tB");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(InfoDialogSave, UnwritablePathSaysSo) {
    ui.answerDialogs({dir.file("missing/report.txt")});
    dlg.OnFileSave();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Could not write"});
    // The detail line joins the path with the system's error text.
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing/report.txt") + ": writing failed: No such file or directory");
}

TEST(InfoDialog, ModalReportWithoutDocumentSavesItsOwnText) {
    TempDir dir;
    ScriptedUi ui;
    ui.answerDialogs({dir.file("proj")});
    CInfoDialog dlg;
    dlg.m_text = " Header Report\r\n\tX";
    // The single-shot runs inside DoModal's event loop; Text shows CR LF as LF with the tab kept,
    // and button 1 closes the dialog with IDOK.
    QTimer::singleShot(0, &dlg, [&dlg] {
        EXPECT_EQ(dlg.Text(), " Header Report\n\tX");
        dlg.OnFileSave();
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_EQ(readFile(dir.file("proj.txt")), " Header Report\n    X");
    // Without a document pointer the save converts a copy, leaving m_text as it was set.
    EXPECT_EQ(dlg.m_text, " Header Report\r\n\tX");
}

TEST(InfoDialog, ModelessWindowStartsHiddenAndIsKeptWhenClosed) {
    CInfoDialog dlg;
    EXPECT_FALSE(dlg.HasWindow());
    ASSERT_TRUE(dlg.Create());
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), "INFO");
    // Controls are found by numeric object names.
    auto* text = dlg.findChild<QPlainTextEdit*>("2000");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isReadOnly());
    dlg.show();
    dlg.SetText("line 1\r\nline 2");
    EXPECT_EQ(text->toPlainText(), "line 1\nline 2");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.HasWindow());
    EXPECT_EQ(dlg.saveAction()->text(), "SAVE");
    EXPECT_EQ(dlg.saveAction()->objectName(), "32854");
}

}  // namespace
