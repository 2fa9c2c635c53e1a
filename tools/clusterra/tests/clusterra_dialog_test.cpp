// Clusterra's dialog as a user drives it: defaults, choosing the input and seeds,
// the checks of Apply and its values, a good run and a failed one.
#include "tools/clusterra/ClusterraDlg.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each test gets a fresh temporary directory, a ScriptedUi and a CClusterraDlg. The ScriptedUi
// hands out queued answers to file dialogs and message boxes in order, and records what was shown.
// Members are built in declaration order, so the dialog exists only after the directory and the
// scripted UI, and is destroyed first.
class ClusterraDialog : public ::testing::Test {
protected:
    void SetUp() override {
        fixture::TiffRecipe r;
        r.cols = 12;
        r.rows = 9;
        r.bands = 3;
        // Each value stays below 220, so it fits 8-bit samples. For example, band 0, row 4, column
        // 5 gives (0 + 68 + 55) % 220 = 123, the value the seed test checks.
        r.value = [](int b, std::uint32_t row, std::uint32_t c) { return double((b * 30 + row * 17 + c * 11) % 220); };
        ASSERT_TRUE(fixture::writeTiff(dir.file("area.tif"), r));
        // This is the same picture with 32-bit real samples. The dialog refuses it as "Unsupported
        // Data Type", both when browsing and when the path is typed.
        fixture::TiffRecipe real = r;
        real.bits = 32;
        real.format = SAMPLEFORMAT_IEEEFP;
        ASSERT_TRUE(fixture::writeTiff(dir.file("real.tif"), real));
        // After the first word, each line gives a serial number, a column and a row: (0,0), (5,4)
        // and (11,8). The last is the far corner of the 12 x 9 image. The text after the three
        // integers is accepted.
        sky::testing::writeFile(dir.file("three.pgb"), "area.tif \n1 0 0 a 1 2 3 \n2 5 4 b 1 2 3 \n3 11 8 c 1 2 3 \n");
        sky::testing::writeFile(dir.file("outside.pgb"), "area.tif \n1 12 0 a 1 2 3 \n");
    }
    // These helpers find controls by object name. findChild returns null for a name it cannot
    // find, so a wrong id crashes the test rather than failing it.
    void Click(const char* id) { dlg.findChild<QPushButton*>(id)->click(); }
    QString Text(const char* id) { return dlg.findChild<QLineEdit*>(id)->text(); }
    void Type(const char* id, const char* text) { dlg.findChild<QLineEdit*>(id)->setText(text); }
    // Band 0 of classes.tif is returned, or an empty vector when it cannot be read. Callers must
    // check for emptiness before taking max_element.
    std::vector<double> Classes() {
        const auto image = fixture::readImage(dir.file("classes.tif"));
        return image ? image->samples[0] : std::vector<double>{};
    }
    // The two queued answers are used in click order: the input browse button takes area.tif, and
    // the output browse button takes "classes", which the dialog stores as classes.tif.
    void ChooseInputAndOutput() {
        ui.answerDialogs({dir.file("area.tif"), dir.file("classes")});
        Click("1000");
        Click("1011");
    }

    TempDir dir;
    ScriptedUi ui;
    CClusterraDlg dlg;
};

// 1002 is K, 1003 the iterations, 1004 the threshold and 1019 NSAM. Ticking 1020 (Use Entire
// Image) disables NSAM, and unticking enables it again.
TEST_F(ClusterraDialog, OpensWithItsDefaults) {
    EXPECT_EQ(dlg.windowTitle(), "K-Means Clustering");
    EXPECT_EQ(Text("1002"), "16");
    EXPECT_EQ(Text("1003"), "20");
    EXPECT_EQ(Text("1004"), "0.01");
    EXPECT_EQ(Text("1019"), "262144");
    EXPECT_EQ(dlg.findChild<QLabel*>("1013")->text(), "Iteration");
    EXPECT_TRUE(dlg.findChild<QLabel*>("1010")->isHidden());
    auto* entire = dlg.findChild<QCheckBox*>("1020");
    entire->click();
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("1019")->isEnabled());
    entire->click();
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1019")->isEnabled());
}

