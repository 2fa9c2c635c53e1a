// The pseudo-colour table and the colour ramp on a document: apply and its hint, the
// grids, colour picks over a range, colour sets, Reset, the table files and the
// palette saves; the natural-colour dialog's buttons.
#include "skyloom/enhance/ColorRamp.h"
#include "skyloom/enhance/ColourDialogs.h"
#include "skyloom/enhance/NCProcess.h"
#include "skyloom/enhance/PsudoColorDlg.h"

#include "platform/core/Document.h"
#include "platform/gui/GridControl.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Keeps every hint the document sends to its views, in order, so a test can check both which hints
// were sent and how many.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

// Each test gets a fresh temporary folder, scripted UI, document and recorder view. The document
// shows one band, with red, green and blue all on band 0. That is the case in which the
// pseudo-colour table is applied.
class ColourDialogs : public ::testing::Test {
protected:
    ColourDialogs() {
        doc.AddView(&views);
        doc.m_redBand = doc.m_greenBand = doc.m_blueBand = 0;
        doc.m_display.bands = 1;
    }
    // The view is detached here, before the members are destroyed in reverse order. Without this,
    // the document would outlive `views` while still holding a pointer to it.
    ~ColourDialogs() override { doc.RemoveView(&views); }
    // Finds the dialog's action for a command id and triggers it. If the dialog has no such
    // command, the failure message carries the id.
    void Run(QWidget* dialog, int id) {
        QAction* action = colour::FindCommand(dialog, id);
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // Selects rows [from, to] of a grid, the selection ending in `column`.
    static void Select(platform::GridControl* grid, int from, int to, int column) {
        // The anchor row and column are set before the selection end. `from` may be greater than
        // `to`, so a selection can run upward; for example, Select(grid, 6, 0, 1) covers rows 0 to
        // 6 of column 1.
        grid->setRow(from);
        grid->setCol(column);
        grid->setRowSel(to);
        grid->setColSel(column);
    }

    TempDir dir;
    ScriptedUi ui;
    CSkyloomDoc doc;
    HintRecorder views;
};

// Creating the dialog applies the grey ramp and sends exactly one HINT_COLOR_TABLE. The grid has a
// header row plus one row per entry, so row r shows entry r - 1; row 101 shows entry 100 in both
// the Val and B columns.
TEST_F(ColourDialogs, PseudoColourOpensOnTheGreyRampApplied) {
    CPsudoColorDlg dlg(nullptr);
    dlg.m_pDoc = &doc;
    // Every green entry is preset to 7, so reading 200 at entry 200 proves that Create overwrote
    // the table with the ramp.
    for (int i = 0; i < 256; ++i) doc.m_pseudoColorLut[1][i] = 7;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(doc.m_bPseudoColor, 1);
    EXPECT_EQ(views.hints, std::vector<long>{HINT_COLOR_TABLE});
    EXPECT_EQ(doc.m_pseudoColorLut[1][200], 200);
    platform::GridControl& g = *dlg.m_gridTable;
    EXPECT_EQ(g.rows(), 257);
    EXPECT_EQ(g.cols(), 5);
    EXPECT_EQ(g.colWidth(3), 620);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(g.textMatrix(0, c), (std::vector<std::string>{"Val", "Color", "R", "G", "B"}[c]));
    EXPECT_EQ(g.textMatrix(101, 0), "100");
    EXPECT_EQ(g.textMatrix(101, 4), "100");
    // Entry 0 is black: shown as (1, 1, 1), applied as 0.
    EXPECT_EQ(g.cellBackColor(1, 1), platform::RGB(1, 1, 1));
    EXPECT_EQ(dlg.m_gridStrip->cellBackColor(0, 0), platform::RGB(1, 1, 1));
    EXPECT_EQ(dlg.m_gridStrip->rowHeight(5), 22);
    EXPECT_EQ(doc.m_pseudoColorLut[0][0], 0);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Psuedo : " + doc.m_strImagePath);
}

// With green on band 1 while red and blue stay on band 0, the display is not one band. Apply is
// therefore skipped: the flag stays 0 and no hint is sent.
TEST_F(ColourDialogs, ApplyNeedsOneBandShown) {
    CPsudoColorDlg dlg(nullptr);
    doc.m_greenBand = 1;
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(doc.m_bPseudoColor, 0);
    EXPECT_TRUE(views.hints.empty());
}

TEST_F(ColourDialogs, PseudoColourRangePickSetsThoseEntriesOnly) {
    CPsudoColorDlg dlg(nullptr);
    dlg.m_pDoc = &doc;
    dlg.Create();
    // Ending in another column: no colour dialog.
    Select(dlg.m_gridTable, 6, 1, 2);
    dlg.OnSelChangeTable();
    EXPECT_TRUE(ui.colorRequests.empty());
    // Rows 0 (the header) to 6 in the Color column: entries 0 to 5.
    ui.answerColors({platform::RGB(255, 0, 0)});
    Select(dlg.m_gridTable, 6, 0, 1);
    dlg.OnSelChangeTable();
    ASSERT_EQ(ui.colorRequests.size(), 1u);
    // The colour dialog opens on entry 0's colour, which is black in the grey ramp.
    EXPECT_EQ(ui.colorRequests[0].initial, 0u);
    // Entries 0 to 5 become red (255, 0, 0), and entries 6 and 7 keep grey i. Grid row i + 1 holds
    // entry i, and its cell shows the entry's colour.
    for (int i = 0; i < 8; ++i) {
        const bool red = i <= 5;
        EXPECT_EQ(doc.m_pseudoColorLut[0][i], red ? 255 : i) << i;
        EXPECT_EQ(doc.m_pseudoColorLut[1][i], red ? 0 : i) << i;
        EXPECT_EQ(dlg.m_gridTable->cellBackColor(i + 1, 1), red ? platform::RGB(255, 0, 0) : colour::CellColour(i, i, i));
    }
    // A range that includes the header row still leaves the header text unchanged.
    EXPECT_EQ(dlg.m_gridTable->textMatrix(0, 1), "Color");
    // Cancel changes nothing.
    Select(dlg.m_gridTable, 10, 12, 1);
    // No colour answer is queued, so rows 10 to 12 (entries 9 to 11) keep their grey values.
    dlg.OnSelChangeTable();
    EXPECT_EQ(doc.m_pseudoColorLut[0][11], 11);
}

TEST_F(ColourDialogs, PseudoColourSetsResetAndFiles) {
    CPsudoColorDlg dlg(nullptr);
    dlg.m_pDoc = &doc;
    dlg.Create();
    Run(&dlg, CPsudoColorDlg::ID_STANDARD_COLORS);
    const auto standard = CSkyloomDoc::NewStandardColorTable();
    // The standard colour set puts the blue byte of entry 77 of the document's standard table into
    // the applied blue channel.
    EXPECT_EQ(doc.m_pseudoColorLut[2][77], platform::GetBValue(standard[77]));

    // To File writes the table applied to the document.
    const std::string cmt = dir.file("table.cmt");
    ui.answerDialogs({cmt});
    // The file written is FormatCmt of the table applied to the document. The save dialog suggests
    // "output.cmt".
    Run(&dlg, CPsudoColorDlg::ID_TO_FILE);
    EXPECT_EQ(ui.dialogs.back().defaultExt, "cmt");
    EXPECT_EQ(ui.dialogs.back().initialName, "output.cmt");
    colour::ColourTable applied;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < 256; ++i) applied.level[c][i] = doc.m_pseudoColorLut[c][i];
    EXPECT_EQ(sky::testing::readFile(cmt), colour::FormatCmt(applied));

