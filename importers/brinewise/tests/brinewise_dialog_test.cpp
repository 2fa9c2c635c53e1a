// Brinewise's dialogs on the offscreen platform: the source and folder choices, the
// algorithm chooser's OK and Cancel, OK's messages, the runs in both modes and their
// exit codes, and a failed run that keeps the dialog.
#include "importers/brinewise/AlgorithmChooserDlg.h"
#include "importers/brinewise/BrinewiseDlg.h"
#include "importers/oceancolour/tests/OceanRunFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "raster/tests/TiffBytes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

namespace {

using fixture::OceanScene;

// Each test gets fresh scene files and a ScriptedUi that answers and records file, folder and
// message dialogs. It also gets an ExitRecorder that catches exit codes. dlg is declared last, so
// it is built after these helpers and destroyed before them.
class BrinewiseDialogTest : public ::testing::Test {
protected:
    // The ASSERT returns only from this helper, so a missing button fails the test without
    // stopping the caller.
    void Press(const char* id) {
        auto* b = dlg.findChild<QPushButton*>(id);
        ASSERT_TRUE(b) << id;
        b->click();
    }
    QCheckBox* Box(int id) { return dlg.findChild<QCheckBox*>(QString::number(id)); }
    std::string Edit(const char* id) { return dlg.findChild<QLineEdit*>(id)->text().toStdString(); }
    // Picks the source, the input, the wind folder and the output folder.
    void Choose(int source, const std::string& input, const std::string& output) {
        // The source radio is clicked first so that the input pick uses that source's filter and
        // checks.
        dlg.findChild<QRadioButton*>(source == 0 ? "1000" : "1001")->click();
        // The three answers are consumed in order by the dialogs the next three presses open.
        ui.answerDialogs({input, scene.wind, output});
        Press("1002");
        Press("1004");
        Press("1006");
    }
    // Opens the chooser and works it while it runs modally.
    void WorkChooser(const std::function<void(CAlgorithmChooserDlg&)>& work) {
        bool ran = false;
        // Press("1024") blocks in the chooser's exec. A zero-delay timer fires inside that nested
        // loop, while the chooser is the active modal widget. The work must close the chooser, or
        // Press never returns. ran shows that the timer did fire.
        QTimer::singleShot(0, [&] {
            auto* chooser = qobject_cast<CAlgorithmChooserDlg*>(QApplication::activeModalWidget());
            ASSERT_TRUE(chooser);
            ran = true;
            work(*chooser);
        });
        Press("1024");
        EXPECT_TRUE(ran);
    }
    std::string ImportStack() {
        // Builds the eight-band image from the scene's product with all eight flags set; it lands
        // beside the product as base + ".tif".
        const auto outcome = oceancolour::ImportProduct({scene.product, scene.dir.path().string(), {true, true, true, true, true, true, true, true}});
        EXPECT_TRUE(outcome.ok) << outcome.message;
        return scene.dir.file(scene.base + ".tif");
    }

