// The document's vector layers in the running program: burnt into the overview's
// bitmap at zoom 1, drawn over it when zoomed, drawn over the full-resolution window,
// the attribute window of a query, and a layer's redraw request.
#include "ShellFixture.h"

#include "skyloom/app/Hints.h"
#include "skyloom/app/LayerFrames.h"
#include "skyloom/app/LoadToolDlg.h"
#include "skyloom/app/SkyloomChild.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/SkyloomView.h"
#include "skyloom/app/tests/UiDriver.h"

#include "raster/tests/TiffFixture.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorAttributes.h"
#include "skyloom/vector/gui/VectorProps.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QToolButton>

namespace {

using shelltest::Flush;

// Opaque red in the ARGB layout QImage::pixel returns, so a read-back pixel can be compared with
// it directly.
constexpr QRgb kRed = 0xFFFF0000;

// Each case sets a drawing's got frame against its want frame. Width and height are the drawing
// size, origin is the map point at its top left, span counts the image pixels it covers, and
// picture is the rectangle the image fills. In the bitmap case the spans are the whole image, 1200
// by 801.
TEST(LayerFrames, WhatEachDrawingHandsTheLayers) {
    auto doc = std::make_unique<CSkyloomDoc>();
    doc->m_displayWidth = 300;
    doc->m_displayHeight = 200;
    CDisplayImageInfo& d = doc->m_display;
    d.cols = 1200;
    d.rows = 801;
    // With a step of 4, one overview pixel stands for 4 image pixels. So overview point (75, 50)
    // at zoom 2 starts at column 300 and row 200. That gives origin 500000 + 300 * 30 = 509000 and
    // 4000000 - 200 * 15 = 3997000, with spans 1200 / 2 = 600 and 801 / 2 = 400, truncated.
    d.stepX = d.stepY = 4;
    d.originX = 500000;
    d.originY = 4000000;
    d.pixelSizeX = 30;
    d.pixelSizeY = 15;
    // Each got is computed while the array is built, so all eight frames come from the one
    // document set up above.
    struct Case {
        const char* what;
        // In the full-resolution cases the last argument is added to the window's corner in image
        // pixels, not screen pixels. For example, {100, 40} plus {20, 10} gives column 120, so
        // originX = 500000 + 120 * 30 = 503600. The spans are the view size over the zoom, 500 / 4
        // = 125.
        sky::layers::LayerFrame got, want;
    } cases[] = {
        {"bitmap", sky::layers::OverviewBitmap(*doc), {300, 200, 500000, 4000000, 1200, 801, {0, 0, 300, 200}}},
        {"zoom 2", sky::layers::OverviewZoomed(*doc, 2, {75, 50}),
         {300, 200, 509000, 3997000, 600, 400, {0, 0, 300, 200}}},
        {"printed", sky::layers::OverviewPrinted(*doc, 2100, 1400),
         {2100, 1400, 500000, 4000000, 1200, 801, {0, 0, 2100, 1400}}},
        {"full res", sky::layers::FullResView(*doc, 500, {100, 40, 600, 540}, 4, {20, 10}),
         {500, 500, 503600, 3999250, 125, 125, {0, 0, 500, 500}}},
        // A window narrower than the view (an image of 101 x 77 pixels): the picture ends
        // where the image does.
        {"full res of a small image", sky::layers::FullResView(*doc, 101, {0, 0, 101, 77}, 2, {30, 10}),
         {101, 101, 500900, 3999850, 50, 50, {0, 0, 101, 101}}},
        {"full res at zoom 4 past its rows", sky::layers::FullResView(*doc, 101, {0, 0, 101, 77}, 4, {60, 60}),
         {101, 101, 501800, 3999100, 25, 25, {0, 0, 101, 68}}},
        {"full res printed", sky::layers::FullResPrinted(*doc, 500, {100, 40, 600, 540}, 3500, 3500),
         {3500, 3500, 503000, 3999400, 500, 500, {0, 0, 3500, 3500}}},
        {"full res of a small image printed", sky::layers::FullResPrinted(*doc, 101, {0, 0, 101, 77}, 404, 404),
         {404, 404, 500000, 4000000, 101, 101, {0, 0, 404, 308}}},
    };
    // At zoom 4, scrolled to row 60 of a 77-row window, only 17 rows remain. They fill 17 * 4 = 68
    // screen rows, which is why that case's picture stops at 68. A print scales the window the
    // same way: 404 * 77 / 101 = 308.
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.width, c.want.width) << c.what;
        EXPECT_EQ(c.got.height, c.want.height) << c.what;
        EXPECT_DOUBLE_EQ(c.got.originX, c.want.originX) << c.what;
        EXPECT_DOUBLE_EQ(c.got.originY, c.want.originY) << c.what;
        EXPECT_DOUBLE_EQ(c.got.spanX, c.want.spanX) << c.what;
        EXPECT_DOUBLE_EQ(c.got.spanY, c.want.spanY) << c.what;
        EXPECT_EQ(c.got.picture, c.want.picture) << c.what;
    }
}