    // Reset restores the grey ramp but keeps pseudo-colour on.
    Run(&dlg, CPsudoColorDlg::ID_RESET);
    EXPECT_EQ(doc.m_pseudoColorLut[2][77], 77);
    EXPECT_EQ(doc.m_bPseudoColor, 1);

    // From File: ten lines, one value above 255.
    std::string text;
    // Line i reads "i-300-2i", so entry 9 is (9, 300, 18).
    for (int i = 0; i < 10; ++i) text += std::to_string(i) + "-300-" + std::to_string(i * 2) + "\n";
    sky::testing::writeFile(cmt, text);
    ui.answerDialogs({cmt});
    Run(&dlg, CPsudoColorDlg::ID_FROM_FILE);
    // The dialog's table keeps green 300 as read. Both the grid (row 5, G column) and the
    // document's table show it clamped to 255. Entries after the last line copy entry 9, so blue
    // entry 200 is 18.
    EXPECT_EQ(dlg.m_table.level[1][4], 300);
    EXPECT_EQ(dlg.m_gridTable->textMatrix(5, 3), "255");
    EXPECT_EQ(doc.m_pseudoColorLut[1][4], 255);
    EXPECT_EQ(doc.m_pseudoColorLut[2][200], 18);

    // A file that cannot be opened.
    ui.answerDialogs({dir.file("missing.cmt")});
    Run(&dlg, CPsudoColorDlg::ID_FROM_FILE);
    EXPECT_EQ(ui.lastText(), "Error in creating \"Psudo Color Table\". Aborting..");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing.cmt") + ": reading failed: No such file or directory");
    // After the failed read, green entry 4 is 4 again, so the 300 loaded earlier no longer
    // applies.
    EXPECT_EQ(doc.m_pseudoColorLut[1][4], 4);
    // A table larger than any, and one that cannot be written.
    sky::testing::writeFile(cmt, std::string((1 << 20) + 1, '1'));
    ui.answerDialogs({cmt});
    Run(&dlg, CPsudoColorDlg::ID_FROM_FILE);
    EXPECT_EQ(ui.lastText(), "Error in creating \"Psudo Color Table\". Aborting..");
    EXPECT_EQ(ui.messages.back().detail,
              cmt + ": reading failed: it holds 1048577 bytes, more than the 1048576 bytes such a file may hold");
    // The folder "missing" does not exist, so the write fails with the system's reason.
    ui.answerDialogs({dir.file("missing/table.cmt")});
    Run(&dlg, CPsudoColorDlg::ID_TO_FILE);
    EXPECT_EQ(ui.lastText(), "Error in creating \"Psudo Color Table\". Aborting..");
    EXPECT_EQ(ui.messages.back().detail, dir.file("missing/table.cmt") + ": writing failed: No such file or directory");
}

