/*
 * Places the scene window either beside the main window or below it. When below, the main window
 * is first moved up and left within the screen area, and the scene then starts under the whole
 * window if both fit in height, otherwise under its work area.
 */
#include "WindowPlaces.h"

#include "platform/gui/Desktop.h"

#include <algorithm>

namespace orbdisc {

ScenePlaces placeScene(const QRect& area, const QRect& main, const QRect& work, const QSize& scene,
                       const QSize& coverage) {
    const QRect beside(main.topRight() + QPoint(1, 0), scene);
    if (const auto free = platform::placeClearOfAll(beside, {main}, area)) return {main, *free};
    QRect moved = main;
    // The window moves up only, and never above the area. For example, with an area from 0 to 767
    // high, a main window 450 high and a scene 400 high: 768 − 850 = −82, so the top becomes 0.
    moved.moveTop(std::max(area.top(), std::min(main.top(), area.bottom() + 1 - main.height() - scene.height())));
    const int besideWhole = main.width() + coverage.width();
    // Where the window and the coverage window are too wide together, only the work area plus the
    // coverage window has to fit.
    const int wide = besideWhole <= area.width() ? besideWhole : work.right() + 1 - main.left() + coverage.width();
    moved.moveLeft(std::max(area.left(), std::min(main.left(), area.right() + 1 - wide)));
    const QRect workThere = work.translated(moved.topLeft() - main.topLeft());
    const bool roomForBoth = moved.bottom() + scene.height() <= area.bottom();
    const QRect below(QPoint(moved.left(), (roomForBoth ? moved : workThere).bottom() + 1), scene);
    return {moved, platform::keptInside(below, area)};
}

}  // namespace orbdisc
