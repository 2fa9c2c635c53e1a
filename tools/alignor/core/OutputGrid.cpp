/*
 * Works out the output grid of a registration and keeps it consistent while the user edits it.
 * ComputeGeometry fits an image-to-reference polynomial and sends the corners of the image box, or
 * of a mosaic polygon's box, through it. Their bounding rectangle becomes the bounds, its east
 * extent over the input width a square pixel size, and the counts follow; the reverse model is
 * fitted last. ApplyKillFocus then works on the same GridValues, copying displayed corners into
 * the working bounds and deriving one value per size mode. Sizes travel as four-place text read
 * back with LeadingReal, so counts follow the shown size.
 */
#include "tools/alignor/core/OutputGrid.h"

#include "tools/alignor/core/TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace alignor {

std::string FormatPixelSize(double size) { return FormatFixed(size, 4); }

// Example: 9.9999996 lies within a millionth of 10 and gives 10, while 9.9995 truncates to 9.
int GridCount(double quotient) {
    constexpr double kWholeWithin = 1e-6;
    const double whole = std::round(quotient);
    return std::fabs(quotient - whole) < kWholeWithin ? TruncateToInt(whole) : TruncateToInt(quotient);
}

platform::PointD ReferencePixelCentre(const ReferenceGeo& ref, double pixel, double line) {
    const double x = pixel + 0.5, y = line + 0.5;
    if (!ref.MapOriented()) return {x, y};
    return {ref.x0 + ref.sx * x, ref.y0 - ref.sy * y};
}

std::vector<Gcp> ConvertReferenceColumns(const std::vector<Gcp>& gcps, const std::optional<ReferenceGeo>& ref) {
    std::vector<Gcp> out = gcps;
    if (!ref) return out;
    for (Gcp& g : out) {
        const platform::PointD p = ReferencePixelCentre(*ref, g.refX, g.refY);
        g.refX = p.x, g.refY = p.y;
    }
    return out;
}

