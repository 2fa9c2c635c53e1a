// The small dialogs: Open Image, Change Bands, Class Attributes, Input and Numeric
// Value Display.
#include "classifier/app/BandDialogs.h"
#include "classifier/app/SmallDialogs.h"
#include "classifier/app/tests/SortwellFixture.h"

#include "platform/gui/GridControl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QListWidget>
#include <QScrollBar>
#include <QTableWidget>

namespace {

using namespace sortwelltest;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// The dialogs name their widgets by number strings; this reads the line edit with that name.
QString Text(const QObject& d, const char* id) { return Child<QLineEdit>(d, id)->text(); }

// Emitting itemClicked runs the dialog's slot without a shown window or mouse events; row is
// 0-based, so row 1 is "Band 2".
void ClickBand(QDialog& d, int row) {
    auto* list = Child<QListWidget>(d, "1045");
    emit list->itemClicked(list->item(row));
}

// Turns a choice into red, green and blue so a whole choice compares in one EXPECT_EQ; 0 means no
// band, as after "Clear".
std::vector<std::uint32_t> Bands(const BandChoice& c) { return {c.red, c.green, c.blue}; }

// Each test gets its own folder, scripted message boxes and file dialogs, and a fresh dialog; dlg
// is declared last, so it is destroyed before ui and dir.
class OpenImage : public ::testing::Test {
protected:
    // The file is named by its band count, so two calls with the same count write the same path;
    // the defaults of 8 columns and 6 rows are the "8" and "6" the tests expect.
    std::string Scene(int bands, std::uint32_t cols = 8, std::uint32_t rows = 6) {
        fixture::TiffRecipe r;
        r.cols = cols;
        r.rows = rows;
        r.bands = std::uint16_t(bands);
        const std::string path = dir.file("b" + std::to_string(bands) + ".tif");
        EXPECT_TRUE(fixture::writeTiff(path, r));
        return path;
    }
    // The file dialog's answer must be queued before OnBrowse asks for it.
    void Browse(const std::string& path) {
        ui.answerDialogs({path});
        dlg.OnBrowse();
    }
    TempDir dir;
    ScriptedUi ui;
    COpenImageDlg dlg;
};

TEST_F(OpenImage, BrowsingFillsSizeListAndDefaultBands) {
    EXPECT_EQ(dlg.windowTitle(), "Open Image");
    EXPECT_EQ(Child<QAbstractButton>(dlg, "1")->text(), "Load && Close");
    EXPECT_TRUE(Child<QCheckBox>(dlg, "1111")->isHidden());
    EXPECT_TRUE(Child<QLineEdit>(dlg, "1064")->isHidden());
    const struct {
        int bands;
        std::vector<std::uint32_t> chosen;
    } cases[] = {{1, {1, 1, 1}}, {3, {1, 2, 3}}, {4, {1, 2, 3}}, {2, {0, 0, 0}}};
    for (const auto& c : cases) {
        // A new dialog for each case, so no earlier browse's choice carries over.
        COpenImageDlg fresh;
        ui.answerDialogs({Scene(c.bands)});
        fresh.OnBrowse();
        EXPECT_EQ(Bands(fresh.m_bands), c.chosen) << c.bands << " bands";
        EXPECT_EQ(Child<QListWidget>(fresh, "1045")->count(), c.bands);
        EXPECT_EQ(Child<QListWidget>(fresh, "1045")->item(0)->text(), "Band 1");
        EXPECT_EQ(Text(fresh, "1066"), "6");
        EXPECT_EQ(Text(fresh, "1065"), "8");
        // The expected text keeps the two spaces on each side of the count, as the dialog writes
        // them.
        EXPECT_EQ(Text(fresh, "1050"),
                  QString("There are  %1  Bands in source image, Select from list for Display ").arg(c.bands));
    }
    // A single-band file is accepted at once.
    Browse(Scene(1));
    // The single band was chosen by the browse, so OnOK accepts without any message.
    dlg.OnOK();
    EXPECT_TRUE(dlg.m_accepted);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(OpenImage, ClicksFillRedGreenBlueUntilClear) {
    Browse(Scene(2));
    EXPECT_EQ(Text(dlg, "1067"), "0");
    // Each click fills the next of red, green and blue; three clicks on row 1 give band 2 three
    // times.
    for (int i = 0; i < 3; ++i) ClickBand(dlg, 1);
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{2, 2, 2}));  // repeats allowed
    ClickBand(dlg, 0);  // a fourth click changes nothing
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{2, 2, 2}));
    // "Clear" zeroes all three, and filling starts again at red: the next click sets the red box
    // to "1" and leaves green at "0".
    Click(dlg, "1001");
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{0, 0, 0}));
    ClickBand(dlg, 0);
    EXPECT_EQ(Text(dlg, "1067"), "1");
    EXPECT_EQ(Text(dlg, "1068"), "0");
}

