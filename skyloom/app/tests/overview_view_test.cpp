// The overview view driven through the real program: open each format, choose bands,
// render, zoom, click, pass hints and save.
#include "skyloom/app/ChildFrm.h"
#include "skyloom/app/Hints.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/app/Splash.h"
#include "skyloom/doc/SkyloomDoc.h"

#include "platform/testing/PipeRelease.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "raster/core/ImageInfo.h"
#include "raster/tests/JpegFixtures.h"
#include "raster/tests/FillFixture.h"
#include "raster/tests/TiffFixture.h"
#include "skyloom/app/tests/UiDriver.h"

#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using sky::testing::ScriptedUi;
using sky::testing::TempDir;

using Sample = std::function<int(int b, int r, int c)>;

// Every band reaches 0 and 255, so a GeoTIFF of the same samples displays the same.
int DefaultSample(int b, int r, int c) {
    // The corner sample is 255 in every band, so each band's maximum is 255 whatever the band
    // index.
    if (r == 0 && c == 0) return 255;
    // Every other sample stays in 0..249; for example band 1, row 2, column 3 gives (40 + 14 + 9)
    // % 250 = 63.
    return (40 * b + 7 * r + 3 * c) % 250;
}

// Writes an 8-bit MRZ file: a header formatted from a CImageInfo, then the samples. For each row,
// each band's full line of columns follows in turn. With samples false only the header is written,
// so a caller can extend the file itself.
void WriteMrz8(const std::string& path, int cols, int rows, int bands, const Sample& sample, bool samples = true) {
    auto info = std::make_unique<CImageInfo>();
    info->m_rows = rows;
    info->m_cols = cols;
    info->m_bands = bands;
    info->m_dataType = MRZ_TYPE_UINT8;
    // The sample loops below write row by row, band by band within a row, and column by column
    // within a band.
    info->m_interleave = 1;
    MrzHeaderBytes header;
    // FormatMrzHeader fills the header bytes from the info's rows, columns, bands and data type,
    // so these fields must be set first.
    FormatMrzHeader(*info, header);
    std::string bytes(header.data(), header.size());
    // Skipped when samples is false, as in the huge-image test, which grows the file with
    // resize_file instead of writing billions of bytes.
    if (samples)
        for (int r = 0; r < rows; ++r)
            for (int b = 0; b < bands; ++b)
                for (int c = 0; c < cols; ++c) bytes += static_cast<char>(sample(b, r, c));
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the caller opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A bottom-up 24-bit BMP whose pixel (x, y) is (red, green, blue) of sample bands 0, 1, 2.
void WriteBmp24(const std::string& path, int width, int height, const Sample& sample) {
    // Each BMP row is padded to a multiple of 4 bytes: width 40 gives 120 bytes, width 2 gives 6
    // rounded up to 8.
    const int stride = (width * 3 + 3) / 4 * 4;
    // 54 bytes hold the 14-byte file header and the 40-byte info header; the buffer starts zeroed,
    // so every field not set below is 0.
    std::string out(54 + stride * height, '\0');
    // Stores v little-endian at byte offset at, as BMP fields require.
    auto put32 = [&](int at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) out[at + k] = static_cast<char>(v >> (8 * k));
    };
    out[0] = 'B';
    out[1] = 'M';
    // The total file size, header included.
    put32(2, static_cast<std::uint32_t>(out.size()));
    // Pixel data starts right after the 54 header bytes.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which the row addressing below
    // follows.
    put32(22, static_cast<std::uint32_t>(height));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < height; ++y) {
        // Image row y is stored at position height - 1 - y, so row 0 is the last row in the file.
        char* row = out.data() + 54 + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x) {
            // BMP stores blue, green, red in that order, so band 2 is written first and band 0
            // last.
            row[3 * x] = static_cast<char>(sample(2, y, x));
            row[3 * x + 1] = static_cast<char>(sample(1, y, x));
            row[3 * x + 2] = static_cast<char>(sample(0, y, x));
        }
    }
    std::ofstream(path, std::ios::binary) << out;
}

// A contiguous 8-bit GeoTIFF with origin (500000, 4000000) and 30 m pixels.
void WriteGeoTiff(const std::string& path, int cols, int rows, int bands, const Sample& sample) {
    // XTIFFOpen is the GeoTIFF-aware open, so the tie-point and pixel-scale tags set below are
    // known to the library.
    TIFF* tif = XTIFFOpen(path.c_str(), "w");
    // ASSERT_NE in a void helper returns from the helper only; the calling test continues unless
    // it checks for fatal failures.
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(cols));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(rows));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(bands));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, std::uint16_t(SAMPLEFORMAT_UINT));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    // Only a 3-band file is tagged RGB; 1-, 2- and 4-band files are tagged min-is-black.
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, std::uint16_t(bands == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_NONE));
    // One row per strip lets each TIFFWriteScanline call below write a single row without
    // compression.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(1));
    // Ties raster point (0, 0, 0) to model point (500000, 4000000, 0).
    const double tie[6] = {0, 0, 0, 500000.0, 4000000.0, 0};
    // 30 model units per pixel in both X and Y. The read-out test relies on this: pixel (2, 3)
    // becomes 500000 + 2 × 30 = 500060 and 4000000 - 3 × 30 = 3999910.
    const double scale[3] = {30.0, 30.0, 0.0};
    TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, 3, scale);
    GTIF* gtif = GTIFNew(tif);
    GTIFKeySet(gtif, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    GTIFKeySet(gtif, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    GTIFKeySet(gtif, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32643);
    // One scanline of contiguous samples: pixel c's band b is at c × bands + b.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(cols) * bands);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            for (int b = 0; b < bands; ++b) row[c * bands + b] = static_cast<std::uint8_t>(sample(b, r, c));
        // TIFFWriteScanline returns 1 on success; row r must be written in increasing order for an
        // uncompressed strip file.
        ASSERT_EQ(TIFFWriteScanline(tif, row.data(), std::uint32_t(r), 0), 1);
    }
    // The GeoKeys are written into the directory before the file is closed, which is what makes
    // the file a GeoTIFF rather than a plain TIFF.
    GTIFWriteKeys(gtif);
    GTIFFree(gtif);
    XTIFFClose(tif);
}

