/*
 * Tests CSkyloomChild, the full-resolution view, against a CSkyloomDoc that the fixture fills as
 * the overview would. Attach writes the path, size, bands and click point into the document, then
 * builds a frameless square view of a given client size and runs OnInitialUpdate. Nothing is read
 * until the view has the focus and paints, so Paint sets the focus and grabs. The tests then
 * compare the window rectangle, row buffers and bitmap against the generator that wrote the file,
 * mostly Ramp. HintRecorder stays on the document as a second view to catch the hints each action
 * broadcasts.
 */
#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomChild.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "skyloom/formats/FileFormats.h"
#include "raster/tests/BmpFixture.h"
#include "raster/tests/JpegFixtures.h"
#include "raster/tests/FillFixture.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/products/tests/ProductFixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QFileInfo>
#include <QPrinter>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace {

using sky::testing::ProgressRecorder;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Collects each hint and its sender in order; tests clear it before an action and compare it with
// the hints that action should send, and check that the sender is the full-resolution view.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView* sender, long hint) override {
        hints.push_back(hint);
        senders.push_back(sender);
    }
    std::vector<long> hints;
    std::vector<platform::CView*> senders;
};

// Given to the document as m_pDisplayWnd in SetUp and after each document swap, so the overview's
// loaders see a display width of 600.
class FixedWindow : public IDisplayWindow {
public:
    int DisplayWindowWidth() const override { return 600; }
};

// ".mrz" file with a real header: samples band-interleaved by line.
void WriteMrz(const std::string& path, int cols, int rows, int bands, int dataType, double (*value)(int, int, int),
              int bits = 8, const std::string& classTable = {}) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = rows;
    info->m_cols = cols;
    info->m_bands = bands;
    info->m_dataType = dataType;
    info->m_bitsPerPixel = bits;
    info->m_stats[0] = 250.0;
    info->m_stats[1] = 0.0;
    MrzHeaderBytes header;
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    // Band-interleaved by line: for each row the line of band 0 is written, then band 1 and so on,
    // so sample (r, c, b) lies at header + ((r * bands + b) * cols + c) * sampleSize.
    for (int r = 0; r < rows; ++r)
        for (int b = 0; b < bands; ++b)
            for (int c = 0; c < cols; ++c) {
                const double v = value(r, c, b);
                // 16-bit samples go low byte first; the cast truncates the double.
                if (dataType == MRZ_TYPE_UINT16) {
                    const auto u = static_cast<std::uint16_t>(v);
                    bytes += char(u & 0xFF);
                    bytes += char(u >> 8);
                } else if (dataType == MRZ_TYPE_FLOAT32) {
                    // Floats are stored by their bit pattern, least significant byte first.
                    const auto u = std::bit_cast<std::uint32_t>(float(v));
                    for (int k = 0; k < 4; ++k) bytes += char((u >> (8 * k)) & 0xFF);
                } else {
                    // Every other type, thematic included, gets one byte per sample.
                    bytes += char(static_cast<std::uint8_t>(v));
                }
            }
    // A thematic file carries its class table after 100 zero bytes that follow the samples.
    if (!classTable.empty()) bytes += std::string(100, '\0') + classTable;
    sky::testing::writeFile(path, bytes);
}

// Values stay in 0..250, so they fit each sample type written here; row 50, column 100, band 8
// gives (350 + 300 + 320) % 251 = 217.
double Ramp(int r, int c, int b) { return (r * 7 + c * 3 + b * 40) % 251; }

// Pads with NUL bytes to a fixed record length, or cuts a longer text to it.
std::string Record(const std::string& text, std::size_t length) {
    std::string r = text;
    r.resize(length, '\0');
    return r;
}

// Three classes with their colours, no items.
std::string ClassTable() {
    // A 10-byte count record, a 10-byte record holding 0, then one 100-byte record per class with
    // its name, number and colour value.
    return Record("3\n", 10) + Record("0\n", 10) + Record("a 1 255\n", 100) + Record("b 2 65280\n", 100) +
           Record("c 3 16711680\n", 100);
}

// A bottom-up 24-bit or 8-bit BMP whose pixel (x, y) from the top has blue x, green y.
std::string MakeBmp(int width, int height, int bits) {
    // Pixel (x, y) counted from the top gets blue x and green y, each cut to 8 bits by the casts,
    // so a pixel in row 87 shows green 87.
    return fixture::MakeBottomUpBmp(
        width, height, bits, 0,
        [](int x, int y) { return fixture::Bgr{std::uint8_t(x), std::uint8_t(y), std::uint8_t((x + y) / 2)}; },
        [](int x, int y) { return std::uint8_t((x * 5 + y * 3) % 256); });
}

class FullResView : public ::testing::Test {
protected:
    // The display window must be set before any loader or view uses the document; other is added
    // first and stays attached, so it sees every hint.
    void SetUp() override {
        doc->m_pDisplayWnd = &displayWindow;
        doc->AddView(&other);
    }
    // Releases the view first, while the document it was added to is still alive.
    void TearDown() override { view.reset(); }

