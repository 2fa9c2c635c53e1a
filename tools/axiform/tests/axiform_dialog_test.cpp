// Axiform's dialog as a user drives it: choosing files fills the component list,
// Apply checks its paths, a good run ends the program with code 0, a failed one
// leaves the dialog open.
#include "tools/axiform/AxiformDlg.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each test gets a fresh temporary folder holding two 6 x 5 inputs, area3.tif and area12.tif, with
// 3 and 12 bands. The scripted UI answers file dialogs and message boxes in the order they were
// queued, and the exit recorder collects exit codes. The dialog is declared last, so it is built
// after these members and destroyed before them.
class AxiformDialog : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::uint16_t bands : {3, 12}) {
            fixture::TiffRecipe r;
            r.bands = bands;
            r.cols = 6;
            r.rows = 5;
            // The sample is (b * 13 + row * 5 + c * c) % 200. For example, band 1 at row 2, column
            // 3 gives 13 + 10 + 9 = 32.
            r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double((b * 13 + row * 5 + c * c) % 200); };
            // The file is named after its band count: 3 bands give area3.tif and 12 give
            // area12.tif.
            ASSERT_TRUE(fixture::writeTiff(dir.file("area" + std::to_string(bands) + ".tif"), r));
        }
    }
    // Buttons are found by object name. In these tests 1000 picks the input, 1005 the output, 1003
    // the report, and 1 is Apply.
    void Click(const char* id) { dlg.findChild<QPushButton*>(id)->click(); }
    // Reads back every entry of the component list, which is the combo box named 1007.
    QStringList Listed() {
        QStringList out;
        auto* list = dlg.findChild<QComboBox*>("1007");
        for (int i = 0; i < list->count(); ++i) out << list->itemText(i);
        return out;
    }
    // The list holds 1 to n, so n components sits at index n - 1. Setting the index does not emit
    // activated, because Qt emits it only on a user's choice, so the test emits it itself.
    void Choose(int components) {
        auto* list = dlg.findChild<QComboBox*>("1007");
        list->setCurrentIndex(components - 1);
        emit list->activated(components - 1);
    }

    TempDir dir;
    ScriptedUi ui;
    sky::testing::ExitRecorder exits;
    CAxiformDlg dlg;
};

// A new dialog has an empty component list and the 8-bit box ticked.
TEST_F(AxiformDialog, OpensWithEightBitOutputTicked) {
    EXPECT_EQ(dlg.windowTitle(), "Principal Component Analysis");
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1010")->isChecked());
    EXPECT_EQ(dlg.findChild<QPushButton*>("1")->text(), "Apply");
    EXPECT_TRUE(Listed().isEmpty());
}

// Two file answers are queued, one for each click on 1000. The 12-band pick lists 1 to 12 and
// selects the last entry; the later 3-band pick replaces the list instead of adding to it.
TEST_F(AxiformDialog, TheInputFillsTheComponentListWithItsBands) {
    ui.answerDialogs({dir.file("area12.tif"), dir.file("area3.tif")});
    Click("1000");
    QStringList twelve;
    for (int b = 1; b <= 12; ++b) twelve << QString::number(b);
    EXPECT_EQ(Listed(), twelve);
    EXPECT_EQ(dlg.findChild<QComboBox*>("1007")->currentText(), "12");
    EXPECT_EQ(dlg.m_components, 12);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1001")->text().toStdString(), dir.file("area12.tif"));
    EXPECT_EQ(ui.dialogs[0].filter, "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||");
    Click("1000");
    EXPECT_EQ(Listed(), QStringList({"1", "2", "3"}));
    EXPECT_EQ(dlg.m_components, 3);
}

// An empty answer stands for a cancelled file dialog. Apply names the first missing path only: the
// input first, then the output once an input is set. Neither failure exits.
TEST_F(AxiformDialog, ApplyChecksThePathsFirst) {
    ui.answerDialogs({""});
    Click("1000");  // cancelled
    EXPECT_TRUE(dlg.m_inputPath.empty());
    Click("1");
    ui.answerDialogs({dir.file("area3.tif")});
    Click("1000");
    Click("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Please Select Input filename", "Please Select Output filename"}));
    EXPECT_TRUE(exits.codes.empty());
}

TEST_F(AxiformDialog, AnInputItCannotTakeIsRefusedWhenChosen) {
    sky::testing::writeFile(dir.file("text.tif"), "no tiff");
    fixture::TiffRecipe real;
    real.bits = 32;
    real.format = SAMPLEFORMAT_IEEEFP;
    ASSERT_TRUE(fixture::writeTiff(dir.file("real.tif"), real));
    // A pipe is refused at once: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    // One answer is queued for each of the three clicks below, in the same order.
    ui.answerDialogs({dir.file("text.tif"), dir.file("real.tif"), dir.file("pipe.tif")});
    Click("1000");
    Click("1000");
    Click("1000");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unable to Open the Input File", "Unsupported Data Type",
                                                    "Unable to Open the Input File"}));
    // Each names the file and why.
    EXPECT_EQ(ui.messages[0].detail.rfind(dir.file("text.tif") + ": it is not a TIFF file", 0), 0u);
    // rfind(text, 0) can only match at position 0, so comparing its result with 0 checks that the
    // detail begins with text.
    EXPECT_EQ(ui.messages[1].detail.rfind(dir.file("real.tif") + ": its samples are 32-bit real", 0), 0u);
    EXPECT_EQ(ui.messages[2].detail, dir.file("pipe.tif") + ": it is a named pipe, not a file");
    EXPECT_TRUE(dlg.m_inputPath.empty());
    EXPECT_TRUE(Listed().isEmpty());
}