    OceanScene scene;
    sky::testing::ScriptedUi ui;
    sky::testing::ExitRecorder exits;
    CBrinewiseDlg dlg;
};

// Uses QAbstractButton, so this click works for both radio buttons and push buttons.
void Click(QWidget& parent, const char* id) {
    auto* b = parent.findChild<QAbstractButton*>(id);
    ASSERT_TRUE(b) << id;
    b->click();
}

TEST_F(BrinewiseDialogTest, StartsFromAnImageWithChlorophyll) {
    EXPECT_EQ(dlg.windowTitle(), "Ocean Parameter Retrieval from QRV - W6 TQM Data");
    EXPECT_TRUE(dlg.findChild<QRadioButton*>("1000")->isChecked());
    EXPECT_EQ(dlg.m_source, 0);
    EXPECT_TRUE(Box(1008)->isChecked());
    // 1018 is the All Parameters box, which starts unchecked.
    for (int id : {1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018}) EXPECT_FALSE(Box(id)->isChecked()) << id;
    EXPECT_EQ(Box(1017)->text(), "Aerosal");
    EXPECT_EQ(dlg.m_algorithm, 0);
    EXPECT_EQ(dlg.m_A, (std::array<float, 5>{0.48f, -3.03f, 2.24f, -1.25f, -0.03f}));
    // The edits accept typing, and typed paths count on OK.
    EXPECT_FALSE(dlg.findChild<QLineEdit*>("1003")->isReadOnly());
}

TEST_F(BrinewiseDialogTest, ChoosesAnEightBandImage) {
    const std::string stack = ImportStack();
    Choose(0, stack, scene.out);
    // ui.dialogs records the requests in the order they were opened.
    EXPECT_EQ(ui.dialogs[0].filter, "TIF Files (*.tif)|*.tif|All Files (*.*)|*.*||");
    EXPECT_EQ(ui.dialogs[1].title, "Select the folder to set Environment");
    EXPECT_EQ(ui.dialogs[2].kind, platform::FileDialogKind::Folder);
    EXPECT_EQ(Edit("1003"), stack);
    EXPECT_EQ(Edit("1005"), scene.wind);
    EXPECT_EQ(Edit("1007"), scene.out);
    EXPECT_EQ(dlg.m_inputFileName, scene.base + ".tif");
    // These values are the scene's 4 rows, 6 columns and 8 bands.
    EXPECT_EQ((std::array{dlg.m_rows, dlg.m_columns, dlg.m_bands}), (std::array{4, 6, 8}));
    EXPECT_TRUE(exits.codes.empty());
    // A cancelled choice changes nothing.
    ui.answerDialogs({""});
    Press("1002");
    EXPECT_EQ(Edit("1003"), stack);
}

// A wrong pick is told and forgotten; the window stays, and the right image then runs.
TEST_F(BrinewiseDialogTest, AWrongImageIsToldAndTheWindowStays) {
    const std::string five = scene.dir.file("five.tif"), text = scene.dir.file("notes.tif");
    // An image with five bands triggers the message about the missing bands.
    fixture::WriteImage(five, 4, 6, 5);
    sky::testing::writeFile(text, "no image");
    // 1-bit tiles claiming 65536 x 419495936 pixels in a few bytes.
    const std::string huge = scene.dir.file("huge.tif");
    // The bytes make a file that is a TIFF, so the refusal must come with a reason rather than an
    // attempt to read it.
    sky::testing::writeFile(
        huge, fixture::BuildTiff({{256, 4, {65536}}, {257, 4, {419495936}}, {259, 3, {8}}, {262, 3, {1}},
                                  {277, 3, {1}}, {322, 4, {65536}}, {323, 4, {65536}}, {324, 4, {0}}, {325, 4, {16}}},
                                 std::string(16, '\x11')));
    struct Case {
        std::string path, message, detail;  // the detail: why, where the image was not opened
    };
    for (const Case& c : {Case{five, "All 8 Bands are not present in the Image\n" + five + "\nExiting", ""},
                          Case{text, text + "\ncannot be opened as a TIFF image", "it is not a TIFF file"},
                          // A TIFF is said to be one, with why it is not read.
                          Case{huge, huge + "\nis a TIFF image that cannot be read",
                               "its tags claim tiles of 65536 x 65536 pixels"}}) {
        ui.answerDialogs({c.path});
        Press("1002");
        EXPECT_EQ(ui.lastText(), c.message);
        // rfind(d, 0) == 0 tests that the detail starts with d, so the empty detail of the first
        // case always matches.
        EXPECT_EQ(ui.messages.back().detail.rfind(c.detail, 0), 0u) << ui.messages.back().detail;
        // Each refused pick empties the input edit and the program keeps running.
        EXPECT_EQ(Edit("1003"), "");
        EXPECT_TRUE(exits.codes.empty());
    }
    const std::string stack = ImportStack();
    Choose(0, stack, scene.out);
    // After three refused picks, a good choice still runs and ends the program with code 0.
    Press("1");
    EXPECT_EQ(ui.lastText(), "Ocean Parameter Computation Successful");
    EXPECT_EQ(exits.codes, std::vector<int>{0});
}

TEST_F(BrinewiseDialogTest, TheProductIsChosenByItsPathOnly) {
    dlg.findChild<QRadioButton*>("1001")->click();
    EXPECT_EQ(dlg.m_source, 1);
    ui.answerDialogs({scene.product});
    Press("1002");
    EXPECT_EQ(ui.dialogs[0].filter, "HDF Files (*.hdf)|*.hdf|All Files (*.*)|*.*||");
    EXPECT_EQ(Edit("1003"), scene.product);
    // A product pick is not inspected: bands stay 0 and no message appears.
    EXPECT_EQ(dlg.m_bands, 0);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(BrinewiseDialogTest, OkAsksForWhatIsMissing) {
    // Each OK reports only the first entry still missing: the input first, then the wind folder,
    // then the output folder.
    Press("1");
    dlg.findChild<QLineEdit*>("1003")->setText("typed.tif");  // the edits accept typing
    Press("1");
    dlg.findChild<QLineEdit*>("1005")->setText(QString::fromStdString(scene.wind));
    Press("1");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Select the Input File",
                                                    "Please choose the Folder containing Wind Speed Files",
                                                    "Please choose the Folder for Outputs"}));
    EXPECT_TRUE(exits.codes.empty());
}

