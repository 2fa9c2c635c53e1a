/*
 * Tests FitModel, which fits a first-order (three-term) or second-order (six-term) polynomial to
 * point pairs, together with PolyModel::Evaluate and ModelText. Exact maps sampled on a sheared
 * grid check that each order recovers its map. Noisy samples check the least-squares normal
 * equations. Degenerate point sets or an unsupported order must give no model. The term order
 * throughout is 1, x, y, xy, x², y².
 */
#include "tools/alignor/core/PolyModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace alignor;

namespace {

using Map = std::function<void(double x, double y, double* u, double* v)>;

struct Points {
    std::vector<double> x, y, u, v;
};

// A grid of image points and their images under a map.
Points Sample(const Map& map, int nx, int ny, double x0, double y0, double step) {
    Points p;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // The rows and columns are sheared slightly, by 0.37 in x per row and 0.21 in y per
            // column, so the points never form a product grid. Row 1, column 2 of a grid starting
            // at 0 with step 300 is (600.37, 300.42).
            double x = x0 + i * step + j * 0.37, y = y0 + j * step + i * 0.21, u, v;
            map(x, y, &u, &v);
            p.x.push_back(x), p.y.push_back(y), p.u.push_back(u), p.v.push_back(v);
        }
    return p;
}

// An empty optional means that no model could be fitted.
std::optional<PolyModel> Fit(const Points& p, int order) { return FitModel(p.x, p.y, p.u, p.v, order); }

}  // namespace

// Image pixels to map metres in the millions and back: both orders recover their map
// exactly, whichever way the fit runs.
TEST(PolyModel, BothOrdersRecoverTheirMapExactly) {
    struct Case {
        const char* name;
        int order;
        Map map;
        double x0, y0, step, tolerance;
    };
    // In the metres-to-pixels cases the inputs themselves are near a million, so the fit must stay
    // exact for large x and y as well as for large outputs.
    const Case cases[] = {
        {"affine, pixels to metres", 1,
         [](double x, double y, double* u, double* v) {
             *u = 1012345.5 + 23.5 * x + 1.25 * y;
             *v = 2345678.25 - 0.75 * x - 24.5 * y;
         },
         0, 0, 300, 1e-6},
        {"affine, metres to pixels", 1,
         [](double x, double y, double* u, double* v) {
             *u = (x - 1012345.5) / 23.5 + 0.001 * (y - 2345678.0);
             *v = (2345678.25 - y) / 24.5;
         },
         1012345.5, 2300000, 7000, 1e-7},
        {"quadratic, pixels to metres", 2,
         [](double x, double y, double* u, double* v) {
             *u = 1012345.5 + 23.5 * x + 1.25 * y + 1e-4 * x * y + 2e-4 * x * x - 3e-5 * y * y;
             *v = 2345678.25 - 0.75 * x - 24.5 * y - 2e-5 * x * y + 1e-5 * x * x + 4e-4 * y * y;
         },
         0, 0, 250, 1e-5},
        {"quadratic, metres to pixels", 2,
         [](double x, double y, double* u, double* v) {
             const double a = (x - 1.0e6) / 20.0, b = (2.3e6 - y) / 20.0;
             *u = 5 + a + 1e-5 * a * b + 2e-5 * a * a;
             *v = 7 + b - 3e-5 * b * b + 1e-5 * a * b;
         },
         1.0e6, 2.25e6, 9000, 1e-6},
    };
    for (const Case& c : cases) {
        // Twelve points in a 4 × 3 layout, twice the six terms of a second-order fit.
        const Points p = Sample(c.map, 4, 3, c.x0, c.y0, c.step);
        const auto m = Fit(p, c.order);
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->order, c.order);
        EXPECT_EQ(m->terms, c.order == 1 ? 3 : 6);
        for (double fx : {0.1, 0.5, 0.93})
            for (double fy : {0.2, 0.77}) {
                // The evaluation points fall inside the sampled extent, at fractions of the three
                // steps across and the two steps down.
                const double x = c.x0 + fx * 3 * c.step, y = c.y0 + fy * 2 * c.step;
                double u, v, mu, mv;
                c.map(x, y, &u, &v);
                m->Evaluate(x, y, &mu, &mv);
                EXPECT_NEAR(mu, u, c.tolerance) << c.name;
                EXPECT_NEAR(mv, v, c.tolerance) << c.name;
            }
    }
}