// A bare view that records every hint the document sends it, in order, so a test can check exactly
// which updates a call broadcasts.
class HintRecorder : public platform::CView {
public:
    void OnUpdate(platform::CView*, long hint) override { hints.push_back(hint); }
    std::vector<long> hints;
};

// A grey 200 x 150 GeoTIFF at (500000, 4000000), 30 m pixels, and a red square over
// its columns 50 .. 100 and rows 40 .. 90.
class LayersOverlay : public shelltest::ShellTest {
protected:
    // The pixel value (r + c) % 200 lets a later read tell each pixel apart, for example 140 at
    // row 65 and column 75. The button named 1030 loads the bands, and the test checks the load
    // through bImageLoaded.
    CSkyloomDoc* OpenWithLayer() {
        fixture::TiffRecipe tiff;
        tiff.cols = 200;
        tiff.rows = 150;
        tiff.bands = 3;
        tiff.value = [](int, std::uint32_t r, std::uint32_t c) { return double((r + c) % 200); };
        const std::string image = dir.file("scene.tif");
        EXPECT_TRUE(fixture::writeTiff(image, tiff));
        CSkyloomDoc* doc = app->OpenDocumentFile(image);
        Flush();
        if (!doc) return nullptr;
        overview_test::Click(doc->m_pLoadTool->findChild<QPushButton*>("1030"));
        Flush();
        EXPECT_EQ(doc->m_state.bImageLoaded, 1) << ui.lastText();

        shapefix::ShpWriter shp(5);
        // Maps image column and row to map coordinates with 30 m pixels. Y falls as rows go down,
        // so the square lands on columns 50 to 100 and rows 40 to 90.
        auto world = [](int c, int r) { return std::pair{500000.0 + 30 * c, 4000000.0 - 30 * r}; };
        shp.MultiPart(5, {{world(50, 40), world(100, 40), world(100, 90), world(50, 90), world(50, 40)}});
        shapefix::DbfWriter dbf({{"NAME", 'C', 8}, {"CODE", 'N', 3}});
        dbf.Record({"Lake", "7"});
        EXPECT_TRUE(doc->m_pLayers->AddLayer(shapefix::WriteLayer(dir.file("lakes"), shp, &dbf)));
        CShape& layer = *doc->m_pLayers->m_pLayers[0];
        layer.m_areaStyle.m_nFillStyle = 7;
        // In the low-byte-red order that the platform colour helpers read, 0x0000FF is pure red.
        // That is why pixels inside the square come back as kRed.
        layer.m_areaStyle.m_crFill = layer.m_areaStyle.m_crOutline = 0x0000FF;
        // Without this broadcast and the flush, the views would keep the image drawn before the
        // layer was added.
        doc->UpdateAllViews(nullptr, HINT_LAYERS_CHANGED);
        Flush();
        return doc;
    }

    CSkyloomView* Overview(CSkyloomDoc* doc) { return dynamic_cast<CSkyloomView*>(doc->m_pDisplayWnd); }
};

