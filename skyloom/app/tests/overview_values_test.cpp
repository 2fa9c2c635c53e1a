// Numeric Values, Pixel Grabber, DATA PROFILE and the profiler in the running
// program: what a user sees after clicking pixels of an opened GeoTIFF.
#include "ShellFixture.h"

#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/enhance/ChartDlg.h"
#include "skyloom/enhance/ClassNameDlg.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/enhance/PixelGrabber.h"

#include "platform/gui/ChartControl.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GridControl.h"
#include "raster/core/ImageInfo.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/formats/tests/TestSupport.h"

#include "skyloom/enhance/HistoSheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using shelltest::Flush;

// Gives a fixed value for each band, row and column, so expected cells can be computed. Sample(0,
// 2, 1) is 2 * 7 + 1 * 3 = 17.
double Sample(int b, std::uint32_t r, std::uint32_t c) { return double((b * 50 + r * 7 + c * 3) % 256); }

// Opens a generated scene and clicks its pixels through the real view, with the document kept in
// `doc`.
class Values : public shelltest::ShellTest {
protected:
    // A GeoTIFF of `bands` bands, cols x rows, loaded at step 1 with bands 1, 2, 3.
    CSkyloomView* OpenScene(std::uint16_t bands = 3, std::uint32_t cols = 60, std::uint32_t rows = 40) {
        Start();
        Frame().resize(1000, 800);
        fixture::TiffRecipe recipe;
        recipe.cols = cols;
        recipe.rows = rows;
        recipe.bands = bands;
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return Sample(b, r, c); };
        path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        // A document that fails to open returns nullptr, and every test checks for that before
        // going on.
        doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc) return nullptr;
        // The load tool's button "1030" loads the image; the loaded flag and step checked next
        // confirm it.
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        EXPECT_EQ(doc->m_display.stepX, 1);
        return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
    }

    // A click on image pixel (x, y) of the overview at zoom 1.
    void ClickPixel(CSkyloomView* view, int x, int y) {
        // The image's top-left corner in logical coordinates is added to (x, y) and converted to a
        // device point. The click point recorded by the document must then equal (x, y), which
        // holds only at zoom 1.
        const QPoint origin(doc->m_state.rcImage.left, doc->m_state.rcImage.top);
        view->OnLButtonDown(CSkyloomView::MK_LBUTTON, view->LogicalToDevice(origin + QPoint(x, y)));
        ASSERT_EQ(doc->m_state.ptClick, (platform::CPoint{x, y}));
    }

    // Path of the written scene, used by tests that expect it back in dialogs or saved files.
    std::string path;
    CSkyloomDoc* doc = nullptr;
};

// Text of row r, column c in the grid of band `grid`.
std::string Cell(CNumericValues& dlg, int grid, int r, int c) { return dlg.m_grids[grid]->textMatrix(r, c); }

// Pads v to three characters and brackets it, as the centre cell shows it: 0 becomes "(  0)".
std::string Centre(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "(%3d)", v);
    return text;
}

