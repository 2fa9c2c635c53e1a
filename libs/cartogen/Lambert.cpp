/*
 * Lambert conformal conic on the inherited ellipsoid: n, F1 and k0 come from the two standard
 * parallels, m_rho0 from the origin parallel. ComputeProParameters fits and computes everything
 * for an area; otherwise the setters, or direct member writes, store degrees and leave m_computed
 * at 0, so the first conversion runs ComputeFromStps through ready. Forward conversion turns
 * latitude into a cone radius and longitude into an angle; the inverse undoes both, iterating for
 * latitude. An unusable cone makes conversions write NaN.
 */
#include "libs/cartogen/Lambert.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Written to both outputs when the cone is unusable, so callers test with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The latitude iteration stops well below the 1e-9 degree a round trip must meet.
constexpr double kLatTolerance = 1e-13;
// Cap on the latitude steps; if the tolerance is not met by then, the last iterate is returned.
constexpr int kMaxLatSteps = 100;

}  // namespace

Lambert::Lambert() = default;

Lambert::~Lambert() = default;

// The false origin only shifts results, so m_computed is left as it is.
void Lambert::SetFalseOrigin(double easting, double northing) {
    m_falseEasting = easting;
    m_falseNorthing = northing;
}

// New parallels or origin invalidate the constants; the next conversion
// recomputes them.
void Lambert::SetStandardParallels(double p1, double p2) {
    m_stdParallel1 = p1;
    m_stdParallel2 = p2;
    m_computed = 0;
}

void Lambert::SetTrueOrigin(double centralMeridian, double centralParallel) {
    m_centralMeridian = centralMeridian;
    m_centralParallel = centralParallel;
    m_computed = 0;
}

double Lambert::calc_fz(double phi) {
    // psi = ln(tan(pi/4 + phi/2) * ((1 - e sin phi)/(1 + e sin phi))^(e/2)), which is 0 at the
    // equator.
    const double es = m_e * std::sin(phi);
    return std::log(std::pow((1.0 - es) / (1.0 + es), m_e / 2.0) * std::tan(m_pi / 4.0 + phi / 2.0));
}

// n, F1, F2 and k0 from two standard parallels in radians. Equal parallels
// make the tangent cone, n = sin(phi1).
void Lambert::computeCone(double phi1, double phi2) {
    const double psi1 = calc_fz(phi1);
    const double psi2 = calc_fz(phi2);
    // m = N cos(phi) is the parallel's radius on the ellipsoid; n is the rate at which ln m falls
    // against psi between the parallels.
    const double m1 = Compute_N(phi1) * std::cos(phi1);
    const double m2 = Compute_N(phi2) * std::cos(phi2);
    // Below 1e-12 rad apart the general quotient would divide nearly zero by nearly zero.
    if (std::fabs(phi1 - phi2) < 1e-12)
        m_n = std::sin(phi1);
    else
        m_n = (std::log(m1) - std::log(m2)) / (psi2 - psi1);
    // F1 and F2 are the same constant taken from each parallel and agree up to rounding; radiusAt
    // uses F1.
    m_F1 = m1 * std::exp(m_n * psi1) / m_n;
    m_F2 = m2 * std::exp(m_n * psi2) / m_n;
    // k0 is n rho / m on the parallel asin(n); for parallels 13 and 33 it is about 0.98488.
    const double phiK = std::asin(m_n);
    m_scaleFactor = m_n * m_F1 * std::exp(-m_n * calc_fz(phiK)) / (Compute_N(phiK) * std::cos(phiK));
}

// Radius of the parallel phi (radians) on the cone.
double Lambert::radiusAt(double phi) { return m_F1 * std::exp(-m_n * calc_fz(phi)); }

void Lambert::ComputeProParameters(double latMin, double latMax, double lonMin, double lonMax) {
    m_centralMeridian = (lonMin + lonMax) / 2.0;
    SetBounds(latMin, latMax, lonMin, lonMax);
    m_lonRange = lonMax - lonMin;
    // Example: latitudes 8 to 38 give d = 30/6 = 5 and parallels 13 and 33; with m_wholeCountry
    // set, d = 7.5 gives 15.5 and 30.5.
    const double d = (latMax - latMin) / (m_wholeCountry ? 4.0 : 6.0);
    m_stdParallel1 = latMin + d;
    m_stdParallel2 = latMax - d;
    const double toRad = m_pi / 180.0;
    computeCone(m_stdParallel1 * toRad, m_stdParallel2 * toRad);
    // Here the origin latitude is derived as asin(n), overwriting m_centralParallel;
    // ComputeFromStps keeps the stored one instead.
    const double phi0 = std::asin(m_n);
    m_centralParallel = phi0 * 180.0 / m_pi;
    m_rho0 = radiusAt(phi0);
    m_computed = 1;
}

