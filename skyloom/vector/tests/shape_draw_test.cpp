// Drawing of shape layers: the mapping, culling at the window edge, symbols, fill and
// outline rules of the colour schemes, multi-part lines, label points, found records.
// Pixels are checked on solid shapes only.
#include "skyloom/vector/tests/DrawSupport.h"

#include "raster/core/ColorTables.h"

namespace {

using drawtest::kBlack;
using drawtest::kGreen;
using drawtest::kRed;
using drawtest::LayerDrawing;
using drawtest::Px;
using drawtest::SquareRing;
using shapefix::DbfWriter;
using shapefix::ShpWriter;

TEST(LayerMapping, WorldToDisplay) {
    DrawTransform t;
    t.width = t.height = 600;
    t.xMin = 0;
    t.xMax = 600;
    t.yMin = -600;
    t.yMax = 0;
    t.worldWidth = 600;
    t.worldHeight = 600;
    struct Case {
        double x, y, u, v;
    } cases[] = {{0, 0, 0, 0}, {600, -600, 600, 600}, {300, -150, 300, 150}, {-60, 60, -60, -60}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(t.U(c.x), c.u);
        EXPECT_DOUBLE_EQ(t.V(c.y), c.v);
    }
    // U maps world x to columns as (x - xMin) * width / (xMax - xMin), and V flips y so that yMax
    // lands on row 0. For example, y = -150 gives (0 - -150) * 600 / 600 = 150. Values outside the
    // window are not clamped, so x = -60 stays at -60.
    t.width = 300;  // a display narrower than its window halves the scale
    EXPECT_DOUBLE_EQ(t.U(600), 300);
}

// The result is truncated toward zero, so -3.9 gives -3 and -0.5 gives 0. Magnitudes too large for
// a pixel are held at plus or minus 2^28, and NaN yields 0, so later integer arithmetic on the
// result has headroom.
TEST(LayerMapping, TruncationTowardZeroThatNeverOverflows) {
    struct Case {
        double v;
        int pixel;
    } cases[] = {{3.9, 3}, {-3.9, -3}, {-0.5, 0}, {1e300, 1 << 28}, {-1e300, -(1 << 28)}, {std::nan(""), 0}};
    for (const auto& c : cases) EXPECT_EQ(TruncateToPixel(c.v), c.pixel) << c.v;
}

// In these cases the window spans columns and rows 0 to 99. A point that maps exactly onto its
// border (u or v equal to 0 or 100) or beyond it is culled whole, even though part of its symbol
// would fall inside. For example, x = 100 leaves column 99 black.
TEST_F(LayerDrawing, PointsOnTheWindowEdgeAreNotDrawn) {
    ShpWriter w(1);
    struct Case {
        double x, y;
        int c, r;  // a pixel of the symbol
        bool drawn;
    } cases[] = {
        {1, -1, 1, 1, true},      {99, -99, 98, 98, true},  {50, -50, 50, 50, true},  {0, -50, 0, 50, false},
        {100, -50, 99, 50, false}, {50, 0, 50, 0, false},    {50, -100, 50, 99, false}, {-1, -50, 0, 50, false},
    };
    for (const auto& c : cases) {
        // A fresh writer for each case, so each loaded layer holds only that case's point.
        ShpWriter one(1);
        one.Point(c.x, c.y);
        auto layer = Load(one);
        // Fill style 7 makes the symbol solid, so any one pixel of it tells whether it was drawn.
        layer->m_areaStyle.m_nFillStyle = 7;
        const QImage image = Render(*layer);
        EXPECT_EQ(image.pixel(c.c, c.r) != kBlack, c.drawn) << c.x << "," << c.y;
    }
}

TEST_F(LayerDrawing, SymbolCornersAreTruncatedEachOnItsOwn) {
    ShpWriter w(1);
    w.Point(3.5, -50);
    auto layer = Load(w);
    const QImage image = Render(*layer);  // outline only (fill style 6)
    // Half-width 3 around u = 3.5: columns 0 .. 6, rows 47 .. 53.
    EXPECT_EQ(image.pixel(0, 50), kRed);
    EXPECT_EQ(image.pixel(6, 50), kRed);
    // Column 7 and the centre pixel stay black. Together with the red border pixels, this shows an
    // outline exactly seven pixels wide and no fill.
    EXPECT_EQ(image.pixel(7, 50), kBlack);
    EXPECT_EQ(image.pixel(3, 47), kRed);
    EXPECT_EQ(image.pixel(3, 53), kRed);
    EXPECT_EQ(image.pixel(3, 50), kBlack);
}

// Fill style 6 leaves squares and triangles as outlines, but a circle is filled under either
// style. Pixel (50, 52) lies two rows below the centre, inside a symbol of size 8 but off its
// outline.
TEST_F(LayerDrawing, SymbolsFilledOrOutlined) {
    struct Case {
        int symbol, fillStyle;
        bool filled;
    } cases[] = {
        {CShape::kSquare, 6, false}, {CShape::kTriangle, 6, false}, {CShape::kCircle, 6, true},
        {CShape::kSquare, 7, true},  {CShape::kTriangle, 7, true},  {CShape::kCircle, 7, true},
    };
    for (const auto& c : cases) {
        ShpWriter w(1);
        w.Point(50, -50);
        auto layer = Load(w);
        layer->m_nSymbol = c.symbol;
        layer->m_nSymbolSize = 8;
        layer->m_areaStyle.m_nFillStyle = c.fillStyle;
        const QImage image = Render(*layer);
        EXPECT_EQ(image.pixel(50, 52), c.filled ? kGreen : kBlack) << c.symbol << " " << c.fillStyle;
    }
}

TEST_F(LayerDrawing, IconSymbolHasItsCornerOnThePoint) {
    ShpWriter w(1);
    w.Point(40, -40);
    auto layer = Load(w);
    layer->m_nSymbol = CShape::kIcon;
    const QImage image = Render(*layer);
    const QImage& icon = layer->m_areaStyle.m_symbolIcon;
    // The icon is placed with its top-left corner on the point. Its pixel (16, 11) therefore
    // appears at (56, 51), forced opaque by the OR with the alpha byte. Pixel (39, 39), just above
    // and left of the corner, stays untouched.
    EXPECT_EQ(image.pixel(40 + 16, 40 + 11), icon.pixel(16, 11) | 0xFF000000);
    EXPECT_EQ(image.pixel(39, 39), kBlack);
}

// Polygons 0 .. 131 in a grid of 4-pixel squares, filled by scheme 1.
TEST_F(LayerDrawing, StandardSchemeOutlinesEveryHundredAndThirtiethPolygon) {
    ShpWriter w(5);
    // There are twelve columns on a 7-pixel pitch, each a 5-pixel square from 1 + 7 * column, so
    // centres fall at 3 + 7 * column. 132 records fill eleven rows.
    for (int i = 0; i < 132; ++i) w.MultiPart(5, {SquareRing(1 + 7 * (i % 12), 1 + 7 * (i / 12), 5)});
    auto layer = Load(w);
    layer->FillStandardColors();
    layer->m_areaStyle.m_nColorScheme = 1;
    layer->m_areaStyle.m_bColorByScheme = 1;
    const QImage image = Render(*layer);
    auto centre = [&](int i) { return image.pixel(3 + 7 * (i % 12), 3 + 7 * (i / 12)); };
    EXPECT_EQ(centre(0), kBlack);
    EXPECT_EQ(centre(130), kBlack);
    // The expectations fit colour number = record modulo 130, with 0 drawn as outline only:
    // records 0 and 130 show black centres, 131 takes colour 1 and 5 takes colour 5.
    EXPECT_EQ(centre(131), Rgb(raster::NamedColor(1)));
    EXPECT_EQ(centre(5), Rgb(raster::NamedColor(5)));
    EXPECT_EQ(image.pixel(1, 1), kRed);  // the outline of record 0, in the outline colour
}

// Scheme 2 reads the AREA text of each record. Only the exact text "98" is outlined, while "098"
// is filled with colour 98. Text without digits gives colour 0, and -5 wraps to 130 - 5 = 125.
TEST_F(LayerDrawing, AttributeSchemesOutlineTheText98) {
    DbfWriter table({{"AREA", 'C', 4}});
    for (const char* v : {"98", "098", "12", "x", "-5"}) table.Record({v});
    ShpWriter w(5);
    for (int i = 0; i < 5; ++i) w.MultiPart(5, {SquareRing(2 + 15 * i, 10, 10)});
    struct Case {
        int scheme;
        int record;
        QRgb colour;  // at the centre
    } cases[] = {
        {2, 0, drawtest::kBlack},
        {2, 1, Rgb(raster::NamedColor(98))},
        {2, 2, Rgb(raster::NamedColor(12))},
        {2, 3, Rgb(raster::NamedColor(0))},    // no digits: 0
        {2, 4, Rgb(raster::NamedColor(125))},  // -5 taken non-negative
        {3, 0, drawtest::kBlack},
        {3, 1, Rgb(raster::NamedColor(1))},    // scheme 3 colours by record
    };
    for (const auto& c : cases) {
        // The layer is reloaded for each case, so the scheme set in one case does not carry into
        // the next.
        auto layer = Load(w, &table);
        layer->FillStandardColors();
        layer->m_areaStyle.m_nColorScheme = c.scheme;
        layer->m_areaStyle.m_bColorByScheme = 1;
        const QImage image = Render(*layer);
        // Squares start at 2 + 15 * record and are 10 wide, so 7 + 15 * record is the centre
        // column.
        EXPECT_EQ(image.pixel(7 + 15 * c.record, 15), c.colour) << c.scheme << " " << c.record;
    }
}

TEST_F(LayerDrawing, FillStylesWithoutScheme) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 30)});
    struct Case {
        int fillStyle, penStyle;
        QRgb centre, edge;
    } cases[] = {
        {6, 0, kBlack, kRed},  // outline only
        {7, 0, kGreen, kRed},  // flood fill: solid
        {7, 5, kGreen, kGreen},  // no pen: the fill reaches the edge
        {7, 8, kGreen, kRed},  // an alternate pen draws solid
    };
    for (const auto& c : cases) {
        auto layer = Load(w);
        layer->m_areaStyle.m_nFillStyle = c.fillStyle;
        layer->m_areaStyle.m_nPenStyle = c.penStyle;
        const QImage image = Render(*layer);
        // The square spans 10 to 40, so (25, 25) is its centre and (10, 25) lies on its left edge.
        EXPECT_EQ(image.pixel(25, 25), c.centre) << c.fillStyle << " " << c.penStyle;
        EXPECT_EQ(image.pixel(10, 25), c.edge) << c.fillStyle << " " << c.penStyle;
    }
}