TEST_F(Values, NumericValuesAroundTheClickRawAndEnhanced) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    shelltest::HintRecorder recorder;
    // The recorder receives the hints the document sends to its views.
    doc->AddView(&recorder);
    ClickPixel(view, 20, 10);
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    CNumericValues& dlg = *doc->m_pNumericValues;
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), " NumVals : scene");
    EXPECT_EQ(dlg.m_bShown, 1);
    EXPECT_EQ(dlg.m_labels[1]->text(), " Band : 2");
    EXPECT_EQ(dlg.m_stPosition->text(), "X: 20 Y: 10");
    // Each band's grid is 5 rows by 3 columns around the click. Row r reads image row 10 + r - 2
    // and column c reads image column 20 + c - 1, so cell (2, 1) is the clicked pixel and is
    // bracketed.
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 3; ++c) {
                char text[16];
                std::snprintf(text, sizeof text, "%3d", int(Sample(g, 10 + r - 2, 20 + c - 1)));
                const std::string expected = r == 2 && c == 1 ? "(" + std::string(text) + ")" : text;
                EXPECT_EQ(Cell(dlg, g, r, c), expected) << g << " " << r << " " << c;
            }
    EXPECT_EQ(dlg.m_grids[0]->cellBackColor(2, 1), platform::RGB(255, 0, 0));
    EXPECT_EQ(dlg.m_grids[2]->cellBackColor(2, 1), platform::RGB(120, 120, 255));
    EXPECT_EQ(dlg.m_grids[0]->colWidth(0), 1016);

    // Enhanced values: the shown levels, and every view is asked to refill.
    view->m_brightness = 137;  // shown levels differ from the raw values
    // The display is rebuilt with the new brightness so the bitmap holds levels that differ from
    // the raw samples.
    view->BuildDisplay();
    dlg.m_btnEnhanced->click();
    EXPECT_EQ(recorder.hints.back(), 10204);
    // In enhanced mode the centre cell of the first grid holds the red level of the shown pixel.
    // The next check makes sure that level is not also the raw sample, which would hide a mode
    // that did nothing.
    const QRgb shown = view->Bitmap()->pixel(20, 10);
    EXPECT_EQ(Cell(dlg, 0, 2, 1), Centre(qRed(shown)));
    EXPECT_NE(Cell(dlg, 0, 2, 1), Centre(int(Sample(0, 10, 20))));
    // The raw-values command sets the raw switch again, and the cells go back to the file's
    // samples.
    ASSERT_TRUE(Frame().Commands().Execute(ID_RAW_VALUES));
    EXPECT_TRUE(dlg.m_btnRaw->isChecked());
    EXPECT_EQ(Cell(dlg, 1, 2, 1), Centre(int(Sample(1, 10, 20))));

    // At the image's corner only the cells on the image are filled.
    ClickPixel(view, 0, 0);
    // At (0, 0) rows 0 and 1 and column 0 would read row -2, row -1 and column -1, so they stay
    // blank.
    EXPECT_EQ(Cell(dlg, 0, 0, 0), "");
    EXPECT_EQ(Cell(dlg, 0, 2, 0), "");
    EXPECT_EQ(Cell(dlg, 0, 2, 1), "(  0)");
    EXPECT_EQ(Cell(dlg, 0, 4, 2), " 17");  // row 2, column 1: 7 * 2 + 3
    EXPECT_EQ(dlg.m_stPosition->text(), "X: 0 Y: 0");

    // Quit stops the refills until the command shows the window again.
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_FALSE(dlg.isVisible());
    ClickPixel(view, 30, 20);
    EXPECT_EQ(dlg.m_stPosition->text(), "X: 0 Y: 0");
    // Detaches the local recorder before it is destroyed.
    doc->RemoveView(&recorder);
}

TEST_F(Values, NumericValuesAtZoomTwoReadTheDisplayPixelUnderTheMarker) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    // Zoom in centres on this point, and `m_zoomRect` then gives the top-left display pixel shown.
    view->m_zoomCentre = QPoint(30, 20);
    ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    ASSERT_EQ(doc->m_state.zoom, 2);
    const QPoint top = view->m_zoomRect.topLeft();
    // View point (2 * 10, 2 * 8) shows display pixel zoom origin + (10, 8).
    const QPoint origin(doc->m_state.rcImage.left, doc->m_state.rcImage.top);
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, view->LogicalToDevice(origin + QPoint(20, 16)));
    const platform::CPoint click = doc->m_state.ptClick;
    ASSERT_EQ(click, (platform::CPoint{top.x() + 10, top.y() + 8}));
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    // Sample takes the row first, hence click.y before click.x.
    EXPECT_EQ(Cell(*doc->m_pNumericValues, 2, 2, 1), Centre(int(Sample(2, click.y, click.x))));
}

