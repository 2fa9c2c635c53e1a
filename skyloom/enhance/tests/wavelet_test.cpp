/*
 * Exercises the integer image type, the image pyramid and CLiftingWavelet97 through hand-traced
 * one-line transforms, pyramid layout, rebuild order and round-trip error bounds, then checks
 * wavelet::FuseDisplays on interleaved byte rows. Line and Values convert between int lists and
 * images in row-major order, so expected results can be written as plain vectors. Analyze appends
 * six images a level after the source image, and Synthesize works back through those levels from
 * the deepest.
 */
#include "skyloom/enhance/Wavelet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Image = CImage2D<int>;

// Builds a one-row image whose pixel x holds values[x].
Image Line(const std::vector<int>& values) {
    Image im(int(values.size()), 1);
    for (int x = 0; x < int(values.size()); ++x) im.SetAt(x, 0, values[x]);
    return im;
}

// Flattens row by row, so a one-row image gives its pixels in x order and a one-column image gives
// them in y order.
std::vector<int> Values(const Image& im) {
    std::vector<int> v;
    for (int y = 0; y < im.Height(); ++y)
        for (int x = 0; x < im.Width(); ++x) v.push_back(im.GetAt(x, y));
    return v;
}

// Reflection does not repeat the edge pixel: with width 4, x = 4 reads index 2 (30) and x = -1
// reads index 1 (20); GetOrDefault gives 0 outside instead.
TEST(Image2D, MirroredReadsReflectAboutTheEdgePixel) {
    Image im = Line({10, 20, 30, 40});
    EXPECT_EQ(im.GetMirrored(-1, 0), 20);
    EXPECT_EQ(im.GetMirrored(-2, 0), 30);
    EXPECT_EQ(im.GetMirrored(4, 0), 30);
    EXPECT_EQ(im.GetMirrored(5, 0), 20);
    EXPECT_EQ(im.GetMirrored(0, -1), 10);  // one row: the nearest row
    EXPECT_EQ(im.GetOrDefault(4, 0), 0);
    EXPECT_EQ(im.GetOrDefault(3, 0), 40);
}

// Copies carry the pixels and both extra values, a same-width SetWidth keeps the pixels, and a
// changed height leaves all 6 pixels zero.
TEST(Image2D, CopiesAreDeepAndResizingClears) {
    Image a = Line({1, 2, 3});
    a.SetExtra(7, 8);
    Image b = a;
    b.SetAt(0, 0, 99);
    EXPECT_EQ(a.GetAt(0, 0), 1);
    EXPECT_EQ(b.Extra1(), 7);
    EXPECT_EQ(b.Extra2(), 8);
    a = a;  // assignment to itself keeps the pixels
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    a.SetWidth(3);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    a.SetHeight(2);
    EXPECT_EQ(Values(a), (std::vector<int>(6, 0)));
    EXPECT_EQ(a.Count(), 6);
}

// SetPixel checks both axes on both sides and throws out_of_range with "Pixels"; pyramid At does
// the same with "Items" past the count or below zero.
TEST(Image2D, OutOfRangeWritesAndItemsThrowTheirTexts) {
    Image im(2, 2);
    im.SetPixel(1, 1, 5);
    EXPECT_EQ(im.GetAt(1, 1), 5);
    for (auto [x, y] : {std::pair{2, 0}, {0, 2}, {-1, 0}, {0, -1}}) {
        try {
            im.SetPixel(x, y, 1);
            ADD_FAILURE() << "no error at " << x << "," << y;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Pixels");
        }
    }
    CImagePyramid pyramid;
    pyramid.AddNew(2, 2);
    EXPECT_NO_THROW(pyramid.At(0));
    try {
        pyramid.At(1);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Items");
    }
    EXPECT_THROW(pyramid.At(-1), std::out_of_range);
}

// Hand-computed lifting of short lines (rnd is floor(v + 0.5) after every product).
struct LineCase {
    std::vector<int> x;
    std::vector<int> low, high;
};

// The third case shows that width 5 still gives two low and two high samples, the same as width 4.
TEST(LiftingWavelet97, ForwardLinesMatchHandComputedLifting) {
    const LineCase cases[] = {
        // constant 10: d = 10 + rnd(20a) = -22; s = 10 + rnd(-44b) = 12; d = -22 + rnd(24g) = -1;
        // s = 12 + rnd(-2d) = 11; s = rnd(11z) = 13, d = rnd(-1/z) = -1
        {{10, 10, 10, 10}, {13, 13}, {-1, -1}},
        // a step 0 0 100 100: d0 = 0 + rnd(100a) = -159, d1 = 100 + rnd(200a) = -217 (x[4] mirrors x[2])
        // s0 = 0 + rnd(-376b) = 20 (d[-1] mirrors d[1]), s1 = 100 + rnd(-376b) = 120
        // d0 = -159 + rnd(140g) = -35, d1 = -217 + rnd(140g) = -93 (s[2] mirrors s[0])
        // s0 = 20 + rnd(-128d) = -37, s1 = 120 + rnd(-128d) = 63
        // s = rnd(-37z) = -43, rnd(63z) = 72; d = rnd(-35/z) = -30, rnd(-93/z) = -81
        {{0, 0, 100, 100}, {-43, 72}, {-30, -81}},
        // odd width: the last sample feeds d but enters no subband of its own
        {{10, 10, 10, 10, 10}, {13, 13}, {-1, -1}},
    };
    CLiftingWavelet97 w;
    for (const LineCase& c : cases) {
        const Image x = Line(c.x);
        // Subbands are width / 2 wide, so integer division drops the trailing sample of an odd
        // width.
        Image low(int(c.x.size()) / 2, 1), high(int(c.x.size()) / 2, 1);
        w.ForwardRows(x, low, high);
        EXPECT_EQ(Values(low), c.low);
        EXPECT_EQ(Values(high), c.high);
    }
}

