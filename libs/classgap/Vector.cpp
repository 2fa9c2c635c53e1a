/*
 * Implements TVector, a resizable array of doubles with a vertical/horizontal flag, stored in a
 * power-of-two buffer whose exponent is kept in m_capacityExp. GrowBy is the one place the size
 * changes, and SetSize, Reset, Add, Insert, Delete and copyFrom all go through it. Out-of-range
 * reads and writes are sent to element 0, or to a thread-local scratch value when the vector is
 * empty. Add and Multiply build their result in a local object and assign it to the output only on
 * success, so a shape mismatch leaves the output as it was. Packed writes text into m_text, which
 * the vector owns.
 */
#include "libs/classgap/Matrix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// Target of element accesses that are refused; reset before each use so a
// careless caller reads 0 and writes nowhere that matters.
double& scratchValue() {
    // The value is set back to 0 on every call, so a write through one returned reference is never
    // seen by the next read.
    thread_local double scratch = 0.0;
    scratch = 0.0;
    return scratch;
}

// Exponent 0 in m_capacityExp means no storage, so the first allocation starts at 2^5 rather than
// 2^1.
constexpr int kFirstExponent = 5;  // first storage holds 32 elements
constexpr int kMaxExponent = 30;

}  // namespace

TVector::TVector() = default;

TVector::TVector(const TVector& other) { copyFrom(other); }

// If GrowBy cannot allocate, m_size stays 0 and the result is an empty vector rather than a partly
// filled one.
TVector::TVector(int n, double* values) {
    if (n <= 0) return;
    GrowBy(n);
    if (m_size != n) return;
    if (values)
        std::copy(values, values + n, m_values.get());
    else
        std::fill(m_values.get(), m_values.get() + n, 0.0);
}

TVector::~TVector() = default;

TVector& TVector::operator=(const TVector& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

// Copies exactly m_size values and never changes the size, so the source must hold at least that
// many.
TVector& TVector::operator=(const double* values) {
    if (values && m_size > 0) std::copy(values, values + m_size, m_values.get());
    return *this;
}

// When growing fails, the sizes differ and no values are copied, but the orientation is still
// taken from other.
void TVector::copyFrom(const TVector& other) {
    SetSize(other.m_size);
    m_vertical = other.m_vertical;
    if (m_size == other.m_size && m_size > 0)
        std::copy(other.m_values.get(), other.m_values.get() + m_size, m_values.get());
}

// An index outside 0..m_size-1 is replaced by 0. For {4, 5, 6}, both v[-1] and v[3] return 4.
double& TVector::operator[](int i) {
    if (m_size <= 0) return scratchValue();
    if (i < 0 || i >= m_size) i = 0;
    return m_values[i];
}

double& TVector::Val(int i) { return (*this)[i]; }

// Returns null while no storage is held, meaning size 0 after construction or after shrinking to
// empty.
TVector::operator double*() const { return m_values.get(); }

TMatrix TVector::operator*(TMatrix& m) {
    TMatrix out;
    if (!Multiply(&m, &out)) out.Reset();
    return out;
}

// On a size mismatch, Add leaves out default-constructed, so the operator returns an empty vector.
TVector TVector::operator+(TVector& v) {
    TVector out;
    Add(&v, &out);
    return out;
}

// The subtraction is done as addition of the negated operand, so the result is vertical like every
// Add result.
TVector TVector::operator-(TVector& v) {
    TVector negated = -v;
    return *this + negated;
}

// Copies first, so the result keeps this vector's orientation.
TVector TVector::operator-() {
    TVector out(*this);
    for (int i = 0; i < out.m_size; ++i) out.m_values[i] = -out.m_values[i];
    return out;
}

int TVector::capacity() const { return m_capacityExp == 0 ? 0 : 1 << m_capacityExp; }

// Raises the capacity to the next power of two that holds `needed` elements,
// keeping the current elements; false when that cannot be had.
bool TVector::reserve(int64_t needed) {
    // Example: with capacity 64 (exponent 6) and 133 needed, the search starts at exponent 7 (128)
    // and stops at 8 (256). Asking for more than 2^30 fails.
    if (needed <= capacity()) return true;
    int exp = m_capacityExp == 0 ? kFirstExponent : m_capacityExp + 1;
    while ((int64_t{1} << exp) < needed && exp < kMaxExponent) ++exp;
    if ((int64_t{1} << exp) < needed) return false;
    std::unique_ptr<double[]> fresh(new (std::nothrow) double[size_t{1} << exp]);
    // On allocation failure the old buffer and exponent are kept unchanged.
    if (!fresh) return false;
    if (m_size > 0) std::copy(m_values.get(), m_values.get() + m_size, fresh.get());
    m_values = std::move(fresh);
    m_capacityExp = exp;
    return true;
}

void TVector::GrowBy(int n) {
    if (n > 0) {
        const int64_t needed = int64_t{m_size} + n;
        if (!reserve(needed)) return;
        // New elements have no defined value; zero keeps them predictable.
        std::fill(m_values.get() + m_size, m_values.get() + needed, 0.0);
        m_size = static_cast<int32_t>(needed);
    } else if (n < 0) {
        // Shrinking to zero or below frees the buffer and resets the exponent. Any smaller shrink
        // only lowers m_size and keeps the capacity.
        if (int64_t{m_size} + n <= 0) {
            m_values.reset();
            m_capacityExp = 0;
            m_size = 0;
        } else {
            m_size += n;
        }
    }
}

void TVector::SetSize(int n) {
    if (n != m_size) GrowBy(n - m_size);
}

void TVector::Reset() { SetSize(0); }

void TVector::Transpose() { m_vertical = !m_vertical; }

bool TVector::Vertical() { return m_vertical; }

int TVector::Rows() { return m_size; }

// Sets every element to 1, not to a unit vector.
void TVector::MakeIdentity() { std::fill(m_values.get(), m_values.get() + m_size, 1.0); }

void TVector::MakeZero() { std::fill(m_values.get(), m_values.get() + m_size, 0.0); }

bool TVector::Multiply(TMatrix* m, TMatrix* out) {
    if (!m || !out) return false;
    const int n = m_size;
    TMatrix result;
    // A column of n elements times a 1×c matrix gives the n×c outer product. A row of n elements
    // times an n×c matrix gives a 1×c row. Any other shape combination, or an empty vector, fails.
    if (m_vertical && m->Rows() == 1 && n > 0) {
        result.SetSize(n, m->Cols());
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < m->Cols(); ++j) result.Val(i, j) = m_values[i] * m->Val(0, j);
    } else if (!m_vertical && m->Rows() == n && n > 0) {
        result.SetSize(1, m->Cols());
        for (int j = 0; j < m->Cols(); ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) sum += m_values[k] * m->Val(k, j);
            result.Val(0, j) = sum;
        }
    } else {
        return false;
    }
    *out = result;
    return true;
}

