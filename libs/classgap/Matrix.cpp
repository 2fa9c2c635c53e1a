/*
 * Implements a dense matrix stored as one zeroed heap block per row, whose shape changes only
 * through SetSize, GetMem and FreeMem. A non-positive size or a failed allocation leaves a 0 x 0
 * matrix with no storage. Accessors on such a matrix return null or a scratch value, and an
 * out-of-range index is redirected to row 0 or element (0, 0). Arithmetic methods check shapes and
 * build the answer in a local matrix before assigning it to the output, so the output may be the
 * operand itself. The operators wrap these methods and return an empty matrix when a check fails.
 */
#include "libs/classgap/Matrix.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace {

// Each call sets the per-thread scratch back to 0, so a refused read sees 0 and a value written
// through it is lost at the next refused access.
double& scratchValue() {
    thread_local double scratch = 0.0;
    scratch = 0.0;
    return scratch;
}

}  // namespace

TMatrix::TMatrix() = default;

// The members start empty, so the assignment allocates through SetSize and then copies.
TMatrix::TMatrix(const TMatrix& other) { *this = other; }

TMatrix::TMatrix(int n) : m_rows(n), m_cols(1) { GetMem(); }

TMatrix::TMatrix(int rows, int cols) : m_rows(rows), m_cols(cols) { GetMem(); }

TMatrix::~TMatrix() { FreeMem(); }

TMatrix& TMatrix::operator=(const TMatrix& other) {
    if (this == &other) return *this;
    // Storage is reallocated only when the shape differs; with equal shapes the existing rows are
    // overwritten.
    SetSize(other.m_rows, other.m_cols);
    if (!hasStorage() || !other.hasStorage()) return *this;
    for (int r = 0; r < m_rows; ++r)
        std::copy(other.m_data[r].get(), other.m_data[r].get() + m_cols, m_data[r].get());
    return *this;
}

bool TMatrix::inRange(int r, int c) const {
    return r >= 0 && c >= 0 && r < static_cast<int>(m_data.size()) && c < m_cols;
}

double* TMatrix::operator[](int r) {
    if (!hasStorage()) return nullptr;
    // An out-of-range row falls back to row 0 rather than failing.
    if (r < 0 || r >= static_cast<int>(m_data.size())) r = 0;
    return m_data[r].get();
}

double& TMatrix::Val(int r, int c) {
    if (!hasStorage()) return scratchValue();
    if (!inRange(r, c)) return m_data[0][0];
    return m_data[r][c];
}

TMatrix TMatrix::operator*(TMatrix& b) {
    TMatrix out;
    if (!Multiply(&b, &out)) out.Reset();
    return out;
}

TMatrix TMatrix::operator*(TVector& v) {
    TMatrix out;
    if (!Multiply(&v, &out)) out.Reset();
    return out;
}

// Scaling has no shape check and always succeeds, so its result is used as is.
TMatrix TMatrix::operator*(double s) {
    TMatrix out;
    Multiply(s, &out);
    return out;
}

TMatrix TMatrix::operator+(TMatrix& b) {
    TMatrix out;
    if (!Add(&b, &out)) out.Reset();
    return out;
}

TMatrix TMatrix::operator-(TMatrix& b) {
    TMatrix out;
    if (!Subtract(&b, &out)) out.Reset();
    return out;
}

void TMatrix::SetSize(int rows, int cols) {
    // The same shape keeps the contents; any other shape discards them and gives zeroed rows.
    if (rows == m_rows && cols == m_cols) return;
    FreeMem();
    m_rows = rows;
    m_cols = cols;
    GetMem();
}

void TMatrix::Reset() { SetSize(0, 0); }

void TMatrix::FreeMem() { m_data.clear(); }

void TMatrix::GetMem() {
    FreeMem();
    // A zero or negative dimension collapses both to 0, so a 0 x 5 request gives 0 x 0.
    if (m_rows <= 0 || m_cols <= 0) {
        m_rows = 0;
        m_cols = 0;
        return;
    }
    try {
        m_data.reserve(m_rows);
        // The trailing () zero-initialises each row.
        for (int r = 0; r < m_rows; ++r) m_data.emplace_back(new double[m_cols]());
    } catch (const std::bad_alloc&) {
        m_data.clear();
        m_rows = 0;
        m_cols = 0;
    }
}

void TMatrix::Transpose() {
    // The cols x rows result is built separately, so a 2 x 3 matrix becomes 3 x 2; an empty matrix
    // stays empty.
    TMatrix t(m_cols, m_rows);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) t.m_data[c][r] = m_data[r][c];
    *this = t;
}

void TMatrix::MakeIdentity() {
    // A non-square matrix is resized to rows x rows and loses its contents, so a 2 x 3 matrix
    // becomes the 2 x 2 identity.
    if (!Square()) SetSize(m_rows, m_rows);
    MakeZero();
    for (int i = 0; i < m_rows && hasStorage(); ++i) m_data[i][i] = 1.0;
}

void TMatrix::MakeZero() {
    for (auto& row : m_data) std::fill(row.get(), row.get() + m_cols, 0.0);
}

bool TMatrix::Multiply(TMatrix* b, TMatrix* out) {
    // The inner dimensions must agree: (m x k) times (k x p) gives m x p; otherwise out is left
    // untouched.
    if (!b || !out || b->m_rows != m_cols) return false;
    TMatrix result(m_rows, b->m_cols);
    for (int i = 0; i < result.m_rows; ++i)
        for (int j = 0; j < result.m_cols; ++j) {
            double sum = 0.0;
            for (int k = 0; k < m_cols; ++k) sum += m_data[i][k] * b->m_data[k][j];
            result.m_data[i][j] = sum;
        }
    *out = result;
    return true;
}