TEST_F(ColourDialogs, PseudoColourImageCommands) {
    fixture::TiffRecipe s;
    s.cols = 9;
    s.rows = 5;
    s.bands = 3;
    const std::string image = dir.file("scene.tif");
    ASSERT_TRUE(fixture::writeTiff(image, s));
    doc.m_strImagePath = image;
    doc.m_display.bands = 3;
    // All three display bands point at band 2, so band 2 is the band shown.
    doc.m_redBand = doc.m_greenBand = doc.m_blueBand = 2;
    CPsudoColorDlg dlg(nullptr);
    dlg.m_pDoc = &doc;
    dlg.Create();
    Run(&dlg, CPsudoColorDlg::ID_RANDOM_COLORS);

    // Save As: the shown band as a one-band palette image.
    const std::string out = dir.file("palette.tif");
    ui.answerDialogs({out});
    Run(&dlg, CPsudoColorDlg::ID_SAVE_AS);
    const auto saved = fixture::readImage(out);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->bands, 1);
    // The saved sample at row 3, column 4 is the source's band-2 value there.
    EXPECT_EQ(saved->at(0, 3, 4), s.value(2, 3, 4));

    // From Image on it reads the table back.
    const colour::ColourTable written = dlg.m_table;
    doc.m_strImagePath = out;
    Run(&dlg, CPsudoColorDlg::ID_RESET);
    Run(&dlg, CPsudoColorDlg::ID_FROM_IMAGE);
    EXPECT_EQ(dlg.m_table, written);

    // To Image on three bands asks first; No writes nothing.
    doc.m_strImagePath = image;
    const std::string before = sky::testing::readFile(image);
    // Answering No leaves the image byte for byte as it was. Answering Yes rewrites it and keeps
    // three bands.
    ui.answerMessages({platform::IDNO});
    Run(&dlg, CPsudoColorDlg::ID_TO_IMAGE);
    EXPECT_EQ(ui.messages.back().flags & platform::MB_TYPEMASK, platform::MB_YESNO);
    EXPECT_EQ(sky::testing::readFile(image), before);
    ui.answerMessages({platform::IDYES});
    Run(&dlg, CPsudoColorDlg::ID_TO_IMAGE);
    EXPECT_NE(sky::testing::readFile(image), before);
    EXPECT_EQ(fixture::readImage(image)->bands, 3);
}

