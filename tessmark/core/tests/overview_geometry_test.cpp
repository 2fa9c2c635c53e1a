// The overview window's geometry: clicks at every zoom, the zoom centre kept inside,
// and the arrow keys' moves of the pick.
#include "tessmark/core/OverviewGeometry.h"

#include <gtest/gtest.h>

namespace {

using platform::CPoint;
using tessmark::OverviewZoom;

// Each case maps a click as rect origin plus offset plus click divided by zoom. At zoom 2 that
// gives 1000 + 100 + 100 / 2 = 1150 and 2000 + 100 + 50 / 2 = 2125. Zoom 8 truncates 15 / 8 to 1
// and 7 / 8 to 0, giving (1176, 2175).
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
        // At zoom 8 several window pixels share one file pixel, so the round trip is compared on
        // the file pixel, not on the click.
        const CPoint back = tessmark::ImageToOverview(c.image, c.z, rect);
        EXPECT_EQ(tessmark::OverviewToImage(back, c.z, rect), c.image);
    }
}

// The kept half-width is 400 / (2 * factor). At 2X it is 100, so centre (10, 390) is pulled to
// (100, 300). At 8X it is 25, so (400, 400) becomes (375, 375). At 4X, (200, 120) already lies
// within [50, 350] and stays.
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
        // Every case starts unzoomed, with only the centre set.
        OverviewZoom z{1, {}, c.centre};
        tessmark::ZoomBy(z, c.factor, 400, 400);
        EXPECT_EQ(z.centre, c.kept);
        EXPECT_EQ(z.zoom, c.factor);
        const int half = 400 / (2 * c.factor);
        // The offset and the zoom source must both be the square of side 2 * half around the kept
        // centre.
        EXPECT_EQ(z.offset, (platform::CRect{c.kept.x - half, c.kept.y - half, c.kept.x + half, c.kept.y + half}));
        EXPECT_EQ(tessmark::ZoomSource(z, 400, 400), (platform::CRect{c.kept.x - half, c.kept.y - half, c.kept.x + half, c.kept.y + half}));
    }
    // ZoomNormal returns to zoom 1 with an empty offset, whatever zoom and offset it had.
    OverviewZoom z{4, {1, 2, 3, 4}, {}};
    tessmark::ZoomNormal(z);
    EXPECT_EQ(z.zoom, 1);
    EXPECT_EQ(z.offset, platform::CRect{});
}

// An arrow key moves the pick one pixel of the file, whatever the zoom, and never
// out of the overview window.
TEST(OverviewGeometry, ArrowKeysMoveThePickOnePixel) {
    // A 10 by 10 area at (1000, 2000), so 1009 is the last column and line a pick may reach.
    const platform::CRect rect{1000, 2000, 1010, 2010};
    const struct {
        const char* name;
        CPoint pick;
        tessmark::ArrowKey key;
        OverviewZoom z;
        // No value means the move is refused.
        std::optional<CPoint> next;
    } cases[] = {
        {"right", {1004, 2004}, tessmark::ARROW_RIGHT, {}, CPoint{1005, 2004}},
        {"down", {1004, 2004}, tessmark::ARROW_DOWN, {}, CPoint{1004, 2005}},
        {"left at the left edge", {1000, 2004}, tessmark::ARROW_LEFT, {}, std::nullopt},
        {"up at the top edge", {1004, 2000}, tessmark::ARROW_UP, {}, std::nullopt},
        {"right at the right edge", {1009, 2004}, tessmark::ARROW_RIGHT, {}, std::nullopt},
        {"zoom 2: one pixel of the file", {1003, 2003}, tessmark::ARROW_RIGHT, {2, {2, 2, 7, 7}, {}}, CPoint{1004, 2003}},
        {"zoom 2: out of the magnified part", {1002, 2003}, tessmark::ARROW_LEFT, {2, {2, 2, 7, 7}, {}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With offset (2, 2, 7, 7) at zoom 2 the magnified part starts at column 1002. Left from
        // 1002 is refused, while right from 1003 moves one file pixel, to 1004.
        EXPECT_EQ(tessmark::ArrowPick(c.pick, c.key, c.z, rect, 10, 10), c.next);
    }
}

}  // namespace