TEST_F(Values, PixelGrabberSavesTheGridAsPgb) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_PIXEL_GRABBER));
    CPixelGrabber& grabber = *doc->m_pPixelGrabber;
    ASSERT_TRUE(grabber.isVisible());
    EXPECT_EQ(grabber.m_strImagePath, path);
    // While grabbing is off, the grid keeps only its heading row and its empty last row.
    ClickPixel(view, 1, 1);  // grabbing is off: nothing recorded
    EXPECT_EQ(grabber.m_grid->rows(), 2);
    grabber.m_btnGrab->click();
    for (const auto& [x, y] : {std::pair{3, 4}, std::pair{5, 6}, std::pair{7, 8}}) ClickPixel(view, x, y);
    ASSERT_EQ(grabber.m_grid->rows(), 5);
    // Row 2 is the second grab, (5, 6). Its columns hold an index, x, y, the class ("DN" by
    // default) and one value per band, so column 5 is band 2.
    EXPECT_EQ(grabber.m_grid->textMatrix(2, 0), "2");
    EXPECT_EQ(grabber.m_grid->textMatrix(2, 3), "DN");
    EXPECT_EQ(grabber.m_grid->textMatrix(2, 5), std::to_string(int(Sample(1, 6, 5))));

    // Delete mode: a click on the second row removes it; the last, empty row stays.
    grabber.m_btnDeleteMode->click();
    QTableWidget* table = grabber.m_grid->table();
    // Clicks the centre of a row's column-1 cell, as a user would.
    const auto clickRow = [table](int row) {
        const QPoint at = table->visualItemRect(table->item(row, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    };
    // Rows before this are: heading, (3, 4), (5, 6), (7, 8), empty. Deleting row 2 moves (7, 8) up
    // to row 2 and the empty row to row 3, so the second click lands on the empty row, which is
    // kept.
    clickRow(2);
    clickRow(3);
    ASSERT_EQ(grabber.m_grid->rows(), 4);
    // Delete mode is turned off so the clicks of the double click below do not remove the row.
    grabber.m_btnDeleteMode->click();

    // A double click names the class of a row.
    QTimer::singleShot(0, [] {
        auto* dlg = dynamic_cast<CClassNameDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        dlg->findChild<QLineEdit*>("2000")->setText("water body");
        dlg->findChild<QPushButton*>("1")->click();
    });
    clickRow(2);  // a user's double click starts with a click
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(2, 1)).center());
    EXPECT_EQ(grabber.m_grid->textMatrix(2, 3), "water body");

    const std::string out = dir.file("seeds");
    ui.answerDialogs({out + ".pgb"});
    grabber.m_btnSave->click();
    const auto v = [](int b, int x, int y) { return std::to_string(int(Sample(b, y, x))); };
    // The file starts with the image path, then has one line per grabbed row: index, x, y, class
    // and the three band values, each followed by a space. The (7, 8) row is numbered 2 after the
    // deletion.
    EXPECT_EQ(sky::testing::readFile(out + ".pgb"),
              path + " \n1 3 4 DN " + v(0, 3, 4) + " " + v(1, 3, 4) + " " + v(2, 3, 4) + " \n2 7 8 water body " +
                  v(0, 7, 8) + " " + v(1, 7, 8) + " " + v(2, 7, 8) + " \n");
    ASSERT_FALSE(ui.dialogs.empty());
    EXPECT_EQ(ui.dialogs.back().initialName, "output.pgb");

    // A ticked class box rebuilds the grid and grabs with the class chosen.
    grabber.m_checkClass->click();
    EXPECT_EQ(grabber.m_grid->rows(), 2);
    EXPECT_TRUE(grabber.m_comboClass->isVisibleTo(&grabber));
    grabber.m_comboClass->setCurrentIndex(2);
    grabber.m_btnGrab->click();
    ClickPixel(view, 9, 9);
    EXPECT_EQ(grabber.m_grid->textMatrix(1, 3), "WS");

    // A path in a folder that does not exist makes the write fail. The message gives its text, and
    // the detail gives the path and the system error.
    ui.answerDialogs({dir.file("no/folder/x.pgb")});
    grabber.m_btnSave->click();
    EXPECT_EQ(ui.lastText(), "Could not save:Check disk space / write permission");
    EXPECT_EQ(ui.messages.back().detail, dir.file("no/folder/x.pgb") + ": writing failed: No such file or directory");
}

// A real-valued ".mrz" (as Band Ratio writes an NDVI) reads its values, not their
// integer parts, in the status bar, Numeric Values, the Pixel Grabber and its file.
double Ndvi(int r, int c, int b) { return (r * 40 + c * 3 + b * 11) % 1000 / 1000.0 - 0.25; }

// Builds a 30 x 40 x 3 float32 ".mrz" from a formatted header and then the samples, row by row.
// With interleave 1 each row holds all of band 0's columns, then band 1's, then band 2's.
// Otherwise each column holds its three bands in turn. For example, i = 45 gives band 1, column 5
// with interleave 1, and band 0, column 15 otherwise.
std::string WriteFloatMrz(const std::string& path, int interleave) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 30, info->m_cols = 40, info->m_bands = 3;
    info->m_dataType = MRZ_TYPE_FLOAT32;
    info->m_interleave = interleave;
    info->m_bitsPerPixel = 32;
    info->m_stats[0] = 1.0, info->m_stats[1] = -1.0;
    std::strcpy(info->m_sensor, "ndvi");
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    for (int r = 0; r < info->m_rows; ++r)
        for (int i = 0; i < info->m_bands * info->m_cols; ++i) {
            const int b = interleave == 1 ? i / info->m_cols : i % info->m_bands;
            const int c = interleave == 1 ? i % info->m_cols : i / info->m_bands;
            fixture::AppendMrzSample(bytes, Ndvi(r, c, b), MRZ_TYPE_FLOAT32);
        }
    sky::testing::writeFile(path, bytes);
    return path;
}

// The value goes through float first, as the file stores float32, and is then printed to six
// decimals. Ndvi(0, 1, 0) = 0.003 - 0.25 prints as "-0.247000".
std::string Real(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(static_cast<float>(v)));
    return text;
}