// A FIFO has to be tested with a named pipe, which only mkfifo can make.
TEST_F(ClusterraDialog, TheInputIsTakenOnlyWhenItCanBeClustered) {
    sky::testing::writeFile(dir.file("text.tif"), "not a tiff");
    // A pipe is refused at once: opening it for reading would wait for ever.
    ASSERT_EQ(::mkfifo(dir.file("pipe.tif").c_str(), 0600), 0);
    // The first four clicks take the first four answers. The empty answer stands for a cancel,
    // which shows nothing, so three messages are expected.
    ui.answerDialogs({dir.file("real.tif"), dir.file("text.tif"), dir.file("pipe.tif"), "", dir.file("area.tif")});
    Click("1000");
    Click("1000");
    Click("1000");
    Click("1000");  // cancelled
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Unsupported Data Type", "Unable to Open the Input File",
                                                    "Unable to Open the Input File"}));
    // Each names the file and why.
    EXPECT_EQ(ui.messages[0].detail, dir.file("real.tif") + ": its samples are 32-bit real numbers; 8- or 16-bit "
                                                            "integers are taken");
    // Only the beginning of this detail is fixed, so the check is a prefix test: rfind at position
    // 0 returns 0 only for a prefix.
    EXPECT_EQ(ui.messages[1].detail.rfind(dir.file("text.tif") + ": it is not a TIFF file", 0), 0u);
    EXPECT_EQ(ui.messages[2].detail, dir.file("pipe.tif") + ": it is a named pipe, not a file");
    // None of the refused files is kept as the input.
    EXPECT_TRUE(dlg.m_inputPath.empty());
    Click("1000");
    EXPECT_EQ(Text("1001").toStdString(), dir.file("area.tif"));
    EXPECT_EQ(dlg.m_rows, 9u);
    EXPECT_EQ(dlg.m_cols, 12u);
    EXPECT_EQ(dlg.m_bands, 3);
    EXPECT_EQ(dlg.m_bitsPerSample, 8);
    // After the good input, the dialog records the geometry read from the TIFF: 12 columns, 9
    // rows, 3 bands of 8 bits, and planar configuration 1 (samples interleaved).
    EXPECT_EQ(dlg.m_planarConfig, 1);
    EXPECT_EQ(ui.dialogs[0].filter, "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||");
}

// Asking for seeds before an input exists gives a message and opens no file dialog, since seeds
// are pixels of that input.
TEST_F(ClusterraDialog, SeedsNeedAnInputAndSetK) {
    Click("1005");
    EXPECT_EQ(ui.lastText(), "Please Select the Input File First");
    ChooseInputAndOutput();
    ui.answerDialogs({dir.file("three.pgb")});
    Click("1005");
    EXPECT_EQ(ui.dialogs.back().filter, "Pixel Grabber Files (*.pgb)|*.pgb|All Files (*.*)|*.*||");
    EXPECT_EQ(Text("1006").toStdString(), dir.file("three.pgb"));
    // Three seed lines set K to 3, and K becomes read-only while seeds are loaded.
    EXPECT_EQ(Text("1002"), "3");
    EXPECT_TRUE(dlg.findChild<QLineEdit*>("1002")->isReadOnly());
    ASSERT_TRUE(dlg.m_seeds);
    // At takes band, then cluster. Cluster 1 is the second seed, column 5 and row 4, which holds
    // 123 in band 0 according to the fixture's formula.
    EXPECT_EQ(dlg.m_seeds->At(0, 1), (30 * 0 + 4 * 17 + 5 * 11) % 220);
    Click("1");
    EXPECT_EQ(ui.lastText(), "Clustering Completed");
    const auto classes = Classes();
    ASSERT_FALSE(classes.empty());
    EXPECT_LE(*std::max_element(classes.begin(), classes.end()), 3);
    // Without a report path, the report is named after the input as area_clusterra.dat.
    EXPECT_NE(sky::testing::readFile(dir.file("area_clusterra.dat")).find("Number of Clusters : 3\n"),
              std::string::npos);
}

