#pragma once
// The ocean-parameter retrieval: a single-scattering atmospheric correction (Rayleigh
// radiance from a per-band optical thickness and a simple phase function, aerosol
// radiance carried from the near-infrared bands by an Angstrom law) followed by
// band-ratio algorithms for chlorophyll, suspended matter and yellow substance.
// Everything is computed in double precision from float32 radiances; the outputs are
// float32. A row function fed by any source of radiance rows (RadianceRows.h).
#include "raster/core/AncillaryFile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace oceancolour {

// The constants of the retrieval, as the algorithm fixes them.
inline constexpr double kRetrievalPi = 3.141592654;
inline constexpr double kFourPi = 12.566370616;

struct BandConstants {
    int wavelength;       // nm
    double ozone;         // ozone optical thickness
    double solarIrradiance;  // mean solar irradiance F0
};
inline constexpr std::array<BandConstants, 8> kBandTable = {{
    {412, 0.0, 170.7943},
    {443, 0.00163158, 189.4438},
    {490, 0.009, 193.6842},
    {510, 0.0192, 188.3675},
    {555, 0.0364, 185.3973},
    {620, 0.0405, 153.3877},
    {740, 0.004, 122.5128},
    {865, 0.0, 99.0214},
}};

// The outputs of one pixel, in the order of the dialog's flags, then the logarithm of
// chlorophyll, which is made whenever chlorophyll is.
enum OceanOutput : int {
    kChlorophyll, kSuspendedMatter, kYellowSubstance, kRfl1, kRfl2, kRfl3, kRfl4, kRfl5, kAerosol,
    kLogChlorophyll, kOutputCount
};
using OutputFlags = std::array<bool, 9>;

// The outputs a choice makes: those chosen, and the logarithm of chlorophyll with it.
std::array<bool, kOutputCount> MadeOutputs(const OutputFlags& chosen);

// Cosine of an angle in degrees.
double CosDeg(double angle);
// Least-squares slope of y on x over the 1-based indices first..last.
double FitSlope(int first, int last, const double* x, const double* y);
// Rayleigh optical thickness at a wavelength in nm.
double RayleighThickness(double wavelength);
// View zenith angle of every column, from the sensor zenith at the left edge and the
// payload tilt at the centre column.
std::vector<double> ViewZenithProfile(double sensorZenithLeft, double tilt, int columns);
double RayleighPhase(double viewZenith);
double AerosolPhase(double viewZenith);
// (1 + 0.016 cos((day - 3) x 360/365))^2.
double EarthSunFactor(int day);

// Chlorophyll by the chosen algorithm (0 Halvern, 1 OC4, 2 OC3, 3 OC2) and its five
// coefficients.
struct ChlorophyllChoice {
    int algorithm = 0;
    std::array<float, 5> a{};
};
// Index (into the eight bands) of the reflectance the algorithm puts over R(555): the
// largest of its candidates in band order, a tie going to the later band.
int ChlorophyllBand(int algorithm, const std::array<double, 8>& reflectance);
// C from the band ratio, clamped to 0.01 .. 63.
double Chlorophyll(const ChlorophyllChoice& choice, const std::array<double, 8>& reflectance);
double SuspendedMatter(const std::array<double, 8>& reflectance);
double YellowSubstance(const std::array<double, 8>& reflectance);

class COceanRetrieval {
public:
    // The preparation, once per run: Rayleigh thickness, the per-column view zenith
    // and phase terms, the Earth-Sun corrected irradiance, the negated left-edge solar
    // zenith angles. Rows and columns come from the ancillary file.
    COceanRetrieval(const OceanAncillaryFile& ancillary, const OutputFlags& outputs, const ChlorophyllChoice& choice);

    std::int32_t Rows() const { return m_anc.rows; }
    std::int32_t Columns() const { return m_anc.columns; }
    bool Makes(int output) const { return m_makes[std::size_t(output)]; }

    // Row r: `radiances` holds Columns() x 8 values (the eight bands of a pixel
    // together); outputs[k] receives Columns() values of output k where Makes(k).
    void ComputeRow(std::int32_t row, const float* radiances, const std::array<float*, kOutputCount>& outputs) const;

    // Solar zenith angle (whole degrees) of a pixel.
    double SolarZenith(std::int32_t row, std::int32_t column) const;
    // Every output of one pixel: 0 for a pixel that fails a test.
    std::array<double, kOutputCount> ComputePixel(const std::array<double, 8>& radiance, std::int32_t column,
                                                  double solarZenith) const;

    const std::array<double, 8>& RayleighThicknesses() const { return m_tauR; }
    const std::array<double, 8>& CorrectedIrradiance() const { return m_f0c; }
    const std::vector<double>& ViewZenith() const { return m_viewZenith; }
    const std::vector<double>& RayleighPhases() const { return m_rayleighPhase; }
    const std::vector<double>& AerosolPhases() const { return m_aerosolPhase; }

private:
    // What depends only on a column's view and the sun's whole-degree zenith angle:
    // kept per column and worked out again only when the angle changes.
    struct Sun {
        double zenith = -1;
        double cosS = 0, cosV = 0;
        std::array<double, 8> irradiance{};  // F(k), ozone-attenuated
        std::array<double, 8> rayleigh{};    // Lr(k)
        std::array<double, 6> transmittance{};
        double cloudDivisor = 0;  // q = 100 L(865) / cloudDivisor
    };
    struct Atmosphere;
    const Sun& SunAt(std::int32_t column, double solarZenith) const;
    bool Correct(const std::array<double, 8>& L, std::int32_t column, const Sun& sun, Atmosphere& at) const;

    OceanAncillaryFile m_anc;
    std::array<bool, kOutputCount> m_makes{};
    ChlorophyllChoice m_choice;
    std::array<double, 8> m_tauR{};
    std::array<double, 8> m_f0c{};
    std::vector<double> m_viewZenith;
    std::vector<double> m_rayleighPhase;
    std::vector<double> m_aerosolPhase;
    std::array<double, 3> m_fitX{};  // the near-infrared wavelengths as the fit takes them
    mutable std::vector<Sun> m_sun;
};

}  // namespace oceancolour
