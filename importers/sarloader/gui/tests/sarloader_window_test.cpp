#include "importers/sarloader/gui/SarloaderDlg.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

QPushButton* ButtonOf(QWidget& w, int id) { return w.findChild<QPushButton*>(QString::number(id)); }

TEST(SarloaderWindow, ListsTheFolderPicksTheOutputAndImports) {
    TempDir dir;
    for (const char* name : {"imagery_VV.tif", "imagery_HH.tif", "imagery_HV.tif"}) {
        fixture::TiffRecipe s;
        s.cols = 20;
        s.rows = 10;
        s.bits = 16;
        ASSERT_TRUE(fixture::writeTiff(dir.file(name), s));
    }
    sky::testing::writeFile(dir.file("product.xml"), "<product/>");
    CSarloaderDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "RadarsatSat-2 (Tiff)  Import");
    EXPECT_FALSE(ButtonOf(dlg, 1000)->isHidden());
    ScriptedUi ui;

    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "No Output File Selected");

    ui.answerDialogs({dir.file("imagery_VV.tif"), dir.file("imagery_VV.tif"), dir.file("stack")});
    ButtonOf(dlg, 1004)->click();
    EXPECT_EQ(ui.dialogs[0].filter, "Data Files (*.tif;*.TIF)|*.tif; *.TIF||");
    EXPECT_EQ(dlg.m_folder, dir.path().string() + "/");
    ASSERT_EQ(dlg.List()->count(), 3);
    EXPECT_EQ(dlg.List()->item(0)->text().toStdString(), dir.file("imagery_HH.tif"));  // name order
    EXPECT_EQ(dlg.List()->item(2)->text().toStdString(), dir.file("imagery_VV.tif"));
    ButtonOf(dlg, 1004)->click();  // the same folder again: each file still once
    EXPECT_EQ(dlg.List()->count(), 3);
    ButtonOf(dlg, 1005)->click();
    EXPECT_EQ(ui.dialogs[2].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dlg.m_outputPath, dir.file("stack.tif"));
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text().toStdString(), dir.file("stack.tif"));

    dlg.List()->item(1)->setSelected(true);
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "No Of Files Are Not Sufficient");

    dlg.List()->item(0)->setSelected(true);
    dlg.List()->item(2)->setSelected(true);
    dlg.show();
    const QImage shot = dlg.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const char* folder = std::getenv("SKY_SCREENSHOTS")) shot.save(QString(folder) + "/sarloader.png");
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "Data Imported Succesfully");
    EXPECT_EQ(dlg.Progress()->value(), 0);
    EXPECT_TRUE(dlg.isVisible());  // stays open; the list keeps its entries and selection
    EXPECT_EQ(dlg.List()->selectedItems().size(), 3);
    const auto stack = fixture::readImage(dir.file("stack.tif"));
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->bands, 3);

    // A misfit is named and nothing is written.
    fixture::TiffRecipe wide;
    wide.cols = 21;
    wide.rows = 10;
    wide.bits = 16;
    ASSERT_TRUE(fixture::writeTiff(dir.file("wide.tif"), wide));
    dlg.List()->addItem(QString::fromStdString(dir.file("wide.tif")));
    dlg.List()->item(3)->setSelected(true);
    ui.answerDialogs({dir.file("other")});
    ButtonOf(dlg, 1005)->click();
    ButtonOf(dlg, 1)->click();
    EXPECT_NE(ui.lastText().find(dir.file("wide.tif") + " (21 x 10 pixels of 16 bits) does not match"),
              std::string::npos)
        << ui.lastText();
    EXPECT_FALSE(std::filesystem::exists(dir.file("other.tif")));
    dlg.hide();
}

