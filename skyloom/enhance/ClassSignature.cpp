/*
 * Builds four-band Gaussian class signatures and picks a pixel's class by the largest
 * discriminant. AddSample accumulates a count, band sums and ten sums of products.
 * ComputeCovariance turns these into means, a sample covariance, its determinant and a cofactor
 * inverse, and marks the signature usable only when the matrix is not near singular. The owner
 * walks its chain of signatures, so PrepareClasses must run before ClassOf, which skips every
 * signature not marked usable.
 */
#include "ClassSignature.h"

#include "platform/core/Messages.h"

#include <cmath>
#include <cstdio>

namespace {

// Pairs of m_sumProducts in field order: the six cross products, then the squares.
constexpr int kPairs[10][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {0, 0}, {1, 1}, {2, 2}, {3, 3}};

// Below this share of the product of its variances a determinant counts as zero: the
// bands are (almost) linearly dependent and the inverse means nothing.
constexpr double kSingularShare = 1e-12;

}  // namespace

int SumProductIndex(int i, int j) {
    if (i > j) std::swap(i, j);
    for (int k = 0; k < 10; ++k)
        if (kPairs[k][0] == i && kPairs[k][1] == j) return k;
    return -1;
}

// Each link is moved into its holder before the old node is destroyed, so every node goes with an
// empty m_pNext.
CClassSignature::~CClassSignature() {
    // Unlinked one by one, so a long list is not released by deep recursion.
    for (auto* head : {&m_pFirst, &m_pNext})
        while (*head) *head = std::move((*head)->m_pNext);
}

// ---- Matrices

double CClassSignature::Determinant(const double* a, int rows, int cols) {
    if (rows < 1 || cols != rows) return 0.0;
    if (rows == 1) return a[0];
    if (rows == 2) return a[0] * a[3] - a[1] * a[2];
    // Expands along row 0: a[j] times the signed determinant of the matrix without row 0 and
    // column j, so a 4 by 4 costs four 3 by 3 determinants.
    double det = 0.0;
    for (int j = 0; j < cols; ++j) {
        const std::vector<double> minor = Minor(0, j, a, rows, cols);
        const double sign = j % 2 == 0 ? 1.0 : -1.0;
        det += sign * a[j] * Determinant(minor.data(), rows - 1, cols - 1);
    }
    return det;
}

std::vector<double> CClassSignature::Minor(int row, int col, const double* a, int rows, int cols) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>((rows - 1) * (cols - 1)));
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (i != row && j != col) out.push_back(a[i * cols + j]);
    return out;
}

void CClassSignature::Transpose(double* a, int n, int m) {
    if (n != m) return;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) std::swap(a[i * n + j], a[j * n + i]);
}

void CClassSignature::MultiplyMatrixVector(double* out, const double* v, int count, const double* matrix, int n) {
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        // matrix[i + n * j] is element (j, i) of a row-major matrix n wide. With n = 1 and d as
        // the matrix, the result is the dot product of d and v.
        for (int j = 0; j < count; ++j) sum += matrix[i + n * j] * v[j];
        out[i] = sum;
    }
}

// ---- One signature

void CClassSignature::AddSample(const double x[kBands]) {
    ++m_count;
    for (int b = 0; b < kBands; ++b) m_sums[b] += x[b];
    for (int k = 0; k < 10; ++k) m_sumProducts[k] += x[kPairs[k][0]] * x[kPairs[k][1]];
}

