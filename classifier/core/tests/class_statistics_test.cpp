/*
 * Tests the statistics stage, which reads a sample file into a doubly linked list of per-class
 * nodes. Each test writes sample bytes to a temporary file, opens it with SetFile, and then calls
 * MakeClasses (one node per area, of a kind chosen by a letter), MakeUniqueClasses (merging areas
 * of one class value) and the mean, product and standard-deviation passes, in the order Build
 * uses. Compute_Det_Inv on 'X' nodes then gives covariance, determinant and inverse over all bands
 * or a chosen subset. CofactorDeterminant, the Subtract helpers and the rules that mark a class
 * invalid are checked by hand-worked numbers.
 */
#include "classifier/core/ClassStatistics.h"
#include "classifier/core/tests/SampleFixture.h"

#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fixture::AreaOf;
using fixture::SampleFileBytes;
using fixture::SampleScene;
using sky::testing::TempDir;
using sky::testing::writeFile;

class StatisticsTest : public ::testing::Test {
protected:
    // Nodes of kind 'X' with means, products and standard deviations of a file.
    void Build(const std::vector<fixture::Area>& areas, unsigned char kind = 'X', SampleScene scene = {}) {
        writeFile(path, SampleFileBytes(scene, areas));
        ASSERT_TRUE(ctx.SetFile(path));
        // MakeClasses fills both ends of the list through the pointers it is given.
        ctx.MakeClasses(&list.last, &list.first, kind);
        ctx.MakeUniqueClasses(list.first);
        // Only 'X' nodes are StatDataMx with product arrays, so the cast holds only in that
        // branch. 'M' nodes have no standard-deviation array, so that pass is skipped for them.
        if (kind == 'X') ctx.ComputeMean_Products(static_cast<StatDataMx*>(list.first));
        else ctx.ComputeMean(list.first);
        if (kind != 'M') ctx.ComputeStdDev(static_cast<StatDataP*>(list.first));
    }
    // Walks m_next i times from the head. The cast is right only for lists built with kind 'X'.
    StatDataMx* Node(int i) const {
        StatDataM* n = list.first;
        while (i-- > 0) n = n->m_next;
        return static_cast<StatDataMx*>(n);
    }

    TempDir dir;
    std::string path = dir.file("s.sam");
    StatContext ctx;
    ClassList list;
};

TEST_F(StatisticsTest, OneNodePerClassValueWithTheFirstAreasAttributes) {
    auto a = AreaOf(3, "FIRST", {{10, 20}}, 0, 1);
    auto b = AreaOf(5, "FIVE", {{1, 1}, {3, 3}}, 1, 1);
    auto c = AreaOf(3, "SECOND", {{30, 40}, {50, 60}}, 2, 2);
    c.red = 99;
    a.threshold = 7;
    writeFile(path, SampleFileBytes({}, {a, b, c}));
    ASSERT_TRUE(ctx.SetFile(path));
    ctx.MakeClasses(&list.last, &list.first, 'M');
    ASSERT_FALSE(ctx.m_noClasses);
    EXPECT_EQ(ctx.m_bands, 2);
    // One node per area first, linked both ways.
    ASSERT_NE(list.first, nullptr);
    // Before merging, there is one node per area: the tail is the last area (class 3, two pixels)
    // and its m_prev is the class-5 area.
    EXPECT_EQ(list.last->m_value, 3u);
    EXPECT_EQ(list.last->m_prev->m_value, 5u);
    EXPECT_EQ(list.last->m_count, 2u);
    ctx.MakeUniqueClasses(list.first);
    // After merging, the head's m_classCount counts the distinct class values, here 3 and 5.
    EXPECT_EQ(list.first->m_classCount, 2);
    ctx.ComputeMean(list.first);
    ctx.SetFileNull();

    StatDataM* three = list.first;
    StatDataM* five = three->m_next;
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->m_next, nullptr);
    EXPECT_EQ(five->m_prev, three);
    EXPECT_EQ(std::string(three->m_name), "FIRST");
    EXPECT_EQ(three->m_red, a.red);
    EXPECT_EQ(three->m_threshold, 7);
    EXPECT_EQ(three->m_sampleNumber, 1u);
    EXPECT_EQ(three->m_count, 3u);  // both areas of class 3
    // The class-3 mean covers all three pixels: (10+30+50)/3 = 30 and (20+40+60)/3 = 40. Name,
    // colour and threshold come from the first area, not the second area's red of 99.
    EXPECT_EQ(three->m_mean, (std::vector<double>{30, 40}));
    EXPECT_EQ(five->m_count, 2u);
    // (1+3)/2 = 2 in both bands.
    EXPECT_EQ(five->m_mean, (std::vector<double>{2, 2}));
    EXPECT_EQ(three->m_pixelCount, 0.0);
    EXPECT_TRUE(three->m_valid);
}

