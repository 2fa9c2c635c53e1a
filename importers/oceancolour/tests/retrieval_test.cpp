// The ocean-parameter retrieval against values worked out by hand (an independent
// computation of the same steps): every preparation step, the pixel tests at their
// limits, the Angstrom fit, each chlorophyll algorithm and its tie rule, the clamps.
#include "importers/oceancolour/Retrieval.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace oceancolour;
using Outputs = std::array<double, kOutputCount>;
using Bands = std::array<double, 8>;

// Checks the ocean-colour retrieval piece by piece. The free helpers come first: Rayleigh
// thickness, view-zenith profile, phase terms, Earth-Sun factor, slope fit, chlorophyll band and
// polynomial, suspended matter and yellow substance. Then come COceanRetrieval objects built from
// an ancillary record, output flags and an algorithm with its coefficient row. Nadir and Oblique
// supply the geometry; the constructor derives per-column and per-band tables that ComputePixel
// reads, and ComputeRow must agree with ComputePixel column by column. kAll sets all nine output
// flags.
constexpr OutputFlags kAll = {true, true, true, true, true, true, true, true, true};
// One row of five coefficients per chlorophyll algorithm, indexed by the algorithm number 0 to 3;
// every test passes kSets[alg] together with alg, so algorithm and coefficients always match.
constexpr std::array<std::array<float, 5>, 4> kSets = {{
    {0.48f, -3.03f, 2.24f, -1.25f, -0.03f},
    {0.366f, -3.067f, 1.93f, 0.649f, -1.532f},
    {0.283f, -2.753f, 1.457f, 0.659f, -1.403f},
    {-0.28f, -1.58f, 1.19f, -0.53f, -0.49f},
}};
// A clear ocean pixel whose near-infrared reflectance falls with the wavelength.
constexpr Bands kClear = {10, 9, 7, 5.75, 4.25, 2.25, 1.5, 0.875};

// A scene seen straight down with the sun overhead, on day 3 (Earth-Sun factor 1.016^2).
OceanAncillaryFile Nadir(int first = 2, int last = 3, int logarithm = 1) {
    // Only rows, columns, day and the regression settings are set; every expected value built on
    // Nadir depends on the zenith and tilt fields keeping their defaults.
    OceanAncillaryFile a;
    a.rows = 2;
    a.columns = 4;
    a.day = 3;
    // regressionFirst and regressionLast are 1-based inclusive indices into the three fit bands: 1
    // to 3 is "all three", 2 to 3 is 740 and 865 nm, and 1 to 2 is 620 and 740 nm, as the Angstrom
    // cases name them.
    a.regressionFirst = first;
    a.regressionLast = last;
    // A logarithm flag of 0 fits against the wavelength itself, as the last Angstrom case shows;
    // the default 1 is used everywhere else.
    a.logarithmFlag = logarithm;
    return a;
}

// Viewed 25 degrees off nadir everywhere, on day 180.
OceanAncillaryFile Oblique(int first = 2, int last = 3) {
    // Both sensor zeniths and the tilt are 25, so the left edge and the centre column agree and
    // every column is viewed at 25 degrees.
    OceanAncillaryFile a = Nadir(first, last);
    a.sensorZenith = {25, 25};
    a.tilt = 25;
    a.day = 180;
    return a;
}

// The tolerance is 1e-9 relative for magnitudes above 1 and 1e-9 absolute below, so expected zeros
// must be met to within 1e-9; the label and index tell failures apart.
void ExpectOutputs(const Outputs& got, const Outputs& want, const char* what) {
    for (std::size_t k = 0; k < kOutputCount; ++k)
        EXPECT_NEAR(got[k], want[k], 1e-9 * std::max(1.0, std::fabs(want[k]))) << what << " output " << k;
}

// Fixed at the first and last band wavelengths to 1e-15 and 1e-16, so any change to the thickness
// formula shows up here.
TEST(RetrievalSteps, RayleighThickness) {
    EXPECT_NEAR(RayleighThickness(412), 0.3185402210164566, 1e-15);
    EXPECT_NEAR(RayleighThickness(865), 0.015540854940866308, 1e-16);
}

