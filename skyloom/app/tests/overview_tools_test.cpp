// The overview's tool commands in the running program: Fit to Window, Copy, Crop
// with the Subset dialog, the header dump, the black background, the band choice,
// the coordinate modes and the statistics program.
#include "ShellFixture.h"

#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/ViewMapping.h"
#include "skyloom/app/tests/UiDriver.h"

#include "raster/gui/CropDlg.h"
#include "raster/gui/InfoDialog.h"
#include "raster/tests/TiffFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using shelltest::Flush;

double Sample(int b, std::uint32_t r, std::uint32_t c) { return double((b * 50 + r * 7 + c * 3) % 256); }

class Tools : public shelltest::ShellTest {
protected:
    // A 300 x 200 GeoTIFF loaded at step 1, then fitted to a view 150 pixels wide.
    CSkyloomView* OpenFitted() {
        Start();
        Frame().resize(1000, 800);
        fixture::TiffRecipe recipe;
        recipe.cols = 300;
        recipe.rows = 200;
        recipe.bands = 3;
        recipe.photometric = PHOTOMETRIC_RGB;
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return Sample(b, r, c); };
        path = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(path, recipe));
        doc = app->OpenDocumentFile(path);
        Flush();
        if (!doc) return nullptr;
        auto* view = dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd);
        EXPECT_FALSE(State(ID_FIT_TO_WINDOW).enabled);
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        EXPECT_EQ(doc->m_displayWidth, 300);
        EXPECT_EQ(doc->m_displayHeight, 200);
        view->setFixedSize(150, 120);
        Flush();
        EXPECT_TRUE(State(ID_FIT_TO_WINDOW).enabled);
        EXPECT_TRUE(Frame().Commands().Execute(ID_FIT_TO_WINDOW));
        Flush();
        return view;
    }

    // Runs a command that opens the Subset dialog and answers it.
    void CropAnswering(bool ok) {
        QTimer::singleShot(0, [this, ok] {
            auto* dlg = dynamic_cast<CCropDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            for (int id : {2000, 2001, 2002, 2003}) shown.push_back(dlg->edit(id)->text().toInt());
            dlg->findChild<QPushButton*>(ok ? "1" : "2")->click();
        });
        Frame().Commands().Execute(ID_CROP);
        Flush();
    }

    std::string path;
    CSkyloomDoc* doc = nullptr;
    std::vector<int> shown;  // the Subset dialog's left, top, right, bottom
};

TEST_F(Tools, FitToWindowReloadsAtTheWindowsStep) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    // 300 columns in a view 150 wide: step 300 / 150 + 1 = 3.
    EXPECT_EQ(doc->m_display.stepX, 3);
    EXPECT_EQ(doc->m_displayWidth, 100);
    EXPECT_EQ(doc->m_displayHeight, 66);
    ASSERT_EQ(view->Bitmap()->size(), QSize(100, 66));
    EXPECT_EQ(qGreen(view->Bitmap()->pixel(10, 5)), int(Sample(1, 15, 30)));
    // Outside the image the view is black.
    const QImage screen = view->viewport()->grab().toImage();
    ASSERT_GT(screen.width(), 110);
    EXPECT_EQ(screen.pixelColor(105, 30), QColor(Qt::black));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// Fit to Window sizes the picture to the window's height as well as its width: a tall
