#pragma once
// A screen of the given available area for the desktop helpers while the object lives
// (tests of a small or a large screen); the screens' own again after.
//
//     sky::testing::ScreenArea screen(QRect(0, 0, 1024, 768));
#include "platform/gui/Desktop.h"

#include <QRect>

namespace sky::testing {

class ScreenArea {
public:
    explicit ScreenArea(const QRect& area) { platform::overrideAvailableArea(area); }
    ~ScreenArea() { platform::overrideAvailableArea({}); }
    ScreenArea(const ScreenArea&) = delete;
    ScreenArea& operator=(const ScreenArea&) = delete;
};

}  // namespace sky::testing