TEST(RetrievalSteps, ViewZenithProfile) {
    struct Case {
        double left, tilt;
        int columns;
        std::vector<double> profile;
    } cases[] = {
        {40, 10, 6, {40, 30, 20, 10, 20, 30}},      // centre column: |tilt|
        {-20, -5, 5, {20, 12.5, 5, 12.5, 20}},      // column 0: |left-edge sensor zenith|
        {-20, 7, 1, {7}},
    };
    // Profiles are compared exactly. In the first case they go from 40 at column 0 down to |10| at
    // centre column 6/2 = 3 in steps of 10, then mirror. With one column the centre is column 0,
    // so |tilt| wins over the left edge.
    for (const Case& c : cases) EXPECT_EQ(ViewZenithProfile(c.left, c.tilt, c.columns), c.profile) << c.columns;
}

TEST(RetrievalSteps, PhaseTermsAndEarthSunFactor) {
    // Straight down: x = 1, y = -1; PR = 0.75 * 2 * 1.042; PA(-1) + 0.042 PA(1) with
    // PA(-1) = 0.985 * 0.36/3.24 + 0.015 * 0.75/2.25 and PA(1) = 0.985 * 9 + 0.015 * 3.
    EXPECT_NEAR(RayleighPhase(0), 1.563, 1e-12);
    EXPECT_NEAR(AerosolPhase(0), 0.985 * 0.36 / 3.24 + 0.015 / 3 + 0.042 * 8.91, 1e-12);
    EXPECT_NEAR(RayleighPhase(30), 1.367625000220166, 1e-12);
    EXPECT_NEAR(AerosolPhase(30), 0.18229724903744765, 1e-12);
    EXPECT_NEAR(EarthSunFactor(3), 1.016 * 1.016, 1e-15);
    // Day 185 gives 0.968, below 1, against 1.016^2 = 1.032 on day 3.
    EXPECT_NEAR(EarthSunFactor(185), 0.9682571663435875, 1e-12);
    EXPECT_NEAR(CosDeg(60), 0.5, 1e-9);
}

TEST(RetrievalSteps, PreparationUsesTheAncillaryValues) {
    OceanAncillaryFile a = Nadir();
    a.sensorZenith = {40, 99};  // the right-hand value is not used
    a.tilt = 10;
    a.columns = 6;
    // An empty algorithm argument is accepted here because only the preparation tables are read.
    const COceanRetrieval r(a, kAll, {});
    EXPECT_EQ(r.ViewZenith(), (std::vector<double>{40, 30, 20, 10, 20, 30}));
    // Each band's irradiance is scaled by the day's Earth-Sun factor; band 0 starts from 170.7943.
    EXPECT_NEAR(r.CorrectedIrradiance()[0], 170.7943 * 1.016 * 1.016, 1e-9);
    // Phase tables are per column and follow the view-zenith profile: column 3 sees 10 degrees,
    // column 0 sees 40.
    EXPECT_NEAR(r.RayleighPhases()[3], RayleighPhase(10), 1e-15);
    EXPECT_NEAR(r.AerosolPhases()[0], AerosolPhase(40), 1e-15);
}

TEST(RetrievalSteps, SolarZenithAcrossTheScene) {
    OceanAncillaryFile a = Nadir();
    a.solarZenith = {30, 31.5, 34, 35.5};  // the left-hand values are negated
    a.rows = 4;
    a.columns = 6;
    const COceanRetrieval r(a, kAll, {});
    struct Case {
        int row, column;
        double zenith;
    } cases[] = {{0, 0, 30}, {0, 3, 0}, {0, 5, 21}, {2, 1, 21}, {2, 0, 32}};
    // Zeniths are compared with EXPECT_EQ, so the interpolation across the 4 x 6 scene must land
    // on these values exactly.
    for (const Case& c : cases) EXPECT_EQ(r.SolarZenith(c.row, c.column), c.zenith) << c.row << "," << c.column;
}

TEST(RetrievalSteps, FitSlopeOverItsIndices) {
    const double x[] = {1, 2, 3};
    const double y[] = {5, 1, 3};
    // Indices are 1-based and inclusive: (1, 2) takes the points (1, 5) and (2, 1), slope -4.
    EXPECT_DOUBLE_EQ(FitSlope(1, 2, x, y), -4);
    EXPECT_DOUBLE_EQ(FitSlope(2, 3, x, y), 2);
    // Over all three points the least-squares slope is sum((x-2)(y-3)) / sum((x-2)^2) = -2 / 2 =
    // -1.
    EXPECT_DOUBLE_EQ(FitSlope(1, 3, x, y), -1);
}

