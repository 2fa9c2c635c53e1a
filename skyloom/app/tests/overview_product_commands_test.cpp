// The product commands of the menus as a user runs them in the real program: the
// weather-satellite loader (display and conversion), the import to ".mrz", region
// statistics of the area of interest, the ocean-colour legend and the class signatures
// of a four-band GeoTIFF.
#include "skyloom/app/LegendWindow.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/Splash.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/ClassSignature.h"
#include "skyloom/products/NoaaProduct.h"

#include "platform/core/System.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/app/tests/UiDriver.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;
namespace fx = products::fixture;
namespace fs = std::filesystem;

// Five bands of 2-byte, 10-bit words after a 6210-byte header. Records carry a 16 prefix and a 10
// suffix, with 2 top border records, around 60x40 pixels.
fx::Scene NoaaScene() {
    fx::Scene s;
    s.ext = "avh";
    s.sampleBytes = 2, s.bits = 10;
    s.header = 6210;
    s.bands = 5;
    s.prefix = 16, s.suffix = 10, s.topBorder = 2;
    s.pixels = 60, s.lines = 40;
    // Ramps across the 10-bit range, each band its own direction.
    s.word = [](int b, int r, int c) { return static_cast<std::uint16_t>((b * 200 + r * 13 + c * 11) % 1100); };
    return s;
}

// Three bands of flat levels (30, 60, 90) and a ramp, as the region statistics read them.
fx::Scene ByteScene(const char* ext, int bands) {
    fx::Scene s;
    s.ext = ext;
    s.bands = bands;
    s.pixels = 50, s.lines = 30;
    // Bands 0 to 2 are flat at 30, 60 and 90. Band 3 is (r*5+c)&0xFF, so row 4, column 5 reads 25.
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>(b < 3 ? 30 * (b + 1) : (r * 5 + c) & 0xFF); };
    return s;
}

class ProductCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts a full application, hides the splash and sizes the main window before
        // opening files.
        ASSERT_EQ(app.InitInstance({}), CSkyloomApp::StartResult::Running);
        CSplashWnd::HideSplashScreen();
        AfxGetMainWnd()->resize(1000, 800);
    }
    void TearDown() override {
        // Closes any legend window a test left open before the documents close. TQMDP is unset so
        // one legend test's table path does not carry into the next test.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* legend = dynamic_cast<myframe*>(w)) legend->close();
        app.CloseAllDocuments();
        app.ExitInstance();
        unsetenv("TQMDP");
    }
    CSkyloomDoc* Open(const std::string& path) {
        CSkyloomDoc* doc = app.OpenDocumentFile(path);
        QApplication::processEvents();
        return doc;
    }
    static CSkyloomView* ViewOf(CSkyloomDoc* doc) { return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd); }
    platform::CommandRoute Route() { return AfxGetMainWnd()->GetCommandRoute(); }
    // Asks the command route for a command's update state, as a menu would.
    bool Enabled(int id) { return Route().Update(id).enabled; }
    bool Run(int id) {
        const bool ran = Route().Execute(id);
        QApplication::processEvents();
        return ran;
    }
    // Types red, green and blue into edits 1025, 1023 and 1024, then presses LOAD (1030). The
    // bands are 1-based, and the tool must already be visible.
    void Load(CSkyloomDoc* doc, int red, int green, int blue) {
        CLoadToolDlg* tool = doc->m_pLoadTool.get();
        ASSERT_TRUE(tool && tool->isVisible());
        auto type = [&](int id, int band) {
            overview_test::Type(tool->findChild<QLineEdit*>(QString::number(id)), QString::number(band));
        };
        type(1025, red);
        type(1023, green);
        type(1024, blue);
        overview_test::Click(tool->findChild<QPushButton*>("1030"));
        QApplication::processEvents();
    }
    // Opens a product for display only and loads three bands.
    CSkyloomDoc* OpenAndLoad(const std::string& path, int red, int green, int blue) {
        // The question asked when a product opens is answered No, which the tests use to open it
        // for display only.
        ui.answerMessages({platform::IDNO});
        CSkyloomDoc* doc = Open(path);
        if (doc) Load(doc, red, green, blue);
        return doc;
    }
    // Joins every message as "[text]" for failure output.
    std::string MessageTexts() const {
        std::string all;
        for (const auto& m : ui.messages) all += "[" + m.text + "]";
        return all;
    }

    ScriptedUi ui;
    TempDir dir;
    // ui and dir are declared before app, so app is destroyed first, while both still exist.
    CSkyloomApp app;
};

