/*
 * Checks the default ellipsoid's literals and derived eccentricities, that both projections start
 * from that ellipsoid and the same false origin, and arc lengths on a sphere, where each value has
 * a closed form.
 */
#include "libs/cartogen/GEllipse.h"
#include "libs/cartogen/Lambert.h"
#include "libs/cartogen/TMercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Ellipsoid, DefaultIsEverest1830) {
    GEllipse e;
    // Exact equality holds because the fields keep the literals they were initialized with.
    EXPECT_EQ(e.m_a, 6377301.243);
    EXPECT_EQ(e.m_b, 6356100.231);
    EXPECT_EQ(e.m_f, 0.003324448883965);
    EXPECT_EQ(e.m_pi, 3.141592653589793);
    EXPECT_NEAR(e.m_e2, 0.0066378, 1e-7);
    EXPECT_NEAR(e.m_e, std::sqrt(e.m_e2), 1e-15);
    EXPECT_NEAR(e.m_eHalf, e.m_e / 2, 1e-15);
    // e'^2 = e^2/(1 - e^2) follows from the two definitions over a^2 and b^2.
    EXPECT_NEAR(e.m_ep2, e.m_e2 / (1 - e.m_e2), 1e-15);
}

TEST(Ellipsoid, DerivedClassesStartOnTheSameEllipsoid) {
    Lambert l;
    TMercator t;
    EXPECT_EQ(l.m_a, 6377301.243);
    EXPECT_EQ(t.m_b, 6356100.231);
    EXPECT_EQ(l.m_falseEasting, 1000000.0);
    EXPECT_EQ(l.m_falseNorthing, 1000000.0);
    EXPECT_EQ(t.m_falseEastingIn, 1000000.0);
    EXPECT_EQ(t.m_falseNorthingIn, 1000000.0);
    EXPECT_EQ(l.m_computed, 0);
}

TEST(Ellipsoid, AxesGiveFlattening) {
    GEllipse sphere(6371000.0, 6371000.0);
    EXPECT_EQ(sphere.m_f, 0.0);
    EXPECT_EQ(sphere.m_e2, 0.0);
    GEllipse wgs(6378137.0, 6356752.314245);
    // The WGS 84 axes must give its inverse flattening.
    EXPECT_NEAR(1.0 / wgs.m_f, 298.257223563, 1e-6);
}

TEST(Ellipsoid, BoundsAndArcLengths) {
    GEllipse sphere(6371000.0, 6371000.0);
    sphere.SetBounds(0, 1, 10, 12);
    EXPECT_NEAR(sphere.m_lat2, M_PI / 180, 1e-15);
    EXPECT_NEAR(sphere.m_lon1, 10 * M_PI / 180, 1e-15);
    // On a sphere: two degrees of the equator, one degree of meridian.
    const double degree = 6371000.0 * M_PI / 180;
    EXPECT_NEAR(sphere.Length_Parallel(0.0), 2 * degree, 1e-3);
    // At 60 degrees cos phi is 1/2, so two degrees of longitude shrink to one degree of arc.
    EXPECT_NEAR(sphere.Length_Parallel(M_PI / 3), degree, 1e-3);
    EXPECT_NEAR(sphere.Length_Meridian(0.5), degree, 1e-3);
}

}  // namespace
