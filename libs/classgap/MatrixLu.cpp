// LU decomposition (Crout, implicit row scaling, partial pivoting) and what is
// built on it: back substitution, inverse and determinant.

#include "libs/classgap/Matrix.h"

#include <cmath>
#include <vector>

namespace {

// A pivot smaller in magnitude than this is replaced by this value so that the decomposition can
// go on; decompose counts each replacement.
constexpr double kTinyPivot = 1e-16;

}  // namespace

// Crout decomposition done in place on a. Below the diagonal it leaves L, whose unit diagonal is
// implied, and on and above the diagonal it leaves U, for the rows permuted as perm records. It
// fails without changing a when perm is null, a is not square or any row is all zero.
bool TMatrix::decompose(TMatrix& a, int* perm, double& sign, int& tinyPivots) {
    const int n = a.m_rows;
    tinyPivots = 0;
    if (!perm || !a.Square()) return false;
    sign = 1.0;
    std::vector<double> scale(n);
    for (int i = 0; i < n; ++i) {
        double largest = 0.0;
        for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(a.m_data[i][j]));
        if (largest == 0.0) return false;
        scale[i] = 1.0 / largest;
    }
    for (int j = 0; j < n; ++j) {
        // Completes the U entries above the diagonal in column j.
        for (int i = 0; i < j; ++i) {
            double sum = a.m_data[i][j];
            for (int k = 0; k < i; ++k) sum -= a.m_data[i][k] * a.m_data[k][j];
            a.m_data[i][j] = sum;
        }
        int pivot = j;
        double best = -1.0;
        for (int i = j; i < n; ++i) {
            double sum = a.m_data[i][j];
            for (int k = 0; k < j; ++k) sum -= a.m_data[i][k] * a.m_data[k][j];
            a.m_data[i][j] = sum;
            // Candidates are compared after scaling by their row's largest original magnitude, so
            // a row of large numbers does not win by size alone.
            const double merit = scale[i] * std::fabs(sum);
            if (merit >= best) {  // a later row wins a tie
                best = merit;
                pivot = i;
            }
        }
        if (pivot != j) {
            // Swapping row pointers moves whole rows in constant time; each swap flips the
            // determinant's sign.
            std::swap(a.m_data[pivot], a.m_data[j]);
            sign = -sign;
            scale[pivot] = scale[j];
        }
        perm[j] = pivot;
        if (std::fabs(a.m_data[j][j]) < kTinyPivot) {
            a.m_data[j][j] = kTinyPivot;
            ++tinyPivots;
        }
        // Dividing by the pivot turns the entries below it into L; the last column has nothing
        // below the diagonal.
        if (j != n - 1) {
            const double inverse = 1.0 / a.m_data[j][j];
            for (int i = j + 1; i < n; ++i) a.m_data[i][j] *= inverse;
        }
    }
    return true;
}

bool TMatrix::LU_decomp(TMatrix& a, int* perm, double& sign) {
    int tinyPivots = 0;
    return decompose(a, perm, sign, tinyPivots);
}

// Solves LU x = b in place for a decomposition made by LU_decomp, applying the recorded row swaps
// in order. first marks the first nonzero entry of the permuted b, so forward substitution skips
// the work over leading zeros.
void TMatrix::LU_backsub(TMatrix& lu, int* perm, double* b) {
    const int n = lu.m_rows;
    if (!perm || !b || !lu.Square()) return;
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int p = perm[i];
        // A permutation index outside the matrix stops the solve.
        if (p < 0 || p >= n) return;
        double sum = b[p];
        b[p] = b[i];
        if (first >= 0) {
            for (int k = first; k < i; ++k) sum -= lu.m_data[i][k] * b[k];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int k = i + 1; k < n; ++k) sum -= lu.m_data[i][k] * b[k];
        b[i] = sum / lu.m_data[i][i];
    }
}

// Solves for each unit column in turn. This matrix is overwritten only after the decomposition
// succeeds, so on failure it keeps its values. For diag(2, 4) the columns come back as (0.5, 0)
// and (0, 0.25).
bool TMatrix::Invert() {
    if (!Square()) return false;
    TMatrix lu(*this);
    std::vector<int> perm(m_rows);
    double sign = 1.0;
    if (!LU_decomp(lu, perm.data(), sign)) return false;
    std::vector<double> column(m_rows);
    for (int c = 0; c < m_cols; ++c) {
        std::fill(column.begin(), column.end(), 0.0);
        column[c] = 1.0;
        LU_backsub(lu, perm.data(), column.data());
        for (int r = 0; r < m_rows; ++r) m_data[r][c] = column[r];
    }
    return true;
}

// Sign times the product of the pivots, summed as logarithms so that large
// matrices neither overflow nor underflow on the way. A pivot that vanished
// makes the matrix singular: its determinant is 0, not the stand-in pivot's.
double TMatrix::Determinant() {
    if (!Square()) return 0.0;
    TMatrix lu(*this);
    std::vector<int> perm(m_rows);
    double sign = 1.0;
    int tinyPivots = 0;
    if (!decompose(lu, perm.data(), sign, tinyPivots) || tinyPivots > 0) return 0.0;
    long double logSum = 0.0L;
    for (int i = 0; i < m_rows; ++i) {
        const double pivot = lu.m_data[i][i];
        logSum += std::log(static_cast<long double>(std::fabs(pivot)));
        // The logarithms take magnitudes, so negative pivots are counted in the sign: pivots -2
        // and 3 after one swap give -1 times -1 times exp(ln 2 + ln 3) = 6.
        if (pivot < 0.0) sign = -sign;
    }
    return static_cast<double>(sign * std::exp(logSum));
}