// image is not left running below the window.
TEST_F(Tools, FitToWindowFitsBothDirections) {
    Start();
    Frame().resize(1000, 800);
    struct Case {
        const char* name;
        std::uint32_t cols, rows;  // 0: the client's width or height
    } cases[] = {{"wide", 300, 200},
                 {"tall", 60, 300},
                 {"tall, narrower than the view", 100, 1000},
                 {"small", 40, 30},
                 {"exactly the client", 0, 0},
                 {"one pixel over the client", 1, 0}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = dir.file("fit_" + std::to_string(n++) + ".tif");
        const auto open = [&](std::uint32_t cols, std::uint32_t rows) {
            fixture::TiffRecipe recipe;
            recipe.cols = cols, recipe.rows = rows, recipe.bands = 1;
            recipe.value = [](int b, std::uint32_t r, std::uint32_t col) { return Sample(b, r, col); };
            EXPECT_TRUE(fixture::writeTiff(file, recipe));
            CSkyloomDoc* d = app->OpenDocumentFile(file);
            Flush();
            return d;
        };
        // The client of a view 150 x 120, measured on a first image.
        QSize client(0, 0);
        CSkyloomDoc* d = nullptr;
        for (int pass = 0; pass < 2 && !d; ++pass) {
            const bool measured = client.width() > 0;
            const std::uint32_t cols = c.cols > 1 ? c.cols : measured ? client.width() + c.cols : 50;
            const std::uint32_t rows = c.rows > 1 ? c.rows : measured ? client.height() + c.rows : 50;
            CSkyloomDoc* opened = open(cols, rows);
            ASSERT_NE(opened, nullptr) << c.name;
            overview_test::Click(opened->m_pLoadTool->findChild<QPushButton*>("1030"));
            Flush();
            auto* view = dynamic_cast<CSkyloomView*>(opened->m_pDisplayWnd);
            view->setFixedSize(150, 120);
            Flush();
            if (measured || (c.cols > 1 && c.rows > 1)) d = opened;
            client = view->GetClientSize();
        }
        auto* view = dynamic_cast<CSkyloomView*>(d->m_pDisplayWnd);
        ASSERT_EQ(view->GetClientSize(), client) << c.name;
        const int cols = int(d->m_display.cols), rows = int(d->m_display.rows);
        ASSERT_TRUE(Frame().Commands().Execute(ID_FIT_TO_WINDOW)) << c.name;
        Flush();
        // The smallest step whose display fits the client.
        const int kx = (cols + client.width() - 1) / client.width();
        const int ky = (rows + client.height() - 1) / client.height();
        const int step = std::max({kx, ky, 1});
        EXPECT_EQ(d->m_display.stepX, step) << c.name;
        EXPECT_EQ(d->m_displayWidth, cols / step) << c.name;
        EXPECT_EQ(d->m_displayHeight, rows / step) << c.name;
        EXPECT_LE(d->m_displayWidth, client.width()) << c.name;
        EXPECT_LE(d->m_displayHeight, client.height()) << c.name;
        if (std::string(c.name) == "exactly the client") EXPECT_EQ(step, 1);
        if (std::string(c.name) == "one pixel over the client") EXPECT_EQ(step, 2);
        ASSERT_EQ(view->Bitmap()->size(), QSize(d->m_displayWidth, d->m_displayHeight)) << c.name;
        EXPECT_EQ(qGreen(view->Bitmap()->pixel(1, 1)), int(Sample(0, step, step))) << c.name;
        EXPECT_EQ(d->m_fitHeight, 0) << "a later load sizes by the width again";
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// After zooming in, Fit to Window and then 1:1 show the whole fitted picture on the
// screen, pixel for pixel, not a blown-up corner of it in part of the window.
TEST_F(Tools, FitAfterZoomingInDrawsTheWholePicture) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    view->setFixedSize(400, 300);
    Flush();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    ASSERT_EQ(doc->m_state.zoom, 4);
    const auto expectWhole = [&](const char* step) {
        QApplication::processEvents();
        const QImage bitmap = *view->Bitmap();
        const QImage screen = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(bitmap.size(), QSize(300, 200)) << step;  // the image at step 1: it fits the window
        const QPoint marker = view->m_marker;
        int compared = 0;
        for (int y = 0; y < bitmap.height(); y += 7)
            for (int x = 0; x < bitmap.width(); x += 7) {
                if (std::abs(x - marker.x()) < 16 && std::abs(y - marker.y()) < 16) continue;
                ASSERT_EQ(screen.pixel(x, y), bitmap.pixel(x, y)) << step << " at " << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 1000) << step;
    };
    ASSERT_TRUE(Frame().Commands().Execute(ID_FIT_TO_WINDOW));
    EXPECT_EQ(doc->m_state.zoom, 1);
    expectWhole("fit");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    view->OnZoomNormal();  // the context menu's Zoom > 1:1
    expectWhole("1:1");
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(Tools, CopyOfAZoomedViewIsTheWholeDisplay) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    ASSERT_EQ(doc->m_state.zoom, 2);
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(Frame().Commands().Execute(ID_EDIT_COPY));
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(100, 66));
    EXPECT_EQ(copied.convertToFormat(QImage::Format_RGB32), *view->Bitmap());
}

