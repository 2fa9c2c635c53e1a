/*
 * Drives the Thermascan windows under Qt with scripted answers. ScriptedUi supplies the
 * file-dialog and message-box answers and records what was shown, and generated discs, level 1-B
 * passes and TIFFs serve as input. Modal dialogs block in exec, so each test schedules its actions
 * with a zero-delay timer that fires inside the dialog's own event loop, then clicks buttons by
 * their id. Tests that install the progress factory remove it again, and the placement test clears
 * its screen override, so later tests see the defaults.
 */
#include "importers/thermascan/core/WeatherMessages.h"
#include "importers/thermascan/core/WeatherScene.h"
#include "importers/thermascan/core/tests/WeatherFixture.h"
#include "importers/thermascan/gui/HeaderReportDlg.h"
#include "importers/thermascan/gui/PanoramicDlg.h"
#include "importers/thermascan/gui/RunProgressDlg.h"
#include "importers/thermascan/gui/SstAlgorithmDlg.h"
#include "importers/thermascan/gui/ThermascanDlg.h"
#include "importers/thermascan/gui/WeatherBandDlg.h"

#include "platform/gui/Desktop.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
namespace fx = thermascan::testdata;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Saves a window's picture when SKY_SCREENSHOTS names a folder, for looking at.
void Shot(QWidget& w, const char* name) {
    // Showing the window and waiting briefly lets it lay out and paint before grab; without
    // SKY_SCREENSHOTS nothing is written.
    w.show();
    QTest::qWait(20);
    const QImage image = w.grab().toImage();
    EXPECT_FALSE(image.isNull()) << name;
    if (const char* folder = std::getenv("SKY_SCREENSHOTS")) image.save(QString(folder) + "/" + name + ".png");
}

// Runs `act` on the modal dialog of type T that the next call opens.
template <class T>
void OnNextModal(std::function<void(T&)> act) {
    // The timer fires only once the dialog's exec loop is running; an ASSERT failing inside the
    // lambda returns from the lambda only.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(*dlg);
    });
}

// Null when the widget has no button with that object name.
QPushButton* ButtonOf(QWidget& w, int id) { return w.findChild<QPushButton*>(QString::number(id)); }

TEST(SstAlgorithmDialog, VisibilityOfTheCoefficientsByChoice) {
    struct Case {
        int index;
        bool a4, a5, a6;
        const char* formulaStart;
    };
    // Indices 0..2 show A4 only, 3 shows A4..A6, and 4 hides them all; formulaStart is compared as
    // a prefix of the label text.
    const Case cases[] = {
        {0, true, false, false, "(A1 * T4) + ( A2 * (T4 - T5) ) +  ( A3"},
        {1, true, false, false, "(A1 * T4) + ( A2 * (T4 - T5) ) +  ( A3"},
        {2, true, false, false, "(A1 * T4) + ( A2 * (T4 - T5) ) +  ( A3"},
        {3, true, true, true, "(A1 * T4) + ( A2 * T3) + (A3 * T5)"},
        {4, false, false, false, "(A1 * T5) + ( A2 * (T4 - T5) ) +  A3"},
    };
    // Shown so that isVisible reflects the coefficients' own visibility and not that of an unshown
    // window.
    CSstAlgorithmDlg dlg;
    dlg.show();
    // At start: the default set, A5 and A6 of the triple, hidden; thresholds disabled.
    EXPECT_TRUE(dlg.Button(0)->isChecked());
    // The edits show the shortest text that reads back as the stored float.
    EXPECT_EQ(dlg.CoefficientEdit(0)->text(), "0.992818");
    EXPECT_EQ(dlg.CoefficientEdit(3)->text(), "-271.206");
    EXPECT_EQ(dlg.CoefficientEdit(4)->text(), "1.12932");
    EXPECT_FALSE(dlg.CoefficientEdit(4)->isVisible());
    EXPECT_EQ(dlg.ThresholdEdit(0)->text(), "280");
    EXPECT_FALSE(dlg.ThresholdEdit(3)->isEnabled());
    // Each click goes through OnChoose, so the members, the check marks, the visible edits and the
    // formula are checked together for every index.
    for (const Case& c : cases) {
        dlg.Button(c.index)->click();
        EXPECT_EQ(dlg.m_algorithm, c.index);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(dlg.Button(i)->isChecked(), i == c.index) << c.index;
        EXPECT_EQ(dlg.CoefficientEdit(3)->isVisible(), c.a4) << c.index;
        EXPECT_EQ(dlg.findChild<QLabel*>("1042")->isVisible(), c.a4) << c.index;
        EXPECT_EQ(dlg.CoefficientEdit(4)->isVisible(), c.a5) << c.index;
        EXPECT_EQ(dlg.findChild<QLabel*>("1043")->isVisible(), c.a5) << c.index;
        EXPECT_EQ(dlg.CoefficientEdit(5)->isVisible(), c.a6) << c.index;
        EXPECT_TRUE(dlg.Formula().startsWith(c.formulaStart)) << c.index;
        EXPECT_EQ(dlg.m_a[0], thermascan::kAlgorithmSets[c.index].a[0]) << c.index;
        EXPECT_EQ(dlg.CoefficientEdit(0)->text().toFloat(), thermascan::kAlgorithmSets[c.index].a[0]) << c.index;
    }
    // MCSST loads A1..A3 only: A4 keeps the triple's.
    EXPECT_EQ(dlg.m_a[3], thermascan::kAlgorithmSets[3].a[3]);
    // Button 1039 is Edit Thresholds.
    ButtonOf(dlg, 1039)->click();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(dlg.ThresholdEdit(i)->isEnabled());
    Shot(dlg, "sst_algorithm_mcsst");
    dlg.Button(3)->click();
    Shot(dlg, "sst_algorithm_triple");
}