// ---- Weather-satellite loader

TEST_F(ProductCommands, NoaaDisplayShowsTheLoadersBytesAsTheyAre) {
    const fx::Scene s = NoaaScene();
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    ASSERT_FALSE(path.empty());
    ui.answerMessages({platform::IDNO});
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(Enabled(ID_NOAA_DISPLAY));
    EXPECT_TRUE(Enabled(ID_NOAA_CONVERT));
    // These band indices are 0-based, so red is the fourth band.
    doc->m_redBand = 3, doc->m_greenBand = 1, doc->m_blueBand = 0;
    ui.messages.clear();
    ASSERT_TRUE(Run(ID_NOAA_DISPLAY));
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    EXPECT_TRUE(ui.messages.empty()) << MessageTexts();
    ASSERT_EQ(doc->m_displayWidth, 60);
    const QImage* bitmap = ViewOf(doc)->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    // Each level is the loader's byte, not a rescaling of the values by their range.
    for (int r = 0; r < 40; r += 9)
        for (int c = 0; c < 60; c += 7) {
            const QRgb p = bitmap->pixel(c, r);
            EXPECT_EQ(qRed(p), products::NoaaDisplayByte(s.word(3, r, c), products::kNoaaOneFileScale)) << r << "," << c;
            EXPECT_EQ(qGreen(p), products::NoaaDisplayByte(s.word(1, r, c), products::kNoaaOneFileScale)) << r << "," << c;
            EXPECT_EQ(qBlue(p), products::NoaaDisplayByte(s.word(0, r, c), products::kNoaaOneFileScale)) << r << "," << c;
        }
    ViewOf(doc)->viewport()->grab().save("/tmp/skyloom_noaa_display.png");
}

TEST_F(ProductCommands, NoaaConversionOpensTheGeoTiffItWrote) {
    const fx::Scene s = NoaaScene();
    const std::string first = fx::WriteBandProduct(dir.path().string(), s, {1, 2, 3, 4, 5});
    ASSERT_FALSE(first.empty());
    ui.answerMessages({platform::IDNO});
    CSkyloomDoc* doc = Open(first);
    ASSERT_NE(doc, nullptr);
    ui.answerDialogs({dir.file("weather.img")});
    ASSERT_TRUE(Run(ID_NOAA_CONVERT));
    // The ".img" answer is written as "weather.tif", and the document switches to that GeoTIFF.
    EXPECT_EQ(doc->m_strImagePath, dir.file("weather.tif")) << MessageTexts();
    EXPECT_EQ(doc->m_strExtension, "tif");
    EXPECT_FALSE(Enabled(ID_NOAA_DISPLAY));
    // Bands 4, 2, 1 are 1-based here. The float rows keep the raw words, so red matches word index
    // 3 and blue matches word index 0.
    Load(doc, 4, 2, 1);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    EXPECT_EQ(doc->m_display.bands, 5);
    for (int r = 0; r < 40; r += 9)
        for (int c = 0; c < 60; c += 7) {
            ASSERT_EQ(doc->m_ppFloatRows[r][3 * c], s.word(3, r, c)) << r << "," << c;
            ASSERT_EQ(doc->m_ppFloatRows[r][3 * c + 2], s.word(0, r, c)) << r << "," << c;
        }
}

// ---- Import to ".mrz"