TEST_F(Tools, CropTakesTheTrackerAtZoomTwoWithItsOrigin) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    view->m_zoomCentre = QPoint(40, 30);
    ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));
    // Half of 100 / 2 is 25, half of 66 / 2 is 16.
    ASSERT_EQ(view->m_zoomRect.topLeft(), QPoint(15, 14));
    ASSERT_TRUE(Frame().Commands().Execute(ID_USE_TRACKER));
    ASSERT_EQ(doc->m_bTracker, 1);
    view->m_aoiRect = QRect(10, 20, 100, 50);  // (10, 20)-(110, 70)

    // Left 3 x 10 / 2 + 3 x 15, top 3 x 20 / 2 + 3 x 14, right 100 x 3 / 2 + left,
    // bottom 50 x 3 / 2 + top. Cancel crops nothing.
    CropAnswering(false);
    EXPECT_EQ(shown, (std::vector<int>{60, 72, 210, 147}));
    EXPECT_EQ(doc->m_productRect, (platform::CRect{60, 72, 210, 147}));
    EXPECT_EQ(doc->m_bAoiMode, 0);
    EXPECT_TRUE(ui.dialogs.empty());

    shown.clear();
    const std::string out = dir.file("crop.tif");
    ui.answerDialogs({out});
    CropAnswering(true);
    EXPECT_EQ(doc->m_bAoiMode, 0);
    const std::optional<fixture::Image> image = fixture::readImage(out);
    ASSERT_TRUE(image) << ui.lastText();
    EXPECT_EQ(image->cols, 150u);
    EXPECT_EQ(image->rows, 75u);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(image->at(b, 4, 9), Sample(b, 76, 69));
}

// The Subset dialog's crop written onto the open file (the name the save dialog
// proposes): the window shows the crop, and clicks read the file as it now is.
TEST_F(Tools, CropOntoTheOpenFileShowsTheCrop) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_USE_TRACKER));
    view->m_aoiRect = QRect(10, 20, 40, 30);  // at step 3: columns 30..150, rows 60..150
    const QString blankX = Frame().PaneText(1);
    view->m_bHasFocus = true;
    view->OnMouseMove(0, QPoint(5, 5));
    ASSERT_NE(Frame().PaneText(1), blankX);
    ui.answerDialogs({path});
    CropAnswering(true);
    EXPECT_EQ(shown, (std::vector<int>{30, 60, 150, 150}));
    EXPECT_EQ(ui.dialogs.back().initialName, path);
    const std::optional<fixture::Image> image = fixture::readImage(path);
    ASSERT_TRUE(image) << ui.lastText();
    ASSERT_EQ(image->cols, 120u);
    EXPECT_EQ(doc->m_display.cols, 120u);
    EXPECT_EQ(doc->m_display.rows, 90u);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    // The picture is the crop's: its first pixel is source pixel (30, 60).
    const int step = doc->m_display.stepX;
    EXPECT_EQ(qGreen(view->Bitmap()->pixel(1, 1)), int(Sample(1, 60 + step, 30 + step)));
    EXPECT_EQ(app->Documents().size(), 1u);
    // The read-outs of the replaced picture are gone.
    EXPECT_EQ(Frame().PaneText(1), blankX);
}