void Lambert::ComputeFromStps() {
    const double toRad = m_pi / 180.0;
    computeCone(m_stdParallel1 * toRad, m_stdParallel2 * toRad);
    // The parallels stay in degrees and are only read, so repeated calls give the same constants.
    m_rho0 = radiusAt(m_centralParallel * toRad);
    m_computed = 1;
}

bool Lambert::ready() {
    if (!m_computed) ComputeFromStps();
    // Rejects n of zero, as parallels symmetric about the equator give (equal m, so n = 0 and F1
    // infinite), and any non-finite constant.
    return std::isfinite(m_n) && m_n != 0.0 && std::isfinite(m_F1) && std::isfinite(m_rho0);
}

void Lambert::ConvertToMM(double lon, double lat, double* easting, double* northing) {
    // With a null output nothing is written and no constants are computed.
    if (!easting || !northing) return;
    if (!ready()) {
        *easting = *northing = kNaN;
        return;
    }
    const double toRad = m_pi / 180.0;
    const double rho = radiusAt(lat * toRad);
    // On the central meridian theta is 0, so the easting equals m_falseEasting exactly.
    const double theta = m_n * (lon - m_centralMeridian) * toRad;
    *easting = rho * std::sin(theta) + m_falseEasting;
    *northing = m_rho0 - rho * std::cos(theta) + m_falseNorthing;
}

void Lambert::ConverttoMM(double* lon, double* lat) {
    if (!lon || !lat) return;
    double easting = 0.0, northing = 0.0;
    // Converts into locals so both inputs are read before either is overwritten.
    ConvertToMM(*lon, *lat, &easting, &northing);
    *lon = easting;
    *lat = northing;
}

void Lambert::ConvertToLL(double* lon, double* lat, double easting, double northing) {
    if (!lon || !lat) return;
    if (!ready()) {
        *lon = *lat = kNaN;
        return;
    }
    // On a cone of negative n (southern hemisphere) the radii are negative.
    const double sign = m_n < 0.0 ? -1.0 : 1.0;
    // x and y are measured from the cone apex, which lies m_rho0 above the origin.
    const double x = easting - m_falseEasting;
    const double y = m_rho0 - (northing - m_falseNorthing);
    const double rho = sign * std::hypot(x, y);
    // Multiplying both atan2 arguments by the sign keeps theta in the same sense as the forward
    // sin and cos when n is negative.
    const double theta = std::atan2(sign * x, sign * y);
    *lon = theta / m_n + m_centralMeridian * m_pi / 180.0;

    // Inverts rho = F1 exp(-n psi): t = (rho/F1)^(-1/n) = exp(psi).
    const double t = std::exp(-std::log(rho / m_F1) / m_n);  // e^psi
    // Starts from the spherical inverse of psi, then the loop adds the ellipsoid term.
    double phi = 2.0 * std::atan(t) - m_pi / 2.0;
    for (int step = 0; step < kMaxLatSteps; ++step) {
        const double es = m_e * std::sin(phi);
        const double next = 2.0 * std::atan(t * std::pow((1.0 + es) / (1.0 - es), m_e / 2.0)) - m_pi / 2.0;
        // The step that meets the tolerance is still applied before stopping.
        const bool done = std::fabs(next - phi) < kLatTolerance;
        phi = next;
        if (done) break;
    }
    *lat = phi;
}

void Lambert::PrintProParameters() {
    std::printf("Projection Parameters for the LCC Projection:\n");
    std::printf("Standard Parallel I  = %15.12lf\n", m_stdParallel1);
    std::printf("Standard Parallel II = %15.12lf\n", m_stdParallel2);
    std::printf("Central Parallel     = %15.12lf\n", m_centralParallel);
    std::printf("Central Meridian     = %15.12lf\n", m_centralMeridian);
    std::printf("Central Scale Factor = %15.12lf\n", m_scaleFactor);
}
