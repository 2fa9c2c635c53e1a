/*
 * Transverse Mercator on its own copy of the ellipsoid (m_workA, m_workE2 and the m_A
 * coefficients), which only the seven-argument SetProParameters writes. The constructor calls it
 * with the default ellipsoid, origin at latitude 0 and longitude 0, and scale 1;
 * ComputeProParameters and the degree overload end in the same call, so later changes to m_a or
 * m_f take effect only after one of them runs. Forward conversion sums series in the longitude
 * offset up to the eighth power; the inverse finds the footpoint latitude by Newton steps on the
 * meridian arc, then sums series in the easting offset.
 */
#include "libs/cartogen/TMercator.h"

#include <cmath>
#include <cstdio>

namespace {

// Trigonometric terms of one latitude that both series use.
struct LatTerms {
    double s, c, t, eta2, nu;
};

// Axis and eccentricities are passed in, so the terms follow the working parameters, not the
// inherited fields.
LatTerms termsAt(double phi, double a, double e2, double ep2) {
    LatTerms l;
    l.s = std::sin(phi);
    l.c = std::cos(phi);
    l.t = std::tan(phi);
    l.eta2 = ep2 * l.c * l.c;
    l.nu = a / std::sqrt(1.0 - e2 * l.s * l.s);
    return l;
}

}  // namespace

TMercator::TMercator() {
    // Conversions work right after construction; m_f here is the header literal, not one derived
    // from the axes.
    SetProParameters(m_a, m_f, 0.0, 0.0, m_falseEastingIn, m_falseNorthingIn, 1.0);
}

TMercator::~TMercator() = default;

void TMercator::SetFalseOrigin(double easting, double northing) {
    m_falseEastingIn = easting;
    m_falseNorthingIn = northing;
}

void TMercator::ComputeProParameters(double lat1, double lat2, double lon1, double lon2) {
    SetBounds(lat1, lat2, lon1, lon2);
    const double phiM = (lat1 + lat2) / 2.0 * m_pi / 180.0;
    // r = sqrt(N M) at the middle latitude phiM, in radians.
    const double r = std::sqrt(Compute_N(phiM) * Compute_M(phiM));
    // x is a fixed fraction of the parallel's length across the area at phiM, which needs the
    // bounds SetBounds just stored.
    const double x = 0.24844720496894407 * Length_Parallel(phiM);
    // q = (x/r)^2 feeds the series 1 + q/2 + q^2/24 + q^3/720.
    const double q = x * x / (r * r);
    // Growth of the scale factor at distance x from the central meridian.
    const double growth = 1.0 + q / 2.0 + q * q / 24.0 + q * q * q / 720.0;
    // k0 climbs from 0.99 in steps of 1e-7 until growth * k0 reaches 1, capped near 0.999999.
    // Example: growth 1.005 stops near 1/1.005 = 0.995025 after about 50 250 steps; growth above
    // 1/0.99 keeps 0.99; growth near 1 ends at the cap.
    double k0 = 0.99;
    while (growth * k0 < 1.0 && k0 < 0.999999) k0 += 1e-7;
    // Midpoints straight to radians: (lon1 + lon2)/2 * pi/180 = (lon1 + lon2) * pi/360.
    m_centralMeridian = (lon1 + lon2) * m_pi / 360.0;
    m_centralParallel = (lat1 + lat2) * m_pi / 360.0;
    m_scaleFactor = k0;
    // Flattening is recomputed from the axes here rather than taken from m_f.
    SetProParameters(m_a, (m_a - m_b) / m_a, m_centralParallel, m_centralMeridian, m_falseEastingIn,
                     m_falseNorthingIn, k0);
}

void TMercator::SetProParameters(double lat0, double lon0, double k0, double easting, double northing) {
    // The false origin is also stored in the In fields, so a later ComputeProParameters reuses it.
    m_centralParallel = lat0 * m_pi / 180.0;
    m_centralMeridian = lon0 * m_pi / 180.0;
    m_scaleFactor = k0;
    m_falseEastingIn = easting;
    m_falseNorthingIn = northing;
    SetProParameters(m_a, m_f, m_centralParallel, m_centralMeridian, easting, northing, k0);
}