// The cases run against the same dialog. Each case builds a new chooser, which always starts on
// algorithm 0. With Cancel, the clicked algorithm's defaults are kept, so the 7 typed for SeaWiFS
// is dropped. With OK, the OC2 case takes A0 = -0.5 from 1018 and A4 = 0.01 from "1e-2" in 1022,
// keeping the other defaults.
TEST_F(BrinewiseDialogTest, ChooserTakesItsChoiceOnOkAndOnCancel) {
    struct Case {
        const char* what;
        std::function<void(CAlgorithmChooserDlg&)> work;
        int algorithm;
        std::array<float, 5> a;
    } cases[] = {
        {"MODIS OC 3, Cancel",
         [](CAlgorithmChooserDlg& c) {
             Click(c, "1012");
             c.reject();
         },
         2, {0.283f, -2.753f, 1.457f, 0.659f, -1.403f}},
        {"OC2 edited, OK",
         [](CAlgorithmChooserDlg& c) {
             Click(c, "1013");
             c.findChild<QLineEdit*>("1018")->setText("-0.5");
             c.findChild<QLineEdit*>("1022")->setText("1e-2");
             Click(c, "1");
         },
         3, {-0.5f, -1.58f, 1.19f, -0.53f, 0.01f}},
        {"SeaWiFS edited, Cancel",
         [](CAlgorithmChooserDlg& c) {
             Click(c, "1011");
             c.findChild<QLineEdit*>("1019")->setText("7");
             Click(c, "2");
         },
         1, {0.366f, -3.067f, 1.93f, 0.649f, -1.532f}},
        {"untouched, Cancel", [](CAlgorithmChooserDlg& c) { c.reject(); }, 0, {0.48f, -3.03f, 2.24f, -1.25f, -0.03f}},
    };
    for (const Case& c : cases) {
        WorkChooser(c.work);
        EXPECT_EQ(dlg.m_algorithm, c.algorithm) << c.what;
        EXPECT_EQ(dlg.m_A, c.a) << c.what;
    }
}

// A text that is no number a coefficient can hold keeps the chooser open with the
// text as typed; OK then takes the number typed over it.
TEST_F(BrinewiseDialogTest, ChooserRefusesACoefficientThatIsNoNumber) {
    // "two" is no number. "nan" and "inf" parse but are not finite. "1e39" is beyond the float
    // range. Edit 1020 is A2, hence m_A[2] below.
    for (const char* text : {"two", "nan", "inf", "1e39"}) {
        ui.messages.clear();
        WorkChooser([&](CAlgorithmChooserDlg& c) {
            c.findChild<QLineEdit*>("1020")->setText(text);
            Click(c, "1");
            // The refusal keeps the chooser open with the text as typed, and the next OK with
            // "2.5" closes it.
            EXPECT_TRUE(c.isVisible()) << text;
            EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please enter a number."}) << text;
            EXPECT_EQ(c.findChild<QLineEdit*>("1020")->text().toStdString(), text);
            c.findChild<QLineEdit*>("1020")->setText("2.5");
            Click(c, "1");
            EXPECT_FALSE(c.isVisible()) << text;
        });
        EXPECT_EQ(dlg.m_A[2], 2.5f) << text;
    }
}

