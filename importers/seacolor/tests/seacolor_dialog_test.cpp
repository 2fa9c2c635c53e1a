// Seacolor's dialog on the offscreen platform: the choices, OK's messages and exit
// codes, the files an import leaves, and a failed import that keeps the dialog.
#include "importers/seacolor/SeacolorDlg.h"
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include "platform/testing/ScriptedUi.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using fixture::OceanScene;

// Members are built in declaration order, so the scene, the scripted answers and the exit recorder
// exist before the dialog.
class SeacolorDialogTest : public ::testing::Test {
protected:
    // The assertion makes a wrong id fail the test instead of dereferencing null.
    void Press(const char* id) {
        auto* b = dlg.findChild<QPushButton*>(id);
        ASSERT_TRUE(b) << id;
        b->click();
    }
    QCheckBox* Box(int id) { return dlg.findChild<QCheckBox*>(QString::number(id)); }
    std::string Edit(const char* id) { return dlg.findChild<QLineEdit*>(id)->text().toStdString(); }
    // Queues two answers, taken in order by the product browse and then by the folder browse.
    void Choose(const std::string& product, const std::string& folder) {
        ui.answerDialogs({product, folder});
        Press("1000");
        Press("1001");
    }

    OceanScene scene;
    sky::testing::ScriptedUi ui;
    sky::testing::ExitRecorder exits;
    CSeacolorDlg dlg;
};

TEST_F(SeacolorDialogTest, StartsWithAllBandsTicked) {
    EXPECT_EQ(dlg.windowTitle(), "Read QRV W6 TQM Data");
    EXPECT_TRUE(Box(1012)->isChecked());
    for (int id = 1004; id <= 1011; ++id) {
        ASSERT_TRUE(Box(id));
        EXPECT_FALSE(Box(id)->isChecked());
        // The label number is the id minus 1003; for example, 1004 reads "Band 1".
        EXPECT_EQ(Box(id)->text(), QString("Band %1").arg(id - 1003));
    }
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1002")->isReadOnly());
    EXPECT_TRUE(dlg.findChild<QProgressBar*>("1014"));
    // The About item is looked up as a child action with id 101.
    ASSERT_TRUE(dlg.findChild<QAction*>("101"));
    EXPECT_EQ(dlg.findChild<QAction*>("101")->text(), "&About Seacolor...");
}

TEST_F(SeacolorDialogTest, BrowsesForTheProductAndTheFolder) {
    Choose(scene.product, scene.out);
    EXPECT_EQ(Edit("1002"), scene.product);
    EXPECT_EQ(Edit("1003"), scene.out);
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[0].filter, "HDF Files (*.hdf)|*.hdf|All Files (*.*)|*.*||");
    EXPECT_EQ(ui.dialogs[1].kind, platform::FileDialogKind::Folder);
    EXPECT_EQ(ui.dialogs[1].title, "Select the folder to set Environment");
    // Cancelled: the product is forgotten, the folder kept.
    ui.answerDialogs({"", ""});
    // Both browses get an empty answer.
    Press("1000");
    Press("1001");
    EXPECT_EQ(Edit("1002"), "");
    EXPECT_EQ(Edit("1003"), scene.out);
}

TEST_F(SeacolorDialogTest, OkAsksForWhatIsMissing) {
    // OK is pressed with nothing chosen, then with only the product. The input is checked first,
    // so each message appears once, and no exit is recorded.
    Press("1");
    ui.answerDialogs({scene.product});
    Press("1000");
    Press("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Please Select Input filename", "Please Select Output Path"}));
    EXPECT_TRUE(exits.codes.empty());
}

