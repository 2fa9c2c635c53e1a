/*
 * Unit tests for the full-resolution window's pure helpers. ScaleValuesToDisplay stretches raw
 * float samples into display bytes using per-band lo and hi arrays, which it can also change.
 * RenderWindow turns display bytes or raw values into a QImage with brightness and pseudo-colour.
 * CoordinateText formats the status readout. Buffers builds the row-pointer view these helpers
 * take and Ranges supplies the band range arrays, so each case fills rows and ranges, calls one
 * helper and checks bytes, pixels or text.
 */
#include "skyloom/app/FullResRender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of an n x n window with every raw value and display byte given.
struct Buffers {
    // Each of the n rows holds 3n interleaved samples, three per pixel; rows reads through rgbPtr
    // and rawPtr, which point into rgb and raw, so those vectors must not be resized afterwards.
    explicit Buffers(int n) : rgb(n, std::vector<std::uint8_t>(3 * n)), raw(n, std::vector<float>(3 * n)) {
        for (auto& r : rgb) rgbPtr.push_back(r.data());
        for (auto& r : raw) rawPtr.push_back(r.data());
        rows.size = n;
        rows.rgb = rgbPtr.data();
        rows.raw = rawPtr.data();
    }
    std::vector<std::vector<std::uint8_t>> rgb;
    std::vector<std::vector<float>> raw;
    std::vector<std::uint8_t*> rgbPtr;
    std::vector<float*> rawPtr;
    fullres::WindowBuffers rows;
};

// The second field is false here, as in the unsigned cases below; the signed cases set it true.
const sky::display::SampleForm kUnsigned{true, false};

// 500 entries, the band count every ScaleValuesToDisplay call here passes.
struct Ranges {
    Ranges() {
        // lo starts far above and hi far below every sample the tests write; a band scaled without
        // values is expected to end with lo at 0.
        std::fill(std::begin(lo), std::end(lo), 9999999999990000.0);
        std::fill(std::begin(hi), std::end(hi), -9999999999900000.0);
    }
    double lo[500];
    double hi[500];
};

// Band 0 of an unsigned 16-bit image, one sample at row 1 byte 3. First case: (2000 - 1000) /
// (3000 - 1000) * 255 = 127.5, expected 127. Second: hi is raised to 65536 and 32768 / 65536 * 255
// = 127.5, again 127. Third: an empty range paints 0.
TEST(FullResScale, SixteenBitRangesFollowTheirMaximum) {
    struct Case { const char* what; double lo, hi; float value; std::uint8_t expected; double hiAfter; };
    const Case cases[] = {
        {"maximum 3000 keeps its own range", 1000.0, 3000.0, 2000.0f, 127, 3000.0},
        {"maximum 5000 scales up to 2^16", 0.0, 5000.0, 32768.0f, 127, 65536.0},
        {"one value everywhere paints black", 700.0, 700.0, 700.0f, 0, 700.0},
    };
    for (const Case& c : cases) {
        Buffers b(2);
        Ranges r;
        r.lo[0] = c.lo;
        r.hi[0] = c.hi;
        b.raw[1][3] = c.value;
        // Bands {0, 0, 0} send band 0 to all three channels, so byte 3, the first channel of pixel
        // 1, takes band 0's stretch.
        ASSERT_TRUE(fullres::ScaleValuesToDisplay(b.rows, r.lo, r.hi, 500, {0, 0, 0}, 16, kUnsigned)) << c.what;
        EXPECT_EQ(b.rgb[1][3], c.expected) << c.what;
        EXPECT_EQ(r.hi[0], c.hiAfter) << c.what;
        EXPECT_EQ(r.lo[0], c.lo) << c.what;  // the minimum is not forced to 0
    }
}

// Signed and wider samples keep the range of the window's values, also below 0 and
// above 4096; the buffers' pixels beyond the window stay black, though their raw 0
// lies inside the range.
TEST(FullResScale, SignedAndWideSamplesSpanTheirOwnRange) {
    // Columns 0, 1 and 2 hold lo, the midpoint and hi, so the expected bytes are 0, 127 and 255
    // whatever the sample kind, and lo and hi come back unchanged.
    struct Case { const char* what; int bits; sky::display::SampleForm form; double lo, hi; };
    const Case cases[] = {
        {"int16 across 0", 16, {true, true}, -400.0, 400.0},
        {"int16 below 0", 16, {true, true}, -910.0, -20.0},
        {"int16 wide", 16, {true, true}, -12000.0, 14400.0},
        {"int32", 32, {true, true}, -2.0e9, 2.0e9},
        {"uint32", 32, {true, false}, 5000.0, 4.0e9},
    };
    for (const Case& c : cases) {
        Buffers b(4);
        // filledRows 2 and filledCols 3 limit the stretch to a 3 x 2 corner of the 4 x 4 buffers;
        // byte 9 (column 3) and row 2 must stay 0.
        b.rows.filledRows = 2;
        b.rows.filledCols = 3;
        Ranges r;
        r.lo[0] = c.lo;
        r.hi[0] = c.hi;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) b.raw[y][3 * x] = float(c.lo + (c.hi - c.lo) * x / 2);
        ASSERT_TRUE(fullres::ScaleValuesToDisplay(b.rows, r.lo, r.hi, 500, {0, 0, 0}, c.bits, c.form)) << c.what;
        EXPECT_EQ(b.rgb[1][0], 0) << c.what;
        EXPECT_EQ(b.rgb[1][3], 127) << c.what;
        EXPECT_EQ(b.rgb[1][6], 255) << c.what;
        EXPECT_EQ(b.rgb[1][9], 0) << c.what << ": beyond the window's columns";
        EXPECT_EQ(b.rgb[2][3], 0) << c.what << ": beyond the window's rows";
        EXPECT_EQ(r.lo[0], c.lo) << c.what;
        EXPECT_EQ(r.hi[0], c.hi) << c.what;
    }
}

