/*
 * Converts the registration's projection parameters between their sources and uses: state boxes
 * from the table, GeoTIFF keys read from a reference file, keys written to a registered image, and
 * corner conversion through the Lambert and TMercator objects. Helpers build a configured
 * converter from a ProjectionParams each time one is needed, so no converter state is kept between
 * calls. Reading and writing agree on keys: both false-origin pairs are written, and either pair
 * is accepted on reading.
 */
#include "tools/alignor/core/Projection.h"

#include "libs/cartogen/Lambert.h"
#include "libs/cartogen/TMercator.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffHandles.h"
#include "tools/alignor/core/TextNumbers.h"

#include <geo_normalize.h>
#include <geotiff.h>
#include <geovalues.h>

#include <cmath>

namespace alignor {

// The boxes are latitude and longitude ranges in degrees, in the order latMin, latMax, lonMin,
// lonMax. The index of a row is the State Projection combo index passed to ComputeStateParameters,
// so rows must keep this order and count. Row kWholeCountryRow (10) is the one that also sets the
// Lambert whole-country flag.
const std::array<StateBox, 31> kStateTable = {{
    {"ANDHRA PRADESH", 12.5, 20.0, 76.75, 85.0},   {"ARUNACHAL PRADESH", 26.5, 29.5, 91.5, 97.5},
    {"ASSAM", 24.0, 28.0, 89.5, 96.0},             {"BIHAR", 24.0, 27.75, 83.25, 88.5},
    {"CHHATTIS GARH", 17.75, 24.25, 80.0, 84.5},   {"DELHI", 28.25, 29.0, 76.5, 77.5},
    {"GOA", 14.75, 16.0, 73.5, 74.5},              {"GUJARAT", 20.0, 24.75, 68.25, 74.5},
    {"HARYANA", 27.5, 31.0, 74.25, 77.75},         {"HIMACHAL PRADESH", 30.25, 33.25, 75.5, 79.25},
    {"ZORVANA", 4.0, 40.0, 64.0, 98.0},            {"JAMMU & KASHMIR", 32.25, 37.25, 72.5, 80.5},
    {"JHARKHAND", 22.0, 25.25, 83.25, 88.0},       {"KARNATAKA", 11.5, 18.75, 74.0, 78.75},
    {"KERALA", 8.0, 13.0, 74.5, 77.5},             {"MADHYA PRADESH", 21.0, 27.0, 73.75, 83.0},
    {"MAHARASHTRA", 15.5, 22.25, 72.5, 81.0},      {"MANIPUR", 23.75, 25.75, 93.0, 95.0},
    {"MEGHALAYA", 25.0, 26.25, 89.75, 93.0},       {"MIZORAM", 21.75, 24.5, 92.0, 93.5},
    {"NAGALAND", 25.0, 27.25, 93.25, 95.5},        {"NORTH EAST", 21.75, 29.5, 89.5, 97.5},
    {"ORISSA", 17.75, 22.75, 81.25, 87.5},         {"PUNJAB", 29.5, 32.5, 73.75, 77.0},
    {"RAJASTHAN", 23.0, 30.75, 69.25, 78.5},       {"SIKKIM", 27.0, 28.25, 88.0, 89.0},
    {"TAMIL NADU", 8.0, 13.75, 76.0, 80.75},       {"TRIPURA", 22.75, 24.75, 91.0, 92.5},
    {"UTTAR PRADESH", 23.75, 30.5, 77.0, 84.75},   {"UTTARANCHAL", 28.5, 31.5, 77.5, 81.25},
    {"WEST BENGAL", 21.5, 27.25, 85.75, 90.0},
}};

namespace {

// The ellipsoid's semi-axes in metres. The writer stores them as the user-defined ellipsoid's
// keys, and TMercatorOf derives the flattening from them.
constexpr double kSemiMajor = 6377301.243;
constexpr double kSemiMinor = 6356100.231;
constexpr double kDegToRad = M_PI / 180.0;

// Overwrites value only when the key yields exactly one double. A missing or unreadable key leaves
// the caller's previous value in place.
void ReadDouble(GTIF* gtif, geokey_t key, double& value) {
    double v = 0.0;
    if (GTIFKeyGet(gtif, key, &v, 0, 1) == 1) value = v;
}

// The four setters run before ComputeFromStps, which builds the projection from the parallels and
// the true and false origins.
Lambert LambertOf(const ProjectionParams& p) {
    Lambert l;
    l.SetStandardParallels(p.stdParallel1, p.stdParallel2);
    l.SetTrueOrigin(p.originLongitude, p.originLatitude);
    l.SetFalseOrigin(p.falseEasting, p.falseNorthing);
    l.ComputeFromStps();
    return l;
}

// TMercator takes the flattening (a - b) / a and angles in radians, so the degree fields are
// scaled here. For example, 80 degrees becomes about 1.396 radians.
TMercator TMercatorOf(const ProjectionParams& p) {
    TMercator t;
    t.SetProParameters(kSemiMajor, (kSemiMajor - kSemiMinor) / kSemiMajor, p.originLatitude * kDegToRad,
                       p.originLongitude * kDegToRad, p.falseEasting, p.falseNorthing, p.scaleFactor);
    return t;
}

}  // namespace

// An out-of-range row, such as -1 or 31, returns shown unchanged, including its kind. A valid row
// keeps the false origin and any fields the chosen kind does not set.
ProjectionParams ComputeStateParameters(int row, int kind, const ProjectionParams& shown) {
    ProjectionParams p = shown;
    if (row < 0 || row >= int(kStateTable.size())) return p;
    const StateBox& box = kStateTable[std::size_t(row)];
    p.kind = kind;
    if (kind == kLambert) {
        Lambert l;
        l.m_wholeCountry = row == kWholeCountryRow ? 1 : 0;
        l.ComputeProParameters(box.latMin, box.latMax, box.lonMin, box.lonMax);
        p.stdParallel1 = l.m_stdParallel1;
        p.stdParallel2 = l.m_stdParallel2;
        p.originLongitude = l.m_centralMeridian;
        p.originLatitude = l.m_centralParallel;
        p.scaleFactor = l.m_scaleFactor;
    } else {
        TMercator t;
        t.ComputeProParameters(box.latMin, box.latMax, box.lonMin, box.lonMax);
        p.scaleFactor = t.m_scaleFactor;
        // TMercator reports its origin in radians, which are turned into degrees with the object's
        // own pi. The Lambert values above are copied without conversion.
        p.originLongitude = t.m_centralMeridian * 180.0 / t.m_pi;
        p.originLatitude = t.m_centralParallel * 180.0 / t.m_pi;
    }
    return p;
}

KeyCodes ReadProjectionKeys(GTIF* gtif, ProjectionParams& p) {
    KeyCodes codes;
    if (!gtif) return codes;
    // TM files written elsewhere carry the plain false easting and northing keys.
    ReadDouble(gtif, ProjFalseEastingGeoKey, p.falseEasting);
    ReadDouble(gtif, ProjFalseNorthingGeoKey, p.falseNorthing);
    ReadDouble(gtif, ProjFalseOriginEastingGeoKey, p.falseEasting);
    ReadDouble(gtif, ProjFalseOriginNorthingGeoKey, p.falseNorthing);
    unsigned short code = 0;
    // The same code variable serves both keys. Each field changes only when its own key read
    // returns one value, so a missing key leaves 0.
    if (GTIFKeyGet(gtif, ProjCoordTransGeoKey, &code, 0, 1) == 1) codes.coordTrans = code;
    if (GTIFKeyGet(gtif, GeogEllipsoidGeoKey, &code, 0, 1) == 1) codes.ellipsoid = code;
    // Only codes 8 (LCC) and 1 (TM) set the kind and the origin. Any other code leaves both as
    // they were in p.
    if (codes.coordTrans == CT_LambertConfConic_2SP) {
        ReadDouble(gtif, ProjStdParallel1GeoKey, p.stdParallel1);
        ReadDouble(gtif, ProjStdParallel2GeoKey, p.stdParallel2);
        ReadDouble(gtif, ProjFalseOriginLatGeoKey, p.originLatitude);
        ReadDouble(gtif, ProjFalseOriginLongGeoKey, p.originLongitude);
        p.kind = kLambert;
    } else if (codes.coordTrans == CT_TransverseMercator) {
        ReadDouble(gtif, ProjScaleAtNatOriginGeoKey, p.scaleFactor);
        ReadDouble(gtif, ProjNatOriginLatGeoKey, p.originLatitude);
        ReadDouble(gtif, ProjNatOriginLongGeoKey, p.originLongitude);
        p.kind = kTransverseMercator;
    }
    return codes;
}

// The TIFF and GTIF handles release themselves on every return path. A file that opens without any
// projection keys still returns true, with zero codes.
bool ReadProjectionKeys(const std::string& path, ProjectionParams& params, KeyCodes* codes) {
    if (!raster::IsRegularFile(path)) return false;
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) return false;
    raster::GtifPtr gtif = raster::NewGtif(tif.get());
    if (!gtif) return false;
    const KeyCodes c = ReadProjectionKeys(gtif.get(), params);
    if (codes) *codes = c;
    return true;
}