TEST(RetrievalPixel, EachChlorophyllAlgorithmOverAClearPixel) {
    // Only output 0 (chlorophyll) and the last output (its log10) change with the algorithm, e.g.
    // log10(0.39341) = -0.40515; outputs 1 to 8 are the same for all four.
    const Outputs want[4] = {
        {0.39341043186014085, 2.7353130086312021, 0.092402066339280789, 2.6282360086868217, 2.6217986251639598,
         2.2691906922444378, 1.6843824635355169, 1.0518394866976364, 0.17042817121853623, -0.40515412830273145},
        {0.33233475114903915, 2.7353130086312021, 0.092402066339280789, 2.6282360086868217, 2.6217986251639598,
         2.2691906922444378, 1.6843824635355169, 1.0518394866976364, 0.17042817121853623, -0.47842424360492569},
        {0.31112934630894179, 2.7353130086312021, 0.092402066339280789, 2.6282360086868217, 2.6217986251639598,
         2.2691906922444378, 1.6843824635355169, 1.0518394866976364, 0.17042817121853623, -0.50705902348160414},
        {0.01, 2.7353130086312021, 0.092402066339280789, 2.6282360086868217, 2.6217986251639598, 2.2691906922444378,
         1.6843824635355169, 1.0518394866976364, 0.17042817121853623, -2},  // OC2: 10^R - 0.49 < 0.01
    };
    for (int alg = 0; alg < 4; ++alg) {
        // kClear at column 1 with a solar zenith of 0.
        const COceanRetrieval r(Nadir(), kAll, {alg, kSets[std::size_t(alg)]});
        ExpectOutputs(r.ComputePixel(kClear, 1, 0), want[alg], "algorithm");
    }
}

TEST(RetrievalPixel, AngstromFitOverItsIndices) {
    struct Case {
        const char* what;
        OceanAncillaryFile ancillary;
        int algorithm;
        Bands radiance;
        double solarZenith;
        Outputs want;
    } cases[] = {
        {"oblique, 740 and 865", Oblique(), 1, kClear, 35,
         {0.31109070696119118, 3.9201979712172146, 0.059434812991350609, 3.8581783398492968, 3.6791083205939179, 3.0443503479782867, 2.2694533679578859, 1.4037041512581048, 0.40948090455360658,
          -0.50711296213384083}},
        {"oblique, all three", Oblique(1, 3), 0, kClear, 35,
         {0.36756512990293166, 3.4929380266575896, 0.06752908488602874, 3.3873838473011944, 3.2374658909466452,
          2.7105064299482104, 1.9948514799970001, 1.242314696201533, 0.40948090455360658, -0.43466569589596804}},
        // Reflectance rising from 740 to 865 nm: positive slope, alpha 0, the 620 nm
        // aerosol radiance carried in proportion to the irradiance.
        {"rising spectrum", Nadir(), 0, {10, 9, 7, 5.75, 4.25, 2.25, 1.2, 1.0}, 0,
         {0.43899149343015315, 2.1900021706779702, 0.13065505475646608, 1.8860197112861057, 1.9410118246426917,
          1.7715046707448581, 1.2803322818957923, 0.82108336297157014, 0.20187614424605158, -0.35754389522971902}},
        {"620 and 740 against the wavelength", Nadir(1, 2, 0), 2, kClear, 0,
         {0.34120489513468633, 2.1900021706779702, 0.13065505475646608, 1.8860197112861057, 1.9410118246426917,
          1.7715046707448581, 1.2803322818957923, 0.82108336297157014, 0.17042817121853623, -0.46698474680482988}},
    };
    for (const Case& c : cases) {
        // The oblique cases run at solar zenith 35 and the nadir ones at 0; all use column 2.
        const COceanRetrieval r(c.ancillary, kAll, {c.algorithm, kSets[std::size_t(c.algorithm)]});
        ExpectOutputs(r.ComputePixel(c.radiance, 2, c.solarZenith), c.want, c.what);
    }
}

