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
    // Sums of the coefficients times the terms of (x, y), in term order. Inline: the
    // engines evaluate it for every output pixel.
    void Evaluate(double x, double y, double* outX, double* outY) const {
        const double t[6] = {1.0, x, y, terms == 6 ? x * y : 0.0, terms == 6 ? x * x : 0.0, terms == 6 ? y * y : 0.0};
        double sx = 0.0, sy = 0.0;
        for (int k = 0; k < terms; ++k) {
            sx += P[std::size_t(k)] * t[k];
            sy += Q[std::size_t(k)] * t[k];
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