// A 1x4 column with the step 0 0 100 100 must give the same subbands as the row case above.
TEST(LiftingWavelet97, ColumnsTransformLikeRows) {
    CLiftingWavelet97 w;
    Image column(1, 4);
    const int v[] = {0, 0, 100, 100};
    for (int y = 0; y < 4; ++y) column.SetAt(0, y, v[y]);
    Image low(1, 2), high(1, 2);
    w.ForwardColumns(column, low, high);
    EXPECT_EQ(Values(low), (std::vector<int>{-43, 72}));
    EXPECT_EQ(Values(high), (std::vector<int>{-30, -81}));
}

// Each level adds two half-width row subbands and four quadrants: 9x7 becomes 4x7, then 4x3, and
// the second level starts from a 4x3 image, giving 2x3 and 2x1; 1 + 6 + 6 = 13 images.
TEST(LiftingWavelet97, PyramidHoldsSixImagesALevelOfHalvedSizes) {
    CImagePyramid p;
    p.AddNew(9, 7);
    CLiftingWavelet97 w;
    w.Analyze(p, 2);
    ASSERT_EQ(p.Count(), 13);
    const std::pair<int, int> sizes[] = {{9, 7}, {4, 7}, {4, 7}, {4, 3}, {4, 3}, {4, 3}, {4, 3},
                                         {2, 3}, {2, 3}, {2, 1}, {2, 1}, {2, 1}, {2, 1}};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(p.At(i).Width(), sizes[i].first) << i;
        EXPECT_EQ(p.At(i).Height(), sizes[i].second) << i;
    }
    w.Synthesize(p);
    EXPECT_EQ(p.Count(), 13);
}

// Records the order in which levels are rebuilt.
struct RecordingWavelet : CLiftingWavelet97 {
    std::vector<int> bases;
    // Records each base before delegating, so the test can see the order levels are rebuilt in.
    void Synthesize2D(CImagePyramid& p, int b) override {
        bases.push_back(b);
        CLiftingWavelet97::Synthesize2D(p, b);
    }
};

TEST(LiftingWavelet97, SynthesisRebuildsTheDeepestLevelFirst) {
    CImagePyramid p;
    p.AddNew(16, 16);
    RecordingWavelet w;
    w.Analyze(p, 2);
    w.Synthesize(p);
    // Bases 6 then 0: the second level, analysed from image 6, is rebuilt before the first,
    // analysed from image 0.
    EXPECT_EQ(w.bases, (std::vector<int>{6, 0}));
}

// Rounding after every lifting product means the round trip is not exact; 6 is the largest error
// allowed on this ramp pattern.
TEST(LiftingWavelet97, AnalysisThenSynthesisComesBackWithinRounding) {
    for (auto [width, height] : {std::pair{16, 12}, {8, 8}}) {
        CImagePyramid p;
        Image& im = p.AddNew(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) im.SetAt(x, y, (x * 13 + y * 7) % 200);
        const Image original = im;
        CLiftingWavelet97 w;
        w.Analyze(p, 1);
        w.Synthesize(p);
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                worst = std::max(worst, std::abs(p.At(0).GetAt(x, y) - original.GetAt(x, y)));
        EXPECT_LE(worst, 6) << width << "x" << height;
    }
}

TEST(LiftingWavelet97, OddSizesStayInsideTheirImages) {
    for (auto [width, height] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 5}, {2, 2}}) {
        CImagePyramid p;
        Image& im = p.AddNew(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) im.SetAt(x, y, 50);
        CLiftingWavelet97 w;
        w.Analyze(p, 1);
        w.Synthesize(p);
        // One level always adds six images, even for 1x1, so the count stays 7 after synthesis.
        ASSERT_EQ(p.Count(), 7);
        // The last column and row of an odd size enter no subband: rebuilt as 0.
        if (width % 2 == 1) EXPECT_EQ(p.At(0).GetAt(width - 1, 0), 0);
    }
}

TEST(WaveletFusion, SameImageFusesIntoItselfAndValuesStayBytes) {
    const int w = 8, h = 6;
    // Each row holds 3 * w interleaved bytes; b is the complement 255 - a of each byte.
    std::vector<std::vector<std::uint8_t>> a(h, std::vector<std::uint8_t>(3 * w)), b = a;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) {
            a[y][i] = std::uint8_t(i * 3 + y * 5);
            b[y][i] = std::uint8_t(255 - a[y][i]);
        }
    // FuseDisplays takes arrays of row pointers, so each image's rows are gathered into one.
    auto pointers = [](std::vector<std::vector<std::uint8_t>>& rows) {
        std::vector<std::uint8_t*> p;
        for (auto& r : rows) p.push_back(r.data());
        return p;
    };
    auto same = a;
    auto pa = pointers(same), pb = pointers(a);
    // The first argument is overwritten with the result, which is why `same` is compared
    // afterwards.
    wavelet::FuseDisplays(pa.data(), pb.data(), w, h);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 3 * w; ++i) EXPECT_NEAR(same[y][i], a[y][i], 6);
    auto fused = a;
    auto pf = pointers(fused), pOther = pointers(b);
    wavelet::FuseDisplays(pf.data(), pOther.data(), w, h);
    EXPECT_NE(fused, a);  // the approximation came from the second image
}

}  // namespace