TEST_F(StatisticsTest, NodeKindsCarryTheirArrays) {
    struct Case {
        unsigned char kind;
        bool p, x;
    };
    // 'M' gives a plain node, 'P' adds standard deviations, 'X' adds bands x bands products as
    // well, and an unknown letter falls back to a plain node.
    for (const Case c : {Case{'M', false, false}, Case{'P', true, false}, Case{'X', true, true}, Case{'?', false, false}}) {
        SCOPED_TRACE(c.kind);
        ClassList l;
        writeFile(path, SampleFileBytes({}, {AreaOf(1, "A", {{1, 2}})}));
        ASSERT_TRUE(ctx.SetFile(path));
        ctx.MakeClasses(&l.last, &l.first, c.kind);
        ASSERT_NE(l.first, nullptr);
        EXPECT_EQ(l.first->m_mean.size(), 2u);
        auto* p = dynamic_cast<StatDataP*>(l.first);
        auto* x = dynamic_cast<StatDataMx*>(l.first);
        EXPECT_EQ(p != nullptr, c.p);
        EXPECT_EQ(x != nullptr, c.x);
        if (p) {
            EXPECT_EQ(p->m_stdDev.size(), 2u);
        }
        if (x) {
            EXPECT_EQ(x->m_products.size(), 4u);
        }
    }
}

TEST_F(StatisticsTest, TwoPixelClassByHand) {
    Build({AreaOf(4, "A", {{10, 20}, {30, 40}})});
    StatDataMx* n = Node(0);
    // Pixels (10,20) and (30,40): the stdDev is sqrt((100+100)/2) = 10. The products are sums:
    // 100+900 = 1000, 200+1200 = 1400 and 400+1600 = 2000.
    EXPECT_EQ(n->m_mean, (std::vector<double>{20, 30}));
    EXPECT_EQ(n->m_stdDev, (std::vector<double>{10, 10}));  // divisor N
    EXPECT_EQ(n->m_products, (std::vector<double>{1000, 1400, 1400, 2000}));
    n->Compute_Det_Inv();
    // Covariance is (product - N * mean_i * mean_j) / (N - 1), for example (1400 - 2*20*30)/1 =
    // 200. The determinant 200*200 - 200*200 = 0 is replaced by 1, so the inverse is the adjugate
    // itself.
    EXPECT_EQ(n->m_covariance, (std::vector<double>{200, 200, 200, 200}));  // divisor N - 1
    EXPECT_EQ(n->m_determinant, 1.0);                                     // 0 becomes 1
    EXPECT_EQ(n->m_inverse, (std::vector<double>{200, -200, -200, 200}));
    // One chosen band: the inverse of the variance.
    const unsigned char second = 1;
    // With only band 1 chosen, the matrix is 1x1: the variance 200, its determinant 200 and its
    // inverse 1/200.
    n->Compute_Det_Inv(1, &second);
    EXPECT_EQ(n->m_covariance, std::vector<double>{200});
    EXPECT_EQ(n->m_determinant, 200.0);
    EXPECT_EQ(n->m_inverse, std::vector<double>{1.0 / 200});
    EXPECT_TRUE(n->m_valid);
}

