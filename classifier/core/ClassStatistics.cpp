/*
 * Computes per-class statistics from a sample file. MakeClasses builds a doubly linked list with
 * one node per sample area, and MakeUniqueClasses keeps the first node of each class value. Each
 * Compute pass then reads the file's areas again and adds every pixel's band values into the nodes
 * of its value. Means must exist before ComputeStdDev, and means with products before
 * Compute_Det_Inv, which turns the sums into a covariance over the chosen bands with its
 * determinant and inverse. StatContext holds the stream and band count the passes share;
 * determinants come from a memoised cofactor expansion up to 12 x 12 and from elimination above
 * that.
 */
#include "ClassStatistics.h"

#include "classifier/core/SampleRecords.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

using namespace classifier;

namespace {

// Up to this size the determinant is the expansion along the first row (each
// sub-determinant computed once); above it, elimination, as n! would never finish.
constexpr int kMaxCofactorSize = 12;

// The expansion with its sub-determinants kept: rows r..n-1 and the columns of mask
// give the same sub-determinant wherever it appears, so each is computed once and
// the arithmetic is exactly that of the plain recursion.
class Expansion {
public:
    // There is one memo slot and one known flag per column subset: 2^n entries, or 4096 for n =
    // 12, against the n! products of the unmemoised expansion.
    Expansion(const std::vector<double>& a, int n) : m_a(a), m_n(n), m_memo(std::size_t{1} << n), m_known(m_memo.size()) {}

    double Det(std::uint32_t mask) {
        if (m_known[mask]) return m_memo[mask];
        int cols[kMaxCofactorSize];
        int size = 0;
        for (int c = 0; c < m_n; ++c)
            if (mask & (1u << c)) cols[size++] = c;
        // A subset of size columns is expanded along row n - size, since each level above it used
        // up one row. For n = 3 the full mask works on row 0 and a two-column mask on row 1.
        const int r = m_n - size;
        double d = 0.0;
        if (size == 1) {
            d = At(r, cols[0]);
        } else if (size == 2) {
            // This is the 2 x 2 determinant of rows r and r + 1 over the two remaining columns,
            // taken in ascending column order.
            d = At(r + 1, cols[1]) * At(r, cols[0]) - At(r + 1, cols[0]) * At(r, cols[1]);
        } else {
            for (int k = 0; k < size; ++k) {
                const double sign = (k % 2 == 0) ? 1.0 : -1.0;
                // The sign alternates by the column's position among those left, not by its index:
                // with columns {0, 2} left, column 2 sits at k = 1 and takes a minus.
                d += sign * At(r, cols[k]) * Det(mask & ~(1u << cols[k]));
            }
        }
        m_known[mask] = 1;
        return m_memo[mask] = d;
    }

private:
    double At(int r, int c) const { return m_a[std::size_t(r) * m_n + c]; }
    const std::vector<double>& m_a;
    int m_n;
    std::vector<double> m_memo;
    std::vector<std::uint8_t> m_known;
};

// Determinant by elimination with partial pivoting; 0 for a singular matrix.
double EliminationDeterminant(std::vector<double> a, int n) {
    double det = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[std::size_t(r) * n + c]) > std::fabs(a[std::size_t(pivot) * n + c])) pivot = r;
        // An exactly zero best pivot means the column is zero from the diagonal down, so the
        // matrix is singular; no tolerance is applied.
        if (a[std::size_t(pivot) * n + c] == 0.0) return 0.0;
        if (pivot != c) {
            for (int k = 0; k < n; ++k) std::swap(a[std::size_t(c) * n + k], a[std::size_t(pivot) * n + k]);
            // Each row swap flips the sign, and the product of the triangle's pivots gives the
            // magnitude.
            det = -det;
        }
        const double p = a[std::size_t(c) * n + c];
        det *= p;
        for (int r = c + 1; r < n; ++r) {
            const double f = a[std::size_t(r) * n + c] / p;
            for (int k = c; k < n; ++k) a[std::size_t(r) * n + k] -= f * a[std::size_t(c) * n + k];
        }
    }
    return det;
}