// With a range of 0 to 511, each of the 256 classes is 511 / 256 = 1.99609375 wide: class 0 spans
// 0 to 1.996094 and class 255 spans 509.003906 to 511. The ramp table is applied, with its hint,
// on show rather than on Create.
TEST_F(ColourDialogs, RampShowsClassesAndColoursFromItsNextRebuild) {
    doc.m_display.minValue[0] = 0;
    doc.m_display.maxValue[0] = 511;
    CColorRamp dlg(nullptr);
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(doc.m_bColorRampLut, 0);
    dlg.show();
    EXPECT_EQ(doc.m_bColorRampLut, 1);
    EXPECT_EQ(views.hints, std::vector<long>{HINT_COLOR_TABLE});
    platform::GridControl& g = *dlg.m_gridTable;
    EXPECT_EQ(g.textMatrix(0, 0), "Min Val");
    EXPECT_EQ(g.textMatrix(1, 0), "0.000000");
    EXPECT_EQ(g.textMatrix(1, 1), "1.996094");
    EXPECT_EQ(g.textMatrix(256, 0), "509.003906");
    EXPECT_EQ(g.textMatrix(256, 1), "511.000000");
    EXPECT_EQ(dlg.m_gridStrip->textMatrix(0, 0), "Val1");
    // Column 2 holds the colour, and grey entry 0 is shown as (1, 1, 1).
    EXPECT_EQ(g.cellBackColor(1, 2), platform::RGB(1, 1, 1));

    // Blue for rows 10 to 20 sets classes 9 to 19; other columns open nothing.
    Select(dlg.m_gridTable, 10, 20, 1);
    // A selection ending in column 1 (the bounds) opens no colour dialog.
    dlg.OnSelChangeTable();
    EXPECT_TRUE(ui.colorRequests.empty());
    ui.answerColors({platform::RGB(0, 0, 255)});
    Select(dlg.m_gridTable, 20, 10, 2);
    dlg.OnSelChangeTable();
    // Rows 10 to 20 are classes 9 to 19, whose blue becomes 255. Classes 8 and 20 keep grey, and
    // red stays 0.
    for (int i = 8; i <= 20; ++i) EXPECT_EQ(doc.m_lutBlue[i], i >= 9 && i <= 19 ? 255 : i) << i;
    EXPECT_EQ(doc.m_lutRed[9], 0);

    // The Apply button does nothing.
    const auto hints = views.hints.size();
    // The button named "1191" sends no further hint.
    dlg.findChild<QPushButton*>("1191")->click();
    EXPECT_EQ(views.hints.size(), hints);
}

