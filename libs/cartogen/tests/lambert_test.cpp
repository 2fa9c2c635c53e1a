/*
 * Tests Lambert against reference coordinates in three set-ups: fitted to an area, with its own
 * origin latitude, and in the southern hemisphere; the last two are built by writing members, so
 * their constants come from the first conversion. Forward results must match to a millimetre,
 * inverse ones to a nanodegree after turning radians into degrees. Further tests pin the fitted
 * parameters, the lazy recomputation and its invalidation by setters, the tangent cone, a cone
 * that cannot be formed and where the standard parallels fall.
 */
#include "libs/cartogen/Lambert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// ConvertToLL returns radians; multiplying by kDeg compares in degrees.
constexpr double kDeg = 180.0 / M_PI;

struct Point {
    double lon, lat;         // degrees
    double easting, northing;
};

// Reference values from PROJ 9.1.1:
//   cs2cs -f %.6f +proj=longlat +a=6377301.243 +b=6356100.231 +to <projection>
//         +a=6377301.243 +b=6356100.231 +units=m
// and checked back with the inverse to 5e-12 degrees.

// +proj=lcc +lat_1=13 +lat_2=33 +lat_0=23.127932827606877 +lon_0=83 +x_0=1000000 +y_0=1000000
// (the projection fitted to 8-38 N, 68-98 E; its origin latitude is asin(n)).
const std::vector<Point> kFittedArea = {
    {83, 20, 1000000.000000, 658758.217344},     {85.3, 20.7, 1236152.180700, 737027.227830},
    {70, 10, -437928.471605, -378959.920679},    {97, 37, 2263326.319871, 2590456.186309},
    {75.5, 30.25, 283899.093400, 1797560.765492}, {90, 8, 1785760.773138, -648596.916368},
};

// +proj=lcc +lat_1=12.472944 +lat_2=35.172806 +lat_0=32.5 +lon_0=68 +x_0=2743195.5 +y_0=914398.5
// (an origin latitude other than asin(n), as a two-parallel GeoTIFF gives it).
const std::vector<Point> kOwnOrigin = {
    {68, 32.5, 2743195.500000, 914398.500000}, {72, 28, 3129828.073791, 427689.498573},
    {62, 36, 2200775.179485, 1312994.422972},  {75, 20, 3462793.772213, -429371.976727},
    {66.25, 39.5, 2589821.887074, 1694985.094394},
};

// +proj=lcc +lat_1=-10 +lat_2=-30 +lat_0=-20 +lon_0=135 +x_0=500000 +y_0=10000000
const std::vector<Point> kSouthern = {
    {135, -20, 500000.000000, 10000000.000000}, {140, -25.5, 997162.439148, 9391849.176540},
    {128, -12, -257885.250981, 10858823.009270}, {131.75, -33, 193002.838496, 8566296.480541},
};

Lambert fittedArea() {
    Lambert l;
    // The area 8-38 N, 68-98 E gives parallels 13 and 33 and central meridian 83.
    l.ComputeProParameters(8, 38, 68, 98);
    return l;
}

// Set up the way a GeoTIFF reader does: members written directly, constants
// computed on the first conversion.
Lambert fromMembers(double p1, double p2, double lon0, double lat0, double fe, double fn) {
    Lambert l;
    l.m_stdParallel1 = p1;
    l.m_stdParallel2 = p2;
    l.m_centralMeridian = lon0;
    l.m_centralParallel = lat0;
    // SetFalseOrigin leaves m_computed at 0, so the first conversion computes the constants.
    l.SetFalseOrigin(fe, fn);
    return l;
}

struct ProjectionCase {
    const char* name;
    Lambert lambert;
    // A reference into the namespace-scope vectors, which outlive every case.
    const std::vector<Point>& points;
};

std::vector<ProjectionCase> projectionCases() {
    return {
        {"fitted area", fittedArea(), kFittedArea},
        {"own origin", fromMembers(12.472944, 35.172806, 68, 32.5, 2743195.5, 914398.5), kOwnOrigin},
        {"southern", fromMembers(-10, -30, 135, -20, 500000, 10000000), kSouthern},
    };
}