// Inverse by Gauss-Jordan elimination; all zeros for a singular matrix.
std::vector<double> EliminationInverse(std::vector<double> a, int n) {
    std::vector<double> inv(std::size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) inv[std::size_t(i) * n + i] = 1.0;
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[std::size_t(r) * n + c]) > std::fabs(a[std::size_t(pivot) * n + c])) pivot = r;
        if (a[std::size_t(pivot) * n + c] == 0.0) return std::vector<double>(std::size_t(n) * n, 0.0);
        // The swap also runs when pivot equals c, swapping a row with itself. inv gets every row
        // operation that a gets, so it ends as the inverse.
        for (int k = 0; k < n; ++k) {
            std::swap(a[std::size_t(c) * n + k], a[std::size_t(pivot) * n + k]);
            std::swap(inv[std::size_t(c) * n + k], inv[std::size_t(pivot) * n + k]);
        }
        const double p = a[std::size_t(c) * n + c];
        for (int k = 0; k < n; ++k) {
            a[std::size_t(c) * n + k] /= p;
            inv[std::size_t(c) * n + k] /= p;
        }
        // Column c is cleared in every other row, above as well as below, so a becomes the
        // identity after the last column.
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[std::size_t(r) * n + c];
            for (int k = 0; k < n; ++k) {
                a[std::size_t(r) * n + k] -= f * a[std::size_t(c) * n + k];
                inv[std::size_t(r) * n + k] -= f * inv[std::size_t(c) * n + k];
            }
        }
    }
    return inv;
}

// Drops one row and one column and keeps row-major order: the minor of a 3 x 3 matrix at (0, 1)
// holds rows 1 and 2 and columns 0 and 2.
std::vector<double> Minor(const std::vector<double>& a, int n, int row, int col) {
    std::vector<double> m;
    m.reserve(std::size_t(n - 1) * (n - 1));
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (r != row && c != col) m.push_back(a[std::size_t(r) * n + c]);
    return m;
}

// The nodes of each class value, for one pass over the file for all classes.
std::unordered_map<std::uint32_t, std::vector<StatDataM*>> NodesByValue(StatDataM* first) {
    std::unordered_map<std::uint32_t, std::vector<StatDataM*>> map;
    // Every node of a value is kept in list order, so duplicate nodes would each receive the same
    // pixels.
    for (StatDataM* node = first; node; node = node->m_next) map[node->m_value].push_back(node);
    return map;
}

// Calls take(node, values) for every pixel of every area, per node of its class;
// with addCounts set, also adds each area's pixel count to its nodes' counts.
template <class Take>
void WalkClassPixels(std::FILE* file, std::uint16_t bands, StatDataM* first, bool addCounts, Take take) {
    const auto byValue = NodesByValue(first);
    WalkSampleAreas(file, bands, [&](const SampleArea& area) {
        const auto it = byValue.find(area.record.value);
        // Areas whose value has no node are given to no node and add no counts.
        if (it == byValue.end()) return true;
        if (addCounts)
            for (StatDataM* node : it->second) node->m_count += area.record.pixelCount;
        ReadSamples(file, bands, area.record.pixelCount, [&](std::uint32_t, std::uint32_t, const std::uint16_t* v) {
            for (StatDataM* node : it->second) take(node, v);
        });
        return true;
    });
}

// 'P' and 'X' pick the derived nodes; any other kind, such as 'M', gives a plain node with means
// only.
StatDataM* NewNode(unsigned char kind) {
    if (kind == 'P') return new StatDataP;
    if (kind == 'X') return new StatDataMx;
    return new StatDataM;
}

void SizeArrays(StatDataM* node, std::uint16_t bands) {
    node->m_mean.assign(bands, 0.0);
    if (auto* p = dynamic_cast<StatDataP*>(node)) p->m_stdDev.assign(bands, 0.0);
    // StatDataMx derives from StatDataP, so an 'X' node gets both the standard deviations and the
    // bands x bands products.
    if (auto* x = dynamic_cast<StatDataMx*>(node)) x->m_products.assign(std::size_t(bands) * bands, 0.0);
}

}  // namespace

double CofactorDeterminant(const std::vector<double>& a, int n) {
    if (n <= 0) return 0.0;
    if (n > kMaxCofactorSize) return EliminationDeterminant(a, n);
    Expansion e(a, n);
    // The full mask selects all n columns: n = 3 gives 0b111, expanded along row 0.
    return e.Det((1u << n) - 1);
}