TEST(SstAlgorithmDialog, TheBandDialogTakesTheChoiceOnCloseAndTypedValuesOnApply) {
    CWeatherBandDlg band;
    // Close after choosing "Day NLSST Split 2": index 2 and its set; the typed A1 is lost.
    OnNextModal<CSstAlgorithmDlg>([](CSstAlgorithmDlg& dlg) {
        dlg.Button(2)->click();
        dlg.CoefficientEdit(0)->setText("9");
        ButtonOf(dlg, 2)->click();
    });
    band.OnAlgorithm();
    EXPECT_EQ(band.m_algorithm, 2);
    // A1 and A4 are set 2's own values, written by OnChoose.
    EXPECT_EQ(band.m_a[0], 0.994471f);
    EXPECT_EQ(band.m_a[3], -248.116f);

    // Apply takes what was typed, thresholds included.
    OnNextModal<CSstAlgorithmDlg>([](CSstAlgorithmDlg& dlg) {
        // Choosing index 3 shows A5 and A6 before A6 is typed.
        dlg.Button(3)->click();
        dlg.CoefficientEdit(5)->setText("-260.5");
        ButtonOf(dlg, 1039)->click();
        dlg.ThresholdEdit(0)->setText("275");
        ButtonOf(dlg, 1)->click();
    });
    band.OnAlgorithm();
    EXPECT_EQ(band.m_algorithm, 3);
    // A5 was not typed, so it keeps set 3's value; A6 and C1 take the typed text.
    EXPECT_EQ(band.m_a[4], 1.12932f);
    EXPECT_EQ(band.m_a[5], -260.5f);
    EXPECT_EQ(band.m_c[0], 275.0f);

    // A text that is no number keeps the dialog open.
    ScriptedUi ui;
    // ScriptedUi answers and records the message box raised by the refused Apply.
    OnNextModal<CSstAlgorithmDlg>([](CSstAlgorithmDlg& dlg) {
        dlg.CoefficientEdit(1)->setText("abc");
        ButtonOf(dlg, 1)->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.CoefficientEdit(1)->setText("2.5");
        ButtonOf(dlg, 1)->click();
    });
    band.OnAlgorithm();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please enter a number."});
    // A fresh algorithm dialog starts at index 0 every time, so the earlier choice 3 is not
    // carried over.
    EXPECT_EQ(band.m_algorithm, 0);
    EXPECT_EQ(band.m_a[1], 2.5f);
}

