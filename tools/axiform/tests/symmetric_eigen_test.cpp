// The single-precision symmetric eigen solver: small matrices worked by hand, the
// order of equal eigenvalues, a matrix that never converges, and random symmetric
// matrices up to 12 x 12 against numpy.linalg.eigh.
#include "tools/axiform/SymmetricEigen.h"

#include "platform/testing/Programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <iomanip>
#include <sstream>

namespace {

using Matrix = std::vector<std::vector<double>>;

// Copies the double matrix into the solver as floats, sized by its row count, and solves it. The
// tests below then expect eigenvalues in m_d and the matching vectors in the columns of m_a.
CSymmetricEigen Solved(const Matrix& m) {
    CSymmetricEigen eigen(int(m.size()));
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < m.size(); ++j) eigen.m_a[i][j] = float(m[i][j]);
    eigen.Solve();
    return eigen;
}

// Column c of the solver's vectors against an expected direction, up to sign.
void ExpectColumn(const CSymmetricEigen& e, int c, std::vector<double> expected, const std::string& name) {
    // The expected direction need not have unit length. For {1, 1} the norm is √2, so a solver
    // column (0.7071, 0.7071) gives a dot of 1. Taking fabs accepts either sign.
    double norm = 0;
    for (double v : expected) norm += v * v;
    norm = std::sqrt(norm);
    double dot = 0;
    for (int j = 0; j < e.m_n; ++j) dot += e.m_a[j][c] * expected[j] / norm;
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-5) << name << ", column " << c;
}