namespace {

// Forward maps image pixel and line to reference x and y; the reverse fit swaps the columns. Any
// refusal by FitModel, such as too few points, gives no model.
std::optional<PolyModel> Fit(const std::vector<Gcp>& gcps, int order, bool forward) {
    std::vector<double> px, py, rx, ry;
    for (const Gcp& g : gcps) {
        px.push_back(g.pixel), py.push_back(g.line), rx.push_back(g.refX), ry.push_back(g.refY);
    }
    return forward ? FitModel(px, py, rx, ry, order) : FitModel(rx, ry, px, py, order);
}

struct Box {
    double left, top, right, bottom;
};

// The input polygon (truncated image points) and its bounding box.
Box MosaicBox(const GeometryInput& in, Geometry& g) {
    // The box starts inverted so that the first vertex sets every side; the caller passes only a
    // non-empty mosaic.
    Box b{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
          std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    for (const MosaicVertex& v : in.mosaic) {
        const platform::PointD p{std::trunc(v.pixel), std::trunc(v.line)};
        g.inputPolygon.push_back(p);
        b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
        // Reference pixels name their centres, as the GCPs' do.
        double cx = v.refPixel + 0.5, cy = v.refLine + 0.5;
        // On a map, northing falls as lines go down, hence the subtraction.
        if (in.mapOriented) cx = in.reference.x0 + in.reference.sx * cx, cy = in.reference.y0 - in.reference.sy * cy;
        g.clipPolygon.push_back({std::trunc(cx), std::trunc(cy)});
    }
    return b;
}

}  // namespace

Geometry ComputeGeometry(const GeometryInput& in) {
    Geometry g;
    // The second-order model has six terms, so fewer than six GCPs force a first-order fit
    // whatever order was asked for.
    g.secondOrderAllowed = in.gcps.size() >= 6;
    g.order = g.secondOrderAllowed ? in.order : 1;
    g.grid.mapOriented = in.mapOriented;
    g.unitLabel = in.mapOriented ? "Meters" : "Pixels of Ref. Resolution";
    const auto forward = Fit(in.gcps, g.order, true);
    if (!forward) return g;

    // Image pixels name their centres in the model, as reference pixels do: the
    // image's outer edges lie half a pixel beyond the first and the last centre, so an
    // exact table gives the reference's own grid.
    Box box{-0.5, -0.5, in.inputCols - 0.5, in.inputRows - 0.5};
    // Without a mosaic the box is exactly inputCols wide. With one, width is the truncated
    // polygon's span: pixels 10 to 110 give 100.
    double width = in.inputCols;
    if (!in.mosaic.empty()) {
        box = MosaicBox(in, g);
        width = box.right - box.left;
        g.mosaicDerived = true;
    }
    const double cx[4] = {box.left, box.right, box.right, box.left};
    const double cy[4] = {box.top, box.top, box.bottom, box.bottom};
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    for (int k = 0; k < 4; ++k) {
        double x, y;
        forward->Evaluate(cx[k], cy[k], &x, &y);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    GridValues& v = g.grid;
    // On a map the upper-left corner has the largest northing; in reference pixels it has the
    // smallest line.
    if (in.mapOriented) {
        v.ulx = minX, v.uly = maxY, v.lrx = maxX, v.lry = minY;
    } else {
        v.ulx = minX, v.uly = minY, v.lrx = maxX, v.lry = maxY;
    }
    // Both sizes come from the east extent, giving square pixels: 3000 m across 100 columns shows
    // 30.0000.
    v.sizeX = v.sizeY = FormatPixelSize(width > 0 ? (maxX - minX) / width : 0.0);
    v.pixels = GridCount(width);
    // Lines divide the north extent by the size as shown, not by the unrounded quotient: 2000 over
    // 30.0000 is 66.67, giving 66.
    const double sizeY = LeadingReal(v.sizeY);
    v.lines = sizeY != 0.0 ? GridCount((maxY - minY) / sizeY) : 0;
    v.ulE = v.ulx, v.ulN = v.uly, v.lrE = v.lrx, v.lrN = v.lry;

    // A failed reverse fit leaves the default inverse, which has no model, while the grid stays
    // filled.
    const auto inverse = Fit(in.gcps, g.order, false);
    if (inverse) g.inverse = *inverse;
    return g;
}

namespace {

bool EastingEdit(GridEdit e) {
    return e == GridEdit::Pixels || e == GridEdit::SizeX || e == GridEdit::UpperLeftE || e == GridEdit::LowerRightE;
}

// Northings grow upward on a map and downward in reference pixels: the extent and
// the step from the upper-left corner follow the grid's direction.
double NorthExtent(const GridValues& g) { return g.mapOriented ? g.uly - g.lry : g.lry - g.uly; }
double Southward(const GridValues& g, double distance) { return g.mapOriented ? g.uly - distance : g.uly + distance; }

// A zero count leaves the size text as it was, so there is no division by zero.
void DeriveSizeX(GridValues& g) {
    if (g.pixels != 0) g.sizeX = FormatPixelSize((g.lrx - g.ulx) / g.pixels);
}
void DeriveSizeY(GridValues& g) {
    if (g.lines != 0) g.sizeY = FormatPixelSize(NorthExtent(g) / g.lines);
}
void DeriveLowerRightX(GridValues& g) { g.lrE = g.lrx = g.ulx + LeadingReal(g.sizeX) * g.pixels; }
void DeriveLowerRightY(GridValues& g) { g.lrN = g.lry = Southward(g, LeadingReal(g.sizeY) * g.lines); }
void DerivePixels(GridValues& g) {
    const double size = LeadingReal(g.sizeX);
    if (size != 0.0) g.pixels = GridCount((g.lrx - g.ulx) / size);
}
// Size edits use the absolute north extent; bound edits use the signed one from NorthExtent.
void DeriveLines(GridValues& g, bool absolute) {
    const double size = LeadingReal(g.sizeY);
    const double extent = absolute ? std::fabs(g.uly - g.lry) : NorthExtent(g);
    if (size != 0.0) g.lines = GridCount(extent / size);
}

}  // namespace

void ApplyKillFocus(GridValues& g, GridEdit edit, int mode) {
    // This copy happens on every edit, so count and size edits also take up whatever corner values
    // are displayed.
    if (EastingEdit(edit)) {
        g.ulx = g.ulE, g.lrx = g.lrE;
    } else {
        g.uly = g.ulN, g.lry = g.lrN;
    }
    // A size that reads as zero is reset to one before the mode's rule uses it.
    if (edit == GridEdit::SizeX && LeadingReal(g.sizeX) == 0.0) g.sizeX = "1.0000";
    if (edit == GridEdit::SizeY && LeadingReal(g.sizeY) == 0.0) g.sizeY = "1.0000";
    // Each mode holds two of counts, bounds and resolution fixed and derives the third. An edit
    // outside the mode's two, such as a size edit under kPixelsLinesAndBounds, derives nothing.
    switch (edit) {
    case GridEdit::Pixels:
        if (mode == kPixelsLinesAndBounds) DeriveSizeX(g);
        if (mode == kPixelsLinesAndResolution) DeriveLowerRightX(g);
        break;
    case GridEdit::Lines:
        if (mode == kPixelsLinesAndBounds) DeriveSizeY(g);
        if (mode == kPixelsLinesAndResolution) DeriveLowerRightY(g);
        break;
    case GridEdit::UpperLeftE:
    case GridEdit::LowerRightE:
        if (mode == kPixelsLinesAndBounds) DeriveSizeX(g);
        if (mode == kBoundsAndResolution) DerivePixels(g);
        break;
    case GridEdit::UpperLeftN:
    case GridEdit::LowerRightN:
        if (mode == kPixelsLinesAndBounds) DeriveSizeY(g);
        if (mode == kBoundsAndResolution) DeriveLines(g, false);
        break;
    case GridEdit::SizeX:
        if (mode == kPixelsLinesAndResolution) DeriveLowerRightX(g);
        if (mode == kBoundsAndResolution) DerivePixels(g);
        break;
    case GridEdit::SizeY:
        if (mode == kPixelsLinesAndResolution) DeriveLowerRightY(g);
        if (mode == kBoundsAndResolution) DeriveLines(g, true);
        break;
    }
}

}  // namespace alignor