// Neither a coefficient nor a threshold takes what is no number the formula can use:
// Apply refuses it, the dialog stays with the text as typed, the edit has the focus.
TEST(SstAlgorithmDialog, ApplyRefusesWhatIsNoFiniteNumber) {
    // threshold picks C3 instead of A1 as the edit under test.
    struct Case {
        const char* text;
        bool threshold;
    };
    // "1e39" lies beyond the largest float, and "" holds no number at all.
    for (const Case& c : {Case{"nan", false}, Case{"inf", false}, Case{"-inf", true}, Case{"1e39", true},
                          Case{"", true}}) {
        ScriptedUi ui;
        CSstAlgorithmDlg dlg;
        dlg.show();
        // Edit Thresholds comes first because a disabled edit could not take the focus the test
        // expects.
        ButtonOf(dlg, 1039)->click();
        QLineEdit* edit = c.threshold ? dlg.ThresholdEdit(2) : dlg.CoefficientEdit(0);
        edit->setText(c.text);
        ButtonOf(dlg, 1)->click();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please enter a number."}) << c.text;
        EXPECT_TRUE(dlg.isVisible()) << c.text;
        EXPECT_EQ(dlg.result(), 0) << c.text;
        EXPECT_EQ(edit->text().toStdString(), c.text);
        EXPECT_EQ(dlg.focusWidget(), edit) << c.text;
        // The members still hold their start values: a refused Apply commits nothing.
        EXPECT_EQ(dlg.m_a[0], thermascan::kAlgorithmSets[0].a[0]) << c.text;
        EXPECT_EQ(dlg.m_c[2], thermascan::kInitialThresholds[2]) << c.text;
        // Hidden before the next case builds a new dialog and a new ScriptedUi.
        dlg.hide();
    }
}

// A disc whose every pixel is clear, and an output folder.
struct Scene {
    // dir is declared first, so it exists before disc and out take their paths from it.
    TempDir dir;
    std::string disc = dir.file("disc"), out = dir.file("out");
    Scene() {
        fs::create_directory(disc);
        fs::create_directory(out);
        fx::DiscRecipe r;
        r.lines = 5;
        // Every pixel of band b gets the same count, whatever its line and column.
        r.count = [](int b, int, int) {
            static constexpr std::uint16_t kCounts[5] = {100, 50, 880, 910, 900};
            return kCounts[b];
        };
        fx::WriteBytes(disc + "/imagery.avh", fx::ImageryBytes(r));
        fx::WriteBytes(disc + "/leader.avh", fx::LeaderBytes(r));
    }
};

TEST(BandDialog, OkWaitsForAFileAndRunsTheImport) {
    Scene s;
    CWeatherBandDlg dlg;
    EXPECT_TRUE(dlg.BandBox(5)->isChecked());
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    ScriptedUi ui;
    // The empty answer acts as Cancel, so the first click leaves OK disabled.
    ui.answerDialogs({"", s.disc + "/imagery.avh"});  // Cancel, then a file
    ButtonOf(dlg, 1005)->click();
    EXPECT_FALSE(dlg.OkButton()->isEnabled());
    ButtonOf(dlg, 1005)->click();
    EXPECT_TRUE(dlg.OkButton()->isEnabled());
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1006")->text().toStdString(), s.disc + "/imagery.avh");
    // Each file request is recorded with its filter, so the .avh filter can be checked.
    EXPECT_EQ(ui.dialogs[0].filter, "THERMASCAN Files (*.avh)|*.avh|All Files (*.*)|*.*||");

    dlg.OkButton()->click();  // no folder yet
    EXPECT_EQ(ui.lastText(), thermascan::msg::kSelectFileAndPath);
    ui.answerDialogs({s.out});
    ButtonOf(dlg, 1015)->click();
    EXPECT_EQ(ui.dialogs.back().kind, platform::FileDialogKind::Folder);
    EXPECT_EQ(ui.dialogs.back().title, "Select the folder to set Environment");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1016")->text().toStdString(), s.out);

    dlg.BandBox(5)->setChecked(false);
    dlg.OkButton()->click();  // no band left
    EXPECT_EQ(ui.lastText(), thermascan::msg::kNoBandChosen);
    dlg.BandBox(1)->setChecked(true);
    dlg.BandBox(3)->setChecked(true);
    Shot(dlg, "band_selection");
    dlg.OkButton()->click();
    // The import ran and reported success, and OK closed the dialog as accepted.
    EXPECT_EQ(ui.lastText(), thermascan::msg::kImportDone);
    EXPECT_EQ(dlg.m_bands, (std::array<bool, 5>{false, true, false, true, false}));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const auto band = fixture::readImage(s.out + "/N12_27_03_1999_123456.tif");
    ASSERT_TRUE(band);
    // Two bands, because only Band 2 and Band 4 were ticked.
    EXPECT_EQ(band->bands, 2);
}