TEST_F(ProductCommands, ImportToMrzIsOfferedForItsFamiliesOnly) {
    struct Case {
        const char* ext;
        int bands;
        bool offered;
    };
    // Import to ".mrz" is offered for t-3, t-4, zeq and pan, but not for t-1 or t2b.
    const Case cases[] = {{"t-3", 4, true}, {"t-4", 4, true}, {"zeq", 2, true}, {"pan", 1, true},
                          {"t-1", 4, false}, {"t2b", 4, false}};
    for (const Case& c : cases) {
        // Each case gets its own folder so the products do not collide.
        const std::string folder = dir.file(c.ext);
        fs::create_directories(folder);
        const std::string path = fx::WriteInterleavedProduct(folder, ByteScene(c.ext, c.bands));
        ASSERT_FALSE(path.empty()) << c.ext;
        ui.answerMessages({platform::IDNO});
        ASSERT_NE(Open(path), nullptr) << c.ext;
        EXPECT_EQ(Enabled(ID_IMPORT_TO_MRZ), c.offered) << c.ext;
    }
}

TEST_F(ProductCommands, ImportToMrzWritesAFileThatOpensAgain) {
    const fx::Scene s = ByteScene("t-3", 4);
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    CSkyloomDoc* doc = OpenAndLoad(path, 1, 2, 3);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    ui.messages.clear();
    ui.answerDialogs({dir.file("scene")});
    ASSERT_TRUE(Run(ID_IMPORT_TO_MRZ));
    EXPECT_TRUE(ui.messages.empty()) << MessageTexts();
    const std::string mrz = dir.file("scene.mrz");
    ASSERT_TRUE(fs::exists(mrz));
    // The header takes 5000 bytes and the pixels 4 bands x 30 rows x 50 columns = 6000 bytes,
    // 11000 bytes in all.
    EXPECT_EQ(fs::file_size(mrz), 5000u + 4u * 30u * 50u);
    EXPECT_TRUE(fs::exists(dir.file("testlut.txt")));
    // The shown scene is left as it was.
    EXPECT_EQ(doc->m_strImagePath, path);
    // Blue is band 3, flat at 90, which shows that the on-screen rows are untouched by the import.
    EXPECT_EQ(doc->m_ppFloatRows[4][3 * 5 + 2], 90.0f);

    CSkyloomDoc* again = Open(mrz);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_display.bands, 4);
    Load(again, 4, 2, 1);
    ASSERT_EQ(again->m_state.bImageLoaded, 1) << MessageTexts();
    for (int r = 0; r < 30; r += 7)
        for (int c = 0; c < 50; c += 9) {
            // Red is band 4, the ramp, and green is band 2, flat at 60.
            ASSERT_EQ(again->m_ppFloatRows[r][3 * c], s.pixel(3, r, c)) << r << "," << c;
            ASSERT_EQ(again->m_ppFloatRows[r][3 * c + 1], 60.0f) << r << "," << c;
        }
    ViewOf(again)->viewport()->grab().save("/tmp/skyloom_mrz_import_reopened.png");
}

TEST_F(ProductCommands, TheDisplayImportFillsTheRowsAndShowsThem) {
    const fx::Scene s = ByteScene("zeq", 2);
    const std::string path = fx::WriteBandProduct(dir.path().string(), s, {3, 4});
    ASSERT_FALSE(path.empty());
    ui.answerMessages({platform::IDNO});
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // With 0-based indices 1, 0, 1 the display shows band index 1 (60), then band index 0 (30),
    // then band index 1 again.
    doc->m_redBand = 1, doc->m_greenBand = 0, doc->m_blueBand = 1;
    ViewOf(doc)->OnImportProduct();
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    EXPECT_EQ(ViewOf(doc)->GetWindowText(), "zeq");
    const QImage* bitmap = ViewOf(doc)->Bitmap();
    ASSERT_NE(bitmap, nullptr);
    // The import's bytes are shown as they are: 60 and 30.
    EXPECT_EQ(bitmap->pixel(10, 10), qRgb(60, 30, 60));
    EXPECT_EQ(doc->m_ppFloatRows[29][3 * 49], 60.0f);
}