TEST_F(ClusterraDialog, ARefusedOrCancelledSeedFileLeavesKAndSpreadsTheMeans) {
    ChooseInputAndOutput();
    Type("1002", "4");
    // Three answers are queued for three clicks: a refused seed file, a good one, and a cancel.
    ui.answerDialogs({dir.file("outside.pgb"), dir.file("three.pgb"), ""});
    Click("1005");
    EXPECT_EQ(ui.lastText(), "The pixel of line 2 of the Seed File lies outside the Input File");
    EXPECT_TRUE(Text("1006").isEmpty());
    // The refused file changes neither the seed field nor K.
    EXPECT_EQ(Text("1002"), "4");
    Click("1005");
    Click("1005");  // cancelled
    // Cancelling after three.pgb was taken drops its seeds and clears the field.
    EXPECT_FALSE(dlg.m_seeds);
    EXPECT_TRUE(Text("1006").isEmpty());
    // Without seeds, K is editable again.
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("1002")->isReadOnly());
    // K is typed again, so this seedless run clusters into 4 spread means, which the report
    // confirms.
    Type("1002", "4");
    Click("1");
    EXPECT_EQ(ui.lastText(), "Clustering Completed");
    EXPECT_NE(sky::testing::readFile(dir.file("area_clusterra.dat")).find("Number of Clusters : 4\n"),
              std::string::npos);
}

