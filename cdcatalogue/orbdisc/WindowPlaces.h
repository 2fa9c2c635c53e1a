#pragma once
// Where the cataloguing program's windows open: frame rectangles on the screen, worked
// out without windows. The main window and the scene window (both fixed in size) are
// too tall together for a 1024 x 768 screen, so the scene window may lie over the main
// window's status bar there, but never over its lists, details and buttons.
#include <QRect>
#include <QSize>

namespace orbdisc {

struct ScenePlaces {
    QRect main;   // the main window, moved where it has to make room
    QRect scene;  // the scene window
};

// Where Fill Details opens the scene window (frame size `scene`) from the main window
// `main`, whose title bar, lists, details and buttons fill `work`:
// - clear of the whole main window where it fits there as things stand;
// - else below it, the main window moving up (never down) as far as that needs, and left
//   as far as the coverage window (`coverage`) needs to open at its right (at the right
//   of `work` where the screen is too narrow for the whole window and it);
// - on a screen too low for both whole, right below `work`.
ScenePlaces placeScene(const QRect& area, const QRect& main, const QRect& work, const QSize& scene,
                       const QSize& coverage);

}  // namespace orbdisc