TEST_F(StatisticsTest, ThreeBandsChosenInTheirOwnOrder) {
    SampleScene three;
    three.bands = 3;
    Build({AreaOf(2, "A", {{1, 2, 4}, {3, 1, 5}, {2, 6, 1}, {6, 3, 2}})}, 'X', three);
    StatDataMx* n = Node(0);
    n->Compute_Det_Inv();
    // Sample covariance of the four pixels (divisor 3), and its determinant.
    const std::vector<double> cov = {14.0 / 3, -1.0 / 3, -1.0, -1.0 / 3, 14.0 / 3, -11.0 / 3, -1.0, -11.0 / 3, 10.0 / 3};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(n->m_covariance[i], cov[i], 1e-12) << i;
    // The determinant must agree with the cofactor expansion of the same matrix.
    EXPECT_NEAR(n->m_determinant, CofactorDeterminant(cov, 3), 1e-9);
    // Covariance times inverse must be the identity to within 1e-12.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += n->m_covariance[i * 3 + k] * n->m_inverse[k * 3 + j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << j;
        }
    // Bands 2, 0 chosen: rows and columns follow the choice.
    const unsigned char chosen[2] = {2, 0};
    // The submatrix is ordered [band 2, band 0]: element 0 is var2 = 10/3, element 1 is cov(2,0) =
    // -1 and element 3 is var0 = 14/3.
    n->Compute_Det_Inv(2, chosen);
    EXPECT_NEAR(n->m_covariance[0], 10.0 / 3, 1e-12);
    EXPECT_NEAR(n->m_covariance[1], -1.0, 1e-12);
    EXPECT_NEAR(n->m_covariance[3], 14.0 / 3, 1e-12);
}

TEST_F(StatisticsTest, DeterminantsByExpansionAndBeyondIt) {
    EXPECT_EQ(CofactorDeterminant({7}, 1), 7.0);
    // Expansion along the first row: 2*(3*2 - 2*1) - 0 + 1*(1*1 - 3*1) = 8 - 2 = 6.
    EXPECT_EQ(CofactorDeterminant({2, 0, 1, 1, 3, 2, 1, 1, 2}, 3), 6.0);
    EXPECT_EQ(CofactorDeterminant({1, 2, 3, 4, 5, 6, 7, 8, 9}, 3), 0.0);
    // Larger than the expansion is worth: a diagonal of 1..13 with one coupling.
    const int n = 13;
    std::vector<double> a(n * n, 0.0);
    for (int i = 0; i < n; ++i) a[i * n + i] = i + 1;
    // Couples bands 0 and 1, so the top-left 2x2 block has determinant 1*2 - 0.25. The loop below
    // multiplies the remaining diagonal 3..13.
    a[1] = a[n] = 0.5;
    double expected = 1;
    for (int i = 2; i < n; ++i) expected *= i + 1;
    expected *= 1 * 2 - 0.25;
    // The tolerance is relative to the result, which is large.
    EXPECT_NEAR(CofactorDeterminant(a, n), expected, expected * 1e-12);
}

TEST_F(StatisticsTest, ManyChosenBandsStillInvert) {
    SampleScene wide;
    wide.bands = 14;
    std::vector<std::vector<std::uint16_t>> pixels;
    for (int p = 0; p < 40; ++p) {
        std::vector<std::uint16_t> v(14);
        // The values come from a fixed formula, so every run gets the same 14-band pixels. The
        // test expects their covariance to invert to within 1e-8.
        for (int b = 0; b < 14; ++b) v[b] = std::uint16_t((p * (b + 3) * 7 + b * b * 11 + p * p) % 97);
        pixels.push_back(v);
    }
    Build({AreaOf(1, "A", pixels)}, 'X', wide);
    StatDataMx* n = Node(0);
    n->Compute_Det_Inv();
    for (int i = 0; i < 14; ++i)
        for (int j = 0; j < 14; ++j) {
            double sum = 0;
            for (int k = 0; k < 14; ++k) sum += n->m_covariance[i * 14 + k] * n->m_inverse[k * 14 + j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-8) << i << "," << j;
        }
}