// ---- Region statistics

TEST_F(ProductCommands, RegionStatisticsOfTheAreaOfInterestFromEitherView) {
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), ByteScene("t-4", 4));
    CSkyloomDoc* doc = OpenAndLoad(path, 1, 2, 3);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    // Region statistics are offered only while the tracker shows an area of interest.
    EXPECT_FALSE(Enabled(ID_REGION_STATISTICS)) << "no area of interest is shown";
    // The "use tracker" button is offered for the product and shows the area.
    ASSERT_TRUE(Enabled(ID_USE_TRACKER));
    ASSERT_TRUE(Run(ID_USE_TRACKER));
    EXPECT_EQ(doc->m_bTracker, 1);
    EXPECT_EQ(Route().Update(ID_USE_TRACKER).check, 1);
    ASSERT_TRUE(Enabled(ID_REGION_STATISTICS));
    CSkyloomView* view = ViewOf(doc);
    view->m_aoiRect = QRect(5, 5, 10, 10);
    // At display step 1 the area maps straight onto the image, with right and bottom one past the
    // last pixel. The loaded bands average 30, 60 and 90, so the mean is (30+60+90)/3 = 60.
    EXPECT_EQ(view->AoiImageRect(), (platform::CRect{5, 5, 15, 15}));
    ui.messages.clear();
    ASSERT_TRUE(Run(ID_REGION_STATISTICS));
    ASSERT_EQ(ui.messages.size(), 1u) << MessageTexts();
    EXPECT_EQ(ui.lastText(), " 60.000000 ");

    // Reaching past the image: only its pixels count.
    view->m_aoiRect = QRect(40, 20, 100, 100);
    // Only the image's own pixels count, so the far corner is clipped to 50x30.
    EXPECT_EQ(view->AoiImageRect(), (platform::CRect{40, 20, 50, 30}));

    // The full-resolution window's area, converted as its crop converts it.
    ASSERT_EQ(AfxGetMainWnd()->OnNewFrameForDocument(2, 0), 0);
    QApplication::processEvents();
    auto* child = dynamic_cast<CSkyloomChild*>(Route().targets().front());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(Enabled(ID_USE_TRACKER));
    ASSERT_TRUE(Enabled(ID_REGION_STATISTICS));
    ui.messages.clear();
    ASSERT_TRUE(Run(ID_REGION_STATISTICS));
    ASSERT_EQ(ui.messages.size(), 1u) << MessageTexts();
    EXPECT_EQ(ui.lastText(), " 60.000000 ");
    // Statistics from the child give the same 60 and leave the document's product rectangle set.
    EXPECT_FALSE(doc->m_productRect.IsRectEmpty());
}

