// Tracing training areas in the training window: the pixels an area takes, the
// mapping of zoom and pan, the limits of a trace and the window's size.
#include "classifier/app/FullResToolDlg.h"
#include "classifier/app/FullResWnd.h"
#include "classifier/app/SmallDialogs.h"
#include "classifier/app/TrainingToolsDlg.h"
#include "classifier/app/tests/SortwellFixture.h"

#include "platform/gui/GridControl.h"
#include "raster/tests/GdalFiles.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <array>
#include <set>

namespace {

using namespace sortwelltest;
using Pixels = std::set<std::pair<std::uint32_t, std::uint32_t>>;

struct WrittenArea {
    SampleClassRecord record;
    Pixels pixels;
    // In record order: column, row and the values of the pixel.
    std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint16_t>>> records;
};

std::vector<WrittenArea> AreasOf(CSampleFile& file) {
    std::vector<WrittenArea> out;
    std::FILE* f = file.GetFile();
    const std::uint16_t bands = classifier::ReadBandCount(f);
    classifier::WalkSampleAreas(f, bands, [&](const classifier::SampleArea& area) {
        WrittenArea w{area.record, {}, {}};
        classifier::ReadSamples(f, bands, area.record.pixelCount,
                                [&](std::uint32_t c, std::uint32_t r, const std::uint16_t* v) {
                                    w.pixels.insert({c, r});
                                    w.records.push_back({{c, r}, std::vector<std::uint16_t>(v, v + bands)});
                                });
        out.push_back(w);
        return true;
    });
    return out;
}

class TracingTest : public SortwellTest {
protected:
    void SetUp() override {
        SortwellTest::SetUp();
        Start();
        recipe = StripedScene(300, 200, 3);
        OpenScene(WriteScene("scene.tif", recipe));
        ASSERT_EQ(g_displayStep, 1);
        dlg = View().TrainingDialog();
        window = View().FullResWindow();
        tool = View().ToolStrip();
        ui.answerDialogs({dir.file("train.sam")});
        dlg->OnNewSampleFile();
        ASSERT_TRUE(Scene().m_sampleFile.m_open);
        NewClass("WATER", 5, platform::RGB(0, 0, 255));
        View().OnEnableFullResolution();
    }

    void NewClass(const std::string& name, int value, platform::COLORREF colour) {
        dialogs.Then([=, this](QDialog& d) {
            Child<QLineEdit>(d, "1000")->setText(QString::fromStdString(name));
            Child<QLineEdit>(d, "1001")->setText(QString::number(value));
            ui.answerColors({colour});
            Click(d, "1022");
            Click(d, "1");
        });
        dlg->OnNewClass();
    }

    // Picks the class row and switches a tracing mode on (answering "Yes").
    void TraceMode(int id, int row = 1) {
        dlg->Grid()->setRow(row);
        ui.answerMessages({platform::IDYES});
        dlg->Check(id)->click();
    }

