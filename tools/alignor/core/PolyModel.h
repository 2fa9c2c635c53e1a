#pragma once
// The least-squares polynomial model both registration programs fit between two
// point sets: order 1 (terms 1, x, y) or order 2 (1, x, y, xy, x², y²); P gives the
// output x, Q the output y.
#include <array>
#include <optional>
#include <span>
#include <string>

namespace alignor {

// (order + 1)(order + 2) / 2: 3 or 6; 0 for any other order.
int TermCount(int order);

struct PolyModel {
    int order = 0;
    int terms = 0;  // 0: no model
    std::array<double, 6> P{};
    std::array<double, 6> Q{};

    bool Computed() const { return terms > 0; }
    // Sums of the coefficients times the terms of (x, y), in term order. Inline and
    // spelled out: the engines evaluate it for every output pixel.
    void Evaluate(double x, double y, double* outX, double* outY) const {
        double sx = 0.0, sy = 0.0;
        if (terms == 3 || terms == 6) {
            sx = 0.0 + P[0] * 1.0, sy = 0.0 + Q[0] * 1.0;
            sx += P[1] * x, sy += Q[1] * x;
            sx += P[2] * y, sy += Q[2] * y;
            if (terms == 6) {
                const double xy = x * y, xx = x * x, yy = y * y;
                sx += P[3] * xy, sy += Q[3] * xy;
                sx += P[4] * xx, sy += Q[4] * xx;
                sx += P[5] * yy, sy += Q[5] * yy;
            }
        }
        if (outX) *outX = sx;
        if (outY) *outY = sy;
    }
};

// Fits every point, all equally weighted. Nothing when the order is not 1 or 2, the
// arrays differ in length, there are fewer points than terms, or the points do not
// fix the model (all on one line, or on one conic for order 2).
std::optional<PolyModel> FitModel(std::span<const double> inX, std::span<const double> inY,
                                  std::span<const double> outX, std::span<const double> outY, int order);

// The text of the Model button: "Model Not yet Computed" without a model.
std::string ModelText(const PolyModel& model);

}  // namespace alignor