TEST_F(Values, FloatMrzReadsItsRealValues) {
    // Each interleave gets a fresh application from Start, and the reset at the end of the loop
    // ends it.
    for (int interleave : {1, 0}) {
        Start();
        Frame().resize(1000, 800);
        path = WriteFloatMrz(dir.file(interleave == 1 ? "ndvi.mrz" : "ndvi_bip.mrz"), interleave);
        doc = app->OpenDocumentFile(path);
        Flush();
        ASSERT_NE(doc, nullptr) << ui.lastText();
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        auto* view = dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
        ASSERT_TRUE(Frame().Commands().Execute(ID_PIXEL_GRABBER));
        CPixelGrabber& grabber = *doc->m_pPixelGrabber;
        grabber.m_btnGrab->click();
        ClickPixel(view, 12, 7);
        ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
        CNumericValues& dlg = *doc->m_pNumericValues;
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(Cell(dlg, g, 2, 1), "(" + Real(Ndvi(7, 12, g)) + ")") << interleave;
            // Cell (0, 0) reads row 7 - 2 and column 12 - 1 and, being off centre, has no
            // brackets.
            EXPECT_EQ(Cell(dlg, g, 0, 0), Real(Ndvi(5, 11, g))) << interleave;
        }
        // The raw switch is on: the status bar reads the values under the cursor.
        view->m_bHasFocus = true;
        const QPoint origin(doc->m_state.rcImage.left, doc->m_state.rcImage.top);
        view->OnMouseMove(0, view->LogicalToDevice(origin + QPoint(20, 9)));
        EXPECT_EQ(Frame().PaneText(2).toStdString(), "1: " + Real(Ndvi(9, 20, 0)) + "  2: " + Real(Ndvi(9, 20, 1)) +
                                                         "  3: " + Real(Ndvi(9, 20, 2)))
            << interleave;
        EXPECT_EQ(grabber.m_grid->textMatrix(1, 4), Real(Ndvi(7, 12, 0))) << interleave;
        const std::string out = dir.file("grab.pgb");
        ui.answerDialogs({out});
        grabber.m_btnSave->click();
        const std::string pgb = sky::testing::readFile(out);
        EXPECT_NE(pgb.find("1 12 7 DN " + Real(Ndvi(7, 12, 0)) + " " + Real(Ndvi(7, 12, 1)) + " " +
                           Real(Ndvi(7, 12, 2))),
                  std::string::npos)
            << pgb;
        // Negative real values show whole in the grabber's columns, sign and all.
        ClickPixel(view, 1, 0);
        const QFontMetrics fm(grabber.m_grid->table()->font());
        for (int c = 1; c <= 6; ++c) {
            const std::string text = grabber.m_grid->textMatrix(2, c);
            EXPECT_GT(grabber.m_grid->table()->columnWidth(c), fm.horizontalAdvance(QString::fromStdString(text)))
                << interleave << " column " << c << " " << text;
        }
        EXPECT_EQ(grabber.m_grid->textMatrix(2, 4), Real(Ndvi(0, 1, 0)));
        // The window grows with its columns: the last one ends inside the grid.
        QTableWidget* table = grabber.m_grid->table();
        EXPECT_LE(table->columnViewportPosition(6) + table->columnWidth(6), table->viewport()->width()) << interleave;
        // The logarithmic stretch of real values runs from each channel's smallest value
        // shown: its limits are the smallest and largest positive value - minimum.
        ASSERT_TRUE(Frame().Commands().Execute(ID_STRETCH_LOG));
        Flush();
        for (int c = 0; c < 3; ++c) {
            float least = 1e15f;
            for (int r = 0; r < 30; ++r)
                for (int col = 0; col < 40; ++col) least = std::min(least, static_cast<float>(Ndvi(r, col, c)));
            float lo = 1e15f, hi = -1e15f;
            for (int r = 0; r < 30; ++r)
                for (int col = 0; col < 40; ++col) {
                    const float v = static_cast<float>(double(static_cast<float>(Ndvi(r, col, c))) - least);
                    if (v > 0) lo = std::min(lo, v), hi = std::max(hi, v);
                }
            EXPECT_FLOAT_EQ(float(doc->m_logOrigin[c]), least) << interleave << " channel " << c;
            EXPECT_FLOAT_EQ(doc->m_logStretch[2 * c], lo) << interleave << " channel " << c;
            EXPECT_FLOAT_EQ(doc->m_logStretch[2 * c + 1], hi) << interleave << " channel " << c;
        }
        EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
        // Ends this application so the next interleave starts from a new one.
        app.reset();
        Flush();
    }
}

