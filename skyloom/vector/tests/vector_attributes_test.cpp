// The attribute window: its template, and the text its layer gives it.
#include "skyloom/vector/gui/VectorAttributes.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(VectorAttributesWindow, ShowsTheQueryTextReadOnly) {
    CVectorAttributes window;
    EXPECT_FALSE(window.HasWindow());
    window.ShowWindow();  // no window yet: nothing to show
    EXPECT_FALSE(window.isVisible());
    window.CreateWindow();
    const std::string text = "Layer : lakes\r\n\r\nNAME  =   Lake       \r\nCODE  =     7   \r\n";
    window.SetText(text);
    window.ShowWindow();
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

}  // namespace
