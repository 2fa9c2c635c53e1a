/*
 * Computes pairwise separability figures between class signatures read from the caller's mean and
 * covariance arrays. Divergence and Bhattacharya copy two classes' covariances and their mean
 * difference into TMatrix objects, and they return 0 when inputs are missing or the figure is not
 * finite. Each of the three table methods fills a fresh classes x classes table from newTable,
 * then publishes its row pointers and sets the matching done flag. The tables live in a pool
 * shared by copies of the object, so earlier tables stay valid when a method runs again.
 */
#include "libs/classgap/Separ.h"

#include "libs/classgap/Matrix.h"

#include <cmath>

// One n x n table: the row pointers handed to the caller and the cells behind them.
struct Separ::Table {
    std::vector<double> cells;
    std::vector<double*> rows;
};

namespace {

// Copies a bands x bands covariance from the caller-owned rows into a matrix.
TMatrix covarianceOf(double** cov, int bands) {
    TMatrix m(bands, bands);
    for (int r = 0; r < bands; ++r)
        for (int c = 0; c < bands; ++c) m.Val(r, c) = cov[r][c];
    return m;
}

// mi - mj as a bands x 1 column.
TMatrix meanDifference(const double* mi, const double* mj, int bands) {
    TMatrix d(bands, 1);
    for (int r = 0; r < bands; ++r) d.Val(r, 0) = mi[r] - mj[r];
    return d;
}

// A measure that cannot be formed gives 0, the value the caller already treats
// as "no separation figure" (it leaves zero cells out of its minimum).
double finiteOrZero(long double value) {
    const double v = static_cast<double>(value);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

Separ::Separ() : m_tables(std::make_shared<TablePool>()) {}

Separ::Separ(const Separ& other) = default;

Separ& Separ::operator=(const Separ& other) = default;

Separ::~Separ() = default;

// Both classes need a mean row and a full set of covariance rows, and both indices must lie below
// m_classes.
bool Separ::inputsUsable(int i, int j) const {
    if (m_bands <= 0 || !m_means || !m_covariances) return false;
    if (i < 0 || j < 0 || i >= m_classes || j >= m_classes) return false;
    for (int k : {i, j}) {
        if (!m_means[k] || !m_covariances[k]) return false;
        for (int r = 0; r < m_bands; ++r)
            if (!m_covariances[k][r]) return false;
    }
    return true;
}

double Separ::Divergence(int i, int j) {
    if (!inputsUsable(i, j)) return 0.0;
    TMatrix si = covarianceOf(m_covariances[i], m_bands);
    TMatrix sj = covarianceOf(m_covariances[j], m_bands);
    // A covariance that cannot be inverted stands in for its own inverse.
    TMatrix siInv(si), sjInv(sj);
    siInv.Invert();
    sjInv.Invert();
    TMatrix delta = meanDifference(m_means[i], m_means[j], m_bands);
    TMatrix deltaT(delta);
    deltaT.Transpose();

    // Forms 0.5 tr[(Si - Sj)(Sj^-1 - Si^-1)] + 0.5 tr[(Si^-1 + Sj^-1) d d^T] with d = mi - mj; for
    // i == j both terms vanish and the result is 0.
    TMatrix covDiff = si - sj;
    TMatrix invDiff = sjInv - siInv;
    TMatrix invSum = siInv + sjInv;
    TMatrix outer = delta * deltaT;
    TMatrix first = covDiff * invDiff;
    TMatrix second = invSum * outer;
    return finiteOrZero(0.5L * first.Trace() + 0.5L * second.Trace());
}

// Bhattacharyya distance B with the natural logarithm, then 2 (1 - e^-B).
double Separ::Bhattacharya(int i, int j) {
    if (!inputsUsable(i, j) || i == j) return 0.0;
    TMatrix si = covarianceOf(m_covariances[i], m_bands);
    TMatrix sj = covarianceOf(m_covariances[j], m_bands);
    TMatrix sum = si + sj;
    TMatrix s = sum * 0.5;
    const double detS = s.Determinant();
    const double detSi = si.Determinant();
    const double detSj = sj.Determinant();
    // The logarithm below needs all three determinants positive; otherwise no figure is formed.
    if (!(detS > 0.0 && detSi > 0.0 && detSj > 0.0)) return 0.0;
    s.Invert();
    TMatrix delta = meanDifference(m_means[i], m_means[j], m_bands);
    TMatrix deltaT(delta);
    deltaT.Transpose();
    TMatrix left = deltaT * s;
    TMatrix q = left * delta;
    // B = d^T S^-1 d / 8 + 0.5 ln(det S / sqrt(det Si det Sj)), with S the mean of the two
    // covariances; B = ln 2 gives 2 (1 - 0.5) = 1.
    const long double ratio =
        static_cast<long double>(detS) / (std::sqrt(static_cast<long double>(detSj)) *
                                          std::sqrt(static_cast<long double>(detSi)));
    const long double b = q.Val(0, 0) / 8.0L + 0.5L * std::log(ratio);
    return finiteOrZero(2.0L * (1.0L - std::exp(-b)));
}

// Returns null when there are no classes. The rows point into the cells of a heap-held Table that
// the pool keeps and never resizes, so the pointers stay valid.
double** Separ::newTable() {
    if (m_classes <= 0) return nullptr;
    // Creates a new pool if this object holds none.
    if (!m_tables) m_tables = std::make_shared<TablePool>();
    auto table = std::make_unique<Table>();
    const size_t n = static_cast<size_t>(m_classes);
    table->cells.assign(n * n, 0.0);
    table->rows.resize(n);
    for (size_t r = 0; r < n; ++r) table->rows[r] = table->cells.data() + r * n;
    double** rows = table->rows.data();
    m_tables->push_back(std::move(table));
    return rows;
}

void Separ::simpleDivergence() {
    double** table = newTable();
    if (!table) return;
    for (int i = 0; i < m_classes; ++i)
        for (int j = 0; j < m_classes; ++j) table[i][j] = Divergence(i, j);
    m_divergence = table;
    // The flag is set only after every cell is filled; with no classes, neither the table pointer
    // nor the flag changes.
    m_divergenceDone = 1;
}

void Separ::TransformedDivergence() {
    double** table = newTable();
    if (!table) return;
    for (int i = 0; i < m_classes; ++i)
        for (int j = 0; j < m_classes; ++j) {
            const long double d = Divergence(i, j);
            // Maps each divergence onto 0 to 2000 as 2000 (1 - e^(-D/8)), so D = 8 ln 2, about
            // 5.55, gives 1000.
            table[i][j] = finiteOrZero(2000.0L * (1.0L - std::exp(-d / 8.0L)));
        }
    m_transformedDivergence = table;
    m_transformedDone = 1;
}

void Separ::BhattacharyaDistance() {
    double** table = newTable();
    if (!table) return;
    for (int i = 0; i < m_classes; ++i)
        for (int j = 0; j < m_classes; ++j) table[i][j] = Bhattacharya(i, j);
    m_bhattacharya = table;
    m_bhattacharyaDone = 1;
}
