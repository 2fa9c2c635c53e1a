// The fit works on coordinates centred on their mean and scaled to about one, so the
// normal matrix stays well conditioned even for map coordinates in the millions and
// second-order terms; the coefficients are then turned back into the terms of the
// original coordinates, which is the same least-squares solution.
#include "tools/alignor/core/PolyModel.h"

#include "libs/classgap/Matrix.h"
#include "tools/alignor/core/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace alignor {

namespace {

// The normal matrix scaled to a unit diagonal has a determinant between 0 and 1 (the
// product of its LU pivots); below this the terms are linearly dependent up to
// rounding. TMatrix::Invert replaces a vanishing pivot and goes on, so it cannot
// tell by itself.
constexpr double kSingularScaledDeterminant = 1e-12;

void Terms(double x, double y, int terms, double* t) {
    t[0] = 1.0;
    t[1] = x;
    t[2] = y;
    if (terms == 6) {
        t[3] = x * y;
        t[4] = x * x;
        t[5] = y * y;
    }
}

// Centre and half-range of one coordinate; nothing when every point shares it.
struct Axis {
    double centre = 0.0;
    double scale = 1.0;
};

std::optional<Axis> AxisOf(std::span<const double> v) {
    double sum = 0.0;
    for (double x : v) sum += x;
    Axis a;
    a.centre = sum / double(v.size());
    double spread = 0.0;
    for (double x : v) spread = std::max(spread, std::fabs(x - a.centre));
    if (!(spread > 0.0) || !std::isfinite(spread)) return std::nullopt;
    a.scale = spread;
    return a;
}

bool Singular(TMatrix& normal, int t) {
    TMatrix scaled(t, t);
    for (int i = 0; i < t; ++i)
        if (!(normal.Val(i, i) > 0.0)) return true;
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j)
            scaled.Val(i, j) = normal.Val(i, j) / std::sqrt(normal.Val(i, i) * normal.Val(j, j));
    return std::fabs(scaled.Determinant()) < kSingularScaledDeterminant;
}

// Coefficients c of the scaled terms a = (x - cx)/sx, b = (y - cy)/sy as
// coefficients of x and y.
std::array<double, 6> Unscale(const std::array<double, 6>& c, int terms, const Axis& ax, const Axis& ay) {
    const double al = 1.0 / ax.scale, be = -ax.centre / ax.scale;
    const double ga = 1.0 / ay.scale, de = -ay.centre / ay.scale;
    std::array<double, 6> p{};
    p[0] = c[0] + c[1] * be + c[2] * de;
    p[1] = c[1] * al;
    p[2] = c[2] * ga;
    if (terms == 6) {
        p[0] += c[3] * be * de + c[4] * be * be + c[5] * de * de;
        p[1] += c[3] * al * de + 2.0 * c[4] * al * be;
        p[2] += c[3] * be * ga + 2.0 * c[5] * ga * de;
        p[3] = c[3] * al * ga;
        p[4] = c[4] * al * al;
        p[5] = c[5] * ga * ga;
    }
    return p;
}

}  // namespace

int TermCount(int order) { return order == 1 ? 3 : order == 2 ? 6 : 0; }

std::optional<PolyModel> FitModel(std::span<const double> inX, std::span<const double> inY,
                                  std::span<const double> outX, std::span<const double> outY, int order) {
    const int t = TermCount(order);
    const std::size_t n = inX.size();
    if (t == 0 || inY.size() != n || outX.size() != n || outY.size() != n || n < std::size_t(t)) return std::nullopt;
    const auto ax = AxisOf(inX), ay = AxisOf(inY);
    if (!ax || !ay) return std::nullopt;

    TMatrix normal(t, t);
    std::array<double, 6> rx{}, ry{};
    double row[6];
    for (std::size_t i = 0; i < n; ++i) {
        Terms((inX[i] - ax->centre) / ax->scale, (inY[i] - ay->centre) / ay->scale, t, row);
        for (int j = 0; j < t; ++j) {
            for (int k = 0; k < t; ++k) normal.Val(j, k) += row[j] * row[k];
            rx[std::size_t(j)] += row[j] * outX[i];
            ry[std::size_t(j)] += row[j] * outY[i];
        }
    }
    if (Singular(normal, t) || !normal.Invert()) return std::nullopt;

    std::array<double, 6> cx{}, cy{};
    for (int j = 0; j < t; ++j)
        for (int k = 0; k < t; ++k) {
            cx[std::size_t(j)] += normal.Val(j, k) * rx[std::size_t(k)];
            cy[std::size_t(j)] += normal.Val(j, k) * ry[std::size_t(k)];
        }
    PolyModel m;
    m.order = order;
    m.terms = t;
    m.P = Unscale(cx, t, *ax, *ay);
    m.Q = Unscale(cy, t, *ax, *ay);
    for (int k = 0; k < t; ++k)
        if (!std::isfinite(m.P[std::size_t(k)]) || !std::isfinite(m.Q[std::size_t(k)])) return std::nullopt;
    return m;
}

std::string ModelText(const PolyModel& m) {
    if (!m.Computed()) return "Model Not yet Computed";
    auto f = [](double v) { return FormatFixed(v, 6); };
    if (m.terms == 3)
        return "X = " + f(m.P[0]) + " + " + f(m.P[1]) + " x + " + f(m.P[2]) + " y\nY = " + f(m.Q[0]) + " + " +
               f(m.Q[1]) + " x + " + f(m.Q[2]) + " y";
    auto line = [&](const char* name, const std::array<double, 6>& c) {
        return std::string(name) + " = " + f(c[0]) + " + " + f(c[1]) + " x + " + f(c[2]) + " y  " + f(c[3]) +
               " xy + " + f(c[4]) + " x**2 + " + f(c[5]) + " y**2\n";
    };
    return line("X", m.P) + line("Y", m.Q);
}

}  // namespace alignor
