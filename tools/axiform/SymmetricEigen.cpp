/*
 * Finds the eigenvalues and eigenvectors of the symmetric matrix loaded into m_a. The three steps
 * share m_a, m_d and m_e. First, Householder reduction brings the matrix to tridiagonal form and
 * accumulates the transforms into m_a. Then QL with implicit shifts reduces the tridiagonal d and
 * e and rotates the columns of m_a into eigenvectors. Last, a selection sort orders the
 * eigenvalues descending and moves the columns with them. Afterwards m_d[c] is an eigenvalue and
 * column c of m_a is its eigenvector.
 */
#include "SymmetricEigen.h"

#include <cmath>
#include <utility>

namespace {

// The sweep limit for each eigenvalue; past it, TridiagonalQL returns false if the block has still
// not split.
constexpr int kMaxSweeps = 32;

// One Householder step on row i (l = i - 1 > 0, scale > 0): a[i][0..l] becomes the
// reflection vector, e[i] the off-diagonal, and the rows above are reduced. Gives h.
float Reflect(int i, float scale, CSymmetricEigen::Matrix& a, std::vector<float>& e) {
    const int l = i - 1;
    float h = 0.0f;
    for (int k = 0; k <= l; ++k) {
        a[i][k] /= scale;
        h += a[i][k] * a[i][k];
    }
    float f = a[i][l];
    // The sign of g is opposite to f, so f - g adds magnitudes instead of cancelling.
    float g = f > 0.0f ? -std::sqrt(h) : std::sqrt(h);
    e[i] = scale * g;
    h -= f * g;
    a[i][l] = f - g;
    f = 0.0f;
    for (int j = 0; j <= l; ++j) {
        // Column i keeps u / h so that Accumulate can rebuild the transform later.
        a[j][i] = a[i][j] / h;
        g = 0.0f;
        for (int k = 0; k <= j; ++k) g += a[j][k] * a[i][k];
        for (int k = j + 1; k <= l; ++k) g += a[k][j] * a[i][k];
        e[j] = g / h;
        f += e[j] * a[i][j];
    }
    // hh corrects each e[j], so the update of the lower triangle is a rank-two change.
    const float hh = f / (h + h);
    for (int j = 0; j <= l; ++j) {
        f = a[i][j];
        e[j] = g = e[j] - hh * f;
        for (int k = 0; k <= j; ++k) a[j][k] -= (f * e[k] + g * a[i][k]);
    }
    return h;
}

// The transformations of the reduction, accumulated into a; d takes the diagonal.
void Accumulate(int n, CSymmetricEigen::Matrix& a, std::vector<float>& d) {
    for (int i = 0; i < n; ++i) {
        const int l = i - 1;
        // d[i] still holds the h from Tridiagonalize; zero means row i had no reflection to apply.
        if (d[i] != 0.0f) {
            for (int j = 0; j <= l; ++j) {
                float g = 0.0f;
                for (int k = 0; k <= l; ++k) g += a[i][k] * a[k][j];
                for (int k = 0; k <= l; ++k) a[k][j] -= g * a[k][i];
            }
        }
        // The h in d[i] is read above before the diagonal overwrites it here.
        d[i] = a[i][i];
        a[i][i] = 1.0f;
        for (int j = 0; j <= l; ++j) a[j][i] = a[i][j] = 0.0f;
    }
}

// First m >= l whose off-diagonal is negligible beside its diagonal neighbours.
int SplitPoint(int n, int l, const std::vector<float>& d, const std::vector<float>& e) {
    for (int m = l; m < n - 1; ++m) {
        const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
        // In float, adding a tiny e[m] leaves dd unchanged: with dd = 1000 and e = 1e-5 the sum is
        // still 1000.
        if (static_cast<float>(std::fabs(e[m]) + dd) == dd) return m;
    }
    return n - 1;
}

// One QL sweep with an implicit shift on d[l..m], e[l..m], rotating the columns of z.
void Sweep(int n, int l, int m, std::vector<float>& d, std::vector<float>& e, CSymmetricEigen::Matrix& z) {
    float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
    float r = std::sqrt(g * g + 1.0f);
    // The shift comes from the leading 2 by 2 block at d[l] and d[l + 1].
    g = d[m] - d[l] + e[l] / (g >= 0.0f ? g + r : g - r);
    float s = 1.0f, c = 1.0f, p = 0.0f;
    for (int i = m - 1; i >= l; --i) {
        float f = s * e[i];
        const float b = c * e[i];
        // The branch divides by the larger of f and g, so the ratio stays at most 1 and its square
        // cannot overflow.
        if (std::fabs(f) >= std::fabs(g)) {
            c = g / f;
            r = std::sqrt(c * c + 1.0f);
            e[i + 1] = f * r;
            s = 1.0f / r;
            c *= s;
        } else {
            s = f / g;
            r = std::sqrt(s * s + 1.0f);
            e[i + 1] = g * r;
            c = 1.0f / r;
            s *= c;
        }
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0f * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
        // The same plane rotation is applied to columns i and i + 1 of z, in every row.
        for (int k = 0; k < n; ++k) {
            f = z[k][i + 1];
            z[k][i + 1] = s * z[k][i] + c * f;
            z[k][i] = c * z[k][i] - s * f;
        }
    }
    d[l] -= p;
    e[l] = g;
    e[m] = 0.0f;
}

}  // namespace