TEST_F(Values, DataProfileChartsAndPreviewRestoreHints) {
    CSkyloomView* view = OpenScene(3, 90, 60);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_DATA_PROFILE));
    CChartDlg& dlg = *view->m_pChartDlg;
    ASSERT_TRUE(dlg.isVisible());
    ASSERT_EQ(dlg.m_chart->rowCount(), 30);  // 90 / 3 sampled columns
    ASSERT_EQ(dlg.m_chart->columnCount(), 3);
    EXPECT_EQ(dlg.m_comboLine->count(), 20);
    EXPECT_EQ(dlg.m_comboLine->itemText(2), " 6 ");
    EXPECT_EQ(dlg.m_chart->value(4, 1), Sample(1, 0, 12));
    EXPECT_EQ(dlg.m_chart->columnLabel(2), "Band(B) : 3");
    EXPECT_EQ(dlg.m_chart->rowLabel(4), " Col 12");
    EXPECT_EQ(dlg.m_staticBands->text(), "3 *");

    dlg.m_btnVertical->click();
    // The vertical profile charts the 60 rows, sampled every third, so it has 20 points.
    EXPECT_EQ(dlg.m_chart->rowCount(), 20);
    EXPECT_EQ(dlg.m_staticLineLabel->text(), "Col No :");
    dlg.m_btnMean->click();
    EXPECT_EQ(dlg.m_chart->title(), " VERTICAL DATA PROFILE ( Means of All Rows)");

    shelltest::HintRecorder recorder;
    doc->AddView(&recorder);
    // Ticking the SAR box and picking "Process from" entry 1 makes PREVIEW possible. The hints it
    // and RESTORE send are compared as recorded.
    dlg.m_checkSar->click();
    dlg.m_comboProcess->setCurrentIndex(1);
    dlg.OnSettingsChanged();
    EXPECT_EQ(dlg.m_staticSampled->text(), "36");  // 60 * 20 * 3 / 100
    dlg.findChild<QPushButton*>("1052")->click();  // PREVIEW
    EXPECT_EQ(recorder.hints, (std::vector<long>{10201, 10202}));
    dlg.findChild<QPushButton*>("1053")->click();  // RESTORE
    EXPECT_EQ(recorder.hints.back(), 10201);

    // The save writes the corrected image and the row means beside it.
    const std::string out = dir.file("corrected.tif");
    ui.answerDialogs({out});
    // Tool button "1218" saves to the answered path and writes "SARMeans.txt" into the same
    // folder.
    dlg.findChild<QToolButton*>("1218")->click();
    EXPECT_TRUE(std::filesystem::exists(out)) << ui.lastText();
    EXPECT_TRUE(std::filesystem::exists(dir.file("SARMeans.txt")));
    doc->RemoveView(&recorder);

    // "D" hides the dialog and opens the profiler.
    dlg.findChild<QPushButton*>("1236")->click();
    EXPECT_FALSE(dlg.isVisible());
    ASSERT_TRUE(doc->m_pDepthProfile->isVisible());
    EXPECT_EQ(doc->m_pDepthProfile->m_bActive, 1);
}

// The saved file is what PREVIEW showed: every pixel equals the previewed display
// value, "SARMeans.txt" lists the means the correction divided by, and the controls
// that would do nothing are greyed rather than silent.
TEST_F(Values, SarSaveEqualsThePreviewAndListsItsMeans) {
    CSkyloomView* view = OpenScene(3, 90, 60);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_DATA_PROFILE));
    CChartDlg& dlg = *view->m_pChartDlg;
    auto* preview = dlg.findChild<QPushButton*>("1052");
    auto* save = dlg.findChild<QToolButton*>("1218");
    // Before any correction is set up, both PREVIEW and the save are greyed.
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(dlg.m_checkSar->isEnabled());
    dlg.m_checkSar->click();
    // "Show All" charts the means untouched: not titled as processed, nothing to preview.
    EXPECT_EQ(dlg.m_chart->title(), " HORIZONTAL DATA PROFILE ( Means of All Cols )");
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_EQ(preview->toolTip(), "Choose \"Process from\" first");
    dlg.m_comboProcess->setCurrentIndex(1);
    dlg.OnSettingsChanged();
    EXPECT_EQ(dlg.m_chart->title(), " HORIZONTAL DATA PROFILE ( Means of All Cols After Processing)");
    ASSERT_TRUE(preview->isEnabled());
    ASSERT_TRUE(save->isEnabled());

    for (bool horizontal : {true, false}) {
        (horizontal ? dlg.m_btnHorizontal : dlg.m_btnVertical)->click();
        preview->click();
        const profile::Table means = dlg.m_means;
        ASSERT_EQ(int(means.size()), horizontal ? 30 : 20);
        std::vector<std::vector<float>> shown;
        for (int y = 0; y < doc->m_displayHeight; ++y)
            shown.emplace_back(doc->m_ppFloatRows[y], doc->m_ppFloatRows[y] + 3 * doc->m_displayWidth);
        const std::string out = dir.file(horizontal ? "h.tif" : "v.tif");
        ui.answerDialogs({out});
        save->click();
        const auto image = fixture::readImage(out);
        ASSERT_TRUE(image) << ui.lastText();
        int corrected = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 90; ++x)
                for (int b = 0; b < 3; ++b) {
                    const float v = shown[y][3 * x + b];
                    if (v != float(Sample(b, y, x))) ++corrected;
                    // Each saved sample is the previewed value clamped to 0..255 and truncated.
                    ASSERT_EQ(image->at(b, y, x), std::trunc(std::clamp(double(v), 0.0, 255.0)))
                        << (horizontal ? "H " : "V ") << b << " " << y << "," << x;
                }
        // More than 1000 changed samples show that the correction really changed the image.
        EXPECT_GT(corrected, 1000);
        std::string expected;
        // The means file has one line per image column (horizontal) or row (vertical), each with
        // the mean of the sampled line i / 3. The index is clamped to the last mean, so column 89
        // uses mean 29.
        for (int i = 0; i < (horizontal ? 90 : 60); ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "%d  : %f\n", i, means[std::min<int>(i / 3, int(means.size()) - 1)][0]);
            expected += line;
        }
        EXPECT_EQ(sky::testing::readFile(dir.file("SARMeans.txt")), expected);
        // RESTORE is clicked so the next direction starts from the original display.
        dlg.findChild<QPushButton*>("1053")->click();  // RESTORE
    }
}