// The refusals come in this order, each leaving m_accepted false: no path, a typed path whose
// bands were never listed, a zero reduction, then too many lines.
TEST_F(OpenImage, LoadAndCloseRefusals) {
    // Nothing chosen, a typed path without browsing, a cancelled browse, a scene too big for 5 %.
    dlg.OnOK();
    EXPECT_EQ(ui.lastText(), "Input File");
    Child<QLineEdit>(dlg, "1058")->setText(QString::fromStdString(Scene(3)));
    dlg.OnOK();
    EXPECT_EQ(ui.lastText(), "Bands not selected");
    EXPECT_EQ(Child<QListWidget>(dlg, "1045")->count(), 0);
    // An empty answer stands for a cancelled file dialog; the message count stays at the two
    // earlier refusals.
    ui.answerDialogs({""});
    dlg.OnBrowse();  // cancelled: nothing changes, nothing is said
    EXPECT_EQ(ui.messages.size(), 2u);
    // The reduction box is hidden, yet OnOK still reads its text.
    Child<QLineEdit>(dlg, "1064")->setText("0");
    dlg.OnOK();
    EXPECT_EQ(ui.lastText(), "Wrong reduction value");
    Child<QLineEdit>(dlg, "1064")->setText("5");
    for (const char* box : {"1067", "1068", "1069"}) Child<QLineEdit>(dlg, box)->setText("1");
    dlg.m_lines = 80020;  // 80020 / 20 lines pass 4000
    dlg.OnOK();
    EXPECT_EQ(ui.lastText(), "Please reduce the Reduction value");
    EXPECT_FALSE(dlg.m_accepted);
    // Browsing a real 6-row scene replaces the forced line count, and OnOK then accepts.
    Browse(Scene(3, 8, 6));
    dlg.OnOK();
    EXPECT_TRUE(dlg.m_accepted);
}

// Band numbers typed into the Red, Green and Blue boxes count as clicks do; a band the
// file does not have is refused with the colour and the band named, the dialog open.
TEST_F(OpenImage, TypedBandNumbersCount) {
    // Six bands, so 7 in the first case is one past the last band.
    Browse(Scene(6));
    const struct {
        const char* red;
        const char* green;
        const char* blue;
        std::vector<std::uint32_t> chosen;  // empty: refused
        const char* detail;
    } cases[] = {
        {"7", "3", "2", {}, "Red: band 7; the image has 6 bands"},
        {"4", "x", "2", {}, ""},
        {"4", "3", "2", {4, 3, 2}, ""},
    };
    // The same dialog is reused, so each refused case must leave it ready for the next typing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.red) + c.green + c.blue);
        ui.messages.clear();
        const std::pair<const char*, const char*> typed[] = {{"1067", c.red}, {"1068", c.green}, {"1069", c.blue}};
        for (const auto& [box, text] : typed) {
            auto* edit = Child<QLineEdit>(dlg, box);
            // selectAll makes keyClicks replace the box's current text instead of appending to it,
            // as the check below confirms.
            edit->selectAll();
            QTest::keyClicks(edit, text);
            EXPECT_EQ(edit->text(), text);
        }
        dlg.OnOK();
        EXPECT_EQ(dlg.m_accepted, !c.chosen.empty());
        if (c.chosen.empty()) {
            ASSERT_EQ(ui.texts(), std::vector<std::string>{"Bands not selected"});
            EXPECT_EQ(ui.messages[0].detail, c.detail);
        } else {
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_EQ(Bands(dlg.m_bands), c.chosen);
        }
    }
}