// Lines picked by mistake come out again (Remove, or Delete in the list; all selected
// clears it), and one file picked twice is stacked twice only after a Yes.
TEST(SarloaderWindow, RemoveLinesAndAskBeforeStackingAFileTwice) {
    TempDir dir;
    for (const char* name : {"a.tif", "b.tif", "c.tif"}) {
        fixture::TiffRecipe s;
        s.cols = 6;
        s.rows = 4;
        ASSERT_TRUE(fixture::writeTiff(dir.file(name), s));
    }
    std::filesystem::create_symlink(dir.file("a.tif"), dir.file("link.tif"));
    CSarloaderDlg dlg;
    dlg.show();
    ScriptedUi ui;
    ui.answerDialogs({dir.file("a.tif"), dir.file("out")});
    ButtonOf(dlg, 1004)->click();
    ButtonOf(dlg, 1005)->click();
    ASSERT_EQ(dlg.List()->count(), 4);  // a, b, c and the link to a

    struct Case {
        const char* what;
        std::vector<int> selected;
        int answer;  // 0: no question expected
        bool written;
    };
    const Case cases[] = {
        {"a and its link, No", {0, 3}, platform::IDNO, false},
        {"a and its link, Yes", {0, 3}, platform::IDYES, true},
        {"a and b", {0, 1}, 0, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir.file("out.tif"));
        dlg.List()->clearSelection();
        for (int row : c.selected) dlg.List()->item(row)->setSelected(true);
        const std::size_t before = ui.messages.size();
        if (c.answer) ui.answerMessages({c.answer});
        ButtonOf(dlg, 1)->click();
        if (c.answer) {
            ASSERT_GT(ui.messages.size(), before) << c.what;
            EXPECT_EQ(ui.messages[before].text, dir.file("link.tif") + "\nis the same file as\n" + dir.file("a.tif") +
                                                     "\nStack it twice, as two bands of the output?")
                << c.what;
        }
        EXPECT_EQ(std::filesystem::exists(dir.file("out.tif")), c.written) << c.what;
        EXPECT_EQ(ui.lastText(), c.written ? "Data Imported Succesfully" : ui.messages[before].text) << c.what;
    }

    dlg.List()->clearSelection();
    dlg.List()->item(1)->setSelected(true);
    ButtonOf(dlg, 1000)->click();
    ASSERT_EQ(dlg.List()->count(), 3);
    EXPECT_EQ(dlg.List()->item(1)->text().toStdString(), dir.file("c.tif"));
    dlg.List()->setFocus();
    dlg.List()->setCurrentRow(0);
    QTest::keyClick(dlg.List(), Qt::Key_Delete);
    ASSERT_EQ(dlg.List()->count(), 2);
    EXPECT_EQ(dlg.List()->item(0)->text().toStdString(), dir.file("c.tif"));
    dlg.List()->selectAll();
    ButtonOf(dlg, 1000)->click();
    EXPECT_EQ(dlg.List()->count(), 0);
    dlg.hide();
}