// A 1 x 1 buffer scaled for bands 3, 4 and 5 leaves lo[3] at 0; band 500 equals the count and -1
// is negative, and both are refused, as are default WindowBuffers with no rows.
TEST(FullResScale, BandWithoutValuesStartsAtZeroAndBadBandsFail) {
    Buffers b(1);
    Ranges r;
    ASSERT_TRUE(fullres::ScaleValuesToDisplay(b.rows, r.lo, r.hi, 500, {3, 4, 5}, 8, kUnsigned));
    EXPECT_EQ(r.lo[3], 0.0);
    EXPECT_FALSE(fullres::ScaleValuesToDisplay(b.rows, r.lo, r.hi, 500, {500, 0, 0}, 8, kUnsigned));
    EXPECT_FALSE(fullres::ScaleValuesToDisplay(b.rows, r.lo, r.hi, 500, {-1, 0, 0}, 8, kUnsigned));
    fullres::WindowBuffers none;
    EXPECT_FALSE(fullres::ScaleValuesToDisplay(none, r.lo, r.hi, 500, {0, 1, 2}, 8, kUnsigned));
}

// Pixel (0, 0) has display bytes 100, 200, 10 and raw value 7; every pseudo table points at the
// same vector.
TEST(FullResRenderWindow, BrightnessContrastAndPseudoColour) {
    Buffers b(2);
    b.rgb[0][0] = 100;
    b.rgb[0][1] = 200;
    b.rgb[0][2] = 10;
    b.raw[0][0] = 7.0f;
    std::vector<std::uint16_t> pseudo(65535, 0);
    pseudo[7] = 33;
    pseudo[100] = 99;  // display byte 100: used only when the raw rows hold no values
    sky::display::RenderTables tables;
    for (auto& t : tables.pseudo) t = pseudo.data();

    // Brightness 255 is expected to add 128 to each byte, clamped: 228, 255 and 138.
    sky::display::RenderSettings bright;
    bright.brightness = 255;
    QImage img = fullres::RenderWindow(b.rows, false, true, bright, tables);
    EXPECT_EQ(qRed(img.pixel(0, 0)), 228);
    EXPECT_EQ(qGreen(img.pixel(0, 0)), 255);
    EXPECT_EQ(qBlue(img.pixel(0, 0)), 138);

    sky::display::RenderSettings grey;
    grey.pseudoColor = true;
    grey.brightness = 0;
    // With pseudoColor the red comes from the table: index 7, the raw value, when the third
    // argument is true, and index 100, the display byte, when it is false.
    img = fullres::RenderWindow(b.rows, false, true, grey, tables);
    EXPECT_EQ(qRed(img.pixel(0, 0)), 33);
    img = fullres::RenderWindow(b.rows, false, false, grey, tables);
    EXPECT_EQ(qRed(img.pixel(0, 0)), 99);
}

// Pixel column 2, row 3 with origin (1000, 2000) and step 30 maps to X 1000 + 2 * 30 = 1060 and Y
// 2000 - 3 * 30 = 1910. A tif in either case gets map coordinates after a click, as does mrz with
// units 1, while mrz with units 0 and a nonzero topLeftX gets them only while moving; bmp always
// gets pixel numbers. Pixel numbers while moving have one blank between the parts, after a click
// two.
TEST(FullResReadout, CoordinatesAfterAClickAndWhileMoving) {
    fullres::CoordinateInfo info;
    info.frame = {1000.0, 2000.0, 30.0, 30.0};
    info.coordMode = 11025;
    struct Case { const char* caption; int units; double topLeftX; bool moving; std::string expected; };
    const Case cases[] = {
        {"tif", 0, 0.0, false, "X : 1060.000000  Y : 1910.000000"},
        {"TIF", 0, 0.0, false, "X : 1060.000000  Y : 1910.000000"},
        {"TIF", 0, 0.0, true, "X : 2 Y : 3"},
        {"mrz", 1, 0.0, false, "X : 1060.000000  Y : 1910.000000"},
        {"mrz", 0, 5.0, false, "X : 2 Y : 3"},
        {"mrz", 0, 5.0, true, "X : 1060.000000  Y : 1910.000000"},
        {"bmp", 1, 5.0, true, "X : 2 Y : 3"},
    };
    for (const Case& c : cases) {
        info.caption = c.caption;
        info.units = c.units;
        info.topLeftX = c.topLeftX;
        EXPECT_EQ(fullres::CoordinateText(info, 2, 3, c.moving), c.expected) << c.caption << " " << c.moving;
    }
    info.caption = "tif";
    // With this other coordMode a tif click reads out pixel numbers.
    info.coordMode = 11024;
    EXPECT_EQ(fullres::CoordinateText(info, 2, 3, false), "X : 2  Y : 3");
}

}  // namespace
