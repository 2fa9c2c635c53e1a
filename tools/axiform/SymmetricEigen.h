#pragma once
// Eigenvalues and eigenvectors of a real symmetric matrix in single precision:
// Householder reduction to tridiagonal form (transformations accumulated), the QL
// algorithm with implicit shifts, and a sort into descending eigenvalues. Small
// matrices only (one row and column per band): everything works in place.
//
//   CSymmetricEigen eigen(n);
//   fill eigen.m_a[i][j];
//   eigen.Solve();   // m_d: eigenvalues, largest first; column c of m_a: eigenvector c
#include <cstdint>
#include <vector>

class CSymmetricEigen {
public:
    using Matrix = std::vector<std::vector<float>>;

    explicit CSymmetricEigen(std::int32_t n);

    void Solve();

    // Householder reduction of a into tridiagonal form: d the diagonal, e the
    // off-diagonal (e[n - 1] = 0); a becomes the orthogonal transformation.
    static void Tridiagonalize(std::int32_t n, Matrix& a, std::vector<float>& d, std::vector<float>& e);
    // Eigenvalues of the tridiagonal d, e into d, eigenvectors accumulated in the
    // columns of z. False after 32 sweeps for one eigenvalue without convergence; that
    // and the later eigenvalues stay as they are then.
    static bool TridiagonalQL(std::int32_t n, std::vector<float>& d, std::vector<float>& e, Matrix& z);
    // Descending eigenvalues, the columns of v carried along; equal values keep their order.
    static void SortEigen(std::int32_t n, std::vector<float>& d, Matrix& v);

    std::int32_t m_n;
    Matrix m_a;
    std::vector<float> m_d;
    std::vector<float> m_e;
};