bool TMatrix::Multiply(double s, TMatrix* out) {
    if (!out) return false;
    TMatrix result(*this);
    for (auto& row : result.m_data)
        for (int c = 0; c < result.m_cols; ++c) row[c] *= s;
    *out = result;
    return true;
}

bool TMatrix::Multiply(TVector* v, TMatrix* out) {
    if (!v || !out) return false;
    const int n = v->Rows();
    TMatrix result;
    // A vertical vector of length n acts as an n x 1 column and gives rows x 1. A horizontal one
    // acts as a 1 x n row that only a single-column matrix can multiply, giving the rows x n outer
    // product.
    if (v->Vertical()) {
        if (n != m_cols || n == 0) return false;
        result.SetSize(m_rows, 1);
        for (int i = 0; i < m_rows; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += m_data[i][k] * (*v)[k];
            result.m_data[i][0] = sum;
        }
    } else {
        if (m_cols != 1 || n == 0) return false;
        result.SetSize(m_rows, n);
        for (int i = 0; i < m_rows; ++i)
            for (int j = 0; j < n; ++j) result.m_data[i][j] = m_data[i][0] * (*v)[j];
    }
    *out = result;
    return true;
}

bool TMatrix::Add(TMatrix* b, TMatrix* out) {
    if (!b || !out || b->m_rows != m_rows || b->m_cols != m_cols) return false;
    TMatrix result(*this);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) result.m_data[r][c] += b->m_data[r][c];
    *out = result;
    return true;
}

bool TMatrix::Subtract(TMatrix* b, TMatrix* out) {
    if (!b || !out || b->m_rows != m_rows || b->m_cols != m_cols) return false;
    TMatrix result(*this);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c) result.m_data[r][c] -= b->m_data[r][c];
    *out = result;
    return true;
}

bool TMatrix::Square() { return m_rows == m_cols; }

int TMatrix::Rows() { return m_rows; }

int TMatrix::Cols() { return m_cols; }

// Appends v as a new last row and returns its index, or -1 when v has no elements or no storage
// could be allocated.
int TMatrix::AddLine(TVector& v) {
    if (!hasStorage()) {
        if (v.Rows() <= 0) return -1;
        // An empty matrix takes its width from v, so the first line appended sets the column
        // count.
        SetSize(1, v.Rows());
        if (!hasStorage()) return -1;
        for (int c = 0; c < m_cols; ++c) m_data[0][c] = v[c];
        return 0;
    }
    GrowBy(1, 0);
    const int row = m_rows - 1;
    // Later lines copy exactly m_cols values, whatever v's length.
    for (int c = 0; c < m_cols; ++c) m_data[row][c] = v[c];
    return row;
}

void TMatrix::GrowBy(int dr, int dc) {
    if (dr == 0 && dc == 0) return;
    // Negative steps shrink the matrix. Only the top-left block common to both sizes is copied,
    // and new cells stay 0, so a 2 x 2 matrix grown by (1, 0) becomes 3 x 2 with a zero last row.
    TMatrix grown(m_rows + dr, m_cols + dc);
    const int rows = std::min(m_rows, grown.m_rows);
    const int cols = std::min(m_cols, grown.m_cols);
    for (int r = 0; r < rows; ++r)
        std::copy(m_data[r].get(), m_data[r].get() + cols, grown.m_data[r].get());
    *this = grown;
}

double TMatrix::Trace() {
    // Callers must tell a non-square input from a real trace by this sentinel value.
    if (!Square()) return -999999.0;
    double sum = 0.0;
    for (int i = 0; i < m_rows; ++i) sum += m_data[i][i];
    return sum;
}

// Cofactor of (r, c): the determinant without row r and column c, negated when r + c is odd; an
// index out of range gives 0.
double TMatrix::AlgAdd(int r, int c) {
    if (!inRange(r, c) || !hasStorage()) return 0.0;
    std::vector<char> rowMask(m_rows, 1);
    std::vector<char> colMask(m_cols, 1);
    rowMask[r] = 0;
    colMask[c] = 0;
    const double sign = ((r + c) % 2 == 0) ? 1.0 : -1.0;
    return sign * Minor(rowMask.data(), colMask.data());
}

// Laplace expansion along the first row still in the mask.
double TMatrix::Minor(char* rowMask, char* colMask) {
    if (!rowMask || !colMask) return 0.0;
    int row = -1;
    for (int i = 0; i < m_rows && row < 0; ++i)
        if (rowMask[i]) row = i;
    // When no row is left, the empty minor counts as 1, which ends the recursion.
    if (row < 0) return 1.0;
    double sum = 0.0;
    int j = 0;
    // The masks change only for the recursive calls and are restored before returning, so the
    // caller gets its masks back unchanged.
    rowMask[row] = 0;
    for (int k = 0; k < m_cols; ++k) {
        if (!colMask[k]) continue;
        // Zero entries add nothing and are skipped, but they still advance j, the position among
        // the open columns that sets the sign; for [[a, b], [c, d]] the expansion gives a*d - b*c.
        if (m_data[row][k] != 0.0) {
            colMask[k] = 0;
            const double sign = (j % 2 == 0) ? 1.0 : -1.0;
            sum += sign * m_data[row][k] * Minor(rowMask, colMask);
            colMask[k] = 1;
        }
        ++j;
    }
    rowMask[row] = 1;
    return sum;
}

void TMatrix::Print() {
    for (int r = 0; r < m_rows && hasStorage(); ++r) {
        // Prints tab-separated values, one matrix row per line.
        for (int c = 0; c < m_cols; ++c) std::printf("%lf\t", m_data[r][c]);
        std::printf("\n");
    }
}