// The first Apply, with no input, asks for one. The second Apply, with an input but no output,
// asks for the output.
TEST_F(ClusterraDialog, ApplyChecksItsPathsAndValues) {
    Click("1");
    ui.answerDialogs({dir.file("area.tif")});
    Click("1000");
    Click("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Select the Input File", "Select the Output File"}));
    ui.answerDialogs({dir.file("classes"), dir.file("report")});
    // The browsed names "classes" and "report" come back with .tif and .dat added.
    Click("1011");
    Click("1007");
    EXPECT_EQ(Text("1012").toStdString(), dir.file("classes.tif"));
    EXPECT_EQ(Text("1008").toStdString(), dir.file("report.dat"));
    // A value out of its range is reported and stops the run: nothing is written and
    // the fields keep what was typed.
    Type("1002", "300");
    Type("1003", "2");
    Click("1");
    EXPECT_EQ(ui.texts().back(), "Please enter an integer between 2 and 255.");
    EXPECT_FALSE(std::filesystem::exists(dir.file("classes.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("report.dat")));
    EXPECT_EQ(Text("1002"), "300");
    EXPECT_EQ(Text("1003"), "2");
    // A refused run does not accept the dialog.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    // Mended, the run takes the values typed.
    Type("1002", "3");
    Click("1");
    EXPECT_EQ(ui.lastText(), "Clustering Completed");
    const std::string report = sky::testing::readFile(dir.file("report.dat"));
    EXPECT_NE(report.find("Number of Clusters : 3\n"), std::string::npos);
    // With 1003 set to 2, the report has no third iteration.
    EXPECT_EQ(report.find("Iteration 3:"), std::string::npos);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Each value refused is told and stops the run; the field keeps what was typed.
TEST_F(ClusterraDialog, ARefusedValueStopsTheRun) {
    // Each case uses its own dialog and ScriptedUi, so defaults are fresh and the list of messages
    // holds only that case's messages.
    const struct {
        const char* id;
        const char* text;
        const char* message;
    } cases[] = {{"1002", "1", "Please enter an integer between 2 and 255."},
                 {"1002", "x", "Please enter an integer."},
                 {"1003", "1000", "Please enter an integer between 1 and 999."},
                 {"1003", "0", "Please enter an integer between 1 and 999."},
                 {"1004", "0.001", "Please enter a number between 0.01 and 1."},
                 {"1004", "a lot", "Please enter a number."},
                 {"1019", "many", "Please enter an integer."}};
    for (const auto& c : cases) {
        ScriptedUi messages;
        CClusterraDlg fresh;
        fresh.findChild<QLineEdit*>(c.id)->setText(c.text);
        messages.answerDialogs({dir.file("area.tif"), dir.file("c.tif")});
        fresh.findChild<QPushButton*>("1000")->click();
        fresh.findChild<QPushButton*>("1011")->click();
        fresh.findChild<QPushButton*>("1")->click();
        // Exactly one message is expected: the value check comes before any other question at
        // Apply.
        EXPECT_EQ(messages.texts(), std::vector<std::string>{c.message}) << c.id << " " << c.text;
        EXPECT_EQ(fresh.findChild<QLineEdit*>(c.id)->text(), c.text) << c.id;
        EXPECT_FALSE(std::filesystem::exists(dir.file("c.tif"))) << c.id << " " << c.text;
        EXPECT_FALSE(std::filesystem::exists(dir.file("area_clusterra.dat"))) << c.id << " " << c.text;
    }
}

// NSAM counts the sample's pixels: 0 or fewer learn nothing and are refused as the
// other values are, before anything is written; with the entire image it is not used.
TEST_F(ClusterraDialog, NsamMustCountAtLeastOnePixel) {
    // The upper bound is the largest 32-bit signed integer.
    const char* refused = "Please enter an integer between 1 and 2147483647.";
    const struct {
        const char* nsam;
        bool entireImage;
        std::vector<std::string> messages;
    } cases[] = {{"0", false, {refused}},
                 {"-5", false, {refused}},
                 {"24", false, {"Clustering Completed"}},
                 {"0", true, {"Clustering Completed"}}};
    for (const auto& c : cases) {
        const std::string name = std::string(c.nsam) + (c.entireImage ? " with the entire image" : "");
        // The "24" case writes both files, so they are removed before every case. Otherwise the
        // exists checks would see an earlier run's output.
        std::filesystem::remove(dir.file("c.tif"));
        std::filesystem::remove(dir.file("area_clusterra.dat"));
        ScriptedUi messages;
        CClusterraDlg fresh;
        messages.answerDialogs({dir.file("area.tif"), dir.file("c.tif")});
        fresh.findChild<QPushButton*>("1000")->click();
        fresh.findChild<QPushButton*>("1011")->click();
        // Use Entire Image is ticked before NSAM is typed. Then "0" is not checked, and the run
        // completes.
        if (c.entireImage) fresh.findChild<QCheckBox*>("1020")->click();
        fresh.findChild<QLineEdit*>("1019")->setText(c.nsam);
        fresh.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(messages.texts(), c.messages) << name;
        // Whether a run happened is read from the first message, and it must agree with the files
        // written and the dialog's result.
        const bool ran = c.messages[0] == "Clustering Completed";
        EXPECT_EQ(std::filesystem::exists(dir.file("c.tif")), ran) << name;
        EXPECT_EQ(std::filesystem::exists(dir.file("area_clusterra.dat")), ran) << name;
        EXPECT_EQ(fresh.findChild<QLineEdit*>("1019")->text(), c.nsam) << name;
        EXPECT_EQ(fresh.result() == QDialog::Accepted, ran) << name;
    }
}

// An output or report that is one of the run's files, under any spelling or link,
// is refused before anything is asked or written; the entries stay for another try.
TEST_F(ClusterraDialog, AnOutputThatIsAnInputIsRefused) {
    // The link and the other spellings must all resolve to area.tif to be caught.
    std::filesystem::create_symlink(dir.file("area.tif"), dir.file("link.tif"));
    const std::string area = sky::testing::readFile(dir.file("area.tif"));
    const std::string seeds = sky::testing::readFile(dir.file("three.pgb"));
    const struct {
        const char* name;
        std::string output, report, seeds;
        std::string named;  // the input the message names
    } cases[] = {
        {"the input", dir.file("area.tif"), "", "", dir.file("area.tif")},
        {"another spelling", dir.path().string() + "/./sub/../area.tif", "", "", dir.file("area.tif")},
        {"a link to it", dir.file("link.tif"), "", "", dir.file("area.tif")},
        {"the report over the input", dir.file("c.tif"), dir.file("area.tif"), "", dir.file("area.tif")},
        {"the seed file", dir.file("three.pgb"), "", dir.file("three.pgb"), dir.file("three.pgb")},
        {"the report over the seeds", dir.file("c.tif"), dir.file("three.pgb"), dir.file("three.pgb"),
         dir.file("three.pgb")},
    };
    // "./sub/../area.tif" resolves through sub, so the directory must exist before the loop.
    // Without it, that spelling would not reach area.tif.
    std::filesystem::create_directory(dir.file("sub"));
    for (const auto& c : cases) {
        ScriptedUi messages;
        CClusterraDlg fresh;
        // The paths are typed straight into the fields, with no browsing, so every clash is found
        // at Apply.
        const auto type = [&](const char* id, const std::string& text) {
            fresh.findChild<QLineEdit*>(id)->setText(QString::fromStdString(text));
        };
        type("1001", dir.file("area.tif"));
        type("1006", c.seeds);
        type("1012", c.output);
        type("1008", c.report);
        fresh.findChild<QPushButton*>("1")->click();
        // Each clash gives one message, whose detail names the input it hit after "Input: ".
        ASSERT_EQ(messages.messages.size(), 1u) << c.name << ": " << messages.lastText();
        EXPECT_NE(messages.messages[0].detail.find("Input: " + c.named), std::string::npos) << c.name;
        // The contents of the input and the seed file are unchanged byte for byte.
        EXPECT_EQ(sky::testing::readFile(dir.file("area.tif")), area) << c.name;
        EXPECT_EQ(sky::testing::readFile(dir.file("three.pgb")), seeds) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("c.tif"))) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("area_clusterra.dat"))) << c.name;
        EXPECT_EQ(fresh.findChild<QLineEdit*>("1012")->text().toStdString(), c.output) << c.name;
        EXPECT_NE(fresh.result(), QDialog::Accepted) << c.name;
    }
    // Picked with the browse button, the input is refused there: the field keeps what it had.
    ui.answerDialogs({dir.file("area.tif"), dir.file("area.tif")});
    Click("1000");
    Click("1011");
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_TRUE(Text("1012").isEmpty());
}

