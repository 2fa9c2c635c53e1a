// The layer list: adding, refusing, colouring, removing and ordering layers, and the
// view extent it hands them before each drawing.
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/tests/ShapeFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using shapefix::ShpWriter;
using sky::testing::ScriptedUi;
using sky::testing::TempDir;

// Each test writes polygon layers into its own temporary directory; ScriptedUi records the message
// boxes that AddLayer and DrawLayers raise.
class LayerList : public ::testing::Test {
protected:
    // A polygon layer of one square from (x0, y0) to (x0 + size, y0 + size).
    std::string Square(const std::string& name, double x0 = 10, double y0 = -90, double size = 20) {
        // Shape type 5, one closed ring of five vertices with the first repeated at the end, and
        // no attribute table.
        ShpWriter w(5);
        w.MultiPart(5, {{{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}}});
        // The default square covers x 10 to 30 and y -90 to -70.
        return shapefix::WriteLayer(dir.file(name), w);
    }

    TempDir dir;
    ScriptedUi ui;
};

// Skyloom's list uses a 600 by 600 view and starts empty with a pixel size of 1; Tessmark's view
// is 700 by 700.
TEST_F(LayerList, DefaultsOfBothPrograms) {
    CLayers skyloom;
    EXPECT_EQ(skyloom.m_nViewWidth, 600);
    EXPECT_EQ(skyloom.m_nViewHeight, 600);
    EXPECT_EQ(skyloom.m_nLayers, 0);
    EXPECT_EQ(skyloom.m_dPixelSizeX, 1.0);
    CLayers tessmark(LayerVariant::Tessmark());
    EXPECT_EQ(tessmark.m_nViewWidth, 700);
    EXPECT_EQ(tessmark.m_nViewHeight, 700);
}

// x runs from m_dOriginX over m_dSpanX pixels of m_dPixelSizeX, and y runs down from m_dOriginY
// over m_dSpanY pixels of m_dPixelSizeY. With origin 0 and pixel size 1 a span of 600 gives 0 to
// 600 and -600 to 0.
TEST_F(LayerList, ViewExtentFromTheDisplayParameters) {
    CLayers list;
    list.m_dSpanX = list.m_dSpanY = 600;
    const CExtent defaults = list.ViewExtent();
    EXPECT_EQ(defaults.xmin, 0);
    EXPECT_EQ(defaults.xmax, 600);
    EXPECT_EQ(defaults.ymin, -600);
    EXPECT_EQ(defaults.ymax, 0);
    list.m_dOriginX = 500000;
    list.m_dOriginY = 4200000;
    list.m_dPixelSizeX = 30;
    list.m_dPixelSizeY = 15;
    list.m_dSpanX = 200;
    list.m_dSpanY = 100;
    // 500000 + 200 × 30 = 506000 and 4200000 − 100 × 15 = 4198500.
    const CExtent e = list.ViewExtent();
    EXPECT_EQ(e.xmin, 500000);
    EXPECT_EQ(e.xmax, 506000);
    EXPECT_EQ(e.ymin, 4198500);
    EXPECT_EQ(e.ymax, 4200000);
}

TEST_F(LayerList, NewLayersTakeTheListsSettings) {
    CLayers list;
    list.m_strImagePath = "/data/scene.tif";
    list.m_nViewWidth = 320;
    list.m_dSpanX = list.m_dSpanY = 50;
    // AddLayer copies the list's view width, view extent and image path into the new layer and
    // names it after the file stem.
    ASSERT_TRUE(list.AddLayer(Square("roads")));
    const CShape& layer = *list.m_pLayers[0];
    EXPECT_EQ(layer.m_nViewWidth, 320);
    EXPECT_EQ(layer.m_viewExtent.xmax, 50);
    EXPECT_EQ(layer.m_viewExtent.ymin, -50);
    // The first layer's outline is 0xFF0000, and query mode starts off.
    EXPECT_EQ(layer.m_areaStyle.m_crOutline, 0xFF0000u);
    EXPECT_EQ(layer.m_bQueryMode, 0);
    EXPECT_EQ(layer.m_strImagePath, "/data/scene.tif");
    EXPECT_EQ(layer.m_strName, "roads");

    CLayers tessmark(LayerVariant::Tessmark());
    tessmark.m_strImagePath = "/data/scene.tif";
    ASSERT_TRUE(tessmark.AddLayer(Square("roads")));
    // Tessmark's list does not pass its image path on to new layers.
    EXPECT_EQ(tessmark.m_pLayers[0]->m_strImagePath, "");
}