TEST_F(LayerDrawing, HatchedPolygonsLeaveTheImageBetweenTheirLines) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 40)});
    auto layer = Load(w);
    layer->m_areaStyle.m_nFillStyle = 4;  // cross hatch
    const QImage image = Render(*layer);
    int green = 0, black = 0;
    // Only the inside of the square is counted, two pixels clear of its outline. Hatch lines must
    // paint some pixels green, while most pixels between them keep the black image.
    for (int y = 12; y < 48; ++y)
        for (int x = 12; x < 48; ++x) (image.pixel(x, y) == kGreen ? green : black) += 1;
    EXPECT_GT(green, 0);
    EXPECT_GT(black, green);
}

TEST_F(LayerDrawing, PartsOfALineAreNotJoined) {
    ShpWriter w(3);
    w.MultiPart(3, {Px({{10, 20}, {30, 20}}), Px({{60, 20}, {80, 20}})});
    auto layer = Load(w);
    const QImage image = Render(*layer);
    EXPECT_EQ(image.pixel(20, 20), kRed);
    EXPECT_EQ(image.pixel(70, 20), kRed);
    // Column 45 lies between the end of the first part (30) and the start of the second (60). It
    // stays black because the parts are not joined by a segment.
    EXPECT_EQ(image.pixel(45, 20), kBlack);
}

