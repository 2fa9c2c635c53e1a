// The main dialog over a generated scene and chip library, offscreen: what a user
// reaches from the buttons, the list and the chips, and the start of Alignor.
#include "tools/tilefit/app/TilefitCanvas.h"
#include "tools/tilefit/app/TilefitDlg.h"

#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "platform/testing/ScreenArea.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "tools/alignor/core/GcpTable.h"
#include "tools/alignor/core/TextNumbers.h"
#include "tools/tilefit/core/tests/TilefitFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using sky::testing::ScriptedUi;
namespace tf = tilefit::fixture;
namespace fs = std::filesystem;

namespace {

// Controls are found by objectName, the decimal id; the result is null when no child of type W has
// that name.
template <class W>
W* Control(QWidget& dlg, int id) {
    return dlg.findChild<W*>(QString::number(id));
}

// The GCP list, IDC_GCP_LIST.
QListWidget* List(CTilefitDlg& dlg) { return Control<QListWidget>(dlg, 1005); }

// Each test gets a fresh temporary folder, a scripted UI that answers the file and folder dialogs
// in the order given and records the messages shown, and the scene path.
class TilefitDialog : public ::testing::Test {
protected:
    // A new scene is written into the folder before each test.
    void SetUp() override { scene = tf::WriteScene(dir.file("P")); }

    // Opens the scene, picks the library and queries it.
    void OpenAndQuery(CTilefitDlg& dlg, const std::vector<tf::Chip>& chips = tf::DefaultChips()) {
        // The library must exist before the folder answer is used; the answers are taken in call
        // order, the scene by the open and the folder by the picker.
        tf::WriteLibrary(dir.file("lib"), chips);
        ui.answerDialogs({scene, dir.file("lib")});
        dlg.OnOpenImage();
        dlg.OnGcplFolder();
        dlg.OnQueryGcpl();
    }

    // Selects the candidate's line, puts the cursor on its true place and accepts.
    void AcceptAtTruth(CTilefitDlg& dlg, int row, const tf::Chip& chip) {
        // Row r is candidate r - 1, since row 0 is the heading.
        List(dlg)->setCurrentRow(row);
        // Moves the click from the raw cursor's rest (489, 114) by minus the chip's offset; a chip
        // with offX 2 and offY -1 is clicked at (487, 115).
        dlg.OnLButtonDown({489 - chip.offX, 114 - chip.offY});
        dlg.OnAccept();
    }

    // The temporary folder, the scripted UI and the scene path are shared by each test's steps.
    sky::testing::TempDir dir;
    ScriptedUi ui;
    std::string scene;
};

}  // namespace

TEST_F(TilefitDialog, StartsWithTheDefaults) {
    CTilefitDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Image Registration using GCP Chips");
    // Before a query the list holds only the heading.
    ASSERT_EQ(List(dlg)->count(), 1);
    EXPECT_EQ(List(dlg)->item(0)->text().toStdString(), tilefit::kListHeading);
    EXPECT_EQ(Control<QComboBox>(dlg, 1012)->currentText(), "Linear");
    // The third entry of the reference contrast choice.
    EXPECT_EQ(Control<QComboBox>(dlg, 1015)->itemText(2), "Equal");
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1008)->isChecked());
    // The cursor starts at the raw chip's rest point, kRawCursorX and kRawCursorY.
    EXPECT_EQ(dlg.m_cursor, QPoint(489, 114));
    EXPECT_EQ(dlg.m_cursorColour, platform::RGB(255, 255, 0));
    // Every push button of ControlId must exist under its id.
    for (int id : {1000, 1001, 1002, 1006, 1007, 1010, 1011, 1013, 1014, 1017, 1018, 1, 2})
        EXPECT_NE(Control<QWidget>(dlg, id), nullptr) << id;
    // The text is read as a property so the check does not depend on the widget's type.
    EXPECT_EQ(Control<QWidget>(dlg, 1)->property("text").toString(), "Perofrm Registration");
}

