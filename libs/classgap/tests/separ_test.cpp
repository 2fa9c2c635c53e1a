/*
 * Google Test cases for Separ's pairwise class-separability measures: divergence, transformed
 * divergence, and the Jeffries–Matusita value returned by Bhattacharya. Signatures owns the class
 * means and covariances and builds the pointer arrays that Separ reads. fill writes those pointers
 * straight into Separ's public fields, so a Signatures must outlive every use of the Separ it
 * filled. The tests check hand-computed pairs, the flags and symmetry of the full tables, singular
 * covariances, and refused indices.
 */
#include "libs/classgap/Separ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Class statistics laid out the way the caller hands them over: row pointers
// for the means, and per class a set of covariance row pointers.
struct Signatures {
    using Means = std::vector<std::vector<double>>;
    using Covariances = std::vector<std::vector<std::vector<double>>>;
    // Holds b bands. means[k] has b values, and covariances[k] is a b×b matrix given as rows.
    Signatures(int b, Means m, Covariances c) : bands(b), means(std::move(m)), covariances(std::move(c)) {}

    int bands;
    Means means;
    Covariances covariances;

    // Class values handed to Separ are 1..n in class order.
    std::vector<int32_t> ids;
    std::vector<double*> meanRows;
    std::vector<std::vector<double*>> covRows;
    // covPtrs[k] points at class k's array of row pointers, giving the double*** layout that
    // m_covariances expects.
    std::vector<double**> covPtrs;

    // Row pointers are collected only after every vector has been filled, so no later push_back
    // moves them. Calling fill again rebuilds the arrays and leaves any Separ filled earlier
    // pointing at old storage.
    void fill(Separ& s) {
        const int n = static_cast<int>(means.size());
        ids.clear();
        meanRows.clear();
        covRows.assign(n, {});
        covPtrs.clear();
        for (int k = 0; k < n; ++k) {
            ids.push_back(k + 1);
            meanRows.push_back(means[k].data());
            for (auto& row : covariances[k]) covRows[k].push_back(row.data());
        }
        for (auto& rows : covRows) covPtrs.push_back(rows.data());
        s.m_bands = bands;
        s.m_classes = n;
        s.m_classValues = ids.data();
        s.m_means = meanRows.data();
        s.m_covariances = covPtrs.data();
    }
};

struct PairCase {
    const char* name;
    Signatures sig;
    double divergence;
    // Transformed divergence, 2000 (1 - e^(-D/8)). The jm field is 2 (1 - e^-B).
    double transformed;
    double jm;
};

// Hand-computed: two bands, S1 = I, S2 = [[2, 1], [1, 2]], means (0, 0) and (1, 1).
//   S2^-1 = [[2, -1], [-1, 2]] / 3
//   D  = 1/2 tr[(S1 - S2)(S2^-1 - S1^-1)] + 1/2 tr[(S1^-1 + S2^-1) d d^T] = 2/3 + 4/3 = 2
//   TD = 2000 (1 - e^-0.25)
//   S  = [[1.5, 0.5], [0.5, 1.5]], det S = 2, d^T S^-1 d = 1
//   B  = 1/8 + 1/2 ln(2 / (sqrt 3 * sqrt 1)), JM = 2 (1 - e^-B)
const double kTwoBandB = 1.0 / 8.0 + 0.5 * std::log(2.0 / std::sqrt(3.0));

std::vector<PairCase> pairCases() {
    return {
        {"two bands",
         {2, {{0, 0}, {1, 1}}, {{{1, 0}, {0, 1}}, {{2, 1}, {1, 2}}}},
         2.0,
         2000.0 * (1.0 - std::exp(-0.25)),
         2.0 * (1.0 - std::exp(-kTwoBandB))},
        {"equal signatures",
         {2, {{3, 4}, {3, 4}}, {{{2, 1}, {1, 2}}, {{2, 1}, {1, 2}}}},
         0.0,
         0.0,
         0.0},
        {"one band, means 0 and 2",
         {1, {{0}, {2}}, {{{1}}, {{1}}}},
         4.0,
         2000.0 * (1.0 - std::exp(-0.5)),
         2.0 * (1.0 - std::exp(-0.5))},
        // Natural logarithm: B = 1/2 ln(2.5 / 2).
        {"one band, variances 1 and 4",
         {1, {{0}, {0}}, {{{1}}, {{4}}}},
         0.5 * (-3.0 * (0.25 - 1.0)),  // 1/2 (1 - 4)(1/4 - 1)
         2000.0 * (1.0 - std::exp(-(9.0 / 8.0) / 8.0)),
         2.0 * (1.0 - std::exp(-0.5 * std::log(1.25)))},
    };
}