    // The document as the overview leaves it after opening the file and the view on it.
    CSkyloomChild& Attach(const std::string& path, const std::string& caption, int cols, int rows, int bands,
                          int bits, platform::CPoint click, int client = 100) {
        // Both paths point at the file; the caption becomes the extension and the window title,
        // and the tests use it to pick the reader.
        doc->m_strImagePath = doc->m_state.strPath = path;
        doc->m_strExtension = caption;
        doc->m_state.strFullResTitle = caption;
        doc->m_display.cols = std::uint32_t(cols);
        doc->m_display.rows = std::uint32_t(rows);
        doc->m_display.bands = std::uint16_t(bands);
        doc->m_display.bits = bits;
        doc->m_state.ptClick = click;
        // A new view replaces the previous one, which is destroyed here, so a loop that calls
        // Attach again works on the new view.
        view = std::make_unique<CSkyloomChild>();
        // With no scroll bars and no frame the viewport is exactly client x client pixels, which
        // sets the square read: a client of 100 reads 100 x 100 around the click.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->resize(client, client);
        // Added to the document before OnInitialUpdate, which runs with the view attached.
        doc->AddView(view.get());
        view->OnInitialUpdate();
        view->show();
        return *view;
    }

    // A paint with the focus reads the window, right after the paint.
    QImage Paint() {
        // OnSetFocus must come first: Repaint alone paints but reads nothing, as the first test
        // checks.
        view->OnSetFocus();
        return Repaint();
    }
    QImage Repaint() {
        // The first grab paints, the pending events are processed, and the second grab captures
        // the view as it then stands.
        view->grab();
        QCoreApplication::processEvents();
        return view->grab().toImage();
    }

    // The overview's load at full resolution (sampling step 1).
    int OverviewLoad(const std::string& path, const std::string& ext, int dataType) {
        // Full resolution makes the overview load with sampling step 1, so its rows match the
        // image pixel for pixel, as AtStepOne asserts.
        doc->m_state.bFullResolution = 1;
        doc->m_strExtension = ext;
        formats.m_pDoc = doc.get();
        if (ext == "bmp") return formats.LoadBmp(path);
        if (ext == "jpg") return formats.LoadJpeg(path);
        // A tif needs its header read first; a failed header gives -1 without loading.
        if (ext == "tif") return formats.ReadTiffInfo(path) ? formats.LoadGeoTiff(path) : -1;
        // Any other extension is loaded as mrz by its data type, with unlisted types read as
        // 8-bit.
        switch (dataType) {
        case MRZ_TYPE_UINT16: return formats.LoadMrz16(path);
        case MRZ_TYPE_FLOAT32: return formats.LoadMrzFloat(path);
        case MRZ_TYPE_THEMATIC: return formats.LoadMrzThematic(path);
        default: return formats.LoadMrz8(path);
        }
    }

    TempDir dir;
    ScriptedUi ui;
    ProgressRecorder progress;
    FixedWindow displayWindow;
    // Held by pointer so loop tests can put a fresh document in place for each case.
    std::unique_ptr<CSkyloomDoc> doc = std::make_unique<CSkyloomDoc>();
    CFileFormats formats;
    HintRecorder other;
    std::unique_ptr<CSkyloomChild> view;
};

// Client 100 and click (150, 100) give the 100-pixel square centred on the click: left 150 - 50 =
// 100, top 100 - 50 = 50. Bands 8, 4 and 0 feed red, green and blue, so bitmap pixel (x, y) must
// equal Ramp of row 50 + y, column 100 + x in those bands.
TEST_F(FullResView, PaintWithTheFocusReadsTheWindowAroundTheClick) {
    const std::string path = dir.file("nine.mrz");
    WriteMrz(path, 300, 200, 9, MRZ_TYPE_UINT8, Ramp);
    doc->m_redBand = 8;
    doc->m_greenBand = 4;
    doc->m_blueBand = 0;
    CSkyloomChild& v = Attach(path, "mrz", 300, 200, 9, 8, {150, 100});
    // Attach alone reads nothing.
    ASSERT_EQ(v.m_bLoaded, 0);
    Repaint();  // without the focus nothing is read
    EXPECT_EQ(v.m_bLoaded, 0);

    Paint();
    ASSERT_EQ(v.m_bLoaded, 1) << (ui.texts().empty() ? "" : ui.texts().front());
    EXPECT_EQ(doc->m_state.bFullResLoaded, 1);
    EXPECT_EQ(doc->m_state.bFullResOpen, 1);
    EXPECT_EQ(v.m_size, 100);
    EXPECT_EQ(v.m_window, (platform::CRect{100, 50, 200, 150}));
    EXPECT_EQ(doc->m_state.rcFullRes, v.m_window);
    EXPECT_EQ(doc->m_filterSource, 100);
    EXPECT_EQ(doc->m_pFullResView, &v);
    EXPECT_EQ(v.windowTitle(), "mrz");
    ASSERT_EQ(v.m_pMemDC.size(), QSize(100, 100));
    for (int y : {0, 37, 99})
        for (int x : {0, 50, 99}) {
            const QRgb p = v.m_pMemDC.pixel(x, y);
            EXPECT_EQ(qRed(p), int(Ramp(50 + y, 100 + x, 8))) << x << "," << y;
            EXPECT_EQ(qGreen(p), int(Ramp(50 + y, 100 + x, 4)));
            EXPECT_EQ(qBlue(p), int(Ramp(50 + y, 100 + x, 0)));
        }
    // A good read puts up no message.
    EXPECT_TRUE(ui.texts().empty());
}