// DoModal goes through the ScriptedDialogs runner, which runs each queued action on the dialog and
// returns its result.
TEST(ChangeBands, TypedBandNumbersCount) {
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    CChangeBandsDlg dlg;
    dlg.m_bandCount = 4;
    dlg.m_bands = {1, 2, 3, 3};
    const struct {
        const char* blue;
        bool accepted;
    } cases[] = {{"5", false}, {"4", true}};
    for (const auto& c : cases) {
        ui.messages.clear();
        // The action captures c by reference; it runs inside the DoModal of the same iteration,
        // while c is still alive.
        dialogs.Then([&](QDialog& d) {
            auto* blue = Child<QLineEdit>(d, "1069");
            blue->selectAll();
            QTest::keyClicks(blue, c.blue);
            Click(d, "1");
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.m_accepted, c.accepted) << c.blue;
        if (!c.accepted) {
            ASSERT_EQ(ui.lastText(), "Bands not selected");
            EXPECT_EQ(ui.messages.back().detail, "Blue: band 5; the image has 4 bands");
        }
    }
    // Only blue changed: the refused 5 left the choice alone, and the accepted 4 replaced the
    // first 3.
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{1, 2, 4}));
}

TEST(ChangeBands, TheCounterSurvivesAndZeroBandsAreRefused) {
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    CChangeBandsDlg dlg;
    dlg.m_bandCount = 4;
    dlg.m_bands = {1, 2, 3, 0};
    // From {1, 2, 3, 0}, clicks on rows 3, 2 and 1 fill red, green and blue, giving bands 4, 3 and
    // 2.
    dialogs.Then([](QDialog& d) {
        ClickBand(d, 3);
        ClickBand(d, 2);
        ClickBand(d, 1);
        Click(d, "1");
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.m_accepted);
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{4, 3, 2}));
    EXPECT_EQ(Child<QListWidget>(dlg, "1045")->count(), 4);
    // Opened again: clicks change nothing until "Clear"; "Ok" keeps the bands.
    dialogs.Then([](QDialog& d) {
        ClickBand(d, 0);
        Click(d, "1");
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.m_accepted);
    EXPECT_EQ(Bands(dlg.m_bands), (std::vector<std::uint32_t>{4, 3, 2}));
    // "Clear", one band, "Ok": refused and closed.
    dialogs.Then([](QDialog& d) {
        Click(d, "1001");
        ClickBand(d, 0);
        Click(d, "1");
    });
    // The runner returns dialog.result(), so a refusal that closes the dialog comes back as
    // Rejected, unlike Open Image, whose refusals leave it open.
    EXPECT_EQ(dlg.DoModal(), QDialog::Rejected);
    EXPECT_FALSE(dlg.m_accepted);
    EXPECT_EQ(ui.lastText(), "Bands not selected");
    EXPECT_TRUE(dlg.isHidden());
}

// 0, negatives, 255 and non-numbers are refused; 1 and 254 are accepted.
TEST(ClassAttributes, ValuesOneTo254AndTheKeptColour) {
    ScriptedUi ui;
    ScriptedDialogs dialogs;
    CClassAttributesDlg dlg;
    const struct {
        const char* typed;
        bool ok;
    } cases[] = {{"0", false}, {"-3", false}, {"255", false}, {"x", false}, {"1", true}, {"254", true}};
    for (const auto& c : cases) {
        dialogs.Then([&c](QDialog& d) {
            Child<QLineEdit>(d, "1000")->setText("WATER");
            Child<QLineEdit>(d, "1001")->setText(c.typed);
            Click(d, "1");
        });
        dlg.DoModal();
        EXPECT_EQ(dlg.m_ok, c.ok) << c.typed;
        if (!c.ok) {
            // Either message is accepted, since a non-number may be refused as a non-integer
            // rather than as an invalid value.
            EXPECT_TRUE(ui.lastText() == "Class Value is Invalid" || ui.lastText() == "Please enter an integer.");
        }
    }
    // The values kept are the last accepted ones, not those of the refused cases after them.
    EXPECT_EQ(dlg.m_value, 254);
    EXPECT_EQ(dlg.m_name, "WATER");

    // Three queued answers: a colour, black, and nullopt, which stands for a cancelled colour
    // dialog.
    ui.answerColors({platform::RGB(10, 20, 30), platform::RGB(0, 0, 0), std::nullopt});
    dlg.OnInitDialog();
    for (int i = 0; i < 3; ++i) dlg.OnColor();  // a colour, then black and a cancel keep it
    EXPECT_EQ(dlg.m_color, platform::RGB(10, 20, 30));
    // The first colour request starts from 0.
    EXPECT_EQ(ui.colorRequests.front().initial, 0u);
    // Opened again: value -1, no name, the colour kept.
    dialogs.Then([](QDialog& d) {
        EXPECT_EQ(Child<QLineEdit>(d, "1001")->text(), "-1");
        EXPECT_EQ(Child<QLineEdit>(d, "1000")->text(), "");
        Click(d, "2");
    });
    dlg.DoModal();
    EXPECT_FALSE(dlg.m_ok);
    EXPECT_EQ(dlg.m_color, platform::RGB(10, 20, 30));
}