void StatDataMx::Compute_Det_Inv() {
    const auto bands = static_cast<int>(m_mean.size());
    std::vector<unsigned char> all(bands);
    // The indices run 0..bands-1, so the covariance spans every band in file order.
    for (int i = 0; i < bands; ++i) all[i] = static_cast<unsigned char>(i);
    Compute_Det_Inv(static_cast<unsigned char>(bands), all.data());
}

void StatDataMx::Compute_Det_Inv(unsigned char n, const unsigned char* bands) {
    const std::size_t total = m_mean.size();
    const double count = double(m_count);
    m_covariance.assign(std::size_t(n) * n, 0.0);
    m_inverse.assign(std::size_t(n) * n, 0.0);
    // A class of fewer than two pixels has no covariance (the divisor N - 1 is 0);
    // it stays all zero and the class is not used by maximum likelihood.
    if (m_count >= 2)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const std::size_t bi = bands[i], bj = bands[j];
                // This is the sample covariance, (sum of xi*xj - mean_i*mean_j*N) / (N - 1). Band
                // values 1, 2, 3 give (14 - 2*2*3) / 2 = 1. m_products is indexed by the file's
                // band numbers with stride total, while the covariance is indexed by position in
                // the chosen list.
                m_covariance[std::size_t(i) * n + j] =
                    (m_products[bi * total + bj] - m_mean[bj] * m_mean[bi] * count) / (count - 1.0);
            }
    m_determinant = CofactorDeterminant(m_covariance, n);
    // A zero determinant is replaced by 1 so the divisions below stay finite.
    if (m_determinant == 0.0) m_determinant = 1.0;
    // A 1 x 1 matrix has an empty minor, for which CofactorDeterminant returns 0, so its inverse
    // is taken directly.
    if (n == 1) {
        m_inverse[0] = 1.0 / m_determinant;
    } else if (n > kMaxCofactorSize) {
        m_inverse = EliminationInverse(m_covariance, n);
    } else {
        // The inverse is the adjugate over the determinant. Element (i, j) uses the cofactor of
        // (i, j) instead of (j, i); both are equal because the covariance is symmetric. Each of
        // the n^2 cofactors is a separate (n-1) x (n-1) expansion.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
                m_inverse[std::size_t(i) * n + j] =
                    sign * CofactorDeterminant(Minor(m_covariance, n, i, j), n - 1) / m_determinant;
            }
    }
}

StatContext::~StatContext() { SetFileNull(); }

bool StatContext::SetFile(const std::string& path) {
    SetFileNull();
    std::FILE* file = OpenRegularFile(path, "rb");
    if (!file) return false;
    // A non-empty text from CheckSampleFile rejects the file; the context does not own the stream
    // yet, so it is closed here.
    if (!CheckSampleFile(file).empty()) {
        std::fclose(file);
        return false;
    }
    m_stream = file;
    m_ownsStream = true;
    return true;
}

void StatContext::SetFile(std::FILE* stream) {
    SetFileNull();
    m_stream = stream;
    // SetFileNull and the destructor never close a stream given here.
    m_ownsStream = false;
}

void StatContext::SetFileNull() {
    if (m_stream && m_ownsStream) std::fclose(m_stream);
    m_stream = nullptr;
    m_ownsStream = false;
}

void StatContext::MakeClasses(StatDataM** last, StatDataM** first, unsigned char kind) {
    *first = *last = nullptr;
    // This stays true until an area is found, and also when there is no stream.
    m_noClasses = true;
    if (!m_stream) return;
    // The band count is read first; it sizes the arrays of new nodes and drives every later pass.
    m_bands = ReadBandCount(m_stream);
    // Only the first node of a value survives MakeUniqueClasses: only it gets arrays.
    std::unordered_map<std::uint32_t, bool> seen;
    WalkSampleAreas(m_stream, m_bands, [&](const SampleArea& area) {
        StatDataM* node = NewNode(kind);
        node->m_prev = *last;
        if (*last) (*last)->m_next = node;
        else *first = node;
        *last = node;
        const SampleClassRecord& r = area.record;
        node->m_count = r.pixelCount;
        node->m_red = r.red;
        node->m_green = r.green;
        node->m_blue = r.blue;
        node->m_value = r.value;
        node->m_sampleNumber = r.sampleNumber;
        std::memcpy(node->m_name, r.name, sizeof node->m_name);
        node->m_threshold = r.threshold;
        node->m_reserved = r.reserved16;
        if (!seen[r.value]) SizeArrays(node, m_bands);
        seen[r.value] = true;
        m_noClasses = false;
        return true;
    });
}

