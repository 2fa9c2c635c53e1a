#pragma once

// Transverse Mercator by the meridian-arc series. Forward takes degrees,
// ConvertToLL returns degrees; the working parameters are radians.

#include "libs/cartogen/GEllipse.h"

class CARTOGEN_API TMercator : public GEllipse {
public:
    TMercator();
    TMercator(const TMercator&) = default;
    TMercator& operator=(const TMercator&) = default;
    ~TMercator() override;

    // False origin that ComputeProParameters uses.
    void SetFalseOrigin(double easting, double northing);
    // Degrees in; fits origin and scale factor to the area.
    void ComputeProParameters(double lat1, double lat2, double lon1, double lon2);
    // Degrees in.
    void SetProParameters(double lat0, double lon0, double k0, double easting, double northing);
    // Radians in: the working parameters and the meridian-arc coefficients.
    void SetProParameters(double a, double f, double phi0, double lambda0, double easting,
                          double northing, double k0);
    void ConvertToMM(double lon, double lat, double* easting, double* northing);
    void ConvertToLL(double easting, double northing, double* lat, double* lon);
    void PrintProParameters();

    double m_falseEastingIn = 1000000.0;
    double m_falseNorthingIn = 1000000.0;
    double m_centralMeridian = 0.0;  // radians
    double m_scaleFactor = 1.0;
    double m_centralParallel = 0.0;  // radians

    // Working parameters.
    double m_workA = 0.0;
    double m_workF = 0.0;
    double m_workE2 = 0.0;
    double m_workEp2 = 0.0;
    double m_phi0 = 0.0;
    double m_lambda0 = 0.0;
    double m_falseNorthing = 1000000.0;
    double m_falseEasting = 1000000.0;
    double m_k0 = 1.0;

    // Meridian-arc coefficients.
    double m_A0 = 0.0;
    double m_A2 = 0.0;
    double m_A4 = 0.0;
    double m_A6 = 0.0;
    double m_A8 = 0.0;

private:
    double meridianArc(double phi) const;
    double meridianRadius(double phi) const;
};
