/*
 * Fits polynomial mappings between the master (reference) and uncorrected positions of the GCPs by
 * least squares. FitPolynomial fits an inverse table of non-check points (reference to
 * uncorrected) and a forward table of all points (uncorrected to reference), using one CPolyFit
 * per axis. Each fit forms the normal equations, either from a design matrix or summed point by
 * point, and inverts them by Gauss-Jordan elimination. It then adds its fitted values to the table
 * rows. Coefficients reach the state only after all four fits succeed. WhyNoFit and NoFitRms
 * explain a failed fit by the point count or by points lying on one line, and PredictUncorrected
 * refits and evaluates the inverse mapping at a reference point.
 */
#include "tessmark/core/PolyFit.h"

#include "raster/core/CFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tessmark {
namespace {

// A pivot this small against its diagonal element means a column that the earlier
// ones explain: collinear or coincident points.
constexpr double kVanishingPivot = 1e-10;

// rowNumber counts rows in the table, not positions in the list. When check points are skipped,
// the two differ.
std::vector<GcpTableRow> FillTable(const std::vector<CGcpData>& list, bool withCheckPoints) {
    std::vector<GcpTableRow> rows;
    for (const CGcpData& g : list) {
        if (!withCheckPoints && g.m_checkPoint == 1) continue;
        GcpTableRow r;
        r.rowNumber = static_cast<std::int32_t>(rows.size());
        r.referenceX = static_cast<float>(g.m_reference.x);
        r.referenceY = static_cast<float>(g.m_reference.y);
        r.uncorrectedX = static_cast<float>(g.m_uncorrected.x);
        r.uncorrectedY = static_cast<float>(g.m_uncorrected.y);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace

// Order 1 needs 3 terms and order 2 needs 6.
int TermCount(int order) { return (order + 1) * (order + 2) / 2; }

CPolyFit::CPolyFit(int order, char axis, char method, int pointCount)
    : m_solution(static_cast<std::size_t>(tessmark::TermCount(order)), 0.0),
      m_pointCount(pointCount),
      m_terms(tessmark::TermCount(order)),
      m_order(order),
      m_axis(axis),
      m_method(method) {}

// x^l y^k for k = 0 .. order and, within each k, l = 0 .. order - k.
std::vector<double> CPolyFit::Terms(double x, double y) const {
    // Example: order 2 at x 2, y 3 gives 1, 2, 4 for y⁰, then 3, 6 for y¹, then 9, that is 1, x,
    // x², y, xy, y².
    std::vector<double> t;
    t.reserve(static_cast<std::size_t>(m_terms));
    double yk = 1.0;
    for (int k = 0; k <= m_order; ++k) {
        double term = yk;
        for (int l = 0; l <= m_order - k; ++l) {
            t.push_back(term);
            term *= x;
        }
        yk *= y;
    }
    return t;
}

double CPolyFit::Observation(const GcpTableRow& row, bool forward) const {
    // The forward fit predicts reference positions and the inverse fit predicts uncorrected ones,
    // on the axis this object was made for.
    if (forward) return m_axis == 'x' ? row.referenceX : row.referenceY;
    return m_axis == 'x' ? row.uncorrectedX : row.uncorrectedY;
}

// Design matrix A (one term row per point) and observations u; N = AᵀA, b = Aᵀu.
bool CPolyFit::SolveByDesignMatrix(const std::vector<GcpTableRow>& table, bool forward) {
    // Only the first m_pointCount rows of the table are used. Fit has already checked that the
    // table holds that many.
    const auto k = static_cast<std::size_t>(m_terms);
    const auto m = static_cast<std::size_t>(m_pointCount);
    std::vector<std::vector<double>> a(m);
    std::vector<double> u(m);
    for (std::size_t i = 0; i < m; ++i) {
        const GcpTableRow& r = table[i];
        a[i] = forward ? Terms(r.uncorrectedX, r.uncorrectedY) : Terms(r.referenceX, r.referenceY);
        u[i] = Observation(r, forward);
    }
    std::vector<double> n(k * k, 0.0), b(k, 0.0);
    for (std::size_t p = 0; p < k; ++p) {
        for (std::size_t q = 0; q < k; ++q)
            for (std::size_t i = 0; i < m; ++i) n[p * k + q] += a[i][p] * a[i][q];
        for (std::size_t i = 0; i < m; ++i) b[p] += a[i][p] * u[i];
    }
    return SolveNormalEquations(n, b);
}

// The same equations summed point by point: N += t tᵀ, b += t u.
bool CPolyFit::SolveByNormalSums(const std::vector<GcpTableRow>& table, bool forward) {
    const auto k = static_cast<std::size_t>(m_terms);
    std::vector<double> n(k * k, 0.0), b(k, 0.0);
    for (int i = 0; i < m_pointCount; ++i) {
        const GcpTableRow& r = table[static_cast<std::size_t>(i)];
        const auto t = forward ? Terms(r.uncorrectedX, r.uncorrectedY) : Terms(r.referenceX, r.referenceY);
        const double u = Observation(r, forward);
        for (std::size_t p = 0; p < k; ++p) {
            for (std::size_t q = 0; q < k; ++q) n[p * k + q] += t[p] * t[q];
            b[p] += t[p] * u;
        }
    }
    return SolveNormalEquations(n, b);
}

bool CPolyFit::SolveNormalEquations(std::vector<double>& n, const std::vector<double>& b) {
    // n is replaced by its inverse, and the coefficients are N⁻¹ b. On failure m_solution keeps
    // its previous values.
    if (!InvertNormalMatrix(n, m_terms)) return false;
    const auto k = static_cast<std::size_t>(m_terms);
    for (std::size_t p = 0; p < k; ++p) {
        double s = 0.0;
        for (std::size_t q = 0; q < k; ++q) s += n[p * k + q] * b[q];
        m_solution[p] = s;
    }
    return true;
}

bool CPolyFit::Fit(std::vector<GcpTableRow>& table, bool forward) {
    // There must be at least as many points as terms. Example: 2 points for order 1 (3 terms) are
    // refused before any solving.
    if (m_pointCount < m_terms || static_cast<std::size_t>(m_pointCount) > table.size()) return false;
    // 'v' sums the normal equations point by point; any other method builds the design matrix
    // first.
    const bool solved = m_method == 'v' ? SolveByNormalSums(table, forward) : SolveByDesignMatrix(table, forward);
    if (!solved) return false;
    for (int i = 0; i < m_pointCount; ++i) {
        GcpTableRow& r = table[static_cast<std::size_t>(i)];
        const auto t = forward ? Terms(r.uncorrectedX, r.uncorrectedY) : Terms(r.referenceX, r.referenceY);
        double value = 0.0;
        for (int p = 0; p < m_terms; ++p) value += m_solution[static_cast<std::size_t>(p)] * t[static_cast<std::size_t>(p)];
        (m_axis == 'x' ? r.fittedX : r.fittedY) += value;
        if (!forward) {
            r.residualX = r.uncorrectedX - r.fittedX;
            r.residualY = r.uncorrectedY - r.fittedY;
        }
    }
    return true;
}

bool CPolyFit::FitOutputToInput(std::vector<GcpTableRow>& table) { return Fit(table, false); }

bool CPolyFit::FitInputToOutput(std::vector<GcpTableRow>& table) { return Fit(table, true); }

// The list is walked in the same order FillTable used and check points are skipped, so the nth
// table row pairs with the nth non-check GCP. Example: two points, each off by 3 and 4, get error
// 5 each and give an RMS of sqrt(50 / 2) = 5.
double CPolyFit::ComputeResiduals(std::vector<CGcpData>& list, const std::vector<GcpTableRow>& table) const {
    double sum = 0.0;
    std::size_t row = 0;
    for (CGcpData& g : list) {
        if (g.m_checkPoint == 1) continue;
        if (row >= table.size() || row >= static_cast<std::size_t>(m_pointCount)) break;
        const GcpTableRow& r = table[row++];
        const double dx = r.fittedX - r.uncorrectedX;
        const double dy = r.fittedY - r.uncorrectedY;
        g.m_error = static_cast<float>(std::sqrt(dx * dx + dy * dy));
        sum += dx * dx + dy * dy;
    }
    return m_pointCount > 0 ? std::sqrt(sum / m_pointCount) : 0.0;
}

void CPolyFit::Store(char axis, Coefficients& x, Coefficients& y) const {
    Coefficients* target = axis == 'x' ? &x : axis == 'y' ? &y : nullptr;
    if (!target) return;
    // At most 6 coefficients are stored, each narrowed to float. An axis other than 'x' or 'y'
    // stores nothing.
    for (int p = 0; p < m_terms && p < 6; ++p) (*target)[static_cast<std::size_t>(p)] = static_cast<float>(m_solution[static_cast<std::size_t>(p)]);
}

void CPolyFit::StoreInverseCoefficients(char axis, TessmarkState& state) const {
    Store(axis, state.inverseCoefX, state.inverseCoefY);
}

void CPolyFit::StoreForwardCoefficients(char axis, TessmarkState& state) const {
    Store(axis, state.forwardCoefX, state.forwardCoefY);
}

// Gauss-Jordan elimination without row exchanges. Each pivot row is scaled to 1 and the entries
// below it are cleared, then the entries above each pivot are cleared from the last column back.
// The same row operations applied to the identity turn it into the inverse.
bool InvertNormalMatrix(std::vector<double>& n, int k) {
    const auto K = static_cast<std::size_t>(k);
    std::vector<double> inv(K * K, 0.0);
    std::vector<double> diagonal(K);
    for (std::size_t i = 0; i < K; ++i) {
        inv[i * K + i] = 1.0;
        diagonal[i] = n[i * K + i];
    }
    auto rowOp = [&](std::size_t target, std::size_t source, double d) {
        for (std::size_t c = 0; c < K; ++c) {
            n[target * K + c] -= d * n[source * K + c];
            inv[target * K + c] -= d * inv[source * K + c];
        }
    };
    for (std::size_t i = 0; i < K; ++i) {
        // What elimination leaves on the diagonal is the part of the column that the
        // earlier columns do not explain: next to nothing for degenerate points.
        const double p = n[i * K + i];
        // The pivot is compared with the element's value before elimination. Example: an original
        // diagonal of 50 with a pivot of 1e-12 fails because 1e-12 is not above 5e-9. The negated
        // test also rejects NaN, zero and negative pivots.
        if (!std::isfinite(p) || !(p > kVanishingPivot * std::fabs(diagonal[i]))) return false;
        for (std::size_t c = 0; c < K; ++c) {
            n[i * K + c] /= p;
            inv[i * K + c] /= p;
        }
        for (std::size_t j = i + 1; j < K; ++j) rowOp(j, i, n[j * K + i]);
    }
    // The unsigned counters are decremented in the loop test so that 0 is reached without
    // wrapping.
    for (std::size_t c = K; c-- > 0;)
        for (std::size_t r = c; r-- > 0;) rowOp(r, c, n[r * K + c]);
    // On success n holds the inverse. On a false return n is left partly eliminated.
    n = std::move(inv);
    return true;
}

bool FitPolynomial(TessmarkState& state, int order, int method) {
    if ((order != 1 && order != 2) || (method != 1 && method != 2)) return false;
    // Method 1 sums the normal equations point by point and method 2 uses the design matrix.
    const char m = method == 1 ? 'v' : 'c';
    std::vector<GcpTableRow> inverse = FillTable(state.gcpList, false);
    const int used = static_cast<int>(inverse.size());
    CPolyFit ix(order, 'x', m, used), iy(order, 'y', m, used);
    if (!ix.FitOutputToInput(inverse) || !iy.FitOutputToInput(inverse)) return false;
    // The forward table includes the check points, so it can have more rows than the inverse one.
    std::vector<GcpTableRow> forward = FillTable(state.gcpList, true);
    const int all = static_cast<int>(forward.size());
    CPolyFit fx(order, 'x', m, all), fy(order, 'y', m, all);
    if (!fx.FitInputToOutput(forward) || !fy.FitInputToOutput(forward)) return false;

    // The RMS and the per-GCP errors come from the inverse table. By this point both axes have
    // been fitted into that table.
    const double rms = ix.ComputeResiduals(state.gcpList, inverse);
    if (state.showRms) state.showRms(raster::CFormat("%2.6f", {rms}));
    ix.StoreInverseCoefficients('x', state);
    iy.StoreInverseCoefficients('y', state);
    fx.StoreForwardCoefficients('x', state);
    fy.StoreForwardCoefficients('y', state);
    // The state's table becomes the forward one. An earlier failure returns before this point,
    // leaving coefficients, errors and the table as they were.
    state.gcpTable = std::move(forward);
    return true;
}

bool RefitChosenOrder(TessmarkState& state) {
    const int order = state.firstOrder ? 1 : 2;
    // Too few points are caught first, so FitPolynomial runs only when it can succeed. This refit
    // always uses method 2.
    state.fitReady = NonCheckGcpCount(state) >= TermCount(order) && FitPolynomial(state, order, 2);
    // A list that could be fitted but is not says why instead of a number.
    if (!state.fitReady && state.showRms) state.showRms(NoFitRms(state));
    return state.fitReady;
}

namespace {

// All points on one line (or on one point): every cross product with the first
// two distinct points vanishes. Exact on the integer positions: the differences take
// 33 bits, so their products take 66 and are formed in 128.
bool OnOneLine(const std::vector<platform::CPoint>& points) {
    if (points.empty()) return true;
    const platform::CPoint a = points.front();
    // other is the first point that differs from the first one. If every point coincides, they
    // count as lying on one line.
    const auto other = std::find_if(points.begin(), points.end(), [a](platform::CPoint p) { return !(p == a); });
    if (other == points.end()) return true;
    using Wide = __int128;
    const Wide dx = Wide(other->x) - a.x, dy = Wide(other->y) - a.y;
    return std::all_of(points.begin(), points.end(), [&](platform::CPoint p) {
        return dx * (Wide(p.y) - a.y) == dy * (Wide(p.x) - a.x);
    });
}

// Where the GCPs lie on one line: "the master image", "the uncorrected image",
// "both images", or empty. The inverse fit reads the master points of the GCPs that
// are not check points, the forward fit the uncorrected points of all.
std::string LineImages(const TessmarkState& state) {
    std::vector<platform::CPoint> reference, uncorrected;
    for (const CGcpData& g : state.gcpList) {
        if (g.m_checkPoint != 1) reference.push_back(g.m_reference);
        uncorrected.push_back(g.m_uncorrected);
    }
    const bool inMaster = OnOneLine(reference), inUncorrected = OnOneLine(uncorrected);
    if (inMaster && inUncorrected) return "both images";
    if (inMaster) return "the master image";
    if (inUncorrected) return "the uncorrected image";
    return {};
}

}  // namespace

std::string WhyNoFit(const TessmarkState& state) {
    const int order = state.firstOrder ? 1 : 2;
    const int n = NonCheckGcpCount(state), needed = TermCount(order);
    const char* fit = order == 1 ? "first-order fit" : "second-order fit";
    // The point count is reported first, then points on one line, then the general case.
    if (n < needed) return raster::CFormat("%d GCPs are collected; a %s needs at least %d.", {n, fit, needed});
    if (const std::string where = LineImages(state); !where.empty())
        return raster::CFormat("The %d GCPs lie on one line in %s, so they fix no %s: add a GCP off that line.",
                               {n, where, fit});
    return raster::CFormat("The %d GCPs lie so that they fix no %s: add GCPs spread over the image.", {n, fit});
}

std::string NoFitRms(const TessmarkState& state) {
    const int order = state.firstOrder ? 1 : 2;
    // When the fit is ready, or the points are too few, this gives nothing, because there is no
    // degenerate layout to report.
    if (state.fitReady || NonCheckGcpCount(state) < TermCount(order)) return {};
    return LineImages(state).empty() ? "none: the GCPs fix no fit" : "none: the GCPs lie on one line";
}

bool PredictUncorrected(TessmarkState& state, platform::CPoint reference) {
    // The refit comes first, so the prediction always uses the current GCP list. It fails without
    // a fit or without a current GCP.
    if (!RefitChosenOrder(state) || !state.currentGcp) return false;
    const int order = state.firstOrder ? 1 : 2;
    const auto nearest = [](double v) {
        if (!std::isfinite(v)) return 0;
        // The value is rounded half up and held to the int range, and a non-finite value gives 0.
        // Example: 2.5 gives 3 and -2.5 gives -2.
        return static_cast<int>(std::clamp(std::floor(v + 0.5), double(INT_MIN), double(INT_MAX)));
    };
    state.currentGcp->m_uncorrected = {
        nearest(EvaluatePolynomial(state.inverseCoefX, order, reference.x, reference.y)),
        nearest(EvaluatePolynomial(state.inverseCoefY, order, reference.x, reference.y))};
    state.uncorrectedPicked = true;
    state.gcpPredicted = true;
    return true;
}

}  // namespace tessmark