// A wrong pick in any task is told and the dialog stays open, the program running:
// the same dialog then does the task with the right pick.
TEST(WrongPick, ToldAndTheDialogStaysForTheRightOne) {
    Scene s;
    // A text file and a non-TIFF with a .tif name are the wrong picks, and the existing .tif in
    // out makes the import ask before replacing it.
    sky::testing::writeFile(s.dir.file("notes.txt"), "no disc here");
    sky::testing::writeFile(s.dir.file("picture.tif"), "no TIFF either");
    sky::testing::writeFile(s.out + "/N12_27_03_1999_123456.tif", "an earlier import");
    fixture::TiffRecipe wide = fixture::recipeOf(fixture::kKinds[2]);
    // An image of 2048 columns and 3 rows, the right pick for the correction.
    wide.cols = 2048;
    wide.rows = 3;
    ASSERT_TRUE(fixture::writeTiff(s.dir.file("N12_D.tif"), wide));
    struct Case {
        const char* name;
        std::function<QDialog*()> make;
        int fileButton, folderButton;
        std::string wrong, right, wrongMessage;
        std::vector<int> answers;  // of the questions asked on the right pick
        std::string done;
    };
    const Case cases[] = {
        {"header report", [] { return new CHeaderReportDlg; }, 1017, 1015, s.dir.file("notes.txt"),
         s.disc + "/leader.avh", thermascan::msg::kNotValidDisc, {},
         "File " + s.out + "/N12_27_03_1999_123456.DAT contains NOAA THERMASCAN Header Report"},
        {"import, No to replacing the earlier one", [] { return new CWeatherBandDlg; }, 1005, 1015,
         s.dir.file("notes.txt"), s.disc + "/imagery.avh", thermascan::msg::kNotValidDisc,
         {platform::IDNO, platform::IDYES}, thermascan::msg::kImportDone},
        {"panoramic correction", [] { return new CPanoramicDlg; }, 1021, 1016, s.dir.file("picture.tif"),
         s.dir.file("N12_D.tif"), "Cannot open the input file", {},
         thermascan::msg::kPanoramicDone + s.out + "/PC_N12_D.tif"},
    };
    for (const Case& c : cases) {
        // Each task dialog is created anew and shown, as the main window would show it.
        std::unique_ptr<QDialog> dlg(c.make());
        dlg->show();
        ScriptedUi ui;
        sky::testing::ExitRecorder exits;
        // The first file answer is the wrong pick; the folder is chosen once and kept for the
        // retry.
        ui.answerDialogs({c.wrong, s.out});
        ButtonOf(*dlg, c.fileButton)->click();
        ButtonOf(*dlg, c.folderButton)->click();
        ButtonOf(*dlg, 1)->click();
        ASSERT_FALSE(ui.messages.empty()) << c.name;
        // rfind at position 0 checks that the last message starts with the expected text.
        EXPECT_EQ(ui.lastText().rfind(c.wrongMessage, 0), 0u) << c.name << ": " << ui.lastText();
        EXPECT_TRUE(dlg->isVisible()) << c.name;
        EXPECT_EQ(dlg->result(), QDialog::Rejected) << c.name;  // not closed by the failure
        if (!c.answers.empty()) {
            // The band image is there already: No leaves it, and the dialog stays.
            ui.answerMessages({c.answers[0]});
            ui.answerDialogs({c.right});
            ButtonOf(*dlg, c.fileButton)->click();
            ButtonOf(*dlg, 1)->click();
            EXPECT_EQ(sky::testing::readFile(s.out + "/N12_27_03_1999_123456.tif"), "an earlier import") << c.name;
            EXPECT_TRUE(dlg->isVisible()) << c.name;
            // Yes to the same question lets the next OK replace the earlier import.
            ui.answerMessages({c.answers[1]});
        } else {
            // The other tasks just pick the right file before the second OK.
            ui.answerDialogs({c.right});
            ButtonOf(*dlg, c.fileButton)->click();
        }
        ButtonOf(*dlg, 1)->click();
        EXPECT_EQ(ui.lastText(), c.done) << c.name;
        // No exit was requested, so the program keeps running after the failure.
        EXPECT_TRUE(exits.codes.empty()) << c.name;
    }
}