TEST_F(SeacolorDialogTest, ImportsTheTickedBands) {
    struct Case {
        const char* what;
        std::vector<int> ticked;  // check box ids
        int samples;              // 0: no image
        const char* message;
    } cases[] = {
        {"none", {}, 0, "Only Ancillary Files are Prepared"},
        {"bands 2 and 7", {1005, 1010}, 2, "TQM Data Down loading completed successfully"},
        {"all and band 3", {1012, 1006}, 8, "TQM Data Down loading completed successfully"},
    };
    // Each case empties the output folder and builds its own recorders and dialog, so answers and
    // exits cannot carry over between cases.
    for (const Case& c : cases) {
        std::filesystem::remove_all(scene.out);
        std::filesystem::create_directory(scene.out);
        sky::testing::ScriptedUi caseUi;
        sky::testing::ExitRecorder caseExits;
        CSeacolorDlg d;
        caseUi.answerDialogs({scene.product, scene.out});
        d.findChild<QPushButton*>("1000")->click();
        d.findChild<QPushButton*>("1001")->click();
        // All Bands must be unticked first, or every band is requested whatever else is ticked.
        // The last case ticks it again.
        d.findChild<QCheckBox*>("1012")->setChecked(false);
        for (int id : c.ticked) d.findChild<QCheckBox*>(QString::number(id))->setChecked(true);
        d.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(caseUi.texts(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(caseExits.codes, std::vector<int>{0}) << c.what;
        const auto image = fixture::ReadFloatImage(scene.Out(scene.base + ".tif"));
        EXPECT_EQ(image.samples, c.samples) << c.what;
        // A band stack adds the image to the three side files; with no bands, only the three side
        // files remain.
        EXPECT_EQ(fixture::Listing(scene.out).size(), c.samples ? 4u : 3u) << c.what;
        if (c.samples) {
            EXPECT_EQ(d.findChild<QProgressBar*>("1014")->maximum(), 4);
            EXPECT_EQ(d.findChild<QProgressBar*>("1014")->value(), 3);
        }
    }
}

// An import onto an earlier one of the same product asks once, naming each of its
// files that is there: No leaves every file as it was and the window open; Yes
// replaces them.
TEST_F(SeacolorDialogTest, AsksBeforeReplacingAnEarlierImport) {
    struct Case {
        const char* what;
        std::vector<std::string> earlier;  // the files of the earlier import that are there, in the order named
        int answer;
        bool replaced;
    };
    const Case cases[] = {
        {"image, No", {scene.base + ".tif"}, platform::IDNO, false},
        {"ancillary file, No", {scene.base + ".INP"}, platform::IDNO, false},
        {"side files and image, No", {scene.base + ".DAT", scene.base + ".CORNER", scene.base + ".tif"}, platform::IDNO,
         false},
        {"image, Yes", {scene.base + ".tif"}, platform::IDYES, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(scene.out);
        std::filesystem::create_directory(scene.out);
        // The expected question names the folder, then each earlier file on its own indented line,
        // in the order they were written.
        std::string question = "Output Files Exist, You wantr to Overwrite, \nIn " + scene.out + ":";
        for (const std::string& name : c.earlier) {
            sky::testing::writeFile(scene.Out(name), "earlier import");
            question += "\n  " + name;
        }
        sky::testing::ScriptedUi caseUi;
        sky::testing::ExitRecorder caseExits;
        CSeacolorDlg d;
        d.show();
        caseUi.answerDialogs({scene.product, scene.out});
        caseUi.answerMessages({c.answer});
        d.findChild<QPushButton*>("1000")->click();
        d.findChild<QPushButton*>("1001")->click();
        d.findChild<QPushButton*>("1")->click();
        ASSERT_FALSE(caseUi.messages.empty()) << c.what;
        EXPECT_EQ(caseUi.messages[0].text, question) << c.what;
        // Only the type bits are compared, so icon flags do not affect the check.
        EXPECT_EQ(caseUi.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO) << c.what;
        if (c.replaced) {
            EXPECT_EQ(caseUi.lastText(), "TQM Data Down loading completed successfully") << c.what;
            EXPECT_EQ(fixture::ReadFloatImage(scene.Out(scene.base + ".tif")).samples, 8) << c.what;
            EXPECT_EQ(caseExits.codes, std::vector<int>{0}) << c.what;
        } else {
            // On No, the question is the only message, and the folder holds just the earlier
            // files, unchanged.
            EXPECT_EQ(caseUi.messages.size(), 1u) << c.what;
            for (const std::string& name : c.earlier)
                EXPECT_EQ(sky::testing::readFile(scene.Out(name)), "earlier import") << c.what;
            EXPECT_EQ(fixture::Listing(scene.out).size(), c.earlier.size()) << c.what;
            EXPECT_TRUE(caseExits.codes.empty()) << c.what;
            EXPECT_TRUE(d.isVisible()) << c.what;
        }
    }
}

// A product that cannot be used is named with what is wrong; the dialog stays with
// the user's entries, and OK after a better pick imports.
TEST_F(SeacolorDialogTest, AProductThatCannotBeUsedIsToldAndTheDialogStays) {
    // Three unusable products: plain text, a copy cut to half its size, and a valid product
    // lacking the Row attribute.
    const std::string text = scene.dir.file("text.hdf");
    sky::testing::writeFile(text, "plain text");
    const std::string cut = scene.dir.file("cut.hdf");
    std::filesystem::copy_file(scene.product, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    fixture::OceanRecipe noRow = fixture::DefaultOceanRecipe();
    noRow.Remove("Row");
    const std::string lacking = scene.dir.file("lacking.hdf");
    ASSERT_TRUE(fixture::WriteOceanProduct(lacking, noRow));
    struct Case {
        std::string path;
        std::string reason;  // empty: any reason the reader gives
    } cases[] = {{text, "cannot be opened as an HDF product"}, {cut, ""}, {lacking, "Attribute \"Row\" is missing"}};
    dlg.show();
    for (const Case& c : cases) {
        // Cleared so that texts() counts only this case's messages.
        ui.messages.clear();
        Choose(c.path, scene.out);
        Box(1005)->setChecked(true);
        Press("1");
        ASSERT_EQ(ui.texts().size(), 1u) << c.path;
        const std::string message = ui.texts()[0];
        // Every failure message starts with the product path and a newline, whatever reason
        // follows.
        EXPECT_EQ(message.rfind(c.path + "\n", 0), 0u) << message;
        if (!c.reason.empty()) EXPECT_EQ(message, c.path + "\n" + c.reason + "");
        EXPECT_TRUE(exits.codes.empty()) << c.path;
        EXPECT_TRUE(dlg.isVisible()) << c.path;
        EXPECT_EQ(Edit("1002"), c.path);
        EXPECT_EQ(Edit("1003"), scene.out);
        EXPECT_TRUE(Box(1005)->isChecked());
        EXPECT_TRUE(Box(1012)->isChecked());
        // A failed read writes nothing, not even the side files.
        EXPECT_TRUE(fixture::Listing(scene.out).empty()) << c.path;
    }
    ui.messages.clear();
    // A good product after the failures: the same dialog imports, and the program exits with 0.
    Choose(scene.product, scene.out);
    Press("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"TQM Data Down loading completed successfully"});
    EXPECT_EQ(exits.codes, std::vector<int>{0});
}

// An output that would replace the product is refused before the question about an
// earlier import, and a file that cannot be written is told with the system's reason;
// either way nothing is written and the dialog stays with the user's entries.
TEST_F(SeacolorDialogTest, AnOutputOverTheProductOrUnwritableIsToldAndTheDialogStays) {
    const std::string locked = scene.dir.file("locked");
    std::filesystem::create_directory(locked);
    sky::testing::writeFile(locked + "/" + scene.base + ".DAT", "kept");
    // A read-only side file makes the second case fail at writing rather than at the question.
    std::filesystem::permissions(locked + "/" + scene.base + ".DAT", std::filesystem::perms::owner_read);
    // A link at the image's output name points to the product, so writing the image would
    // overwrite the product.
    std::filesystem::create_symlink(scene.product, scene.Out(scene.base + ".tif"));
    const std::string product = sky::testing::readFile(scene.product);
    struct Case {
        std::string folder, text, detail;
        int answer;  // to the question about an earlier import
    } cases[] = {
        {scene.out, "The output file is one of the input files", "Output: " + scene.Out(scene.base + ".tif") + "\nInput: " + scene.product, 0},
        {locked, locked + "/" + scene.base + ".DAT\ncannot be written", "the destination is read-only",
         platform::IDYES},
    };
    dlg.show();
    // The first case gets no answer, because the refusal comes before the earlier-import question.
    // The second answers Yes to that question and then fails to write the read-only file.
    for (const Case& c : cases) {
        ui.messages.clear();
        Choose(scene.product, c.folder);
        if (c.answer) ui.answerMessages({c.answer});
        Press("1");
        // Two messages when a question was answered, one when it was not.
        ASSERT_EQ(ui.messages.size(), c.answer ? 2u : 1u) << c.folder;
        EXPECT_EQ(ui.lastText().rfind(c.text, 0), 0u) << ui.lastText();
        EXPECT_EQ(ui.messages.back().detail, c.detail) << c.folder;
        EXPECT_TRUE(exits.codes.empty()) << c.folder;
        EXPECT_TRUE(dlg.isVisible()) << c.folder;
        EXPECT_EQ(Edit("1002"), scene.product);
        EXPECT_EQ(Edit("1003"), c.folder);
        // Each folder keeps only its one file: the link, or the read-only side file.
        EXPECT_EQ(fixture::Listing(c.folder).size(), 1u) << c.folder;
    }
    // The product the link points to is unchanged.
    EXPECT_EQ(sky::testing::readFile(scene.product), product);
    EXPECT_EQ(sky::testing::readFile(locked + "/" + scene.base + ".DAT"), "kept");
}

TEST_F(SeacolorDialogTest, CancelClosesTheDialog) {
    dlg.show();
    // Cancel rejects the dialog and records no exit code.
    Press("2");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(exits.codes.empty());
}

}  // namespace