void TMercator::SetProParameters(double a, double f, double phi0, double lambda0, double easting,
                                 double northing, double k0) {
    m_workA = a;
    m_workF = f;
    // e^2 = 2f - f^2, and the next line gives e'^2 = 1/(1 - e^2) - 1 = e^2/(1 - e^2).
    m_workE2 = 2.0 * f - f * f;
    m_workEp2 = 1.0 / (1.0 - m_workE2) - 1.0;
    m_phi0 = phi0;
    m_lambda0 = lambda0;
    m_falseNorthing = northing;
    m_falseEasting = easting;
    m_k0 = k0;
    const double b = a * (1.0 - f);
    // n is the third flattening; for a sphere n = 0, so m_A0 = a, the other coefficients vanish
    // and the arc is a phi.
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    m_A0 = a * (1.0 - n + 5.0 / 4.0 * (n2 - n3) + 81.0 / 64.0 * (n4 - n5));
    m_A2 = 3.0 / 2.0 * a * (n - n2 + 7.0 / 8.0 * (n3 - n4) + 55.0 / 64.0 * n5);
    m_A4 = 15.0 / 16.0 * a * (n2 - n3 + 3.0 / 4.0 * (n4 - n5));
    m_A6 = 35.0 / 48.0 * a * (n3 - n4 + 11.0 / 16.0 * n5);
    m_A8 = 315.0 / 512.0 * a * (n4 - n5);
}

double TMercator::meridianArc(double phi) const {
    // Meridian distance from the equator to phi in radians; negative in the south.
    return m_A0 * phi - m_A2 * std::sin(2 * phi) + m_A4 * std::sin(4 * phi) - m_A6 * std::sin(6 * phi) +
           m_A8 * std::sin(8 * phi);
}

double TMercator::meridianRadius(double phi) const {
    const double s = std::sin(phi);
    // Same formula as Compute_M on the working parameters; it is the rate of change of
    // meridianArc, which the Newton steps in ConvertToLL use.
    return m_workA * (1.0 - m_workE2) / std::pow(1.0 - m_workE2 * s * s, 1.5);
}

void TMercator::ConvertToMM(double lon, double lat, double* easting, double* northing) {
    if (!easting || !northing) return;
    // Inputs are degrees; L is the offset in radians from m_lambda0, not wrapped, so offsets past
    // pi are used as they are.
    const double phi = lat * m_pi / 180.0;
    const double L = lon * m_pi / 180.0 - m_lambda0;
    const LatTerms v = termsAt(phi, m_workA, m_workE2, m_workEp2);
    const double t2 = v.t * v.t, t4 = t2 * t2, t6 = t4 * t2;
    const double h = v.eta2, h2 = h * h, h3 = h2 * h, h4 = h3 * h;
    const double k = m_k0;
    const double c3 = v.c * v.c * v.c, c5 = c3 * v.c * v.c, c7 = c5 * v.c * v.c;
    // Northing takes even powers of L, easting odd ones; at L = 0 they reduce to k times the arc
    // from phi0 plus the false northing, and the false easting.
    const double L2 = L * L, L3 = L2 * L, L4 = L3 * L, L5 = L4 * L, L6 = L5 * L, L7 = L6 * L, L8 = L7 * L;

    *northing = m_falseNorthing + k * (meridianArc(phi) - meridianArc(m_phi0)) +
                L2 / 2 * v.nu * v.s * v.c * k +
                L4 / 24 * v.nu * v.s * c3 * k * (5 - t2 + 9 * h + 4 * h2) +
                L6 / 720 * v.nu * v.s * c5 * k *
                    (61 - 58 * t2 + t4 + 270 * h - 330 * t2 * h + 445 * h2 + 324 * h3 - 680 * t2 * h2 +
                     88 * h4 - 600 * t2 * h3 - 192 * t2 * h4) +
                L8 / 40320 * v.nu * v.s * c7 * k * (1385 - 3111 * t2 + 543 * t4 - t6);
    *easting = m_falseEasting + L * v.nu * v.c * k + L3 / 6 * v.nu * c3 * k * (1 - t2 + h) +
               L5 / 120 * v.nu * c5 * k *
                   (5 - 18 * t2 + t4 + 14 * h - 58 * t2 * h + 13 * h2 + 4 * h3 - 64 * t2 * h2 - 24 * t2 * h3) +
               L7 / 5040 * v.nu * c7 * k * (61 - 479 * t2 + 179 * t4 - t6);
}