TEST(HeaderReportDialog, MessagesThenTheReportInTheList) {
    Scene s;
    CHeaderReportDlg dlg;
    ScriptedUi ui;
    // OK with nothing chosen complains about the file first, and then, once a file is chosen,
    // about the folder.
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), thermascan::msg::kSelectFileForReport);
    ui.answerDialogs({s.disc + "/leader.avh"});
    ButtonOf(dlg, 1017)->click();
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), thermascan::msg::kSelectDestination);
    ui.answerDialogs({s.out});
    ButtonOf(dlg, 1015)->click();
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), "File " + s.out + "/N12_27_03_1999_123456.DAT contains NOAA THERMASCAN Header Report");
    QListWidget* list = dlg.findChild<QListWidget*>("1020");
    // The list is found by its id 1020, and its 28 lines start with the record's title.
    ASSERT_EQ(list->count(), 28);
    EXPECT_EQ(list->item(0)->text(), "NOAA THERMASCAN Header Record");
    EXPECT_EQ(list->item(8)->text(), "Geographic Location of 1st corner   :LAT 21.50 LON 072.25");
    Shot(dlg, "header_report");
}

TEST(PanoramicDialog, MessagesThenTheCorrection) {
    TempDir dir;
    fixture::TiffRecipe r;
    r.cols = 2048;
    r.rows = 2;
    r.bits = 16;
    // A 2048 by 2 image of 16-bit samples as the correction's input.
    ASSERT_TRUE(fixture::writeTiff(dir.file("N12_D.tif"), r));
    CPanoramicDlg dlg;
    ScriptedUi ui;
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), thermascan::msg::kSelectPanoramicInput);
    ui.answerDialogs({dir.file("N12_D.tif")});
    ButtonOf(dlg, 1021)->click();
    EXPECT_EQ(ui.dialogs[0].filter, "TIFF Files (*.tif)|*.tif|All Files (*.*)|*.*||");
    // The name comes from FileNameOf on the picked path.
    EXPECT_EQ(dlg.m_inputName, "N12_D.tif");
    ButtonOf(dlg, 1)->click();
    EXPECT_EQ(ui.lastText(), thermascan::msg::kSelectPanoramicFolder);
    // The folder answer is the same directory, so the output lands beside the input.
    ui.answerDialogs({dir.path().string()});
    ButtonOf(dlg, 1016)->click();
    Shot(dlg, "panoramic");
    const std::size_t shown = ui.messages.size();
    ButtonOf(dlg, 1)->click();
    ASSERT_EQ(ui.messages.size(), shown + 1);  // the end is told, naming the image
    EXPECT_EQ(ui.lastText(), thermascan::msg::kPanoramicDone + dir.file("PC_N12_D.tif"));
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The corrected image is wider than the 2048-column input.
    EXPECT_EQ(fixture::readImage(dir.file("PC_N12_D.tif"))->cols, 2659u);
}