// An image smaller than the view one way keeps its whole length the other way: a
// 101 x 77 image is shown 101 x 77, not as a square of its shorter side.
TEST_F(FullResView, AnImageSmallerThanTheViewIsShownWhole) {
    const std::string path = dir.file("small.mrz");
    WriteMrz(path, 101, 77, 3, MRZ_TYPE_UINT8, Ramp);
    // A client of 300 is larger than the image both ways, so the window is the whole 101 x 77
    // image and the scroll size follows it.
    CSkyloomChild& v = Attach(path, "mrz", 101, 77, 3, 8, {50, 38}, 300);
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1) << (ui.texts().empty() ? "" : ui.texts().front());
    EXPECT_EQ(v.m_window, (platform::CRect{0, 0, 101, 77}));
    EXPECT_EQ(v.m_size, 101);
    EXPECT_EQ(v.GetTotalSize(), QSize(101, 77));
    for (const QPoint& p : {QPoint(0, 0), QPoint(100, 0), QPoint(100, 76), QPoint(60, 40)}) {
        const QRgb px = v.m_pMemDC.pixel(p);
        EXPECT_EQ(qRed(px), int(Ramp(p.y(), p.x(), 0))) << p.x() << "," << p.y();
        EXPECT_EQ(qBlue(px), int(Ramp(p.y(), p.x(), 2))) << p.x() << "," << p.y();
    }
    // Below the image's last row nothing is shown, and a click there is not taken.
    const QImage shown = Repaint();
    // View row 90 lies past the image's 77 rows: it shows black, and a click there leaves the
    // click point unchanged.
    EXPECT_EQ(shown.pixelColor(50, 90), QColor(Qt::black));
    const platform::CPoint before = doc->m_state.ptClick;
    v.OnLButtonDown(QPoint(50, 90));
    EXPECT_EQ(doc->m_state.ptClick, before);
    EXPECT_TRUE(ui.texts().empty());
}

