// Where Fill Details opens the scene window and where the main window moves for it, as
// rectangles: frames of the sizes the windows have under a window manager whose title
// bar is 20 pixels high.
#include "cdcatalogue/orbdisc/WindowPlaces.h"

#include <gtest/gtest.h>

namespace {

const QSize kMain(723, 450), kScene(849, 396), kCoverage(313, 292);
// The title bar, lists, details and buttons: the main window but for its status bar.
const QSize kWork(706, 370);

TEST(WindowPlaces, TheSceneWindowOpensClearOfTheMainWindowsWork) {
    const struct {
        const char* name;
        QRect area;
        QPoint mainAt;
        QPoint movedTo;
        QPoint sceneAt;
        bool clearOfTheWholeWindow;
    } cases[] = {
        {"1024 x 768: at the top left, over the status bar only", {0, 0, 1024, 768}, {150, 159}, {5, 0}, {5, 370},
         false},
        {"1024 x 768, moved by the user to the corner", {0, 0, 1024, 768}, {301, 318}, {5, 0}, {5, 370}, false},
        {"1280 x 1024: up as far as the scene window needs", {0, 0, 1280, 1024}, {278, 287}, {244, 178}, {244, 628},
         true},
        {"room below where it stands: nothing moves", {0, 0, 1280, 1024}, {0, 0}, {0, 0}, {431, 450}, true},
        {"a wide screen: beside it", {0, 0, 2560, 1440}, {918, 495}, {918, 495}, {1641, 495}, true},
        {"a screen below another", {0, 1024, 1024, 768}, {150, 1183}, {5, 1024}, {5, 1394}, false},
    };
    for (const auto& c : cases) {
        const QRect main(c.mainAt, kMain);
        const orbdisc::ScenePlaces places =
            orbdisc::placeScene(c.area, main, QRect(c.mainAt, kWork), kScene, kCoverage);
        EXPECT_EQ(places.main, QRect(c.movedTo, kMain)) << c.name;
        EXPECT_EQ(places.scene, QRect(c.sceneAt, kScene)) << c.name;
        EXPECT_TRUE(c.area.contains(places.main) && c.area.contains(places.scene)) << c.name;
        EXPECT_FALSE(places.scene.intersects(QRect(places.main.topLeft(), kWork))) << c.name;
        EXPECT_EQ(places.scene.intersects(places.main), !c.clearOfTheWholeWindow) << c.name;
        // The main window never moves down or right.
        EXPECT_LE(places.main.top(), main.top()) << c.name;
        EXPECT_LE(places.main.left(), main.left()) << c.name;
    }
}

// Below the main window, the coverage window has room at its right: clear of the whole
// window where the screen is wide enough for both, else of its work.
TEST(WindowPlaces, TheMainWindowLeavesTheCoverageWindowRoomAtItsRight) {
    const struct {
        QRect area;
        bool clearOfTheWholeWindow;
    } cases[] = {{{0, 0, 1024, 768}, false}, {{0, 0, 1280, 1024}, true}, {{-1280, 0, 1280, 1024}, true}};
    for (const auto& c : cases) {
        const QRect main(c.area.center() - QPoint(kMain.width() / 2, kMain.height() / 2), kMain);
        const orbdisc::ScenePlaces places =
            orbdisc::placeScene(c.area, main, QRect(main.topLeft(), kWork), kScene, kCoverage);
        const QSize beside = c.clearOfTheWholeWindow ? kMain : kWork;
        const QRect coverage(places.main.topLeft() + QPoint(beside.width(), 0), kCoverage);
        EXPECT_TRUE(c.area.contains(coverage)) << c.area.x() << " " << c.area.width();
        EXPECT_FALSE(coverage.intersects(places.scene)) << c.area.width();
    }
}

}  // namespace
