// The accuracy assessment: hand-computed confusion matrices for each kind, the
// grid's texts, and kappa.
#include "tools/dadovided/Assessment.h"
#include "tools/dadovided/tests/DadovidedFixture.h"

#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <map>

using dadovided::Kind;
using Cells = std::map<std::pair<int, int>, std::uint32_t>;

namespace {

// Every nonzero cell is collected, row 0 included, so each case compares the whole matrix.
Cells NonZero(const dadovided::Assessment& a) {
    Cells cells;
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
            if (a.At(r, c)) cells[{r, c}] = a.At(r, c);
    return cells;
}

}  // namespace

TEST(DadovidedAssessment, HandComputedMatricesOfEachKind) {
    sky::testing::TempDir dir;
    // ScriptedUi collects the message texts, which the checks below read.
    sky::testing::ScriptedUi ui;
    const struct {
        const char* what;
        Kind kind;
        std::uint16_t thresholdA, thresholdB;
        Cells cells;
    } cases[] = {
        // 17 is at integer distance 5 from both means: the lower class value takes it.
        {"minimum distance", Kind::MinimumDistance, 0, 0, {{{1, 1}, 3}, {{2, 1}, 1}, {{2, 2}, 3}}},
        // Boxes [9.37, 14.63] and [13.43, 31.07] overlap at 14: the higher value wins.
        {"overlapping boxes", Kind::Parallelepiped, 1, 4, {{{1, 1}, 2}, {{1, 2}, 1}, {{2, 2}, 4}}},
        // Boxes [10.37, 13.63] and [17.44, 27.07]: 10, 14, 17 and 30 in none.
        {"boxes with gaps", Kind::Parallelepiped, 0, 0, {{{1, 1}, 1}, {{0, 1}, 2}, {{2, 2}, 2}, {{0, 2}, 2}}},
        {"likelihood", Kind::MaximumLikelihood, 0, 0, {{{1, 1}, 3}, {{2, 2}, 4}}},
        {"likelihood with NULL", Kind::MaximumLikelihoodNull, 0, 0,
         {{{1, 1}, 1}, {{0, 1}, 2}, {{2, 2}, 2}, {{0, 2}, 2}}},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("hand.sam");
        // The same file is rewritten for each case with that case's thresholds.
        sky::testing::writeFile(path, dadovidedtest::HandFile(c.thresholdA, c.thresholdB));
        const auto a = dadovided::Assess(path, c.kind, {0});
        ASSERT_TRUE(a) << c.what;
        EXPECT_EQ(NonZero(*a), c.cells) << c.what;
        EXPECT_EQ(a->points[1], 3u);
        EXPECT_EQ(a->points[2], 4u);
        // A has 3 samples and B has 4; C has none, so only 7 are counted.
        EXPECT_EQ(a->total, 7.0);
        ASSERT_EQ(a->classes.size(), 3u);
        EXPECT_EQ(a->classes[0].name, "A");
        EXPECT_EQ(a->classes[1].value, 2u);
        EXPECT_EQ(a->classes[1].colour, 20u | (40u << 8) | (60u << 16));
    }
    // Class C has no samples: maximum likelihood, both times, says it leaves it out.
    const std::string leftOut = "Class C (value 3) is left out: it has 0 samples, too few for a covariance matrix";
    // One message per likelihood run; the other kinds add none.
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{leftOut, leftOut}));
}

