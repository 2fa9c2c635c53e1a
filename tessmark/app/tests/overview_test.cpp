// The overview window and the image view's new commands through the real program:
// the window that opens with each image, picking at zoom, the right-click zoom centre,
// the arrow keys, hints 103 and 105, Mount Lut, Save As into ".mrz", and mosaic
// vertices drawn in ADD mode up to the preview.
#include "tessmark/app/ImgOverview.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/ViewChildFrm.h"
#include "tessmark/app/tests/TessmarkFixture.h"
#include "tessmark/gui/MosaicDlg.h"

#include "platform/gui/Desktop.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

using namespace tmtest;

class Overview : public TessmarkTest {
protected:
    static CImgOverview* OverviewOf(CTessmarkDoc* doc) {
        for (platform::CView* v : doc->views())
            if (auto* o = dynamic_cast<CImgOverview*>(v)) return o;
        return nullptr;
    }
};

TEST_F(Overview, OpensWithEachImageAndShowsTheOverview) {
    CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 40, 50));
    ASSERT_NE(doc, nullptr);
    CImgOverview* overview = OverviewOf(doc);
    ASSERT_NE(overview, nullptr);
    // The image window stays active.
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), FrameOf(doc));
    tessmark::IImageFile* image = doc->Image();
    ASSERT_EQ(overview->Bitmap().width(), image->m_overviewCols);
    const auto rgb = image->OverviewPixel(3, 4);
    EXPECT_EQ(qRed(overview->Bitmap().pixel(4, 3)), rgb[0]);
    EXPECT_EQ(qBlue(overview->Bitmap().pixel(4, 3)), rgb[2]);
    // Hint 1040 passes the overview through the tables.
    for (int v = 0; v < 256; ++v) State().lutRed[std::size_t(v)] = std::uint8_t(255 - v);
    doc->UpdateAllViews(nullptr, tessmark::HINT_LUT_CHANGED);
    EXPECT_EQ(qRed(overview->Bitmap().pixel(4, 3)), 255 - rgb[0]);
    // Closing the document closes its overview too.
    app->CloseDocument(doc);
    for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList()) EXPECT_EQ(dynamic_cast<CViewChildFrm*>(w), nullptr);
}

TEST_F(Overview, NoWindowCoversAnother) {
    Frame().resize(1400, 1000);
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 400, 500));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 400, 500));
    ASSERT_TRUE(unc && master);
    Flush();
    const auto windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 4);
    for (QMdiSubWindow* a : windows)
        for (QMdiSubWindow* b : windows)
            if (a != b)
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->windowTitle().toStdString() << " / " << b->windowTitle().toStdString();
}

// On a 1024 x 768 screen every window, the overview under the image window too,
// lies inside the work area without Window > Tile.
TEST_F(Overview, EveryWindowFitsTheWorkAreaOfASmallScreen) {
    // The small screen itself: what keeps windows on the screen must not shrink the
    // frame to the test platform's own screen while the windows are placed.
    platform::overrideAvailableArea(QRect(0, 0, 1024, 768));
    struct Restore {
        ~Restore() { platform::overrideAvailableArea({}); }
    } restore;
    Frame().resize(1024, 730);
    Flush();  // the work area takes its new size before the windows are placed in it
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 400, 500));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 400, 500));
    ASSERT_TRUE(unc && master);
    Flush();
    const QRect room = Frame().MdiArea()->viewport()->rect();
    const auto windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 4);
    for (QMdiSubWindow* w : windows) {
        const QRect g = w->geometry();
        EXPECT_TRUE(room.contains(g)) << w->windowTitle().toStdString() << " at " << g.x() << "," << g.y() << " "
                                      << g.width() << " x " << g.height() << " in " << room.width() << " x "
                                      << room.height();
        EXPECT_GT(w->height(), 60) << w->windowTitle().toStdString();
    }
}

