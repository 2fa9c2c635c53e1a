/*
 * Checks the transverse Mercator projection against tabulated reference coordinates for two
 * parameter sets, one north of the equator and one in the southern hemisphere: forward within a
 * millimetre, inverse within a nanodegree. Each test builds its own TMercator, then either sets
 * parameters with SetProParameters or fits them to an area with ComputeProParameters, and then
 * converts. ConvertToMM takes longitude before latitude, while ConvertToLL writes latitude before
 * longitude. Further tests round-trip points near the origin, check that the central meridian maps
 * onto the false easting, inspect the stored parameters and test the fitted scale factor.
 */
#include "libs/cartogen/TMercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One reference pair: a geodetic position in degrees and the projected easting and northing in
// metres expected for it.
struct Point {
    double lon, lat;  // degrees
    double easting, northing;
};

// Reference values from PROJ 9.1.1:
//   cs2cs -f %.6f +proj=longlat +a=6377301.243 +b=6356100.231 +to <projection>
//         +a=6377301.243 +b=6356100.231 +units=m
// and checked back with the inverse to 5e-12 degrees.

// +proj=tmerc +lat_0=20 +lon_0=80 +k_0=0.9996 +x_0=1000000 +y_0=1000000
const std::vector<Point> kIndia = {
    {80, 20, 1000000.000000, 1000000.000000}, {81.5, 21.3, 1155571.793514, 1144596.409110},
    {77.2, 17.9, 703361.273800, 769889.047239}, {83, 25, 1302777.472243, 1556770.526912},
    {79, 14, 892018.677907, 336527.041481},     {82, 30, 1192888.459973, 2108888.719617},
};

// +proj=tmerc +lat_0=-33 +lon_0=151 +k_0=1 +x_0=500000 +y_0=0
const std::vector<Point> kSouthern = {
    {151, -33, 500000.000000, 0.000000},       {153, -35, 682563.501302, -223650.563511},
    {149.5, -31, 356755.713771, 220786.122126}, {148.25, -36.5, 253631.331153, -391755.349728},
};

// A parameter set as SetProParameters takes it (origin latitude and longitude in degrees, scale
// factor, false easting and northing) with the points it must reproduce; points refers to one of
// the namespace-level tables, which outlive every case.
struct ProjectionCase {
    const char* name;
    double lat0, lon0, k0, fe, fn;
    const std::vector<Point>& points;
};

const ProjectionCase kCases[] = {
    {"india", 20, 80, 0.9996, 1000000, 1000000, kIndia},
    {"southern", -33, 151, 1.0, 500000, 0, kSouthern},
};

TEST(TransverseMercator, ForwardMatchesProjWithinOneMillimetre) {
    for (const auto& c : kCases) {
        TMercator tm;
        tm.SetProParameters(c.lat0, c.lon0, c.k0, c.fe, c.fn);
        for (const auto& p : c.points) {
            // Names the parameter set and point in any failure message, since every point of every
            // set runs through the same loop.
            SCOPED_TRACE(testing::Message() << c.name << " " << p.lon << " " << p.lat);
            double e = 0, n = 0;
            tm.ConvertToMM(p.lon, p.lat, &e, &n);
            EXPECT_NEAR(e, p.easting, 1e-3);
            EXPECT_NEAR(n, p.northing, 1e-3);
        }
    }
}

TEST(TransverseMercator, InverseMatchesProjWithinNanodegree) {
    for (const auto& c : kCases) {
        TMercator tm;
        tm.SetProParameters(c.lat0, c.lon0, c.k0, c.fe, c.fn);
        for (const auto& p : c.points) {
            SCOPED_TRACE(testing::Message() << c.name << " " << p.lon << " " << p.lat);
            double lat = 0, lon = 0;
            // Arguments run easting, northing, then latitude before longitude, the reverse of the
            // order ConvertToMM takes.
            tm.ConvertToLL(p.easting, p.northing, &lat, &lon);
            EXPECT_NEAR(lat, p.lat, 1e-9);
            EXPECT_NEAR(lon, p.lon, 1e-9);
        }
    }
}

TEST(TransverseMercator, RoundTripNearTheOrigin) {
    TMercator tm;
    tm.SetProParameters(20, 80, 0.9996, 1000000, 1000000);
    // Nine points within about four degrees of the origin at 20 N, 80 E are projected and brought
    // back.
    for (double lat : {16.5, 20.0, 23.75})
        for (double lon : {76.0, 80.0, 83.5}) {
            double e = 0, n = 0, lat2 = 0, lon2 = 0;
            tm.ConvertToMM(lon, lat, &e, &n);
            tm.ConvertToLL(e, n, &lat2, &lon2);
            EXPECT_NEAR(lat2, lat, 1e-9);
            EXPECT_NEAR(lon2, lon, 1e-9);
        }
}

