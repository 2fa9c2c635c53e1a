// Rendering through the look-up tables, brightness and contrast, vector layers in the
// bitmap, the band combination, Load Gcp Data, Rectify and Register.
#include "tessmark/app/ImgOverview.h"
#include "tessmark/app/ViewChildFrm.h"
#include "tessmark/app/tests/TessmarkFixture.h"

#include "platform/gui/GridControl.h"
#include "raster/core/TiffStriles.h"
#include "raster/gui/ProgDlg.h"
#include "tessmark/gui/Lut.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorProps.h"
#include "skyloom/vector/tests/ShapeFixture.h"
#include "tessmark/core/GcpData.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tmtest;

namespace {

class ViewCommands : public TessmarkTest {
protected:
    // Master and uncorrected image, shifted by (5, 3), with three GCPs accepted.
    void CollectThree(CTessmarkDoc* master, CTessmarkDoc* unc) {
        for (QPoint p : {QPoint(5, 5), QPoint(40, 8), QPoint(10, 35)}) {
            Pick(master, p);
            Pick(unc, p + QPoint(5, 3));
            Run(ID_ACCEPT_GCP);
        }
        ASSERT_TRUE(State().fitReady);
    }
    std::string Mrz(const std::string& name, int rows, int cols, const fixture::SampleFn& value = fixture::Ramp) {
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, fixture::MrzHeader(rows, cols, 3, 1, 8) + fixture::BilRaster(rows, cols, 3, 1, value));
        return path;
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(ViewCommands, TwoByTwoThroughLutBrightnessAndContrast) {
    // Red 10, 100, 200, 250; green and blue 0.
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Pct("small.pct", 2, 2, [](int b, int l, int c) {
                                   const unsigned red[4] = {10, 100, 200, 250};
                                   return b == 0 ? red[l * 2 + c] : 0u;
                               }));
    ASSERT_NE(doc, nullptr);
    CTessmarkView* view = ViewOf(doc);
    for (int v = 0; v < 256; ++v) State().lutRed[std::size_t(v)] = static_cast<std::uint8_t>(255 - v);
    struct Case {
        bool lut;
        float brightness, contrast;
        int expected[4];
    } cases[] = {
        {false, 0, 1.0f, {10, 100, 200, 250}},
        {false, 10, 1.0f, {20, 110, 210, 255}},
        {false, 0, 1.5f, {15, 150, 255, 255}},
        {false, -20, 1.0f, {0, 80, 180, 230}},
        {true, 10, 1.5f, {255, 242, 92, 17}},  // the table first: 245, 155, 55, 5
    };
    for (const Case& c : cases) {
        doc->m_lutMounted = c.lut ? 1 : 0;
        view->m_brightness = c.brightness;
        view->m_contrast = c.contrast;
        view->BuildDisplay();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(qRed(view->Bitmap().pixel(i % 2, i / 2)), c.expected[i]) << i;
    }
    // The brightness and contrast window's slider values.
    view->OnBrightContrast(137, 150);
    EXPECT_EQ(view->m_brightness, 10.0f);
    EXPECT_EQ(view->m_contrast, 1.5f);
    // With steps of 1 the view does not scroll.
    EXPECT_EQ(view->GetTotalSize(), QSize(0, 0));
}

TEST_F(ViewCommands, LoadVectorsDrawsTheLayersIntoTheBitmap) {
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Tiff("scene.tif", 50, 50, 1));
    ASSERT_NE(doc, nullptr);
    CTessmarkView* view = ViewOf(doc);
    const QImage before = view->Bitmap().copy();
    Run(ID_LOAD_VECTORS);
    ASSERT_TRUE(doc->VectorProps().HasWindow());
    EXPECT_TRUE(doc->VectorProps().isVisible());
    EXPECT_EQ(doc->VectorProps().m_pLayers, &doc->Layers());
    shapefix::ShpWriter w(5);
    const double x0 = 500300, y0 = 3999100, x1 = 500900, y1 = 3999700;
    w.MultiPart(5, {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}});
    ASSERT_TRUE(doc->Layers().AddLayer(shapefix::WriteLayer(dir.file("square"), w)));
    // The window's redraw request (0x44E) reaches the view.
    doc->VectorProps().Variant().sendToFirstView(doc, tessmark::WM_VECTOR_PROPS_CHANGED, 1, 0);
    EXPECT_NE(view->Bitmap(), before);
    app->CloseDocument(doc);
    Flush();
    EXPECT_TRUE(app->Documents().empty());
}