bool TVector::Add(TVector* v, TVector* out) {
    // The result is always marked vertical, whatever the operands' orientation.
    if (!v || !out || v->m_size != m_size) return false;
    TVector result(m_size, nullptr);
    for (int i = 0; i < m_size; ++i) result.m_values[i] = m_values[i] + v->m_values[i];
    result.m_vertical = true;
    *out = result;
    return true;
}

void TVector::Add(double x) {
    const int before = m_size;
    GrowBy(1);
    if (m_size > before) m_values[before] = x;
}

void TVector::Insert(int i, double x) {
    if (i < 0 || i > m_size) return;
    const int before = m_size;
    GrowBy(1);
    if (m_size == before) return;
    // Shifts elements i..before-1 one place right into the slot GrowBy added. When i equals the
    // old size, nothing moves and x is appended.
    std::copy_backward(m_values.get() + i, m_values.get() + before, m_values.get() + before + 1);
    m_values[i] = x;
}

void TVector::Delete(int i) {
    if (i < 0 || m_size <= 0) return;
    // An index past the end skips the shift, so GrowBy(-1) removes the last element.
    if (i < m_size - 1)
        std::copy(m_values.get() + i + 1, m_values.get() + m_size, m_values.get() + i);
    GrowBy(-1);
}

void TVector::Swap(int i, int j) {
    if (i < 0 || j < 0 || i >= m_size || j >= m_size) return;
    std::swap(m_values[i], m_values[j]);
}

double TVector::Max() {
    // An empty vector gives 0, which cannot be told apart from a real maximum of 0.
    if (m_size <= 0) return 0.0;
    return *std::max_element(m_values.get(), m_values.get() + m_size);
}

double TVector::Min() {
    if (m_size <= 0) return 0.0;
    return *std::min_element(m_values.get(), m_values.get() + m_size);
}

const char* TVector::Packed() {
    std::string text = "{";
    char number[64];
    for (int i = 0; i < m_size; ++i) {
        // %g keeps six significant digits, so 123456789 prints as 1.23457e+08.
        std::snprintf(number, sizeof number, "%g", m_values[i]);
        if (i > 0) text += "; ";
        text += number;
    }
    text += "}";
    // The buffer is at least 24 bytes per element, and at least the text length plus the
    // terminator.
    const size_t bytes = std::max(size_t(24) * size_t(std::max(m_size, 1)), text.size() + 1);
    m_text.reset(new char[bytes]);
    std::memcpy(m_text.get(), text.c_str(), text.size() + 1);
    // The pointer stays valid until the next Packed call replaces m_text, or until the vector is
    // destroyed.
    return m_text.get();
}