TEST(RetrievalPixel, PixelsThatFailATestKeepZeroEverywhere) {
    const COceanRetrieval r(Nadir(), kAll, {0, kSets[0]});
    Bands dark = kClear;
    dark[7] = 0;  // L(865) = 0: the logarithm of chlorophyll stays 0 too
    Bands noAerosol = kClear;
    noAerosol[5] = 1.0;  // below the Rayleigh radiance at 620 nm
    // A failed pixel leaves every output at exactly 0, the log output included, rather than taking
    // log10 of a zero chlorophyll.
    for (const Bands& b : {dark, noAerosol}) EXPECT_EQ(r.ComputePixel(b, 0, 0), Outputs{});
}

TEST(RetrievalPixel, CloudTestAtItsLimit) {
    const COceanRetrieval r(Nadir(), kAll, {0, kSets[0]});
    // q = 100 L(865) / (F(865) exp(-tauR/2)^2) reaches 1.1 at this radiance.
    const double F = r.CorrectedIrradiance()[7];
    // exp(-tauR/2)^2 equals exp(-tauR), so this radiance makes q exactly 1.1.
    const double limit = 1.1 * F * std::exp(-r.RayleighThicknesses()[7]) / 100;
    // 1 - 1e-12 stays below the limit and passes; 1 + 1e-12 and 1.5 exceed it and fail, so the
    // limit is approached from both sides.
    for (auto [factor, clear] : {std::pair{1 - 1e-12, true}, {1 + 1e-12, false}, {1.5, false}}) {
        Bands b = kClear;
        b[7] = limit * factor;
        const Outputs out = r.ComputePixel(b, 0, 0);
        // A positive aerosol output marks a pixel that passed every test, since failed pixels are
        // all zero.
        EXPECT_EQ(out[kAerosol] > 0, clear) << factor;
        if (!clear) {
            EXPECT_EQ(out, Outputs{}) << factor;
        }
    }
}

TEST(RetrievalPixel, OnlyChosenOutputsAreMade) {
    OutputFlags only{};
    only[kRfl2] = true;
    const COceanRetrieval r(Nadir(), only, {0, kSets[0]});
    // Unchosen outputs are not made, and the log output is not made while chlorophyll is off.
    EXPECT_FALSE(r.Makes(kChlorophyll));
    EXPECT_FALSE(r.Makes(kLogChlorophyll));
    EXPECT_TRUE(r.Makes(kRfl2));
    OutputFlags chlorophyll{};
    chlorophyll[kChlorophyll] = true;
    // Choosing chlorophyll alone also makes its log10, although no flag was set for the log.
    EXPECT_TRUE(COceanRetrieval(Nadir(), chlorophyll, {}).Makes(kLogChlorophyll));
}

TEST(Chlorophyll, TheLargestReflectanceATieGoingToTheLaterBand) {
    struct Case {
        int algorithm;
        Bands r;
        int band;
    } cases[] = {
        {0, {0, 0.03, 0.02, 0.01, 0.01}, 1}, {1, {0, 0.01, 0.03, 0.02, 0.01}, 2},
        {1, {0, 0.02, 0.02, 0.02, 0.01}, 3}, {0, {0, 0.03, 0.03, 0.01, 0.01}, 2},
        {2, {0, 0.02, 0.02, 0.09, 0.01}, 2}, {2, {0, 0.05, 0.02, 0.09, 0.01}, 1},
        {3, {0, 0.05, 0.02, 0.09, 0.01}, 2},
    };
    // Index 0 is not picked in any case. Algorithm 1 chooses among indices 1 to 3, algorithm 2
    // leaves index 3 out, and algorithm 3 returns 2 even where index 1 is larger. On equal largest
    // values the higher index wins: 0.03 at both 1 and 2 gives 2.
    for (const Case& c : cases) EXPECT_EQ(ChlorophyllBand(c.algorithm, c.r), c.band) << c.algorithm;
}

TEST(Chlorophyll, PolynomialsAndClamps) {
    struct Case {
        int algorithm;
        double ratio;  // log10 of X / R(555)
        double c;
    } cases[] = {
        {0, 0, 2.9899516464675071},  {0, 0.25, 0.6665763854975566}, {0, 1, 0.01},  {0, -1, 63},
        {1, 0, 2.3227367785052326},  {1, 1, 0.022181968046071664},  {1, -1, 63},
        {2, 0, 1.9186687069644026},  {2, 0.25, 0.4904885731597724},
        {3, 0, 0.034807449272487911}, {3, 0.25, 0.01},               {3, -1, 63},
    };
    for (const Case& c : cases) {
        // x = 0.01 * 10^ratio makes log10(x / R(555)) equal ratio. Indices 1 and 2 both hold x, so
        // the band choice cannot change the ratio.
        const double r555 = 0.01, x = r555 * std::pow(10.0, c.ratio);
        const Bands r = {0, x, x, 0, r555};
        // At ratio 0 only the first coefficient counts: algorithm 1 gives 10^0.366 = 2.3227, and
        // algorithm 3 gives 10^-0.28 - 0.49 = 0.0348. Results are held to [0.01, 63], as ratios 1
        // and -1 show.
        EXPECT_NEAR(Chlorophyll({c.algorithm, kSets[std::size_t(c.algorithm)]}, r), c.c, 1e-12 * std::max(1.0, c.c))
            << c.algorithm << " " << c.ratio;
    }
}

