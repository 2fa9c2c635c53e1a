// Attribute queries: the clicked point is tested against each record the drawing
// paints, the last hit wins, and the attribute window shows its text.
#include "skyloom/vector/tests/DrawSupport.h"

#include "platform/core/Document.h"

namespace {

using drawtest::LayerDrawing;
using drawtest::Px;
using drawtest::SquareRing;
using shapefix::DbfWriter;
using shapefix::ShpWriter;

// Stands in for the program's attribute window.
class FakeWindow : public IAttributesWindow {
public:
    // Records what the layer does to its window: creation as a flag, each show as a count, and the
    // last text set.
    bool HasWindow() const override { return created; }
    void CreateWindow() override { created = true; }
    void SetText(const std::string& t) override { text = t; }
    std::string Text() const override { return text; }
    void ShowWindow() override { ++shown; }
    void HideWindow() override {}
    void DestroyWindow() override { created = false; }
    bool created = false;
    int shown = 0;
    std::string text;
};

// A layer loaded with this variant builds its window through this factory and keeps it in
// m_pAttributesWnd, where the tests reach it.
LayerVariant WithFakeWindow() {
    LayerVariant v;
    v.attributesWindow = [] { return std::make_unique<FakeWindow>(); };
    return v;
}

class LayerQuery : public LayerDrawing {
protected:
    // Draws once after a click and answers the text of the record hit, or "" for none.
    std::string ClickAndDraw(CShape& layer, int x, int y) {
        // QueryAt only stores the point; the hit test runs while the layer draws, so Render must
        // follow before the text is read.
        layer.QueryAt(x, y);
        Render(layer);
        const std::string header = "Layer : " + layer.m_strName + "\r\n\r\n";
        const std::string& text = layer.m_strQueryText;
        // The text always starts with the layer header; when it is exactly the header, no record
        // was hit.
        return text == header ? "" : text.substr(header.size());
    }
};

// A table whose one field tells the records apart.
DbfWriter Ids(int count) {
    // Record i holds the letter 'a' + i, so record 0 is "a" and record 1 is "b".
    DbfWriter t({{"ID", 'C', 2}});
    for (int i = 0; i < count; ++i) t.Record({std::string(1, char('a' + i))});
    return t;
}

// The value keeps its blank: ID is two characters wide.
std::string Answer(char id) { return std::string("ID  =   ") + id + " " + "   \r\n"; }

// Square a spans 10 to 50 on both axes, its hole 20 to 30, and b spans 40 to 70. Left and top
// edges hit while right and bottom edges miss, so 50 already lies outside a.
TEST_F(LayerQuery, HitTable) {
    ShpWriter polygons(5);
    polygons.MultiPart(5, {SquareRing(10, 10, 40), SquareRing(20, 20, 10)});  // a, with a hole
    polygons.MultiPart(5, {SquareRing(40, 40, 30)});                          // b, over a's corner
    const DbfWriter ids = Ids(3);
    struct Case {
        const char* what;
        int x, y;
        char hit;  // 0: none
    } cases[] = {
        {"inside", 12, 12, 'a'},
        {"in the hole: the hole ring is a polygon of its own", 25, 25, 'a'},
        {"left edge", 10, 30, 'a'},
        {"top edge", 30, 10, 'a'},
        {"right edge", 50, 15, 0},
        {"bottom edge", 15, 50, 0},
        {"overlap: the later record wins", 45, 45, 'b'},
        {"outside both", 80, 80, 0},
    };
    for (const auto& c : cases) {
        // A fresh layer per case keeps one case's click and text out of the next.
        auto layer = Load(polygons, &ids);
        // Clicks only hit records while query mode is on.
        layer->m_bQueryMode = 1;
        EXPECT_EQ(ClickAndDraw(*layer, c.x, c.y), c.hit ? Answer(c.hit) : "") << c.what;
    }
}

// The line is tested against the box of its first and last vertices, (10,10) and (50,10), widened
// by one on the low side to x 9..50 and y 9..10: (9,9) hits, while (8,9), (9,11), (51,10) and
// (30,8) miss, and so does (30,60), near the middle vertex at (30,80).
TEST_F(LayerQuery, ABentLineAnswersInTheBoxOfItsEnds) {
    ShpWriter line(3);
    line.MultiPart(3, {Px({{10, 10}, {30, 80}, {50, 10}})});
    const DbfWriter ids = Ids(1);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{9, 9, true},    {50, 10, true},  {30, 10, true}, {51, 10, false},
                 {8, 9, false},   {9, 11, false},  {30, 60, false}, {30, 8, false}};
    for (const auto& c : cases) {
        auto layer = Load(line, &ids);
        layer->m_bQueryMode = 1;
        EXPECT_EQ(ClickAndDraw(*layer, c.x, c.y), c.hit ? Answer('a') : "") << c.x << "," << c.y;
    }
}