bool CClassSignature::ComputeCovariance() {
    m_usable = false;
    m_rows = m_cols = kBands;
    const double n = m_count;
    m_pProducts.assign(kBands * kBands, 0.0);
    m_pMeans.assign(kBands, 0.0);
    m_pCovariance.assign(kBands * kBands, 0.0);
    m_pInverse.assign(kBands * kBands, 0.0);
    for (int b = 0; b < kBands; ++b) m_pMeans[b] = m_mean[b] = m_count > 0 ? m_sums[b] / n : 0.0;
    for (int i = 0; i < kBands; ++i)
        for (int j = 0; j < kBands; ++j) m_pProducts[i * kBands + j] = m_sumProducts[SumProductIndex(i, j)];
    m_determinant = 0.0;
    // One sample has no spread and would divide by zero.
    if (m_count < 2) return false;
    double scale = 1.0;
    for (int i = 0; i < kBands; ++i) {
        for (int j = 0; j < kBands; ++j)
            m_pCovariance[i * kBands + j] = (m_pProducts[i * kBands + j] - n * m_mean[i] * m_mean[j]) / (n - 1.0);
        scale *= m_pCovariance[i * kBands + i];
    }
    m_determinant = Determinant(m_pCovariance.data(), kBands, kBands);
    // scale is the product of the four variances. Variances 4, 9, 1 and 1 give 36, so the
    // determinant must exceed 3.6e-11. A NaN fails the comparisons and is rejected too.
    if (!std::isfinite(m_determinant) || !(scale > 0.0) || !(m_determinant > kSingularShare * scale)) return false;
    for (int i = 0; i < kBands; ++i)
        for (int j = 0; j < kBands; ++j) {
            const std::vector<double> minor = Minor(i, j, m_pCovariance.data(), kBands, kBands);
            const double sign = (i + j) % 2 == 0 ? 1.0 : -1.0;
            // Each element is a signed cofactor over the determinant. The covariance is symmetric,
            // so its cofactor matrix is already its own transpose.
            m_pInverse[i * kBands + j] = sign * Determinant(minor.data(), kBands - 1, kBands - 1) / m_determinant;
        }
    m_halfLogDeterminant = 0.5 * std::log(std::fabs(m_determinant));
    m_usable = true;
    return true;
}

double CClassSignature::Discriminant(const double x[kBands]) const {
    double d[kBands], y[kBands], q = 0.0;
    for (int b = 0; b < kBands; ++b) d[b] = x[b] - m_mean[b];
    MultiplyMatrixVector(y, d, kBands, m_pInverse.data(), kBands);
    MultiplyMatrixVector(&q, y, kBands, d, 1);
    // Larger is closer: the determinant term lowers broad classes, and the distance term lowers
    // pixels far from the mean.
    return -m_halfLogDeterminant - 0.5 * std::fabs(q);
}

// ---- The list

void CClassSignature::CreateList(int count, CClassSignature& owner) {
    // A count of zero or less leaves the list empty, and the count is not capped by kMaxClasses.
    owner.m_pFirst.reset();
    std::unique_ptr<CClassSignature>* tail = &owner.m_pFirst;
    for (int i = 0; i < count; ++i) {
        *tail = std::make_unique<CClassSignature>();
        tail = &(*tail)->m_pNext;
    }
}

CClassSignature* CClassSignature::AddClass(std::unique_ptr<CClassSignature> signature) {
    std::unique_ptr<CClassSignature>* tail = &m_pFirst;
    int count = 0;
    for (; *tail; tail = &(*tail)->m_pNext) ++count;
    if (count >= kMaxClasses || !signature) return nullptr;
    *tail = std::move(signature);
    return tail->get();
}

CClassSignature* CClassSignature::AddClass(int classNumber) {
    auto signature = std::make_unique<CClassSignature>();
    signature->m_classNumber = classNumber;
    return AddClass(std::move(signature));
}

int CClassSignature::ClassCount() const {
    int count = 0;
    for (const CClassSignature* s = m_pFirst.get(); s; s = s->m_pNext.get()) ++count;
    return count;
}

int CClassSignature::PrepareClasses() {
    int usable = 0;
    for (CClassSignature* s = m_pFirst.get(); s; s = s->m_pNext.get()) {
        if (s->ComputeCovariance()) {
            ++usable;
            continue;
        }
        char text[160];
        std::snprintf(text, sizeof text,
                      "Class %d is left out: its covariance matrix is singular (%u samples)", s->m_classNumber,
                      s->m_count);
        platform::AfxMessageBox(text);
    }
    return usable;
}

int CClassSignature::ClassOf(const double x[kBands]) const {
    double best = kLowestDiscriminant;
    const CClassSignature* winner = nullptr;
    for (const CClassSignature* s = m_pFirst.get(); s; s = s->m_pNext.get()) {
        if (!s->m_usable) continue;
        const double g = s->Discriminant(x);
        // Strictly greater: a tie keeps the earlier signature, and a discriminant equal to
        // kLowestDiscriminant never wins.
        if (g > best) {
            best = g;
            winner = s;
        }
    }
    return winner ? winner->m_classNumber : kNoClass;
}
