// Kappa of a minimum-distance matrix against NumPy's.
#include "tools/dadovided/Assessment.h"

#include "platform/testing/Programs.h"
#include "classifier/core/tests/SampleFixture.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Reads the matrix from stdin and computes kappa as (po - pe) / (1 - pe). Here po is trace/n and
// pe is the sum of row sums × column sums over n². For [[3,1],[0,1]]: n=5, po=0.8,
// pe=(4·3+1·2)/25=0.56, so kappa=0.24/0.44=0.545455.
constexpr char kScript[] = R"(
import sys, numpy as np
m = np.array([[float(t) for t in line.split()] for line in sys.stdin if line.strip()])
n = m.sum()
po = np.trace(m) / n
pe = (m.sum(axis=1) * m.sum(axis=0)).sum() / (n * n)
print('Kappa Coefficient = %f' % ((po - pe) / (1 - pe)))
)";

}  // namespace

TEST(DadovidedNumpy, KappaOfAMinimumDistanceMatrix) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 2;
    std::uint32_t seed = 99;
    // A linear congruential generator with a fixed seed, so every run builds the same pixels. The
    // shift by 8 drops the weakest low bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<fixture::Area> areas;
    const std::uint16_t centres[] = {60, 90, 120, 200};
    // Four classes with values 1, 4, 7 and 10, each with 40 pixels. Band 1 lies within ±30 of the
    // centre and band 2 within ±20 of half the centre, so neighbouring classes overlap.
    for (std::uint16_t k = 0; k < 4; ++k) {
        std::vector<std::vector<std::uint16_t>> pixels;
        for (int p = 0; p < 40; ++p)
            pixels.push_back({std::uint16_t(centres[k] + next() % 61 - 30), std::uint16_t(centres[k] / 2 + next() % 41 - 20)});
        areas.push_back(fixture::AreaOf(std::uint16_t(k * 3 + 1), "K", pixels, k));
    }
    sky::testing::writeFile(dir.file("k.sam"), fixture::SampleFileBytes(scene, areas));
    const auto a = dadovided::Assess(dir.file("k.sam"), dadovided::Kind::MinimumDistance, {1, 0});
    ASSERT_TRUE(a);
    std::ostringstream matrix;
    std::uint32_t offDiagonal = 0;
    // Rows and columns follow the same order of a->classes, so the trace sums exactly the matching
    // pairs.
    for (const auto& r : a->classes) {
        for (const auto& c : a->classes) {
            matrix << a->At(r.value, c.value) << ' ';
            if (r.value != c.value) offDiagonal += a->At(r.value, c.value);
        }
        matrix << '\n';
    }
    EXPECT_GT(offDiagonal, 0u);  // the classes overlap: a matrix worth checking
    const auto out = fixture::RunProgram("/usr/bin/python3", {"-c", kScript}, matrix.str());
    // Skips only when numpy itself cannot be imported. A failing script with numpy present is
    // still a failure.
    if (!out && !fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    ASSERT_TRUE(out);
    const auto grid = dadovided::BuildGrid(*a, dadovided::Kind::MinimumDistance);
    // print ends its line with "\n", hence the appended newline.
    EXPECT_EQ(dadovided::KappaText(*a, grid.expectedSum) + "\n", *out);
}