// Each format is loaded by the overview at step 1 and then read by the window; every display byte,
// or raw float where values is set, must match the overview's rows at the same image position.
// Click (70, 40) and client 64 give left 70 - 32 = 38 and top 40 - 32 = 8.
TEST_F(FullResView, AtStepOneEveryReaderShowsTheOverviewsPixels) {
    TempDir files;
    struct Case {
        const char* what;
        std::string ext;
        int dataType;
        bool values;  // compare the raw values; else the display bytes
        int cols, rows, bands, bits;
    };
    const Case cases[] = {
        {"8-bit mrz", "mrz", MRZ_TYPE_UINT8, false, 120, 90, 4, 8},
        {"16-bit mrz", "mrz", MRZ_TYPE_UINT16, false, 120, 90, 3, 16},
        {"float mrz", "mrz", MRZ_TYPE_FLOAT32, true, 120, 90, 3, 32},
        {"thematic mrz", "mrz", MRZ_TYPE_THEMATIC, false, 120, 90, 1, 8},
        {"24-bit bmp", "bmp", 0, false, 121, 90, 3, 8},
        {"8-bit bmp", "bmp", 8, false, 121, 90, 3, 8},
        {"colour jpg", "jpg", 3, false, 120, 90, 3, 8},
        {"grey jpg", "jpg", 1, false, 120, 90, 1, 8},
        {"strip tif", "tif", 0, true, 120, 90, 3, 16},
        {"tiled tif", "tif", 1, true, 120, 90, 3, 16},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = files.file("f" + std::to_string(n++) + "." + c.ext);
        if (c.ext == "mrz") {
            WriteMrz(path, c.cols, c.rows, c.bands, c.dataType, Ramp, 12,
                     c.dataType == MRZ_TYPE_THEMATIC ? ClassTable() : std::string());
        } else if (c.ext == "bmp") {
            sky::testing::writeFile(path, MakeBmp(c.cols, c.rows, c.dataType ? 8 : 24));
        } else if (c.ext == "jpg") {
            sky::testing::jpeg::writeJpeg(path, c.cols, c.rows, c.dataType);
        } else {
            fixture::TiffRecipe tiff;
            tiff.cols = c.cols;
            tiff.rows = c.rows;
            tiff.bands = c.bands;
            tiff.bits = 16;
            tiff.tiled = c.dataType == 1;
            tiff.tileWidth = tiff.tileLength = 32;
            tiff.value = [](int b, std::uint32_t r, std::uint32_t col) { return double(b * 900 + r * 5 + col); };
            ASSERT_TRUE(fixture::writeTiff(path, tiff));
        }
        // A fresh document for each case, so no state carries over from the previous format; it
        // needs the display window again.
        doc = std::make_unique<CSkyloomDoc>();
        doc->m_pDisplayWnd = &displayWindow;
        // A data type of 0 is stored as 1.
        doc->m_image[0].m_dataType = c.dataType ? c.dataType : 1;
        // Files with fewer than three bands map all three colours to band 0.
        if (c.bands < 3) doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        ASSERT_EQ(OverviewLoad(path, c.ext, c.dataType), 1) << c.what << " " << ui.lastText();
        ASSERT_EQ(doc->m_display.stepX, 1) << c.what;
        ASSERT_EQ(doc->m_displayWidth, c.cols) << c.what;

        // The view takes bands and bits from what the overview's load put in the document.
        CSkyloomChild& v = Attach(path, c.ext, c.cols, c.rows, doc->m_display.bands, doc->m_display.bits, {70, 40}, 64);
        Paint();
        ASSERT_EQ(v.m_bLoaded, 1) << c.what << " " << ui.lastText();
        const platform::CRect w = v.m_window;
        ASSERT_EQ(w, (platform::CRect{38, 8, 102, 72})) << c.what;
        for (int y = 0; y < v.m_size; ++y)
            for (int x = 0; x < v.m_size; ++x)
                for (int k = 0; k < 3; ++k) {
                    if (c.values)
                        ASSERT_EQ(v.m_ppFloatRows[y][3 * x + k], doc->m_ppFloatRows[w.top + y][3 * (w.left + x) + k])
                            << c.what << " " << x << "," << y;
                    else
                        ASSERT_EQ(v.m_ppRgbRows[y][3 * x + k], doc->m_ppRgbRows[w.top + y][3 * (w.left + x) + k])
                            << c.what << " " << x << "," << y;
                }
        // The view is released before the overview's rows are freed and the document is replaced.
        view.reset();
        doc->FreeDisplayRows();
    }
}

TEST_F(FullResView, ProductImageryIsReadByTheProductReaders) {
    namespace fx = products::fixture;
    fx::Scene scene;
    scene.ext = "t-3";
    scene.pixels = 60;
    scene.lines = 50;
    scene.bands = 3;
    const std::string path = fx::WriteInterleavedProduct(dir.path().string(), scene);
    ASSERT_FALSE(path.empty());
    doc->m_strExtension = "t-3";
    formats.m_pDoc = doc.get();
    // The header reader fills the document's size; with click (30, 25) and client 40 the window
    // starts at (10, 5).
    formats.ReadProductHeader(path);
    ASSERT_EQ(doc->m_display.cols, 60u) << ui.lastText();
    doc->m_redBand = 2;
    doc->m_greenBand = 1;
    doc->m_blueBand = 0;
    CSkyloomChild& v = Attach(path, "t-3", 60, 50, 3, 8, {30, 25}, 40);
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1) << ui.lastText();
    ASSERT_EQ(v.m_window, (platform::CRect{10, 5, 50, 45}));
    for (int y : {0, 17, 39})
        for (int x : {0, 21, 39}) {
            // Raw rows hold red band 2 at offset 3x and blue band 0 at 3x + 2.
            EXPECT_EQ(v.m_ppFloatRows[y][3 * x], fx::DefaultPixel(2, 5 + y, 10 + x)) << x << "," << y;
            EXPECT_EQ(v.m_ppFloatRows[y][3 * x + 2], fx::DefaultPixel(0, 5 + y, 10 + x)) << x << "," << y;
        }
    // Band 2's expected range is taken over the 40 x 40 window alone, and m_bandMin and m_bandMax
    // are indexed by band number.
    double lo = 1e9, hi = -1e9;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            lo = std::min<double>(lo, fx::DefaultPixel(2, 5 + y, 10 + x));
            hi = std::max<double>(hi, fx::DefaultPixel(2, 5 + y, 10 + x));
        }
    EXPECT_EQ(v.m_bandMin[2], lo);
    EXPECT_EQ(v.m_bandMax[2], hi);
}