// The point at map (50,-50) is expected at display (50,50). The square hits from 47 to 52 on both
// axes, so (53,50) and (50,53) miss; the round, triangle and icon symbols hit near the centre but
// not at the corner (47,47).
TEST_F(LayerQuery, PointSymbolsAnswerInTheirShape) {
    ShpWriter point(1);
    point.Point(50, -50);
    const DbfWriter ids = Ids(1);
    struct Case {
        int symbol;
        int x, y;
        bool hit;
    } cases[] = {
        {CShape::kSquare, 52, 50, true},   {CShape::kSquare, 53, 50, false}, {CShape::kSquare, 50, 53, false},
        {CShape::kSquare, 47, 47, true},   {CShape::kCircle, 50, 50, true},  {CShape::kCircle, 47, 47, false},
        {CShape::kTriangle, 50, 51, true}, {CShape::kTriangle, 47, 47, false}, {CShape::kIcon, 50, 51, true},
        {CShape::kIcon, 47, 47, false},
    };
    for (const auto& c : cases) {
        auto layer = Load(point, &ids);
        layer->m_bQueryMode = 1;
        layer->m_nSymbol = c.symbol;
        EXPECT_EQ(ClickAndDraw(*layer, c.x, c.y), c.hit ? Answer('a') : "")
            << c.symbol << " at " << c.x << "," << c.y;
    }
}

// The click lies within the record's own coordinates, yet the record is drawn outside the view, so
// nothing is hit.
TEST_F(LayerQuery, RecordsThatAreNotDrawnAreNotHit) {
    // Left of the window: it would cover display pixels -50 .. -10, 10 .. 50.
    ShpWriter outside(5);
    outside.MultiPart(5, {Px({{-50, 10}, {-10, 10}, {-10, 50}, {-50, 50}, {-50, 10}})});
    const DbfWriter ids = Ids(1);
    auto layer = Load(outside, &ids);
    layer->m_bQueryMode = 1;
    EXPECT_EQ(ClickAndDraw(*layer, -30, 30), "");

    ShpWriter inside(5);
    inside.MultiPart(5, {SquareRing(10, 10, 40)});
    auto hidden = Load(inside, &ids);
    hidden->m_bQueryMode = 1;
    // An invisible layer draws nothing, so its query text stays empty, without even the header.
    hidden->m_bVisible = 0;
    hidden->QueryAt(20, 20);
    Render(*hidden);
    EXPECT_EQ(hidden->m_strQueryText, "");
}