TEST(MainWindow, ButtonsOpenTheirDialogsAndTheProgressWindowFollowsTheRun) {
    CThermascanDlg main;
    EXPECT_EQ(main.windowTitle(), "NOAA Thermascan Data Processing");
    EXPECT_EQ(main.Button(1002)->text(), "THERMASCAN (LGSWOG Format)               Header Report");
    EXPECT_EQ(main.Button(1015)->text(), "Load THERMASCAN (Level 1-B Format)  AND Compute SST");
    Shot(main, "thermascan_main");
    struct Case {
        int id;
        const char* title;
    };
    for (Case c : {Case{1002, "NOAA THERMASCAN Header Parameters"}, Case{1003, "THERMASCAN Band Selection Options"},
                   Case{1015, "THERMASCAN Band Selection Options"},
                   Case{1014, "NOAA THERMASCAN - Panoramic Correction"}}) {
        QString seen;
        // Records the modal dialog's title and closes it with id 2, so the button's exec returns.
        QTimer::singleShot(0, [&seen] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            seen = modal->windowTitle();
            ButtonOf(*modal, 2)->click();
        });
        main.Button(c.id)->click();
        // Both import buttons lead to the band dialog.
        EXPECT_EQ(seen, c.title) << c.id;
    }
    CAboutDlg about;
    EXPECT_EQ(about.windowTitle(), "About Thermascan");
    Shot(about, "thermascan_about");

    // The level 1-B button on a superstructure disc imports the disc, under the
    // progress window.
    Scene s;
    // From here on, progress requests during the import create a CRunProgressDlg.
    InstallRunProgress();
    ScriptedUi ui;
    // One answer for the file button and one for the folder button, in that order.
    ui.answerDialogs({s.disc + "/imagery.avh", s.out});
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CWeatherBandDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        ButtonOf(*dlg, 1005)->click();
        ButtonOf(*dlg, 1015)->click();
        dlg->OkButton()->click();
    });
    main.Button(1015)->click();
    // Removed so later tests get no progress window.
    platform::setProgressFactory(nullptr);
    EXPECT_EQ(ui.lastText(), thermascan::msg::kImportDone);
    EXPECT_TRUE(fs::exists(s.out + "/S12_27_03_1999_123456.tif"));
    main.hide();
}

// Each task dialog opens beside the main window, not over it: clear of it where the
// screen has room, else covering as little of it as the screen allows, never most of
// it. The algorithm dialog keeps the band dialog in sight.
TEST(MainWindow, TaskDialogsOpenClearOfTheWindowTheyCameFrom) {
    // With the main window at the top left there is room to its right, so nothing may be covered;
    // centred, a larger share may be covered.
    struct Case {
        QRect screen;
        bool centred;       // the main window in the middle, else at the top left
        double mostCovered;  // of the main window's area
    } cases[] = {{{0, 0, 1280, 1024}, false, 0.0}, {{0, 0, 1024, 768}, false, 0.0},
                 {{0, 0, 1280, 1024}, true, 0.25}, {{0, 0, 1024, 768}, true, 0.5}};
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0.0 : double(r.width()) * r.height(); };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.screen.width()) + (c.centred ? " centred" : " top left");
        // Makes the placement see this rectangle as the screen.
        platform::overrideAvailableArea(c.screen);
        CThermascanDlg main;
        main.show();
        // Moved after show so the frame is known; centred means the window's middle sits on the
        // screen's middle.
        main.move(c.centred ? c.screen.center() - QPoint(main.width() / 2, main.height() / 2) : c.screen.topLeft());
        QTest::qWait(20);
        const QRect mainFrame = platform::frameRect(&main);
        for (int id : {1002, 1003, 1014}) {
            QRect seen, algorithm, band;
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                ASSERT_NE(modal, nullptr);
                seen = platform::frameRect(modal);
                if (auto* dlg = qobject_cast<CWeatherBandDlg*>(modal)) {
                    band = seen;
                    // Nested timer: it fires inside the algorithm dialog's exec, which the
                    // Algorithm click (1025) below starts and which blocks until this lambda
                    // presses Close.
                    QTimer::singleShot(0, [&] {
                        QWidget* sst = QApplication::activeModalWidget();
                        ASSERT_NE(sst, nullptr);
                        algorithm = platform::frameRect(sst);
                        ButtonOf(*sst, 2)->click();
                    });
                    ButtonOf(*dlg, 1025)->click();
                }
                // Closing the task dialog lets main.Button(id)->click() return.
                ButtonOf(*modal, 2)->click();
            });
            main.Button(id)->click();
            // The share of the main window that the dialog covers must stay within the case's
            // limit, and the dialog must lie wholly on the screen.
            EXPECT_LE(area(seen.intersected(mainFrame)), c.mostCovered * area(mainFrame)) << id << " on " << where;
            EXPECT_TRUE(c.screen.contains(seen)) << id << " on " << where;
            if (id == 1003 && !c.centred) {
                EXPECT_FALSE(algorithm.isEmpty());
                EXPECT_FALSE(algorithm.intersects(band)) << "algorithm over the bands on " << where;
            }
        }
        main.hide();
    }
    platform::overrideAvailableArea({});
}