TEST(LambertProjection, ForwardMatchesProjWithinOneMillimetre) {
    // Each case holds its own Lambert, so the first point computes its constants and later points
    // reuse them.
    for (auto& c : projectionCases()) {
        for (const auto& p : c.points) {
            SCOPED_TRACE(testing::Message() << c.name << " " << p.lon << " " << p.lat);
            double e = 0, n = 0;
            c.lambert.ConvertToMM(p.lon, p.lat, &e, &n);
            EXPECT_NEAR(e, p.easting, 1e-3);
            EXPECT_NEAR(n, p.northing, 1e-3);
            double lon = p.lon, lat = p.lat;
            // The in-place overload must give the same numbers as the four-argument one.
            c.lambert.ConverttoMM(&lon, &lat);
            EXPECT_NEAR(lon, p.easting, 1e-3);
            EXPECT_NEAR(lat, p.northing, 1e-3);
        }
    }
}

TEST(LambertProjection, InverseMatchesProjWithinNanodegree) {
    for (auto& c : projectionCases()) {
        for (const auto& p : c.points) {
            SCOPED_TRACE(testing::Message() << c.name << " " << p.lon << " " << p.lat);
            double lon = 0, lat = 0;
            c.lambert.ConvertToLL(&lon, &lat, p.easting, p.northing);
            EXPECT_NEAR(lon * kDeg, p.lon, 1e-9);
            EXPECT_NEAR(lat * kDeg, p.lat, 1e-9);
        }
    }
}

TEST(LambertProjection, RoundTripWithOwnOrigin) {
    // Origin latitude 15 is not asin(n), and the points run outside the parallels 20 and 30, down
    // to 5 and up to 38.
    Lambert l = fromMembers(20, 30, 80, 15, 500000, 200000);
    for (double lat : {5.0, 15.0, 24.5, 38.0})
        for (double lon : {70.0, 80.0, 91.25}) {
            double e = 0, n = 0, backLon = 0, backLat = 0;
            l.ConvertToMM(lon, lat, &e, &n);
            l.ConvertToLL(&backLon, &backLat, e, n);
            EXPECT_NEAR(backLon * kDeg, lon, 1e-9);
            EXPECT_NEAR(backLat * kDeg, lat, 1e-9);
        }
}

TEST(LambertParameters, FittedToAnArea) {
    Lambert l = fittedArea();
    EXPECT_EQ(l.m_computed, 1);
    EXPECT_DOUBLE_EQ(l.m_stdParallel1, 13);
    EXPECT_DOUBLE_EQ(l.m_stdParallel2, 33);
    EXPECT_DOUBLE_EQ(l.m_centralMeridian, 83);
    EXPECT_DOUBLE_EQ(l.m_lonRange, 30);
    EXPECT_NEAR(l.m_centralParallel, std::asin(l.m_n) * kDeg, 1e-12);
    EXPECT_NEAR(l.m_centralParallel, 23.1279328276, 1e-9);
    // k0 is the scale on the origin parallel: below 1 between the standard parallels.
    EXPECT_NEAR(l.m_scaleFactor, 0.98488234669, 1e-10);
    // Since sin(phi0) = n, rho0 must equal k0 N(phi0) / tan(phi0), with N = a / sqrt(1 - e^2 n^2).
    EXPECT_NEAR(l.m_rho0, l.m_scaleFactor * 6377301.243 /
                              (std::sqrt(1 - l.m_e2 * l.m_n * l.m_n) * std::tan(std::asin(l.m_n))),
                1e-6);
}

TEST(LambertParameters, CentralMeridianMapsToFalseEasting) {
    Lambert l = fittedArea();
    double e = 0, n = 0;
    // On the central meridian theta is 0, so the easting is the false easting at any latitude.
    l.ConvertToMM(83, 31.5, &e, &n);
    EXPECT_NEAR(e, 1000000.0, 1e-9);
    double lon = 0, lat = 0;
    // An easting equal to the false easting gives x = 0, theta 0 and the central meridian back.
    l.ConvertToLL(&lon, &lat, 1000000.0, 1234567.0);
    EXPECT_NEAR(lon, 83 / kDeg, 1e-15);
}