// ReadGeoTiff called directly gives -1 and one message. The first paint with the focus tries again
// and adds a second; the next paint adds none. The reload hint allows one more attempt, which the
// repaint makes without a new OnSetFocus, giving the third message.
TEST_F(FullResView, UnopenableFileGivesMinusOneAndItsMessageOnce) {
    CSkyloomChild& v = Attach(dir.file("gone.tif"), "tif", 100, 100, 3, 8, {50, 50});
    EXPECT_EQ(v.ReadGeoTiff(), -1);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"failure in makegeo\n"});

    Paint();
    Paint();  // a failed read waits for a new request
    EXPECT_EQ(v.m_bLoaded, 0);
    EXPECT_EQ(doc->m_state.bFullResLoaded, 0);
    EXPECT_EQ(ui.texts().size(), 2u);

    doc->UpdateAllViews(nullptr, HINT_FULL_RES_RELOAD);
    Repaint();
    EXPECT_EQ(ui.texts().size(), 3u);
    EXPECT_EQ(ui.lastText(), "failure in makegeo\n");
}

// The paints a widget gets while the event loop runs as the program runs it.
int PaintsWhileRunning(QWidget* w, int ms) {
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    w->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    w->removeEventFilter(&counter);
    return counter.paints;
}

// A read that finds no reader is not asked for again by the repaint it brings: the
// program idles.
TEST_F(FullResView, CaptionsWithoutAReaderLeaveTheViewBlank) {
    // Each caption has no reader, so nothing loads and no message appears; at most two paints in
    // 300 ms after one update shows that a paint does not ask for the read again.
    for (const char* caption : {"tiff", "z9", "atc"}) {
        CSkyloomChild& v = Attach(dir.file("x.tiff"), caption, 100, 100, 3, 8, {50, 50});
        Paint();
        EXPECT_EQ(v.m_bLoaded, 0) << caption;
        EXPECT_EQ(doc->m_state.bFullResLoaded, 0) << caption;
        v.viewport()->update();
        EXPECT_LE(PaintsWhileRunning(v.viewport(), 300), 2) << caption;
    }
    EXPECT_TRUE(ui.texts().empty());
}


// Click (550, 650) with client 500 gives the window (300, 400, 800, 900). At zoom 2, with the
// zoomed area starting at (10, 20), view point (101, 51) maps to 300 + 10 + 101 / 2 = 360 and 400
// + 20 + 51 / 2 = 445, and the marker snaps to the zoom grid at (100, 50).
TEST_F(FullResView, ClickMapsTheViewPointToTheImageAndTellsTheOtherViews) {
    const std::string path = dir.file("big.mrz");
    WriteMrz(path, 1000, 1000, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 1000, 1000, 3, 8, {550, 650}, 500);
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1);
    ASSERT_EQ(v.m_window, (platform::CRect{300, 400, 800, 900}));

    v.m_zoom = 2;
    v.m_zoomRect.left = 10;
    v.m_zoomRect.top = 20;
    other.hints.clear();
    v.OnLButtonDown(QPoint(101, 51));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{360, 445}));
    EXPECT_EQ(other.hints, std::vector<long>{HINT_MARKER_MOVED});
    EXPECT_EQ(other.senders, std::vector<platform::CView*>{&v});
    EXPECT_EQ(v.m_marker, (platform::CPoint{100, 50}));
    EXPECT_EQ(v.m_zoomCentre, (platform::CPoint{})) << "the centre moves only at zoom 1";

    // Outside the view: ignored.
    v.OnLButtonDown(QPoint(520, 10));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{360, 445}));

    // Right arrow at zoom 4 moves the marker 4 view pixels, as a click there would.
    v.m_zoom = 4;
    // The marker moves from x 40 to 44, which at zoom 4 is image 300 + 11 = 311, and y 400 + 10 =
    // 410.
    v.m_zoomRect = {};
    v.m_marker = {40, 40};
    v.OnKeyDown(Qt::Key_Right);
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{300 + 44 / 4, 400 + 40 / 4}));
}

// A 40 x 300 bitmap with click (20, 100) and client 40 gives the window (0, 80, 40, 120); view
// point (5, 7) is image row 80 + 7 = 87 counted from the top, though bmp rows are stored
// bottom-up.
TEST_F(FullResView, BmpClickRecordsTheRowCountedFromTheTop) {
    const std::string path = dir.file("tall.bmp");
    sky::testing::writeFile(path, MakeBmp(40, 300, 24));
    CSkyloomChild& v = Attach(path, "bmp", 40, 300, 3, 8, {20, 100}, 40);
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1) << ui.lastText();
    ASSERT_EQ(v.m_window, (platform::CRect{0, 80, 40, 120}));
    v.OnLButtonDown(QPoint(5, 7));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{5, 87}));
    // The pixel under the click is image row 87 from the top (its green is its row).
    EXPECT_EQ(qGreen(v.m_pMemDC.pixel(5, 7)), 87);
    EXPECT_EQ(qBlue(v.m_pMemDC.pixel(5, 7)), 5);
}