// With more points than terms the residuals are orthogonal to every term: the
// normal equations hold.
TEST(PolyModel, LeastSquaresResidualsAreOrthogonalToTheTerms) {
    for (int order : {1, 2}) {
        // The underlying map is a plain shift that flips y. The sine and cosine offsets added next
        // ensure that no model fits the points exactly.
        Points p = Sample([](double x, double y, double* u, double* v) { *u = 3 + x; *v = 4 - y; }, 5, 4, 0, 0, 10);
        for (std::size_t i = 0; i < p.u.size(); ++i) {
            p.u[i] += std::sin(double(i) * 1.7) * 0.8;
            p.v[i] += std::cos(double(i) * 2.3) * 0.6;
        }
        const auto m = Fit(p, order);
        ASSERT_TRUE(m);
        // sums[0] collects the x residual times each term, and sums[1] the y residual. The normal
        // equations make every sum close to zero.
        double sums[2][6] = {};
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            double mu, mv;
            m->Evaluate(p.x[i], p.y[i], &mu, &mv);
            const double t[6] = {1, p.x[i], p.y[i], p.x[i] * p.y[i], p.x[i] * p.x[i], p.y[i] * p.y[i]};
            for (int k = 0; k < m->terms; ++k) {
                sums[0][k] += (p.u[i] - mu) * t[k];
                sums[1][k] += (p.v[i] - mv) * t[k];
            }
        }
        for (int k = 0; k < m->terms; ++k) {
            EXPECT_NEAR(sums[0][k], 0.0, 1e-6) << order << " " << k;
            EXPECT_NEAR(sums[1][k], 0.0, 1e-6) << order << " " << k;
        }
    }
}

TEST(PolyModel, NoModelFromTooFewOrDependentPoints) {
    struct Case {
        const char* name;
        int order;
        std::vector<double> x, y;
    };
    // Eight points on a circle of radius 100 about (500, 300). On it, x² + y² − 1000x − 600y is a
    // constant, so the six second-order terms are linearly dependent, while the three first-order
    // terms are not.
    std::vector<double> cx, cy;
    for (int i = 0; i < 8; ++i) {
        cx.push_back(500 + 100 * std::cos(i * 0.785398)), cy.push_back(300 + 100 * std::sin(i * 0.785398));
    }
    // Too few points (two for three terms, five for six), collinear points, a single repeated
    // point and an order above two must each give no model.
    const Case cases[] = {
        {"two points, order 1", 1, {0, 10}, {0, 5}},
        {"five points, order 2", 2, {0, 10, 0, 10, 5}, {0, 0, 10, 10, 3}},
        {"all on one line", 1, {0, 10, 20, 30}, {5, 25, 45, 65}},
        {"all one point", 1, {7, 7, 7}, {3, 3, 3}},
        {"all on one circle, order 2", 2, cx, cy},
        {"order 3", 3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 3, 1, 4, 1, 5, 9, 2, 6, 5}},
    };
    for (const Case& c : cases) {
        std::vector<double> u(c.x.size()), v(c.x.size());
        // u and v are an exact affine map of x and y, so any failure can come only from the point
        // layout or the order.
        for (std::size_t i = 0; i < u.size(); ++i) u[i] = 2 * c.x[i] + 1, v[i] = c.y[i] - 3;
        EXPECT_FALSE(FitModel(c.x, c.y, u, v, c.order)) << c.name;
    }
    // The same circle fixes a first-order model.
    std::vector<double> u(cx.size(), 1.0), v(cx.size(), 2.0);
    EXPECT_TRUE(FitModel(cx, cy, u, v, 1));
}

TEST(PolyModel, ModelText) {
    // A default model reports that it has not been computed.
    EXPECT_EQ(ModelText(PolyModel{}), "Model Not yet Computed");
    PolyModel m;
    m.order = 1, m.terms = 3;
    // Coefficients print in term order with six decimals, a negative one follows "+ " as it
    // stands, and 1e-7 prints as 0.000000.
    m.P = {1.5, -2, 0.25, 0, 0, 0};
    m.Q = {-1000000.125, 0, 1e-7, 0, 0, 0};
    EXPECT_EQ(ModelText(m), "X = 1.500000 + -2.000000 x + 0.250000 y\nY = -1000000.125000 + 0.000000 x + 0.000000 y");
    m.order = 2, m.terms = 6;
    m.P = {1, 2, 3, 4, 5, 6};
    m.Q = {-1, -2, -3, -4, -5, -6};
    EXPECT_EQ(ModelText(m),
              "X = 1.000000 + 2.000000 x + 3.000000 y  4.000000 xy + 5.000000 x**2 + 6.000000 y**2\n"
              "Y = -1.000000 + -2.000000 x + -3.000000 y  -4.000000 xy + -5.000000 x**2 + -6.000000 y**2\n");
}