// The corrected image saved onto the open file, under a brighter display: the
// brightness is in the samples now, so the window shows the file as saved, as a window
// newly opened on it does, its values the file's.
TEST_F(Values, ASarSaveOntoTheOpenFileShowsTheFileAsSaved) {
    CSkyloomView* view = OpenScene(3, 90, 60);
    ASSERT_NE(view, nullptr);
    // Both the view and the document get the raised brightness, so the saved file carries it in
    // its samples.
    view->m_brightness = doc->m_brightness = 147;
    ASSERT_TRUE(Frame().Commands().Execute(ID_DATA_PROFILE));
    CChartDlg& dlg = *view->m_pChartDlg;
    dlg.m_checkSar->click();
    dlg.m_comboProcess->setCurrentIndex(1);
    dlg.OnSettingsChanged();
    // The save dialog is answered with the open file's own path.
    ui.answerDialogs({path});
    dlg.findChild<QToolButton*>("1218")->click();
    Flush();
    const auto image = fixture::readImage(path);
    ASSERT_TRUE(image) << ui.lastText();
    EXPECT_EQ(doc->m_brightness, 127);
    EXPECT_EQ(view->m_brightness, 127);
    // After the save, the display's float rows hold the file's samples, with no further brightness
    // added.
    for (int b = 0; b < 3; ++b) EXPECT_EQ(doc->m_ppFloatRows[20][3 * 30 + b], image->at(b, 20, 30)) << b;
    EXPECT_EQ(*view->Bitmap(), FreshPicture(path));
}

// The correction reads and writes GeoTIFFs: on an ".mrz" display the dialog says so
// before anything is tried, and offers nothing that would fail.
TEST_F(Values, SarAlgOnAnMrzSaysItNeedsAGeoTiff) {
    Start();
    Frame().resize(1000, 800);
    path = WriteFloatMrz(dir.file("ndvi.mrz"), 1);
    doc = app->OpenDocumentFile(path);
    Flush();
    ASSERT_NE(doc, nullptr) << ui.lastText();
    overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
    Flush();
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
    ASSERT_TRUE(Frame().Commands().Execute(ID_DATA_PROFILE));
    CChartDlg& dlg = *dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd)->m_pChartDlg;
    // On an ".mrz" image the SAR box, PREVIEW and the save are all greyed, and a visible label
    // states the reason.
    EXPECT_FALSE(dlg.m_checkSar->isEnabled());
    EXPECT_FALSE(dlg.findChild<QPushButton*>("1052")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QToolButton*>("1218")->isEnabled());
    EXPECT_EQ(dlg.findChild<QToolButton*>("1218")->toolTip(), "SAR Alg needs a GeoTIFF (.tif) image");
    const auto labels = dlg.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) {
        return l->isVisible() && l->text() == "SAR Alg needs a GeoTIFF (.tif) image";
    }));
}