TEST_F(TilefitDialog, QueriesAcceptsThreeChipsFitsTheModelAndSavesTheTable) {
    CTilefitDlg dlg;
    OpenAndQuery(dlg);
    // dialogs[0] is the image picker and dialogs[1] the folder picker; the folder title keeps its
    // trailing blank.
    EXPECT_EQ(ui.dialogs[0].filter.substr(0, 23), "TRENSA III Files (T-3)|");
    EXPECT_EQ(ui.dialogs[1].title, "Select the GCPLIB folder ");
    EXPECT_TRUE(dlg.m_imageLoaded && dlg.m_overviewShown);
    // The heading plus the four default chips.
    ASSERT_EQ(List(dlg)->count(), 5);
    const auto chips = tf::DefaultChips();
    // Before any model the residuals print as 0.00: "2" padded to 4 characters, each residual to
    // 8.
    EXPECT_EQ(List(dlg)->item(2)->text().toStdString().substr(0, 20), "2   0.00    0.00    ");
    // Every line, its positions included, shows whole without scrolling.
    dlg.show();
    // Processing events after show gives the viewport its real width before lines are measured; 8
    // pixels are kept as margin.
    QApplication::processEvents();
    const QFontMetrics metrics(List(dlg)->font());
    for (int r = 0; r < List(dlg)->count(); ++r)
        EXPECT_LE(metrics.horizontalAdvance(List(dlg)->item(r)->text().trimmed()), List(dlg)->viewport()->width() - 8)
            << List(dlg)->item(r)->text().toStdString();

    // The third accept is the one that computes the initial model.
    for (int i = 0; i < 3; ++i) AcceptAtTruth(dlg, i + 1, chips[std::size_t(i)]);
    ASSERT_TRUE(dlg.m_modelComputed);
    for (std::size_t i = 0; i < 4; ++i) {  // the fourth was predicted onto its true place
        // The loop includes the unaccepted fourth candidate, since the initial model moves every
        // kept candidate onto its prediction.
        EXPECT_NEAR(dlg.m_candidates[i].pixel, chips[i].pixel, 1e-6) << i;
        EXPECT_NEAR(dlg.m_candidates[i].line, chips[i].line, 1e-6) << i;
    }
    // Its residual is its old query position less the prediction, which the fixture made the
    // chip's offX.
    EXPECT_NEAR(dlg.m_candidates[3].residualX, chips[3].offX, 1e-6);
    // The three accepted were placed exactly, so both RMS values are 0.000, each padded to 16
    // characters.
    EXPECT_EQ(Control<QLabel>(dlg, 1016)->text().toStdString(), "X:  0.000           Y:  0.000           ");

    ui.answerDialogs({dir.file("out/scene.gcp")});
    // The output folder has to exist before the save writes into it.
    fs::create_directories(dir.file("out"));
    dlg.OnSaveGcp();
    EXPECT_EQ(ui.dialogs.back().filter, "GCP  Files (*.gcp)|*.gcp||");
    // The table is read from scene.txt beside the chosen scene.gcp, while the .gcp file itself
    // holds the GCP count checked below.
    const auto read = alignor::ReadGcpTable(dir.file("out/scene.txt"));
    ASSERT_TRUE(read.table) << read.error.message;
    EXPECT_EQ(read.table->inputPath, scene);
    ASSERT_EQ(read.table->gcps.size(), 4u);
    double mx, my;
    // Map coordinates are rounded to two decimals as the table holds them; the GCP number 2 is the
    // second candidate's index plus one.
    tf::SceneToMap(chips[1].pixel, chips[1].line, &mx, &my);
    EXPECT_EQ(read.table->gcps[1], (alignor::Gcp{2, std::round(mx * 100) / 100, std::round(my * 100) / 100,
                                                 double(chips[1].pixel), double(chips[1].line)}));
    EXPECT_EQ(alignor::ReadGcpCountFile(dir.file("out/scene.gcp")), 4);
    // The whole flow shows no message.
    EXPECT_TRUE(ui.texts().empty()) << ui.lastText();
}

