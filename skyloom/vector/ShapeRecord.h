#pragma once
// One shape as read from a shapefile record: its parts, vertices and ranges.
#include <cstdint>
#include <vector>

namespace shp {

// Type codes of the shapefile format.
enum ShapeType : int {
    kNull = 0,
    kPoint = 1,
    kPolyline = 3,
    kPolygon = 5,
    kMultiPoint = 8,
    kPointZ = 11,
    kPolylineZ = 13,
    kPolygonZ = 15,
    kMultiPointZ = 18,
    kPointM = 21,
    kPolylineM = 23,
    kPolygonM = 25,
    kMultiPointM = 28,
    kMultiPatch = 31,
};

enum class Family { Point, MultiPoint, MultiPart, Other };

Family FamilyOf(int shapeType);
// Codes whose records carry a z block.
// The plane type of a point, polyline or polygon layer with Z or M values (x and y
// come first in their records); any other type as it is.
int PlaneType(int shapeType);
bool HasZ(int shapeType);

// Every part of a polygon or polyline is a ring; multipatch records store their own.
constexpr std::int32_t kRingPart = 5;

struct ShapeRecord {
    int shapeType = 0;
    int shapeId = 0;
    int partCount = 0;    // multi-part family only
    int vertexCount = 0;
    std::vector<std::int32_t> partStarts;  // multi-part family only
    std::vector<std::int32_t> partTypes;   // multi-part family only
    double xMin = 0, yMin = 0, zMin = 0, mMin = 0;
    double xMax = 0, yMax = 0, zMax = 0, mMax = 0;
    std::vector<double> x, y, z, m;  // vertexCount long

    // First and one-past-last vertex of part p; a record without parts is one part.
    int PartBegin(int p) const { return partCount > 0 ? partStarts[p] : 0; }
    int PartEnd(int p) const { return partCount > 0 && p + 1 < partCount ? partStarts[p + 1] : vertexCount; }
    int Parts() const { return partCount > 0 ? partCount : (vertexCount > 0 ? 1 : 0); }
};

}  // namespace shp