TEST_F(LayerList, ColoursFollowThePositionAtWhichALayerWasAdded) {
    CLayers list;
    for (int i = 0; i < 11; ++i) ASSERT_TRUE(list.AddLayer(Square("l" + std::to_string(i))));
    // Layers at positions 0 to 9 take the outline colour of the same index in m_layerColors; the
    // eleventh falls back to 0xFF0000.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(list.m_pLayers[i]->m_areaStyle.m_crOutline, list.m_layerColors[i]);
    EXPECT_EQ(list.m_pLayers[10]->m_areaStyle.m_crOutline, 0xFF0000u);
    // The other styles are a new layer's own.
    EXPECT_EQ(list.m_pLayers[3]->m_areaStyle.m_crFill, 0x00FF00u);
    EXPECT_EQ(list.m_pLayers[3]->m_areaStyle.m_nFillStyle, 6);
    EXPECT_EQ(list.m_pLayers[3]->m_nSymbolSize, 1);
}

TEST_F(LayerList, RefusesWhatItCannotAdd) {
    CLayers list;
    const std::string roads = Square("roads");
    ASSERT_TRUE(list.AddLayer(roads));
    std::filesystem::create_directories(dir.file("sub"));
    // "ROADS.SHP" is refused as the layer already held, so paths are compared without regard to
    // case; "sub/../roads.shp" is added as a second layer, so the path text is compared without
    // resolving "..". A missing file is refused with "Exiting".
    struct Case {
        std::string path;
        bool added;
        std::string message;
    } cases[] = {
        {roads, false, "Layer Already Exists!"},
        {dir.file("ROADS.SHP"), false, "Layer Already Exists!"},
        {dir.file("sub/../roads.shp"), true, ""},  // the same file by another path text
        {dir.file("missing.shp"), false, "Exiting"},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        const int before = list.m_nLayers;
        EXPECT_EQ(list.AddLayer(c.path), c.added) << c.path;
        // A refused add leaves the count unchanged.
        EXPECT_EQ(list.m_nLayers, before + (c.added ? 1 : 0));
        if (!c.message.empty()) {
            // Only the first message of each case is compared.
            EXPECT_EQ(ui.texts().front(), c.message) << c.path;
        }
    }
}

// A layer that does not meet the image (another coordinate system) is still added,
// and the user is told once, at adding; one that meets it anywhere is added quietly.
TEST_F(LayerList, ALayerOutsideTheImageIsToldOnce) {
    CExtent image;
    // The image covers x 0 to 100 and y -100 to 0.
    image.xmin = 0, image.xmax = 100, image.ymin = -100, image.ymax = 0;
    struct Case {
        const char* name;
        double x0, y0, size;
        bool told;
    } cases[] = {
        {"inside", 10, -90, 20, false},
        {"over_an_edge", 90, -10, 50, false},
        {"touching_a_corner", 100, 0, 5, false},
        {"utm", 500000, 4000000, 1000, true},
        {"left_of_it", -50, -50, 20, true},
        {"below_it", 10, -300, 20, true},
    };
    // Squares with their tables, so the only word said is about their place.
    const auto squareWithTable = [this](const std::string& name, double x0, double y0, double size) {
        // Each square gets a one-record table, with NAME cut to the field's 8 characters.
        ShpWriter w(5);
        w.MultiPart(5, {{{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}}});
        shapefix::DbfWriter table({{"NAME", 'C', 8}});
        table.Record({name.substr(0, 8)});
        return shapefix::WriteLayer(dir.file(name), w, &table);
    };
    for (const auto& c : cases) {
        CLayers list;
        // The image extent is set before AddLayer because the check is made at adding.
        list.SetImageExtent(image);
        ui.messages.clear();
        const std::string path = squareWithTable(c.name, c.x0, c.y0, c.size);
        ASSERT_TRUE(list.AddLayer(path)) << c.name;
        if (!c.told) {
            EXPECT_TRUE(ui.messages.empty()) << c.name << ": " << ui.lastText();
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.lastText(), "The layer lies outside the image (another coordinate system?): nothing of it is drawn.");
        // Only the start of the detail is checked: the layer path followed by its x span.
        EXPECT_EQ(ui.messages[0].detail.rfind(path + ": the layer spans x ", 0), 0u) << ui.messages[0].detail;
        // Drawing it says nothing more.
        QImage canvas(50, 50, QImage::Format_RGB32);
        QPainter dc(&canvas);
        // Drawing a layer that lies outside the image raises no second message.
        list.DrawLayers(dc);
        EXPECT_EQ(ui.messages.size(), 1u) << c.name;
    }
    // Without a known image (or an empty one) nothing is checked.
    CLayers unknown;
    // An extent whose xmax equals its xmin has no width, and it is treated as no image.
    unknown.SetImageExtent([] { CExtent e; e.xmax = e.xmin; return e; }());
    ui.messages.clear();
    ASSERT_TRUE(unknown.AddLayer(squareWithTable("anywhere", 500000, 4000000, 10)));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LayerList, PathsOfAnyLength) {
    std::string folder;
    // Six folders of 50 letters each make the path longer than 300 characters; the whole path is
    // kept in m_szPath and the name comes from the file stem.
    for (int i = 0; i < 6; ++i) folder += std::string(50, char('a' + i)) + "/";
    std::filesystem::create_directories(dir.file(folder));
    const std::string path = Square(folder + "roads");
    ASSERT_GT(path.size(), 300u);
    CLayers list;
    EXPECT_TRUE(list.AddLayer(path));
    EXPECT_EQ(list.m_pLayers[0]->m_strName, "roads");
    EXPECT_EQ(list.m_pLayers[0]->m_szPath, path);
}