// "GCP Information" opens clear of the image windows and overviews of both images:
// beside them where the screen has the room (1280 x 1024), else where it covers the
// least of them (1024 x 768: less than over the middle of the screen), always on the
// screen.
TEST_F(Overview, GcpInformationOpensClearOfTheImageWindows) {
    for (const QRect screen : {QRect(0, 0, 1280, 1024), QRect(0, 0, 1024, 768)}) {
        SCOPED_TRACE(screen.width());
        platform::overrideAvailableArea(screen);
        struct Restore {
            ~Restore() { platform::overrideAvailableArea({}); }
        } restore;
        Frame().showNormal();
        Frame().setGeometry(screen.adjusted(0, 30, 0, 0));
        Flush();
        CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 352, 349));
        CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 352, 349));
        ASSERT_TRUE(unc && master);
        Flush();
        const std::vector<QRect> windows = app->WindowsOf({CTessmarkDoc::kCorrected, CTessmarkDoc::kUncorrected});
        ASSERT_EQ(windows.size(), 4u);
        Run(ID_GCP_COLLECTION);
        Flush();
        CPointInfoDlg& dlg = app->PointInfoDlg();
        ASSERT_TRUE(dlg.IsShown());
        const QRect placed = platform::frameRect(&dlg);
        EXPECT_TRUE(screen.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << " x "
                                             << placed.height();
        const auto covered = [&windows](const QRect& r) {
            qint64 sum = 0;
            for (const QRect& w : windows) sum += qint64(r.intersected(w).width()) * r.intersected(w).height();
            return sum;
        };
        QRect centred = placed;
        centred.moveCenter(screen.center());
        if (screen.width() >= 1280) EXPECT_EQ(covered(placed), 0);
        else EXPECT_LT(covered(placed), covered(centred));
        // The next screen starts the program afresh.
        TearDown();
        SetUp();
    }
}

TEST_F(Overview, PicksAtZoomRightClickArrowsAndHints) {
    CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 40, 50));
    ASSERT_NE(doc, nullptr);
    CImgOverview* overview = OverviewOf(doc);
    tessmark::IImageFile* image = doc->Image();
    overview->m_zoom.centre = {10, 390};
    overview->OnZoom(2);
    EXPECT_EQ(overview->m_zoom.centre, (platform::CPoint{100, 300}));
    EXPECT_EQ(image->m_overviewOffset, (platform::CRect{0, 200, 200, 400}));
    image->m_overviewOffset = overview->m_zoom.offset = {4, 2, 204, 202};
    overview->OnLButtonDown({20, 10});
    overview->OnLButtonUp();
    EXPECT_EQ(image->m_overviewCentre,
              (platform::CPoint{20 / 2 + 4 + image->m_overviewRect.left, 10 / 2 + 2 + image->m_overviewRect.top}));
    EXPECT_TRUE(State().referencePicked);
    // Right click: the zoom centre goes to the last pick, wherever the click was.
    overview->OnRButtonDown();
    EXPECT_EQ(overview->m_zoom.centre, (platform::CPoint{image->m_overviewCentre.x - image->m_overviewRect.left,
                                                         image->m_overviewCentre.y - image->m_overviewRect.top}));
    // Hint 105 only repaints; 103 returns to zoom 1.
    doc->UpdateAllViews(nullptr, tessmark::HINT_REPAINT);
    EXPECT_EQ(overview->m_zoom.zoom, 2);
    doc->UpdateAllViews(nullptr, tessmark::HINT_REBUILD);
    EXPECT_EQ(overview->m_zoom.zoom, 1);
    EXPECT_EQ(image->m_overviewOffset, platform::CRect{});
    // At the overview's edge an arrow key leaves the pick where it is.
    overview->OnLButtonDown({0, 5});
    overview->OnLButtonUp();
    const platform::CPoint edge = image->m_overviewCentre;
    overview->OnKeyDown(Qt::Key_Left);
    EXPECT_EQ(image->m_overviewCentre, edge);
    overview->OnKeyDown(Qt::Key_Down);
    EXPECT_EQ(image->m_overviewCentre, (platform::CPoint{edge.x, edge.y + 1}));
}

