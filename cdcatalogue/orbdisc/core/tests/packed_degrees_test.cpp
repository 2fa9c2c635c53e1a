#include "cdcatalogue/orbdisc/core/PackedDegrees.h"

#include <gtest/gtest.h>

namespace {

using Value = std::optional<double>;

TEST(PackedDegrees, BothLengthTables) {
    const struct {
        const char* text;
        Value form2;     // DMS_DD1
        Value coverage;  // DMS_DD
    } cases[] = {
        {"21 3045", 21.5125, 21.5013},      // 7: seconds 6-7 "45", or 7 alone "5"
        {"21 30 45", 21.5011, 0},           // 8 with blanks: seconds " 4"; DMS_DD has no 8
        {"21 3 4", 21.0511, 21.0511},       // 6: minutes 4, seconds 6
        {"21 00 0", 21.00, 21.00},          // a sum of 0: two zero decimals
        {"21 0002", 21.0005, 21.0005},      // four decimals truncated: 0.000555...
        {"08 5959", 8.9997, 8.9858},
        {"21 9000", 21.5, 21.5},            // 90 minutes: the decimals of 1.5 only
        {"21 30 45.50", 0, 21.5127},        // 11: seconds 7-10 "45.5" round to 46
        {"21 30 44.50", 0, 21.5122},        // halves to even: 44
        {"21 30 45.125", 0, 21.5125},       // 12: seconds 7-11 "45.12"
        {"21304", 0, 0},                    // any other length is 0
        {"", 0, 0},
        {"2x 3045", std::nullopt, std::nullopt},  // degrees that are no number
        {"21 x 5", std::nullopt, std::nullopt},
        {"21 3  ", std::nullopt, std::nullopt},   // no seconds where they are read
        {"21 -3 4", std::nullopt, std::nullopt},  // negative minutes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orbdisc::DMS_DD1(c.text), c.form2) << "DMS_DD1 '" << c.text << "'";
        EXPECT_EQ(orbdisc::DMS_DD(c.text), c.coverage) << "DMS_DD '" << c.text << "'";
    }
}

}  // namespace
