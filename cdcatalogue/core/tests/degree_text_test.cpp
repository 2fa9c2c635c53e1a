#include "cdcatalogue/core/DegreeText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace {

using cdcatalogue::DD2DMS;
using cdcatalogue::formatDegrees;

TEST(DegreeText, HashPattern) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"12.5", "12.5"},
        {"12", "12."},                 // the point always written
        {"0.25", ".25"},               // no leading zero
        {"12.345678", "12.35"},
        {"12.344999", "12.34"},
        {"1.005", "1.01"},             // a half as written, though the double lies below it
        {"12.125", "12.13"},           // halves away from zero
        {"-12.125", "-12.13"},
        {"-0.25", "-.25"},
        {"0", "."},
        {"0.004", "."},
        {"-0.004", "."},               // no sign on a zero
        {"0.005", ".01"},
        {"99.999", "100."},
        {"       18.250000", "18.25"}, // a leader field as it stands
        {" 7.1e1 ", "71."},
        {"abc", "abc"},                // not a number: unchanged
        {"                ", "                "},
        {"12.5N", "12.5N"},
        {"", ""},
        {"1e999", "1e999"},            // beyond double range: not a number
    };
    for (const auto& c : cases) EXPECT_EQ(formatDegrees(c.text), c.shown) << "'" << c.text << "'";
}

TEST(DegreeText, HundredthsPattern) {
    const struct {
        double value;
        std::optional<std::string> shown;
    } cases[] = {
        {21, "21.00"},                // both decimals always
        {0.5, ".50"},                 // no leading zero
        {0, ".00"},
        {-0.001, ".00"},
        {76.01, "76.01"},
        {21.0 + 0.1 + 0.1 + 0.1, "21.30"},  // 21.300000000000001 as written
        {1.005, "1.01"},              // the half as written, away from zero
        {-12.125, "-12.13"},
        {123.456, "123.46"},
        {HUGE_VAL, std::nullopt},
        {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cdcatalogue::formatHundredths(c.value), c.shown) << c.value;

    // The hundredths agree with the text, halves and near-halves included.
    for (double v = -3; v < 3; v += 0.001) {
        const auto hundredths = cdcatalogue::hundredthsOf(v);
        ASSERT_TRUE(hundredths);
        char text[32];
        std::snprintf(text, sizeof text, "%lld", *hundredths < 0 ? -*hundredths : *hundredths);
        std::string digits = text;
        digits.insert(0, digits.size() < 3 ? 3 - digits.size() : 0, '0');
        std::string whole = digits.substr(0, digits.size() - 2);
        if (whole == "0") whole.clear();
        EXPECT_EQ(cdcatalogue::formatHundredths(v), (*hundredths < 0 ? "-" : "") + whole + "." + digits.substr(digits.size() - 2)) << v;
    }
    EXPECT_EQ(cdcatalogue::hundredthsOf(1.005), 101);
    EXPECT_EQ(cdcatalogue::hundredthsOf(-0.125), -13);
    EXPECT_FALSE(cdcatalogue::hundredthsOf(HUGE_VAL));
}

TEST(DegreeText, DegreesMinutesSeconds) {
    const struct {
        const char* text;
        std::optional<std::string> dms;
    } cases[] = {
        {"12.5", "12d 30m 00s"},
        {"8.07", "8d 4m 12s"},
        {"12.", "12d 00m 00s"},
        {"4.1", "4d 5m 59s"},      // 3600 x 4.1 falls short of 14760: the floors truncate
        {"12.01", "12d 00m 36s"},
        {"0", "0d 00m 00s"},
        {".", "0d 00m 00s"},       // what the pattern makes of zero
        {".25", "0d 15m 00s"},
        {"-12.5", "-12d 30m 00s"}, // the sign once, then the absolute value
        {"-.5", "-0d 30m 00s"},
        {"-0", "0d 00m 00s"},
        {"  77.5  ", "77d 30m 00s"},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"                ", std::nullopt},
        {"12.5N", std::nullopt},
        {"1e308", std::nullopt},   // 3600 times it is no number
    };
    for (const auto& c : cases) EXPECT_EQ(DD2DMS(c.text), c.dms) << "'" << c.text << "'";
}

TEST(DegreeText, NumbersWholeAndLeading) {
    const struct {
        const char* text;
        std::optional<double> whole;
        double leading;
    } cases[] = {
        {"18.25", 18.25, 18.25},
        {"  -7.5 ", -7.5, -7.5},
        {"12.", 12, 12},
        {".5", 0.5, 0.5},
        {".", 0, 0},
        {"1e2", 100, 100},
        {"1e", std::nullopt, 1},
        {"12.5N", std::nullopt, 12.5},
        {"N12", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"+", std::nullopt, 0},
        {"1 2", std::nullopt, 1},
        {"1e-999", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cdcatalogue::numericValue(c.text), c.whole) << "'" << c.text << "'";
        EXPECT_EQ(cdcatalogue::leadingNumber(c.text), c.leading) << "'" << c.text << "'";
    }
    EXPECT_TRUE(std::isinf(cdcatalogue::leadingNumber("1e999")));
    EXPECT_EQ(cdcatalogue::numericValue("1e999"), std::nullopt);
}

}  // namespace