// The AOI (40, 40, 140, 90) in view pixels at zoom 2 maps to image (1000 + 20, 2000 + 20, 1000 +
// 70, 2000 + 45), and a 1050-column image cuts the right edge to 1050. tif and pan send HINT_CROP
// with the rectangle; mrz sends nothing and leaves it empty, yet every case turns AOI mode off.
TEST_F(FullResView, CropSendsTheRectangleClippedToTheImage) {
    struct Case { const char* what; std::string ext; int cols; bool sent; platform::CRect rect; };
    const Case cases[] = {
        {"inside", "tif", 5000, true, {1020, 2020, 1070, 2045}},
        {"past the right edge", "tif", 1050, true, {1020, 2020, 1050, 2045}},
        {"product", "pan", 5000, true, {1020, 2020, 1070, 2045}},
        {"mrz does nothing", "mrz", 5000, false, {}},
    };
    for (const Case& c : cases) {
        // The file is never read: the window is set by hand below.
        CSkyloomChild& v = Attach(dir.file("x"), c.ext, c.cols, 5000, 3, 8, {0, 0});
        doc->m_strExtension = c.ext;
        doc->m_bTracker = 1;
        doc->m_bAoiMode = 1;
        doc->m_productRect = {};
        v.m_aoiRect = {40, 40, 140, 90};
        v.m_zoom = 2;
        v.m_window = {1000, 2000, 1500, 2500};
        other.hints.clear();
        v.OnCrop();
        EXPECT_EQ(doc->m_bAoiMode, 0) << c.what;
        EXPECT_EQ(doc->m_productRect, c.rect) << c.what;
        EXPECT_EQ(other.hints, c.sent ? std::vector<long>{HINT_CROP} : std::vector<long>{}) << c.what;
    }
}

// At m_size 500, zoom 4 shows 500 / 4 = 125 pixels, half of that 62, so centre (10, 490) is pulled
// to (62, 500 - 62 = 438) and the zoomed area starts at (0, 438 - 62 = 376). Zoom doubles up to 16
// and stops there; normal returns to 1 with origin 0, and zoom out stops at 1.
TEST_F(FullResView, ZoomKeepsTheCentreInsideTheSquare) {
    CSkyloomChild& v = Attach(dir.file("x.mrz"), "mrz", 1000, 1000, 3, 8, {0, 0});
    v.m_size = 500;
    v.m_zoom = 2;
    v.m_zoomCentre = {10, 490};
    v.OnZoomIn();
    EXPECT_EQ(v.m_zoom, 4);
    EXPECT_EQ(v.m_zoomCentre, (platform::CPoint{62, 438}));
    EXPECT_EQ(v.m_zoomRect.left, 0);
    EXPECT_EQ(v.m_zoomRect.top, 376);
    for (int i = 0; i < 4; ++i) v.OnZoomIn();
    EXPECT_EQ(v.m_zoom, 16);
    v.OnZoomNormal();
    EXPECT_EQ(v.m_zoom, 1);
    EXPECT_EQ(v.m_zoomRect.left, 0);
    EXPECT_EQ(v.m_zoomRect.top, 0);
    v.OnZoomOut();
    EXPECT_EQ(v.m_zoom, 1);
}

// The load tool's bands 5, 4 and 2 reach the document as 4, 3 and 1, one less each, but only while
// the overview holds no image, and taking them unloads the window.
TEST_F(FullResView, HintsReachTheViewAsTheirTableSays) {
    const std::string path = dir.file("h.mrz");
    WriteMrz(path, 200, 200, 5, MRZ_TYPE_UINT8, Ramp);
    doc->m_pLoadTool.adopt(new CLoadToolDlg);
    doc->m_pLoadTool->m_nRed = 5;
    doc->m_pLoadTool->m_nGreen = 4;
    doc->m_pLoadTool->m_nBlue = 2;
    CSkyloomChild& v = Attach(path, "mrz", 200, 200, 5, 8, {100, 100});
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1);

    doc->m_state.bImageLoaded = 1;
    doc->UpdateAllViews(nullptr, HINT_LOAD_BANDS);
    EXPECT_EQ(doc->m_redBand, 0) << "an image already shown keeps its bands";
    EXPECT_EQ(v.m_bLoaded, 1);

    doc->m_state.bImageLoaded = 0;
    doc->UpdateAllViews(nullptr, HINT_LOAD_BANDS);
    EXPECT_EQ(doc->m_redBand, 4);
    EXPECT_EQ(doc->m_greenBand, 3);
    EXPECT_EQ(doc->m_blueBand, 1);
    EXPECT_EQ(v.m_bLoaded, 0);

    v.OnKillFocus();
    // After the focus is lost, the reload hint gives it back, and the repaint reads with red band
    // 4; the window starts at (50, 50), so pixel (0, 0) is Ramp at row and column 50.
    doc->UpdateAllViews(nullptr, HINT_FULL_RES_RELOAD);
    EXPECT_TRUE(v.m_bHasFocus);
    Repaint();
    EXPECT_EQ(v.m_bLoaded, 1);
    EXPECT_EQ(qRed(v.m_pMemDC.pixel(0, 0)), int(Ramp(50, 50, 4)));

    doc->UpdateAllViews(nullptr, 1040);
    EXPECT_EQ(v.m_bLoaded, 1);

    // Click (120, 130) minus the window origin (50, 50) puts the marker at (70, 80).
    doc->m_state.ptClick = {120, 130};
    doc->UpdateAllViews(nullptr, HINT_MARKER_MOVED);
    EXPECT_EQ(v.m_marker, (platform::CPoint{70, 80}));
}