// A mouse click on a line makes it current before it selects it: the chips must be
// those of the clicked line, and the list must show the positions the table saves.
TEST_F(TilefitDialog, ClickingALineShowsBothChips) {
    // The dialog is shown first so the list rows have geometry to click.
    CTilefitDlg dlg;
    dlg.show();
    OpenAndQuery(dlg);
    QListWidget* list = List(dlg);
    ASSERT_EQ(list->count(), 5);
    auto click = [&](int row) {
        // Clicks the row's centre in the viewport as a mouse would, rather than setting the
        // current row.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    };
    // Rows are taken out of order so each pair of chips must follow the click, not the earlier
    // selection.
    for (int row : {2, 1, 4}) {
        click(row);
        EXPECT_EQ(list->currentRow(), row);
        const tilefit::Candidate& c = dlg.m_candidates[std::size_t(row - 1)];
        EXPECT_EQ(dlg.m_referenceSource, tilefit::ReadReferenceChip(c.chipPath).planes) << row;
        // The raw chip is cut at the truncated position, which is whole before any model.
        EXPECT_EQ(dlg.m_rawSource, tilefit::ReadRawChip(*dlg.m_image, int(c.pixel), int(c.line)).planes) << row;
        // Both chips must hold data, so the equalities above are not between two empty chips.
        EXPECT_NE(dlg.m_rawSource, tilefit::ChipPlanes{}) << row;
        EXPECT_NE(dlg.m_referenceSource, tilefit::ChipPlanes{}) << row;
    }
    EXPECT_TRUE(ui.texts().empty()) << ui.lastText();

    const auto chips = tf::DefaultChips();
    for (int i = 0; i < 3; ++i) {
        click(i + 1);
        dlg.OnLButtonDown({489 - chips[std::size_t(i)].offX, 114 - chips[std::size_t(i)].offY});
        dlg.OnAccept();
    }
    ASSERT_TRUE(dlg.m_modelComputed);
    // After the model each line's sixth and seventh words are the raw pixel and line to two
    // decimals, matching both the candidate and the chip's true place.
    for (int row = 1; row < list->count(); ++row) {
        const std::string text = list->item(row)->text().toStdString();
        const auto words = alignor::SplitWords(text);
        const auto& c = dlg.m_candidates[std::size_t(row - 1)];
        EXPECT_EQ(words[5], alignor::FormatFixed(c.pixel, 2)) << row;
        EXPECT_EQ(words[5], alignor::FormatFixed(chips[std::size_t(row - 1)].pixel, 2)) << row;
        EXPECT_EQ(words[6], alignor::FormatFixed(chips[std::size_t(row - 1)].line, 2)) << row;
    }
}

TEST_F(TilefitDialog, AcceptsWithTheZoomOriginAndAppliesARepeatedAcceptAgain) {
    CTilefitDlg dlg;
    OpenAndQuery(dlg);
    // Row 1 is candidate 0.
    List(dlg)->setCurrentRow(1);  // predicted at (103, 88)
    // The click at the rest point puts the cursor on the chip centre before zooming.
    dlg.OnLButtonDown({489, 114});
    dlg.OnZoomInRawChip();        // zoom 2 about the centre: origin (32, 32)
    EXPECT_EQ(dlg.m_rawZoom.ox, 32);
    // (425, 50) is the raw chip's corner, 64 left of and above the rest point, so this click is
    // one pixel into the chip.
    dlg.OnLButtonDown({425 + 1, 50 + 1});
    dlg.OnAccept();               // (1 / 2 + 32) - 64 = -32 on both
    EXPECT_EQ(dlg.m_candidates[0].pixel, 103 - 32);
    EXPECT_EQ(dlg.m_candidates[0].line, 88 - 32);
    // The accepted row stays selected.
    EXPECT_EQ(List(dlg)->currentRow(), 1);
    // The same cursor offset is applied to the already corrected position: 71 - 32 = 39, which is
    // 103 - 64.
    dlg.OnAccept();               // again from the corrected position
    EXPECT_EQ(dlg.m_candidates[0].pixel, 103 - 64);
    EXPECT_TRUE(dlg.m_candidates[0].accepted);
    // One accepted candidate is too few for a model.
    EXPECT_FALSE(dlg.m_modelComputed);
    // Zoom back: the cursor on the chip centre leaves the position as it is.
    dlg.OnZoomOutRawChip();
    dlg.OnLButtonDown({489, 114});
    dlg.OnAccept();
    EXPECT_EQ(dlg.m_candidates[0].pixel, 103 - 64);
}

// Three more chips make seven candidates, enough for a second-order refit.
TEST_F(TilefitDialog, OrderRadiosWaitForTheInitialModelThenRefitAtOrderTwoAndAfterDelete) {
    std::vector<tf::Chip> chips = tf::DefaultChips();
    chips.push_back({220, 200, 1, 1, "chip_e.raw"});
    chips.push_back({90, 200, -1, 2, "chip_f.raw"});
    chips.push_back({370, 200, 2, 0, "chip_g.raw"});
    CTilefitDlg dlg;
    OpenAndQuery(dlg, chips);
    ASSERT_EQ(List(dlg)->count(), 8);
    // Order two before the initial model shows the message and leaves first order checked.
    Control<QRadioButton>(dlg, 1009)->click();
    EXPECT_EQ(ui.lastText(), "Initial Model Not Yet Computed\nPlease Correct Atleast 3 points");
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1008)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(dlg, 1009)->isChecked());

    for (int i = 0; i < 3; ++i) AcceptAtTruth(dlg, i + 1, chips[std::size_t(i)]);
    ASSERT_TRUE(dlg.m_modelComputed);
    Control<QRadioButton>(dlg, 1009)->click();
    EXPECT_EQ(dlg.m_order, 2);
    EXPECT_TRUE(Control<QRadioButton>(dlg, 1009)->isChecked());
    // Candidate 4 is the added chip_e at pixel 220; the refit left its position and changed only
    // residuals.
    EXPECT_NEAR(dlg.m_candidates[4].pixel, 220, 1e-6);  // refits keep the positions

    // Delete down to five: order 2 can no longer be fitted, the model stays.
    const std::string rms = Control<QLabel>(dlg, 1016)->text().toStdString();
    // Row 7 is candidate 6; it stays in the vector, flagged deleted.
    List(dlg)->setCurrentRow(7);
    dlg.OnDelete();
    EXPECT_EQ(List(dlg)->count(), 7);
    EXPECT_TRUE(dlg.m_candidates[6].deleted);
    // Six candidates still fit order two, so only the earlier message was shown.
    EXPECT_EQ(ui.texts().size(), 1u);
    List(dlg)->setCurrentRow(6);
    // Row 6 is now the last line, candidate 5; five left cannot fit order two, and the model stays
    // as it was.
    dlg.OnDelete();
    EXPECT_EQ(ui.lastText().rfind("The GCPs left cannot fix a second-order model", 0), 0u) << ui.lastText();
    EXPECT_EQ(List(dlg)->count(), 6);
    // First order still fits over five and writes the RMS label.
    Control<QRadioButton>(dlg, 1008)->click();
    EXPECT_EQ(dlg.m_order, 1);
    EXPECT_EQ(Control<QLabel>(dlg, 1016)->text().left(4), "X:  ");
}