// The same area through the menus and through numpy over the raw imagery file.
TEST_F(ProductCommands, RegionStatisticsAgreeWithNumpyOverTheRawFile) {
    // The test is skipped where python3 cannot import numpy.
    if (std::system("/usr/bin/python3 -c 'import numpy' > /dev/null 2>&1") != 0) GTEST_SKIP() << "numpy is not installed";
    fx::Scene s = ByteScene("t-3", 4);
    s.pixels = 53, s.lines = 41;
    // A varied byte pattern, so a wrong offset, band or area would change the mean.
    s.pixel = [](int b, int r, int c) { return static_cast<std::uint8_t>((b * 7919 + r * 613 + c * 97 + r * c) & 0xFF); };
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), s);
    CSkyloomDoc* doc = OpenAndLoad(path, 4, 2, 3);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    ASSERT_TRUE(Run(ID_USE_TRACKER));
    CSkyloomView* view = ViewOf(doc);
    view->m_aoiRect = QRect(7, 5, 29, 23);
    const platform::CRect area = view->AoiImageRect();
    ui.messages.clear();
    ASSERT_TRUE(Run(ID_REGION_STATISTICS));
    ASSERT_EQ(ui.messages.size(), 1u) << MessageTexts();

    const std::string script = dir.file("mean.py");
    // The script skips the header and the top border records, then reshapes the bytes to lines x
    // bands x record length. It keeps the pixel columns after the prefix and cuts out the area. It
    // prints the average of band indices 3, 1 and 2, which are the loaded bands 4, 2 and 3.
    std::ofstream(script) << "import numpy as np\n"
                          << "d = np.fromfile('" << path << "', dtype=np.uint8, offset=" << s.header + s.topBorder * s.RecordLength()
                          << ").reshape(" << s.lines << ", " << s.bands << ", " << s.RecordLength() << ")[:, :, "
                          << s.prefix << ":" << s.prefix + s.pixels << "]\n"
                          << "a = d[" << area.top << ":" << area.bottom << ", :, " << area.left << ":" << area.right
                          << "].astype(np.float64)\n"
                          << "print(' %f ' % ((a[:, 3].mean() + a[:, 1].mean() + a[:, 2].mean()) / 3.0))\n";
    std::string numpy;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("/usr/bin/python3 '" + script + "'").c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char buf[256];
    while (fgets(buf, sizeof buf, pipe.get())) numpy += buf;
    while (!numpy.empty() && numpy.back() == '\n') numpy.pop_back();
    EXPECT_EQ(ui.lastText(), numpy);
}

// ---- Ocean-colour legend

class LegendCommand : public ProductCommands {
protected:
    // A GeoTIFF document with its value file beside it and the colour table under TQMDP.
    CSkyloomDoc* OpenScene(int tableLines, int valueLines) {
        // Writes a 40x30 three-band GeoTIFF and its ".wdg" values file, puts the colour table
        // under install/program files, and points TQMDP at install.
        fixture::TiffRecipe recipe;
        recipe.cols = 40, recipe.rows = 30, recipe.bands = 3;
        const std::string tif = dir.file("ocean.tif");
        if (!fixture::writeTiff(tif, recipe)) return nullptr;
        std::ofstream(dir.file("ocean.wdg")) << fx::LegendValueText(valueLines);
        fs::create_directories(dir.file("install/program files"));
        std::ofstream(dir.file("install/program files/standardlut.sys")) << fx::StandardLutText(tableLines);
        setenv("TQMDP", dir.file("install").c_str(), 1);
        CSkyloomDoc* doc = Open(tif);
        if (doc) Load(doc, 1, 2, 3);
        return doc;
    }
    myframe* ShowLegend() {
        // Returns the last visible legend window among the top-level widgets. It returns null if
        // the command did not run or no legend window is showing.
        if (!Run(ID_SHOW_LEGEND)) return nullptr;
        myframe* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = dynamic_cast<myframe*>(w); f && f->isVisible()) found = f;
        return found;
    }
    static int RowsDrawnAfterPaint(myframe* frame) {
        // grab forces a paint, so RowsDrawn counts what was drawn.
        frame->grab();
        return frame->View()->RowsDrawn();
    }
};

TEST_F(LegendCommand, OfferedForGeoTiffsOnly) {
    const std::string mrzFolder = dir.file("p");
    fs::create_directories(mrzFolder);
    const std::string product = fx::WriteInterleavedProduct(mrzFolder, ByteScene("t-3", 3));
    ui.answerMessages({platform::IDNO});
    ASSERT_NE(Open(product), nullptr);
    EXPECT_FALSE(Enabled(ID_SHOW_LEGEND));
    ASSERT_NE(OpenScene(256, 20), nullptr);
    EXPECT_TRUE(Enabled(ID_SHOW_LEGEND));
}