// The answer pcs has .tif added. Ten of the 12 components are chosen, and unticking the 8-bit box
// makes the samples 32-bit. A successful Apply exits with 0, accepts the dialog and shows no
// message.
TEST_F(AxiformDialog, AGoodApplyWritesBothFilesAndEndsWithCodeZero) {
    ui.answerDialogs({dir.file("area12.tif"), dir.file("pcs")});
    Click("1000");
    Click("1005");
    EXPECT_EQ(dlg.m_outputPath, dir.file("pcs.tif"));
    Choose(10);
    dlg.findChild<QCheckBox*>("1010")->setChecked(false);
    dlg.show();
    Click("1");
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto out = fixture::readImage(dir.file("pcs.tif"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->bands, 10);
    EXPECT_EQ(out->bits, 32);
    // No report was picked, so the default report is written beside the input, named after it with
    // _axiform.dat.
    EXPECT_TRUE(std::filesystem::exists(dir.file("area12_axiform.dat")));
}

// The output folder does not exist and the report answer r gets .dat added. Creating the output
// fails, so nothing exits, the dialog stays visible and no report file is left.
TEST_F(AxiformDialog, AFailedApplyLeavesTheDialogOpen) {
    ui.answerDialogs({dir.file("area3.tif"), dir.file("no/folder/pcs.tif"), dir.file("r")});
    Click("1000");
    Click("1005");
    Click("1003");
    EXPECT_EQ(dlg.m_reportPath, dir.file("r.dat"));
    EXPECT_EQ(ui.dialogs[2].filter, "Report Files (*.dat)|*.dat||");
    dlg.show();
    Click("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Create the Output File"});
    EXPECT_TRUE(exits.codes.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.dat")));
}

// The input picked as the output or the report is refused where it is picked, with
// no question before it; an existing output (the default report included) is
// replaced only after a Yes, and is asked about once.
TEST_F(AxiformDialog, OutputsNeverReplaceTheInputAndExistingOnesAreAskedAbout) {
    // The input's bytes are kept so the last check can prove that no step overwrote them.
    const std::string scene = sky::testing::readFile(dir.file("area3.tif"));
    const std::string question = " already exists.\nDo you want to replace it?";
    // link.tif reaches the input through a symlink. It is refused as the report just as the input
    // itself is refused as the output.
    std::filesystem::create_symlink(dir.file("area3.tif"), dir.file("link.tif"));
    ui.answerDialogs({dir.file("area3.tif"), dir.file("area3.tif"), dir.file("link.tif")});
    Click("1000");
    Click("1005");
    Click("1003");
    ASSERT_EQ(ui.messages.size(), 2u);
    // Each refusal's detail names the input the pick collides with.
    for (const auto& m : ui.messages) EXPECT_NE(m.detail.find("Input: " + dir.file("area3.tif")), std::string::npos);
    EXPECT_TRUE(dlg.m_outputPath.empty());
    EXPECT_TRUE(dlg.m_reportPath.empty());
    // An existing output and the existing default report.
    sky::testing::writeFile(dir.file("old.tif"), "old");
    sky::testing::writeFile(dir.file("area3_axiform.dat"), "old report");
    ui.messages.clear();
    ui.answerDialogs({dir.file("old.tif")});
    // Yes answers the question raised when old.tif is picked. No answers the question about the
    // default report at Apply, which stops the run before anything is written.
    ui.answerMessages({platform::IDYES, platform::IDNO});
    Click("1005");
    Click("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{dir.file("old.tif") + question,
                                                    dir.file("area3_axiform.dat") + question}));
    EXPECT_EQ(sky::testing::readFile(dir.file("old.tif")), "old");
    EXPECT_EQ(sky::testing::readFile(dir.file("area3_axiform.dat")), "old report");
    EXPECT_TRUE(exits.codes.empty());
    ui.answerMessages({platform::IDYES});
    Click("1");
    // Only the report is asked about on this second Apply, because the output's earlier Yes is not
    // asked again.
    EXPECT_EQ(ui.texts().size(), 3u);
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    EXPECT_NE(sky::testing::readFile(dir.file("area3_axiform.dat")), "old report");
    EXPECT_EQ(sky::testing::readFile(dir.file("area3.tif")), scene);
}

}  // namespace