// Arrow keys in the full-resolution window move the point picked with its cross, in
// the master's window and the uncorrected one: the fields, the status bar, both
// windows' crosses and the GCP accepted all hold the point the cross shows.
TEST_F(Overview, ArrowKeysPickThePointTheCrossShows) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 200, 200));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 200, 200));
    ASSERT_TRUE(unc && master);
    Run(ID_GCP_COLLECTION);
    CPointInfoDlg& dlg = app->PointInfoDlg();
    ASSERT_TRUE(dlg.IsShown());
    const struct {
        CTessmarkDoc* doc;
        QPoint click;
        const char* status;
    } cases[] = {
        {master, {40, 50}, "Corrected image -> Row -> %1, Col -> %2"},
        {unc, {100, 99}, "Uncorrected image -> Row -> %1, Col -> %2"},
    };
    platform::CPoint picked[2];
    for (int i = 0; i < 2; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.status);
        CImgOverview* overview = OverviewOf(c.doc);
        ASSERT_NE(overview, nullptr);
        const tessmark::IImageFile* image = c.doc->Image();
        overview->OnLButtonDown(c.click);
        overview->OnLButtonUp();
        const platform::CPoint clicked = image->m_overviewCentre;
        for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down}) QTest::keyClick(overview, key);
        const platform::CPoint moved{clicked.x + 3, clicked.y + 1};
        picked[i] = moved;
        EXPECT_EQ(image->m_overviewCentre, moved);
        EXPECT_EQ(overview->Marker(), QPoint(c.click.x() + 3, c.click.y() + 1));
        EXPECT_EQ(ViewOf(c.doc)->Marker(), QPoint(moved.x / image->m_colStep, moved.y / image->m_rowStep));
        EXPECT_EQ(Frame().PaneText(1), QString(c.status).arg(moved.y).arg(moved.x));
        if (c.doc == unc) {
            EXPECT_EQ(State().currentGcp->m_uncorrected, moved);
            EXPECT_EQ(dlg.Edit(CPointInfoDlg::IDC_UNCORR_L)->text(), QString::number(moved.y));
            EXPECT_EQ(dlg.Edit(CPointInfoDlg::IDC_UNCORR_P)->text(), QString::number(moved.x));
        } else {
            EXPECT_EQ(State().currentGcp->m_reference, moved);
            // 30 m pixels from (500000, 4000000).
            EXPECT_EQ(dlg.Edit(CPointInfoDlg::IDC_GEO_E)->text(), QString::asprintf("%f", 500000.0 + moved.x * 30));
            EXPECT_EQ(dlg.Edit(CPointInfoDlg::IDC_GEO_N)->text(), QString::asprintf("%f", 4000000.0 - moved.y * 30));
        }
    }
    ASSERT_TRUE(Command(ID_ACCEPT_GCP).enabled);
    Run(ID_ACCEPT_GCP);
    ASSERT_EQ(State().gcpList.size(), 1u);
    EXPECT_EQ(State().gcpList.back().m_reference, picked[0]);
    EXPECT_EQ(State().gcpList.back().m_uncorrected, picked[1]);
}

TEST_F(Overview, SaveAsWritesAnMrzOfTheGeoTiff) {
    CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 12, 15));
    ASSERT_NE(doc, nullptr);
    State().askBandMap = [](const tessmark::BandMapRequest&) { return std::vector<std::string>{"", "", ""}; };
    ui.answerDialogs({dir.file("saved")});
    Run(ID_FILE_SAVE_AS);
    const std::string file = sky::testing::readFile(dir.file("saved.mrz"));
    ASSERT_EQ(file.size(), 5000u + 12 * 3 * 15);
    auto info = std::make_unique<CImageInfo>();
    std::string text, error;
    ASSERT_TRUE(ParseMrzHeader(file.data(), 5000, *info, text, error)) << error;
    EXPECT_EQ(info->m_rows, 12);
    EXPECT_EQ(info->m_bands, 3);
}