TEST_F(LayersOverlay, BurntIntoTheBitmapUnzoomedAndDrawnOverItZoomed) {
    Start();
    Frame().resize(1000, 800);
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    CSkyloomView* view = Overview(doc);
    // A 200 x 150 image fits the enlarged frame, so the step is 1 and bitmap pixels are image
    // pixels. (50, 65) lies on the square's left edge, while (110, 65) lies past its right edge.
    ASSERT_EQ(doc->m_display.stepX, 1);
    ASSERT_TRUE(view->Bitmap());
    EXPECT_EQ(view->Bitmap()->pixel(75, 65), kRed);
    EXPECT_EQ(view->Bitmap()->pixel(50, 65), kRed);
    EXPECT_NE(view->Bitmap()->pixel(20, 20), kRed);
    EXPECT_NE(view->Bitmap()->pixel(110, 65), kRed);

    view->OnLButtonDown(0, QPoint(100, 75));
    view->OnZoomIn();
    Flush();
    ASSERT_EQ(doc->m_state.zoom, 2);
    // Zoomed, the bitmap holds the image alone and painting draws the layer over it.
    EXPECT_NE(view->Bitmap()->pixel(75, 65), kRed);
    const QImage screen = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint origin = view->m_zoomRect.topLeft();
    // A screen pixel at zoom 2 is twice the bitmap pixel's offset from the zoom rectangle's
    // corner.
    EXPECT_EQ(screen.pixel((75 - origin.x()) * 2, (65 - origin.y()) * 2), kRed);
    EXPECT_NE(screen.pixel((110 - origin.x()) * 2, (65 - origin.y()) * 2), kRed);
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(LayersOverlay, DrawnOverTheFullResolutionWindow) {
    Start();
    Frame().resize(1000, 800);
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    // This click picks the point that ID_VIEW_FULL_RES opens the window around.
    Overview(doc)->OnLButtonDown(0, QPoint(60, 50));
    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
    Flush();
    auto* child = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(child, nullptr);
    child->OnSetFocus();
    // The focus and the grab make the child paint, and loading happens then, so m_bLoaded is
    // checked only afterwards.
    Frame().grab();
    Flush();
    ASSERT_EQ(child->m_bLoaded, 1) << ui.lastText();
    const QImage screen = child->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Turns image coordinates into viewport coordinates by removing the window's corner and the
    // scroll position. Column 45 lies left of the square.
    auto at = [&](int c, int r) {
        return screen.pixel(c - child->m_window.left - child->GetScrollPosition().x(),
                            r - child->m_window.top - child->GetScrollPosition().y());
    };
    EXPECT_EQ(at(75, 65), kRed);
    EXPECT_NE(at(45, 65), kRed);
    // The window's own bitmap holds the image alone.
    EXPECT_NE(child->m_pMemDC.pixel(75 - child->m_window.left, 65 - child->m_window.top), kRed);
}

TEST_F(LayersOverlay, AQueryShowsTheAttributesOfTheShapeUnderTheClick) {
    Start();
    Frame().resize(1000, 800);
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    CShape& layer = *doc->m_pLayers->m_pLayers[0];
    layer.m_bQueryMode = 1;
    // Image point (70, 60) is inside the square, so the window lists the record's NAME and CODE
    // fields under the layer header.
    layer.QueryAt(70, 60);
    doc->UpdateAllViews(nullptr, HINT_VECTOR_QUERY);
    Flush();
    auto* window = dynamic_cast<CVectorAttributes*>(layer.m_pAttributesWnd.get());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Vector Attributes  :");
    EXPECT_EQ(window->Text(), "Layer : lakes\r\n\r\nNAME  =   Lake       \r\nCODE  =     7   \r\n");

    // A click outside every shape leaves the header alone.
    layer.QueryAt(10, 10);
    doc->UpdateAllViews(nullptr, HINT_VECTOR_QUERY);
    EXPECT_EQ(window->Text(), "Layer : lakes\r\n\r\n");

    // Until the vector properties dialog picks a layer, clicks query nothing.
    Overview(doc)->OnLButtonDown(0, QPoint(70, 60));
    EXPECT_EQ(window->Text(), "Layer : lakes\r\n\r\n");
}

// A print holds the whole bitmap at any zoom, and its layers cover the whole image.
TEST_F(LayersOverlay, PrintsTheLayersOverTheWholePrintedImage) {
    Start();
    Frame().resize(1000, 800);
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    CSkyloomView* view = Overview(doc);
    view->OnLButtonDown(0, QPoint(100, 75));
    view->OnZoomIn();
    Flush();
    ASSERT_EQ(doc->m_state.zoom, 2);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("overview.pdf")));
    {
        QPainter dc(&printer);
        // The print goes through the same OnDraw used on screen. The checks afterwards read the
        // frame the layers were last handed, which covers all 200 columns from the image origin
        // even though the view is zoomed.
        view->OnDraw(dc);
    }
    const CLayers& layers = *doc->m_pLayers;
    EXPECT_GT(layers.m_nViewWidth, doc->m_displayWidth);
    EXPECT_EQ(layers.m_dOriginX, 500000.0);
    EXPECT_EQ(layers.m_dOriginY, 4000000.0);
    EXPECT_EQ(layers.m_dSpanX, 200.0);

    ASSERT_TRUE(Frame().Commands().Execute(ID_VIEW_FULL_RES));
    Flush();
    auto* child = dynamic_cast<CSkyloomChild*>(Frame().MDIGetActive()->GetActiveView());
    ASSERT_NE(child, nullptr);
    child->OnSetFocus();
    Frame().grab();
    Flush();
    ASSERT_EQ(child->m_bLoaded, 1) << ui.lastText();
    child->OnZoomIn();
    printer.setOutputFileName(QString::fromStdString(dir.file("window.pdf")));
    // In a full-resolution print, the layer frame starts at the window's left column and spans
    // m_size pixels, at the printed width.
    child->OnPrint(printer);
    EXPECT_EQ(layers.m_nViewWidth, child->m_printSize.width());
    EXPECT_EQ(layers.m_dOriginX, 500000.0 + 30 * child->m_window.left);
    EXPECT_EQ(layers.m_dSpanX, double(child->m_size));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