TEST_F(LegendCommand, RowsFollowTheShorterFileUpTo256) {
    struct Case {
        int tableLines, valueLines, rows;
    };
    // The row count is the smallest of the table lines, the value lines and 256. 300/300 gives
    // 256, 10/300 gives 10 and 256/7 gives 7.
    const Case cases[] = {{300, 300, 256}, {10, 300, 10}, {256, 7, 7}};
    for (const Case& c : cases) {
        ASSERT_NE(OpenScene(c.tableLines, c.valueLines), nullptr);
        myframe* frame = ShowLegend();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->windowTitle(), "Widget");
        EXPECT_EQ(frame->m_strFileName, dir.file("ocean.wdg"));
        EXPECT_EQ(RowsDrawnAfterPaint(frame), c.rows) << c.tableLines << " " << c.valueLines;
        // The total height is 30 plus 20 per row, so 7 rows give 170.
        EXPECT_EQ(frame->View()->GetTotalSize().height(), 30 + 20 * c.rows);
        // Every row shows while they fit on the screen; the window never leaves it.
        const QRect screen = frame->screen()->availableGeometry();
        EXPECT_LE(frame->height(), screen.height());
        // All rows must show only when the content fits within half the screen height.
        if (30 + 20 * c.rows < screen.height() / 2) {
            EXPECT_GE(frame->View()->viewport()->height(), 30 + 20 * c.rows) << c.rows;
        }
        frame->close();
        QApplication::processEvents();
    }
}