CSymmetricEigen::CSymmetricEigen(std::int32_t n)
    : m_n(n < 0 ? 0 : n), m_a(std::size_t(m_n), std::vector<float>(std::size_t(m_n), 0.0f)),
      m_d(std::size_t(m_n), 0.0f), m_e(std::size_t(m_n), 0.0f) {}

void CSymmetricEigen::Solve() {
    Tridiagonalize(m_n, m_a, m_d, m_e);
    TridiagonalQL(m_n, m_d, m_e, m_a);
    SortEigen(m_n, m_d, m_a);
}

void CSymmetricEigen::Tridiagonalize(std::int32_t n, Matrix& a, std::vector<float>& d, std::vector<float>& e) {
    // For n = 1 the loop is skipped; Accumulate then gives d[0] = a[0][0] and sets a[0][0] to 1.
    if (n <= 0) return;
    for (int i = n - 1; i >= 1; --i) {
        const int l = i - 1;
        float h = 0.0f;
        if (l > 0) {
            float scale = 0.0f;
            for (int k = 0; k <= l; ++k) scale += std::fabs(a[i][k]);
            if (scale == 0.0f) e[i] = a[i][l];
            else h = Reflect(i, scale, a, e);
        } else {
            e[i] = a[i][l];
        }
        d[i] = h;
    }
    d[0] = 0.0f;
    e[0] = 0.0f;
    Accumulate(n, a, d);
    // The shift down makes e[i] the element coupling rows i and i + 1, which is how SplitPoint and
    // Sweep read it.
    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0f;
}

bool CSymmetricEigen::TridiagonalQL(std::int32_t n, std::vector<float>& d, std::vector<float>& e, Matrix& z) {
    for (int l = 0; l < n; ++l) {
        bool done = false;
        for (int sweep = 0; sweep < kMaxSweeps && !done; ++sweep) {
            const int m = SplitPoint(n, l, d, e);
            done = m == l;
            if (!done) Sweep(n, l, m, d, e, z);
        }
        // After the last allowed sweep, one more check decides; a block that has not split ends
        // the run with false, and later eigenvalues stay unreduced.
        if (!done && SplitPoint(n, l, d, e) != l) return false;
    }
    return true;
}

void CSymmetricEigen::SortEigen(std::int32_t n, std::vector<float>& d, Matrix& v) {
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        float p = d[i];
        for (int j = i + 1; j < n; ++j)
            if (d[j] > p) p = d[k = j];
        if (k == i) continue;
        d[k] = d[i];
        d[i] = p;
        // The columns are swapped together with the eigenvalues so each eigenvector stays with its
        // eigenvalue.
        for (int j = 0; j < n; ++j) std::swap(v[j][i], v[j][k]);
    }
}