// An output that is one of the selected files, under any name, is refused and nothing
// is written; the dialog keeps its entries.
TEST(SarloaderWindow, RefusesAnOutputThatIsOneOfTheSelectedFiles) {
    TempDir dir;
    namespace fs = std::filesystem;
    for (const char* name : {"a.tif", "b.tif"}) {
        fixture::TiffRecipe s;
        s.cols = 6;
        s.rows = 4;
        ASSERT_TRUE(fixture::writeTiff(dir.file(name), s));
    }
    fs::create_directory(dir.file("other"));
    fs::create_symlink(dir.file("b.tif"), dir.file("other/link.tif"));
    fs::create_hard_link(dir.file("a.tif"), dir.file("other/hard.tif"));
    const std::string a = sky::testing::readFile(dir.file("a.tif")), b = sky::testing::readFile(dir.file("b.tif"));
    CSarloaderDlg dlg;
    ScriptedUi ui;
    ui.answerDialogs({dir.file("a.tif")});
    ButtonOf(dlg, 1004)->click();
    dlg.List()->selectAll();

    struct Case {
        std::string output;  // as chosen in the save dialog
        std::string input;   // the selected file it names
    };
    const Case cases[] = {
        {dir.file("a.tif"), dir.file("a.tif")},
        {dir.file("other/../b"), dir.file("b.tif")},  // ".tif" added, another spelling
        {dir.file("other/link.tif"), dir.file("b.tif")},
        {dir.file("other/hard.tif"), dir.file("a.tif")},
    };
    for (const Case& c : cases) {
        ui.answerDialogs({c.output});
        ui.answerMessages({platform::IDYES});  // replace the existing file: asked when chosen
        ButtonOf(dlg, 1005)->click();
        const std::size_t before = ui.messages.size();
        ButtonOf(dlg, 1)->click();
        ASSERT_EQ(ui.messages.size(), before + 1) << c.output;
        EXPECT_EQ(ui.lastText().rfind("The output file is one of the input files", 0), 0u) << ui.lastText();
        EXPECT_EQ(ui.messages.back().detail, "Output: " + dlg.m_outputPath + "\nInput: " + c.input);
        EXPECT_EQ(sky::testing::readFile(dir.file("a.tif")), a) << c.output;
        EXPECT_EQ(sky::testing::readFile(dir.file("b.tif")), b) << c.output;
        EXPECT_EQ(dlg.List()->selectedItems().size(), 2) << c.output;
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1002")->text().toStdString(), dlg.m_outputPath);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);  // a, b, other
}

// An existing file is replaced only after a Yes: asked for the name with its ".tif"
// when it is chosen, and again at Import when an earlier import has written it since.
TEST(SarloaderWindow, AsksBeforeReplacingAFileThatIsNoInput) {
    TempDir dir;
    for (const char* name : {"a.tif", "b.tif"}) {
        fixture::TiffRecipe s;
        s.cols = 6;
        s.rows = 4;
        ASSERT_TRUE(fixture::writeTiff(dir.file(name), s));
    }
    sky::testing::writeFile(dir.file("old.tif"), "earlier stack");
    CSarloaderDlg dlg;
    ScriptedUi ui;
    ui.answerDialogs({dir.file("a.tif")});
    ButtonOf(dlg, 1004)->click();
    dlg.List()->item(0)->setSelected(true);
    dlg.List()->item(1)->setSelected(true);
    const std::string question = dir.file("old.tif") + " already exists.\nDo you want to replace it?";

    // Typed without its extension: the dialog's own question would not have seen it.
    ui.answerDialogs({dir.file("old")});
    ui.answerMessages({platform::IDNO});
    ButtonOf(dlg, 1005)->click();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{question});
    EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
    EXPECT_EQ(dlg.m_outputPath, "");  // No: the earlier choice (none) stays
    ui.answerDialogs({dir.file("old")});
    ui.answerMessages({platform::IDYES});
    ButtonOf(dlg, 1005)->click();
    EXPECT_EQ(dlg.m_outputPath, dir.file("old.tif"));
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "Data Imported Succesfully");
    EXPECT_EQ(ui.messages.size(), 3u);  // no second question for the file agreed to

    // A second Import would replace the first one's stack: asked, and No keeps it.
    const std::string first = sky::testing::readFile(dir.file("old.tif"));
    ui.answerMessages({platform::IDNO});
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), question);
    EXPECT_EQ(sky::testing::readFile(dir.file("old.tif")), first);
    ui.answerMessages({platform::IDYES});
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "Data Imported Succesfully");

    // A new name asks nothing.
    ui.answerDialogs({dir.file("new")});
    const std::size_t before = ui.messages.size();
    ButtonOf(dlg, 1005)->click();
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.texts().size(), before + 1);
    EXPECT_TRUE(std::filesystem::exists(dir.file("new.tif")));

    // No to another existing name keeps "new.tif", which its import has written since:
    // the next Import asks about it.
    ui.answerDialogs({dir.file("old.tif")});
    ui.answerMessages({platform::IDNO, platform::IDNO});
    ButtonOf(dlg, 1005)->click();
    EXPECT_EQ(dlg.m_outputPath, dir.file("new.tif"));
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), dir.file("new.tif") + " already exists.\nDo you want to replace it?");
}

}  // namespace
