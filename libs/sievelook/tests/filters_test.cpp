/*
 * Checks the filter entry points against hand-worked 3x3 windows, a brute-force rank reference,
 * the border rules and the calls that must be refused. Image and Kernel own their sample vectors
 * and expose the row-pointer arrays the functions take, and run reaches every filter through
 * DoFilter by type number. Outputs start filled with kSentinel, so a pixel that still holds it was
 * never written.
 */
#include "libs/sievelook/Sievelook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr short kSentinel = 0x5A5A;

// A small image in the caller's layout: row pointers over pixel-interleaved bands.
struct Image {
    int width, height, bands;
    std::vector<std::vector<short>> rows;
    // Pointers into the buffers of rows. They stay valid only while no inner vector is resized.
    std::vector<short*> ptrs;

    Image(int w, int h, int b, short fill = 0) : width(w), height(h), bands(b), rows(h, std::vector<short>(w * b, fill)) {
        for (auto& r : rows) ptrs.push_back(r.data());
    }
    // Sample k of pixel x is at x * bands + k. For example, with 2 bands, x 3 and k 1 it is index
    // 7.
    short& at(int y, int x, int k = 0) { return rows[y][x * bands + k]; }
    short** data() { return ptrs.data(); }
};

// Value i goes to row i / 3 and column i % 3, so the fifth value lands at (1, 1), the only pixel
// whose 3x3 window fits inside the image.
Image windowImage(std::initializer_list<int> values) {
    Image img(3, 3, 1);
    int i = 0;
    for (int v : values) {
        img.at(i / 3, i % 3) = static_cast<short>(v);
        ++i;
    }
    return img;
}

struct Kernel {
    std::vector<std::vector<float>> rows;
    std::vector<float*> ptrs;
    explicit Kernel(int n, float w = 0.0f) : rows(n, std::vector<float>(n, w)) {
        for (auto& r : rows) ptrs.push_back(r.data());
    }
    float** data() { return ptrs.data(); }
};

void run(short type, Image& in, Image& out, int n, float** kernel = nullptr) {
    DoFilter(in.data(), out.data(), in.width, in.height, in.bands, type, 0, n, kernel);
}

struct WindowCase {
    const char* name;
    std::initializer_list<int> values;
    short median;
    short mode;
};