TEST(LambertParameters, ConstantsStayStableAcrossRecomputation) {
    Lambert l = fromMembers(12.472944, 35.172806, 68, 32.5, 2743195.5, 914398.5);
    l.ComputeFromStps();
    const double n = l.m_n, rho0 = l.m_rho0;
    l.ComputeFromStps();  // the parallels stay in degrees, so a second run agrees
    EXPECT_EQ(l.m_n, n);
    EXPECT_EQ(l.m_rho0, rho0);
    EXPECT_DOUBLE_EQ(l.m_stdParallel1, 12.472944);
}

TEST(LambertParameters, SettersInvalidateTheConstants) {
    Lambert l = fittedArea();
    // Changing the parallels after a fit drops m_computed; with the own-origin set-up in place,
    // the next conversion must reproduce its reference point.
    l.SetStandardParallels(12.472944, 35.172806);
    EXPECT_EQ(l.m_computed, 0);
    l.SetTrueOrigin(68, 32.5);
    l.SetFalseOrigin(2743195.5, 914398.5);
    double e = 0, n = 0;
    l.ConvertToMM(72, 28, &e, &n);
    EXPECT_EQ(l.m_computed, 1);
    EXPECT_NEAR(e, 3129828.073791, 1e-3);
    EXPECT_NEAR(n, 427689.498573, 1e-3);
}

TEST(LambertParameters, EqualParallelsMakeATangentCone) {
    // Parallels 30 and 30 take the tangent branch: n = sin 30 = 0.5, the scale on asin(n) is 1,
    // and the origin maps to 0, 0.
    Lambert l = fromMembers(30, 30, 0, 30, 0, 0);
    double e = 0, n = 0;
    l.ConvertToMM(0, 30, &e, &n);
    EXPECT_NEAR(l.m_n, 0.5, 1e-15);
    EXPECT_NEAR(l.m_scaleFactor, 1.0, 1e-12);
    EXPECT_NEAR(e, 0, 1e-6);
    EXPECT_NEAR(n, 0, 1e-6);
}

TEST(LambertParameters, ParallelsAcrossTheEquatorGiveNoCone) {
    // Parallels -10 and 10 give equal m and so n = 0; both directions must write NaN.
    Lambert l = fromMembers(-10, 10, 0, 0, 0, 0);
    double e = 0, n = 0, lon = 0, lat = 0;
    l.ConvertToMM(1, 1, &e, &n);
    l.ConvertToLL(&lon, &lat, 1000, 1000);
    EXPECT_TRUE(std::isnan(e) && std::isnan(n));
    EXPECT_TRUE(std::isnan(lon) && std::isnan(lat));
}

}  // namespace

// The standard parallels lie a sixth of the latitude range inside the area, a
// quarter for a whole country.
TEST(LambertParameters, WholeCountryFlagMovesTheParallels) {
    struct Case {
        int32_t wholeCountry;
        double latMin, latMax, p1, p2;
    };
    // 0.75/6 = 0.125 gives 28.375 and 28.875; 36/4 = 9 gives 13 and 31; 36/6 = 6 gives 10 and 34.
    const Case cases[] = {{0, 28.25, 29.0, 28.375, 28.875}, {1, 4.0, 40.0, 13.0, 31.0}, {0, 4.0, 40.0, 10.0, 34.0}};
    for (const Case& c : cases) {
        Lambert l;
        EXPECT_EQ(l.m_wholeCountry, 0);
        // The flag is read only by ComputeProParameters, so it is set before that call.
        l.m_wholeCountry = c.wholeCountry;
        l.ComputeProParameters(c.latMin, c.latMax, 64, 98);
        EXPECT_DOUBLE_EQ(l.m_stdParallel1, c.p1) << c.wholeCountry << " " << c.latMin;
        EXPECT_DOUBLE_EQ(l.m_stdParallel2, c.p2) << c.wholeCountry << " " << c.latMin;
        // The fitted origin latitude stays asin(n) with either flag.
        EXPECT_NEAR(l.m_centralParallel, std::asin(l.m_n) * kDeg, 1e-12);
    }
}
