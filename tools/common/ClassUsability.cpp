/*
 * Decides whether a class's covariance matrix can be inverted by scaling it to correlations and
 * testing their determinant, and words the line that reports a class left out. A non-empty reason
 * from UnusableReason is what LeftOutLine puts after the class's name and value.
 */
#include "ClassUsability.h"

#include "libs/classgap/Matrix.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace tools {

namespace {

// Below this the determinant of the correlations is rounding noise: the covariance
// cannot be inverted with any meaning, whatever the bands' spreads.
constexpr double kSingularShare = 1e-12;

}  // namespace

std::string UnusableReason(const StatDataMx& c, int n) {
    if (c.m_count < 2)
        return "it has " + std::to_string(c.m_count) + (c.m_count == 1 ? " sample" : " samples") +
               ", too few for a covariance matrix";
    const std::string singular = "its covariance matrix is singular (" + std::to_string(c.m_count) + " samples)";
    // A band count below one, or a covariance shorter than n x n, is reported as singular rather
    // than read past its end.
    if (n < 1 || c.m_covariance.size() < std::size_t(n) * std::size_t(n)) return singular;
    std::vector<double> deviation(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double variance = c.m_covariance[std::size_t(i) * n + i];
        // NaN fails the `> 0` test too, so an undefined variance and a band without spread are
        // both singular.
        if (!std::isfinite(variance) || !(variance > 0.0)) return singular;
        deviation[std::size_t(i)] = std::sqrt(variance);
    }
    // Dividing by the deviations puts 1 on the diagonal, so the determinant does not depend on the
    // bands' units: variances 100 and 4 with covariance 20 give 20 / (10 x 2) = 1 off the diagonal
    // and a determinant of 0.
    TMatrix correlation(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            correlation.Val(i, j) =
                c.m_covariance[std::size_t(i) * n + j] / (deviation[std::size_t(i)] * deviation[std::size_t(j)]);
    const double determinant = correlation.Determinant();
    return std::isfinite(determinant) && determinant > kSingularShare ? std::string() : singular;
}

std::string LeftOutLine(const StatDataM& c, const std::string& reason) {
    // The name is read only within its field, so a name that fills the field without a terminator
    // still ends there.
    const std::string name(c.m_name, strnlen(c.m_name, sizeof c.m_name));
    return "Class " + name + " (value " + std::to_string(c.m_value) + ") is left out: " + reason;
}

}  // namespace tools