TEST_F(ViewCommands, BandCombination) {
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Tiff("three.tif", 20, 20, 3));
    ASSERT_NE(doc, nullptr);
    doc->m_lutMounted = 1;
    const QImage before = ViewOf(doc)->Bitmap().copy();
    bandAnswers = {{3, 2, 1}};
    Run(ID_CHOOSE_BANDS);
    EXPECT_EQ(doc->Image()->m_redBand, 3);
    EXPECT_EQ(doc->Image()->m_blueBand, 1);
    EXPECT_EQ(doc->m_lutMounted, 0);
    EXPECT_NE(ViewOf(doc)->Bitmap(), before);
    EXPECT_EQ(bandRequests.back().red, 1);
    EXPECT_EQ(bandRequests.back().blue, 3);
    // A band the image lacks is refused; Cancel keeps the choice.
    bandAnswers = {{4, 1, 1}};
    app->m_askBands = [this, calls = 0](const BandsRequest&) mutable -> std::optional<BandsAnswer> {
        if (calls++ == 0) return BandsAnswer{4, 1, 1};
        return std::nullopt;
    };
    Run(ID_CHOOSE_BANDS);
    EXPECT_EQ(ui.lastText(), "Band 4 is not in this image: it has 3 bands.");
    EXPECT_EQ(doc->Image()->m_redBand, 3);
}

TEST_F(ViewCommands, LoadGcpDataContinuesTheIds) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 50, 50));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
    ASSERT_TRUE(unc && master);
    std::vector<tessmark::CGcpData> saved(3);
    const int ids[] = {4, 7, 9};
    const QPoint points[] = {{5, 5}, {40, 8}, {10, 35}};
    for (int i = 0; i < 3; ++i) {
        saved[i].m_id = ids[i];
        saved[i].m_reference = {points[i].x(), points[i].y()};
        saved[i].m_uncorrected = {points[i].x() + 5, points[i].y() + 3};
    }
    const std::string path = dir.file("set.gcp");
    sky::testing::writeFile(path, tessmark::EncodeGcpArchive(saved));
    // Before the GCP window was shown nothing is asked.
    Run(ID_LOAD_GCP_DATA);
    EXPECT_TRUE(ui.dialogs.size() == 2u && State().gcpList.empty());
    Run(ID_GCP_COLLECTION);
    ui.answerDialogs({path});
    Run(ID_LOAD_GCP_DATA);
    ASSERT_EQ(State().gcpList.size(), 3u);
    EXPECT_TRUE(State().fitReady);
    EXPECT_EQ(app->PointInfoDlg().Grid().rows(), 4);
    EXPECT_EQ(app->PointInfoDlg().Edit(CPointInfoDlg::IDC_GCP_ID)->text(), "10");
    // IDs of several digits show whole in their column.
    const QTableWidget* table = app->PointInfoDlg().Grid().table();
    EXPECT_GT(table->columnWidth(0), table->fontMetrics().horizontalAdvance("999") + 6);
    EXPECT_FALSE(app->PointInfoDlg().Edit(CPointInfoDlg::IDC_RMS)->text().isEmpty());
    Pick(master, {20, 20});
    Pick(unc, {25, 23});
    Run(ID_ACCEPT_GCP);
    EXPECT_EQ(State().gcpList.back().m_id, 10);
    EXPECT_EQ(State().nextGcpId, 11);
}

TEST_F(ViewCommands, RectifyWritesTheOutput) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 50, 50));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
    ASSERT_TRUE(unc && master);
    Run(ID_RECTIFY);
    EXPECT_EQ(ui.lastText(), tessmark::msg::kGcpsNotCollected);
    CollectThree(master, unc);
    const std::string out = dir.file("out.tif");
    ui.answerDialogs({out});
    Run(ID_RECTIFY);
    ASSERT_TRUE(std::filesystem::exists(out)) << ui.lastText();
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    // The corners map by (-5, -3); the part left of and above the master is cut.
    EXPECT_EQ(image->cols, 45u);
    EXPECT_EQ(image->rows, 47u);
    EXPECT_FALSE(app->IsBusy());
}