TEST_F(LayerDrawing, LinesTakeTheSchemeColourInSkyloomOnly) {
    ShpWriter w(3);
    w.MultiPart(3, {Px({{10, 20}, {80, 20}})});
    // The same line is drawn under each variant. Only a variant with schemeColoursLines takes ramp
    // colour 0 from scheme 3; the other keeps the red outline colour.
    for (const LayerVariant& v : {LayerVariant::Skyloom(), LayerVariant::Tessmark()}) {
        auto layer = Load(w, nullptr, v);
        layer->FillRampColors();
        layer->m_areaStyle.m_nColorScheme = 3;
        layer->m_areaStyle.m_bColorByScheme = 1;
        const QImage image = Render(*layer);
        EXPECT_EQ(image.pixel(40, 20), v.schemeColoursLines ? Rgb(raster::RampColor(0)) : kRed);
    }
}

TEST_F(LayerDrawing, LabelPoints) {
    DbfWriter table({{"AREA", 'C', 4}});
    table.Record({"L"});
    struct Case {
        int type;
        shapefix::Points points;
        platform::CPoint label;
    } cases[] = {
        {3, Px({{100, 100}, {200, 200}}), {150, 150}},
        {3, Px({{10, 10}, {11, 10}, {11, 11}}), {10, 10}},  // means truncate
        {5, Px({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}), {14, 14}},
        {1, Px({{40, 60}}), {40, 61}},
    };
    for (const auto& c : cases) {
        ShpWriter w(c.type);
        if (c.type == 1)
            w.Point(c.points[0].first, c.points[0].second);
        else
            w.MultiPart(c.type, {c.points});
        auto layer = Load(w, &table);
        // The view is widened to 300 so that the (200, 200) end of the first line falls inside it.
        layer->m_nViewWidth = layer->m_nViewHeight = 300;
        layer->m_viewExtent.xmax = 300;
        layer->m_viewExtent.ymin = -300;
        layer->m_labelStyle.m_bLabelsOn = true;
        Render(*layer);
        // The cases fit the mean of all vertices, truncated, with the closing vertex of a ring
        // counted again. For example, (10 + 11 + 11) / 3 = 10.67 gives 10, and the five ring
        // vertices give 70 / 5 = 14. A point's label sits one row below it.
        EXPECT_EQ(layer->m_ptLabel, c.label) << c.type;
    }
}