TEST(RankFilters, WindowsFromTheTable) {
    // Mode rule seen in these rows: the longest run of equal sorted values wins, a tie goes to the
    // run met first (the smaller value), and with no repeats the smallest value wins. For example,
    // 7 and 9 both occur twice, so the result is 7.
    const WindowCase cases[] = {
        {"mixed", {3, 1, 2, 3, 6, 2, 5, 4, 3}, 3, 3},
        {"tie goes to the smaller value", {9, 7, 12, 9, 14, 10, 7, 13, 11}, 10, 7},
        {"last run counts", {9, 1, 2, 3, 9, 4, 5, 6, 9}, 5, 9},
        {"all distinct gives the smallest", {5, 3, 8, 1, 9, 2, 7, 4, 6}, 5, 1},
        // 0xFFFF sorts above everything: 1 1 1 2 2 2 FFFF FFFF FFFF.
        {"0xFFFF is large", {-1, 1, 2, 1, -1, 2, 1, 2, -1}, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image in = windowImage(c.values);
        Image med(3, 3, 1, kSentinel), mod(3, 3, 1, kSentinel);
        DoMedianFilter(in.data(), med.data(), 3, 3, 1, 0, 3);
        DoModeFilter(in.data(), mod.data(), 3, 3, 1, 0, 3);
        EXPECT_EQ(med.at(1, 1), c.median);
        EXPECT_EQ(mod.at(1, 1), c.mode);
        // Type 2 through DoFilter must agree with DoModeFilter.
        Image viaDispatch(3, 3, 1, kSentinel);
        run(2, in, viaDispatch, 3);
        EXPECT_EQ(viaDispatch.at(1, 1), c.mode);
    }
}

TEST(SumFilters, NegativeOneCountsAsSigned) {
    Image in = windowImage({-1, -1, -1, -1, 10, -1, -1, -1, -1});
    Image boost(3, 3, 1, kSentinel);
    run(3, in, boost, 3);
    EXPECT_EQ(boost.at(1, 1), 19);  // 20 - 2/9, truncated
    // Unlike the rank filters, the sums read -1 as -1. With all weights 1 the centre sum is 8 * -1
    // + 10 = 2, and the result shows that the sum is not divided by the kernel total of 9.
    Kernel ones(3, 1.0f);
    Image conv(3, 3, 1, kSentinel);
    run(0, in, conv, 3, ones.data());
    EXPECT_EQ(conv.at(1, 1), 2);
}

struct SumCase {
    const char* name;
    short type;
    std::initializer_list<int> values;
    float weight;  // every kernel cell, for the convolution
    short expected;
};

TEST(SumFilters, TruncationAndLow16Bits) {
    // Boost is 2 * centre minus the window sum / 9, truncated. For a centre of 1: 2 - 1/9 = 1.89,
    // giving 1. For a centre of -1: -2 + 1/9 = -1.89, giving -1. For a flat window of -1: -2 + 1 =
    // -1. The convolution gives 4 * 10000 * 2.25 = 90000, whose low 16 bits are 90000 - 65536 =
    // 24464, and -3 * 0.5 = -1.5 truncates to -1. Boost cases get weight 0 because boost does not
    // read the kernel.
    const SumCase cases[] = {
        {"boost truncates toward zero", 3, {0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, 1},
        {"boost truncates negative toward zero", 3, {0, 0, 0, 0, -1, 0, 0, 0, 0}, 0, -1},
        {"boost of a flat window keeps it", 3, {-1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, -1},
        {"convolution keeps the low 16 bits", 0, {10000, 10000, 10000, 10000, 0, 0, 0, 0, 0}, 2.25f, 24464},
        {"convolution truncates negative toward zero", 0, {-3, 0, 0, 0, 0, 0, 0, 0, 0}, 0.5f, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image in = windowImage(c.values);
        Image out(3, 3, 1, kSentinel);
        Kernel k(3, c.weight);
        run(c.type, in, out, 3, k.data());
        EXPECT_EQ(out.at(1, 1), c.expected);
    }
}

TEST(Borders, RankAndBoostZeroTheBorderConvolutionCopiesIt) {
    const int w = 6, h = 5, bands = 2, n = 3;
    Image in(w, h, bands);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < bands; ++k) in.at(y, x, k) = short(100 * k + 10 * y + x + 1);
    Kernel identity(n);
    identity.rows[1][1] = 1.0f;
    for (short type : {1, 2, 3, 0}) {
        SCOPED_TRACE(type);
        Image out(w, h, bands, kSentinel);
        run(type, in, out, n, identity.data());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 0; k < bands; ++k) {
                    // With n 3 the border is n / 2 = 1 pixel wide on each side.
                    const bool border = y == 0 || y == h - 1 || x == 0 || x == w - 1;
                    if (border)
                        EXPECT_EQ(out.at(y, x, k), type == 0 ? in.at(y, x, k) : 0) << y << "," << x;
                    else
                        EXPECT_NE(out.at(y, x, k), kSentinel) << y << "," << x;
                }
    }
}

TEST(Borders, EvenWindowReachesBackFurther) {
    // n = 2: the window of (y, x) covers rows y-1..y and columns x-1..x.
    Image in(4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) in.at(y, x) = short(10 * y + x);
    // Only the top-left weight is set, so each interior output is the input one row up and one
    // column left. For example, out(2, 1) = in(1, 0) = 10.
    Kernel k(2);
    k.rows[0][0] = 1.0f;
    Image out(4, 4, 1, kSentinel);
    run(0, in, out, 2, k.data());
    for (int y = 1; y < 3; ++y)
        for (int x = 1; x < 3; ++x) EXPECT_EQ(out.at(y, x), in.at(y - 1, x - 1));
    EXPECT_EQ(out.at(3, 3), in.at(3, 3));  // border copied
    EXPECT_EQ(out.at(0, 2), in.at(0, 2));
}

TEST(Borders, WindowOfOneCopiesTheInput) {
    Image in(4, 3, 2);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) in.at(y, x, 1) = in.at(y, x, 0) = short(x * 7 - y * 300);
    // A -1 in band 1 shows that the rank filters, which sort it as 0xFFFF, still hand it back
    // unchanged when the window is a single pixel.
    in.at(2, 3, 1) = -1;
    Kernel one(1, 1.0f);
    for (short type : {1, 2, 3, 0}) {
        SCOPED_TRACE(type);
        Image out(4, 3, 2, kSentinel);
        run(type, in, out, 1, one.data());
        // With n 1 there is no border, so the whole image must equal the input for every type.
        EXPECT_EQ(out.rows, in.rows);
    }
}

// The reference: window sorted by exchange sort on unsigned values, as the
// original filters did, against which the fast sort must agree.
short referenceRank(Image& in, int y, int x, int k, int n, bool mode) {
    // The window starts n / 2 back for every n. For n 2 that is rows y-1..y, matching
    // EvenWindowReachesBackFurther.
    const int h = n / 2;
    std::vector<uint16_t> w;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) w.push_back(uint16_t(in.at(y - h + r, x - h + c, k)));
    // Sorting as uint16_t places negative samples above every positive one.
    for (size_t p = 0; p + 1 < w.size(); ++p)
        for (size_t q = p + 1; q < w.size(); ++q)
            if (w[q] < w[p]) std::swap(w[p], w[q]);
    // Takes the value at index size / 2: index 4 of 9 for n 3, and for n 2 index 2 of 4, the upper
    // of the two middle values.
    if (!mode) return short(w[w.size() / 2]);
    uint16_t result = w[0];
    int best = 0, run = 0;
    for (size_t i = 1; i < w.size(); ++i) {
        if (w[i] == w[i - 1]) {
            ++run;
        } else {
            // run counts repeats beyond a value's first copy. A run replaces best only when it is
            // strictly longer, so ties keep the smaller value, and with no repeats best stays 0
            // and the result stays w[0].
            if (run > best) best = run, result = w[i - 1];
            run = 0;
        }
    }
    // The loop closes a run only when the value changes, so a run reaching the end of the window
    // is weighed here.
    if (run > best) result = w.back();
    return short(result);
}