// The layer cut onto the open file through the extract icon: the window shows the
// file as it now is at once, and its values are the file's, 0 outside the square.
TEST_F(LayersOverlay, AnExtractionOntoTheOpenFileShowsTheCut) {
    Start();
    Frame().resize(1000, 800);
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    CSkyloomView* view = Overview(doc);
    const std::string path = doc->m_strImagePath;
    // The image the layer overlays, as a layer added in the dialog takes it.
    doc->m_pLayers->m_pLayers[0]->m_strImagePath = path;
    ASSERT_TRUE(Frame().Commands().Execute(ID_VECTOR_PROPERTIES));
    ui.answerDialogs({path});
    ASSERT_TRUE(doc->m_pVectorProps->m_btnExtract->isEnabled());
    doc->m_pVectorProps->m_btnExtract->click();
    Flush();
    const std::optional<fixture::Image> cut = fixture::readImage(path);
    ASSERT_TRUE(cut) << ui.lastText();
    // The cut file is read as band, row, column. 0 outside the square and the raw value inside
    // show that only the area under the shape is kept.
    ASSERT_EQ(cut->at(0, 20, 20), 0.0) << ui.lastText();
    ASSERT_EQ(cut->at(0, 65, 75), double((65 + 75) % 200));
    ASSERT_EQ(doc->m_state.bImageLoaded, 1);
    ASSERT_EQ(doc->m_display.stepX, 1);
    struct Case {
        const char* where;
        int x, y;
        double value;  // of every band in the file
    } cases[] = {{"outside, top left", 20, 20, 0}, {"outside, right", 120, 65, 0}, {"inside", 75, 65, 140}};
    for (const Case& c : cases) {
        for (int b = 0; b < 3; ++b)
            EXPECT_EQ(doc->m_ppFloatRows[c.y][3 * c.x + b], c.value) << c.where << ", band " << b;
        if (c.value == 0) EXPECT_EQ(view->Bitmap()->pixel(c.x, c.y), qRgb(0, 0, 0)) << c.where;
    }
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();
}

TEST_F(LayersOverlay, ARedrawRequestBecomesHint1035ForEveryView) {
    Start();
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    HintRecorder recorder;
    doc->AddView(&recorder);
    CShape& layer = *doc->m_pLayers->m_pLayers[0];
    // RedrawView reaches views only through this document pointer, which the test sets by hand.
    layer.m_pDocument = doc;
    layer.RedrawView();
    EXPECT_EQ(recorder.hints, std::vector<long>{HINT_LAYERS_CHANGED});
    // The recorder lives on the stack, so it is removed before it goes out of scope, leaving the
    // document no pointer to it.
    doc->RemoveView(&recorder);
}

TEST_F(LayersOverlay, ClosingTheDocumentFreesItsLayers) {
    Start();
    CSkyloomDoc* doc = OpenWithLayer();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->m_pLayers->m_nLayers, 1);
    // Closing must run the document teardown with a layer loaded. The check reads the
    // application's document list afterwards.
    app->CloseAllDocuments();
    Flush();
    EXPECT_TRUE(app->Documents().empty());
}

}  // namespace