// Works without the fixture, on a chooser built alone. Each radio is clicked in turn and its texts
// and A0 are read back. A0 is shown to six significant digits, so 0.48f reads "0.48".
TEST(AlgorithmChooser, ShowsTheTextsAndCoefficientsOfEachAlgorithm) {
    struct Case {
        const char* radio;
        const char* caption;
        const char* formulaLabel;
        const char* ratioLabel;
        const char* ratio;
        const char* a0;
    } cases[] = {
        {"1010", "Halvern Algorithm", "log C =", "R     =",
         "log( Max (Rrs 443 / Rrs 555, Rrs 490 / Rrs 555, Rrs 510 / Rrs 555) )", "0.48"},
        {"1011", "SeaWiFS OC 4", "log C =", "R     =", "log( Max (Rrs 443 ,Rrs 490 ,Rrs 510) / Rrs 555 )", "0.366"},
        {"1012", "MODIS OC 3", "log C =", "R     =", "log( Max (Rrs 443 ,Rrs 490 ) / Rrs 555 )", "0.283"},
        {"1013", "OC2 Algorithm", "log Kd=", "K     =", "log( Rrs 490 / Rrs 555)", "-0.28"},
    };
    CAlgorithmChooserDlg chooser;
    EXPECT_EQ(chooser.windowTitle(), "Chlorophyll Algorithm Chooser");
    EXPECT_TRUE(chooser.findChild<QRadioButton*>("1010")->isChecked());
    const auto text = [&](const char* id) { return chooser.findChild<QLabel*>(id)->text().toStdString(); };
    for (const Case& c : cases) {
        auto* radio = chooser.findChild<QRadioButton*>(c.radio);
        EXPECT_EQ(radio->text().toStdString(), c.caption);
        radio->click();
        EXPECT_EQ(text("1017"), c.formulaLabel) << c.caption;
        EXPECT_EQ(text("1015"), c.ratioLabel) << c.caption;
        EXPECT_EQ(text("1016"), c.ratio) << c.caption;
        EXPECT_EQ(chooser.findChild<QLineEdit*>("1018")->text().toStdString(), c.a0) << c.caption;
    }
    // OC2 was the last radio clicked, so 1014 holds its formula.
    EXPECT_EQ(text("1014"), "( A0 + (A1 * K) + (A2 * K * K) + (A3 * K * K * K) ) + A4");
}

// Ticking All Parameters overrides the unchecked chlorophyll box, so every file named by
// OutputFileNames is written. The bar ends at 3 out of a maximum of 4, the scene's row count.
TEST_F(BrinewiseDialogTest, AllParametersFromTheImageMakeTenOutputs) {
    const std::string stack = ImportStack();
    Choose(0, stack, scene.out);
    Box(1008)->setChecked(false);
    Box(1018)->setChecked(true);
    Press("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Ocean Parameter Computation Successful"});
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    const auto names = oceancolour::OutputFileNames(scene.base + ".tif");
    EXPECT_EQ(fixture::Listing(scene.out), std::set<std::string>(names.begin(), names.end()));
    EXPECT_EQ(dlg.m_progress->maximum(), 4);
    EXPECT_EQ(dlg.m_progress->value(), 3);
}

// From the product, the side files .DAT, .INP and .CORNER are written next to the one RFL 5
// output, since chlorophyll is unchecked.
TEST_F(BrinewiseDialogTest, FromTheProductTheSideFilesLieBesideTheOutputs) {
    Choose(1, scene.product, scene.out);
    Box(1008)->setChecked(false);
    Box(1016)->setChecked(true);
    Press("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Ocean Parameter Computation Successful"});
    EXPECT_EQ(exits.codes, std::vector<int>{0});
    const std::string& b = scene.base;
    EXPECT_EQ(fixture::Listing(scene.out),
              (std::set<std::string>{b + ".DAT", b + ".INP", b + ".CORNER", "rfl5_" + b + ".tif"}));
}