bool WriteProjectionKeys(GTIF* gtif, const ProjectionParams& p) {
    if (!gtif) return false;
    bool ok = true;
    // GTIFKeySet is called before && ok, so every key is still attempted after a failure. ok ends
    // false if any single set failed.
    auto code = [&](geokey_t key, int value) { ok = GTIFKeySet(gtif, key, TYPE_SHORT, 1, value) && ok; };
    auto real = [&](geokey_t key, double value) { ok = GTIFKeySet(gtif, key, TYPE_DOUBLE, 1, value) && ok; };
    code(GTModelTypeGeoKey, ModelTypeProjected);
    code(GTRasterTypeGeoKey, RasterPixelIsArea);
    code(GeographicTypeGeoKey, KvUserDefined);
    code(GeogAngularUnitsGeoKey, Angular_Degree);
    code(ProjLinearUnitsGeoKey, Linear_Meter);
    code(ProjectedCSTypeGeoKey, KvUserDefined);
    code(ProjectionGeoKey, KvUserDefined);
    code(GeogGeodeticDatumGeoKey, KvUserDefined);
    code(GeogEllipsoidGeoKey, KvUserDefined);
    real(GeogSemiMajorAxisGeoKey, kSemiMajor);
    real(GeogSemiMinorAxisGeoKey, kSemiMinor);
    if (p.kind == kLambert) {
        ok = GTIFKeySet(gtif, GTCitationGeoKey, TYPE_ASCII, 0, "LCC - Modified Everest") && ok;
        code(ProjCoordTransGeoKey, CT_LambertConfConic_2SP);
        real(ProjStdParallel1GeoKey, p.stdParallel1);
        real(ProjStdParallel2GeoKey, p.stdParallel2);
        real(ProjFalseOriginLatGeoKey, p.originLatitude);
        real(ProjFalseOriginLongGeoKey, p.originLongitude);
    } else {
        ok = GTIFKeySet(gtif, GTCitationGeoKey, TYPE_ASCII, 0, "TM - Modified Everest") && ok;
        code(ProjCoordTransGeoKey, CT_TransverseMercator);
        real(ProjScaleAtNatOriginGeoKey, p.scaleFactor);
        real(ProjNatOriginLatGeoKey, p.originLatitude);
        real(ProjNatOriginLongGeoKey, p.originLongitude);
    }
    // Both the false-origin and the plain false easting and northing keys are written, matching
    // what ReadProjectionKeys accepts for either kind.
    real(ProjFalseOriginEastingGeoKey, p.falseEasting);
    real(ProjFalseEastingGeoKey, p.falseEasting);
    real(ProjFalseOriginNorthingGeoKey, p.falseNorthing);
    real(ProjFalseNorthingGeoKey, p.falseNorthing);
    return ok;
}