// A tile as large as the image is decoded once for the opening with its views and
// once for each later step: a reload at the marker (the opening gave the tile back)
// and a rectification. Strips stream for each view and hold nothing; rectifying
// decodes each once, whole.
TEST_F(ViewCommands, EachStepDecodesATileAsLargeAsTheImageOnce) {
    using Counts = std::pair<std::uint64_t, std::uint64_t>;  // tiles, scanlines
    const struct {
        const char* name;
        bool tiled;
        std::uint16_t planar;
        Counts opening, reload, rectifying;
    } cases[] = {
        {"one deflate tile as large as the image", true, PLANARCONFIG_CONTIG, {1, 0}, {1, 0}, {1, 0}},
        {"bands apart, one deflate tile each", true, PLANARCONFIG_SEPARATE, {3, 0}, {3, 0}, {3, 0}},
        {"bands apart, one deflate strip each", false, PLANARCONFIG_SEPARATE, {0, 3 * 2 * 50}, {0, 3 * 50},
         {3, 0}},
    };
    const auto counts = [] { return Counts{raster::BlocksDecoded(), raster::ScanlinesDecoded()}; };
    const auto since = [&](Counts from) { return Counts{counts().first - from.first, counts().second - from.second}; };
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
    ASSERT_TRUE(master);
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::TiffRecipe recipe;
        recipe.rows = recipe.cols = 50;
        recipe.bands = 3;
        recipe.compression = COMPRESSION_ADOBE_DEFLATE;
        recipe.planar = c.planar;
        recipe.tiled = c.tiled;
        recipe.tileWidth = recipe.tileLength = 64;
        recipe.rowsPerStrip = 50;
        const std::string path = dir.file("unc" + std::to_string(n++) + ".tif");
        ASSERT_TRUE(fixture::writeTiff(path, recipe));
        Counts from = counts();
        CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, path);
        ASSERT_TRUE(unc);
        EXPECT_EQ(since(from), c.opening) << "opening";
        Pick(unc, QPoint(20, 20));
        from = counts();
        unc->UpdateAllViews(nullptr, tessmark::HINT_RELOAD_AT_MARKER);
        Flush();
        EXPECT_EQ(since(from), c.reload) << "reload at the marker";
        CollectThree(master, unc);
        const std::string out = dir.file("out" + std::to_string(n) + ".tif");
        ui.answerDialogs({out});
        from = counts();
        Run(ID_RECTIFY);
        ASSERT_TRUE(std::filesystem::exists(out)) << ui.lastText();
        EXPECT_EQ(since(from), c.rectifying) << "rectifying";
        ui.answerMessages({platform::IDNO});  // the GCPs go with the image
        FrameOf(unc)->close();
        Flush();
        ASSERT_EQ(DocOf(path), nullptr);
    }
}

// GCPs are picked in the lower, full-resolution window: Ctrl+Shift+T and Ctrl+Shift+R
// work from there as from the image window.
TEST_F(ViewCommands, RectifyAndRegisterFromTheLowerWindow) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Mrz("unc.mrz", 50, 50, [](int, int, int) { return 200u; }));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Mrz("master.mrz", 50, 50, [](int, int, int) { return 20u; }));
    ASSERT_TRUE(unc && master);
    CollectThree(master, unc);
    const auto activateLower = [this](CTessmarkDoc* doc) {
        for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
            if (auto* o = dynamic_cast<CViewChildFrm*>(w); o && o->GetActiveDocument() == doc)
                Frame().MdiArea()->setActiveSubWindow(o);
        Flush();
        ASSERT_TRUE(dynamic_cast<CViewChildFrm*>(Frame().MdiArea()->currentSubWindow()));
    };
    activateLower(unc);
    const std::string out = dir.file("out.mrz");
    ui.answerDialogs({out});
    EXPECT_TRUE(Run(ID_RECTIFY));
    EXPECT_TRUE(std::filesystem::exists(out)) << ui.lastText();

    activateLower(master);
    State().askBandMap = [](const tessmark::BandMapRequest& r) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
    };
    const std::string before = Bytes(master->GetPathName());
    EXPECT_TRUE(Run(ID_REGISTER));
    EXPECT_NE(Bytes(master->GetPathName()), before) << ui.lastText();
    EXPECT_FALSE(app->IsBusy());
}