// Mirrors the display's brightness and contrast mapping. Each value becomes contrast/100 × v +
// (brightness - 127), clamped to 0..255. With the defaults 127 and 100 it is the identity. With
// 227 and 50, v = 200 gives 100 + 100 = 200, and v = 255 gives 227.5, which becomes 227.
QRgb Expected(int r, int g, int b, int brightness = 127, int contrast = 100) {
    auto level = [&](int v) {
        const float x = contrast / 100.0f * v + (brightness - 127);
        // int(x) truncates toward zero; the clamp keeps the result a valid colour channel.
        return x < 0 ? 0 : x > 255 ? 255 : int(x);
    };
    return qRgb(level(r), level(g), level(b));
}

// Fixture giving each test a scripted UI, a temporary folder and a fresh running application.
// Members are built in the order ui, dir, app and destroyed in reverse, so the application is torn
// down before the folder and the scripted UI.
class Overview : public ::testing::Test {
protected:
    void SetUp() override {
        // The test stops at once if the application does not reach its running state.
        ASSERT_EQ(app.InitInstance({}), CSkyloomApp::StartResult::Running);
        CSplashWnd::HideSplashScreen();
        // A fixed main-window size gives the window-sizing test a known client area to compare
        // against.
        AfxGetMainWnd()->resize(1000, 800);
    }
    void TearDown() override {
        // Documents are closed before ExitInstance so their windows go while the application still
        // exists.
        app.CloseAllDocuments();
        app.ExitInstance();
    }

    CSkyloomDoc* Open(const std::string& path) {
        // Returns nullptr when the open is refused, as the refusal tests check.
        CSkyloomDoc* doc = app.OpenDocumentFile(path);
        // Lets queued window events run so views and the Load Tool are shown before the test
        // inspects them.
        QApplication::processEvents();
        return doc;
    }
    // Yields nullptr if the document's display window is not an overview view.
    static CSkyloomView* ViewOf(CSkyloomDoc* doc) { return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd); }
    // Chooses the bands (1-based) in the Load Tool and presses LOAD.
    void Load(CSkyloomDoc* doc, int red, int green, int blue, bool fullRes = false) {
        // The Load Tool belongs to the document and must be visible, that is, waiting for bands.
        // Pictures that load at once are never passed here.
        CLoadToolDlg* tool = doc->m_pLoadTool.get();
        ASSERT_TRUE(tool && tool->isVisible());
        // Each band field is found by its object name, which is the control id in decimal, and
        // filled through the UI driver like typing.
        auto type = [&](int id, int band) {
            overview_test::Type(tool->findChild<QLineEdit*>(QString::number(id)), QString::number(band));
        };
        type(1025, red);
        type(1023, green);
        type(1024, blue);
        // Set explicitly each time, so a full-resolution request only happens when the caller asks
        // for one.
        tool->findChild<QCheckBox*>("1103")->setChecked(fullRes);
        // Pressing the button runs the load. The events after it let the view rebuild before the
        // caller checks bImageLoaded.
        overview_test::Click(tool->findChild<QPushButton*>("1030"));
        QApplication::processEvents();
    }
    // The pixels shown on screen.
    static QImage Screen(CSkyloomView* view) { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    ScriptedUi ui;
    TempDir dir;
    CSkyloomApp app;
};

// Expected bitmap of bands (0-based) red, green, blue of a sample function.
QImage ExpectedImage(int cols, int rows, const Sample& s, int rb, int gb, int bb, int brightness = 127,
                     int contrast = 100) {
    // Built as RGB32, the same format Screen returns, so whole images and single pixels compare by
    // value.
    QImage img(cols, rows, QImage::Format_RGB32);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            img.setPixel(x, y, Expected(s(rb, y, x), s(gb, y, x), s(bb, y, x), brightness, contrast));
    return img;
}

// Fails at once on a size mismatch. Otherwise every differing pixel is counted, but only the first
// three are reported (differences 1, 2 and 3 pass the < 4 test), and the final check gives the
// total.
void ExpectSameImage(const QImage& got, const QImage& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    int differences = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && ++differences < 4)
                ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << std::hex << got.pixel(x, y) << " != "
                              << want.pixel(x, y);
    EXPECT_EQ(differences, 0) << what;
}

// An MRZ opens without an image and waits in the Load Tool for bands. The chosen bands then
// render, and a rebuild with new brightness and contrast follows the mapping of Expected.
TEST_F(Overview, MrzWaitsForBandsThenRendersThem) {
    const std::string path = dir.file("scene.mrz");
    WriteMrz8(path, 40, 30, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CSkyloomView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    // Opening alone leaves the image unloaded until bands are chosen.
    EXPECT_EQ(doc->m_state.bImageLoaded, 0);
    EXPECT_EQ(doc->GetTitle(), path);
    EXPECT_EQ(view->GetWindowText(), "mrz");
    // The Load Tool takes 1-based bands 3, 1, 2; the document stores them 0-based, so red is band
    // 2.
    Load(doc, 3, 1, 2);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    EXPECT_EQ(doc->m_redBand, 2);
    ExpectSameImage(*view->Bitmap(), ExpectedImage(40, 30, DefaultSample, 2, 0, 1), "mrz bands 3, 1, 2");
    // The fields are set directly and BuildDisplay is called by hand; it returns 0 when the
    // rebuild succeeds.
    view->m_brightness = 227;
    view->m_contrast = 50;
    ASSERT_EQ(view->BuildDisplay(), 0);
    ExpectSameImage(*view->Bitmap(), ExpectedImage(40, 30, DefaultSample, 2, 0, 1, 227, 50), "brightness 227 contrast 50");
}

// A GeoTIFF's display is stretched by each band's maximum. The single 200 at (1, 1) sets the
// maximum, since every other sample is below 150.
TEST_F(Overview, GeoTiffScaledByItsBandMaxima) {
    const std::string path = dir.file("scene.TIF");
    // Maximum 200 in every band: displayed as value x 255 / 200.
    const Sample s = [](int b, int r, int c) { return r == 1 && c == 1 ? 200 : (b * 30 + r * 5 + c) % 150; };
    WriteGeoTiff(path, 40, 30, 3, s);
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 2, 3);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    // Integer scaling as in the display: 100 becomes 127, and 149 becomes 37995 / 200, which
    // truncates to 189.
    const Sample shown = [&](int b, int r, int c) { return s(b, r, c) * 255 / 200; };
    ExpectSameImage(*view->Bitmap(), ExpectedImage(40, 30, shown, 0, 1, 2), "GeoTIFF");
    // range[0] holds the red band's maximum, the 200 used as the divisor above.
    EXPECT_DOUBLE_EQ(doc->m_display.range[0], 200.0);
}