TEST_F(Overview, MountLutAndMosaicVerticesInTheView) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 50, 50));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
    ASSERT_TRUE(unc && master);
    sky::testing::writeFile(dir.file("a.lut"), "9 8 7\n");
    ui.answerDialogs({dir.file("a.lut")});
    Frame().ActivateFrame(FrameOf(master));
    Run(ID_MOUNT_LUT);
    EXPECT_EQ(master->m_lutMounted, 1);
    EXPECT_EQ(State().lutBlue[200], 7);
    // Mosaic needs more than three GCPs; vertices are clicked with ADD on.
    State().gcpSessionOpen = true;
    State().fitReady = true;
    for (int i = 0; i < 4; ++i) State().gcpList.emplace_back();
    State().inverseCoefX = {0, 1, 0, 0, 0, 0};
    State().inverseCoefY = {0, 0, 1, 0, 0, 0};
    State().forwardCoefX = {0, 1, 0, 0, 0, 0};
    State().forwardCoefY = {0, 0, 1, 0, 0, 0};
    Run(ID_MOSAIC);
    CMosaicDlg& dlg = app->MosaicDlg();
    ASSERT_TRUE(dlg.isVisible());
    dlg.findChild<QPushButton*>("1101")->click();
    for (QPoint p : {QPoint{5, 5}, QPoint{40, 5}, QPoint{20, 40}}) Pick(master, p);
    EXPECT_EQ(State().mosaicLast, 2);
    EXPECT_FALSE(State().referencePicked);
    dlg.findChild<QPushButton*>("1024")->click();
    EXPECT_TRUE(State().mosaicDefined);
    Run(ID_PRE_REGISTRATION);
    EXPECT_TRUE(ui.messages.empty() || ui.lastText() != "! No Mosaic Area Selected !");
}

// Mount Lut from either window: the image window and its overview both show the
// table (each level through it); a table that cannot be read is told with its line
// and leaves both windows as they were.
TEST_F(Overview, MountedTablesShowInBothWindowsAndBrokenOnesAreTold) {
    const std::string master = Tiff("master.tif", 60, 70);
    // Red reversed, green halved, blue stepped: nearly every level changes.
    std::string table;
    for (int v = 0; v < 256; ++v)
        table += std::to_string(255 - v) + ' ' + std::to_string(v / 2) + ' ' + std::to_string((v * 7) % 256) + "\r\n";
    sky::testing::writeFile(dir.file("good.lut"), table);
    sky::testing::writeFile(dir.file("broken.lut"), "abc\n1 2\n");
    const auto through = [](QRgb before) {
        return qRgb(255 - qRed(before), qGreen(before) / 2, (qBlue(before) * 7) % 256);
    };
    for (const bool fromOverview : {false, true}) {
        SCOPED_TRACE(fromOverview ? "from the overview" : "from the image window");
        CTessmarkDoc* doc = OpenAs(ID_OPEN_CORRECTED, master);
        ASSERT_NE(doc, nullptr);
        CTessmarkView* view = ViewOf(doc);
        CImgOverview* overview = OverviewOf(doc);
        ASSERT_TRUE(view && overview);
        const auto mount = [&](const std::string& path) {
            ui.answerDialogs({path});
            if (fromOverview) overview->OnMountLut();
            else Run(ID_MOUNT_LUT);
        };
        const QImage viewBefore = view->Bitmap().copy(), overviewBefore = overview->Bitmap().copy();
        ASSERT_EQ(doc->m_lutMounted, 0);

        mount(dir.file("broken.lut"));
        EXPECT_EQ(ui.lastText(), "Error Loading Lut");
        EXPECT_EQ(ui.messages.back().detail, dir.file("broken.lut") + ", line 1: \"abc\" is not a whole number");
        EXPECT_EQ(doc->m_lutMounted, 0);
        EXPECT_EQ(view->Bitmap(), viewBefore);
        EXPECT_EQ(overview->Bitmap(), overviewBefore);

        ui.messages.clear();
        mount(dir.file("good.lut"));
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(doc->m_lutMounted, 1);
        const int w = doc->Image()->GetViewCols(), h = doc->Image()->GetViewRows();
        const int ow = doc->Image()->m_overviewCols, oh = doc->Image()->m_overviewRows;
        ASSERT_TRUE(w > 0 && h > 0 && ow > 0 && oh > 0);
        int viewWrong = 0, overviewWrong = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) viewWrong += view->Bitmap().pixel(c, r) != through(viewBefore.pixel(c, r));
        for (int r = 0; r < oh; ++r)
            for (int c = 0; c < ow; ++c)
                overviewWrong += overview->Bitmap().pixel(c, r) != through(overviewBefore.pixel(c, r));
        EXPECT_EQ(viewWrong, 0);
        EXPECT_EQ(overviewWrong, 0);

        // A broken table after a good one leaves the good one shown.
        const QImage viewMounted = view->Bitmap().copy(), overviewMounted = overview->Bitmap().copy();
        mount(dir.file("broken.lut"));
        EXPECT_EQ(ui.lastText(), "Error Loading Lut");
        EXPECT_EQ(view->Bitmap(), viewMounted);
        EXPECT_EQ(overview->Bitmap(), overviewMounted);
        app->CloseDocument(doc);
        Flush();
    }
}

