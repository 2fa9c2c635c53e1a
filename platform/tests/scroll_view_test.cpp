// The scroll view's bars: shown while the content is larger than the room, and gone
// once it fits, also when the bars themselves were what made the room too small.
#include "platform/gui/ScrollView.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using platform::CScrollView;

TEST(ScrollView, BarsFollowTheContentAgainstTheRoomWithoutThem) {
    CScrollView view;
    view.resize(300, 200);
    view.show();
    QApplication::processEvents();
    const QSize room = view.contentsRect().size();
    struct Case { const char* name; QSize total; bool horizontal, vertical; };
    const Case cases[] = {
        {"larger both ways", {room.width() + 200, room.height() + 200}, true, true},
        {"exactly the room, after bars", room, false, false},
        {"taller only", {room.width() - 40, room.height() + 100}, false, true},
        {"a little less than the room", {room.width() - 5, room.height() - 5}, false, false},
        {"wider only", {room.width() + 100, room.height() - 40}, true, false},
    };
    for (const auto& c : cases) {
        view.SetScrollSizes(c.total);
        QApplication::processEvents();
        EXPECT_EQ(view.horizontalScrollBar()->isVisible(), c.horizontal) << c.name;
        EXPECT_EQ(view.verticalScrollBar()->isVisible(), c.vertical) << c.name;
        if (!c.horizontal && !c.vertical) EXPECT_EQ(view.GetClientSize(), room) << c.name;
    }
}

}  // namespace
