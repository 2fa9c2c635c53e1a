/*
 * Tests ExtentEdit's typing filter through simulated key presses, pasted inserts, program-set text
 * and the isExtentShape predicate. Each case builds a fresh window and box, seeds the text with
 * setProgramText, places the cursor or selects all, then acts. It checks that text() and
 * lastAccepted() agree with the text expected to stand.
 */
#include "cdcatalogue/gridlocus/ExtentEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using gridlocus::ExtentEdit;

// One key press. Modifiers default to none, so keypad and shifted presses must name their
// modifier.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Any key may edit a box; what stands is a text of the shape of a number being typed.
TEST(TypingFilter, EditingKeysWorkAndOnlyNumbersStand) {
    // One typing case: the starting text, where the cursor sits, the keys pressed in order, and
    // the text that must remain.
    struct Case {
        const char* what;
        const char* before;
        int cursor;  // position before the keys; -1 selects all
        std::vector<Key> keys;
        const char* after;
    };
    // The length limits in these cases: "-180.12345" is ten characters, so a digit typed after it
    // is refused; "77.12345" already has five decimals, so a sixth is refused at the end or, as in
    // "7.12345" at position 2, inside the decimals.
    const Case cases[] = {
        {"digits and a point", "", 0, {{Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Period}, {Qt::Key_5}}, "12.5"},
        {"keypad digits and point", "", 0,
         {{Qt::Key_7, Qt::KeypadModifier}, {Qt::Key_Period, Qt::KeypadModifier}, {Qt::Key_0, Qt::KeypadModifier}},
         "7.0"},
        {"a minus first: south", "", 0, {{Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_Period}, {Qt::Key_5}},
         "-12.5"},
        {"keypad minus before the number", "12", 0, {{Qt::Key_Minus, Qt::KeypadModifier}}, "-12"},
        {"a minus inside the number", "12", 1, {{Qt::Key_Minus}}, "12"},
        {"a second minus", "-12", 1, {{Qt::Key_Minus}}, "-12"},
        {"a second point", "1.5", 3, {{Qt::Key_Period}}, "1.5"},
        {"a letter", "12", 2, {{Qt::Key_A}}, "12"},
        {"shifted digits are not digits", "1", 1, {{Qt::Key_Exclam, Qt::ShiftModifier}}, "1"},
        {"space", "12", 2, {{Qt::Key_Space}}, "12"},
        {"Backspace after 20.5", "20.5", 4, {{Qt::Key_Backspace}}, "20."},
        {"Backspace twice", "20.5", 4, {{Qt::Key_Backspace}, {Qt::Key_Backspace}}, "20"},
        {"Delete at the start", "12", 0, {{Qt::Key_Delete}}, "2"},
        {"Home, then a minus", "45", 2, {{Qt::Key_Home}, {Qt::Key_Minus}}, "-45"},
        {"a degree with five decimals", "", 0,
         {{Qt::Key_Minus}, {Qt::Key_1}, {Qt::Key_8}, {Qt::Key_0}, {Qt::Key_Period}, {Qt::Key_1}, {Qt::Key_2},
          {Qt::Key_3}, {Qt::Key_4}, {Qt::Key_5}},
         "-180.12345"},
        {"77.125 whole", "", 0, {{Qt::Key_7}, {Qt::Key_7}, {Qt::Key_Period}, {Qt::Key_1}, {Qt::Key_2}, {Qt::Key_5}},
         "77.125"},
        {"no eleventh character", "-180.12345", 10, {{Qt::Key_6}}, "-180.12345"},
        {"no sixth decimal", "77.12345", 8, {{Qt::Key_6}}, "77.12345"},
        {"nor one typed inside the decimals", "7.12345", 2, {{Qt::Key_9}}, "7.12345"},
        {"an arrow moves, the next digit is typed", "12", 2, {{Qt::Key_Left}, {Qt::Key_9}}, "192"},
        {"a digit replacing a selection", "12", -1, {{Qt::Key_7}}, "7"},
        {"Backspace empties the selection", "12", -1, {{Qt::Key_Backspace}}, ""},
    };
    // A new window and box per case, so cursor, selection and accepted text cannot carry over from
    // the case before.
    for (const auto& c : cases) {
        QWidget window;
        ExtentEdit box(&window);
        box.setProgramText(c.before);
        // A cursor of -1 selects the whole text, so the first key replaces or deletes all of it.
        if (c.cursor < 0) box.selectAll();
        else box.setCursorPosition(c.cursor);
        for (const Key& k : c.keys) QTest::keyClick(&box, k.key, k.modifiers);
        EXPECT_EQ(box.text().toStdString(), c.after) << c.what;
        // After refused keys too, the last accepted text must equal what is shown.
        EXPECT_EQ(box.lastAccepted().toStdString(), c.after) << c.what;
    }
}

TEST(TypingFilter, PastedTextStandsOnlyWhenItIsANumber) {
    struct Case {
        const char* pasted;
        const char* after;
    };
    // Each paste replaces the selected "5". "12 E", "1e3" and "77.123456" (six decimals) are not
    // number shapes, so "5" must remain.
    for (const Case c : {Case{"-23.75", "-23.75"}, Case{"12 E", "5"}, Case{"1e3", "5"}, Case{"77.123456", "5"}}) {
        QWidget window;
        ExtentEdit box(&window);
        box.setProgramText("5");
        box.selectAll();
        // insert stands in for a paste: it replaces the selection with the whole string at once.
        box.insert(c.pasted);
        EXPECT_EQ(box.text().toStdString(), c.after) << c.pasted;
    }
}

// A second program-set text must replace the first in both the shown and the last accepted text.
TEST(TypingFilter, TextSetByTheProgramIsNeverUndone) {
    QWidget window;
    ExtentEdit box(&window);
    box.setProgramText("25");
    box.setProgramText("0");
    EXPECT_EQ(box.text(), "0");
    EXPECT_EQ(box.lastAccepted(), "0");
}

TEST(TypingFilter, Shapes) {
    // Partial forms such as "-", "-." and "12." are accepted because they are prefixes of a number
    // still being typed.
    for (const char* text : {"", "-", "-.", ".", "12.", ".5", "-0.00001", "180.12345"})
        EXPECT_TRUE(gridlocus::isExtentShape(text)) << text;
    // Refused: a leading plus, a trailing minus, two points, letters, a sixth decimal and a
    // trailing space.
    for (const char* text : {"+1", "1-", "1..", "1.2.3", "a", "-180.123456", "77.123456", ".000001", "1 "})
        EXPECT_FALSE(gridlocus::isExtentShape(text)) << text;
}

}  // namespace
