#pragma once
// First-order polynomials the mapping tests take: an affine map, the identity, a turn.
#include "tessmark/core/Resample.h"

#include <cmath>

namespace fixture {

inline tessmark::Polynomial Affine(float c0, float cx, float cy, float d0, float dx, float dy) {
    return {{c0, cx, cy, 0, 0, 0}, {d0, dx, dy, 0, 0, 0}, 1};
}

inline const tessmark::Polynomial kIdentity = Affine(0, 1, 0, 0, 0, 1);

// A turn by `degrees` about (cx, cy), moved by (dx, dy), scaled by `scale`.
inline tessmark::Polynomial Turned(double degrees, double cx, double cy, double dx, double dy, double scale = 1) {
    const double a = degrees * M_PI / 180.0, c = std::cos(a) * scale, s = std::sin(a) * scale;
    return Affine(float(cx + dx - c * cx + s * cy), float(c), float(-s), float(cy + dy - s * cx - c * cy), float(s),
                  float(c));
}

}  // namespace fixture