// A wind folder without the month's file, or an input that cannot be used, is told
// with its path; the dialog stays with every entry, and OK after a better pick runs.
TEST_F(BrinewiseDialogTest, AnInputThatCannotBeUsedIsToldAndTheDialogStays) {
    const std::string stack = ImportStack();
    // The empty folder holds no wind files, the copied image has no .INP beside it, and the
    // product is cut to half its size.
    const std::string wrongWind = scene.dir.file("elsewhere");
    std::filesystem::create_directory(wrongWind);
    const std::string lonely = scene.dir.file("lonely.tif");
    std::filesystem::copy_file(stack, lonely);
    const std::string cut = scene.dir.file("cut.hdf");
    std::filesystem::copy_file(scene.product, cut);
    std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
    // The message ends with the path of the wind file that was looked for in the wrong folder.
    const std::string missingWind =
        "Wind Speed File doesn't Exist; \nCheck for Existanse\nExiting\n" + wrongWind + "/wspjan";
    struct Case {
        const char* what;
        int source;
        std::string input, wind;
        std::string message;  // empty: the input's path and any reason
    } cases[] = {
        {"image, wrong wind folder", 0, stack, wrongWind, missingWind},
        {"product, wrong wind folder", 1, scene.product, wrongWind, missingWind},
        {"image without its .INP", 0, lonely, scene.wind, scene.dir.file("lonely.INP") + "\ndoesn't Exists\nExiting"},
        {"damaged product", 1, cut, scene.wind, ""},
    };
    dlg.show();
    for (const Case& c : cases) {
        ui.messages.clear();
        dlg.findChild<QRadioButton*>(c.source == 0 ? "1000" : "1001")->click();
        ui.answerDialogs({c.input, c.wind, scene.out});
        Press("1002");
        Press("1004");
        Press("1006");
        Box(1016)->setChecked(true);
        Press("1");
        // Each failure shows exactly one message.
        ASSERT_EQ(ui.texts().size(), 1u) << c.what;
        if (c.message.empty())
            EXPECT_EQ(ui.lastText().rfind(c.input + "\n", 0), 0u) << ui.lastText();
        else
            EXPECT_EQ(ui.lastText(), c.message) << c.what;
        EXPECT_TRUE(exits.codes.empty()) << c.what;
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        EXPECT_EQ(Edit("1003"), c.input) << c.what;
        EXPECT_EQ(Edit("1005"), c.wind) << c.what;
        EXPECT_EQ(Edit("1007"), scene.out) << c.what;
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(c.source == 0 ? "1000" : "1001")->isChecked()) << c.what;
        EXPECT_TRUE(Box(1008)->isChecked()) << c.what;
        EXPECT_TRUE(Box(1016)->isChecked()) << c.what;
        // minimum - 1 is the value that QProgressBar::reset leaves. After a failed run the bar
        // shows no progress.
        EXPECT_EQ(dlg.m_progress->value(), dlg.m_progress->minimum() - 1) << c.what;
        // Nothing is written to the output folder.
        EXPECT_TRUE(fixture::Listing(scene.out).empty()) << c.what;
    }
    // The wind folder typed over the wrong one.
    dlg.findChild<QRadioButton*>("1000")->click();
    ui.answerDialogs({stack});
    Press("1002");
    // The wind folder is typed over the wrong one, and OK takes it through UpdateData(true).
    dlg.findChild<QLineEdit*>("1005")->setText(QString::fromStdString(scene.wind));
    ui.messages.clear();
    Press("1");
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Ocean Parameter Computation Successful"});
    EXPECT_EQ(exits.codes, std::vector<int>{0});
}