TEST(RankFilters, AgreeWithExchangeSortReference) {
    // A fixed seed, so a failing pixel reproduces.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> small(-2, 4);  // many repeats, some 0xFFFE/0xFFFF
    const int w = 9, h = 8, bands = 2;
    Image in(w, h, bands);
    for (auto& row : in.rows)
        for (auto& s : row) s = short(small(rng));
    // Every n fits the 9x8 image. For n 4, hw is 2 and rows 2..5 are checked, each against the
    // window of rows y-2..y+1.
    for (int n : {2, 3, 4, 5}) {
        for (bool mode : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (mode ? " mode" : " median"));
            Image out(w, h, bands, kSentinel);
            (mode ? DoModeFilter : DoMedianFilter)(in.data(), out.data(), w, h, bands, 0, short(n));
            const int hw = n / 2;
            for (int y = hw; y < h - hw; ++y)
                for (int x = hw; x < w - hw; ++x)
                    for (int k = 0; k < bands; ++k)
                        ASSERT_EQ(out.at(y, x, k), referenceRank(in, y, x, k, n, mode)) << y << "," << x;
        }
    }
}

TEST(Refusals, UnsafeCallsLeaveTheOutputAlone) {
    Image in(4, 3, 1, 9);
    Kernel k(3, 1.0f);
    struct Case {
        const char* name;
        int n;
    } sizes[] = {{"size 0", 0}, {"negative size", -3}, {"wider than the image", 5}, {"taller than the image", 4}};
    for (const auto& c : sizes) {
        for (short type : {1, 2, 3, 0}) {
            SCOPED_TRACE(testing::Message() << c.name << " type " << type);
            Image out(4, 3, 1, kSentinel);
            // The kernel has at least one row, so the refusal comes from the size and not from a
            // missing kernel.
            Kernel big(std::max(c.n, 1), 1.0f);
            run(type, in, out, c.n, big.data());
            EXPECT_EQ(out.rows, Image(4, 3, 1, kSentinel).rows);
        }
    }

    Image out(4, 3, 1, kSentinel);
    run(0, in, out, 3, nullptr);  // no kernel
    EXPECT_EQ(out.rows, Image(4, 3, 1, kSentinel).rows);
    // A refused call leaves the input untouched as well.
    EXPECT_EQ(in.rows, Image(4, 3, 1, 9).rows);
}

TEST(Refusals, OutputSharingInputRowsIsRefused) {
    Image in(5, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) in.at(y, x) = short(y * 5 + x);
    const auto original = in.rows;
    // Same array; distinct arrays over the same rows; one output row inside an input row.
    DoMedianFilter(in.data(), in.data(), 5, 5, 1, 0, 3);
    EXPECT_EQ(in.rows, original);
    std::vector<short*> alias = in.ptrs;
    // A distinct pointer array over the same rows is refused just as the same array is.
    DoFilter(in.data(), alias.data(), 5, 5, 1, 3, 0, 3, nullptr);
    EXPECT_EQ(in.rows, original);
    Image out(5, 5, 1, kSentinel);
    std::vector<short*> mixed = out.ptrs;
    // Only output row 4 reaches into input row 2 (at its third sample), yet the whole call is
    // refused, so the other output rows must keep kSentinel as well.
    mixed[4] = in.ptrs[2] + 2;
    DoModeFilter(in.data(), mixed.data(), 5, 5, 1, 0, 3);
    EXPECT_EQ(in.rows, original);
    EXPECT_EQ(out.rows, Image(5, 5, 1, kSentinel).rows);
}

TEST(Refusals, WindowAsLargeAsTheImageIsFine) {
    // n equal to the image size is allowed. The centre sorts to 1 2 2 3 3 3 4 5 6, giving 3, and
    // every other pixel is border and set to 0.
    Image in = windowImage({1, 2, 2, 3, 3, 3, 4, 5, 6});
    Image out(3, 3, 1, kSentinel);
    DoMedianFilter(in.data(), out.data(), 3, 3, 1, 0, 3);
    EXPECT_EQ(out.at(1, 1), 3);
    EXPECT_EQ(out.at(0, 0), 0);
}

TEST(Progress, AlwaysZero) {
    EXPECT_EQ(GetPercent(), 0);
    Image in = windowImage({1, 2, 3, 4, 5, 6, 7, 8, 9});
    Image out(3, 3, 1);
    DoMedianFilter(in.data(), out.data(), 3, 3, 1, 0, 3);
    EXPECT_EQ(GetPercent(), 0);
}

}  // namespace
