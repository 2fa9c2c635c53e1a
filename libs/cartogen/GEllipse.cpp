/*
 * Holds one reference ellipsoid, derives its eccentricities from the two axes and gives radii of
 * curvature and arc lengths across a latitude-longitude box. Compute_N, Compute_M and both lengths
 * read m_e2, not the axes, so SetParams must run after the axes change. SetBounds must run before
 * either length is asked for.
 */
#include "libs/cartogen/GEllipse.h"

#include <cmath>
#include <cstdio>

GEllipse::GEllipse() { SetParams(); }

// Flattening is (a - b) / a here, so equal axes give 0; the default constructor keeps the header's
// literal instead.
GEllipse::GEllipse(double a, double b) : m_a(a), m_b(b), m_f((a - b) / a) { SetParams(); }

GEllipse::~GEllipse() = default;

void GEllipse::SetParams() {
    const double a2 = m_a * m_a;
    const double b2 = m_b * m_b;
    m_e2 = (a2 - b2) / a2;
    m_e = std::sqrt(m_e2);
    m_eHalf = m_e / 2.0;
    m_ep2 = (a2 - b2) / b2;
    m_ep = std::sqrt(m_ep2);
}

void GEllipse::SetBounds(double lat1, double lat2, double lon1, double lon2) {
    const double toRad = m_pi / 180.0;
    m_lat1 = lat1 * toRad;
    m_lat2 = lat2 * toRad;
    m_lon1 = lon1 * toRad;
    m_lon2 = lon2 * toRad;
}

double GEllipse::Compute_N(double phi) {
    const double s = std::sin(phi);
    return m_a / std::sqrt(1.0 - m_e2 * s * s);
}

double GEllipse::Compute_M(double phi) {
    const double s = std::sin(phi);
    return m_a * (1.0 - m_e2) / std::pow(1.0 - m_e2 * s * s, 1.5);
}

double GEllipse::Length_Parallel(double phi) {
    // The factors 180/m_pi and 0.0174532925196 come to about one, so the result is N cos(phi)
    // times the longitude span in radians.
    return Compute_N(phi) * std::cos(phi) * (180.0 / m_pi) * (m_lon2 - m_lon1) * 0.0174532925196;
}

double GEllipse::Length_Meridian(double phi) {
    const double d = m_lat2 - m_lat1;
    // The correction scales with cos(2 phi), e^2 and the square of the latitude span, so on a
    // sphere it is exactly 1.
    const double correction = 1.0 + std::cos(2.0 * phi) * (d * m_e2 * 22.5 / m_pi) *
                                         (d * 180.0 / m_pi) * 2.350443053817325e-11;
    return d * Compute_M(phi) * (180.0 / m_pi) * 0.0174532925196 * correction;
}

void GEllipse::Ellipse_Params() {
    std::printf("Semi Major Axis = %lf\n", m_a);
    std::printf("Semi Minor Axis = %lf\n", m_b);
    std::printf("Eccentricity **2= %25.20lf\n", m_e2);
    std::printf("Eccentricity = %25.20lf\n", m_e);
}
