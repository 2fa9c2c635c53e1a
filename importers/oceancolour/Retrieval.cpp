/*
 * Computes ocean parameters one pixel at a time from eight band radiances. The constructor
 * precomputes per-band Rayleigh thickness and irradiance, per-column view zenith and phase values,
 * and the x values for the slope fit. ComputeRow interpolates a solar zenith for each pixel, and
 * ComputePixel uses SunAt's cached per-column sun terms. Correct estimates the aerosol radiance,
 * and what remains becomes water-leaving radiance, reflectance and the chosen products. SunAt's
 * cache in m_sun lives across rows and is written during const calls.
 */
#include "Retrieval.h"

#include <algorithm>
#include <cmath>

namespace oceancolour {

namespace {

constexpr double kOneOver180 = 0.005555555555555556;
constexpr double kDegreesPerDay = 0.9863013698630138;
constexpr std::size_t k555 = 4, k620 = 5, k865 = 7;

// The high bound is tested first. A NaN fails both tests and comes back unchanged.
double Clamp(double v, double low, double high) {
    if (v > high) return high;
    if (v < low) return low;
    return v;
}

}  // namespace

// The angle is in degrees; multiplying by pi/180 gives the radians std::cos expects.
double CosDeg(double angle) { return std::cos(angle * kRetrievalPi * kOneOver180); }

// Least-squares slope over the 1-based inclusive range first..last. For example, first=1 and
// last=3 use x[0..2] and y[0..2], with n=3.
double FitSlope(int first, int last, const double* x, const double* y) {
    const double n = last - first + 1;
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (int i = first - 1; i < last; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

double RayleighThickness(double wavelength) {
    // The wavelength is scaled by 0.001 (865 becomes 0.865) before the fourth-power formula.
    const double l = wavelength * 0.001;
    const double l2 = l * l, l4 = l2 * l2;
    return 0.008569 / l4 * (1 + 0.0113 / l2 + 0.00013 / l4);
}

std::vector<double> ViewZenithProfile(double sensorZenithLeft, double tilt, int columns) {
    std::vector<double> profile(std::size_t(std::max(columns, 0)));
    const int half = columns / 2;
    // One column has no left half: its only column lies at the centre.
    const double step = half > 0 ? (sensorZenithLeft - tilt) / half : 0.0;
    for (int c = 0; c < columns; ++c)
        profile[std::size_t(c)] = c < half ? std::fabs(sensorZenithLeft - c * step) : std::fabs(tilt + (c - half) * step);
    return profile;
}

double RayleighPhase(double viewZenith) {
    const double x = CosDeg(viewZenith), y = CosDeg(180.0 - viewZenith);
    // cos(180-v) is -cos(v), so both squares are equal. At v=0 the result is 0.75*2*1.042 = 1.563.
    return 0.75 * (1 + y * y) + 0.042 * 0.75 * (1 + x * x);
}

double AerosolPhase(double viewZenith) {
    const auto hg8 = [](double t) { return 0.36 / (1.64 - 1.6 * t); };
    const auto hg5 = [](double t) { return 0.75 / (1.25 - t); };
    const auto pa = [&](double t) { return 0.985 * hg8(t) + 0.015 * hg5(t); };
    // At v=0, pa(-1) is about 0.1144 and pa(1) is 8.91, so the result is about 0.1144 +
    // 0.042*8.91, roughly 0.489.
    return pa(CosDeg(180.0 - viewZenith)) + 0.042 * pa(CosDeg(viewZenith));
}

double EarthSunFactor(int day) {
    // At day 3 the cosine is 1, so f=1.016 and the factor is about 1.0323.
    const double f = 1 + 0.016 * CosDeg((double(day) - 3) * kDegreesPerDay);
    return f * f;
}

int ChlorophyllBand(int algorithm, const std::array<double, 8>& r) {
    // Algorithm 3 always uses band index 2. Otherwise the largest of indices 1..2 (algorithm 2) or
    // 1..3 is taken, and a tie goes to the later band: r[1]=r[2]=0.02 with r[3]=0.01 gives 2.
    if (algorithm == 3) return 2;
    const int last = algorithm == 2 ? 2 : 3;
    int best = 1;
    for (int k = 2; k <= last; ++k)
        if (r[std::size_t(k)] >= r[std::size_t(best)]) best = k;
    return best;
}

double Chlorophyll(const ChlorophyllChoice& choice, const std::array<double, 8>& r) {
    const double ratio = std::log10(r[std::size_t(ChlorophyllBand(choice.algorithm, r))] / r[k555]);
    const std::array<double, 5> a = {choice.a[0], choice.a[1], choice.a[2], choice.a[3], choice.a[4]};
    const double cubic = a[0] + a[1] * ratio + a[2] * ratio * ratio + a[3] * ratio * ratio * ratio;
    const bool quartic = choice.algorithm == 1 || choice.algorithm == 2;
    // Algorithms 1 and 2 put the quartic term inside the exponent; the others add a[4] after
    // raising 10 to the cubic.
    const double c = quartic ? std::pow(10.0, cubic + a[4] * ratio * ratio * ratio * ratio)
                             : std::pow(10.0, cubic) + a[4];
    return Clamp(c, 0.01, 63.0);
}

double SuspendedMatter(const std::array<double, 8>& r) {
    // A zero r[3] is replaced by 1 so the division stays finite.
    const double r510 = r[3] == 0 ? 1.0 : r[3];
    double y = (r[k555] - r[k620]) * r[k555] / r510;
    // A non-positive y becomes 1, which gives 25*e^2.166, about 218, so the result is clamped to
    // 40.
    if (y <= 0) y = 1.0;
    return Clamp(25 * std::exp(0.991 * std::log(y) + 2.166), 0.01, 40.0);
}

double YellowSubstance(const std::array<double, 8>& r) {
    double z = r[0] / r[2] * r[1];
    // A non-positive z becomes 1, giving exp(-5), about 0.0067, which is clamped up to 0.01.
    if (z <= 0) z = 1.0;
    return Clamp(std::exp(-5 - 0.9 * std::log(z)), 0.01, 1.0);
}

std::array<bool, kOutputCount> MadeOutputs(const OutputFlags& chosen) {
    std::array<bool, kOutputCount> made{};
    std::copy(chosen.begin(), chosen.end(), made.begin());
    // Log-chlorophyll is made exactly when chlorophyll is, whatever its own slot held after the
    // copy.
    made[kLogChlorophyll] = chosen[kChlorophyll];
    return made;
}

COceanRetrieval::COceanRetrieval(const OceanAncillaryFile& ancillary, const OutputFlags& outputs,
                                 const ChlorophyllChoice& choice)
    : m_anc(ancillary), m_makes(MadeOutputs(outputs)), m_choice(choice) {
    for (std::size_t k = 0; k < 8; ++k) m_tauR[k] = RayleighThickness(kBandTable[k].wavelength);
    m_viewZenith = ViewZenithProfile(m_anc.sensorZenith[0], m_anc.tilt, m_anc.columns);
    for (double v : m_viewZenith) {
        m_rayleighPhase.push_back(RayleighPhase(v));
        m_aerosolPhase.push_back(AerosolPhase(v));
    }
    const double e = EarthSunFactor(m_anc.day);
    for (std::size_t k = 0; k < 8; ++k) m_f0c[k] = kBandTable[k].solarIrradiance * e;
    // The first and third solar zenith entries change sign here, before SolarZenith interpolates
    // between them.
    m_anc.solarZenith[0] = -m_anc.solarZenith[0];
    m_anc.solarZenith[2] = -m_anc.solarZenith[2];
    for (std::size_t k = 0; k < 3; ++k) {
        const double wavelength = kBandTable[k620 + k].wavelength;
        // The three fit points are the bands from 620 onward, taken as the log of the wavelength
        // when logarithmFlag is 1.
        m_fitX[k] = m_anc.logarithmFlag == 1 ? std::log(wavelength) : wavelength;
    }
    // One cached Sun per column, filled lazily by SunAt.
    m_sun.resize(m_viewZenith.size());
}

double COceanRetrieval::SolarZenith(std::int32_t row, std::int32_t column) const {
    const double f = double(row) / m_anc.rows;
    const auto& z = m_anc.solarZenith;
    const double left = z[0] + (z[2] - z[0]) * f;
    const double right = z[1] + (z[3] - z[1]) * f;
    const double g = double(column) / m_anc.columns;
    // Linear along rows on each edge, then across columns, truncated toward zero and made
    // positive. With z={-40,20,-30,10}, 100 rows and 100 columns, and row=column=50: left=-35,
    // right=15, value -10, returned as 10.
    return std::fabs(std::trunc(left + (right - left) * g));
}

// What the atmospheric correction leaves of one clear pixel.
struct COceanRetrieval::Atmosphere {
    std::array<double, 8> aerosol{};  // La(k)
    double aerosolThickness = 0;      // at 865 nm
};

const COceanRetrieval::Sun& COceanRetrieval::SunAt(std::int32_t column, double solarZenith) const {
    const std::size_t i = std::size_t(column);
    Sun& sun = m_sun[i];
    // Because SolarZenith truncates to whole degrees, neighbouring rows often hit the cache and
    // skip the recomputation below.
    if (sun.zenith == solarZenith) return sun;
    sun.zenith = solarZenith;
    sun.cosS = CosDeg(solarZenith);
    sun.cosV = CosDeg(m_viewZenith[i]);
    const double airMass = 1 / sun.cosS + 1 / sun.cosV;
    auto& F = sun.irradiance;
    for (std::size_t k = 0; k < 8; ++k) {
        F[k] = m_f0c[k] * std::exp(-airMass * kBandTable[k].ozone);
        sun.rayleigh[k] = F[k] * m_tauR[k] * m_rayleighPhase[i] / (kFourPi * sun.cosV);
    }
    for (std::size_t k = 0; k <= k620; ++k)
        sun.transmittance[k] = std::exp(-(0.5 * m_tauR[k] + kBandTable[k].ozone) / sun.cosS);
    sun.cloudDivisor = F[k865] * std::exp(-0.5 * m_tauR[k865] / sun.cosV) * std::exp(-0.5 * m_tauR[k865] / sun.cosS);
    return sun;
}

bool COceanRetrieval::Correct(const std::array<double, 8>& L, std::int32_t column, const Sun& sun,
                              Atmosphere& at) const {
    const auto& F = sun.irradiance;
    if (L[k865] == 0) return false;
    const double q = 100 * L[k865] / sun.cloudDivisor;
    // A q of 1.1 or more, or a NaN, marks the pixel as unusable, and all of its outputs stay 0.
    if (!(q < 1.1)) return false;
    for (std::size_t k = k620; k <= k865; ++k) at.aerosol[k] = L[k] - sun.rayleigh[k];
    at.aerosolThickness = Clamp(sun.cosV * at.aerosol[k865] * kFourPi / (F[k865] * m_aerosolPhase[std::size_t(column)]),
                                0.0, 1.6);
    std::array<double, 3> y{};
    for (std::size_t k = k620; k <= k865; ++k) {
        const double rho = at.aerosol[k] / F[k];
        if (rho <= 0) return false;
        // The log needs a positive reflectance; one non-positive aerosol value rejects the pixel.
        y[k - k620] = std::log(rho);
    }
    double slope = FitSlope(m_anc.regressionFirst, m_anc.regressionLast, m_fitX.data(), y.data());
    // A positive slope is flattened to 0, so alpha is never negative.
    if (slope > 0) slope = 0;
    const double alpha = -slope;
    for (std::size_t k = 0; k < k620; ++k)
        at.aerosol[k] = at.aerosol[k620] * F[k] / (std::pow(620.0 / kBandTable[k].wavelength, alpha) * F[k620]);
    return true;
}

std::array<double, kOutputCount> COceanRetrieval::ComputePixel(const std::array<double, 8>& L, std::int32_t column,
                                                               double solarZenith) const {
    std::array<double, kOutputCount> out{};
    const Sun& sun = SunAt(column, solarZenith);
    Atmosphere at;
    // A rejected pixel returns all zeros, which ComputeRow writes as 0 in every chosen output.
    if (!Correct(L, column, sun, at)) return out;
    std::array<double, 8> nLw{}, R{};
    for (std::size_t k = 0; k <= k620; ++k) {
        // The aerosol and Rayleigh terms are removed and the result is divided by cosS and
        // transmittance, then clamped to 0.01..10 so the logs later stay finite.
        nLw[k] = Clamp((L[k] - sun.rayleigh[k] - at.aerosol[k]) / (sun.cosS * sun.transmittance[k]), 0.01, 10.0);
        R[k] = kRetrievalPi * nLw[k] / sun.irradiance[k];
    }
    if (m_makes[kChlorophyll]) {
        out[kChlorophyll] = Chlorophyll(m_choice, R);
        out[kLogChlorophyll] = std::log10(out[kChlorophyll]);
    }
    if (m_makes[kSuspendedMatter]) out[kSuspendedMatter] = SuspendedMatter(R);
    if (m_makes[kYellowSubstance]) out[kYellowSubstance] = YellowSubstance(R);
    // The five reflectance outputs hold nLw of bands 0..4 and are filled whether or not they were
    // chosen; ComputeRow filters them.
    for (int k = 0; k < 5; ++k) out[std::size_t(kRfl1 + k)] = nLw[std::size_t(k)];
    out[kAerosol] = at.aerosolThickness;
    return out;
}

void COceanRetrieval::ComputeRow(std::int32_t row, const float* radiances,
                                 const std::array<float*, kOutputCount>& outputs) const {
    std::array<double, 8> L{};
    for (std::int32_t c = 0; c < m_anc.columns; ++c) {
        // Pixel c's eight bands start at radiances[c*8], the layout both radiance sources give.
        const float* pixel = radiances + std::size_t(c) * 8;
        for (std::size_t k = 0; k < 8; ++k) L[k] = pixel[k];
        const std::array<double, kOutputCount> values = ComputePixel(L, c, SolarZenith(row, c));
        // A value is stored only when that output is made and the caller passed a buffer for it.
        for (std::size_t k = 0; k < kOutputCount; ++k)
            if (m_makes[k] && outputs[k]) outputs[k][c] = float(values[k]);
    }
}

}  // namespace oceancolour