// The four tasks one after another from the main window, as a user runs them: the
// report and the import of a disc, the import of a level 1-B pass, and the panoramic
// correction of the imported temperature image.
TEST(MainWindow, FourTasksOnGeneratedData) {
    TempDir dir;
    const std::string disc = dir.file("disc"), pass = dir.file("pass"), out = dir.file("out");
    for (const auto& folder : {disc, pass, out}) fs::create_directory(folder);
    fx::DiscRecipe r;
    r.pixels = 2048;
    r.lines = 4;
    // A 2048-pixel disc of four lines with upper-case file names, and a four-line level 1-B pass
    // with its LUT.DAT beside it.
    fx::WriteBytes(disc + "/IMAGERY.AVH", fx::ImageryBytes(r));
    fx::WriteBytes(disc + "/LEADER.AVH", fx::LeaderBytes(r));
    fx::Level1bRecipe l;
    l.lines = 4;
    fx::WriteBytes(pass + "/level1b.avh", fx::Level1bBytes(l));
    fx::WriteBytes(pass + "/LUT.DAT", fx::LutText(fx::LinearTables()));

    CThermascanDlg main;
    main.show();
    InstallRunProgress();
    ScriptedUi ui;
    // Each task: the dialog its button opens, the answers of its file dialogs, the
    // buttons pressed there, and the file it leaves in the output folder.
    struct Task {
        int button;
        std::vector<std::string> answers;
        std::vector<int> presses;
        const char* output;
    };
    // The report task ends with Close (2) so its exec returns whether or not OK closed it, and the
    // last task corrects the image the third task wrote.
    const Task tasks[] = {
        {1002, {disc + "/LEADER.AVH", out}, {1017, 1015, 1, 2}, "N12_27_03_1999_123456.DAT"},
        {1003, {disc + "/IMAGERY.AVH", out}, {1005, 1015, 1}, "S12_27_03_1999_123456.tif"},
        {1015, {pass + "/level1b.avh", out}, {1005, 1015, 1}, "S16_28_02_ 2005_54321A.tif"},
        {1014, {out + "/S16_28_02_ 2005_54321A.tif", out}, {1021, 1016, 1}, "PC_S16_28_02_ 2005_54321A.tif"},
    };
    for (const Task& t : tasks) {
        // The answers are queued in the order in which the file and folder buttons ask.
        for (const auto& answer : t.answers) ui.answerDialogs({answer});
        // t is captured by reference; it outlives the timer because click() below blocks until the
        // dialog closes.
        QTimer::singleShot(0, [&t] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            for (int id : t.presses) ButtonOf(*modal, id)->click();
        });
        main.Button(t.button)->click();
        // On failure, the last message shown tells why the file is missing.
        EXPECT_TRUE(fs::exists(out + "/" + t.output)) << t.output << ": " << ui.lastText();
    }
    platform::setProgressFactory(nullptr);
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"File " + out + "/N12_27_03_1999_123456.DAT contains NOAA "
                                                    "THERMASCAN Header Report",
                                                    thermascan::msg::kImportDone, thermascan::msg::kImportDone,
                                                    thermascan::msg::kPanoramicDone + out +
                                                        "/PC_S16_28_02_ 2005_54321A.tif"}));
    const auto corrected = fixture::readImage(out + "/PC_S16_28_02_ 2005_54321A.tif");
    ASSERT_TRUE(corrected);
    EXPECT_EQ(corrected->cols, 2659u);
    // The corrected temperature image keeps floating-point samples.
    EXPECT_EQ(corrected->format, SAMPLEFORMAT_IEEEFP);
    EXPECT_TRUE(main.isVisible());  // the main window stays between tasks
    main.hide();
}

TEST(ProgressWindow, BarOfTheRun) {
    CRunProgressDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Progress");
    // The bar's object name is the id passed to the base constructor.
    QProgressBar* bar = dlg.findChild<QProgressBar*>("1024");
    ASSERT_EQ(bar, dlg.Bar());
    // Driven through IProgress, the interface that tasks see.
    platform::IProgress& progress = dlg;
    progress.SetRange(0, 5);
    progress.Show();
    EXPECT_TRUE(dlg.isVisible());
    // SetPos moves the bar itself.
    progress.SetPos(3);
    EXPECT_EQ(bar->value(), 3);
    Shot(dlg, "run_progress");
    // Hide closes the window again, as after a task.
    progress.Hide();
    EXPECT_FALSE(dlg.isVisible());
}

}  // namespace