TEST_F(ViewCommands, RegisterBurnsIntoTheMasterAndRebuildsIt) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Mrz("unc.mrz", 50, 50, [](int, int, int) { return 200u; }));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Mrz("master.mrz", 50, 50, [](int, int, int) { return 20u; }));
    ASSERT_TRUE(unc && master);
    CollectThree(master, unc);
    State().askBandMap = [](const tessmark::BandMapRequest& r) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
    };
    const std::string before = Bytes(master->GetPathName());
    const QRgb shownBefore = ViewOf(master)->Bitmap().pixel(20, 20);
    Run(ID_REGISTER);
    EXPECT_NE(Bytes(master->GetPathName()), before) << ui.lastText();
    EXPECT_NE(ViewOf(master)->Bitmap().pixel(20, 20), shownBefore);
}

}  // namespace

namespace {

// With the real progress window: every road that stores an image ends with no
// "Loading Image..." window left and the main window usable.
// A sampled image's overview is read while the loading window runs the pending
// events; a paint of the new overview among them draws and reads nothing again.
TEST_F(ViewCommands, APaintDuringTheOverviewsReadReadsNothingAgain) {
    installProgressDialogs();
    State().mainViewWidth = 100;
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Pct("master.pct", 300, 400));
    ASSERT_NE(master, nullptr);
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Pct("unc.pct", 300, 400));
    ASSERT_NE(unc, nullptr);
    Flush();
    for (CTessmarkDoc* doc : {master, unc}) {
        ASSERT_NE(doc->Image()->m_colStep, 1);
        EXPECT_EQ(doc->Image()->m_firstOverview, 0);
        EXPECT_FALSE(doc->Image()->m_progress.Exists());
        for (platform::CView* view : doc->views())
            if (auto* overview = dynamic_cast<CImgOverview*>(view)) {
                overview->Invalidate();
                EXPECT_FALSE(overview->Bitmap().isNull());
            }
    }
    Flush();
    EXPECT_TRUE(Frame().isEnabled());
}

TEST_F(ViewCommands, NoLoadingWindowOutlivesItsOperation) {
    installProgressDialogs();
    auto loadingWindows = [] {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->isVisible() && w->windowTitle().startsWith("Loading Image") ? 1 : 0;
        return shown;
    };
    const std::string z9 = dir.file("scene.z9");
    sky::testing::writeFile(z9, fixture::SizeHeader(30, 30) + fixture::BilRaster(30, 30, 8, 2, fixture::Ramp));
    const std::string images[] = {Mrz("scene.mrz", 30, 30), z9, Pct("scene.pct", 30, 30), Tiff("scene.tif", 30, 30)};
    // Another image is open, and its window is the active one when the next opens.
    CTessmarkDoc* first = OpenAs(ID_FILE_OPEN, Pct("first.pct", 20, 20));
    ASSERT_NE(first, nullptr);
    Flush();
    for (const std::string& path : images) {
        SCOPED_TRACE(path);
        Frame().ActivateFrame(FrameOf(first));
        CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, path);
        ASSERT_NE(doc, nullptr);
        Flush();
        EXPECT_TRUE(Frame().isEnabled());
        EXPECT_EQ(loadingWindows(), 0);
        // The overview window opened on the new image, not on the one active before.
        int overviews = 0;
        for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
            if (auto* o = dynamic_cast<CViewChildFrm*>(w); o && o->isVisible()) overviews += o->GetActiveDocument() == doc;
        EXPECT_EQ(overviews, 1);
        Frame().ActivateFrame(FrameOf(doc));
        // ".pct" shows fixed bands: the band combination is not offered.
        EXPECT_EQ(Command(ID_CHOOSE_BANDS).enabled, path.find(".pct") == std::string::npos);
        Run(ID_CHOOSE_BANDS);
        Flush();
        EXPECT_TRUE(Frame().isEnabled());
        EXPECT_EQ(loadingWindows(), 0);
        app->CloseDocument(doc);
        Flush();
    }
    // Register into a ".mrz" master, and Register with no master open.
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Mrz("unc.mrz", 50, 50));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Mrz("master.mrz", 50, 50));
    ASSERT_TRUE(unc && master);
    CollectThree(master, unc);
    State().askBandMap = [](const tessmark::BandMapRequest& r) {
        return std::optional<std::vector<std::string>>(std::vector<std::string>(r.labels.size()));
    };
    Run(ID_REGISTER);
    Flush();
    EXPECT_TRUE(Frame().isEnabled());
    EXPECT_EQ(loadingWindows(), 0);
    State().correctedOpen = false;
    master->m_role = CTessmarkDoc::kNoRole;
    Frame().ActivateFrame(FrameOf(unc));
    Run(ID_REGISTER);
    Flush();
    EXPECT_TRUE(Frame().isEnabled());
    EXPECT_EQ(loadingWindows(), 0);
    platform::setProgressFactory(nullptr);
}