// An existing output or report is replaced only after the question the browse button
// asks: a typed path and the report named after the input are asked about at Apply,
// and No writes nothing.
TEST_F(ClusterraDialog, AnExistingOutputIsReplacedOnlyAfterAYes) {
    // A file that exists is named, and then this question follows.
    const std::string question = " already exists.\nDo you want to replace it?";
    sky::testing::writeFile(dir.file("old.tif"), "old classes");
    sky::testing::writeFile(dir.file("area_clusterra.dat"), "old report");
    Type("1001", dir.file("area.tif").c_str());
    Type("1012", dir.file("old.tif").c_str());
    // No to the first question, about the output, stops the run before the report is asked about.
    ui.answerMessages({platform::IDNO});
    Click("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{dir.file("old.tif") + question});
    EXPECT_EQ(sky::testing::readFile(dir.file("old.tif")), "old classes");
    // Yes to the output and No to the report still writes neither file.
    ui.answerMessages({platform::IDYES, platform::IDNO});
    Click("1");
    EXPECT_EQ(ui.texts().back(), dir.file("area_clusterra.dat") + question);
    EXPECT_EQ(sky::testing::readFile(dir.file("old.tif")), "old classes");
    EXPECT_EQ(sky::testing::readFile(dir.file("area_clusterra.dat")), "old report");
    // Picked with the browse button, the output is asked about there, once.
    ui.messages.clear();
    ui.answerDialogs({dir.file("old.tif")});
    // The first Yes is used by the browse button and the second by Apply for the report. The
    // output is not asked about again at Apply.
    ui.answerMessages({platform::IDYES, platform::IDYES});
    Click("1011");
    Click("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{dir.file("old.tif") + question,
                                                    dir.file("area_clusterra.dat") + question, "Clustering Completed"}));
    // The browse dialog is told that the caller asks about overwriting, so it does not ask a
    // second time itself.
    EXPECT_TRUE(ui.dialogs.back().callerConfirmsOverwrite);
    EXPECT_NE(sky::testing::readFile(dir.file("area_clusterra.dat")), "old report");
    // old.tif now holds the 12 x 9 class image.
    EXPECT_EQ(fixture::readImage(dir.file("old.tif"))->samples[0].size(), 12u * 9u);
}

// The output folder does not exist, so the run fails.
TEST_F(ClusterraDialog, AFailedRunLeavesTheDialogOpenWithoutFiles) {
    ui.answerDialogs({dir.file("area.tif"), dir.file("no/classes.tif")});
    Click("1000");
    Click("1011");
    // The dialog is shown so its visibility after the run can be checked.
    dlg.show();
    Click("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unable to Create the Output File"});
    EXPECT_TRUE(dlg.isVisible());
    // The report, which would follow the classes, is not written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("area_clusterra.dat")));
}

