#pragma once

// Lambert conformal conic projection with two standard parallels. The cone
// (n, F1) comes from the standard parallels; the origin of the map
// coordinates is the central meridian and the central parallel, both in
// degrees. Forward conversions take degrees; ConvertToLL returns radians.

#include "libs/cartogen/GEllipse.h"

#include <cstdint>

class CARTOGEN_API Lambert : public GEllipse {
public:
    Lambert();
    Lambert(const Lambert&) = default;
    Lambert& operator=(const Lambert&) = default;
    ~Lambert() override;

    void SetFalseOrigin(double easting, double northing);
    void SetStandardParallels(double p1, double p2);
    void SetTrueOrigin(double centralMeridian, double centralParallel);
    // Degrees in; fits the projection to the area: the standard parallels lie a
    // sixth of the latitude range inside it, a quarter with m_wholeCountry set.
    void ComputeProParameters(double latMin, double latMax, double lonMin, double lonMax);
    // Cone constants from the stored standard parallels and origin.
    void ComputeFromStps();
    // Isometric latitude of phi (radians).
    double calc_fz(double phi);

    // Degrees in; replaced by easting and northing.
    void ConverttoMM(double* lon, double* lat);
    void ConvertToMM(double lon, double lat, double* easting, double* northing);
    // Longitude and latitude out, in radians.
    void ConvertToLL(double* lon, double* lat, double easting, double northing);
    void PrintProParameters();

    int32_t m_computed = 0;             // 1 once the cone constants are current
    int32_t m_wholeCountry = 0;         // ComputeProParameters for a whole country
    double m_stdParallel1 = 0.0;        // degrees
    double m_stdParallel2 = 0.0;        // degrees
    double m_centralMeridian = 0.0;     // degrees
    double m_centralParallel = 0.0;     // degrees, latitude of the origin
    double m_scaleFactor = 0.0;         // k0, the scale on the parallel asin(n)
    double m_falseEasting = 1000000.0;
    double m_falseNorthing = 1000000.0;
    double m_lonRange = 0.0;            // degrees
    double m_rho0 = 0.0;                // radius of the origin's parallel
    double m_n = 0.0;                   // cone constant
    double m_F1 = 0.0;
    double m_F2 = 0.0;

private:
    void computeCone(double phi1, double phi2);
    double radiusAt(double phi);
    bool ready();
};