TEST_F(TilefitDialog, ShowsItsMessagesForCommandsWithoutWhatTheyNeed) {
    CTilefitDlg dlg;
    // Each command without what it needs shows only its message.
    dlg.OnQueryGcpl();
    EXPECT_EQ(ui.lastText(), "Please Open the image and Querry for the GCPs");
    dlg.OnAccept();
    EXPECT_EQ(ui.lastText(), "Nothing to Accept");
    dlg.OnDelete();
    EXPECT_EQ(ui.lastText(), "Please Select a GCP Record to Delete");
    // The "empty" folder holds no chip index.
    ui.answerDialogs({scene, dir.file("empty")});
    dlg.OnOpenImage();
    dlg.OnGcplFolder();
    dlg.OnQueryGcpl();
    EXPECT_EQ(ui.lastText(), "Master GCPL File Not Avilable\nCan not Proceed Further");
    // Refused chip names: one message after the query.
    tf::WriteLibrary(dir.file("lib"), tf::DefaultChips(), tf::IndexLine({200, 200, 0, 0, "../x.raw"}));
    ui.answerDialogs({dir.file("lib")});
    dlg.OnGcplFolder();
    dlg.OnQueryGcpl();
    // Still four candidates; the refused record appears only in the count of the message.
    EXPECT_EQ(List(dlg)->count(), 5);
    EXPECT_EQ(ui.lastText().rfind("1 chip records were skipped", 0), 0u) << ui.lastText();
    // A short chip: the message, a black reference chip, the raw chip still cut.
    fs::resize_file(dir.file("lib/Image_Chips/chip_b.raw"), 1000);
    List(dlg)->setCurrentRow(2);
    EXPECT_EQ(ui.lastText().rfind("Chip File ", 0), 0u) << ui.lastText();
    EXPECT_EQ(dlg.m_referenceSource, tilefit::ChipPlanes{});
    EXPECT_NE(dlg.m_rawSource, tilefit::ChipPlanes{});
    // A TIFF picked through the filter is refused and the scene stays.
    sky::testing::writeFile(dir.file("x.tif"), std::string("II*\0\x08\0\0\0", 8));
    ui.answerDialogs({dir.file("x.tif")});
    dlg.OnOpenImage();
    EXPECT_EQ(ui.lastText().rfind("Tilefit reads product imagery", 0), 0u);
    EXPECT_EQ(dlg.m_image->path, scene);
}