TEST(SuspendedAndYellow, FormulasAndClamps) {
    struct Case {
        Bands r;
        double suspended, yellow;
    } cases[] = {
        // Y = 0.01 * 0.02 / 0.04; Z = 0.02 / 0.04 * 0.03.
        {{0.02, 0.03, 0.04, 0.04, 0.02, 0.01}, 1.1436710576813551, 0.29515181440696009},
        // R(555) < R(620): Y = 1, 25 e^2.166 = 218 held at 40; Z <= 0: e^-5 held at 0.01.
        {{0, 0.03, 0.04, 0.04, 0.01, 0.02}, 40, 0.01},
        // R(510) = 0 is taken as 1; a tiny Z gives G above 1, held at 1.
        {{1e-9, 1e-9, 0.04, 0, 0.02, 0.01}, 25 * std::exp(0.991 * std::log(0.0002) + 2.166), 1},
    };
    for (const Case& c : cases) {
        // Suspended matter is held at 40 at most, and yellow substance between 0.01 and 1.
        EXPECT_NEAR(SuspendedMatter(c.r), c.suspended, 1e-12);
        EXPECT_NEAR(YellowSubstance(c.r), c.yellow, 1e-12);
    }
    // Confirms the 218 quoted in the second case, so the 40 expected there can only come from the
    // clamp.
    EXPECT_NEAR(25 * std::exp(2.166), 218.08302193804616, 1e-9);
}

TEST(RetrievalPixel, WaterLeavingRadiancesAreClamped) {
    const COceanRetrieval r(Nadir(), kAll, {0, kSets[0]});
    Bands b = kClear;
    b[0] = 40;  // far above the atmosphere's share: nLw(412) over 10 is written as 10
    b[1] = 1;   // below it: nLw(443) negative, written as 0.01
    const Outputs out = r.ComputePixel(b, 0, 0);
    // Clamped radiances are written as the exact bounds, so exact equality holds.
    EXPECT_EQ(out[kRfl1], 10);
    EXPECT_EQ(out[kRfl2], 0.01);
}

TEST(RetrievalRow, WritesEveryChosenOutputOfEveryColumn) {
    OceanAncillaryFile a = Oblique();
    a.solarZenith = {35, 35, 35, 35};
    const COceanRetrieval r(a, kAll, {1, kSets[1]});
    // Radiances are laid out eight bands per column, column after column. kClear's values are all
    // exact in float, so the row sees the same inputs as ComputePixel.
    std::vector<float> radiances;
    for (int c = 0; c < a.columns; ++c)
        for (double v : kClear) radiances.push_back(float(v));
    radiances[3 * 8 + 7] = 0;  // column 3 dark
    std::array<std::vector<float>, kOutputCount> rows;
    std::array<float*, kOutputCount> targets{};
    for (std::size_t k = 0; k < kOutputCount; ++k) {
        // Every output row is prefilled with -1, so any column ComputeRow fails to write breaks
        // the comparison.
        rows[k].assign(std::size_t(a.columns), -1.0f);
        targets[k] = rows[k].data();
    }
    r.ComputeRow(0, radiances.data(), targets);
    for (int c = 0; c < a.columns; ++c) {
        // Column 3 expects all zeros. Every other column must equal ComputePixel at that column's
        // solar zenith for row 0, narrowed to float.
        const Outputs want = c == 3 ? Outputs{} : r.ComputePixel(kClear, c, r.SolarZenith(0, c));
        for (std::size_t k = 0; k < kOutputCount; ++k) EXPECT_EQ(rows[k][std::size_t(c)], float(want[k])) << c;
    }
}

}  // namespace