// Expected eigenvalues are listed in descending order, and each vector is given for the column of
// the same index. The three-by-three case lists neither, so only the A v = d v check below applies
// to it.
TEST(SymmetricEigen, HandWorkedMatrices) {
    const struct {
        const char* name;
        Matrix matrix;
        std::vector<double> values;
        std::vector<std::vector<double>> vectors;
    } cases[] = {
        {"diagonal 1 3 2", {{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {3, 2, 1}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {"2 on the diagonal, 1 off it", {{2, 1}, {1, 2}}, {3, 1}, {{1, 1}, {1, -1}}},
        {"all entries below 1", {{0.02, 0.01}, {0.01, 0.02}}, {0.03, 0.01}, {{1, 1}, {1, -1}}},
        {"one by one", {{4.5}}, {4.5}, {{1}}},
        {"three by three", {{4, 1, 2}, {1, 3, 0}, {2, 0, 5}}, {}, {}},
    };
    for (const auto& c : cases) {
        const CSymmetricEigen e = Solved(c.matrix);
        // The tolerance grows with the eigenvalue. For the value 3 it is 1e-6 × 4 = 4e-6.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_NEAR(e.m_d[i], c.values[i], 1e-6 * (1 + c.values[i])) << c.name << " eigenvalue " << i;
        for (std::size_t i = 0; i < c.vectors.size(); ++i) ExpectColumn(e, int(i), c.vectors[i], c.name);
        // Every column solves A v = d v.
        const std::size_t n = c.matrix.size();
        // This check runs for every column, including those with no expected vector, with an
        // absolute tolerance of 1e-5.
        for (std::size_t col = 0; col < n; ++col)
            for (std::size_t i = 0; i < n; ++i) {
                double av = 0;
                for (std::size_t j = 0; j < n; ++j) av += c.matrix[i][j] * e.m_a[j][col];
                EXPECT_NEAR(av, e.m_d[col] * e.m_a[i][col], 1e-5) << c.name << " column " << col;
            }
    }
}

// Eigenvalues come out descending, and equal ones keep their input order. Each column moves with
// its eigenvalue: the column (1, 4, 7) of the value 1 goes last.
TEST(SymmetricEigen, EqualEigenvaluesKeepTheirOrder) {
    std::vector<float> d = {1, 2, 2};
    CSymmetricEigen::Matrix v = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    CSymmetricEigen::SortEigen(3, d, v);
    EXPECT_EQ(d, (std::vector<float>{2, 2, 1}));
    EXPECT_EQ(v, (CSymmetricEigen::Matrix{{2, 3, 1}, {5, 6, 4}, {8, 9, 7}}));
}

// A NaN on the diagonal and off it must make TridiagonalQL return false. A finite two-by-two
// tridiagonal must return true.
TEST(SymmetricEigen, ANonConvergingMatrixStopsAndSaysSo) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> d = {1, nan, 2};
    std::vector<float> e = {nan, 1, 0};
    CSymmetricEigen::Matrix z = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_FALSE(CSymmetricEigen::TridiagonalQL(3, d, e, z));
    std::vector<float> fine = {1, 2}, off = {0.5f, 0};
    CSymmetricEigen::Matrix z2 = {{1, 0}, {0, 1}};
    EXPECT_TRUE(CSymmetricEigen::TridiagonalQL(2, fine, off, z2));
}

// Symmetric matrices of every order up to 12, entries of mixed magnitude, as numpy
// text; and numpy's eigh of each: eigenvalues descending, then the vectors' columns.
const char* kNumpyEigh = R"(
import sys
import numpy as np
blocks = sys.stdin.read().strip().split('\n\n')
for block in blocks:
    a = np.array([[float(x) for x in line.split()] for line in block.split('\n')])
    w, v = np.linalg.eigh(a)
    order = np.argsort(-w, kind='stable')
    print(' '.join('%.9g' % x for x in w[order]))
    for row in v[:, order]:
        print(' '.join('%.9g' % x for x in row))
    print()
)";

TEST(SymmetricEigen, RandomSymmetricMatricesAgreeWithNumpy) {
    // Without python3 and numpy there is nothing to compare against, so the test is skipped rather
    // than failed.
    if (!fixture::RunProgram("/usr/bin/python3", {"-c", "import numpy"})) GTEST_SKIP() << "python3-numpy is missing";
    // A fixed seed makes the matrices, and so any failure, reproducible.
    std::uint32_t seed = 2024;
    // A 32-bit linear congruential step. The top 24 bits over 2^24 give a value in [0, 1).
    auto next = [&seed] { return double((seed = seed * 1664525u + 1013904223u) >> 8) / double(1 << 24); };
    std::vector<Matrix> matrices;
    std::ostringstream text;
    for (int n = 1; n <= 12; ++n)
        for (int repeat = 0; repeat < 2; ++repeat) {
            // Each order gets one matrix with entries within ±0.5 and one within ±1000, so 24
            // matrices in all.
            const double scale = repeat ? 1000.0 : 0.5;
            Matrix m(n, std::vector<double>(n));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= i; ++j) m[i][j] = m[j][i] = float((next() * 2 - 1) * scale);
            matrices.push_back(m);
            for (const auto& row : m) {
                for (double v : row) text << std::setprecision(9) << v << ' ';
                text << '\n';
            }
            text << '\n';
        }
    // The script reads matrices separated by blank lines. It answers each with a line of
    // eigenvalues, then n rows of vectors, in the same order.
    const auto out = fixture::RunProgram("/usr/bin/python3", {"-c", kNumpyEigh}, text.str());
    ASSERT_TRUE(out);
    std::istringstream numpy(*out);
    for (const Matrix& m : matrices) {
        const std::size_t n = m.size();
        std::vector<double> w(n);
        Matrix v(n, std::vector<double>(n));
        for (double& x : w) numpy >> x;
        for (auto& row : v)
            for (double& x : row) numpy >> x;
        double norm = 0;
        // The largest eigenvalue magnitude scales every tolerance below.
        for (double x : w) norm = std::max(norm, std::fabs(x));
        const CSymmetricEigen e = Solved(m);
        for (std::size_t c = 0; c < n; ++c) {
            EXPECT_NEAR(e.m_d[c], w[c], 2e-5 * norm) << n << " x " << n << ", eigenvalue " << c;
            // Vectors are defined up to sign, and only where the eigenvalue stands apart.
            const double gap = std::min(c > 0 ? w[c - 1] - w[c] : norm, c + 1 < n ? w[c] - w[c + 1] : norm);
            if (gap < 1e-2 * norm) continue;
            double dot = 0;
            for (std::size_t j = 0; j < n; ++j) dot += e.m_a[j][c] * v[j][c];
            // A vector's error grows as its gap shrinks. With gap = 0.1 × norm the tolerance is
            // 1e-3.
            EXPECT_NEAR(std::fabs(dot), 1.0, 1e-4 * norm / gap) << n << " x " << n << ", vector " << c;
        }
    }
}

}  // namespace