Corners ToGeographic(const ProjectionParams& p, const Corners& map) {
    Corners g;
    if (p.kind == kLambert) {
        Lambert l = LambertOf(p);
        // For Lambert, the converter returns radians (longitude into E, latitude into N), which
        // are scaled to degrees here. For example, pi/6 becomes 30.
        const double toDeg = 180.0 / l.m_pi;
        l.ConvertToLL(&g.ulE, &g.ulN, map.ulE, map.ulN);
        l.ConvertToLL(&g.lrE, &g.lrN, map.lrE, map.lrN);
        g = {g.ulE * toDeg, g.ulN * toDeg, g.lrE * toDeg, g.lrN * toDeg};
    } else {
        TMercator t = TMercatorOf(p);
        // TMercator's ConvertToLL takes easting and northing first, then latitude and longitude
        // outputs. This is why the N field comes before the E field here.
        t.ConvertToLL(map.ulE, map.ulN, &g.ulN, &g.ulE);
        t.ConvertToLL(map.lrE, map.lrN, &g.lrN, &g.lrE);
    }
    return g;
}

Corners ToGeocoded(const ProjectionParams& p, const Corners& geo) {
    Corners m;
    if (p.kind == kLambert) {
        Lambert l = LambertOf(p);
        // The geographic input follows the Corners convention of longitude in E and latitude in N.
        // Each corner is converted separately, so the result is only the two corners, not a
        // bounding box.
        l.ConvertToMM(geo.ulE, geo.ulN, &m.ulE, &m.ulN);
        l.ConvertToMM(geo.lrE, geo.lrN, &m.lrE, &m.lrN);
    } else {
        TMercator t = TMercatorOf(p);
        t.ConvertToMM(geo.ulE, geo.ulN, &m.ulE, &m.ulN);
        t.ConvertToMM(geo.lrE, geo.lrN, &m.lrE, &m.lrN);
    }
    return m;
}

}  // namespace alignor