// A legend whose files are not there says which file it lacks and opens no window.
TEST_F(LegendCommand, AMissingFileIsNamed) {
    ASSERT_NE(OpenScene(256, 40), nullptr);
    fs::remove(dir.file("ocean.wdg"));
    ui.messages.clear();
    EXPECT_EQ(ShowLegend(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.lastText(), "The legend cannot be drawn: a file it needs is missing.");
    // Only the values file is missing, so the detail names only that file.
    EXPECT_EQ(ui.messages[0].detail, dir.file("ocean.wdg") + ": the legend's values (\".wdg\") cannot be read");

    fs::remove(dir.file("install/program files/standardlut.sys"));
    ui.messages.clear();
    EXPECT_EQ(ShowLegend(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // With both files missing, both are named, values file first, separated by a newline.
    EXPECT_EQ(ui.messages[0].detail, dir.file("ocean.wdg") + ": the legend's values (\".wdg\") cannot be read\n" +
                                         dir.file("install/program files/standardlut.sys") +
                                         ": the colour table cannot be read");
    // The table alone missing: no window either.
    std::ofstream(dir.file("ocean.wdg")) << fx::LegendValueText(40);
    ui.messages.clear();
    EXPECT_EQ(ShowLegend(), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(dynamic_cast<myframe*>(w), nullptr);
}

TEST_F(LegendCommand, AClickOnASwatchPicksItsRowsColour) {
    ASSERT_NE(OpenScene(256, 40), nullptr);
    myframe* frame = ShowLegend();
    ASSERT_NE(frame, nullptr);
    frame->resize(280, 240);
    myview* view = frame->View();
    RowsDrawnAfterPaint(frame);
    QWidget* port = view->viewport();
    // The three colour requests are answered red, black and cancel, in that order.
    ui.answerColors({platform::RGB(255, 0, 0), platform::RGB(0, 0, 0), std::nullopt});
    // y = 15 lies above the first row's swatch and still picks row 0; y = 75 is row 2.
    overview_test::Mouse(port, QEvent::MouseButtonPress, QPoint(10, 15));
    overview_test::Mouse(port, QEvent::MouseButtonPress, QPoint(10, 75));
    // Right of the swatches nothing is asked.
    overview_test::Mouse(port, QEvent::MouseButtonPress, QPoint(45, 75));
    // Cancel keeps the row's colour.
    overview_test::Mouse(port, QEvent::MouseButtonPress, QPoint(10, 95));
    ASSERT_EQ(ui.colorRequests.size(), 3u);
    // The first request starts from colour 0.
    EXPECT_EQ(ui.colorRequests[0].initial, 0u);
    EXPECT_EQ(view->m_bEdited[0], 1);
    EXPECT_EQ(view->m_customColors[0], platform::RGB(255, 0, 0));
    EXPECT_EQ(view->m_bEdited[1], 0);
    EXPECT_EQ(view->m_bEdited[2], 1);
    EXPECT_EQ(view->m_bEdited[3], 0);
    const QImage shot = port->grab().toImage();
    // Row 0 (y = 37) shows red and row 2 (y = 77) shows black after the edits.
    EXPECT_EQ(shot.pixelColor(15, 37), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(15, 77), QColor(0, 0, 0));
    EXPECT_EQ(view->m_red[0], 255);
    EXPECT_EQ(view->m_blue[1], 253);  // the table's own colour of row 1
    frame->grab().save("/tmp/skyloom_legend.png");
}

TEST_F(LegendCommand, TheProgramsParentFolderWithoutTqmdp) {
    ASSERT_NE(OpenScene(256, 12), nullptr);
    // Without TQMDP, the executable folder is set to install/bin, so the table is found under
    // install/program files. The override is cleared right after.
    unsetenv("TQMDP");
    // Without the variable the table is looked for beside the program's folder.
    platform::overrideExecutableDir(dir.file("install/bin"));
    myframe* frame = ShowLegend();
    platform::overrideExecutableDir({});
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(RowsDrawnAfterPaint(frame), 12);
}

// ---- Class signatures

class SignatureCommands : public ProductCommands {
protected:
    // Four blocks of 20 x 15 pixels, each band of each its own level with a little noise.
    static double BlockValue(int b, std::uint32_t r, std::uint32_t c) {
        // r >= 15 adds 2 and c >= 20 adds 1 to pick the block. Each band has its own level in the
        // block, plus hash noise of 0 to 8. For example, row 20, column 30, band 0 reads 60 to 68.
        static constexpr double levels[4][4] = {{20, 40, 60, 80}, {100, 30, 150, 60}, {200, 180, 20, 40}, {60, 220, 120, 200}};
        unsigned h = (unsigned(b) * 73856093u) ^ (r * 19349663u) ^ (c * 83492791u);
        h *= 2654435761u;
        return levels[(r >= 15 ? 2 : 0) + (c >= 20 ? 1 : 0)][b] + double((h >> 13) % 9);
    }
    CSkyloomDoc* OpenBlocks(int bands) {
        fixture::TiffRecipe recipe;
        recipe.cols = 40, recipe.rows = 30, recipe.bands = static_cast<std::uint16_t>(bands);
        recipe.value = [](int b, std::uint32_t r, std::uint32_t c) { return BlockValue(b, r, c); };
        const std::string tif = dir.file("blocks" + std::to_string(bands) + ".tif");
        if (!fixture::writeTiff(tif, recipe)) return nullptr;
        CSkyloomDoc* doc = Open(tif);
        if (doc) Load(doc, 1, 2, 3);
        return doc;
    }
    // Runs "Add Class from AOI..." over the area, typing the number into the dialog.
    bool AddClass(CSkyloomDoc* doc, QRect area, const QString& number) {
        ViewOf(doc)->m_aoiRect = area;
        bool asked = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            asked = modal->objectName() == "212";
            auto* edit = modal->findChild<QLineEdit*>("2000");
            if (edit) overview_test::Type(edit, number);
            if (auto* ok = modal->findChild<QPushButton*>("1")) ok->click();
        });
        Run(ID_ADD_CLASS_FROM_AOI);
        return asked;
    }
};

TEST_F(SignatureCommands, FourClassesFromAreasClassifyTheBlocks) {
    CSkyloomDoc* doc = OpenBlocks(4);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1) << MessageTexts();
    EXPECT_FALSE(Enabled(ID_ADD_CLASS_FROM_AOI)) << "no area of interest is shown";
    EXPECT_FALSE(Enabled(ID_CLASSIFY_SIGNATURES));
    // The tracker is turned on directly, without the command.
    doc->m_bTracker = 1;
    // Each 16x11 area lies inside one block, so the first class holds 16*11 = 176 pixels.
    const QRect areas[4] = {QRect(2, 2, 16, 11), QRect(22, 2, 16, 11), QRect(2, 17, 16, 11), QRect(22, 17, 16, 11)};
    for (int q = 0; q < 4; ++q) {
        ASSERT_TRUE(Enabled(ID_ADD_CLASS_FROM_AOI)) << q;
        ASSERT_TRUE(AddClass(doc, areas[q], QString::number(q + 1))) << q;
        ASSERT_NE(ViewOf(doc)->ClassSignatures(), nullptr);
        EXPECT_EQ(ViewOf(doc)->ClassSignatures()->ClassCount(), q + 1) << MessageTexts();
    }
    EXPECT_EQ(ViewOf(doc)->ClassSignatures()->m_pFirst->m_count, 16u * 11u);
    // After four classes, adding another is no longer offered.
    EXPECT_FALSE(Enabled(ID_ADD_CLASS_FROM_AOI)) << "four classes at most";
    ASSERT_TRUE(Enabled(ID_CLASSIFY_SIGNATURES));
    const std::string out = dir.file("classes.tif");
    ui.messages.clear();
    ui.answerDialogs({out});
    ASSERT_TRUE(Run(ID_CLASSIFY_SIGNATURES));
    ASSERT_EQ(ui.messages.size(), 1u) << MessageTexts();
    EXPECT_EQ(ui.lastText(), "Classification Completed");
    const auto image = fixture::readImage(out);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->bands, 1);
    for (std::uint32_t r = 0; r < 30; ++r)
        for (std::uint32_t c = 0; c < 40; ++c)
            ASSERT_EQ(image->at(0, r, c), (r >= 15 ? 3 : 1) + (c >= 20 ? 1 : 0)) << r << "," << c;
    // The class image opens as a GeoTIFF of its own.
    CSkyloomDoc* classes = Open(out);
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->m_display.bands, 1);

    // Classified onto the open file: its window shows the class image, its one band.
    AfxGetMainWnd()->ActivateFrame(AfxGetMainWnd()->FramesOf(doc).front());
    ui.messages.clear();
    ui.answerDialogs({doc->m_strImagePath});
    ASSERT_TRUE(Run(ID_CLASSIFY_SIGNATURES));
    ASSERT_EQ(MessageTexts(), "[Classification Completed]");
    ASSERT_EQ(doc->m_display.bands, 1);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    EXPECT_EQ(doc->m_redBand, 0);
    EXPECT_EQ(doc->m_blueBand, 0);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(doc->m_ppFloatRows[5][3 * 5 + c], 1.0f) << c;
        EXPECT_EQ(doc->m_ppFloatRows[20][3 * 30 + c], 4.0f) << c;
    }
}

TEST_F(SignatureCommands, CancelledNumberAddsNothingAndThreeBandsAreNotOffered) {
    CSkyloomDoc* doc = OpenBlocks(4);
    ASSERT_NE(doc, nullptr);
    doc->m_bTracker = 1;
    ViewOf(doc)->m_aoiRect = QRect(2, 2, 16, 11);
    // Cancel is pressed in the number dialog, so no class is added and classifying stays disabled.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            if (auto* cancel = modal->findChild<QPushButton*>("2")) cancel->click();
    });
    Run(ID_ADD_CLASS_FROM_AOI);
    EXPECT_TRUE(ViewOf(doc)->ClassSignatures() == nullptr || ViewOf(doc)->ClassSignatures()->ClassCount() == 0);
    EXPECT_FALSE(Enabled(ID_CLASSIFY_SIGNATURES));

    CSkyloomDoc* three = OpenBlocks(3);
    ASSERT_NE(three, nullptr);
    three->m_bTracker = 1;
    // Add Class from AOI is not offered for a three-band image.
    EXPECT_FALSE(Enabled(ID_ADD_CLASS_FROM_AOI));
}

}  // namespace
