/*
 * Unit tests for the decision rules, each a table of pixels with the class value expected. Classes
 * builds a doubly linked chain of StatDataMx nodes from hand-written definitions, and Decide hands
 * that chain and a band list to DecisionRules to classify one pixel. Classes owns the nodes
 * through unique_ptr, so it must outlive any DecisionRules built from first().
 */
#include "classifier/core/ClassifyRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using classifier::ClassifyRule;
using classifier::DecisionRules;

// A hand-made class list: each class with its means, standard deviations, threshold
// and (for maximum likelihood) inverse and determinant over the chosen bands.
struct ClassDef {
    std::uint32_t value;
    std::vector<double> mean;
    std::vector<double> stdDev = {};
    std::uint16_t threshold = 0;
    std::vector<double> inverse = {};
    double determinant = 1.0;
    bool valid = true;
};

class Classes {
public:
    Classes(std::initializer_list<ClassDef> defs) {
        for (const auto& s : defs) {
            auto node = std::make_unique<StatDataMx>();
            node->m_value = s.value;
            node->m_mean = s.mean;
            // An empty stdDev becomes zeros, one per mean entry, so distance and likelihood cases
            // need not spell them out.
            node->m_stdDev = s.stdDev.empty() ? std::vector<double>(s.mean.size(), 0.0) : s.stdDev;
            node->m_threshold = s.threshold;
            node->m_inverse = s.inverse;
            node->m_determinant = s.determinant;
            node->m_valid = s.valid;
            // The links point at heap nodes, not vector slots, so they stay valid when push_back
            // reallocates m_nodes.
            if (!m_nodes.empty()) {
                m_nodes.back()->m_next = node.get();
                node->m_prev = m_nodes.back().get();
            }
            m_nodes.push_back(std::move(node));
        }
    }
    // An empty list yields nullptr as the head of the chain.
    StatDataM* first() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }

private:
    std::vector<std::unique_ptr<StatDataMx>> m_nodes;
};

// The class value a rule gives the pixel, 0 for none.
std::uint32_t Decide(const Classes& c, std::vector<std::uint16_t> bands, ClassifyRule rule,
                     std::vector<std::uint16_t> x) {
    // The band list picks which entries of x and of each class vector the rule reads.
    DecisionRules rules(c.first(), std::move(bands));
    const StatDataM* taken = rules.Decide(rule, x.data());
    // A null result from Decide means no class, reported as 0.
    return taken ? taken->m_value : 0;
}

struct RuleCase {
    const char* name;
    std::vector<std::uint16_t> x;
    std::uint32_t expected;
};