// Lines and polygons with Z or M values are drawn by their x and y like their plane
// kinds; multipoints and multipatches are not drawn.
TEST_F(LayerDrawing, OnlyPointLineAndPolygonLayersAreDrawn) {
    // Types 3, 13 and 23 are lines; 5, 15 and 25 are polygons; 8 and 31 are the multipoint and
    // multipatch kinds. Type 23 and 25 records carry M values.
    struct Case {
        int type;
        bool withM;
        bool edge, inside;  // painted at (10, 30) on the ring and (30, 30) within it
    } cases[] = {
        {3, false, true, false},  {13, false, true, false}, {23, true, true, false},
        {5, false, true, true},   {15, false, true, true},  {25, true, true, true},
        {8, false, false, false}, {31, false, false, false},
    };
    for (const Case& c : cases) {
        ShpWriter w(c.type);
        if (c.type == 8)
            w.MultiPoint(8, Px({{50, 50}}));
        else
            w.MultiPart(c.type, {SquareRing(10, 10, 50)}, c.withM);
        auto layer = Load(w);
        layer->m_areaStyle.m_nFillStyle = 7;
        int result = 0;
        const QImage image = Render(*layer, &result);
        // The drawing still reports 1 for kinds it does not draw, so skipping them is not a
        // failure.
        EXPECT_EQ(result, 1);
        EXPECT_EQ(image.pixel(30, 30) != kBlack, c.inside) << c.type;
        EXPECT_EQ(image.pixel(10, 30) != kBlack, c.edge) << c.type;
    }
}

TEST_F(LayerDrawing, NullRecordsDrawNothing) {
    ShpWriter w(1);
    w.Null();
    w.Point(10, 10);
    auto layer = Load(w);
    layer->m_areaStyle.m_nFillStyle = 7;
    // With a window from -50 to 50 on both axes, world (10, 10) maps to column 60 and row 40.
    layer->m_viewExtent.xmin = layer->m_viewExtent.ymin = -50;  // world 0, 0 in the middle
    layer->m_viewExtent.xmax = layer->m_viewExtent.ymax = 50;
    const QImage image = Render(*layer);
    EXPECT_EQ(image.pixel(50, 50), kBlack);
    EXPECT_EQ(image.pixel(60, 40), kGreen);
    // A null record draws nothing and raises no message; the point after it is still drawn.
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(LayerDrawing, HiddenLayersAndLayersWithoutReader) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 50)});
    auto layer = Load(w);
    // A hidden layer returns 1 and paints nothing.
    layer->m_bVisible = 0;
    int result = 0;
    QImage image = Render(*layer, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(image.pixel(10, 30), kBlack);
    layer->m_bVisible = 1;
    // Without an open mode there is no reader, and the result becomes -1, as it is for a
    // default-built shape.
    layer->m_szOpenMode.clear();
    Render(*layer, &result);
    EXPECT_EQ(result, -1);
    CShape empty;
    Render(empty, &result);
    EXPECT_EQ(result, -1);
}

TEST_F(LayerDrawing, ADisplayWindowOfNoSizeDrawsNothing) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 50)});
    auto layer = Load(w);
    // A window of zero width returns 1 without painting, rather than dividing by its size.
    layer->m_viewExtent.xmax = layer->m_viewExtent.xmin;
    int result = 0;
    const QImage image = Render(*layer, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(image.pixel(10, 30), kBlack);
}

