#pragma once
// The three resampling rules of the registration engines, over a window of input
// lines. Image coordinates put the centre of pixel (c, r) at (c, r): nearest takes the
// pixel whose centre is closest (an exact half goes to the lower one), bilinear and
// cubic interpolate between pixel centres.
#include <cmath>

namespace alignor {

enum Resampling { kNearest = 1, kBilinear = 2, kCubic = 3 };

// Floor, plus one when the fraction times ten exceeds 5: 10.5 gives 10, 10.51 gives 11.
inline int RoundPixel(double u) {
    const double f = std::floor(u);
    return static_cast<int>(f) + ((u - f) * 10.0 > 5.0 ? 1 : 0);
}

// Cubic convolution weights of the four samples around a point at fraction t.
inline void CubicWeights(double t, double w[4]) {
    const double s = 1.0 - t;
    w[0] = -t * s * s;
    w[1] = 1.0 - 2.0 * t * t + t * t * t;
    w[2] = t * (1.0 + t - t * t);
    w[3] = t * t * (t - 1.0);
}

// Columns and lines each rule needs around a point: nearest none, bilinear one, cubic two.
inline int MarginOf(int method) { return method == kBilinear ? 1 : method == kCubic ? 2 : 0; }

// The point (u, v) lies where the rule may sample it: nearest wherever its pixel is
// one of the image's (the first line and column included, whose centres an exact fit
// maps a hair either side of 0), the others strictly inside by their margin.
inline bool Inside(int method, double u, double v, int cols, int rows) {
    if (method == kNearest) {
        const int c = RoundPixel(u), r = RoundPixel(v);
        return c >= 0 && c < cols && r >= 0 && r < rows;
    }
    const int m = MarginOf(method);
    return u > m && u < cols - m && v > m && v < rows - m;
}

}  // namespace alignor