TEST_F(LayerQuery, QueryTextBytes) {
    DbfWriter table({{"NAME", 'C', 14}, {"CODE", 'N', 4}});
    table.Record({"Riverside", "12"});
    ShpWriter polygons(5);
    polygons.MultiPart(5, {SquareRing(10, 10, 40)});
    auto layer = Load(polygons, &table);
    // Each line is the field name, "  =   ", the value padded to the field's width, three blanks
    // and CRLF: "Riverside" fills its 14 places with five blanks, and the numeric "12" is stored
    // right-aligned as "  12".
    EXPECT_EQ(layer->BuildQueryText(0),
              "Layer : layer1\r\n\r\nNAME  =   Riverside        \r\nCODE  =     12   \r\n");
    // BuildQueryText also leaves its result in m_strQueryText.
    EXPECT_EQ(layer->m_strQueryText, layer->BuildQueryText(0));

    DbfWriter empty(std::vector<shapefix::DbfField>{});
    auto noFields = Load(polygons, &empty);
    // Layers are named layer1, layer2 and so on in load order; with no fields, or no table at all,
    // only the header remains.
    EXPECT_EQ(noFields->BuildQueryText(0), "Layer : layer2\r\n\r\n");
    auto noTable = Load(polygons);
    EXPECT_EQ(noTable->BuildQueryText(0), "Layer : layer3\r\n\r\n");

    // The window is given characters: the table's bytes decoded by its code page.
    DbfWriter accented({{"NAME", 'C', 6}});
    accented.languageByte = 0x57;
    accented.Record({"\xC9vora"});
    auto latin = Load(polygons, &accented);
    // The decoded value takes five of the six places, so one blank pads it before the three
    // separating blanks.
    EXPECT_EQ(latin->BuildQueryText(0), "Layer : layer4\r\n\r\nNAME  =   Évora    \r\n");
}

TEST_F(LayerQuery, TheWindowComesWithTheFirstClickInQueryMode) {
    ShpWriter polygons(5);
    polygons.MultiPart(5, {SquareRing(10, 10, 40)});
    const DbfWriter ids = Ids(1);
    // The factory in WithFakeWindow only makes FakeWindow objects, so this cast holds.
    auto layer = Load(polygons, &ids, WithFakeWindow());
    auto* window = static_cast<FakeWindow*>(layer->m_pAttributesWnd.get());

    // Query mode off: the point is stored, nothing else.
    layer->QueryAt(20, 20);
    Render(*layer);
    EXPECT_EQ(layer->m_ptQuery, (platform::CPoint{20, 20}));
    EXPECT_FALSE(window->created);
    // Drawing still builds the header although no record was tested.
    EXPECT_EQ(layer->m_strQueryText, "Layer : layer1\r\n\r\n");

    layer->m_bQueryMode = 1;
    // In query mode the first click creates the window at once; showing it waits for the drawing.
    layer->QueryAt(20, 20);
    EXPECT_TRUE(window->created);
    EXPECT_EQ(window->shown, 0);  // shown by the drawing
    Render(*layer);
    EXPECT_GE(window->shown, 1);
    EXPECT_EQ(window->text, "Layer : layer1\r\n\r\n" + Answer('a'));
    // Redrawing tests the last click again; a click beside the shape leaves the header.
    Render(*layer);
    EXPECT_EQ(window->text, "Layer : layer1\r\n\r\n" + Answer('a'));
    layer->QueryAt(80, 80);
    Render(*layer);
    EXPECT_EQ(window->text, "Layer : layer1\r\n\r\n");
}

// RedrawView hands the layer's m_pDocument to the variant's redraw callback, once per call.
TEST_F(LayerQuery, RedrawGoesToTheProgramsCallback) {
    platform::CDocument* asked = nullptr;
    int calls = 0;
    LayerVariant v;
    v.redraw = [&](platform::CDocument* d) {
        asked = d;
        ++calls;
    };
    ShpWriter polygons(5);
    polygons.MultiPart(5, {SquareRing(10, 10, 40)});
    auto layer = Load(polygons, nullptr, v);
    platform::CDocument doc;
    layer->m_pDocument = &doc;
    layer->RedrawView();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(asked, &doc);
    auto silent = Load(polygons);
    silent->RedrawView();  // no callback installed: nothing happens
}

}  // namespace