void TMercator::ConvertToLL(double easting, double northing, double* lat, double* lon) {
    // Null outputs return without writing; the outputs come latitude first, in degrees.
    if (!lat || !lon) return;
    const double k = m_k0;
    // m is the footpoint's meridian arc: the origin's arc plus the northing offset divided by the
    // scale.
    const double m = meridianArc(m_phi0) + (northing - m_falseNorthing) / k;
    // Starts from the equatorial meridional radius, then five fixed Newton steps divide the arc
    // error by the local radius; no convergence test is made.
    double phi = m / meridianRadius(0.0);
    for (int i = 0; i < 5; ++i) phi += (m - meridianArc(phi)) / meridianRadius(phi);

    const LatTerms v = termsAt(phi, m_workA, m_workE2, m_workEp2);
    const double rho = meridianRadius(phi);
    double x = easting - m_falseEasting;
    // Offsets under 0.1 mm count as the central meridian, so the longitude comes out exactly
    // m_lambda0.
    if (std::fabs(x) < 0.0001) x = 0.0;
    const double t = v.t, t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double h = v.eta2, h2 = h * h, h3 = h2 * h, h4 = h3 * h;
    const double nu = v.nu, nu3 = nu * nu * nu, nu5 = nu3 * nu * nu, nu7 = nu5 * nu * nu;
    const double k2 = k * k, k3 = k2 * k, k4 = k3 * k, k5 = k4 * k, k6 = k5 * k, k7 = k6 * k, k8 = k7 * k;
    const double x2 = x * x, x3 = x2 * x, x4 = x3 * x, x5 = x4 * x, x6 = x5 * x, x7 = x6 * x, x8 = x7 * x;

    // Both series are evaluated at the footpoint latitude: latitude in even powers of x, longitude
    // in odd ones.
    double latR = phi - t * x2 / (2 * k2 * nu * rho) +
                  t * x4 * (5 + 3 * t2 + h - 4 * h2 - 9 * t2 * h) / (24 * k4 * nu3 * rho) -
                  t * x6 *
                      (61 + 90 * t2 + 46 * h + 45 * t4 - 252 * t2 * h - 3 * h2 + 100 * h3 - 66 * t2 * h2 -
                       90 * t4 * h + 225 * t4 * h2 + 84 * t2 * h3 + 88 * h4 - 192 * t2 * h4) /
                      (720 * k6 * nu5 * rho) +
                  t * x8 * (1385 + 3633 * t2 + 4095 * t4 + 1575 * t6) / (40320 * k8 * nu7 * rho);
    double lonR = m_lambda0 + x / (k * nu * v.c) - x3 * (1 + 2 * t2 + h) / (6 * k3 * nu3 * v.c) +
                  x5 * (5 + 6 * h + 28 * t2 - 3 * h2 + 8 * t2 * h + 24 * t4 - 4 * h3 + 4 * t2 * h2 + 24 * t2 * h3) /
                      (120 * k5 * nu5 * v.c) -
                  x7 * (61 + 662 * t2 + 1320 * t4 + 720 * t6) / (5040 * k7 * nu7 * v.c);
    // Folds a latitude past the north pole: 1.6 becomes pi - 1.6, about 1.5416, and the longitude
    // turns by pi, wrapped back to at most pi.
    while (latR > m_pi / 2) {
        latR = m_pi - latR;
        lonR += m_pi;
        if (lonR > m_pi) lonR -= 2 * m_pi;
    }
    *lat = latR * 180.0 / m_pi;
    *lon = lonR * 180.0 / m_pi;
}

void TMercator::PrintProParameters() {
    std::printf("Projection Parameters for the TM Projection:\n");
    // These values are the stored radians, not degrees.
    std::printf("Central Meridian     = %15.12lf\n", m_centralMeridian);
    std::printf("Central Parallel     = %15.12lf\n", m_centralParallel);
    std::printf("Central Scale Factor = %15.12lf\n", m_scaleFactor);
}