// The MOSAIC window opens clear of the master's image window and overview, where the
// corners are clicked; the view's Delete Line, like the window's, removes the line
// chosen in the window.
TEST_F(Overview, MosaicWindowOpensClearAndDeleteLineTakesTheChosenLine) {
    Frame().resize(1200, 900);
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 300, 300));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 300, 300));
    ASSERT_TRUE(unc && master);
    Frame().show();
    Flush();
    State().gcpSessionOpen = true;
    State().fitReady = true;
    for (int i = 0; i < 4; ++i) State().gcpList.emplace_back();
    State().inverseCoefX = {0, 1, 0, 0, 0, 0};
    State().inverseCoefY = {0, 0, 1, 0, 0, 0};
    Frame().ActivateFrame(FrameOf(master));
    Run(ID_MOSAIC);
    CMosaicDlg& dlg = app->MosaicDlg();
    ASSERT_TRUE(dlg.isVisible());
    const QRect window = platform::frameRect(&dlg);
    for (platform::CView* view : master->views()) {
        QWidget* frame = dynamic_cast<QWidget*>(view)->parentWidget();
        while (frame && !qobject_cast<QMdiSubWindow*>(frame)) frame = frame->parentWidget();
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(window.intersects(QRect(frame->mapToGlobal(QPoint(0, 0)), frame->size())))
            << frame->windowTitle().toStdString();
    }

    dlg.findChild<QPushButton*>("1101")->click();
    for (QPoint p : {QPoint{5, 5}, QPoint{40, 5}, QPoint{40, 40}, QPoint{5, 40}}) Pick(master, p);
    ASSERT_EQ(State().mosaicLast, 3);
    const platform::CPoint third = State().mosaicMasterPts[2];
    dlg.m_list->setCurrentRow(1);
    Frame().ActivateFrame(FrameOf(master));
    Run(ID_DELETE_LINE);
    EXPECT_EQ(State().mosaicLast, 2);
    EXPECT_EQ(State().mosaicMasterPts[1], third);
    EXPECT_EQ(dlg.m_list->count(), 3);
    // Without a chosen line it is the last one.
    Run(ID_DELETE_LINE);
    EXPECT_EQ(State().mosaicLast, 1);
    EXPECT_EQ(State().mosaicMasterPts[1], third);
}

}  // namespace