// Before anything is read the brightness message only reports missing data. After a read,
// brightness 227 adds 227 - 127 = 100 to red, clamped at 255, and the value stays in the view
// while the document keeps 127.
TEST_F(FullResView, BrightnessStaysInTheView) {
    const std::string path = dir.file("b.mrz");
    WriteMrz(path, 100, 100, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 100, 100, 3, 8, {50, 50});
    v.m_pBrightContrast->m_nBrightness = 200;
    v.SendMessage(WM_BRIGHT_CONTRAST);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Image Data NULL"});

    Paint();
    const int before = qRed(v.m_pMemDC.pixel(3, 3));
    v.m_pBrightContrast->m_nBrightness = 227;
    v.SendMessage(WM_BRIGHT_CONTRAST);
    EXPECT_EQ(qRed(v.m_pMemDC.pixel(3, 3)), std::min(255, before + 100));
    EXPECT_EQ(v.m_brightness, 227);
    EXPECT_EQ(doc->m_brightness, 127);
}

// Fit to window asks the other views for a new full-resolution window and unloads this one.
// Destroying the view lowers the open count from 2 to 1, clears the open flag, sends HINT_NONE and
// frees the rows.
TEST_F(FullResView, FitToWindowAndClosingTellTheDocument) {
    const std::string path = dir.file("c.mrz");
    WriteMrz(path, 100, 100, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 100, 100, 3, 8, {50, 50});
    Paint();
    other.hints.clear();
    v.OnFitToWindow();
    EXPECT_EQ(other.hints, std::vector<long>{HINT_VIEW_FULL_RES});
    EXPECT_EQ(v.m_bLoaded, 0);

    doc->m_state.fullResCount = 2;
    other.hints.clear();
    v.OnDestroy();
    EXPECT_EQ(doc->m_state.fullResCount, 1);
    EXPECT_EQ(doc->m_state.bFullResOpen, 0);
    EXPECT_EQ(other.hints, std::vector<long>{HINT_NONE});
    EXPECT_EQ(v.m_ppRgbRows.Count(), 0);
}

// A window grown beyond the area read (maximized) reads the area it now shows, around
// the click, and takes clicks all over it; shrinking it again reads nothing.
TEST_F(FullResView, AGrownWindowReadsTheAreaItShows) {
    const std::string path = dir.file("grow.mrz");
    WriteMrz(path, 300, 200, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 300, 200, 3, 8, {150, 100}, 80);
    Paint();
    ASSERT_EQ(v.m_window, (platform::CRect{110, 60, 190, 140}));
    v.resize(180, 180);
    Repaint();
    ASSERT_EQ(v.m_bLoaded, 1) << ui.lastText();
    EXPECT_EQ(v.m_window, (platform::CRect{60, 10, 240, 190}));
    EXPECT_EQ(v.m_pMemDC.size(), QSize(180, 180));
    const QRgb p = v.m_pMemDC.pixel(170, 170);
    EXPECT_EQ(qRed(p), int(Ramp(10 + 170, 60 + 170, 0)));
    v.OnLButtonDown(QPoint(170, 170));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{230, 180}));

    v.resize(120, 120);
    Repaint();
    EXPECT_EQ(v.m_window, (platform::CRect{60, 10, 240, 190}));
    EXPECT_TRUE(ui.texts().empty());
}

// After zoom in, the clipboard gets the whole 80 x 80 bitmap rather than the zoomed part shown, so
// pixel (10, 20) matches the bitmap.
TEST_F(FullResView, CopyPlacesTheWholeSquareBitmapOnTheClipboard) {
    const std::string path = dir.file("copy.mrz");
    WriteMrz(path, 200, 200, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 200, 200, 3, 8, {100, 100}, 80);
    Paint();
    v.OnZoomIn();
    v.OnEditCopy();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(80, 80));
    EXPECT_EQ(copied.pixel(10, 20), v.m_pMemDC.pixel(10, 20));
}

