#pragma once
// Least-squares polynomials between the reference (master) and the uncorrected image,
// fitted to the GCP list: the inverse pair (reference position to uncorrected column
// and line) over the GCPs that are not check points, and the forward pair
// (uncorrected position to reference column and line) over all of them. Solved in
// double precision; the coefficients are kept as floats, which is what every reader
// evaluates.
#include "tessmark/core/TessmarkState.h"

#include <string>
#include <vector>

namespace tessmark {

// Terms of a polynomial of the order: 3 for order 1, 6 for order 2.
int TermCount(int order);

// c0 + c1 x + c2 y (order 1) or c0 + c1 x + c2 x² + c3 y + c4 xy + c5 y² (order 2).
// Inline: resampling evaluates it twice for every output pixel.
inline double EvaluatePolynomial(const Coefficients& c, int order, double x, double y) {
    if (order == 1) return c[0] + c[1] * x + c[2] * y;
    return c[0] + c[1] * x + c[2] * x * x + c[3] * y + c[4] * x * y + c[5] * y * y;
}

// The fit of one output coordinate over the first pointCount rows of a table.
class CPolyFit {
public:
    // order 1 or 2; axis 'x' (column) or 'y' (line); method 'c' (design matrix) or
    // 'v' (normal equations summed point by point).
    CPolyFit(int order, char axis, char method, int pointCount);

    // Inverse fit: the uncorrected coordinate from the reference position. Adds the
    // fitted values to the rows and sets their residuals. False, with the rows and the
    // solution unchanged, when the points do not determine the polynomial.
    bool FitOutputToInput(std::vector<GcpTableRow>& table);
    // Forward fit: the reference coordinate from the uncorrected position.
    bool FitInputToOutput(std::vector<GcpTableRow>& table);

    // After both inverse fits: each non-check GCP of the list takes the error of its
    // row (the r-th non-check GCP pairs with row r); answers the RMS error.
    double ComputeResiduals(std::vector<CGcpData>& list, const std::vector<GcpTableRow>& table) const;

    // Copy the solution into the state's inverse or forward array of the axis
    // ('x' or 'y'; any other letter copies nothing). Elements past the term count
    // keep their values.
    void StoreInverseCoefficients(char axis, TessmarkState& state) const;
    void StoreForwardCoefficients(char axis, TessmarkState& state) const;

    const std::vector<double>& Solution() const { return m_solution; }
    int TermCount() const { return m_terms; }

private:
    bool Fit(std::vector<GcpTableRow>& table, bool forward);
    bool SolveByDesignMatrix(const std::vector<GcpTableRow>& table, bool forward);
    bool SolveByNormalSums(const std::vector<GcpTableRow>& table, bool forward);
    bool SolveNormalEquations(std::vector<double>& n, const std::vector<double>& b);
    std::vector<double> Terms(double x, double y) const;
    double Observation(const GcpTableRow& row, bool forward) const;
    void Store(char axis, Coefficients& x, Coefficients& y) const;

    std::vector<double> m_solution;
    int m_pointCount;
    int m_terms;
    int m_order;
    char m_axis;
    char m_method;
};

// Inverts a symmetric positive definite k x k matrix in place by Gauss-Jordan
// elimination without row exchanges. False, leaving the matrix unspecified, when a
// pivot vanishes against its original diagonal element: the points are degenerate.
bool InvertNormalMatrix(std::vector<double>& n, int k);

// Fits all four polynomials of the order over the state's GCP list (method 1 'v',
// 2 'c'), sets the GCPs' errors and shows the RMS. True when the fit stands; false
// when the non-check GCPs are fewer than the terms or the points are degenerate, and
// then the coefficients, errors and table stay as they were.
bool FitPolynomial(TessmarkState& state, int order, int method);

// The one rule every caller follows after the list or the chosen order changed:
// fit the chosen order when the non-check GCPs reach its term count; the fit is
// ready exactly when that fit stands.
bool RefitChosenOrder(TessmarkState& state);

// Why the list fixes no polynomial of the chosen order, in a user's words, for a
// list no fit stands for: too few GCPs, GCPs on one line (in the master, the
// uncorrected image or both), or otherwise placed so that they fix none.
std::string WhyNoFit(const TessmarkState& state);
// The short form the RMS field shows in place of a number while the list holds
// enough GCPs but no fit stands; empty otherwise.
std::string NoFitRms(const TessmarkState& state);

// After a reference point was picked: refits the chosen order and, when the fit
// stands, takes the uncorrected point of the GCP being picked from the inverse
// polynomial, at the nearest pixel (the same rule as rectification). True when it
// predicted.
bool PredictUncorrected(TessmarkState& state, platform::CPoint reference);

}  // namespace tessmark
