#include "cdcatalogue/gridlocus/ExtentEdit.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using gridlocus::ExtentEdit;

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Two boxes sharing one flag, as on the window.
struct Boxes {
    bool flag = false;
    QWidget window;
    ExtentEdit a{&flag, &window};
    ExtentEdit b{&flag, &window};
};

TEST(TypingFilter, KeysThatAreNotDigitsOrPointsAreUndone) {
    struct Case {
        const char* what;
        const char* before;
        int cursor;  // position before the keys
        std::vector<Key> keys;
        const char* after;
    };
    const Case cases[] = {
        {"digits and a point", "", 0, {{Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Period}, {Qt::Key_5}}, "12.5"},
        {"keypad digits and point", "", 0,
         {{Qt::Key_7, Qt::KeypadModifier}, {Qt::Key_Period, Qt::KeypadModifier}, {Qt::Key_0, Qt::KeypadModifier}},
         "7.0"},
        {"shifted digits stay", "1", 1, {{Qt::Key_Exclam, Qt::ShiftModifier}, {Qt::Key_At, Qt::ShiftModifier}}, "1!@"},
        {"shifted full stop stays", "2", 1, {{Qt::Key_Greater, Qt::ShiftModifier}}, "2>"},
        {"a letter", "12", 2, {{Qt::Key_A}}, "12"},
        {"minus", "12", 0, {{Qt::Key_Minus}}, "12"},
        {"keypad minus", "12", 0, {{Qt::Key_Minus, Qt::KeypadModifier}}, "12"},
        {"keypad star is no shifted 8", "12", 2, {{Qt::Key_Asterisk, Qt::KeypadModifier}}, "12"},
        {"space", "12", 2, {{Qt::Key_Space}}, "12"},
        {"Backspace empties one character", "5", 1, {{Qt::Key_Backspace}}, ""},
        {"Backspace cannot shorten two", "12", 2, {{Qt::Key_Backspace}}, "12"},
        {"Delete cannot shorten either", "12", 0, {{Qt::Key_Delete}}, "12"},
        {"typing after an emptying Backspace", "5", 1, {{Qt::Key_Backspace}, {Qt::Key_3}}, "3"},
        {"five characters at most", "", 0,
         {{Qt::Key_1}, {Qt::Key_2}, {Qt::Key_3}, {Qt::Key_4}, {Qt::Key_5}, {Qt::Key_6}}, "12345"},
        {"an arrow moves, the next digit is typed", "12", 2, {{Qt::Key_Left}, {Qt::Key_9}}, "192"},
        {"a digit replacing a selection", "12", -1, {{Qt::Key_7}}, "7"},
    };
    for (const auto& c : cases) {
        Boxes boxes;
        boxes.a.setProgramText(c.before);
        if (c.cursor < 0) boxes.a.selectAll();
        else boxes.a.setCursorPosition(c.cursor);
        for (const Key& k : c.keys) QTest::keyClick(&boxes.a, k.key, k.modifiers);
        EXPECT_EQ(boxes.a.text().toStdString(), c.after) << c.what;
        EXPECT_EQ(boxes.a.lastAccepted().toStdString(), c.after) << c.what;
    }
}

TEST(TypingFilter, OneFlagForAllBoxes) {
    Boxes boxes;
    boxes.a.setProgramText("20");
    boxes.b.setProgramText("30");
    QTest::keyClick(&boxes.a, Qt::Key_Home);  // not allowed, changes nothing
    boxes.b.insert("7");                        // a change without a key of its own
    EXPECT_EQ(boxes.b.text(), "30");
    EXPECT_FALSE(boxes.flag);
    boxes.b.insert("7");
    EXPECT_EQ(boxes.b.text(), "307");
}

TEST(TypingFilter, TextSetByTheProgramIsNeverUndone) {
    Boxes boxes;
    boxes.a.setProgramText("25");
    QTest::keyClick(&boxes.a, Qt::Key_Shift);  // leaves the flag set
    ASSERT_TRUE(boxes.flag);
    boxes.a.setProgramText("0");
    EXPECT_EQ(boxes.a.text(), "0");
    EXPECT_EQ(boxes.a.lastAccepted(), "0");
}

TEST(TypingFilter, KeyCodes) {
    using gridlocus::filterKeyCode;
    EXPECT_EQ(filterKeyCode(Qt::Key_0, Qt::NoModifier), 48);
    EXPECT_EQ(filterKeyCode(Qt::Key_9, Qt::KeypadModifier), 105);
    EXPECT_EQ(filterKeyCode(Qt::Key_Comma, Qt::KeypadModifier), 110);
    EXPECT_EQ(filterKeyCode(Qt::Key_ParenLeft, Qt::ShiftModifier), 57);
    EXPECT_FALSE(gridlocus::isExtentKey(filterKeyCode(Qt::Key_Comma, Qt::NoModifier)));
    EXPECT_FALSE(gridlocus::isExtentKey(filterKeyCode(Qt::Key_End, Qt::KeypadModifier)));
}

}  // namespace