// The scale is printer dpi over screen dpi rounded up, and the printed width is the 120-pixel
// window times that scale; the PDF must exist and begin with its signature.
TEST_F(FullResView, PrintsTheWindowScaledToThePrinter) {
    const std::string path = dir.file("p.mrz");
    WriteMrz(path, 300, 300, 3, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 300, 300, 3, 8, {150, 150}, 120);
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1);
    ASSERT_FALSE(v.m_screenDpi.isEmpty());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.file("window.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    v.OnPrint(printer);
    const int scaleX = (printer.logicalDpiX() + v.m_screenDpi.width() - 1) / v.m_screenDpi.width();
    EXPECT_GT(scaleX, 1);
    EXPECT_EQ(v.m_printerDpi.width(), printer.logicalDpiX());
    EXPECT_EQ(v.m_printSize.width(), 120 * scaleX);
    EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 1000);
    EXPECT_EQ(sky::testing::readFile(pdf).substr(0, 4), "%PDF");
}

}  // namespace

namespace {

TEST_F(FullResView, FiltersGoToTheOverviewOrFilterTheWindowsOwnRows) {
    const std::string path = dir.file("filters.mrz");
    WriteMrz(path, 300, 200, 9, MRZ_TYPE_UINT8, Ramp);
    CSkyloomChild& v = Attach(path, "mrz", 300, 200, 9, 8, {150, 100});
    Paint();
    ASSERT_EQ(v.m_bLoaded, 1);
    // While the overview holds an image its dialog is asked for.
    doc->m_state.bImageLoaded = 1;
    other.hints.clear();
    v.OnFilters();
    EXPECT_EQ(other.hints, std::vector<long>{HINT_SHOW_FILTERS});
    EXPECT_EQ(v.FilterDialog(), nullptr);
    // Else the window filters its own rows.
    doc->m_state.bImageLoaded = 0;
    v.OnFilters();
    ASSERT_NE(v.FilterDialog(), nullptr);
    CFilterDialog& dlg = *v.FilterDialog();
    EXPECT_TRUE(dlg.isVisible());
    const int before = v.m_ppRgbRows[40][3 * 30];
    // Emboss is expected to give 128 plus the byte down-right of (30, 40) minus the byte up-left;
    // the dialog's controls are found by object name.
    const int expected = 128 + v.m_ppRgbRows[41][3 * 31] - v.m_ppRgbRows[39][3 * 29];
    dlg.findChild<QComboBox*>("1066")->setEditText("Emboss");
    other.hints.clear();
    dlg.findChild<QPushButton*>("1052")->click();
    EXPECT_EQ(other.hints, std::vector<long>{HINT_FILTERED});
    EXPECT_NE(v.m_ppRgbRows[40][3 * 30], before);
    EXPECT_EQ(v.m_ppRgbRows[40][3 * 30], expected);
    // The bitmap is rebuilt from the filtered rows, and HINT_FILTERED goes to the other views.
    EXPECT_EQ(qRed(v.m_pMemDC.pixel(30, 40)), expected) << "the bitmap shows the filtered rows";
    dlg.hide();
}

}  // namespace

// The window's own ranges leave declared no-data and NaN out as the overview's do:
// every kind of sample shows the relief at the levels of the 16-bit file, fill 0.
TEST_F(FullResView, NoDataIsLeftOutOfTheWindowsStretch) {
    using fixture::kFillSide;
    TempDir files;
    int n = 0;
    // Each fill case writes a kFillSide-square tif with its own sample kind and fill; after the
    // overview's step-1 load, the window read around (12, 12) with client 64 is expected to cover
    // the whole square.
    for (const fixture::FillCase& c : fixture::kFillCases) {
        SCOPED_TRACE(c.name);
        const std::string path = files.file("fill" + std::to_string(n++) + ".tif");
        ASSERT_TRUE(fixture::writeTiff(path, fixture::FillRecipe(c)));
        doc = std::make_unique<CSkyloomDoc>();
        doc->m_pDisplayWnd = &displayWindow;
        doc->m_redBand = doc->m_greenBand = doc->m_blueBand = 0;
        ASSERT_EQ(OverviewLoad(path, "tif", 0), 1) << ui.lastText();
        CSkyloomChild& v = Attach(path, "tif", int(kFillSide), int(kFillSide), 1, c.bits, {12, 12}, 64);
        Paint();
        ASSERT_EQ(v.m_bLoaded, 1) << ui.lastText();
        const platform::CRect w = v.m_window;
        ASSERT_EQ(w, (platform::CRect{0, 0, int(kFillSide), int(kFillSide)}));
        // The stretch must run from 0 to kReliefTop, with the fill and NaN excluded, so band 0's
        // bytes equal ReliefLevel at every pixel.
        EXPECT_EQ(v.m_bandMax[0], fixture::kReliefTop);
        EXPECT_EQ(v.m_bandMin[0], 0.0);
        std::vector<int> shown, expected;
        for (std::uint32_t r = 0; r < kFillSide; ++r)
            for (std::uint32_t col = 0; col < kFillSide; ++col) {
                shown.push_back(v.m_ppRgbRows[r][3 * col]);
                expected.push_back(fixture::ReliefLevel(r, col));
            }
        EXPECT_EQ(shown, expected);
        // The view goes before the rows are freed and the next case replaces the document.
        view.reset();
        doc->FreeDisplayRows();
    }
}