// The GCP session belongs to the master and the uncorrected image: closing an image
// opened for viewing, or an overview window, leaves it standing.
TEST_F(ViewCommands, ClosingAnotherImageKeepsTheGcpSession) {
    CTessmarkDoc* unc = OpenAs(ID_OPEN_UNCORRECTED, Tiff("unc.tif", 50, 50));
    CTessmarkDoc* master = OpenAs(ID_OPEN_CORRECTED, Tiff("master.tif", 50, 50));
    ASSERT_TRUE(unc && master);
    Run(ID_GCP_COLLECTION);
    CollectThree(master, unc);
    for (const std::string& path : {Tiff("view.tif", 20, 20), Pct("view.pct", 20, 20)}) {
        CTessmarkDoc* other = OpenAs(ID_FILE_OPEN, path);
        ASSERT_NE(other, nullptr);
        Flush();
        FrameOf(other)->close();
        Flush();
        EXPECT_EQ(DocOf(path), nullptr);
        EXPECT_TRUE(State().gcpSessionOpen);
        EXPECT_TRUE(State().fitReady);
        EXPECT_EQ(State().gcpList.size(), 3u);
        EXPECT_TRUE(app->PointInfoShown());
    }
    for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList())
        if (dynamic_cast<CViewChildFrm*>(w)) w->close();
    Flush();
    EXPECT_TRUE(State().gcpSessionOpen);
    // The commands of the session still work.
    app->PointInfoDlg().hide();
    Frame().ActivateFrame(FrameOf(master));
    Run(ID_GCP_COLLECTION);
    EXPECT_TRUE(app->PointInfoShown());
    const std::string out = dir.file("out.tif");
    ui.answerDialogs({out});
    Run(ID_RECTIFY);
    EXPECT_TRUE(std::filesystem::exists(out)) << ui.lastText();
    // Closing the uncorrected image ends it.
    app->CloseDocument(unc);
    Flush();
    EXPECT_FALSE(State().gcpSessionOpen);
}

}  // namespace

namespace {

// Create Lut writes "Tessmark.lut" beside the image, not in the program's folder.
TEST_F(ViewCommands, CreateLutWritesBesideTheImage) {
    std::filesystem::create_directories(dir.file("scenes"));
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Pct("scenes/small.pct", 4, 4));
    ASSERT_NE(doc, nullptr);
    WhenModal<CLut>([](CLut& lut) {
        lut.m_slider[0]->setValue(200);
        lut.m_slider[1]->setValue(250);
        lut.findChild<QPushButton*>("1023")->click();
        lut.accept();
    });
    Run(ID_CREATE_LUT);
    EXPECT_TRUE(std::filesystem::exists(dir.file("scenes/Tessmark.lut")));
    EXPECT_EQ(State().lutRed[225], 128);
}

// A stretch keeps its working table in the user's settings folder, as Skyloom does:
// never in the current folder, which may be anyone's, or the program's.
TEST_F(ViewCommands, StretchKeepsItsTableInTheSettingsFolder) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::create_directories(dir.file("work"));
    std::filesystem::current_path(dir.file("work"));
    CTessmarkDoc* doc = OpenAs(ID_FILE_OPEN, Tiff("scene.tif"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->m_lutFileName, dir.file("profile/VANTOREL/temp$lut.sys"));
    Run(ID_STRETCH_LINEAR);
    Flush();
    std::filesystem::current_path(before);
    EXPECT_EQ(Bytes(dir.file("profile/VANTOREL/temp$lut.sys")).substr(0, 6), "0 0 0\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("work/temp$lut.sys")));
}

}  // namespace