TEST(MinimumDistanceRule, NearestMeanOverTheChosenBands) {
    // Only bands 0 and 1 count. For {6, 0, 77} class 2 gives (4 + 0) / 2 = 2 and class 3 gives (4
    // + 9) / 2 = 6.5, so class 2 is nearest despite band 2.
    const Classes classes{{1, {0, 0, 1000}}, {2, {4, 0, 0}}, {3, {8, 3, 0}}, {4, {2, 0, 500}}};
    const RuleCase cases[] = {
        {"tie of 2 and 4: the earlier", {3, 4, 0}, 2},  // sqrt(17 / 2) each, class 1 sqrt(25 / 2)
        {"nearest", {6, 0, 77}, 2},
        {"on a mean", {8, 3, 1}, 3},
        {"equal distances to 1 and 4", {1, 0, 9}, 1},
        {"third band not chosen", {0, 0, 0}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(Decide(classes, {0, 1}, ClassifyRule::MinimumDistance, c.x), c.expected) << c.name;
}

TEST(MinimumDistanceRule, NothingAt65000OrFarther) {
    const Classes classes{{1, {0}}};
    // With one band and mean 0, the distance is x itself, so 65000 is the first value left
    // unclassified.
    const RuleCase cases[] = {{"just nearer", {64999}, 1}, {"exactly 65000", {65000}, 0}, {"farther", {65535}, 0}};
    for (const auto& c : cases) EXPECT_EQ(Decide(classes, {0}, ClassifyRule::MinimumDistance, c.x), c.expected) << c.name;
}

TEST(ParallelepipedRule, BoxesWithTheirBoundsAndTheLastClassWins) {
    // Class 1: 100 +/- (10 + 5) in band 0, 50 +/- (2 + 5) in band 1. Class 2 overlaps it.
    const Classes classes{{1, {100, 50}, {10, 2}, 5}, {2, {120, 50}, {10, 2}, 0}, {3, {200, 200}, {0, 0}, 0}};
    // Class 2's box is 110..130 by 48..52, so {112, 50} lies in both boxes. Class 3 has zero
    // spread and threshold, so its box is one point.
    const RuleCase cases[] = {
        {"lower bound included", {85, 43}, 1},
        {"upper bound included", {115, 57}, 1},
        {"below the box", {84, 50}, 0},
        {"outside in one band", {100, 58}, 0},
        {"in both boxes: the last one", {112, 50}, 2},
        {"a box of no width", {200, 200}, 3},
        {"next to it", {200, 201}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Decide(classes, {0, 1}, ClassifyRule::Parallelepiped, c.x), c.expected) << c.name;
}

// One-band classes: inverse 1 / variance, determinant the variance.
ClassDef OneBand(std::uint32_t value, double mean, double variance, double sd = 0, std::uint16_t t = 0,
                  bool valid = true) {
    // Standard deviation and threshold default to 0, which only the null-rule envelopes read.
    return {value, {mean}, {sd}, t, {1.0 / variance}, variance, valid};
}

TEST(MaximumLikelihoodRule, LargestDiscriminant) {
    // g = -ln(var)/2 - (x - m)^2 / (2 var)
    const Classes classes({OneBand(1, 100, 100), OneBand(2, 130, 400), OneBand(3, 300, 1, 0, 0, false),
                           OneBand(4, 100, 100)});
    // At 160, class 1 scores -2.30 - 3600 / 200 = -20.3 and class 2 scores -3.00 - 900 / 800 =
    // -4.12, so the wide class wins.
    const RuleCase cases[] = {
        {"close to the narrow class", {105}, 1},
        {"far out: the wide class", {160}, 2},
        {"an invalid class is never taken", {300}, 2},
        {"equal to 1 and 4: the earlier", {100}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decide(classes, {0}, ClassifyRule::MaximumLikelihood, c.x), c.expected) << c.name;
}

TEST(MaximumLikelihoodRule, TwoBandsAndTheDeterminantShortcut) {
    // Correlated class 1 (inverse of [[4, 2], [2, 4]]) against a round class 2 of
    // variance 1 whose determinant 0 counts as 1 (ln term 0).
    const double det = 12;
    const Classes classes({{1, {10, 10}, {}, 0, {4 / det, -2 / det, -2 / det, 4 / det}, det},
                           {2, {14, 6}, {}, 0, {1, 0, 0, 1}, 1.0}});
    // For {13, 13}, class 1 has d = (3, 3), quadratic form 36 / 12 = 3 and g = -1.24 - 1.5 =
    // -2.74. Class 2 has (1 + 49) / 2 = 25 against it.
    const RuleCase cases[] = {{"along the correlation", {13, 13}, 1}, {"across it", {13, 7}, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(Decide(classes, {0, 1}, ClassifyRule::MaximumLikelihood, c.x), c.expected) << c.name;
    // Nothing is taken below -10,000,000.
    const Classes far{OneBand(1, 0, 1e-4)};
    // Here g is about -(60000^2) / 2e-4 = -1.8e13, far below the cut-off.
    EXPECT_EQ(Decide(far, {0}, ClassifyRule::MaximumLikelihood, {60000}), 0u);
}

TEST(MaximumLikelihoodNullRule, EnvelopesAndTheMeanShortcut) {
    // Class 1 is wide and scores higher near class 2's mean; class 2 is narrow.
    const Classes classes{OneBand(1, 100, 4, 50, 10), OneBand(2, 104, 10000, 3, 2), OneBand(3, 500, 1, 0, 0, false)};
    const RuleCase cases[] = {
        {"equal to class 2's mean: class 2 at once", {104}, 2},
        {"inside both: the likelier", {101}, 1},
        {"on the lower edge of class 1's envelope", {40}, 1},
        {"just below it", {39}, 0},
        {"on the upper edge", {160}, 1},
        {"just above it", {161}, 0},
        {"an invalid class's mean", {500}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decide(classes, {0}, ClassifyRule::MaximumLikelihoodNull, c.x), c.expected) << c.name;
    // Without the shortcut (the training preview) the likelier class takes it.
    DecisionRules rules(classes.first(), {0});
    std::uint16_t x = 104;
    // Passing false turns off the mean shortcut. At 104, class 1 scores -0.69 - 16 / 8 = -2.69
    // against class 2's -4.61.
    EXPECT_EQ(rules.MaximumLikelihoodNull(&x, false)->m_value, 1u);
}

TEST(NullPixels, EveryBandCounts) {
    const std::uint16_t zero[3] = {0, 0, 0}, one[3] = {0, 0, 1};
    EXPECT_TRUE(classifier::IsNullPixel(zero, 3));
    EXPECT_FALSE(classifier::IsNullPixel(one, 3));
    // With a count of 2, only the first two bands are checked, so the 1 in the third is ignored.
    EXPECT_TRUE(classifier::IsNullPixel(one, 2));
    // -0.0 compares equal to zero, while even 1e-300 does not.
    const double z[2] = {0.0, -0.0}, nz[2] = {0.0, 1e-300};
    EXPECT_TRUE(classifier::IsZeroVector(z, 2));
    EXPECT_FALSE(classifier::IsZeroVector(nz, 2));
}

}  // namespace
