#pragma once

// Reference ellipsoid (Everest 1830 unless told otherwise) with its radii of
// curvature and arc lengths. Angles inside are radians, lengths metres.

#include "libs/cartogen/CartogenExport.h"

class CARTOGEN_API GEllipse {
public:
    GEllipse();
    GEllipse(double a, double b);
    GEllipse(const GEllipse&) = default;
    GEllipse& operator=(const GEllipse&) = default;
    virtual ~GEllipse();

    // e^2, e, e/2, e'^2 and e' from the axes.
    void SetParams();
    // Degrees in; the bounds of the area, kept in radians.
    void SetBounds(double lat1, double lat2, double lon1, double lon2);
    double Length_Parallel(double phi);
    double Length_Meridian(double phi);
    void Ellipse_Params();

    double m_a = 6377301.243;          // semi-major axis
    double m_b = 6356100.231;          // semi-minor axis
    double m_f = 0.003324448883965;    // flattening
    double m_pi = 3.141592653589793;
    double m_e2 = 0.0;                 // (a^2 - b^2) / a^2
    double m_e = 0.0;
    double m_eHalf = 0.0;
    double m_ep2 = 0.0;                // (a^2 - b^2) / b^2
    double m_ep = 0.0;
    double m_lon1 = 0.0;
    double m_lon2 = 0.0;
    double m_lat1 = 0.0;
    double m_lat2 = 0.0;

protected:
    double Compute_N(double phi);  // prime-vertical radius
    double Compute_M(double phi);  // meridional radius
};