TEST_F(ColourDialogs, RampLutFilesAndSets) {
    CColorRamp dlg(nullptr);
    dlg.m_pDoc = &doc;
    dlg.Create();
    // The chlorophyll set is saved, replaced by grey through Reset, and then read back. Equality
    // proves that the LUT file round-trips the whole table.
    Run(&dlg, CColorRamp::ID_CHLOROPHYLL_COLORS);
    const colour::ColourTable chlorophyll = dlg.RampTable();
    const std::string lut = dir.file("ramp.lut");
    ui.answerDialogs({lut});
    Run(&dlg, CColorRamp::ID_TO_FILE);
    EXPECT_EQ(ui.dialogs.back().title, "Select LUT File");
    Run(&dlg, CColorRamp::ID_RESET);
    EXPECT_EQ(dlg.RampTable(), colour::ColourTable::Grey());
    ui.answerDialogs({lut});
    Run(&dlg, CColorRamp::ID_FROM_FILE);
    EXPECT_EQ(dlg.RampTable(), chlorophyll);
    EXPECT_EQ(views.hints.back(), HINT_COLOR_TABLE);

    // 255 lines: refused, table kept, the views still told.
    std::string text = sky::testing::readFile(lut);
    text.erase(text.rfind('\n', text.size() - 2) + 1);
    sky::testing::writeFile(lut, text);
    Run(&dlg, CColorRamp::ID_RESET);
    const auto hints = views.hints.size();
    ui.answerDialogs({lut});
    Run(&dlg, CColorRamp::ID_FROM_FILE);
    EXPECT_EQ(ui.lastText(), "Error : In input Lut File ");
    EXPECT_EQ(dlg.RampTable(), colour::ColourTable::Grey());
    // The short file is refused and the grey table stays, yet exactly one more hint is sent.
    EXPECT_EQ(views.hints.size(), hints + 1);

    ui.answerDialogs({dir.file("missing.lut")});
    Run(&dlg, CColorRamp::ID_FROM_FILE);
    // For LUT files the path goes into the message text, while the detail holds only the reason.
    EXPECT_EQ(ui.lastText(), "Error in creating \"lutfile\". Aborting.." + dir.file("missing.lut"));
    EXPECT_EQ(ui.messages.back().detail, "reading failed: No such file or directory");
    ui.answerDialogs({dir.file("missing/ramp.lut")});
    Run(&dlg, CColorRamp::ID_TO_FILE);
    EXPECT_EQ(ui.lastText(), "Error in creating \"lutfile\". Aborting.." + dir.file("missing/ramp.lut"));
    EXPECT_EQ(ui.messages.back().detail, "writing failed: No such file or directory");
}

TEST_F(ColourDialogs, RampSavesSixteenBitsWithItsMap) {
    fixture::TiffRecipe s;
    s.cols = 9;
    s.rows = 5;
    s.bits = 16;
    s.value = [](int, std::uint32_t r, std::uint32_t c) { return double(r * 100 + c); };
    const std::string image = dir.file("deep.tif"), out = dir.file("ramp.tif");
    ASSERT_TRUE(fixture::writeTiff(image, s));
    doc.m_strImagePath = image;
    doc.m_display.bits = 16;
    doc.m_display.minValue[0] = 0;
    // A range of 0 to 512 gives classes exactly 2 wide, so value 402 falls in class 201.
    doc.m_display.maxValue[0] = 512;
    CColorRamp dlg(nullptr);
    dlg.m_pDoc = &doc;
    dlg.Create();
    Run(&dlg, CColorRamp::ID_STANDARD_COLORS);
    ui.answerDialogs({out});
    Run(&dlg, CColorRamp::ID_SAVE_AS);
    TIFF* tif = XTIFFOpen(out.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr, photometric = 0;
    // The colour map's arrays belong to `tif` and are read before XTIFFClose.
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b));
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
    const colour::ColourTable table = dlg.RampTable();
    // Each 0 to 255 level is stored scaled by 257, so 255 becomes 65535. Value 65535 lies above
    // the range maximum of 512 and so takes class 255.
    EXPECT_EQ(r[402], colour::ShownLevel(table.level[0][201]) * 257);  // 402 lies in class 201
    EXPECT_EQ(b[65535], colour::ShownLevel(table.level[2][255]) * 257);
    XTIFFClose(tif);
}