// A run into the folder of an earlier one asks once before it writes, naming each of
// its outputs that is there (from the product the side files too): No writes nothing
// and keeps every entry; Yes then runs and replaces them.
TEST_F(BrinewiseDialogTest, AsksOnceBeforeReplacingAnEarlierRunsOutputs) {
    namespace fs = std::filesystem;
    const std::string stack = ImportStack();
    const std::string& b = scene.base;
    // These are the chlorophyll, RFL 5 and logarithm outputs of a run with RFL 5 checked beside
    // chlorophyll.
    const std::string chl = "chl_" + b + ".tif", rfl5 = "rfl5_" + b + ".tif", lchl = "Lchl_" + b + ".tif";
    struct Case {
        const char* what;
        int source;
        std::vector<std::string> there;  // of the earlier run's files, in the order they are named
    };
    const Case cases[] = {
        {"image, every output", 0, {chl, rfl5, lchl}},
        {"image, the logarithm alone", 0, {lchl}},
        {"product, side files and outputs", 1, {b + ".DAT", b + ".INP", b + ".CORNER", chl, rfl5, lchl}},
        {"product, the ancillary file alone", 1, {b + ".INP"}},
    };
    const auto fill = [&](CBrinewiseDlg& d, sky::testing::ScriptedUi& u, int source) {
        d.findChild<QRadioButton*>(source == 0 ? "1000" : "1001")->click();
        u.answerDialogs({source == 0 ? stack : scene.product, scene.wind, scene.out});
        for (const char* id : {"1002", "1004", "1006"}) d.findChild<QPushButton*>(id)->click();
        d.findChild<QCheckBox*>("1016")->setChecked(true);  // RFL 5 beside chlorophyll
    };
    for (const Case& c : cases) {
        // Each case starts from an empty output folder.
        fs::remove_all(scene.out);
        fs::create_directory(scene.out);
        {  // the earlier run
            // The earlier run has its own UI and exit recorder, so its messages and exit code stay
            // out of the case's. Its dialog is destroyed at the closing brace.
            sky::testing::ScriptedUi firstUi;
            sky::testing::ExitRecorder firstExits;
            CBrinewiseDlg first;
            fill(first, firstUi, c.source);
            first.findChild<QPushButton*>("1")->click();
            ASSERT_EQ(firstUi.texts(), std::vector<std::string>{"Ocean Parameter Computation Successful"}) << c.what;
        }
        // The folder once, then the names.
        std::string named = "Output Files Exist, You wantr to Overwrite, \nIn " + scene.out + ":";
        std::map<std::string, std::pair<std::string, fs::file_time_type>> before;
        for (const std::string& name : fixture::Listing(scene.out))
            if (std::find(c.there.begin(), c.there.end(), name) == c.there.end()) fs::remove(scene.Out(name));
        for (const std::string& name : c.there) {
            named += "\n  " + name;
            // Setting the time back an hour means a rewrite after Yes must show a later time.
            // before keeps each file's contents and time.
            fs::last_write_time(scene.Out(name), fs::file_time_type::clock::now() - std::chrono::hours(1));
            before[name] = {sky::testing::readFile(scene.Out(name)), fs::last_write_time(scene.Out(name))};
        }

        sky::testing::ScriptedUi caseUi;
        sky::testing::ExitRecorder caseExits;
        CBrinewiseDlg d;
        d.show();
        fill(d, caseUi, c.source);
        // No is answered to the overwrite question.
        caseUi.answerMessages({platform::IDNO});
        std::set<std::string> whileAsked;  // asked before anything is written, temporary files included
        // The hook lists the folder while the question is shown, which proves that nothing, not
        // even a temporary file, is written before the answer.
        caseUi.whileShown = [&](const platform::MessageRequest&) { whileAsked = fixture::Listing(scene.out); };
        d.findChild<QPushButton*>("1")->click();
        caseUi.whileShown = nullptr;
        EXPECT_EQ(whileAsked, std::set<std::string>(c.there.begin(), c.there.end())) << c.what;
        EXPECT_EQ(caseUi.texts(), std::vector<std::string>{named}) << c.what;
        ASSERT_FALSE(caseUi.messages.empty());
        // MB_TYPEMASK keeps only the button set, which must be Yes and No.
        EXPECT_EQ(caseUi.messages[0].flags & platform::MB_TYPEMASK, platform::MB_YESNO) << c.what;
        EXPECT_EQ(fixture::Listing(scene.out), std::set<std::string>(c.there.begin(), c.there.end())) << c.what;
        for (const auto& [name, kept] : before) {
            EXPECT_EQ(sky::testing::readFile(scene.Out(name)), kept.first) << c.what << ": " << name;
            EXPECT_EQ(fs::last_write_time(scene.Out(name)), kept.second) << c.what << ": " << name;
        }
        EXPECT_TRUE(caseExits.codes.empty()) << c.what;
        EXPECT_TRUE(d.isVisible()) << c.what;
        const auto edit = [&](const char* id) { return d.findChild<QLineEdit*>(id)->text().toStdString(); };
        EXPECT_EQ(edit("1003"), c.source == 0 ? stack : scene.product) << c.what;
        EXPECT_EQ(edit("1005"), scene.wind) << c.what;
        EXPECT_EQ(edit("1007"), scene.out) << c.what;
        EXPECT_TRUE(d.findChild<QRadioButton*>(c.source == 0 ? "1000" : "1001")->isChecked()) << c.what;
        EXPECT_TRUE(d.findChild<QCheckBox*>("1008")->isChecked() && d.findChild<QCheckBox*>("1016")->isChecked())
            << c.what;

        caseUi.answerMessages({platform::IDYES});
        d.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(caseUi.texts().back(), "Ocean Parameter Computation Successful") << c.what;
        // The three messages are the question answered No, the same question answered Yes, and the
        // success message.
        EXPECT_EQ(caseUi.texts().size(), 3u) << c.what;
        EXPECT_EQ(caseExits.codes, std::vector<int>{0}) << c.what;
        for (const auto& [name, kept] : before)
            EXPECT_GT(fs::last_write_time(scene.Out(name)), kept.second) << c.what << ": " << name;
        // The RFL 5 output has one sample per pixel.
        EXPECT_EQ(fixture::ReadFloatImage(scene.Out(rfl5)).samples, 1) << c.what;
    }
}

