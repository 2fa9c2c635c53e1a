// The class statistics against NumPy on a generated sample file of 16-bit values:
// means, standard deviations (÷N) and covariances (÷N-1).
#include "tools/razaradurova/SignatureStatistics.h"

#include "platform/testing/Programs.h"
#include "classifier/core/tests/SampleFixture.h"
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// The script groups stdin lines by their first number and prints one line per class, in sorted
// value order. Each line holds the means, then np.std (÷N), then the ÷N-1 covariance flattened row
// by row, the same order the test compares.
constexpr char kScript[] = R"(
import sys, numpy as np
classes = {}
for line in sys.stdin:
    v = [int(t) for t in line.split()]
    classes.setdefault(v[0], []).append(v[1:])
for value in sorted(classes):
    x = np.array(classes[value], dtype=float)
    print(' '.join('%.10g' % t for t in list(x.mean(axis=0)) + list(x.std(axis=0)) + list(np.cov(x.T, ddof=1).ravel())))
)";

}  // namespace

TEST(RazaradurovaNumpy, MeansDeviationsAndCovariances) {
    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    fixture::SampleScene scene;
    scene.bands = 3;
    std::uint32_t seed = 7;
    // A fixed-seed linear congruential generator makes the data repeatable; the shift drops the
    // weakest low bits.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    std::vector<fixture::Area> areas;
    std::ostringstream lines;
    // Class 9 spans two records, so the two must end up as one class, giving three in all.
    const std::uint16_t values[] = {9, 2, 9, 140};  // class 9 over two records
    for (std::size_t a = 0; a < 4; ++a) {
        std::vector<std::vector<std::uint16_t>> pixels;
        for (int p = 0; p < 25; ++p) {
            std::vector<std::uint16_t> v;
            // Each value is the class value × 300, plus noise below 800 + 900b, plus a trend of
            // b·(p%7)·40. For class 140, band 2, that tops out near 42000 + 2599 + 480, well
            // within 16 bits.
            for (int b = 0; b < 3; ++b) v.push_back(std::uint16_t(values[a] * 300 + next() % (800 + 900 * b) + b * (p % 7) * 40));
            lines << values[a] << ' ' << v[0] << ' ' << v[1] << ' ' << v[2] << '\n';
            pixels.push_back(v);
        }
        areas.push_back(fixture::AreaOf(values[a], "C", pixels, std::uint32_t(a), std::uint16_t(a + 1)));
    }
    sky::testing::writeFile(dir.file("n.sam"), fixture::SampleFileBytes(scene, areas));
    const auto out = fixture::RunProgram("/usr/bin/python3", {"-c", kScript}, lines.str());
    // The test is skipped only when the script failed and numpy itself cannot be imported; any
    // other script failure fails the assertion below.
    if (!out && !fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    ASSERT_TRUE(out);

    CClassStatistics stats;
    stats.m_reader.m_path = dir.file("n.sam");
    ASSERT_TRUE(stats.m_reader.OpenForRead());
    // Compute should give classes 2, 9 and 140 in ascending order, matching the script's sorted
    // output.
    ASSERT_TRUE(stats.Compute());
    ASSERT_EQ(stats.m_classes.size(), 3u);
    std::istringstream in(*out);
    for (const StatDataMx* c : stats.m_classes) {
        std::vector<double> mine(c->m_mean.begin(), c->m_mean.end());
        mine.insert(mine.end(), c->m_stdDev.begin(), c->m_stdDev.end());
        mine.insert(mine.end(), c->m_covariance.begin(), c->m_covariance.end());
        for (double m : mine) {
            double theirs = 0;
            ASSERT_TRUE(in >> theirs);
            // The tolerance is relative (1e-6), with an absolute floor of 1e-6 for values below 1.
            EXPECT_NEAR(m, theirs, 1e-6 * std::max(1.0, std::fabs(theirs))) << "class " << c->m_value;
        }
    }
}