    fixture::TiffRecipe recipe;
    CTrainingToolsDlg* dlg = nullptr;
    CFullResWnd* window = nullptr;
    CFullResToolDlg* tool = nullptr;
};

TEST_F(TracingTest, ATriangleWritesItsPixelsAndABoxReachingTheClosingClick) {
    TraceMode(1030);
    ASSERT_TRUE(dlg->m_tracePolygon);
    EXPECT_EQ(ui.lastText(), "Add New Sample to WATER Class ? ");
    const std::vector<QPoint> vertices = {{2, 2}, {12, 3}, {5, 11}};
    for (QPoint p : vertices) window->OnLButtonDown(p);
    EXPECT_EQ(window->m_vertexCount, 3);
    EXPECT_TRUE(tool->m_busy);
    window->OnRButtonDown({40, 30});  // closes far outside the triangle
    EXPECT_FALSE(dlg->m_tracePolygon);
    EXPECT_FALSE(dlg->Check(1030)->isChecked());
    EXPECT_FALSE(tool->m_busy);

    const auto areas = AreasOf(Scene().m_sampleFile);
    ASSERT_EQ(areas.size(), 1u);
    const WrittenArea& a = areas[0];
    platform::Ring ring;
    for (QPoint p : vertices) ring.push_back({double(p.x()), double(p.y())});
    Pixels expected;
    for (std::uint32_t y = 0; y < 40; ++y)
        for (std::uint32_t x = 0; x < 50; ++x)
            if (platform::pointInRing(ring, x + 0.5, y + 0.5)) expected.insert({x, y});
    EXPECT_EQ(a.pixels, expected);
    EXPECT_EQ(a.record.pixelCount, expected.size());
    EXPECT_EQ(a.record.columnMin, 2u);
    EXPECT_EQ(a.record.rowMin, 2u);
    EXPECT_EQ(a.record.columnMax, 40u);
    EXPECT_EQ(a.record.rowMax, 30u);
    EXPECT_EQ(a.record.value, 5);
    EXPECT_EQ(a.record.sampleNumber, 1);
    EXPECT_EQ(a.record.blue, 255);
    EXPECT_EQ(classifier::ClassName(a.record), "WATER");
    for (const auto& [at, v] : a.records)
        for (int b = 0; b < 3; ++b) EXPECT_EQ(v[b], recipe.value(b, at.second, at.first));
    // The area is filled on the window in the class colour.
    ASSERT_EQ(window->Fills().size(), 1u);
    EXPECT_EQ(window->grab().toImage().pixelColor(6, 5), QColor(0, 0, 255));
}

// A JPEG-compressed YCbCr scene gives its training samples GDAL's red, green and blue.
TEST_F(TracingTest, AJpegYCbCrSceneSamplesGdalsColours) {
    if (!fixture::gdal::Have()) GTEST_SKIP() << "gdal-bin is not installed";
    const std::string path = dir.file("ycbcr.tif");
    ASSERT_TRUE(fixture::gdal::Translate(dir.file("scene.tif"), path,
                                         {"-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR"}));
    const auto rgb = fixture::gdal::Samples(path, dir.file("gdal.bip"));
    ASSERT_TRUE(rgb && rgb->size() == 300u * 200u * 3u);
    OpenScene(path);
    ASSERT_TRUE(View().m_drawn) << ui.lastText();
    ui.answerDialogs({dir.file("ycbcr.sam")});
    dlg->OnNewSampleFile();
    NewClass("FOREST", 7, platform::RGB(0, 160, 0));
    View().OnEnableFullResolution();
    TraceMode(1030);
    for (QPoint p : {QPoint(3, 4), QPoint(30, 6), QPoint(12, 25)}) window->OnLButtonDown(p);
    window->OnRButtonDown({12, 25});
    const auto areas = AreasOf(Scene().m_sampleFile);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_GT(areas[0].records.size(), 100u);
    for (const auto& [at, v] : areas[0].records)
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(v[b], (*rgb)[(std::size_t(at.second) * 300 + at.first) * 3 + b])
                << "band " << b + 1 << " at " << at.first << "," << at.second;
}

TEST_F(TracingTest, ZoomPanAndTheBoxPositionMapAClick) {
    // Zoom 2 with pan (10, 20): window point (50, 40) is block point (35, 40).
    tool->m_zoom = 2;
    tool->m_viewOriginX = 10;
    tool->m_viewOriginY = 20;
    EXPECT_EQ(window->BlockPoint({50, 40}), (platform::CPoint{35, 40}));
    tool->m_zoom = 0;
    EXPECT_EQ(window->BlockPoint({50, 40}), (platform::CPoint{50, 40}));
    // With the box at X0 = 0 a scene column is a block column; a 100 x 80 block with
    // the box at (5, 8) starts under the box's corner, s * X0 further.
    EXPECT_EQ(window->ScenePixel({7, 9}), (platform::CPoint{7, 9}));
    tool->m_width = 100;
    tool->m_height = 80;
    Scene().m_boxX = 5;
    Scene().m_boxY = 8;
    EXPECT_EQ(window->ScenePixel({7, 9}), (platform::CPoint{12, 17}));
    // A click with both modes off remembers the scene pixel and reads it out.
    window->OnLButtonDown({7, 9});
    EXPECT_EQ(Scene().m_sampleFile.m_pointX, 12u);
    EXPECT_EQ(Scene().m_sampleFile.m_pointY, 17u);
    EXPECT_TRUE(tool->m_centreMarked);
    EXPECT_EQ(tool->m_zoomCentreX, 7);
    EXPECT_NE(View().StatusPane()->text().indexOf("Raster:12 17"), -1);
    // The values around that pixel, the pixel itself in the centre.
    const platform::GridControl* red = Scene().m_numericDlg->Grid(0);
    EXPECT_EQ(red->textMatrix(3, 3), std::to_string(int(recipe.value(tool->m_red, 17, 12))));
    EXPECT_EQ(red->textMatrix(3, 6), std::to_string(int(recipe.value(tool->m_red, 17, 15))));
}

TEST_F(TracingTest, TheFourHundredthVertexEndsTheTrace) {
    const struct {
        int mode;
        bool byMoves;
    } cases[] = {{1030, false}, {1084, true}};
    for (const auto& c : cases) {
        TraceMode(c.mode);
        window->OnLButtonDown({1, 1});
        for (int i = 1; i < 399; ++i) {
            const QPoint p(1 + i % 90, 1 + i / 90);
            if (c.byMoves) window->OnMouseMove(p);
            else window->OnLButtonDown(p);
        }
        ASSERT_EQ(window->m_vertexCount, 399);
        ui.messages.clear();
        if (c.byMoves) window->OnMouseMove({95, 5});
        else window->OnLButtonDown({95, 5});
        EXPECT_EQ(ui.lastText(), CFullResWnd::kTooManyPoints);
        EXPECT_EQ(ui.messages.back().caption, "Information");
        EXPECT_EQ(window->m_vertexCount, 0);
        EXPECT_FALSE(dlg->m_tracePolygon || dlg->m_traceAndClose);
        EXPECT_FALSE(dlg->Check(c.mode)->isChecked());
        EXPECT_FALSE(tool->m_busy);
    }
    EXPECT_TRUE(AreasOf(Scene().m_sampleFile).empty());
}

TEST_F(TracingTest, TraceAndCloseOfOneVertexWritesNothing) {
    TraceMode(1084);
    ASSERT_TRUE(dlg->m_traceAndClose);
    window->OnLButtonDown({20, 20});
    window->OnLButtonUp({20, 20});
    EXPECT_FALSE(dlg->m_traceAndClose);
    EXPECT_EQ(window->m_sampleNumber, 1);  // the number is used up
    EXPECT_TRUE(AreasOf(Scene().m_sampleFile).empty());
    // A freehand square then writes sample number 2.
    TraceMode(1084);
    window->OnLButtonDown({10, 10});
    for (QPoint p : {QPoint(20, 10), QPoint(20, 20), QPoint(10, 20)}) window->OnMouseMove(p);
    window->OnLButtonUp({10, 20});
    const auto areas = AreasOf(Scene().m_sampleFile);
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_EQ(areas[0].record.sampleNumber, 2);
    EXPECT_EQ(areas[0].pixels.size(), 100u);
}

// A trace may pass the right edge of a scene narrower than the window: the area is
// the polygon's part inside the image, and only an area stored is filled, up to the
// image's edge. A trace that holds no pixel of the image is told and not drawn.
TEST_F(TracingTest, ATraceOverTheImagesEdgeStopsThere) {
    ASSERT_EQ(tool->LoadedSize().width(), 300);
    window->resize(std::max(window->width(), 420), window->height());
    Flush();
    ASSERT_GE(window->width(), 420);
    const struct {
        const char* name;
        int mode;
        std::vector<QPoint> vertices;  // the first pressed, the rest pressed or dragged
        QPoint close;
        std::size_t pixels;
        std::array<std::uint32_t, 4> box;  // as within the image: its right edge, as any area's, past the last pixel
    } cases[] = {
        {"clicks past the edge", 1030, {{250, 100}, {350, 100}, {350, 150}, {250, 150}}, {250, 150}, 50 * 50,
         {250, 100, 300, 150}},
        {"a drag past the edge", 1084, {{280, 50}, {330, 50}, {330, 60}, {280, 60}}, {280, 60}, 20 * 10,
         {280, 50, 300, 60}},
        {"up to the edge", 1030, {{260, 10}, {300, 10}, {300, 30}, {260, 30}}, {260, 30}, 40 * 20, {260, 10, 300, 30}},
        {"wholly past the edge", 1030, {{320, 10}, {340, 10}, {340, 30}}, {320, 30}, 0, {}},
        {"a line", 1030, {{200, 10}, {200, 30}}, {200, 30}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = AreasOf(Scene().m_sampleFile).size();
        const std::size_t fills = window->Fills().size();
        TraceMode(c.mode);
        ui.messages.clear();
        window->OnLButtonDown(c.vertices[0]);
        for (std::size_t i = 1; i < c.vertices.size(); ++i) {
            if (c.mode == 1084) window->OnMouseMove(c.vertices[i]);
            else window->OnLButtonDown(c.vertices[i]);
        }
        EXPECT_EQ(window->m_vertexCount, c.vertices.size());
        if (c.mode == 1084) window->OnLButtonUp(c.close);
        else window->OnRButtonDown(c.close);
        const auto areas = AreasOf(Scene().m_sampleFile);
        const QImage shown = window->grab().toImage();
        if (c.pixels == 0) {
            EXPECT_EQ(areas.size(), before);
            EXPECT_EQ(ui.texts(), std::vector<std::string>{CFullResWnd::kNoPixel});
            EXPECT_EQ(window->Fills().size(), fills);
            EXPECT_NE(shown.pixelColor(c.vertices[0]), QColor(255, 255, 10));  // no trace line stays
            continue;
        }
        EXPECT_TRUE(ui.messages.empty());
        ASSERT_EQ(areas.size(), before + 1);
        EXPECT_EQ(areas.back().pixels.size(), c.pixels);
        const SampleClassRecord& r = areas.back().record;
        EXPECT_EQ((std::array<std::uint32_t, 4>{r.columnMin, r.rowMin, r.columnMax, r.rowMax}), c.box);
        for (const auto& [at, v] : areas.back().records) EXPECT_LT(at.first, 300u);
        const QPoint inside(c.vertices[0].x() + 10, c.vertices[0].y() + 5);
        EXPECT_EQ(shown.pixelColor(inside), QColor(0, 0, 255));
        EXPECT_NE(shown.pixelColor(QPoint(310, inside.y())), QColor(0, 0, 255));
    }
    // Zoomed by 2, the picture shows block columns 0 to 149: a trace past its edge
    // stops there, not at the block's.
    tool->m_zoomCentreX = tool->m_zoomCentreY = 0;
    tool->ZoomIn();
    ASSERT_EQ(window->ShownBlock(), QRect(0, 0, 150, 100));
    TraceMode(1030);
    for (QPoint p : {QPoint(250, 100), QPoint(350, 100), QPoint(350, 150), QPoint(250, 150)}) window->OnLButtonDown(p);
    window->OnRButtonDown({250, 150});
    const auto areas = AreasOf(Scene().m_sampleFile);
    ASSERT_FALSE(areas.empty());
    EXPECT_EQ(areas.back().pixels.size(), 25u * 25u);
    EXPECT_EQ(std::prev(areas.back().pixels.end())->first, 149u);
}

// Deleting a class or an area takes its fill and its sample marks off the training
// window and its pixels off the view; the other areas stay drawn.
TEST_F(TracingTest, DeletedAreasLeaveTheWindows) {
    NewClass("GRASS", 6, platform::RGB(0, 255, 0));
    const auto trace = [this](int row, int x) {
        TraceMode(1030, row);
        for (QPoint p : {QPoint(x, 10), QPoint(x + 20, 10), QPoint(x + 20, 30), QPoint(x, 30)}) window->OnLButtonDown(p);
        window->OnRButtonDown({x, 30});
    };
    trace(1, 10);   // WATER
    trace(2, 100);  // GRASS
    trace(1, 200);  // WATER again
    ASSERT_EQ(window->Fills().size(), 3u);
    tool->ToggleSamples();
    View().OnShowSamples();
    const auto marks = [this](QColor c) {
        return std::count_if(tool->SampleMarks().begin(), tool->SampleMarks().end(),
                             [&](const CFullResToolDlg::SampleMark& m) { return m.color == c; });
    };
    EXPECT_EQ(marks(QColor(0, 0, 255)), 2 * 400);
    // "No": the area under the last click (the second WATER area) only.
    window->OnLButtonDown({205, 15});
    dlg->Grid()->setRow(1);
    ui.answerMessages({platform::IDNO, platform::IDYES});
    dlg->OnDelete();
    ASSERT_EQ(window->Fills().size(), 2u);
    EXPECT_EQ(window->Fills()[1].value, 6);
    EXPECT_EQ(marks(QColor(0, 0, 255)), 400);
    // "Yes": the whole class.
    dlg->Grid()->setRow(1);
    ui.answerMessages({platform::IDYES});
    dlg->OnDelete();
    ASSERT_EQ(window->Fills().size(), 1u);
    EXPECT_EQ(window->Fills()[0].value, 6);
    EXPECT_EQ(marks(QColor(0, 0, 255)), 0);
    EXPECT_EQ(marks(QColor(0, 255, 0)), 400);
    const QImage shown = window->grab().toImage();
    EXPECT_EQ(shown.pixelColor(110, 20), QColor(0, 255, 0));
    EXPECT_NE(shown.pixelColor(20, 20), QColor(0, 0, 255));
    QImage view(View().viewport()->size(), QImage::Format_RGB32);
    QPainter painter(&view);
    View().OnDraw(painter);
    EXPECT_NE(view.pixelColor(20, 20), QColor(0, 0, 255));
    EXPECT_EQ(view.pixelColor(110, 20), QColor(0, 255, 0));
}

TEST_F(TracingTest, LosingFocusDiscardsTheTrace) {
    TraceMode(1030);
    window->OnLButtonDown({1, 1});
    window->OnLButtonDown({30, 1});
    window->OnKillFocus();
    EXPECT_EQ(window->m_vertexCount, 0);
    EXPECT_TRUE(dlg->m_tracePolygon);  // "Trace Polygon" stays on
    EXPECT_FALSE(tool->m_busy);
}

TEST_F(TracingTest, AResizePastTheSceneSnapsBack) {
    const QRect before = window->geometry();
    window->resize(before.width() + 60, before.height());  // 360 columns on a 300-column scene
    Flush();
    EXPECT_EQ(window->size(), QSize(window->m_width, window->m_height));
    EXPECT_EQ(window->geometry().left(), before.left());  // it stays where it stands
    EXPECT_EQ(tool->m_width, 300);
    // Lower fits: the block, the box and the strip follow. The window keeps the width
    // its strip needs; the block no more than the scene's.
    window->resize(window->minimumWidth(), 150);
    Flush();
    const int width = window->width();
    EXPECT_EQ(window->m_width, width);
    EXPECT_EQ(tool->m_width, 300);
    // The block ends where the strip starts: the strip hides none of it.
    const int block = 150 - 5 - CFullResToolDlg::kHeight;
    EXPECT_EQ(tool->m_height, block);
    EXPECT_EQ(g_boxWidth, 300);
    EXPECT_EQ(g_boxHeight, block);
    EXPECT_EQ(tool->Shown().size(), QSize(300, block));
    EXPECT_EQ(tool->geometry(), QRect(5, block, width - 10, CFullResToolDlg::kHeight));
}

}  // namespace