// On a 1024 x 768 screen the tools that work on the picture open beside it, shrunk
// where they must be, and leave it to be seen and clicked, and the window's tool strip
// (stretch, zoom) below it within reach.
TEST_F(Values, ToolWindowsOpenClearOfThePictureOnASmallScreen) {
    // Limits the available screen area to 1024 x 740 for this test.
    platform::overrideAvailableArea(QRect(0, 0, 1024, 740));
    CSkyloomView* view = OpenScene(3, 300, 200);
    ASSERT_NE(view, nullptr);
    Frame().setGeometry(0, 30, 1024, 710);
    Flush();
    const QWidget* port = view->viewport();
    // The picture's screen rectangle is the viewport's top-left corner with the display's size.
    const QRect picture(port->mapToGlobal(QPoint(0, 0)), QSize(doc->m_displayWidth, doc->m_displayHeight));
    const QToolBar* strip = Frame().MDIGetActive()->ToolBar();
    ASSERT_TRUE(strip && strip->isVisible());
    const QRect stripRect(strip->mapToGlobal(QPoint(0, 0)), strip->size());
    for (int id : {ID_DATA_PROFILE, ID_NUMERIC_VALUES, ID_PIXEL_GRABBER, ID_CREATE_LUT}) {
        ASSERT_TRUE(Frame().Commands().Execute(id)) << id;
        Flush();
        // The LUT tool opens as the view's histogram sheet. Each other tool becomes the active
        // window.
        QWidget* tool = id == ID_CREATE_LUT ? dynamic_cast<CHistoSheet*>(view->m_histoWorking.m_pSheet.get())
                                            : QApplication::activeWindow();
        ASSERT_NE(tool, nullptr) << id;
        ASSERT_NE(tool, &Frame()) << id;
        const QRect frame = platform::frameRect(tool);
        EXPECT_FALSE(frame.intersects(picture)) << id << " at " << frame.x() << "," << frame.y() << " "
                                                << frame.width() << "x" << frame.height();
        EXPECT_FALSE(frame.intersects(stripRect)) << id << " covers the tool strip";
        EXPECT_TRUE(QRect(0, 0, 1024, 740).contains(frame)) << id;
        if (id == ID_DATA_PROFILE) {
            // Shrunk beside the picture no further than its chart can be read.
            EXPECT_GE(view->m_pChartDlg->m_chart->height(), CChartDlg::kChartLeast.height());
            EXPECT_GE(view->m_pChartDlg->m_chart->width(), CChartDlg::kChartLeast.width());
        }
        tool->hide();
    }
    // Clears the override so later tests see the whole screen again.
    platform::overrideAvailableArea({});
}

// On a 1024 x 768 screen DATA PROFILE is never shrunk below the least size its chart
// can be read in: beside a picture that leaves a short band it goes where it fits,
// and over a scene that fills the main window (no place is clear of it) it covers as
// little of the picture as it can, leaving most of it to be seen and clicked.
TEST_F(Values, DataProfileStaysReadableAndLeavesThePictureVisible) {
    struct Case { const char* name; std::uint32_t cols, rows; };
    const Case cases[] = {{"a short band below", 300, 330}, {"filling the screen", 900, 700}};
    for (const auto& c : cases) {
        platform::overrideAvailableArea(QRect(0, 0, 1024, 740));
        CSkyloomView* view = OpenScene(1, c.cols, c.rows);
        ASSERT_NE(view, nullptr) << c.name;
        Frame().setGeometry(0, 30, 1024, 710);
        Flush();
        const QWidget* area = Frame().MdiArea()->viewport();
        const QWidget* port = view->viewport();
        // The picture is the part of the scene inside the view's viewport, clipped to the MDI
        // area, so a 900 x 700 scene counts only where it is visible.
        const QRect picture = QRect(port->mapToGlobal(QPoint(0, 0)), port->size().boundedTo(QSize(c.cols, c.rows)))
                                  .intersected(QRect(area->mapToGlobal(QPoint(0, 0)), area->size()));
        ASSERT_TRUE(Frame().Commands().Execute(ID_DATA_PROFILE)) << c.name;
        Flush();
        CChartDlg& dlg = *view->m_pChartDlg;
        ASSERT_TRUE(dlg.isVisible()) << c.name;
        EXPECT_GE(dlg.m_chart->width(), CChartDlg::kChartLeast.width()) << c.name;
        EXPECT_GE(dlg.m_chart->height(), CChartDlg::kChartLeast.height()) << c.name;
        const QRect frame = platform::frameRect(&dlg);
        EXPECT_TRUE(QRect(0, 0, 1024, 740).contains(frame)) << c.name;
        const QRect covered = frame.intersected(picture);
        // At most half of the visible picture may be covered by the dialog.
        EXPECT_LT(covered.width() * covered.height(), picture.width() * picture.height() / 2)
            << c.name << " at " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        platform::overrideAvailableArea({});
        // Ends the application so the next case opens its scene in a new one.
        app.reset();
        Flush();
    }
}