TEST(TransverseMercator, CentralMeridianIsTheFalseEasting) {
    TMercator tm;
    tm.SetProParameters(20, 80, 0.9996, 1000000, 1000000);
    double e = 0, n = 0;
    tm.ConvertToMM(80, 27.3, &e, &n);
    // Exact equality is required: a point on the central meridian must land on the false easting
    // with no rounding.
    EXPECT_EQ(e, 1000000.0);
    double lat = 0, lon = 0;
    // An easting 0.05 mm east of the false easting must still give 80 degrees within
    // EXPECT_DOUBLE_EQ's four units in the last place.
    tm.ConvertToLL(1000000.00005, 1500000, &lat, &lon);
    EXPECT_DOUBLE_EQ(lon, 80.0);
}

TEST(TransverseMercator, ParametersInDegreesAreKeptInRadians) {
    TMercator tm;
    tm.SetProParameters(20, 80, 0.9996, 123, 456);
    // Origin angles must be stored in radians, while the scale factor and false origin are kept
    // exactly as passed.
    EXPECT_NEAR(tm.m_centralParallel, 20 * M_PI / 180, 1e-15);
    EXPECT_NEAR(tm.m_centralMeridian, 80 * M_PI / 180, 1e-15);
    EXPECT_EQ(tm.m_scaleFactor, 0.9996);
    EXPECT_EQ(tm.m_falseEasting, 123);
    EXPECT_EQ(tm.m_falseNorthing, 456);
    EXPECT_EQ(tm.m_workA, tm.m_a);
    EXPECT_EQ(tm.m_workF, tm.m_f);
    EXPECT_NEAR(tm.m_workE2, tm.m_e2, 1e-15);
}

// One area given by its latitude and longitude bounds in degrees, with the range the fitted scale
// factor must fall in.
struct AreaCase {
    const char* name;
    double lat1, lat2, lon1, lon2;
    double low, high;  // where k0 must land
};

TEST(TransverseMercator, ScaleFactorFittedToTheArea) {
    // For 8-38 N, 68-98 E the origin must come out at the midpoint, 23 N and 83 E, and k0 must
    // fall between 0.99282 and 0.99284; a 60-degree-wide area must keep 0.99, and a zero-width
    // area must stop at 0.999999.
    const AreaCase cases[] = {
        {"very wide area keeps the start", 0, 10, 0, 60, 0.99, 0.99},
        {"8-38 N, 68-98 E", 8, 38, 68, 98, 0.99282, 0.99284},
        {"narrow area climbs close to 1", 20, 21, 80, 80.5, 0.999995, 0.999998},
        {"no width stops at the cap", 20, 21, 80, 80, 0.999999, 0.9999991},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMercator tm;
        tm.ComputeProParameters(c.lat1, c.lat2, c.lon1, c.lon2);
        EXPECT_GE(tm.m_k0, c.low);
        EXPECT_LE(tm.m_k0, c.high);
        // The fitted k0 must also become the scale factor that the conversions use.
        EXPECT_EQ(tm.m_k0, tm.m_scaleFactor);
        // The origin is the midpoint in radians: (lon1 + lon2) / 2 times pi / 180, which is
        // written here as (lon1 + lon2) times pi / 360.
        EXPECT_NEAR(tm.m_lambda0, (c.lon1 + c.lon2) * M_PI / 360, 1e-15);
        EXPECT_NEAR(tm.m_phi0, (c.lat1 + c.lat2) * M_PI / 360, 1e-15);
        // Without a call to SetFalseOrigin, the fitted projection uses a false easting of 1000000.
        EXPECT_EQ(tm.m_falseEasting, 1000000.0);
    }
}

TEST(TransverseMercator, FalseOriginFeedsTheFittedProjection) {
    TMercator tm;
    tm.SetFalseOrigin(500000, 0);
    tm.ComputeProParameters(8, 38, 68, 98);
    double e = 0, n = 0;
    // 83 E, 23 N is the area's midpoint and so the fitted origin; it must therefore map onto the
    // false origin that was set before fitting.
    tm.ConvertToMM(83, 23, &e, &n);
    EXPECT_NEAR(e, 500000, 1e-9);
    EXPECT_NEAR(n, 0, 1e-9);
}

}  // namespace