TEST(InputDialog, CancelGivesNoText) {
    ScriptedDialogs dialogs;
    CInputDlg dlg;
    // Both actions are queued before either DoModal; each DoModal takes the next one in order.
    dialogs.Then([](QDialog& d) {
        Child<QLineEdit>(d, "1000")->setText("FOREST");
        Click(d, "1");
    });
    dialogs.Then([](QDialog& d) {
        Child<QLineEdit>(d, "1000")->setText("typed");
        Click(d, "2");
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.m_text, "FOREST");
    dlg.DoModal();
    EXPECT_EQ(dlg.m_text, "");
}

// Enter in the edit confirms the dialog with what was typed, as OK does.
TEST(InputDialog, EnterConfirms) {
    ScriptedDialogs dialogs;
    CInputDlg dlg;
    dialogs.Then([](QDialog& d) {
        // The dialog is shown and the edit focused so the simulated keys reach the edit.
        d.show();
        auto* edit = Child<QLineEdit>(d, "1000");
        edit->setFocus();
        QTest::keyClicks(edit, "WETLAND");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    dlg.DoModal();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_text, "WETLAND");
}

// Three grids, each with its own centre colour at (3, 3) and grey at the corner (0, 0).
TEST(NumericValueDisplay, SevenBySevenGridsWithTheirCentresMarked) {
    CNumericValueDisplayDlg dlg;
    EXPECT_EQ(dlg.windowTitle(), "Numeric Value Display");
    const platform::COLORREF centres[3] = {platform::RGB(250, 150, 150), platform::RGB(100, 160, 0),
                                           platform::RGB(131, 170, 250)};
    for (int i = 0; i < 3; ++i) {
        platform::GridControl* grid = dlg.Grid(i);
        EXPECT_EQ(grid->rows(), 7);
        EXPECT_EQ(grid->cols(), 7);
        // 520 twips, or as wide as the font needs for a 5-digit value beside its neighbour.
        EXPECT_GE(grid->colWidth(0), 520);
        // The width is measured in pixels, the advance of "65535" plus 6, and compared with the
        // table's pixel widths, unlike colWidth above.
        const int needed = grid->table()->fontMetrics().horizontalAdvance("65535") + 6;
        for (int c = 0; c < 7; ++c) EXPECT_GE(grid->table()->columnWidth(c), needed) << c;
        EXPECT_EQ(grid->rowHeight(6), 270);
        EXPECT_EQ(grid->cellAlignment(1, 1), platform::AlignCenterTop);
        EXPECT_EQ(grid->cellBackColor(3, 3), centres[i]);
        EXPECT_EQ(grid->cellBackColor(0, 0), platform::RGB(215, 215, 215));
        EXPECT_EQ(dlg.Label(i)->text(), "Static");
    }
    EXPECT_TRUE(Child<QAbstractButton>(dlg, "2")->isHidden());
    // Every cell is in view: the grids need no scroll bar.
    dlg.show();
    for (int i = 0; i < 3; ++i) {
        const QTableWidget* table = dlg.Grid(i)->table();
        // The viewport must be at least as wide as the grid's content minus both frame edges, so
        // no column is cut off.
        EXPECT_GE(table->viewport()->width(), dlg.Grid(i)->contentSize().width() - 2 * table->frameWidth()) << i;
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible()) << i;
    }
}

}  // namespace