void StatContext::MakeUniqueClasses(StatDataM* first) {
    if (!first) return;
    // The work grows as n^2 over the list: each node keeps its value and removes every later node
    // with the same value. For values 3, 5, 3, 7 the second 3 goes, and the first node's
    // m_classCount ends as 3.
    first->m_classCount = 0;
    for (StatDataM* a = first; a; a = a->m_next) {
        ++first->m_classCount;
        for (StatDataM* b = a->m_next; b;) {
            StatDataM* next = b->m_next;
            if (b->m_value == a->m_value) {
                // b always follows a, so its m_prev is not null here.
                b->m_prev->m_next = b->m_next;
                if (b->m_next) b->m_next->m_prev = b->m_prev;
                delete b;
            }
            b = next;
        }
    }
}

void StatContext::ComputeMean(StatDataM* first) { AccumulateMeans(first, false); }

void StatContext::ComputeMean_Products(StatDataMx* first) {
    AccumulateMeans(first, true);
    for (StatDataM* node = first; node; node = node->m_next) {
        bool allZero = true;
        for (double m : node->m_mean) allZero = allZero && m == 0.0;
        // Fewer than two pixels give no covariance: not a class for maximum likelihood.
        if (allZero || node->m_count < 2) node->m_valid = false;
    }
}

void StatContext::AccumulateMeans(StatDataM* first, bool products) {
    const std::size_t bands = m_bands;
    for (StatDataM* node = first; node; node = node->m_next) {
        // Counts are rebuilt from the file. MakeClasses gave each node one area's count, and
        // WalkClassPixels adds every area of the value.
        node->m_count = 0;
        node->m_mean.assign(bands, 0.0);
        if (products) static_cast<StatDataMx*>(node)->m_products.assign(bands * bands, 0.0);
    }
    if (!m_stream) return;
    WalkClassPixels(m_stream, m_bands, first, true, [&](StatDataM* node, const std::uint16_t* v) {
        for (std::size_t b = 0; b < bands; ++b) node->m_mean[b] += v[b];
        if (!products) return;
        double* sums = static_cast<StatDataMx*>(node)->m_products.data();
        // Two 16-bit values multiply in 32 bits without overflow, since 65535 * 65535 = 4294836225
        // is below 2^32.
        for (std::size_t i = 0; i < bands; ++i)
            for (std::size_t j = 0; j < bands; ++j) sums[i * bands + j] += double(std::uint32_t(v[i]) * v[j]);
    });
    // A class with no pixels keeps means of 0 instead of dividing by zero.
    for (StatDataM* node = first; node; node = node->m_next)
        for (double& m : node->m_mean) m = node->m_count ? m / double(node->m_count) : 0.0;
}

bool StatContext::ComputeStdDev(StatDataP* first) {
    for (StatDataM* node = first; node; node = node->m_next)
        static_cast<StatDataP*>(node)->m_stdDev.assign(m_bands, 0.0);
    if (!m_stream) return true;
    // Counts are not added again: the mean pass already set them, along with the means each
    // squared deviation uses.
    WalkClassPixels(m_stream, m_bands, first, false, [&](StatDataM* node, const std::uint16_t* v) {
        auto* p = static_cast<StatDataP*>(node);
        for (std::uint16_t b = 0; b < m_bands; ++b) {
            const double d = v[b] - node->m_mean[b];
            p->m_stdDev[b] += d * d;
        }
    });
    // This divides by N, not N - 1: band values 1, 2, 3 with mean 2 give sqrt(2 / 3), about 0.816.
    for (StatDataM* node = first; node; node = node->m_next)
        for (double& sd : static_cast<StatDataP*>(node)->m_stdDev)
            sd = node->m_count ? std::sqrt(sd / double(node->m_count)) : 0.0;
    return true;
}

void StatContext::DeleteClasses(StatDataM* first) {
    while (first) {
        StatDataM* next = first->m_next;
        delete first;
        first = next;
    }
}