TEST(DadovidedAssessment, GridTextsAndAccuracies) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    sky::testing::writeFile(dir.file("hand.sam"), dadovidedtest::HandFile(0, 0));
    const struct {
        Kind kind;
        // Column 0 holds the name and column n + 6 is the colour cell, so both are compared apart
        // from these.
        std::vector<std::string> rowA, rowB, rowC;  // columns 1..n+5
    } cases[] = {
        {Kind::MinimumDistance,
         {"3", "0", "0", "", "3", "100.00 %", "75.00%", "75.00%"},
         {"1", "3", "0", "", "4", "75.00 %", "100.00%", "75.00%"},
         {"0", "0", "0", "", "0", "0.00 %", "0.00 %", "0.00 %"}},
        {Kind::Parallelepiped,
         {"1", "0", "0", "2", "3", "33.33 %", "100.00%", "33.33%"},
         {"0", "2", "0", "2", "4", "50.00 %", "100.00%", "50.00%"},
         {"0", "0", "0", "0", "0", "0.00 %", "0.00 %", "0.00 %"}},
    };
    for (const auto& c : cases) {
        const auto a = dadovided::Assess(dir.file("hand.sam"), c.kind, {0});
        ASSERT_TRUE(a);
        const auto g = dadovided::BuildGrid(*a, c.kind);
        ASSERT_EQ(g.rows, 5);
        ASSERT_EQ(g.cols, 10);
        // The corner cell and the colour column have no heading.
        EXPECT_EQ(g.cells[0], (std::vector<std::string>{"", "A", "B", "C", "NULL", "POINTS", "CLASS ACCURACY",
                                                         "USER ACCURACY", "OVERALL ACCURACY", ""}));
        const std::vector<std::string>* rows[] = {&c.rowA, &c.rowB, &c.rowC};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(g.cells[r + 1][0], a->classes[r].name);
            // Row C has no samples at all, so every accuracy takes the blank zero form.
            EXPECT_EQ(std::vector<std::string>(g.cells[r + 1].begin() + 1, g.cells[r + 1].end() - 1), *rows[r]);
            EXPECT_EQ(g.cells[r + 1][9], "");
        }
        // The last row, n + 1, is left empty.
        EXPECT_EQ(g.cells[4], std::vector<std::string>(10));
        EXPECT_EQ(g.colours.size(), 3u);
    }
}

// B has no own samples but was given 4. Class accuracy (rowTotal 0) and user accuracy (diag 0)
// show "0.00 %". Overall has all = 4, so it shows the unblanked "0.00%".
TEST(DadovidedAssessment, ClassWithoutOwnSamplesButAssignedOnesShowsTheBlankTwice) {
    dadovided::Assessment a;
    a.classes = {{1, "A", 0}, {2, "B", 0}};
    a.At(1, 2) = 4;
    a.points[1] = 4;
    a.total = 4;
    const auto g = dadovided::BuildGrid(a, Kind::MinimumDistance);
    EXPECT_EQ(g.cells[2][5], "0.00 %");
    EXPECT_EQ(g.cells[2][6], "0.00 %");
    EXPECT_EQ(g.cells[2][7], "0.00%");
}

TEST(DadovidedKappa, FromHandMadeMatricesAndTheUndefinedCases) {
    const struct {
        const char* what;
        Cells cells;
        double total;
        const char* text;
    } cases[] = {
        // p_o = 6/7, p_e = (3 x 4 + 4 x 3) / 49: (18/49) / (25/49).
        {"minimum distance case", {{{1, 1}, 3}, {{2, 1}, 1}, {{2, 2}, 3}}, 7, "Kappa Coefficient = 0.720000"},
        {"perfect, two classes", {{{1, 1}, 3}, {{2, 2}, 4}}, 7, "Kappa Coefficient = 1.000000"},
        {"no samples", {}, 0, "Kappa Coefficient = undefined"},
        {"one class, all agree: p_e = 1", {{{1, 1}, 5}}, 5, "Kappa Coefficient = undefined"},
        {"samples none of which was counted", {}, 5, "Kappa Coefficient = 0.000000"},
        {"worse than chance", {{{1, 2}, 2}, {{2, 1}, 2}}, 4, "Kappa Coefficient = -1.000000"},
    };
    for (const auto& c : cases) {
        dadovided::Assessment a;
        a.classes = {{1, "A", 0}, {2, "B", 0}};
        for (const auto& [cell, n] : c.cells) a.At(cell.first, cell.second) = n;
        a.total = c.total;
        // BuildGrid supplies expectedSum, while the total comes from the case and not from the
        // matrix.
        const auto g = dadovided::BuildGrid(a, Kind::MinimumDistance);
        EXPECT_EQ(dadovided::KappaText(a, g.expectedSum), c.text) << c.what;
    }
}

