/*
 * Tests the sea surface temperature steps one by one: the per-pixel formula of each algorithm set,
 * the four cloud-screen thresholds, the rows SstLines builds line by line, and the turning of
 * counts into channel values. SetOf and Expected give the settings and the value a clear pixel
 * should have, ClearLine builds scan lines that pass the screen, and ReferenceRows recomputes
 * every row from scratch for a bit-for-bit check. The image tests show that AddLine writes each
 * row one scan line late. Row y holds line y-1's temperature, kept only where the 3x3 T4 block
 * over lines y-2..y varies by at most 0.2 K. The edge pixels, the first two rows and the last row
 * are written as zero.
 */
#include "importers/thermascan/core/SeaSurface.h"
#include "importers/thermascan/core/WeatherScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace thermascan {
namespace {

// Takes the A coefficients of table entry `index` and the initial thresholds; nothing checks the
// index, so it must lie within kAlgorithmSets.
SstSettings SetOf(int index) {
    SstSettings s{index, kAlgorithmSets[index].a, kInitialThresholds};
    return s;
}

TEST(SstFormulas, EachByHand) {
    // T3 = 290, T4 = 295, T5 = 293 and a zenith of 60 degrees (seczen 2).
    const float seczen = SecantOfZenith(60.0f);
    // The secant of 60 degrees is 2, so in the hand sums below a factor 1 is seczen - 1 and a
    // factor 2 is T4 - T5 or the seczen itself.
    EXPECT_NEAR(seczen, 2.0f, 1e-5);
    struct Case {
        const char* name;
        SceneKind kind;
        int index;
        double expected;
    };
    // Each expected value is the commented sum worked out; the last case is left as an expression
    // so it shows which A slot multiplies which term.
    const Case cases[] = {
        // 0.992818 * 295 + 2.49916 * 2 + 0.915103 * 2 * 1 - 271.206
        {"default split", SceneKind::Disc, 0, 28.503836},
        // 0.911279 * 295 + 0.0808835 * 2 + 0.717441 * 2 - 247.389
        {"day split 1", SceneKind::Disc, 1, 23.034954},
        // 0.257489 * 295 + 1.25364 * 290 - 0.502818 * 293 + 0.110607 * -3 * 1 + 1.12932 * 1 - 274.875
        {"triple", SceneKind::Disc, 3, 18.11168},
        // 1.017342 * 293 + 2.1395888 * 2 - 278.43
        {"mcsst", SceneKind::Disc, 4, 23.9303836},
        // Level 1-B takes the split formula whatever the index: here with the MCSST set's A1..A4.
        {"level 1-B", SceneKind::Level1b, 4, 1.017342 * 295 + 2.1395888 * 2 + -278.43 * 2 * 1 + 0},
    };
    // The 2e-3 tolerance absorbs the float arithmetic against sums taken from coefficients rounded
    // to six digits.
    for (const Case& c : cases)
        EXPECT_NEAR(SstValue(c.kind, SetOf(c.index), 290.0f, 295.0f, 293.0f, seczen), c.expected, 2e-3) << c.name;
}

// On a disc a negative result is clamped to zero, while level 1-B returns it unchanged: same
// inputs, the two outcomes differ only by scene kind.
TEST(SstFormulas, NegativeIsZeroOnADiscAndKeptOnLevel1b) {
    // 0.992818 * 200 - 271.206 = -72.64
    EXPECT_EQ(SstValue(SceneKind::Disc, SetOf(0), 200.0f, 200.0f, 200.0f, 1.0f), 0.0f);
    EXPECT_NEAR(SstValue(SceneKind::Level1b, SetOf(0), 200.0f, 200.0f, 200.0f, 1.0f), -72.6424, 1e-3);
}

// The cases pin the initial limits: T5 at least 280, V2 at most 10, T4 - T5 at most 2.5, V2 / V1
// at most 0.6, and a value exactly at a limit passes.
TEST(CloudScreen, EachThresholdAtAndJustPastItsLimit) {
    struct Case {
        const char* name;
        float v1, v2, t4, t5;
        bool passes;
    };
    const Case cases[] = {
        {"clear", 10.0f, 5.0f, 290.0f, 289.0f, true},
        {"T5 at C1", 10.0f, 5.0f, 281.0f, 280.0f, true},
        {"T5 just below C1", 10.0f, 5.0f, 280.9f, 279.9f, false},
        {"V2 at C2", 20.0f, 10.0f, 290.0f, 289.0f, true},
        {"V2 past C2", 20.0f, 10.01f, 290.0f, 289.0f, false},
        {"T4 - T5 at C3", 10.0f, 5.0f, 292.5f, 290.0f, true},
        {"T4 - T5 past C3", 10.0f, 5.0f, 292.51f, 290.0f, false},
        {"V2 / V1 at C4", 10.0f, 6.0f, 290.0f, 289.0f, true},
        {"V2 / V1 past C4", 10.0f, 6.01f, 290.0f, 289.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PassesCloudScreen(kInitialThresholds, c.v1, c.v2, c.t4, c.t5), c.passes) << c.name;
}

// A scan line of `pixels` whose every pixel passes the cloud screen with the given T4
// and a zenith that makes each line's temperature different.
CalibratedLine ClearLine(std::size_t pixels, float zenith, std::vector<float> t4) {
    // Channel slots are V1, V2, T3, T4, T5 in that order; with T4 291 the checks pass (T5 289 >=
    // 280, V2 5 <= 10, T4 - T5 = 2 <= 2.5, V2 / V1 = 0.5 <= 0.6); `t4` must hold at least `pixels`
    // values.
    CalibratedLine line;
    line.Resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p) {
        line.v[0][p] = 10.0f;
        line.v[1][p] = 5.0f;
        line.v[2][p] = 290.0f;
        line.v[3][p] = t4[p];
        line.v[4][p] = 289.0f;
        line.zenith[p] = zenith;
    }
    return line;
}

// The default split value that ClearLine's T3 and T5, a given T4 and that zenith should give on a
// disc.
float Expected(float t4, float zenith) {
    return SstValue(SceneKind::Disc, SetOf(0), 290.0f, t4, 289.0f, SecantOfZenith(zenith));
}

// Rows start at -1 so any pixel AddLine leaves unwritten would show; the zenith of 10 * y gives
// each line its own temperature, so a row can be traced to the line it came from.
TEST(SstImageRows, RunOneLineBehindWithZeroEdges) {
    constexpr std::size_t kPixels = 4, kLines = 5;
    SstLines lines(SceneKind::Disc, SetOf(0), kPixels, kLines);
    std::vector<std::vector<float>> rows(kLines, std::vector<float>(kPixels, -1.0f));
    for (std::size_t y = 0; y < kLines; ++y)
        lines.AddLine(y, ClearLine(kPixels, 10.0f * float(y), std::vector<float>(kPixels, 291.0f)), rows[y].data());
    const std::vector<float> zeros(kPixels, 0.0f);
    // Rows 0 and 1 come before any three-line block exists, so they hold zeros.
    EXPECT_EQ(rows[0], zeros);
    EXPECT_EQ(rows[1], zeros);
    EXPECT_EQ(rows[4], zeros);  // the last scan line's row; line 3's temperature is never written
    for (std::size_t y : {2u, 3u}) {
        EXPECT_EQ(rows[y][0], 0.0f) << y;
        EXPECT_EQ(rows[y][3], 0.0f) << y;
        for (std::size_t p : {1u, 2u}) EXPECT_FLOAT_EQ(rows[y][p], Expected(291.0f, 10.0f * float(y - 1))) << y;
    }
}

// With three lines, row 2 is also the last row, so no row of the scene ever carries a temperature.
TEST(SstImageRows, AThreeLineSceneIsAllZero) {
    SstLines lines(SceneKind::Disc, SetOf(0), 5, 3);
    for (std::size_t y = 0; y < 3; ++y) {
        std::vector<float> row(5, -1.0f);
        lines.AddLine(y, ClearLine(5, 0.0f, std::vector<float>(5, 291.0f)), row.data());
        EXPECT_EQ(row, std::vector<float>(5, 0.0f)) << y;
    }
}

// One T4 off by d in a uniform block gives a standard deviation of d * sqrt(8) / 9: 0.157 for d =
// 0.5, 0.314 for d = 1, against the 0.2 K limit.
TEST(SstImageRows, UniformityScreenOfTheThreeByThreeBlock) {
    struct Case {
        const char* name;
        std::size_t line, pixel;  // where one T4 differs, among lines 0..2 and pixels 0..2
        float offset;
        bool kept;
    };
    const Case cases[] = {
        {"uniform", 0, 0, 0.0f, true},
        {"0.5 K off in the oldest line (s = 0.157)", 0, 2, 0.5f, true},
        {"1 K off in the oldest line (s = 0.314)", 0, 2, 1.0f, false},
        {"1 K off at the centre", 1, 1, -1.0f, false},
        {"1 K off in the newest line", 2, 0, 1.0f, false},
    };
    for (const Case& c : cases) {
        SstLines lines(SceneKind::Disc, SetOf(0), 3, 4);
        std::vector<float> row(3);
        for (std::size_t y = 0; y < 3; ++y) {
            std::vector<float> t4(3, 291.0f);
            if (y == c.line) t4[c.pixel] += c.offset;
            lines.AddLine(y, ClearLine(3, 0.0f, t4), row.data());
        }
        const float centre = Expected(c.line == 1 && c.pixel == 1 ? 291.0f + c.offset : 291.0f, 0.0f);
        EXPECT_FLOAT_EQ(row[1], c.kept ? centre : 0.0f) << c.name;
    }
}

// The screen as the block's own mean and squared deviations, summed afresh for every
// pixel: what the image must hold, bit for bit.
std::vector<std::vector<float>> ReferenceRows(const std::vector<CalibratedLine>& scan) {
    // The rows are built as the image should be: the first two and the last stay zero, edge pixels
    // stay zero, and screened-out pixels give zero.
    const std::size_t pixels = scan[0].zenith.size(), lines = scan.size();
    std::vector<std::vector<float>> sst(lines, std::vector<float>(pixels, 0.0f)), rows = sst;
    for (std::size_t y = 0; y < lines; ++y) {
        const CalibratedLine& l = scan[y];
        for (std::size_t p = 0; p < pixels; ++p)
            if (PassesCloudScreen(kInitialThresholds, l.v[0][p], l.v[1][p], l.v[3][p], l.v[4][p]))
                sst[y][p] = SstValue(SceneKind::Disc, SetOf(0), l.v[2][p], l.v[3][p], l.v[4][p],
                                     SecantOfZenith(l.zenith[p]));
        // A block needs lines y-2..y and the last line never produces a row, so these rows stay
        // zero.
        if (y < 2 || y + 1 >= lines) continue;
        for (std::size_t p = 1; p + 1 < pixels; ++p) {
            double sum = 0, squares = 0;
            for (std::size_t r = y - 2; r <= y; ++r)
                for (std::size_t q = p - 1; q <= p + 1; ++q) sum += scan[r].v[3][q];
            // Sums are taken in double and divided by multiplying with 1/9; the image must form
            // the mean and deviation in the same way to match bit for bit.
            const double mean = sum * 0.1111111111111111;
            for (std::size_t r = y - 2; r <= y; ++r)
                for (std::size_t q = p - 1; q <= p + 1; ++q) squares += (scan[r].v[3][q] - mean) * (scan[r].v[3][q] - mean);
            // A NaN deviation fails the > 0.2 test, so such a block keeps line y-1's value, as the
            // image must.
            rows[y][p] = std::sqrt(squares * 0.1111111111111111) > 0.2 ? 0.0f : sst[y - 1][p];
        }
    }
    return rows;
}

// Fields whose blocks sit on either side of the 0.2 K limit by a hair, with odd values
// among them, and scan geometry that repeats from line to line or changes: the image
// rows equal the block-by-block sums to the bit.
TEST(SstImageRows, ScreenEqualsTheBlockByBlockSumsToTheBit) {
    // 61 pixels by 40 lines gives many blocks on both sides of the limit for each base value.
    constexpr std::size_t kPixels = 61, kLines = 40;
    // One value off by d in a uniform block gives s = d * sqrt(8) / 9: 0.2 K at d = 0.63640.
    const float offsets[] = {0.6364f, 0.63639f, 0.63641f, 0.636396f, 0.6363961f, 0.5f, 0.7f, 0.0f, 3.0f};
    struct Case {
        const char* name;
        bool sameGeometry;
        float base;
    };
    for (const Case& c : {Case{"repeating geometry", true, 291.0f}, Case{"changing geometry", false, 291.0f},
                          Case{"cold and small values", true, 0.001f}, Case{"large values", false, 6.0e6f}}) {
        std::vector<CalibratedLine> scan;
        unsigned seed = 12345;
        for (std::size_t y = 0; y < kLines; ++y) {
            std::vector<float> t4(kPixels);
            for (std::size_t p = 0; p < kPixels; ++p) {
                // A fixed linear congruential seed gives the same field on every run; about one
                // pixel in seven gets an offset chosen from the nine.
                seed = seed * 1103515245u + 12345u;
                t4[p] = c.base + ((seed >> 16) % 7 == 0 ? offsets[(seed >> 8) % 9] : 0.0f);
            }
            // A NaN and an infinity test how non-finite T4 values spread through the sums of every
            // block that contains them.
            if (y == 17) t4[30] = std::numeric_limits<float>::quiet_NaN();
            if (y == 23) t4[12] = std::numeric_limits<float>::infinity();
            scan.push_back(ClearLine(kPixels, c.sameGeometry ? 30.0f : float(y % 5) * 7.0f, t4));
            if (c.base < 1.0f || c.base > 1e6f)  // every pixel passes the cloud screen
                for (std::size_t p = 0; p < kPixels; ++p) scan.back().v[4][p] = scan.back().v[3][p] - 1.0f;
        }
        // kLines long, so every line but the last gets a full row.
        SstLines lines(SceneKind::Disc, SetOf(0), kPixels, kLines);
        const auto expected = ReferenceRows(scan);
        for (std::size_t y = 0; y < kLines; ++y) {
            std::vector<float> row(kPixels, -1.0f);
            lines.AddLine(y, scan[y], row.data());
            // memcmp compares bits, so NaN rows and signed zeros must match exactly, which a float
            // equality test would not check.
            ASSERT_EQ(std::memcmp(row.data(), expected[y].data(), kPixels * sizeof(float)), 0) << c.name << " line " << y;
        }
    }
}

// Each table entry encodes its channel and its count as c * 10000 + n, so any value read shows
// which entry it came from.
TEST(SstImageRows, ScreenedPixelsAndDiscCountsBeyondTheTable) {
    ChannelTables tables{};
    for (int c = 0; c < kChannels; ++c)
        for (int n = 0; n < kCounts; ++n) tables[c][n] = float(c * 10000 + n);
    const std::uint16_t counts[] = {1, 2, 3, 4, 5, 1023, 1024, 4000, 65535, 0};
    CalibratedLine line;
    line.Resize(2);
    // The counts are laid out five per pixel: pixel 0 has 1..5 and pixel 1 has 1023, 1024, 4000,
    // 65535 and 0.
    CalibrateLine(counts, 5, 2, tables, line);
    EXPECT_EQ(line.v[0][0], 1.0f);
    EXPECT_EQ(line.v[4][0], 40005.0f);
    EXPECT_EQ(line.v[0][1], 1023.0f);
    EXPECT_EQ(line.v[1][1], 11023.0f);  // 1024 and above read the table's last entry
    EXPECT_EQ(line.v[3][1], 31023.0f);
    // A count of 0 reads entry 0 of channel 4's table.
    EXPECT_EQ(line.v[4][1], 40000.0f);
}

}  // namespace
}  // namespace thermascan