// For images smaller and larger than the window, the first load resizes the child window to fit
// the display inside the main window's MDI area. Each case is closed before the next, so the
// active frame is always the new document's.
TEST_F(Overview, TheFirstLoadSizesTheWindowToTheImageWithinTheMainWindow) {
    struct Case { const char* name; int cols, rows; };
    const Case cases[] = {{"20 x 20", 20, 20},
                          {"small", 40, 30},
                          {"wider than the window", 700, 500},
                          {"wider than the main window", 3000, 400}};
    for (const auto& c : cases) {
        const std::string path = dir.file(std::string(c.name) + ".mrz");
        WriteMrz8(path, c.cols, c.rows, 3, DefaultSample);
        CSkyloomDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr) << c.name;
        CSkyloomView* view = ViewOf(doc);
        // Measured before Load, because the load itself resizes the window.
        const QSize opened = view->viewport()->size();
        Load(doc, 1, 2, 3);
        ASSERT_EQ(doc->m_state.bImageLoaded, 1) << c.name;
        const QSize shown = view->viewport()->size();
        QMdiSubWindow* frame = AfxGetMainWnd()->MDIGetActive();
        ASSERT_NE(frame, nullptr) << c.name;
        // The MDI viewport rectangle is the room the main window gives its children, the area
        // every frame must stay within.
        const QRect area = frame->mdiArea()->viewport()->rect();
        // Never beyond the main window's client area.
        EXPECT_TRUE(area.contains(frame->geometry())) << c.name;
        // A small image's window is fitted as a large one's: to the display, as far as
        // its caption allows, not left at the size it opened with.
        if (c.cols < opened.width()) {
            // The frame size minus the viewport size is the room the frame's borders and caption
            // take.
            const QSize border = frame->size() - shown;
            // The frame may exceed display plus border only up to its own minimum width, which the
            // caption needs for small images such as 20 × 20.
            EXPECT_LE(frame->width(), std::max(doc->m_displayWidth + border.width(), frame->minimumSizeHint().width()))
                << c.name;
            EXPECT_LE(frame->height(), std::max(doc->m_displayHeight + border.height(), frame->minimumSizeHint().height()))
                << c.name;
        }
        // The whole display shows where the main window has room for it; a wider image
        // is sampled to the room there is, not to the window it opened in.
        if (doc->m_displayWidth + 40 < area.width()) {
            // Checked only when the display plus a 40-pixel margin fits the area. Then every
            // display column is visible, and rows are visible up to the area height less 100.
            EXPECT_GE(shown.width(), doc->m_displayWidth) << c.name;
            EXPECT_GE(shown.height(), std::min(doc->m_displayHeight, area.height() - 100)) << c.name;
        }
        // A 3000-column image is sampled to the area's width, so its display ends wider than the
        // smaller viewport it opened with.
        if (c.cols > area.width()) EXPECT_GT(doc->m_displayWidth, opened.width()) << c.name;
        // An image that fits with 40 pixels to spare is shown without skipping columns, one image
        // column per display column.
        if (c.cols < area.width() - 40) EXPECT_EQ(doc->m_display.stepX, 1) << c.name;
        // Closing before the next case keeps MDIGetActive and the recent sizes from depending on
        // earlier cases.
        app.CloseAllDocuments();
        QApplication::processEvents();
    }
}

// BMP and JPEG files are loaded on opening, with no Load Tool. The JPEG is compared with its own
// decoded pixels, because its compression does not keep the written samples.
TEST_F(Overview, PicturesRenderAsSoonAsOpened) {
    const std::string bmp = dir.file("photo.bmp");
    WriteBmp24(bmp, 40, 30, DefaultSample);
    CSkyloomDoc* doc = Open(bmp);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    ExpectSameImage(*ViewOf(doc)->Bitmap(), ExpectedImage(40, 30, DefaultSample, 0, 1, 2), "BMP");

    const std::string jpg = dir.file("photo.JPG");
    // Writes a 40 × 30, 3-component JPEG fixture.
    sky::testing::jpeg::writeJpeg(jpg, 40, 30, 3);
    // Decodes the same file into interleaved 3-byte pixels, the expected source for the comparison
    // below.
    const std::vector<std::uint8_t> decoded = sky::testing::jpeg::decodeAll(jpg, 3);
    CSkyloomDoc* jdoc = Open(jpg);
    ASSERT_NE(jdoc, nullptr);
    ASSERT_EQ(jdoc->m_state.bImageLoaded, 1);
    // Pixel (c, r) band b is at (r × 40 + c) × 3 + b in the decoded buffer.
    const Sample fromJpeg = [&](int b, int r, int c) { return decoded[(r * 40 + c) * 3 + b]; };
    ExpectSameImage(*ViewOf(jdoc)->Bitmap(), ExpectedImage(40, 30, fromJpeg, 0, 1, 2), "JPEG");
}

// At zoom 1 the screen shows the bitmap pixel for pixel. At zoom 2 each bitmap pixel fills 2 × 2
// screen pixels, starting at the zoom rectangle's top-left. Pixels within 14 of the marker are
// skipped in both checks.
TEST_F(Overview, ScreenShowsTheBitmapAtZoomOneAndTwo) {
    const std::string path = dir.file("scene.mrz");
    WriteMrz8(path, 80, 60, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 2, 3);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    const QImage bitmap = *view->Bitmap();
    // Away from the marker, at (10, 10).
    auto farFromMarker = [&](int x, int y) { return std::abs(x - view->m_marker.x()) > 14 || std::abs(y - view->m_marker.y()) > 14; };
    QImage screen = Screen(view);
    // Every third pixel is sampled at zoom 1, enough to catch offsets or colour changes.
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 80; x += 3)
            if (farFromMarker(x, y)) ASSERT_EQ(screen.pixel(x, y), bitmap.pixel(x, y)) << x << "," << y;

    // Zooms in through the main window's command route, as the menu command would, rather than
    // calling the view.
    AfxGetMainWnd()->GetCommandRoute().Execute(ID_ZOOM_IN);
    ASSERT_EQ(doc->m_state.zoom, 2);
    // The bitmap pixel drawn at the screen's top-left; the other screen pixels are mapped from it.
    const QPoint origin = view->m_zoomRect.topLeft();
    QApplication::processEvents();
    screen = Screen(view);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            if (farFromMarker(x, y))
                ASSERT_EQ(screen.pixel(x, y), bitmap.pixel(origin.x() + x / 2, origin.y() + y / 2)) << x << "," << y;
    // Keeps the zoom-2 screen as a PNG for inspection; nothing reads it back.
    screen.save("/tmp/overview_zoom2.png");
    // Returns the view to zoom 1, which the check below confirms.
    view->OnZoomNormal();
    EXPECT_EQ(doc->m_state.zoom, 1);
}