// An output that would replace a file the run reads is refused, and one that cannot be
// written is told with the system's reason; nothing is written, the dialog stays.
TEST_F(BrinewiseDialogTest, AnOutputOverAnInputOrUnwritableIsToldAndTheDialogStays) {
    const std::string stack = ImportStack();
    const std::string before = sky::testing::readFile(stack);
    // The link gives the chlorophyll output's name to the input image, so writing that output
    // would replace an input.
    std::filesystem::create_symlink(stack, scene.Out("chl_" + scene.base + ".tif"));
    const std::string missing = scene.dir.file("missing");
    struct Case {
        std::string folder, text, detail;
    } cases[] = {
        {scene.out, "The output file is one of the input files",
         "Output: " + scene.Out("chl_" + scene.base + ".tif") + "\nInput: " + stack},
        {missing, missing + "/chl_" + scene.base + ".tif\ncannot be written", "No such file or directory"},
    };
    dlg.show();
    for (const Case& c : cases) {
        ui.messages.clear();
        Choose(0, stack, scene.out);
        // The typed folder replaces the one just chosen.
        dlg.findChild<QLineEdit*>("1007")->setText(QString::fromStdString(c.folder));  // typed
        Press("1");
        ASSERT_EQ(ui.messages.size(), 1u) << c.folder;
        EXPECT_EQ(ui.lastText().rfind(c.text, 0), 0u) << ui.lastText();
        EXPECT_EQ(ui.messages[0].detail, c.detail) << c.folder;
        EXPECT_TRUE(exits.codes.empty()) << c.folder;
        EXPECT_TRUE(dlg.isVisible()) << c.folder;
        EXPECT_EQ(Edit("1003"), stack);
        EXPECT_EQ(Edit("1007"), c.folder);
        EXPECT_TRUE(Box(1008)->isChecked());
    }
    EXPECT_EQ(sky::testing::readFile(stack), before);
    // Only the link is left in the output folder, the input is unchanged, and the missing folder
    // is never created.
    EXPECT_EQ(fixture::Listing(scene.out), std::set<std::string>{"chl_" + scene.base + ".tif"});
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