TEST(SeparMeasures, PairsComputedByHand) {
    for (auto& c : pairCases()) {
        SCOPED_TRACE(c.name);
        Separ s;
        c.sig.fill(s);
        // Divergence must be symmetric, so both orders are checked.
        EXPECT_NEAR(s.Divergence(0, 1), c.divergence, 1e-12);
        EXPECT_NEAR(s.Divergence(1, 0), c.divergence, 1e-12);
        // Bhattacharya returns the Jeffries–Matusita value 2 (1 - e^-B), not B itself.
        EXPECT_NEAR(s.Bhattacharya(0, 1), c.jm, 1e-12);
        // Fills the whole table and sets the done flag before the single entry is read.
        s.TransformedDivergence();
        ASSERT_EQ(s.m_transformedDone, 1);
        EXPECT_NEAR(s.m_transformedDivergence[0][1], c.transformed, 1e-9);
    }
}

TEST(SeparMeasures, JeffriesMatusitaUsesNaturalLogarithm) {
    Separ s;
    Signatures sig{1, {{0}, {0}}, {{{1}}, {{4}}}};
    sig.fill(s);
    // B = 1/2 ln 1.25 = 0.11157, not 1/2 log10 1.25 = 0.04846.
    EXPECT_NEAR(s.Bhattacharya(0, 1), 0.21114, 1e-5);
}

TEST(SeparTables, FlagsDiagonalAndSymmetry) {
    Separ s;
    Signatures sig{2,
                   {{0, 0}, {1, 1}, {4, -2}},
                   {{{1, 0}, {0, 1}}, {{2, 1}, {1, 2}}, {{3, -1}, {-1, 1}}}};
    sig.fill(s);
    // The flags start at 0 and are set to 1 only once the matching table method has run.
    EXPECT_EQ(s.m_divergenceDone, 0);
    EXPECT_EQ(s.m_transformedDone, 0);
    EXPECT_EQ(s.m_bhattacharyaDone, 0);
    s.simpleDivergence();
    s.TransformedDivergence();
    s.BhattacharyaDistance();
    EXPECT_EQ(s.m_divergenceDone, 1);
    EXPECT_EQ(s.m_transformedDone, 1);
    EXPECT_EQ(s.m_bhattacharyaDone, 1);
    // Each table has a zero diagonal and is symmetric within 1e-9.
    for (double** t : {s.m_divergence, s.m_transformedDivergence, s.m_bhattacharya}) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t[i][i], 0.0);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(t[i][j], t[j][i], 1e-9);
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The Jeffries–Matusita value is bounded by 2 and the transformed divergence by 2000.
            EXPECT_LE(s.m_bhattacharya[i][j], 2.0);
            EXPECT_LE(s.m_transformedDivergence[i][j], 2000.0);
        }
    // The caller's inputs are untouched.
    EXPECT_EQ(sig.covariances[1][0][1], 1.0);
    EXPECT_EQ(sig.means[2][1], -2.0);
}

TEST(SeparTables, SecondCallGivesNewTableAndOldOneStaysValid) {
    Separ s;
    Signatures sig{1, {{0}, {2}}, {{{1}}, {{1}}}};
    sig.fill(s);
    s.simpleDivergence();
    double** first = s.m_divergence;
    s.simpleDivergence();
    // A repeated call allocates a new table, and the earlier one can still be read.
    EXPECT_NE(first, s.m_divergence);
    EXPECT_EQ(first[0][1], 4.0);
    EXPECT_EQ(s.m_divergence[0][1], 4.0);

    Separ copy(s);
    // Copying a Separ shares its table and input pointers rather than duplicating them.
    EXPECT_EQ(copy.m_divergence, s.m_divergence);
    EXPECT_EQ(copy.m_means, s.m_means);
    EXPECT_EQ(copy.m_divergenceDone, 1);
}

TEST(SeparDegenerate, SingularCovarianceGivesNumbers) {
    Separ s;
    // Class 0 has a band without variance; class 1 has perfectly correlated bands.
    Signatures sig{2, {{0, 0}, {1, 2}}, {{{1, 0}, {0, 0}}, {{1, 1}, {1, 1}}}};
    sig.fill(s);
    s.simpleDivergence();
    s.TransformedDivergence();
    s.BhattacharyaDistance();
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            EXPECT_TRUE(std::isfinite(s.m_divergence[i][j]));
            EXPECT_TRUE(std::isfinite(s.m_transformedDivergence[i][j]));
            // A singular covariance still produces finite divergences, while every
            // Jeffries–Matusita entry comes out as 0.
            EXPECT_EQ(s.m_bhattacharya[i][j], 0.0);
        }
}

TEST(SeparDegenerate, MissingInputsAndBadIndices) {
    Separ s;
    EXPECT_EQ(s.Divergence(0, 1), 0.0);
    // With no classes filled in, no table is made and the flag stays 0.
    s.simpleDivergence();  // no classes: nothing to fill
    EXPECT_EQ(s.m_divergenceDone, 0);
    Signatures sig{1, {{0}, {2}}, {{{1}}, {{1}}}};
    sig.fill(s);
    // Class indices outside 0..classes-1 give 0.
    EXPECT_EQ(s.Divergence(0, 2), 0.0);
    EXPECT_EQ(s.Bhattacharya(-1, 0), 0.0);
}

}  // namespace
