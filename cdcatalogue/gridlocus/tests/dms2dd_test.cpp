/*
 * Drives the degrees-minutes-seconds converter window through its three boxes and checks the
 * decimal result it shows. Each case builds a fresh form. Every test but the first puts a
 * ScriptedUi in place, whose messages list collects what the form reports. Typing goes either
 * through setText or through QTest key clicks, and both paths must recompute on every change. A
 * box whose text is refused falls back to "0" while the other boxes keep their text.
 */
#include "cdcatalogue/gridlocus/Dms2DdForm.h"
#include "platform/testing/ScriptedUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using gridlocus::Dms2DdForm;

// The four texts the form shows, compared as a whole, so that a failure prints every box through
// the operator below.
struct Boxes {
    std::string dg, mn, sc, result;
    bool operator==(const Boxes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Boxes& b) {
    return os << b.dg << " | " << b.mn << " | " << b.sc << " -> " << b.result;
}

Boxes shown(const Dms2DdForm& form) {
    return {form.dg()->text().toStdString(), form.mn()->text().toStdString(), form.sc()->text().toStdString(),
            form.result()->text().toStdString()};
}

TEST(Dms2Dd, LoadsWithThreeZeros) {
    Dms2DdForm form;
    EXPECT_EQ(shown(form), (Boxes{"0", "0", "0", "0"}));
    EXPECT_EQ(form.windowTitle(), "DMS To DD Converter");
    EXPECT_EQ(form.size(), QSize(257, 131));
}

TEST(Dms2Dd, EveryChangeRecomputesAndABadBoxFallsBackToZero) {
    struct Case {
        const char* what;
        const char *dg, *mn, *sc;  // typed in this order
        Boxes after;
    };
    // Worked values: 90 + 60/60 + 60/3600 = 91.01667. In "61 minutes reset", the minutes box goes
    // to 0 and the result is 10 + 36/3600 = 10.01. A negative degree also makes the minutes
    // negative, so -12 30 0 gives -12.5.
    const Case cases[] = {
        {"half a degree", "12", "30", "0", {"12", "30", "0", "12.5"}},
        {"the largest accepted", "90", "60", "60", {"90", "60", "60", "91.01667"}},
        {"the decimals an extent box takes", "17", "30", "45", {"17", "30", "45", "17.5125"}},
        {"61 seconds reset", "10", "30", "61", {"10", "30", "0", "10.5"}},
        {"61 minutes reset", "10", "61", "36", {"10", "0", "36", "10.01"}},
        {"91 degrees reset", "91", "0", "36", {"0", "0", "36", "0.01"}},
        {"negative minutes reset", "10", "-5", "0", {"10", "0", "0", "10"}},
        {"words reset", "ten", "1", "1", {"0", "1", "1", "0.01694"}},
        {"a fraction of a second", "1", "0", "0.5", {"1", "0", "0.5", "1.00014"}},
        {"an empty box reset at once", "10", "", "0", {"10", "0", "0", "10"}},
        {"south or west keeps its minus", "-12", "30", "0", {"-12", "30", "0", "-12.5"}},
        {"minus zero degrees", "-0", "30", "0", {"-0", "30", "0", "-0.5"}},
        {"-91 degrees reset", "-91", "0", "0", {"0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        // A fresh ScriptedUi and form for each case, so the messages and box texts of one case
        // never reach the next.
        sky::testing::ScriptedUi ui;
        Dms2DdForm form;
        form.dg()->setText(c.dg);
        form.mn()->setText(c.mn);
        form.sc()->setText(c.sc);
        EXPECT_EQ(shown(form), c.after) << c.what;
    }
}

TEST(Dms2Dd, TypedKeysRecomputeAsTheyCome) {
    sky::testing::ScriptedUi ui;
    Dms2DdForm form;
    form.dg()->selectAll();
    // keyClicks sends one key at a time, so the box passes through "4" before "45", and each
    // keystroke recomputes the result.
    QTest::keyClicks(form.dg(), "45");
    form.mn()->selectAll();
    QTest::keyClicks(form.mn(), "6");
    // 45 + 6/60 = 45.1.
    EXPECT_EQ(shown(form).result, "45.1");
    QTest::keyClick(form.mn(), Qt::Key_Backspace);  // empty: not numeric, back to "0"
    EXPECT_EQ(shown(form), (Boxes{"45", "0", "0", "45"}));
    EXPECT_EQ(form.lastValue(), 45.0);
    // A minus typed first waits for its digits.
    form.dg()->selectAll();
    QTest::keyClicks(form.dg(), "-12");
    form.mn()->selectAll();
    QTest::keyClicks(form.mn(), "30");
    EXPECT_EQ(shown(form), (Boxes{"-12", "30", "0", "-12.5"}));
    EXPECT_TRUE(ui.messages.empty()) << ui.lastText();  // an emptied box is no refusal
}

// Typing 75 into Minutes: "7" stands, "75" is refused with a message and the box
// goes back to 0.
TEST(Dms2Dd, ARefusedBoxIsTold) {
    sky::testing::ScriptedUi ui;
    Dms2DdForm form;
    form.dg()->selectAll();
    QTest::keyClicks(form.dg(), "17");
    form.mn()->selectAll();
    // The keystroke "7" is within 0 to 60 and stands; "75" is over 60 and is refused, so exactly
    // one refusal is expected.
    QTest::keyClicks(form.mn(), "75");
    EXPECT_EQ(shown(form), (Boxes{"17", "0", "0", "17"}));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{gridlocus::dmsRefusal(gridlocus::DmsBox::Minutes, "75")});
    ui.messages.clear();
    // Letters in the seconds box and then 91 in the degrees box each raise their own refusal, in
    // that order. With the earlier minutes reset, this leaves every box at 0.
    form.sc()->setText("abc");
    form.dg()->setText("91");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{gridlocus::dmsRefusal(gridlocus::DmsBox::Seconds, "abc"),
                                                    gridlocus::dmsRefusal(gridlocus::DmsBox::Degrees, "91")}));
    EXPECT_EQ(shown(form), (Boxes{"0", "0", "0", "0"}));
}

}  // namespace
