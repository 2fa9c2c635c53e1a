// The "Class Number" dialog: it opens with its number, keeps itself open on a text that
// is no class number (after the framework's message), and gives the number on OK.
#include "skyloom/enhance/ClassNumberDlg.h"

#include "platform/core/Messages.h"
#include "platform/testing/ScriptedUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

using sky::testing::ScriptedUi;

// The edit field has the object name "2000"; buttons are found by their id as object name.
QLineEdit* edit(CClassNumberDlg& dlg) { return dlg.findChild<QLineEdit*>("2000"); }
QPushButton* button(CClassNumberDlg& dlg, const char* id) { return dlg.findChild<QPushButton*>(id); }

// Runs the dialog modally while `user` acts on it once it shows.
int RunWith(CClassNumberDlg& dlg, std::function<void()> user) {
    // The zero-delay timer runs `user` only once the modal loop has shown the dialog. `user` must
    // close it, or DoModal never returns.
    QTimer::singleShot(0, &dlg, std::move(user));
    return dlg.DoModal();
}

// A dialog cancelled without edits still reports the number it opened with, here 3.
TEST(ClassNumberDialog, LooksAsItsTemplate) {
    ScriptedUi ui;
    CClassNumberDlg dlg;
    dlg.m_nClassNumber = 3;
    const int result = RunWith(dlg, [&] {
        EXPECT_EQ(dlg.windowTitle(), "Dialog");
        EXPECT_NE(dlg.findChild<QLabel*>(), nullptr);
        EXPECT_EQ(dlg.findChild<QLabel*>()->text(), "Class Number");
        EXPECT_EQ(edit(dlg)->text(), "3");
        EXPECT_EQ(button(dlg, "1")->text(), "OK");
        EXPECT_EQ(button(dlg, "2")->text(), "Cancel");
        dlg.grab().save("/tmp/skyloom_class_number.png");
        button(dlg, "2")->click();
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_EQ(dlg.GetClassNumber(), 3);
}

TEST(ClassNumberDialog, TextsThatAreNoClassNumberKeepItOpen) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: accepted
        int number;
    };
    // Surrounding spaces are accepted, and 0 and 255 are the accepted bounds. Letters, empty text
    // and a decimal get the integer message. Values outside 0 to 255 get the range message.
    const Case cases[] = {
        {"7", nullptr, 7},
        {" 12 ", nullptr, 12},
        {"0", nullptr, 0},
        {"255", nullptr, 255},
        {"abc", "Please enter an integer.", 0},
        {"", "Please enter an integer.", 0},
        {"2.5", "Please enter an integer.", 0},
        {"256", "Please enter an integer between 0 and 255.", 0},
        {"-1", "Please enter an integer between 0 and 255.", 0},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        CClassNumberDlg dlg;
        bool stayedOpen = false;
        const int result = RunWith(dlg, [&] {
            edit(dlg)->setText(c.text);
            button(dlg, "1")->click();
            // The dialog is still visible right after OK only when the text was rejected.
            stayedOpen = dlg.isVisible();
            // A rejected text keeps the dialog open, so Cancel is needed to end DoModal. Those
            // cases therefore return IDCANCEL with exactly one message.
            if (stayedOpen) button(dlg, "2")->click();
        });
        if (c.message) {
            EXPECT_TRUE(stayedOpen) << c.text;
            EXPECT_EQ(result, platform::IDCANCEL) << c.text;
            ASSERT_EQ(ui.messages.size(), 1u) << c.text;
            EXPECT_EQ(ui.lastText(), c.message) << c.text;
        } else {
            EXPECT_EQ(result, platform::IDOK) << c.text;
            EXPECT_TRUE(ui.messages.empty()) << c.text << ": " << ui.lastText();
            EXPECT_EQ(dlg.GetClassNumber(), c.number) << c.text;
        }
    }
}

}  // namespace