// Zoom, zoom-rectangle origin and display steps are forced, then one click is checked through the
// whole chain from view point to image point.
TEST_F(Overview, ClickMapsViewToImageThroughZoomAndSteps) {
    const std::string path = dir.file("scene.mrz");
    WriteMrz8(path, 40, 30, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 2, 3);
    // With zoom 2, origin (150, 150) and steps of 4, the click (100, 60) maps to ((150 + 100/2) ×
    // 4, (150 + 60/2) × 4) = (800, 720).
    doc->m_state.zoom = 2;
    view->m_zoomRect.moveTopLeft(QPoint(150, 150));
    doc->m_display.stepX = doc->m_display.stepY = 4;
    // The drawn image is 600 × 600 view pixels, so a click at x = 700 lies outside it.
    doc->m_state.rcImage = {0, 0, 600, 600};
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, QPoint(100, 60));
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{800, 720}));
    EXPECT_EQ(view->m_marker, QPoint(100, 60));
    EXPECT_EQ(doc->m_state.ptMarker, (platform::CPoint{100, 60}));
    // The zoom centre stays at (10, 10) because the click happened at zoom 2.
    EXPECT_EQ(view->m_zoomCentre, QPoint(10, 10)) << "the zoom centre follows clicks at zoom 1 only";
    // Outside the drawn image nothing moves.
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, QPoint(700, 60));
    // The click outside left ptClick at its previous value.
    EXPECT_EQ(doc->m_state.ptClick, (platform::CPoint{800, 720}));
}

// Mouse moves write the position and band values into status panes 1 and 2. The format depends on
// the Numeric Values switches and the coordinate mode. For pixel (2, 3) DefaultSample gives 7 × 3
// + 3 × 2 = 27 in band 0, then 67 and 107.
TEST_F(Overview, ReadoutInTheStatusBar) {
    const std::string path = dir.file("scene.tif");
    WriteGeoTiff(path, 40, 30, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 2, 3);
    QApplication::processEvents();
    view->setFocus();
    QApplication::processEvents();
    view->m_bHasFocus = true;  // the offscreen platform may not activate the window
    // The move is in view pixels; at zoom 1 with no steps this is image column 2, row 3.
    view->OnMouseMove(0, QPoint(2, 3));
    EXPECT_EQ(AfxGetMainWnd()->PaneText(1), "X : 2  Y : 3");
    // The Numeric Values window starts with raw values on: they replace the label.
    EXPECT_EQ(AfxGetMainWnd()->PaneText(2), "1:  27  2:  67  3: 107");
    // With neither switch on the label stays alone.
    doc->m_pNumericValues->m_bRaw = 0;
    view->OnMouseMove(0, QPoint(2, 3));
    EXPECT_EQ(AfxGetMainWnd()->PaneText(2), "Channels R: G: B: ");
    // In geocoded mode the pixel is placed by the GeoTIFF tie point and 30-unit scale: X = 500060,
    // Y = 3999910.
    doc->m_coordMode = COORDS_GEOCODED;
    view->OnMouseMove(0, QPoint(2, 3));
    EXPECT_EQ(AfxGetMainWnd()->PaneText(1), "X : 500060.000000  Y : 3999910.000000");
    // A click after switching to geocoded mode changes the label in pane 2 to name the channels by
    // band number.
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, QPoint(5, 6));
    EXPECT_EQ(AfxGetMainWnd()->PaneText(2), "Channels 1: 2: 3: ");
}

// The read-outs belong to the active document: opening another one or switching
// windows blanks them, and the next move shows that document's.
TEST_F(Overview, ReadoutsFollowTheActiveDocument) {
    // The pane texts of the main window before any document is open are the blank state that later
    // checks expect.
    CMainFrame& frame = *AfxGetMainWnd();
    const QString blankX = frame.PaneText(1), blankValues = frame.PaneText(2);
    const std::string first = dir.file("first.tif"), second = dir.file("second.tif");
    WriteGeoTiff(first, 40, 30, 3, DefaultSample);
    // Every sample of the second file is 9, so any pixel shows 9 in all three bands.
    WriteGeoTiff(second, 20, 20, 3, [](int, int, int) { return 9; });
    CSkyloomDoc* a = Open(first);
    Load(a, 1, 2, 3);
    ViewOf(a)->m_bHasFocus = true;
    ViewOf(a)->OnMouseMove(0, QPoint(2, 3));
    ASSERT_EQ(frame.PaneText(1), "X : 2  Y : 3");
    ASSERT_EQ(frame.PaneText(2), "1:  27  2:  67  3: 107");

    // Opening another document resets the panes to blank even though the first view had written
    // them.
    CSkyloomDoc* b = Open(second);
    QApplication::processEvents();
    EXPECT_EQ(frame.PaneText(1), blankX);
    EXPECT_EQ(frame.PaneText(2), blankValues);
    Load(b, 1, 2, 3);
    ViewOf(b)->m_bHasFocus = true;
    // The second document's values appear only after its own mouse move.
    ViewOf(b)->OnMouseMove(0, QPoint(1, 1));
    EXPECT_EQ(frame.PaneText(2), "1:   9  2:   9  3:   9");

    // Activating the first document's frame blanks the panes again rather than restoring its
    // earlier read-out.
    frame.ActivateFrame(frame.FramesOf(a).front());
    QApplication::processEvents();
    EXPECT_EQ(frame.PaneText(1), blankX);
    EXPECT_EQ(frame.PaneText(2), blankValues);
    // Closing the last window leaves nothing behind either.
    ViewOf(a)->OnMouseMove(0, QPoint(2, 3));
    // Both documents are closed after a move that wrote the panes, and the values pane must end
    // blank.
    app.CloseDocument(a);
    app.CloseDocument(b);
    QApplication::processEvents();
    EXPECT_EQ(frame.PaneText(2), blankValues);
}

// A view that keeps every OnUpdate it receives, sender and hint, in arrival order. The tests
// attach it with AddView and detach it with RemoveView before it goes out of scope.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView* sender, long hint) override { seen.push_back({sender, hint}); }
    std::vector<std::pair<platform::CView*, long>> seen;
};

