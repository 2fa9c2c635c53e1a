// The attribute window: its template, and the text its layer gives it.
#include "skyloom/vector/gui/VectorAttributes.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Before CreateWindow, ShowWindow does nothing. The text keeps its CRLF line ends through Text()
// while the read-only editor, found by its object name "2000", shows them as LF. DestroyWindow
// both hides the window and drops it.
TEST(VectorAttributesWindow, ShowsTheQueryTextReadOnly) {
    CVectorAttributes window;
    EXPECT_FALSE(window.HasWindow());
    window.ShowWindow();  // no window yet: nothing to show
    EXPECT_FALSE(window.isVisible());
    window.CreateWindow();
    const std::string text = "Layer : lakes\r\n\r\nNAME  =   Lake       \r\nCODE  =     7   \r\n";
    window.SetText(text);
    window.ShowWindow();
    // Qt applies the show through the event loop, so pending events are processed before
    // visibility is checked.
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Vector Attributes  :");
    auto* edit = window.findChild<QPlainTextEdit*>("2000");
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->toPlainText(), "Layer : lakes\n\nNAME  =   Lake       \nCODE  =     7   \n");
    EXPECT_EQ(window.Text(), text);
    EXPECT_FALSE(window.grab().isNull());
    window.DestroyWindow();
    EXPECT_FALSE(window.HasWindow());
    EXPECT_FALSE(window.isVisible());
}

// Each window must fit the screen's available area and stay at least 186 pixels wide. For texts
// that fit, the editor's viewport must hold the whole text as the font measures it, with no
// horizontal scroll bar; the 400-line text may scroll.
TEST(VectorAttributesWindow, GrowsToShowItsValuesWholeWithinTheScreen) {
    const std::string wide = "NAME  =   Lake Constance and the lower lake, with the Rhine between them   ";
    std::string many = "Layer : lakes\r\n\r\n";
    for (int i = 0; i < 12; ++i) many += "FIELD" + std::to_string(i) + "  =   " + std::to_string(1000 * i) + "\r\n";
    std::string endless;
    for (int i = 0; i < 400; ++i) endless += wide + "\r\n";
    struct Case { const char* name; std::string text; bool whole; };
    const Case cases[] = {{"a long value", "Layer : lakes\r\n\r\n" + wide + "\r\n", true},
                          {"many fields", many, true},
                          {"more than a screen", endless, false}};
    for (const auto& c : cases) {
        CVectorAttributes window;
        window.CreateWindow();
        window.SetText(c.text);
        window.ShowWindow();
        QApplication::processEvents();
        auto* edit = window.findChild<QPlainTextEdit*>("2000");
        // QFontMetrics::size with no flags measures the whole multi-line text in the editor's
        // font.
        const QSize text = QFontMetrics(edit->font()).size(0, edit->toPlainText());
        const QRect screen = window.screen()->availableGeometry();
        EXPECT_LE(window.width(), screen.width()) << c.name;
        EXPECT_LE(window.height(), screen.height()) << c.name;
        EXPECT_GE(window.width(), 186) << c.name;  // never below its template
        if (c.whole) {
            EXPECT_GE(edit->viewport()->width(), text.width()) << c.name;
            EXPECT_GE(edit->viewport()->height(), text.height()) << c.name;
            EXPECT_FALSE(edit->horizontalScrollBar()->isVisible()) << c.name;
        }
    }
}

}  // namespace