// Records that cannot be read are skipped with one message a drawing; the others draw.
TEST_F(LayerDrawing, UnreadableRecordsAreSkippedWithOneMessage) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 20)});
    std::string bad;
    // The bad record is laid out as a shapefile polygon: type 5, a 32-byte bounding box, one part
    // and 1000 points. Its bytes end after the counts, so the points cannot be read.
    shapefix::PutLE32(bad, 5);
    bad += std::string(32, '\0');
    shapefix::PutLE32(bad, 1);
    shapefix::PutLE32(bad, 1000);
    w.Raw(bad);
    w.Raw(bad);
    w.MultiPart(5, {SquareRing(60, 60, 20)});
    auto layer = Load(w);
    QImage image = Render(*layer);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{CShape::kRecordFailed});
    // Beside it: the file and the first record that failed, and why.
    EXPECT_EQ(ui.messages.back().detail.rfind(layer->m_strPath.substr(0, layer->m_strPath.rfind('.')), 0), 0u)
        << ui.messages.back().detail;
    // Record numbers are zero-based, so "record 1" names the first of the two bad records. The
    // second bad record adds no message of its own.
    EXPECT_NE(ui.messages.back().detail.find(".shp: record 1 "), std::string::npos) << ui.messages.back().detail;
    EXPECT_EQ(image.pixel(10, 15), kRed);
    EXPECT_EQ(image.pixel(60, 65), kRed);
    Render(*layer);
    // A second drawing adds one more message, so the limit of one applies per drawing, not per
    // layer.
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(LayerDrawing, FoundPolygonsAreHighlightedWithTheirStatus) {
    ShpWriter w(5);
    w.MultiPart(5, {SquareRing(10, 10, 20)});
    w.MultiPart(5, {SquareRing(50, 50, 20)});
    // The third ring lies at 200 to 220, outside the window, which drives the out-of-region
    // status.
    w.MultiPart(5, {Px({{200, 200}, {220, 200}, {220, 220}, {200, 200}})});  // outside the window
    const QRgb yellow = 0xFFFFFF00;
    struct Case {
        std::vector<std::int32_t> found;
        int selected;
        const char* status;
        bool first, second;  // highlighted
    } cases[] = {
        {{0, 1}, 0, "   ", true, true},
        {{0, 1}, 2, " Shape Found ", false, true},  // drawing the selected one leaves the status
        {{0, 1}, 1, " Shape Found ", true, false},    // record 1 found but not the one selected
        {{0, 2}, 0, " Shape Out Of Region ", true, false},
    };
    for (const auto& c : cases) {
        auto layer = Load(w);
        // The layer borrows the case's vector, which lives until the end of the iteration, past
        // Render.
        layer->m_pFound = c.found.data();
        layer->m_nFound = static_cast<int>(c.found.size());
        // m_nSelectedFound indexes the found list, not the records; a value of 2 is past the end
        // of a two-entry list.
        layer->m_nSelectedFound = c.selected;
        const QImage image = Render(*layer);
        EXPECT_EQ(layer->m_strStatus, c.status) << c.selected;
        EXPECT_EQ(image.pixel(10, 20), c.first ? yellow : kRed) << c.selected;
        EXPECT_EQ(image.pixel(50, 60), c.second ? yellow : kRed) << c.selected;
    }
}

TEST_F(LayerDrawing, FoundPointsAndLinesKeepTheStatus) {
    ShpWriter w(1);
    w.Point(20, -20);
    w.Point(60, -60);
    const std::vector<std::int32_t> found = {0, 1, 7};
    auto layer = Load(w);
    layer->m_pFound = found.data();
    layer->m_nFound = 3;
    layer->m_nSelectedFound = 2;
    const QImage image = Render(*layer);
    EXPECT_EQ(layer->m_strStatus, "  ");
    // Each check is three columns left of a point, on its symbol's outline. Record 0 keeps the red
    // outline while record 1 is highlighted yellow.
    EXPECT_EQ(image.pixel(17, 20), kRed);
    EXPECT_EQ(image.pixel(57, 60), 0xFFFFFF00u);
    // Record 7 does not exist: one message, naming it.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{CShape::kRecordFailed});
    // The missing record 7 is reported once with the record count, and the found records that
    // exist are still drawn.
    EXPECT_NE(ui.messages.back().detail.find(".shp: record 7 is not among its 2 records"), std::string::npos)
        << ui.messages.back().detail;
}

}  // namespace