TEST_F(ClusterraDialog, AGoodRunWritesTheClassesAndTheDefaultReport) {
    ChooseInputAndOutput();
    // This run uses the entire image.
    dlg.findChild<QCheckBox*>("1020")->click();
    dlg.show();
    Click("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Clustering Completed"});
    // The status label is left at its last step.
    EXPECT_EQ(dlg.findChild<QLabel*>("1013")->text(), "Writing Output");
    EXPECT_EQ(Classes().size(), 12u * 9u);
    EXPECT_TRUE(std::filesystem::exists(dir.file("area_clusterra.dat")));
    // A good run closes the dialog.
    EXPECT_FALSE(dlg.isVisible());
}

// Five clusters spread over two values: three end empty, and the end says so.
TEST_F(ClusterraDialog, EmptyClustersAreToldAtTheEnd) {
    fixture::TiffRecipe two;
    two.cols = 4;
    two.rows = 2;
    // Row 0 holds 10 and row 1 holds 200, so the mean is 105 and the SD is 95. The five starting
    // means spread over mean ± 3 SD are -180, -37.5, 105, 247.5 and 390. The value 10 is nearest
    // -37.5 (cluster 2), and 200 is nearest 247.5 (cluster 4). Clusters 1, 3 and 5 receive
    // nothing.
    two.value = [](int, std::uint32_t r, std::uint32_t) { return r == 0 ? 10.0 : 200.0; };
    ASSERT_TRUE(fixture::writeTiff(dir.file("two.tif"), two));
    ui.answerDialogs({dir.file("two.tif"), dir.file("classes.tif")});
    Click("1000");
    Click("1011");
    Type("1002", "5");
    Click("1");
    ASSERT_EQ(ui.texts(), std::vector<std::string>{"Clustering Completed"});
    // The empty clusters are reported in the detail of the completion message.
    EXPECT_EQ(ui.messages[0].detail, "Clusters 1, 3 and 5 received no pixel: the class image holds 2 classes, not 5.");
}

// Paths typed into the fields count as chosen ones: the input is checked as when it is
// chosen (a refused one is told, not followed by "Select the Input File"), seeds read
// from the typed seed file, and the run writes where the fields say.
TEST_F(ClusterraDialog, TypedPathsAreTaken) {
    // Text is typed as keystrokes over a selection, as a user would. This also checks that the
    // field is editable.
    const auto type = [this](const char* id, const std::string& text) {
        auto* edit = dlg.findChild<QLineEdit*>(id);
        EXPECT_FALSE(edit->isReadOnly()) << id;
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(text));
    };
    type("1001", dir.file("real.tif"));
    type("1012", dir.file("typed.tif"));
    Click("1");
    // A typed input is checked like a browsed one at Apply, so the refusal shows instead of
    // "Select the Input File".
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Unsupported Data Type"});
    // The detail must begin with the typed path.
    EXPECT_EQ(ui.messages[0].detail.rfind(dir.file("real.tif"), 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("typed.tif")));
    // A good input and a seed file, typed.
    type("1001", dir.file("area.tif"));
    type("1006", dir.file("three.pgb"));
    Click("1");
    EXPECT_EQ(ui.lastText(), "Clustering Completed");
    // Apply took the typed input, recording its path and geometry.
    EXPECT_EQ(dlg.m_inputPath, dir.file("area.tif"));
    EXPECT_EQ(dlg.m_rows, 9u);
    ASSERT_TRUE(dlg.m_seeds);
    // The typed seed file set K to 3, as browsing would.
    EXPECT_EQ(Text("1002"), "3");
    // The report path contains a space.
    type("1008", dir.file("typed report.dat"));
    // The first run wrote typed.tif: replacing it is asked first.
    Click("1");
    // end()[-2] is the second-to-last message: the question about typed.tif, which the first run
    // wrote, comes just before "Clustering Completed".
    EXPECT_EQ(ui.texts().end()[-2], dir.file("typed.tif") + " already exists.\nDo you want to replace it?");
    const auto classes = fixture::readImage(dir.file("typed.tif"));
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->samples[0].size(), 12u * 9u);
    EXPECT_NE(sky::testing::readFile(dir.file("typed report.dat")).find("Number of Clusters : 3\n"), std::string::npos);
    // Every path in this test was typed, so no file dialog was opened.
    EXPECT_TRUE(ui.dialogs.empty());  // no file dialog was needed
}

}  // namespace