TEST_F(TilefitDialog, CursorColourComesFromThePickerAndPaintsTheCross) {
    CTilefitDlg dlg;
    OpenAndQuery(dlg);
    // Two answers: red, then a cancelled picker.
    ui.answerColors({platform::RGB(255, 0, 0), std::nullopt});
    dlg.OnCursorColour();
    dlg.OnCursorColour();  // cancelled: kept
    EXPECT_EQ(dlg.m_cursorColour, platform::RGB(255, 0, 0));
    // The second picker opens on the current colour.
    EXPECT_EQ(ui.colorRequests[1].initial, platform::RGB(255, 0, 0));
    List(dlg)->setCurrentRow(1);
    dlg.OnLButtonDown({500, 100});
    const QImage shot = dlg.canvas()->grab().toImage();
    // Five pixels right of the cursor lies on the cross.
    EXPECT_EQ(QColor(shot.pixel(500 + 5, 100)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(shot.pixel(489, 386 - 3)), QColor(255, 0, 0));  // the reference mark
    // A point inside the overview area, which starts at (15, 50), is drawn.
    EXPECT_NE(QColor(shot.pixel(15 + 200, 50 + 200)), QColor(0, 0, 0));  // the overview
}

TEST_F(TilefitDialog, PerformStartsAlignorFromItsOwnFolderThenEnds) {
    const std::string bin = dir.file("bin");
    fs::create_directories(bin);
    const std::string out = dir.file("started.txt");
    sky::testing::writeFile(bin + "/alignor", "#!/bin/sh\necho \"$#:$DISPLAY\" > '" + out + "'\n");
    fs::permissions(bin + "/alignor", fs::perms::owner_all);
    platform::overrideExecutableDir(bin);
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string keep = oldDisplay ? oldDisplay : "";
    // An unusual DISPLAY shows that the started program inherits the environment.
    setenv("DISPLAY", ":77", 1);
    {
        CTilefitDlg dlg;
        dlg.show();
        // Starting Alignor closes the dialog with Accepted.
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_FALSE(dlg.isVisible());
    }
    // The started program runs on its own, so the test waits up to 200 × 20 ms = 4 s for its file.
    for (int i = 0; i < 200 && sky::testing::readFile(out).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // No arguments and display ":77".
    EXPECT_EQ(sky::testing::readFile(out), "0::77\n");
    // None in the folder: Tilefit stays open and says so.
    fs::remove(bin + "/alignor");
    {
        CTilefitDlg dlg;
        dlg.show();
        dlg.OnOK();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(ui.lastText(), "Alignor is not installed");
    }
    // The overrides are undone so later tests see the real folder and display.
    platform::overrideExecutableDir({});
    if (oldDisplay) setenv("DISPLAY", keep.c_str(), 1); else unsetenv("DISPLAY");
}

// The window and every control fit a 1024 x 768 screen, frame included, with no
// sideways scrolling: Progress, the list, Overall RMS and Quit are whole there as on a
// large screen. Only a screen narrower than the page's least scrolls it.
TEST_F(TilefitDialog, FitsASmallScreen) {
    // Each case fakes the available screen; 800 is below the page's least width of 980, so only
    // that screen scrolls.
    const struct {
        QRect area;
        bool whole;
    } cases[] = {{QRect(0, 0, 1024, 768), true}, {QRect(0, 0, 1280, 1024), true}, {QRect(0, 0, 1600, 1100), true},
                 {QRect(0, 0, 800, 600), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.width());
        sky::testing::ScreenArea screen(c.area);
        CTilefitDlg dlg;
        dlg.show();
        QApplication::processEvents();
        const QRect frame = platform::frameRect(&dlg);
        EXPECT_TRUE(c.area.contains(frame)) << frame.width() << "x" << frame.height();
        // The window's minimum stays under 800, so even the small screen holds the frame and the
        // page scrolls inside it.
        EXPECT_LT(dlg.minimumWidth(), 800);
        auto* scroll = dlg.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), !c.whole);
        if (!c.whole) continue;
        for (int id : {1004, 1005, 1016, 1000, 1, 2}) {
            auto* control = Control<QWidget>(dlg, id);
            // A control is whole when its visible region is its full size.
            EXPECT_EQ(control->visibleRegion().boundingRect().size(), control->size()) << id;
        }
        // The RMS box, not only its text: its frame whole too.
        QWidget* rmsBox = Control<QWidget>(dlg, 1016)->parentWidget();
        EXPECT_EQ(rmsBox->visibleRegion().boundingRect().size(), rmsBox->size());
    }
}
