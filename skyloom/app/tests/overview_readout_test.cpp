// Status-bar read-out texts of the overview.
#include "skyloom/app/Readout.h"

#include <gtest/gtest.h>

#include <limits>

using namespace sky::readout;

namespace {

TEST(OverviewReadout, Georeferenced) {
    struct Case { const char* ext; int units; double topLeftX; bool geo; };
    const Case cases[] = {
        {"tif", 0, 0.0, true},  {"mrz", 1, 0.0, true},  {"mrz", 0, 5.0, true}, {"mrz", 0, 0.0, false},
        {"TIF", 0, 0.0, false}, {"t-3", 1, 9.0, false}, {"bmp", 1, 0.0, false},
    };
    // The extension is compared case-sensitively, so TIF fails where tif passes. mrz counts only
    // with nonzero units or a nonzero top-left X. t-3 and bmp fail even with units set.
    for (const auto& c : cases) EXPECT_EQ(IsGeoreferenced(c.ext, c.units, c.topLeftX), c.geo) << c.ext;
}

TEST(OverviewReadout, Coordinates) {
    // The origin is 1000, 2000 with 30-unit cells, so image point (2, 3) gives X 1000 + 2·30 =
    // 1060 and Y 2000 − 3·30 = 1910, with Y going down. Without georeferencing, image coordinates
    // print with single spacing.
    const MapFrame frame{1000.0, 2000.0, 30.0, 30.0};
    EXPECT_EQ(CoordinateText(true, kCoordsGeocoded, 2, 3, frame), "X : 1060.000000  Y : 1910.000000");
    EXPECT_EQ(CoordinateText(true, kCoordsImage, 2, 3, frame), "X : 2  Y : 3");
    EXPECT_EQ(CoordinateText(false, kCoordsGeocoded, 2, 3, frame), "X : 2 Y : 3");
}

TEST(OverviewReadout, Values) {
    PixelValues v;
    v.bands[0] = 3; v.bands[1] = 2; v.bands[2] = 1;
    v.raw[0] = 57; v.raw[1] = 101; v.raw[2] = 200;
    v.shown[0] = 7; v.shown[1] = 8; v.shown[2] = 9;
    struct Case { bool raw, enhanced; int bits; const char* text; };
    const Case cases[] = {
        {false, false, 8, "Channels R: G: B: "},
        {true, false, 8, "3:  57  2: 101  1: 200"},
        {false, true, 8, "R:   7  G:   8  B:   9"},
        {true, true, 8, "R:   7  G:   8  B:   9"},
        {true, false, 32, "3: 57.000000  2: 101.000000  1: 200.000000"},
    };
    // With raw and enhancement both off, the label comes back unchanged. Enhancement wins over raw
    // and prints the shown bytes. Raw prints each band number with its value: padded to three
    // places for up to 16 bits, and with six decimals otherwise.
    for (const auto& c : cases) EXPECT_EQ(ValuesText("Channels R: G: B: ", c.raw, c.enhanced, c.bits <= 16, v), c.text);
    v.raw[0] = std::numeric_limits<float>::quiet_NaN();
    v.raw[1] = 1e20f;
    // In the integer form, a NaN and a value as large as 1e20 both print as 0.
    EXPECT_EQ(ValuesText("", true, false, true, v), "3:   0  2:   0  1: 200");
}

// A 32-bit integer sample kept in four bytes reads back exactly, signed or not, while
// the float row still holds its rounded value; a row changed since reads as it is.
TEST(OverviewReadout, ExactWordsOfThirtyTwoBitIntegers) {
    static_assert(sizeof(raster::ExactWord(0.0)) == 4);
    for (const double v : {-2147483648.0, -2000000001.0, -7.0, 0.0, 16777217.0, 2147483647.0}) {
        const std::uint32_t w = raster::ExactWord(v);
        // A float rounds 16777217 to 16777216, so only the exact word gives the true value back.
        // The signed flag decides whether the word reads as a signed or an unsigned 32-bit
        // integer.
        EXPECT_EQ(ReadoutValue(static_cast<float>(v), &w, true), v);
    }
    for (const double v : {0.0, 4000000111.0, 4294967295.0}) {
        const std::uint32_t w = raster::ExactWord(v);
        EXPECT_EQ(ReadoutValue(static_cast<float>(v), &w, false), v);
    }
    const std::uint32_t w = raster::ExactWord(2000000001.0);
    // When the word no longer matches the float row's value, the float is returned; a null word
    // also returns the float.
    EXPECT_EQ(ReadoutValue(12.5f, &w, true), 12.5);
    EXPECT_EQ(ReadoutValue(12.5f, nullptr, true), 12.5);
}

}  // namespace
