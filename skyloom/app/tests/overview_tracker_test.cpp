// The area-of-interest tracker: hits, drags and what it reports.
#include "skyloom/app/AoiTracker.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Builds the tracker every test starts from. It has a solid, hatched frame whose resize handles
// sit outside the rectangle, which is why the hit points below lie beyond the rectangle's edges.
CAoiTracker Tracker() {
    CAoiTracker t;
    t.m_nStyle = CAoiTracker::solidLine | CAoiTracker::hatchedBorder | CAoiTracker::resizeOutside;
    // A QRect built from two corners includes its bottom-right corner, so this one is 40 by 40.
    t.m_rect = QRect(QPoint(10, 10), QPoint(49, 49));  // (10, 10)-(50, 50)
    return t;
}

TEST(OverviewAoiTracker, HitTest) {
    const CAoiTracker t = Tracker();
    struct Case { QPoint p; int hit; };
    const Case cases[] = {
        {{30, 30}, CAoiTracker::hitMiddle}, {{5, 5}, CAoiTracker::hitTopLeft},
        {{52, 52}, CAoiTracker::hitBottomRight}, {{52, 5}, CAoiTracker::hitTopRight},
        {{5, 52}, CAoiTracker::hitBottomLeft}, {{30, 6}, CAoiTracker::hitTop},
        {{52, 30}, CAoiTracker::hitRight}, {{30, 53}, CAoiTracker::hitBottom}, {{5, 30}, CAoiTracker::hitLeft},
        {{100, 100}, CAoiTracker::hitNothing}, {{60, 60}, CAoiTracker::hitNothing},
    };
    // The streamed point names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(t.HitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
    // A default-constructed tracker, with no rectangle set, reports no hit even at the origin.
    CAoiTracker empty;
    EXPECT_EQ(empty.HitTest({0, 0}), CAoiTracker::hitNothing);
}

TEST(OverviewAoiTracker, DragBodyAndHandles) {
    struct Case { QPoint from, to; QRect after; };
    const Case cases[] = {
        {{30, 30}, {40, 45}, QRect(20, 25, 40, 40)},                            // body moves
        {{52, 52}, {72, 62}, QRect(10, 10, 60, 50)},                            // bottom-right grows
        {{5, 5}, {85, 95}, QRect(QPoint(50, 50), QPoint(89, 99))},             // dragged past: normalised
        {{30, 6}, {30, 0}, QRect(10, 4, 40, 46)},                               // top edge only
    };
    for (const auto& c : cases) {
        CAoiTracker t = Tracker();
        // Each drag runs Begin, one Move to the midpoint, then End. For the body case the offset
        // is (10, 15), which turns (10, 10, 40, 40) into (20, 25, 40, 40). For the past-the-corner
        // case the top-left corner moves by (80, 90) to (90, 100), beyond the opposite corner (50,
        // 50), and the result is put back in order.
        ASSERT_TRUE(t.Begin(c.from));
        t.Move((c.from + c.to) / 2);
        EXPECT_TRUE(t.End(c.to));
        EXPECT_EQ(t.m_rect, c.after);
        EXPECT_FALSE(t.Tracking());
    }
}

TEST(OverviewAoiTracker, NoChangeAndMissesReportNothing) {
    CAoiTracker t = Tracker();
    // A Begin that misses returns false, and the End after it reports no change.
    EXPECT_FALSE(t.Begin({200, 200}));
    EXPECT_FALSE(t.End({210, 210}));
    ASSERT_TRUE(t.Begin({30, 30}));
    // A drag that ends where it began reports no change.
    EXPECT_FALSE(t.End({30, 30}));
    ASSERT_TRUE(t.Begin({30, 30}));
    t.Move({60, 60});
    // Cancel after a Move leaves the rectangle as it was before Begin.
    t.Cancel();
    EXPECT_EQ(t.m_rect, Tracker().m_rect);
}

TEST(OverviewAoiTracker, DrawsFrameAndHandlesInItsColour) {
    QImage img(80, 80, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        // The inner block ends the painter before any pixel is read back.
        QPainter p(&img);
        Tracker().Draw(p, QColor(255, 0, 0));
    }
    EXPECT_EQ(img.pixel(10, 30), qRgb(255, 0, 0));  // left side of the frame
    EXPECT_EQ(img.pixel(49, 30), qRgb(255, 0, 0));  // right side
    EXPECT_EQ(img.pixel(6, 6), qRgb(255, 0, 0));    // top-left handle
    EXPECT_EQ(img.pixel(30, 30), qRgb(0, 0, 0));    // inside untouched
}

}  // namespace