TEST_F(LayerList, ASeventyFirstLayerIsRefused) {
    CLayers list;
    // kMaxLayers is 70, as the final count and the message show; the 71st add returns false.
    for (int i = 0; i < CLayers::kMaxLayers; ++i) ASSERT_TRUE(list.AddLayer(Square("l" + std::to_string(i))));
    EXPECT_FALSE(list.AddLayer(Square("one_more")));
    EXPECT_EQ(list.m_nLayers, 70);
    EXPECT_EQ(ui.lastText(), "No more layers can be added: the list holds 70 layers.");
}

TEST_F(LayerList, RemovingKeepsTheOthersInOrderWithTheirColours) {
    CLayers list;
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(list.AddLayer(Square(name)));
    // Removing index 1 moves "c" down to index 1, where it keeps the colour it got at index 2, and
    // the freed slot 2 becomes null.
    list.RemoveLayer(1);
    ASSERT_EQ(list.m_nLayers, 2);
    EXPECT_EQ(list.m_pLayers[0]->m_strName, "a");
    EXPECT_EQ(list.m_pLayers[1]->m_strName, "c");
    EXPECT_EQ(list.m_pLayers[1]->m_areaStyle.m_crOutline, list.m_layerColors[2]);
    EXPECT_FALSE(list.m_pLayers[2]);
    // -1, 2 (now past the end) and 70 are ignored.
    for (int bad : {-1, 2, 70}) list.RemoveLayer(bad);
    EXPECT_EQ(list.m_nLayers, 2);
    // A new layer takes the colour of its position, not of the removed one.
    ASSERT_TRUE(list.AddLayer(Square("d")));
    // "d" is added at index 2 and takes colour 2, the same colour as "c".
    EXPECT_EQ(list.m_pLayers[2]->m_areaStyle.m_crOutline, list.m_layerColors[2]);
    list.RemoveAllLayers();
    EXPECT_EQ(list.m_nLayers, 0);
    // Removing from an empty list does nothing.
    list.RemoveLayer(0);
}

TEST_F(LayerList, DrawsInListOrderALaterLayerOverAnEarlier) {
    CLayers list;
    list.m_dSpanX = list.m_dSpanY = 100;
    list.m_nViewWidth = list.m_nViewHeight = 100;
    // View span and size are both 100, so one world unit is one pixel and y = -r: "under" covers
    // columns 10 to 60 and rows 40 to 90, and "over" covers columns 30 to 80 and rows 20 to 70.
    ASSERT_TRUE(list.AddLayer(Square("under", 10, -90, 50)));
    ASSERT_TRUE(list.AddLayer(Square("over", 30, -70, 50)));
    for (int i = 0; i < 2; ++i) {
        list.m_pLayers[i]->m_areaStyle.m_nFillStyle = 7;
        // The pixel checks show the colour words are in 0xBBGGRR order: 0x0000FF draws red and
        // 0xFF0000 draws blue; fill style 7 fills solid.
        list.m_pLayers[i]->m_areaStyle.m_crFill = i == 0 ? 0x0000FF : 0xFF0000;
    }
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    // Layers are drawn in index order, so the later layer covers the earlier one where they
    // overlap.
    EXPECT_TRUE(list.DrawLayers(dc));
    dc.end();
    EXPECT_EQ(image.pixel(20, 70), qRgb(255, 0, 0));  // only the first square
    EXPECT_EQ(image.pixel(45, 45), qRgb(0, 0, 255));  // both: the second wins
    EXPECT_EQ(image.pixel(75, 25), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
}

TEST_F(LayerList, DrawingAnEmptyListDrawsNothing) {
    CLayers list;
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter dc(&image);
    // An empty list still reports success and leaves the image untouched.
    EXPECT_TRUE(list.DrawLayers(dc));
    dc.end();
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
}

TEST_F(LayerList, StepsReachTheLayersOfSkyloomOnly) {
    for (const LayerVariant& v : {LayerVariant::Skyloom(), LayerVariant::Tessmark()}) {
        CLayers list(v);
        ASSERT_TRUE(list.AddLayer(Square("s")));
        list.m_nStepX = 4;
        list.m_nStepY = 3;
        QImage image(10, 10, QImage::Format_RGB32);
        QPainter dc(&image);
        list.DrawLayers(dc);
        // The step values reach the layers at drawing only when the variant's handsSteps is set;
        // otherwise the layer keeps 1.
        EXPECT_EQ(list.m_pLayers[0]->m_nStepX, v.handsSteps ? 4 : 1);
        EXPECT_EQ(list.m_pLayers[0]->m_nStepY, v.handsSteps ? 3 : 1);
    }
}

}  // namespace