// Hints from the document reach views other than the sender. A hint the view does not handle
// leaves bitmap and zoom alone. Colour-table and load hints cause a rebuild or a full-resolution
// reload.
TEST_F(Overview, HintsReachOtherViewsAndUnknownOnesChangeNothing) {
    const std::string path = dir.file("scene.mrz");
    // Single-band grey ramp: pixel (3, 0) is 3.
    const Sample grey = [](int, int r, int c) { return (r * 40 + c) % 256; };
    WriteMrz8(path, 40, 30, 1, grey);
    CSkyloomDoc* doc = Open(path);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 1, 1);
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    QApplication::processEvents();
    HintRecorder other;
    doc->AddView(&other);

    // A click tells the other views, not the clicked one.
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, QPoint(5, 5));
    ASSERT_EQ(other.seen.size(), 1u);
    // The clicked view is the sender, and only the added view records it.
    EXPECT_EQ(other.seen[0], std::make_pair(static_cast<platform::CView*>(view), long(HINT_MARKER_MOVED)));

    // An unknown hint changes nothing.
    const QImage before = *view->Bitmap();
    const int zoom = doc->m_state.zoom;
    // Pseudo-colour is switched on and table 0 inverted before the unknown hint, so the unchanged
    // bitmap shows that hint made no rebuild.
    doc->m_bPseudoColor = 1;
    for (int i = 0; i < 256; ++i) doc->m_pseudoColorLut[0][i] = 255 - i;
    // 1040 is a hint value the view does not act on, so nothing may change.
    doc->UpdateAllViews(nullptr, 1040);
    EXPECT_EQ(*view->Bitmap(), before);
    EXPECT_EQ(doc->m_state.zoom, zoom);
    // A colour table hint rebuilds: the grey picture takes the pseudo-colours.
    doc->UpdateAllViews(nullptr, HINT_COLOR_TABLE);
    // Only table 0 was inverted, so pixel (3, 0) turns red 255 - 3 = 252 while green keeps the
    // grey value 3.
    EXPECT_EQ(qRed(view->Bitmap()->pixel(3, 0)), 255 - 3);
    EXPECT_EQ(qGreen(view->Bitmap()->pixel(3, 0)), 3);

    // A load while a full-resolution window is open tells every view to read again.
    other.seen.clear();
    // With a full-resolution window marked open, a band load must also send the reload hint with
    // no sender.
    doc->m_state.bFullResOpen = 1;
    doc->UpdateAllViews(nullptr, HINT_LOAD_BANDS);
    const auto reload = std::make_pair(static_cast<platform::CView*>(nullptr), long(HINT_FULL_RES_RELOAD));
    EXPECT_NE(std::find(other.seen.begin(), other.seen.end(), reload), other.seen.end());
    doc->RemoveView(&other);
}

// A header claiming 60000 × 60000 × 3 bytes, about 10.8 billion, asks for a full-resolution load.
// The load is refused with a message, and the document stays unloaded with no RGB rows.
TEST_F(Overview, FullResolutionOfAHugeImageIsRefused) {
    const std::string path = dir.file("huge.mrz");
    WriteMrz8(path, 60000, 60000, 3, DefaultSample, false);
    // The file holds every sample its header claims (sparse, so nothing is written).
    std::filesystem::resize_file(path, std::filesystem::file_size(path) + std::uintmax_t(60000) * 60000 * 3);
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    // The last argument ticks the full-resolution box.
    Load(doc, 1, 2, 3, true);
    EXPECT_EQ(ui.lastText(), "Not enough memory to display the image");
    // The file and what it claims stand beneath the text.
    EXPECT_EQ(ui.messages.back().detail.rfind(path + ": it claims 60000 lines of 60000 pixels;", 0), 0u)
        << ui.messages.back().detail;
    EXPECT_EQ(doc->m_state.bImageLoaded, 0);
    EXPECT_TRUE(doc->m_ppRgbRows.IsEmpty());
}

// Each broken or unsupported file is refused with its own message. No document, child window or
// recent-file entry is left behind. A good file then still joins the recent list at the top.
TEST_F(Overview, RefusedOpensLeaveNoWindowAndNoRecentFile) {
    const std::string rle = [] {
        // A 62-byte BMP: a 54-byte header and 8 pixel bytes for a 2 × 2 image at 8 bits.
        std::string b(54 + 8, '\0');
        // Offset 30 is the BMP compression field; setting it non-zero gives the compression
        // refusal, and the 20-byte cut gives the short-file refusal.
        b[0] = 'B', b[1] = 'M', b[10] = 54, b[14] = 40, b[18] = 2, b[22] = 2, b[26] = 1, b[28] = 8, b[30] = 1;
        return b;
    }();
    struct Case { const char* name; std::string bytes; const char* message; };
    const Case cases[] = {
        {"grid.z9", "x", "Unknown File Format"},
        {"scene.tiff", "x", "Unknown File Format"},
        {"scene.t-3", "x", "Choose imagery data"},
        {"words.tif", "not a picture", "failure in opening tif file\n"},
        {"empty.tif", "", "failure in opening tif file\n"},
        {"cut.tif", "II*\0\x08\0\0\0\x0C\0", "failure in opening tif file\n"},
        {"rle.bmp", rle, "Compression not supported"},
        {"cut.bmp", rle.substr(0, 20), "Irregular file"},
        {"words.jpg", "not a picture", "Not a valid JPEG file: Not a JPEG file: starts with 0x6e 0x6f"},
        {"empty.mrz", "", "Could not open file :: ReadMRZHeader"},
        {"blank.mrz", std::string(1, '\0'), "Unsupported mrz header : 0 rows and 0 columns"},
        {"imagery.t-3", "", "not open / shared by another program"},
        {"imagery.t-4", std::string(1, '\0'), "Record length 0 does not hold prefix, samples and suffix of the imagery"},
    };
    // The list before any attempt; each refused open must leave it exactly equal.
    const std::vector<std::string> recent = app.m_recentFileList.Files();
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        // The case's bytes replace whatever an earlier case wrote, and the path differs per case.
        std::ofstream(path, std::ios::binary) << c.bytes;
        // Cleared so lastText refers only to this open.
        ui.messages.clear();
        EXPECT_EQ(Open(path), nullptr) << c.name;
        EXPECT_EQ(ui.lastText(), c.message) << c.name;
        EXPECT_TRUE(app.Documents().empty()) << c.name;
        EXPECT_TRUE(AfxGetMainWnd()->ChildFrames().empty()) << c.name;
        EXPECT_EQ(app.m_recentFileList.Files(), recent) << c.name;
    }
    // A file that opens still joins the list, after its header was read.
    const std::string good = dir.file("good.mrz");
    WriteMrz8(good, 8, 6, 3, DefaultSample);
    ASSERT_NE(Open(good), nullptr);
    // Index 0 is the most recent entry.
    EXPECT_EQ(app.m_recentFileList[0], good);
}

