// The overview window's geometry: clicks at every zoom, the zoom centre kept inside,
// and the arrow keys' markers.
#include "tessmark/core/OverviewGeometry.h"

#include <gtest/gtest.h>

namespace {

using platform::CPoint;
using tessmark::OverviewZoom;

TEST(OverviewGeometry, ClickPositionsAtEveryZoom) {
    const platform::CRect rect{1000, 2000, 1400, 2400};
    const struct {
        const char* name;
        OverviewZoom z;
        CPoint window, image;
    } cases[] = {
        {"zoom 2 in (100, 100, 300, 300)", {2, {100, 100, 300, 300}, {}}, {100, 50}, {1150, 2125}},
        {"zoom 1", {1, {}, {}}, {100, 50}, {1100, 2050}},
        {"zoom 8, odd pixel", {8, {175, 175, 225, 225}, {}}, {15, 7}, {1176, 2175}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tessmark::OverviewToImage(c.window, c.z, rect), c.image);
        const CPoint back = tessmark::ImageToOverview(c.image, c.z, rect);
        EXPECT_EQ(tessmark::OverviewToImage(back, c.z, rect), c.image);
    }
}

TEST(OverviewGeometry, ZoomKeepsTheCentreInside) {
    const struct {
        const char* name;
        int factor;
        CPoint centre, kept;
    } cases[] = {
        {"2X from (10, 390)", 2, {10, 390}, {100, 300}},
        {"4X inside stays", 4, {200, 120}, {200, 120}},
        {"8X at the far corner", 8, {400, 400}, {375, 375}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverviewZoom z{1, {}, c.centre};
        tessmark::ZoomBy(z, c.factor, 400, 400);
        EXPECT_EQ(z.centre, c.kept);
        EXPECT_EQ(z.zoom, c.factor);
        const int half = 400 / (2 * c.factor);
        EXPECT_EQ(z.offset, (platform::CRect{c.kept.x - half, c.kept.y - half, c.kept.x + half, c.kept.y + half}));
        EXPECT_EQ(tessmark::ZoomSource(z, 400, 400), (platform::CRect{c.kept.x - half, c.kept.y - half, c.kept.x + half, c.kept.y + half}));
    }
    OverviewZoom z{4, {1, 2, 3, 4}, {}};
    tessmark::ZoomNormal(z);
    EXPECT_EQ(z.zoom, 1);
    EXPECT_EQ(z.offset, platform::CRect{});
}

TEST(OverviewGeometry, ArrowKeysMoveTheMarkers) {
    tessmark::ArrowMarkers m;
    m.docMarker = {1, 5};
    m.docPick = {101, 205};
    m.marker = {50, 60};
    // Two moves left at column step 2: the window marker follows once.
    EXPECT_TRUE(tessmark::ArrowMove(m, tessmark::ARROW_LEFT, 10, 10, 2, 3));
    EXPECT_EQ(m.marker, (CPoint{50, 60}));
    EXPECT_EQ(m.docPrevMarker, (CPoint{1, 5}));
    EXPECT_EQ(m.docMarker, (CPoint{0, 5}));
    EXPECT_EQ(m.docPick, (CPoint{100, 205}));
    // The overview's edge: nothing moves.
    EXPECT_FALSE(tessmark::ArrowMove(m, tessmark::ARROW_LEFT, 10, 10, 2, 3));
    EXPECT_EQ(m.docMarker, (CPoint{0, 5}));
    EXPECT_TRUE(tessmark::ArrowMove(m, tessmark::ARROW_RIGHT, 10, 10, 1, 3));
    EXPECT_EQ(m.marker, (CPoint{51, 60}));
    EXPECT_EQ(m.prevMarker, (CPoint{50, 60}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(tessmark::ArrowMove(m, tessmark::ARROW_DOWN, 10, 10, 1, 4));
    EXPECT_FALSE(tessmark::ArrowMove(m, tessmark::ARROW_DOWN, 10, 10, 1, 4));
    EXPECT_EQ(m.docMarker, (CPoint{1, 9}));
    EXPECT_EQ(m.marker, (CPoint{51, 61}));
}

}  // namespace