// Every palette and natural-colour file written is told to the program, which shows
// it again wherever it is open (the open image itself, for To Image); a write that
// did not happen is not.
TEST_F(ColourDialogs, EachFileWrittenIsToldToTheProgram) {
    fixture::TiffRecipe s;
    s.cols = 9;
    s.rows = 5;
    s.bands = 4;
    const std::string image = dir.file("scene.tif"), out = dir.file("out.tif");
    ASSERT_TRUE(fixture::writeTiff(image, s));
    doc.m_strImagePath = image;
    CPsudoColorDlg pseudo(nullptr);
    pseudo.m_pDoc = &doc;
    pseudo.Create();
    CColorRamp ramp(nullptr);
    ramp.m_pDoc = &doc;
    ramp.Create();
    CNCProcess natural;
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string told;  // empty: nothing written, nothing told
    } cases[] = {
        {"palette Save As", [&] { ui.answerDialogs({out}); Run(&pseudo, CPsudoColorDlg::ID_SAVE_AS); }, out},
        {"palette Save As cancelled", [&] { ui.answerDialogs({""}); Run(&pseudo, CPsudoColorDlg::ID_SAVE_AS); }, ""},
        {"ramp Save As", [&] { ui.answerDialogs({out}); Run(&ramp, CColorRamp::ID_SAVE_AS); }, out},
        {"To Image", [&] { Run(&pseudo, CPsudoColorDlg::ID_TO_IMAGE); }, image},
        {"natural colour",
         [&] {
             ui.answerDialogs({image, out});
             natural.findChild<QPushButton*>("1226")->click();
             natural.findChild<QPushButton*>("1227")->click();
             natural.findChild<QPushButton*>("1229")->click();
         },
         out},
        {"natural colour of three bands, refused",
         [&] {
             // `s` is captured by reference, so this case writes a three-band copy under a new
             // name and leaves scene.tif as it is.
             s.bands = 3;
             ASSERT_TRUE(fixture::writeTiff(dir.file("three.tif"), s));
             ui.answerDialogs({dir.file("three.tif")});
             natural.findChild<QPushButton*>("1226")->click();
             natural.findChild<QPushButton*>("1229")->click();
         },
         ""},
    };
    for (const Case& c : cases) {
        // `out` is removed and a new recorder is made for each case, so both checks see only what
        // that case did.
        std::filesystem::remove(out);
        sky::testing::WrittenFileRecorder written;
        c.run();
        using Written = sky::testing::WrittenFileRecorder::Written;
        EXPECT_EQ(written.files, c.told.empty() ? std::vector<Written>{} : std::vector<Written>{{c.told}})
            << c.name << ": " << ui.lastText();
        // `out` may exist only when the case writes `out` itself. To Image writes the open image,
        // so `out` must stay absent there.
        EXPECT_EQ(std::filesystem::exists(out), !c.told.empty() && c.told == out) << c.name;
    }
}

TEST_F(ColourDialogs, NaturalColourRunsWithBothPaths) {
    fixture::TiffRecipe s;
    s.bands = 4;
    const std::string in = dir.file("four.tif"), out = dir.file("natural.tif");
    ASSERT_TRUE(fixture::writeTiff(in, s));
    CNCProcess dlg;
    // The input path starts as a single space, and RUN with it shows no message.
    EXPECT_EQ(dlg.m_strInputFile, " ");
    dlg.findChild<QPushButton*>("1229")->click();  // RUN without paths: nothing
    EXPECT_TRUE(ui.messages.empty());
    ui.answerDialogs({in, out});
    // Buttons "1226" and "1227" take the input and output paths, in that order, from the queued
    // dialog answers. The labels "1225" and "1228" then show those paths.
    dlg.findChild<QPushButton*>("1226")->click();
    dlg.findChild<QPushButton*>("1227")->click();
    EXPECT_EQ(dlg.findChild<QLabel*>("1225")->text().toStdString(), in);
    EXPECT_EQ(dlg.findChild<QLabel*>("1228")->text().toStdString(), out);
    dlg.findChild<QPushButton*>("1229")->click();
    // A four-band input gives a three-band output.
    EXPECT_EQ(fixture::readImage(out)->bands, 3);
}

}  // namespace