// Case one: low is 65535 away and high is 0 away, so the sample goes to 9.
TEST(DadovidedRules, MinimumDistanceAssignsEverySampleAndTiesGoLow) {
    StatDataM low, high;
    low.m_value = 4;
    high.m_value = 9;
    low.m_mean = {0.0, 0.0};
    high.m_mean = {65535.0, 65535.0};
    const std::vector<const StatDataM*> classes = {&low, &high};
    const struct {
        std::uint16_t x[2];
        std::vector<std::uint8_t> bands;
        std::uint32_t expected;
    } cases[] = {
        {{65535, 65535}, {0, 1}, 9},  // distances far beyond 5000 still assign
        {{10000, 60000}, {0, 1}, 9},
        {{32767, 32768}, {0}, 4},     // 32767 from both: the lower value
        {{32768, 0}, {1, 0}, 4},
        {{40000, 0}, {0}, 9},
    };
    // The order of the chosen bands does not change the mean of the squares.
    for (const auto& c : cases) EXPECT_EQ(dadovided::MinimumDistance(classes, c.x, c.bands), c.expected);
}

TEST(DadovidedAssessment, BandsBeyondTheFileAreRefused) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    sky::testing::writeFile(dir.file("hand.sam"), dadovidedtest::HandFile(0, 0));
    // Band 1 is past a one-band file, so the run is refused before any statistics.
    EXPECT_FALSE(dadovided::Assess(dir.file("hand.sam"), Kind::MaximumLikelihood, {0, 1}));
    EXPECT_EQ(ui.lastText(), "The sample file has only 1 bands");
}

// A class of one sample has no covariance: maximum likelihood would score every sample
// against a stand-in matrix, and the one-sample class would take A's samples near it.
// It is left out, and the user is told which classes and why.
TEST(DadovidedAssessment, LikelihoodLeavesOutClassesItCannotScoreAndSaysSo) {
    sky::testing::TempDir dir;
    fixture::SampleScene scene;
    scene.bands = 1;
    auto a = fixture::AreaOf(1, "A", {{10}, {12}, {14}});
    auto b = fixture::AreaOf(2, "B", {{17}, {20}, {22}, {30}}, 1);
    // ONE has a single sample, and FLAT has two equal ones, so its variance is zero.
    auto one = fixture::AreaOf(5, "ONE", {{13}}, 2);
    auto flat = fixture::AreaOf(6, "FLAT", {{40}, {40}}, 3);
    sky::testing::writeFile(dir.file("odd.sam"), fixture::SampleFileBytes(scene, {a, b, one, flat}));
    for (Kind kind : {Kind::MaximumLikelihood, Kind::MaximumLikelihoodNull}) {
        sky::testing::ScriptedUi ui;
        const auto result = dadovided::Assess(dir.file("odd.sam"), kind, {0});
        ASSERT_TRUE(result);
        EXPECT_EQ(ui.texts(), std::vector<std::string>{
                                  "Class ONE (value 5) is left out: it has 1 sample, too few for a covariance matrix\n"
                                  "Class FLAT (value 6) is left out: its covariance matrix is singular (2 samples)"});
        // The left-out classes take no samples in any row.
        for (std::uint32_t r : {1u, 2u, 5u, 6u}) {
            EXPECT_EQ(result->At(r, 5), 0u) << "reference " << r;
            EXPECT_EQ(result->At(r, 6), 0u) << "reference " << r;
        }
        // With NULL, A's box is 12 ± 1.633, so only 12 of 10, 12 and 14 stays in class A.
        EXPECT_EQ(result->At(1, 1), kind == Kind::MaximumLikelihood ? 3u : 1u);
    }
    // The other rules have no covariance to invert and say nothing.
    sky::testing::ScriptedUi quiet;
    // Minimum distance has no covariance to invert and shows no message.
    ASSERT_TRUE(dadovided::Assess(dir.file("odd.sam"), Kind::MinimumDistance, {0}));
    EXPECT_TRUE(quiet.messages.empty());
}
