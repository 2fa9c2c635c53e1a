// View, display and image coordinates of the overview, and its zoom step.
#include "skyloom/app/ViewMapping.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <gtest/gtest.h>

using namespace sky::display;

namespace {

TEST(OverviewViewMapping, ClickAtZoomTwoAndBack) {
    // The expected values show the order: a view point is divided by the zoom, then shifted by the
    // origin, then multiplied by the last two factors. (100,60) becomes (50,30), then (200,180),
    // then (800,720).
    const ViewMapping map{2, {150, 150}, 4, 4};
    EXPECT_EQ(map.ViewToDisplay({100, 60}), (IntPoint{200, 180}));
    EXPECT_EQ(map.ViewToImage({100, 60}), (IntPoint{800, 720}));
    EXPECT_EQ(map.ImageToView({800, 720}), (IntPoint{100, 60}));
}

TEST(OverviewViewMapping, Table) {
    struct Case { ViewMapping map; IntPoint view, image, back; };
    const Case cases[] = {
        {{1, {0, 0}, 1, 1}, {5, 7}, {5, 7}, {5, 7}},
        {{1, {0, 0}, 9, 9}, {10, 3}, {90, 27}, {10, 3}},
        {{4, {10, 20}, 2, 3}, {13, 7}, {(3 + 10) * 2, (1 + 20) * 3}, {12, 4}},  // odd view points snap
        {{0, {0, 0}, 0, 0}, {4, 4}, {4, 4}, {4, 4}},                            // nonsense factors count as 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.map.ViewToImage(c.view), c.image);
        EXPECT_EQ(c.map.ImageToView(c.image), c.back);
    }
}

TEST(OverviewZoomSource, CentredSquareOfTheDisplay) {
    // The source is a rectangle of width/zoom by height/zoom centred on the point. For 600 at zoom
    // 2 that is 300 wide, 150..450. Near a corner it reaches outside the display, as (-140,-90)
    // shows.
    EXPECT_EQ(ZoomSource({300, 300}, 600, 600, 2), (IntRect{150, 150, 450, 450}));
    EXPECT_EQ(ZoomSource({300, 300}, 600, 600, 4), (IntRect{225, 225, 375, 375}));
    EXPECT_EQ(ZoomSource({10, 10}, 600, 400, 2), (IntRect{-140, -90, 160, 110}));
}

TEST(OverviewZoomStep, Table) {
    struct Case { ZoomState in; bool zoomIn; ZoomState out; bool changed; };
    const Case cases[] = {
        {{16, {300, 300}, {281, 281}}, true, {16, {300, 300}, {281, 281}}, false},  // stops at 16
        {{1, {300, 300}, {5, 5}}, false, {1, {300, 300}, {0, 0}}, false},           // stays 1, origin reset
        {{2, {590, 5}, {0, 0}}, true, {4, {525, 75}, {450, 0}}, true},              // centre held inside
        {{1, {300, 300}, {0, 0}}, true, {2, {300, 300}, {150, 150}}, true},
        {{4, {300, 300}, {225, 225}}, false, {2, {300, 300}, {150, 150}}, true},
        {{2, {300, 300}, {150, 150}}, false, {1, {300, 300}, {0, 0}}, true},
    };
    for (const auto& c : cases) {
        const ZoomStepResult r = ZoomStep(c.in, 600, 600, c.zoomIn);
        EXPECT_EQ(r.state.zoom, c.out.zoom);
        EXPECT_EQ(r.state.centre, c.out.centre);
        EXPECT_EQ(r.state.origin, c.out.origin);
        EXPECT_EQ(r.changed, c.changed);
    }
}

// An IDisplayWindow reporting a fixed width, so the document's sizing runs with a chosen window
// width.
class FixedWidth : public IDisplayWindow {
public:
    explicit FixedWidth(int w) : m_w(w) {}
    int DisplayWindowWidth() const override { return m_w; }
    int m_w;
};

// The prediction the view checks memory with agrees with the document's own sizing.
TEST(OverviewPredictDisplaySize, AgreesWithTheDocument) {
    struct Case { int window, previousHeight; long long cols, rows; bool fullRes; long long w, h; };
    // For 5000x4000 in a 600 window the step is 9 (5000/600 rounded up), giving 5000/9 = 555 by
    // 4000/9 = 444. Each case also checks that ComputeDisplaySize agrees, step included.
    const Case cases[] = {
        {600, 600, 450, 500, false, 450, 500},     {600, 600, 5000, 4000, false, 555, 444},
        {600, 600, 5000, 500, false, 5000, 500},   {600, 600, 5000, 4000, true, 5000, 4000},
        {0, 600, 5000, 4000, false, 0, 0},         {600, 100, 50000, 90000, false, 595, 1071},
        {1, 600, 200000, 200000, false, 3, 3},
    };
    for (const auto& c : cases) {
        const DisplaySize p = PredictDisplaySize(c.window, c.previousHeight, c.cols, c.rows, c.fullRes);
        EXPECT_EQ(p.width, c.w) << c.cols << "x" << c.rows;
        EXPECT_EQ(p.height, c.h) << c.cols << "x" << c.rows;
        CSkyloomDoc doc;
        FixedWidth window(c.window);
        doc.m_pDisplayWnd = &window;
        doc.m_displayHeight = c.previousHeight;
        doc.m_display.cols = static_cast<std::uint32_t>(c.cols);
        doc.m_display.rows = static_cast<std::uint32_t>(c.rows);
        doc.m_state.bFullResolution = c.fullRes ? 1 : 0;
        doc.ComputeDisplaySize();
        EXPECT_EQ(doc.m_displayWidth, p.width) << c.cols << "x" << c.rows;
        EXPECT_EQ(doc.m_displayHeight, p.height) << c.cols << "x" << c.rows;
        EXPECT_EQ(doc.m_display.stepX, p.step);
    }
}

}  // namespace