// A path that holds no file data is refused before any reader opens it, in the words
// its reader has for a file it cannot open, with the file and why beneath; a pipe is
// never waited on, and a file of the kernel that says 0 bytes is never read.
TEST_F(Overview, PathsWithoutFileDataAreRefusedByWhatTheyAre) {
    // A folder named like a TIFF, so only what the path is, not its name, can refuse it.
    const std::string folder = dir.file("folder.tif");
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string empty = dir.file("empty.bmp");
    // Creates a zero-length file.
    std::ofstream(empty, std::ios::binary).flush();
    const std::string unknown = dir.file("grid.z9");
    std::ofstream(unknown, std::ios::binary) << "x";
    struct Case {
        const char* name;
        std::string path;
        bool pipe;
        const char* message;
        std::string why;
    };
    // Each case gives the expected message text and the reason that must follow "path: " in the
    // detail.
    const Case cases[] = {
        {"pipe named .mrz", dir.file("pipe.mrz"), true, "Could not open file :: ReadMRZHeader",
         "it is a named pipe, not a file"},
        {"pipe named .tif", dir.file("pipe.tif"), true, "failure in opening tif file\n", "it is a named pipe, not a file"},
        {"pipe without extension", dir.file("fifo"), true, "Unknown File Format", "it is a named pipe, not a file"},
        {"folder", folder, false, "failure in opening tif file\n", "it is a folder, not a file"},
        {"empty picture", empty, false, "Could not open file", "it holds no data: its size is 0"},
        {"file of the kernel", "/proc/self/stat", false, "Unknown File Format", "it holds no data: its size is 0"},
        {"unknown extension", unknown, false, "Unknown File Format", "files named \".z9\" are not opened here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.messages.clear();
        CSkyloomDoc* doc = nullptr;
        // A named pipe is created fresh, and the open runs inside WaitedOnPipe, which must report
        // false.
        if (c.pipe) {
            ASSERT_TRUE(sky::testing::MakePipe(c.path));
            EXPECT_FALSE(sky::testing::WaitedOnPipe(c.path, [&] { doc = Open(c.path); }));
        } else {
            doc = Open(c.path);
        }
        EXPECT_EQ(doc, nullptr);
        // Exactly one message per refusal, not one from a check and another from the reader.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].detail, c.path + ": " + c.why);
        EXPECT_TRUE(app.Documents().empty());
    }
}

// A data type the loaders do not handle, forced after opening, makes Load report a message and
// leave the image unloaded.
TEST_F(Overview, MrzOfAnUnknownDataTypeIsNotMarkedLoaded) {
    const std::string path = dir.file("odd.mrz");
    WriteMrz8(path, 8, 6, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    // Overwrites the type read from the header, after the open and before the bands are chosen.
    doc->m_image[0].m_dataType = 4;
    Load(doc, 1, 2, 3);
    EXPECT_EQ(ui.lastText(), "Unknown load function");
    EXPECT_EQ(doc->m_state.bImageLoaded, 0);
}

// One save-as case: the source kind, the name typed in the dialog and the file expected on disk.
struct SaveCase {
    const char* source;  // "mrz" or "tif"
    const char* typed;   // file name typed in the dialog
    const char* written; // file expected
};

// Each save is reopened and must display exactly as the source did. The typed extension's case
// decides the written name: "copy.MRZ" and "copy.TIF" are written lower-case, while "burnt.TIF"
// from a TIFF source keeps its name.
TEST_F(Overview, SaveAsRoundTrips) {
    const SaveCase cases[] = {
        {"mrz", "copy.MRZ", "copy.mrz"},
        {"mrz", "copy.TIF", "copy.tif"},
        {"mrz", "copy.bmp", "copy.bmp"},
        {"tif", "burnt.TIF", "burnt.TIF"},
        {"tif", "back.mrz", "back.mrz"},
    };
    for (const auto& c : cases) {
        const std::string source = dir.file(std::string("source.") + c.source);
        if (std::string(c.source) == "mrz")
            WriteMrz8(source, 40, 30, 3, DefaultSample);
        else
            WriteGeoTiff(source, 40, 30, 3, DefaultSample);
        CSkyloomDoc* doc = Open(source);
        ASSERT_NE(doc, nullptr);
        Load(doc, 1, 2, 3);
        ASSERT_EQ(doc->m_state.bImageLoaded, 1) << c.typed;
        const QImage original = *ViewOf(doc)->Bitmap();
        // Queues the name the next file dialog will answer with.
        ui.answerDialogs({dir.file(c.typed)});
        // The saving view's frame is made active first, as if the user had chosen Save As in that
        // window.
        AfxGetMainWnd()->ActivateFrame(AfxGetMainWnd()->FramesOf(doc).front());
        ViewOf(doc)->OnFileSaveAs();
        const std::string written = dir.file(c.written);
        ASSERT_TRUE(std::filesystem::exists(written)) << c.typed;
        app.CloseDocument(doc);
        QApplication::processEvents();
        CSkyloomDoc* again = Open(written);
        ASSERT_NE(again, nullptr) << c.written;
        // A BMP loads on opening; MRZ and TIFF files wait for bands.
        if (!again->m_state.bImageLoaded) Load(again, 1, 2, 3);
        ASSERT_EQ(again->m_state.bImageLoaded, 1) << c.written;
        ExpectSameImage(*ViewOf(again)->Bitmap(), original, c.written);
        app.CloseDocument(again);
        QApplication::processEvents();
        // Removed so the next case starts without this file in the folder.
        std::filesystem::remove(written);
    }
}

// A GeoTIFF of 16-bit or real samples saved as ".mrz" reopens looking as it did: the
// header's statistics are those of the samples, and the loaders scale by them.
TEST_F(Overview, WideSamplesSavedAsMrzReopenAsTheyShowed) {
    // Wide samples are checked through a save: 16-bit values r × 100 + c run 0 to 2939; real
    // values run from -20.25 to 254/4 - 20.25 = 43.25. Both must still reach 255 on screen after
    // saving as MRZ and reopening.
    struct Case {
        const char* name;
        std::uint16_t bits, format;
        std::function<double(int, std::uint32_t, std::uint32_t)> value;
    };
    const Case cases[] = {
        {"16-bit", 16, SAMPLEFORMAT_UINT, [](int, std::uint32_t r, std::uint32_t c) { return double(r * 100 + c); }},
        {"real", 32, SAMPLEFORMAT_IEEEFP,
         [](int, std::uint32_t r, std::uint32_t c) { return double((r * 40 + c) % 255) / 4.0 - 20.25; }},
    };
    for (const auto& c : cases) {
        fixture::TiffRecipe recipe;
        recipe.cols = 40;
        recipe.rows = 30;
        recipe.bits = c.bits;
        recipe.format = c.format;
        recipe.value = c.value;
        const std::string source = dir.file("wide.tif"), saved = dir.file("wide.mrz");
        // The source is written by the TIFF fixture from the recipe's size, bit depth, sample
        // format and value function.
        ASSERT_TRUE(fixture::writeTiff(source, recipe)) << c.name;
        CSkyloomDoc* doc = Open(source);
        ASSERT_NE(doc, nullptr) << c.name;
        Load(doc, 1, 1, 1);
        const QImage shown = *ViewOf(doc)->Bitmap();
        int brightest = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) brightest = std::max(brightest, qRed(shown.pixel(x, y)));
        // Checked before saving, so a later match cannot come from two equally dark pictures.
        EXPECT_EQ(brightest, 255) << c.name;  // not a dark picture to begin with
        ui.answerDialogs({saved});
        ViewOf(doc)->OnFileSaveAs();
        app.CloseDocument(doc);
        QApplication::processEvents();
        CSkyloomDoc* again = Open(saved);
        // The last message is printed if the saved MRZ cannot be reopened.
        ASSERT_NE(again, nullptr) << c.name << ": " << ui.lastText();
        Load(again, 1, 1, 1);
        ASSERT_EQ(again->m_state.bImageLoaded, 1) << c.name;
        ExpectSameImage(*ViewOf(again)->Bitmap(), shown, c.name);
        app.CloseDocument(again);
        QApplication::processEvents();
    }
}

// A crop or a burnt-in save that replaces the open file leaves the document showing the
// file as it now is, not the image it replaced.
TEST_F(Overview, CropOrSaveOntoTheOpenFileShowsTheNewFile) {
    // Crop and save-as both write over the file the document shows, and the document must then
    // show the file as written.
    const std::string path = dir.file("scene.tif");
    WriteGeoTiff(path, 40, 30, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Load(doc, 1, 2, 3);
    // Marked open so the crop must also send the full-resolution reload hint.
    doc->m_state.bFullResOpen = 1;
    HintRecorder other;
    doc->AddView(&other);

    // The crop dialog proposes the open file; the user keeps it.
    doc->m_productRect = {5, 5, 25, 20};
    ui.answerDialogs({path});
    doc->UpdateAllViews(nullptr, HINT_CROP);
    EXPECT_EQ(doc->m_display.cols, 20u);
    EXPECT_EQ(doc->m_display.rows, 15u);
    // Display pixel (c, r) of the crop is source pixel (c + 5, r + 5).
    const Sample cropped = [](int b, int r, int c) { return DefaultSample(b, r + 5, c + 5); };
    ExpectSameImage(*ViewOf(doc)->Bitmap(), ExpectedImage(20, 15, cropped, 0, 1, 2), "after the crop");
    // Open full-resolution windows are told to read the file again.
    const auto reload = std::make_pair(static_cast<platform::CView*>(nullptr), long(HINT_FULL_RES_RELOAD));
    EXPECT_NE(std::find(other.seen.begin(), other.seen.end(), reload), other.seen.end());

    // Saved onto itself with the red band's table inverted.
    for (int i = 0; i < 256; ++i) doc->m_displayLut[0][i] = std::uint16_t(255 - i);
    ui.answerDialogs({path});
    ViewOf(doc)->OnFileSaveAs();
    // After the burnt-in save the red band reads back as 255 minus the cropped value; the other
    // bands are unchanged.
    const Sample inverted = [&](int b, int r, int c) { return b == 0 ? 255 - cropped(b, r, c) : cropped(b, r, c); };
    ExpectSameImage(*ViewOf(doc)->Bitmap(), ExpectedImage(20, 15, inverted, 0, 1, 2), "after the burnt-in save");
    doc->RemoveView(&other);
}

// A file written over from another document's window: the document that shows it
// shows the file as it now is.
TEST_F(Overview, SavedOverAFileOpenElsewhereItsWindowShowsTheNewFile) {
    // The second document saves over the first document's file. The first document then shows the
    // new 20 × 15 file, and the second keeps its own path.
    const std::string first = dir.file("first.tif"), second = dir.file("second.tif");
    WriteGeoTiff(first, 40, 30, 3, DefaultSample);
    // Every band reaches 0 and 255, so the written copy displays as its source did.
    const Sample other = [](int b, int r, int c) { return r == 0 && c == 0 ? 255 : (40 * b + 11 * r + 5 * c) % 250; };
    WriteGeoTiff(second, 20, 15, 3, other);
    CSkyloomDoc* a = Open(first);
    Load(a, 1, 2, 3);
    CSkyloomDoc* b = Open(second);
    Load(b, 1, 2, 3);
    ui.answerDialogs({first});
    ViewOf(b)->OnFileSaveAs();
    EXPECT_EQ(a->m_display.cols, 20u);
    EXPECT_EQ(a->m_display.rows, 15u);
    ExpectSameImage(*ViewOf(a)->Bitmap(), ExpectedImage(20, 15, other, 0, 1, 2), "the window of the file written over");
    // Saving to another file does not retarget the saving document.
    EXPECT_EQ(b->m_strImagePath, second);
}

// A replaced file that cannot be read again closes its window with a message rather
// than leaving the old picture over a file that no longer matches it.
TEST_F(Overview, AReplacedFileThatCannotBeShownClosesItsWindow) {
    // The open file is overwritten with bytes that are not a TIFF, and ReopenImage must close the
    // document with a message whose detail is the path.
    const std::string path = dir.file("scene.tif");
    WriteGeoTiff(path, 40, 30, 3, DefaultSample);
    CSkyloomDoc* doc = Open(path);
    ASSERT_NE(doc, nullptr);
    Load(doc, 1, 2, 3);
    // Truncating replaces the whole file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a TIFF";
    ui.messages.clear();
    ViewOf(doc)->ReopenImage();
    QApplication::processEvents();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.lastText(), "The image was replaced by a file that cannot be shown: its window is closed.");
    EXPECT_EQ(ui.messages.back().detail, path);
    const auto docs = app.Documents();
    // The document must be gone from the application's list.
    EXPECT_EQ(std::find(docs.begin(), docs.end(), doc), docs.end());
}

// A writer that leaves fewer bands in the open file than the window shows (a class
// image, a palette band, a band ratio): the window shows the bands the file has, as
// the Load Tool first offers them, rather than closing.
TEST_F(Overview, AFileWrittenWithFewerBandsShowsTheBandsItHas) {
    // A 4-band file loaded as bands 4, 3, 2 is replaced by a 1- or 2-band file. The document takes
    // the bands offered first: 1 band shows band 0 in all three colours, 2 bands show 0, 1, 0. No
    // message is given.
    struct Case {
        int bands;
        int red, green, blue;  // 0-based, as shown afterwards
    } cases[] = {{1, 0, 0, 0}, {2, 0, 1, 0}};
    for (const Case& c : cases) {
        const std::string path = dir.file("scene" + std::to_string(c.bands) + ".tif");
        WriteGeoTiff(path, 40, 30, 4, DefaultSample);
        CSkyloomDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Load(doc, 4, 3, 2);
        // The replacement's band b holds DefaultSample's band b + 1, so it differs from what was
        // shown.
        const Sample written = [](int b, int r, int c) { return DefaultSample(b + 1, r, c); };
        WriteGeoTiff(path, 20, 15, c.bands, written);
        // Tells the application the file was written, the same notice a save inside the program
        // gives.
        platform::fileWritten(path);
        QApplication::processEvents();
        const auto docs = app.Documents();
        // The last message is printed if the document was closed.
        ASSERT_NE(std::find(docs.begin(), docs.end(), doc), docs.end()) << c.bands << ": " << ui.lastText();
        EXPECT_EQ(doc->m_redBand, c.red) << c.bands;
        EXPECT_EQ(doc->m_greenBand, c.green) << c.bands;
        EXPECT_EQ(doc->m_blueBand, c.blue) << c.bands;
        ExpectSameImage(*ViewOf(doc)->Bitmap(), ExpectedImage(20, 15, written, c.red, c.green, c.blue),
                        "the file written");
        EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
        app.CloseDocument(doc);
        QApplication::processEvents();
    }
}

// Unsupported target extensions are refused with "Cannot Save" and nothing is written. An empty
// dialog answer cancels silently. A picture document is refused before any dialog opens.
TEST_F(Overview, SaveAsRefusalsAreTold) {
    const std::string mrz = dir.file("source.mrz");
    WriteMrz8(mrz, 8, 6, 3, DefaultSample);
    CSkyloomDoc* doc = Open(mrz);
    Load(doc, 1, 2, 3);
    for (const char* typed : {"copy.dat", "copy.jpg"}) {
        ui.messages.clear();
        ui.answerDialogs({dir.file(typed)});
        ViewOf(doc)->OnFileSaveAs();
        // Exactly one message, and it is the refusal.
        EXPECT_EQ(ui.texts(), std::vector<std::string>{"Cannot Save"}) << typed;
        EXPECT_FALSE(std::filesystem::exists(dir.file(typed)));
    }
    ui.messages.clear();
    // An empty name is the dialog's cancel answer.
    ui.answerDialogs({""});  // cancelled: nothing said, nothing written
    ViewOf(doc)->OnFileSaveAs();
    EXPECT_TRUE(ui.messages.empty());

    const std::string bmp = dir.file("photo.bmp");
    WriteBmp24(bmp, 8, 6, DefaultSample);
    CSkyloomDoc* picture = Open(bmp);
    // Dialog count before the save, so any dialog opened for the picture would show as a
    // difference.
    const std::size_t dialogs = ui.dialogs.size();
    ViewOf(picture)->OnFileSaveAs();
    EXPECT_EQ(ui.lastText(), "Cannot Save");
    EXPECT_EQ(ui.dialogs.size(), dialogs) << "no dialog for a picture";
}

// Draws a 200 × 150 scene with the tracker on and a click at its centre, then saves the main
// window to a PNG. The only check is that the save succeeds.
TEST_F(Overview, Screenshot) {
    const std::string path = dir.file("scene.mrz");
    const Sample s = [](int b, int r, int c) {
        // Band 0 ramps across the columns, band 1 down the rows, and band 2 is a 25-pixel
        // checkerboard of 0 and 200.
        return b == 0 ? c * 255 / 199 : b == 1 ? r * 255 / 149 : ((r / 25 + c / 25) % 2) * 200;
    };
    WriteMrz8(path, 200, 150, 3, s);
    CSkyloomDoc* doc = Open(path);
    CSkyloomView* view = ViewOf(doc);
    Load(doc, 1, 2, 3);
    doc->m_bTracker = 1;
    view->OnLButtonDown(CSkyloomView::MK_LBUTTON, QPoint(100, 75));
    QApplication::processEvents();
    ASSERT_TRUE(AfxGetMainWnd()->grab().save("/tmp/overview_screenshot.png"));
}

}  // namespace

