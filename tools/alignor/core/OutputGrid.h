#pragma once
// The output grid of a registration: derived from the GCPs (optionally limited to a
// mosaic polygon), then adjusted by the user in the grid's edits, whose rules live
// here as plain functions over the grid's values.
#include "platform/core/Geometry.h"
#include "tools/alignor/core/GcpTable.h"
#include "tools/alignor/core/InputImage.h"
#include "tools/alignor/core/MosaicFile.h"
#include "tools/alignor/core/PolyModel.h"

#include <optional>
#include <string>
#include <vector>

namespace alignor {

// The pixel size texts: "%-.4lf".
std::string FormatPixelSize(double size);

// A count of output pixels or lines from an extent over a pixel size: truncated toward
// zero, except that one within a millionth of a whole number is that number. A size
// shown to four places divides its own grid's extent a hair short of the count, and
// truncating that would drop the last line or column.
int GridCount(double quotient);

// The values of the "Georeferencing Information" group.
struct GridValues {
    double ulx = 0.0, uly = 0.0, lrx = 0.0, lry = 0.0;  // working bounds
    double ulE = 0.0, ulN = 0.0, lrE = 0.0, lrN = 0.0;  // displayed corners
    int pixels = 0, lines = 0;
    std::string sizeX, sizeY;
    bool mapOriented = true;  // north up, in map units; else reference pixels downward
};

// A reference image's pixel and line name the centre of that pixel, as the image
// side of a GCP and the engines' output pixels do (and GDAL's GCPs): in map units
// x0 + sx·(pixel + 0.5), y0 - sy·(line + 0.5) when the reference is map-oriented,
// else (pixel + 0.5, line + 0.5) in its pixels, whose corner is (0, 0).
platform::PointD ReferencePixelCentre(const ReferenceGeo& reference, double pixel, double line);

// The reference columns of the GCPs through ReferencePixelCentre; unchanged (map
// units already) without a reference image.
std::vector<Gcp> ConvertReferenceColumns(const std::vector<Gcp>& gcps, const std::optional<ReferenceGeo>& reference);

struct GeometryInput {
    std::vector<Gcp> gcps;  // reference columns already converted
    int order = 2;
    int inputCols = 0, inputRows = 0;
    bool mapOriented = true;
    ReferenceGeo reference;                     // for the clip polygon
    std::vector<MosaicVertex> mosaic;           // empty: no mosaic
};

struct Geometry {
    int order = 1;                   // 1 when fewer than 6 GCPs
    bool secondOrderAllowed = false;
    PolyModel inverse;               // reference (x, y) to image (pixel, line); no model when a fit failed
    GridValues grid;
    bool mosaicDerived = false;
    std::vector<platform::PointD> inputPolygon;  // image pixel and line, truncated
    std::vector<platform::PointD> clipPolygon;   // output units, truncated
    const char* unitLabel = "Meters";
};

// Forward fit, corners, bounds, pixel size and size, then the inverse fit. Without a
// model (too few GCPs, or points that do not fix it) the result has no model and a
// zero grid.
Geometry ComputeGeometry(const GeometryInput& in);

// The size-mode combo.
enum SizeMode { kPixelsLinesAndBounds = 0, kPixelsLinesAndResolution = 1, kBoundsAndResolution = 2 };

enum class GridEdit { Pixels, Lines, SizeX, SizeY, UpperLeftE, UpperLeftN, LowerRightE, LowerRightN };

// Leaving an edit: the displayed eastings (pixels, X size and east edits) or northings
// (the others) become the working bounds, then the mode's rule derives the rest.
void ApplyKillFocus(GridValues& g, GridEdit edit, int mode);

}  // namespace alignor
