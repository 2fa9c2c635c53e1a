/*
 * Tests the PGB text helpers. RemarkFor picks a two-letter remark from the class-box flag and the
 * selection. GrabRow turns a pixel's position and three values into text, as integers up to 16
 * bits and as six-decimal reals above. FormatPgb writes the path line and then one numbered line
 * per grabbed row.
 */
#include "skyloom/enhance/PgbFile.h"

#include <gtest/gtest.h>

namespace {

TEST(PgbFile, RemarksFollowTheClassBox) {
    const struct {
        bool box;
        int selection;
        const char* remark;
    } cases[] = {{false, 2, "DN"}, {true, 0, "GV"}, {true, 1, "YV"}, {true, 2, "WS"}, {true, 3, "DS"}};
    for (const auto& c : cases) EXPECT_EQ(pgb::RemarkFor(c.box, c.selection), c.remark);
}

TEST(PgbFile, GrabRowIntegersUpTo16BitsRealsAbove) {
    const float values[3] = {12.5f, -3.75f, 65535.0f};
    // At 16 bits each value is cut toward zero, so 12.5 gives 12 and -3.75 gives -3. At 32 bits
    // the same values keep six decimals.
    pgb::GrabbedRow row = pgb::GrabRow(7, 9, "DN", values, 16);
    EXPECT_EQ(row.x, "7");
    EXPECT_EQ(row.y, "9");
    EXPECT_EQ(row.red, "12");
    EXPECT_EQ(row.green, "-3");
    EXPECT_EQ(row.blue, "65535");
    row = pgb::GrabRow(7, 9, "DN", values, 32);
    EXPECT_EQ(row.red, "12.500000");
    EXPECT_EQ(row.green, "-3.750000");
}

TEST(PgbFile, EmptyGridWritesThePathLineOnly) {
    EXPECT_EQ(pgb::FormatPgb("/data/scene.tif", {}, false), "/data/scene.tif \n");
}

TEST(PgbFile, RowsRenumberedValuesConverted) {
    const std::vector<pgb::GrabbedRow> rows = {{"3", "4", "GV", "10", "20", "30"},
                                               {"5", "6", "my class", "12.5", "x", "7"}};
    // Rows are numbered from 1 in order, and a multi-word remark is written as it stands. Unless
    // reals are asked for, 12.5 becomes 12. A value that is not a number, such as x, is written as
    // 0 in both forms.
    EXPECT_EQ(pgb::FormatPgb("/a.tif", rows, false), "/a.tif \n1 3 4 GV 10 20 30 \n2 5 6 my class 12 0 7 \n");
    EXPECT_EQ(pgb::FormatPgb("/a.tif", rows, true),
              "/a.tif \n1 3 4 GV 10.000000 20.000000 30.000000 \n2 5 6 my class 12.500000 0.000000 7.000000 \n");
}

}  // namespace