// Declared no-data, or NaN, leaves the band's range to the relief: every kind of
// sample shows the levels of the 16-bit file, its fill 0.
TEST_F(Overview, NoDataIsLeftOutOfTheStretch) {
    using fixture::kFillSide;
    // Numbers the files so each fill case writes to its own path.
    int n = 0;
    for (const fixture::FillCase& c : fixture::kFillCases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("fill" + std::to_string(n++) + ".tif");
        // Each fill case writes a TIFF through the fixture recipe. It is loaded as one band, and
        // its display must be kFillSide square, with the band stretched from 0 to kReliefTop.
        ASSERT_TRUE(fixture::writeTiff(path, fixture::FillRecipe(c)));
        CSkyloomDoc* doc = Open(path);
        ASSERT_NE(doc, nullptr);
        Load(doc, 1, 1, 1);
        ASSERT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();
        ASSERT_EQ(doc->m_displayWidth, int(kFillSide));
        ASSERT_EQ(doc->m_displayHeight, int(kFillSide));
        EXPECT_EQ(doc->m_display.maxValue[0], fixture::kReliefTop);
        EXPECT_EQ(doc->m_display.minValue[0], 0.0);
        std::vector<int> shown, expected;
        for (std::uint32_t r = 0; r < kFillSide; ++r)
            for (std::uint32_t col = 0; col < kFillSide; ++col) {
                // RGB rows hold 3 bytes per pixel; byte 3 × col is the first channel, which for a
                // single band loaded as 1, 1, 1 carries the band's level.
                shown.push_back(doc->m_ppRgbRows[r][3 * col]);
                expected.push_back(fixture::ReliefLevel(r, col));
            }
        // The whole grid is compared at once, so one failure shows every level.
        EXPECT_EQ(shown, expected);
    }
}