TEST_F(Values, DataProfileWithoutChartComponent) {
    CSkyloomView* view = OpenScene();
    ASSERT_NE(view, nullptr);
    platform::setChartControlUnavailable(true);
    Frame().Commands().Execute(ID_DATA_PROFILE);
    // The flag is cleared straight after the command so it cannot carry into later tests.
    platform::setChartControlUnavailable(false);
    EXPECT_EQ(ui.lastText(), "Required component/dll is not present");
    // With no chart component the dialog gets no window, and only the message is shown.
    EXPECT_FALSE(view->m_pChartDlg->HasWindow());
}

TEST_F(Values, ProfilerChartsTheClickedPixelUntilClosed) {
    CSkyloomView* view = OpenScene(11, 30, 20);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_SHOW_PROFILER));
    CDepthProfile& profiler = *doc->m_pDepthProfile;
    ASSERT_TRUE(profiler.isVisible());
    EXPECT_EQ(profiler.m_chart->title(), "Click on the Image");
    ClickPixel(view, 4, 7);
    EXPECT_EQ(profiler.windowTitle(), " Depth Profile : scene");
    ASSERT_EQ(profiler.m_chart->rowCount(), 11);
    // Before line mode the chart has one row per band, each the clicked pixel's value.
    for (int b = 0; b < 11; ++b) EXPECT_EQ(profiler.m_chart->value(b, 0), Sample(b, 7, 4)) << b;
    EXPECT_EQ(profiler.m_chart->rowLabel(10), "Band 11");
    EXPECT_TRUE(profiler.m_chart->showLegend());

    profiler.m_btnLineProfile->click();
    ClickPixel(view, 5, 2);
    // In line mode the chart covers all 30 columns of row 2, one series per band.
    ASSERT_EQ(profiler.m_chart->rowCount(), 30);
    ASSERT_EQ(profiler.m_chart->columnCount(), 11);
    EXPECT_EQ(profiler.m_chart->value(29, 10), Sample(10, 2, 29));
    EXPECT_FALSE(profiler.m_chart->showLegend());  // 11 series
    EXPECT_EQ(profiler.m_info->text().toStdString(), "       Point  X: 5              Y:  2  Line Profile ");

    profiler.close();
    EXPECT_EQ(profiler.m_bActive, 0);
    ClickPixel(view, 6, 3);
    // Once closed, the profiler ignores clicks. Cell (0, 0) still holds column 0 of row 2 from the
    // line profile.
    EXPECT_EQ(profiler.m_chart->value(0, 0), Sample(0, 2, 0));  // unchanged
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(Values, FullResolutionWindowFillsNumericValuesAndGrabs) {
    CSkyloomView* overview = OpenScene();
    ASSERT_NE(overview, nullptr);
    ClickPixel(overview, 30, 20);
    ASSERT_TRUE(Frame().Commands().Execute(ID_PIXEL_GRABBER));
    // Grabbing is switched on before the full-resolution window opens, so its clicks are grabbed.
    doc->m_pPixelGrabber->m_btnGrab->click();
    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
    Flush();
    auto* view = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->OnSetFocus();
    // Renders the main window so the new view paints before its loaded flag is checked.
    Frame().grab();
    Flush();
    ASSERT_EQ(view->m_bLoaded, 1) << ui.lastText();
    ASSERT_TRUE(Frame().Commands().Execute(ID_NUMERIC_VALUES));
    CNumericValues& dlg = *doc->m_pNumericValues;
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_stPosition->text(), "X: 30 Y: 20");
    EXPECT_EQ(Cell(dlg, 1, 2, 1), Centre(int(Sample(1, 20, 30))));
    // Row 0, column 0 of band 3's grid is image row 18, column 29. The substring drops the
    // brackets to leave the padded number.
    EXPECT_EQ(Cell(dlg, 2, 0, 0), Centre(int(Sample(2, 18, 29))).substr(1, 3));

    // A click in the window moves the point, refills the values and is grabbed.
    const platform::CPoint at{30 - view->m_window.left, 20 - view->m_window.top};
    view->OnLButtonDown(QPoint(at.x + 2, at.y + 3));
    ASSERT_EQ(doc->m_state.ptClick, (platform::CPoint{32, 23}));
    EXPECT_EQ(dlg.m_stPosition->text(), "X: 32 Y: 23");
    EXPECT_EQ(Cell(dlg, 0, 2, 1), Centre(int(Sample(0, 23, 32))));
    CPixelGrabber& grabber = *doc->m_pPixelGrabber;
    // The grid holds the heading row, this grab and the empty last row.
    ASSERT_EQ(grabber.m_grid->rows(), 3);
    EXPECT_EQ(grabber.m_grid->textMatrix(1, 1), "32");
    EXPECT_EQ(grabber.m_grid->textMatrix(1, 6), std::to_string(int(Sample(2, 23, 32))));
}

}  // namespace