// The overview prints its whole display: Ctrl+P, the menu's Print and Print Preview
// are its own commands, and the printed page holds the picture scaled to the printer.
TEST_F(Tools, PrintsTheWholeDisplayToAPdf) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_ZOOM_IN));  // the print holds the whole bitmap all the same
    view->grab();
    for (int id : {ID_FILE_PRINT, ID_FILE_PRINT_DIRECT, ID_FILE_PRINT_PREVIEW}) {
        EXPECT_TRUE(State(id).enabled) << id;
        EXPECT_EQ(Frame().GetCommandRoute().HandlerOf(id), view) << id;
    }
    QPrinter& printer = app->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(300);
    const std::string pdf = dir.file("overview.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    ASSERT_TRUE(Frame().Commands().Execute(ID_FILE_PRINT_DIRECT));
    ASSERT_GT(std::filesystem::file_size(pdf), 1000u);
    ASSERT_FALSE(view->m_screenDpi.isEmpty());
    const int fx = static_cast<int>(std::ceil(double(view->m_printerDpi.width()) / view->m_screenDpi.width()));
    const int fy = static_cast<int>(std::ceil(double(view->m_printerDpi.height()) / view->m_screenDpi.height()));
    EXPECT_EQ(view->m_printSize, QSize(100 * fx, 66 * fy));

    // The page as a picture: the display's pixels, each a block of printer dots.
    const QString gs = QStandardPaths::findExecutable("gs");
    if (gs.isEmpty()) GTEST_SKIP() << "ghostscript is not installed";
    const std::string png = dir.file("page.png");
    QProcess p;
    p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=png16m", "-r300",
                 QString::fromStdString("-sOutputFile=" + png), QString::fromStdString(pdf)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    // The picture's corner: the first row and column of the page that are not paper.
    QPoint margin(-1, -1);
    for (int y = 0; y < page.height() && margin.y() < 0; ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixelColor(x, y) != QColor(Qt::white)) {
                margin = QPoint(x, y);
                break;
            }
    ASSERT_GE(margin.x(), 0) << "nothing printed";
    // The picture spans the print size, and its colours are the display's (the PDF may
    // compress the picture, so whole rows are compared by their means).
    const auto paper = [&page](int x, int y) { return page.pixelColor(x, y) == QColor(Qt::white); };
    int right = margin.x(), bottom = margin.y();
    while (right < page.width() && !paper(right, margin.y() + 2)) ++right;
    while (bottom < page.height() && !paper(margin.x() + 2, bottom)) ++bottom;
    EXPECT_NEAR(right - margin.x(), 100 * fx, 2);
    EXPECT_NEAR(bottom - margin.y(), 66 * fy, 2);
    for (int row : {5, 30, 63}) {
        double printed[3] = {0, 0, 0}, shown[3] = {0, 0, 0};
        for (int x = 0; x < 100; ++x) {
            const QColor p = page.pixelColor(margin + QPoint(x * fx + fx / 2, row * fy + fy / 2));
            const QColor d = view->Bitmap()->pixelColor(x, row);
            printed[0] += p.red(), printed[1] += p.green(), printed[2] += p.blue();
            shown[0] += d.red(), shown[1] += d.green(), shown[2] += d.blue();
        }
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(printed[c] / 100, shown[c] / 100, 4) << "row " << row << " channel " << c;
    }
}

TEST(OverviewCropRectangle, FromTheTracker) {
    using sky::display::CropRectangle;
    using sky::display::IntRect;
    struct Case {
        const char* what;
        IntRect aoi;
        sky::display::ViewMapping mapping;
        IntRect want;
    };
    const Case cases[] = {
        {"steps 3, zoom 1", {10, 20, 110, 70}, {1, {0, 0}, 3, 3}, {30, 60, 330, 210}},
        {"steps 3, zoom 2, origin (15, 14)", {10, 20, 110, 70}, {2, {15, 14}, 3, 3}, {60, 72, 210, 147}},
        {"held inside the image", {-10, 20, 600, 70}, {1, {0, 0}, 2, 2}, {0, 40, 1000, 140}},
    };
    for (const Case& c : cases) EXPECT_EQ(CropRectangle(c.aoi, c.mapping, 1000, 600), c.want) << c.what;
    EXPECT_EQ(CropRectangle({10, 10, 50, 50}, {1, {0, 0}, 4, 4}, 100, 100), (IntRect{40, 40, 100, 100}));
}

TEST_F(Tools, CropOfAnMrzClearsTheRequest) {
    Start();
    const std::string mrz = dir.file("scene.mrz");
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = 4;
    info->m_cols = 4;
    info->m_bands = 3;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    sky::testing::writeFile(mrz, std::string(header.data(), header.size()) + std::string(48, '\x05'));
    doc = app->OpenDocumentFile(mrz);
    Flush();
    ASSERT_NE(doc, nullptr);
    doc->m_bTracker = 1;
    doc->m_bAoiMode = 1;
    CropAnswering(true);
    EXPECT_EQ(doc->m_bAoiMode, 0);
    EXPECT_TRUE(shown.empty());
    // Change Bands leaves an ".mrz" alone in the overview.
    doc->m_pLoadTool->hide();
    ASSERT_TRUE(Frame().Commands().Execute(ID_CHANGE_BANDS));
    EXPECT_FALSE(doc->m_pLoadTool->isVisible());
}