TEST_F(StatisticsTest, ClassesThatMaximumLikelihoodCannotUse) {
    Build({AreaOf(1, "ZERO", {{0, 0}, {0, 0}}), AreaOf(2, "ONE", {{5, 9}}), AreaOf(3, "FINE", {{1, 2}, {3, 5}})});
    EXPECT_FALSE(Node(0)->m_valid);  // every mean 0
    EXPECT_FALSE(Node(1)->m_valid);  // a single pixel: no covariance
    EXPECT_TRUE(Node(2)->m_valid);
    Node(1)->Compute_Det_Inv();
    for (double v : Node(1)->m_covariance) EXPECT_EQ(v, 0.0);  // no division by N - 1 = 0
    // The determinant of an all-zero covariance is replaced by 1, as in the two-pixel case.
    EXPECT_EQ(Node(1)->m_determinant, 1.0);
    for (double v : Node(1)->m_inverse) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(StatisticsTest, AnAreaWithoutPixelsGivesZerosNotNaN) {
    // An area with no pixels gives count 0 and leaves every mean and deviation at 0.
    Build({AreaOf(1, "EMPTY", {})});
    EXPECT_EQ(Node(0)->m_count, 0u);
    EXPECT_EQ(Node(0)->m_mean, (std::vector<double>{0, 0}));
    EXPECT_EQ(Node(0)->m_stdDev, (std::vector<double>{0, 0}));
}

TEST_F(StatisticsTest, EmptyFilesAndTheCurrentFile) {
    writeFile(path, SampleFileBytes({}, {}));
    ASSERT_TRUE(ctx.SetFile(path));
    ctx.MakeClasses(&list.last, &list.first, 'X');
    // An empty sample file sets m_noClasses and leaves both ends of the list null.
    EXPECT_TRUE(ctx.m_noClasses);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr);
    ctx.SetFileNull();
    // SetFileNull clears the stream held by the context.
    EXPECT_EQ(ctx.m_stream, nullptr);

    // A path that is no sample file is not taken.
    writeFile(path, "not a sample file");
    EXPECT_FALSE(ctx.SetFile(path));
    // A directory path is refused as well as a file of the wrong content.
    EXPECT_FALSE(ctx.SetFile(dir.path().string()));

    // The caller's stream stays open after SetFileNull.
    writeFile(path, SampleFileBytes({}, {AreaOf(1, "A", {{1, 2}})}));
    std::FILE* own = std::fopen(path.c_str(), "rb");
    ASSERT_NE(own, nullptr);
    // The FILE* overload uses the caller's stream. The fseek below succeeds only if SetFileNull
    // left that stream open.
    ctx.SetFile(own);
    ctx.MakeClasses(&list.last, &list.first, 'M');
    ctx.SetFileNull();
    EXPECT_FALSE(ctx.m_noClasses);
    EXPECT_EQ(std::fseek(own, 0, SEEK_SET), 0);
    std::fclose(own);
}

TEST(StatisticsProducts, SubtractAndSubtract2GiveTheMahalanobisDistance) {
    const double inverse[4] = {2, 1, 1, 3};
    const double d[2] = {1, -2};
    double w[2], q = 0;
    // Subtract forms the row vector d'A: 1*2 + (-2)*1 = 0 and 1*1 + (-2)*3 = -5. Subtract2 then
    // takes its dot product with d: 0*1 + (-5)*(-2) = 10.
    StatDataMx::Subtract(w, d, 1, 2, inverse, 2, 2, nullptr);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], -5.0);
    StatDataMx::Subtract2(&q, w, 1, 2, d, 2, 1);
    EXPECT_EQ(q, 10.0);  // d' A d = 2 - 2 - 2 + 12
}

}  // namespace
