#pragma once
// The output map projection of a registration: Lambert conformal conic (LCC) or
// transverse Mercator (TM) on the 1830 Everest ellipsoid. Its parameters come from a
// reference GeoTIFF's keys or from the box of a state; they are written back as
// GeoKeys and convert the grid's corners between map and geographic units.
#include <array>
#include <string>

typedef struct gtiff GTIF;

namespace alignor {

enum ProjectionKind { kLambert = 0, kTransverseMercator = 1 };

struct ProjectionParams {
    int kind = kLambert;
    double falseEasting = 0.0, falseNorthing = 0.0;    // metres
    double stdParallel1 = 0.0, stdParallel2 = 0.0;     // degrees
    double originLongitude = 0.0, originLatitude = 0.0;  // degrees
    double scaleFactor = 0.0;
};

struct StateBox {
    const char* name;
    double latMin, latMax, lonMin, lonMax;
};
// The states of the State Projection dialog in combo order.
extern const std::array<StateBox, 31> kStateTable;
// The row whose box is the whole country.
constexpr int kWholeCountryRow = 10;

// The state dialog's computation for a row and a kind; the false origin is kept and
// what the kind does not set (the parallels for TM) stays as it was.
ProjectionParams ComputeStateParameters(int row, int kind, const ProjectionParams& shown);

// What a reference GeoTIFF's keys hold besides the parameters.
struct KeyCodes {
    int coordTrans = 0;  // ProjCoordTransGeoKey (8 LCC, 1 TM), 0 when missing
    int ellipsoid = 0;   // GeogEllipsoidGeoKey, 0 when missing
};

// Fills the parameters from the keys: the false origin, and by the transformation
// code the LCC (8) or TM (1) values and the kind. A missing key leaves its value; any
// other code leaves the kind and the origin.
KeyCodes ReadProjectionKeys(GTIF* gtif, ProjectionParams& params);
// The same from a file; false when it cannot be opened as a GeoTIFF.
bool ReadProjectionKeys(const std::string& path, ProjectionParams& params, KeyCodes* codes = nullptr);

// The projection keys of a registered image (user-defined LCC or TM on Everest).
bool WriteProjectionKeys(GTIF* gtif, const ProjectionParams& params);

// The grid's displayed corners: upper-left and lower-right (east, north), or
// (longitude, latitude) in degrees.
struct Corners {
    double ulE = 0.0, ulN = 0.0, lrE = 0.0, lrN = 0.0;
};
Corners ToGeographic(const ProjectionParams& params, const Corners& map);
Corners ToGeocoded(const ProjectionParams& params, const Corners& geographic);

}  // namespace alignor