// A Crop that cannot act says why, in the overview and in a full-resolution window:
// there is no area of interest (the tracker is off), or the format is not cropped.
// No Subset dialog, no file dialog, nothing written.
TEST_F(Tools, CropThatCannotActSaysWhy) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(doc->m_bTracker, 0);
    const std::string noArea = "There is no area of interest to crop.";
    const std::string useTracker = "Press the \"use tracker\" button, draw the area over the image, then Crop.";
    const std::string mrz = dir.file("scene.mrz");
    shelltest::WriteSmallPicture(mrz);
    struct Case {
        const char* name;
        std::function<void()> activate;
        std::string text, detail;
    } cases[] = {
        {"overview without an area of interest", [&] { AfxGetMainWnd()->ActivateFrame(AfxGetMainWnd()->FramesOf(doc).front()); },
         noArea, useTracker},
        {"full-resolution window without an area of interest",
         [&] {
             AfxGetMainWnd()->ActivateFrame(AfxGetMainWnd()->FramesOf(doc).front());
             ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
             Flush();
             ASSERT_NE(dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView()), nullptr);
         },
         noArea, useTracker},
        {"an .mrz image",
         [&] {
             ASSERT_NE(app->OpenDocumentFile(mrz), nullptr);
             Flush();
         },
         "Crop not supported for this format", mrz + ": only GeoTIFF and product imagery are cropped."},
    };
    for (const Case& c : cases) {
        c.activate();
        ui.messages.clear();
        const std::size_t dialogs = ui.dialogs.size();
        ASSERT_TRUE(Frame().Commands().Execute(ID_CROP)) << c.name;
        Flush();
        EXPECT_EQ(ui.texts(), std::vector<std::string>{c.text}) << c.name;
        if (!ui.messages.empty()) EXPECT_EQ(ui.messages.back().detail, c.detail) << c.name;
        EXPECT_EQ(ui.dialogs.size(), dialogs) << c.name;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.name;
    }
    EXPECT_EQ(doc->m_bAoiMode, 0);
}

TEST_F(Tools, HeaderDumpBandsModesAndStatistics) {
    CSkyloomView* view = OpenFitted();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Frame().Commands().Execute(ID_HEADER_DUMP));
    ASSERT_TRUE(view->m_pInfoDialog->isVisible());
    std::string header = doc->m_strHeaderText;
    ASSERT_NE(header.find("No of Cols = 300"), std::string::npos);
    std::erase(header, '\r');
    EXPECT_EQ(view->m_pInfoDialog->Text(), header);

    // Change Bands reads the GeoTIFF's header again and shows the Load Tool.
    doc->m_pLoadTool->hide();
    ASSERT_TRUE(Frame().Commands().Execute(ID_CHANGE_BANDS));
    EXPECT_TRUE(doc->m_pLoadTool->isVisible());

    // Cursor Color: Cancel keeps the colour, OK takes the chosen one.
    ui.answerColors({std::nullopt, platform::COLORREF(0x00FF00)});
    ASSERT_TRUE(Frame().Commands().Execute(ID_CURSOR_COLOR));
    EXPECT_EQ(doc->m_state.markerColor, 255u);
    ASSERT_TRUE(Frame().Commands().Execute(ID_CURSOR_COLOR));
    EXPECT_EQ(doc->m_state.markerColor, 0x00FF00u);
    ASSERT_EQ(ui.colorRequests.size(), 2u);
    EXPECT_EQ(ui.colorRequests[0].initial, 0u);

    ASSERT_TRUE(Frame().Commands().Execute(ID_GEOCODED_COORDS));
    EXPECT_EQ(doc->m_coordMode, COORDS_GEOCODED);
    EXPECT_EQ(State(ID_GEOCODED_COORDS).check, 1);
    ASSERT_TRUE(Frame().Commands().Execute(ID_IMAGE_COORDS));
    EXPECT_EQ(doc->m_coordMode, COORDS_IMAGE);

    const std::string marker = dir.file("pixtally.ran");
    const std::string program = dir.file("pixtally");
    std::ofstream(program) << "#!/bin/sh\necho \"$1\" > '" << marker << "'\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(Frame().Commands().Execute(ID_RUN_STATISTICS));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(marker), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(sky::testing::readFile(marker)),
                              QString::fromStdString(path + "\n"), 10000);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

}  // namespace
