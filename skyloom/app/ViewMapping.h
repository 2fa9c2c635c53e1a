#pragma once
// Coordinates of the overview: view (logical units of the scrolling view), display
// pixels (the display rows) and image pixels (full resolution). All divisions are
// integer divisions: display = view / zoom + origin, image = display * step.
namespace sky::display {

struct IntPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

struct IntRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Left and top inclusive, right and bottom exclusive.
    bool contains(IntPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const IntRect&, const IntRect&) = default;
};

// The overview's zoom factor (1, 2, 4, 8, 16), zoom origin (first display pixel shown
// when zoomed) and the display sampling steps. Factors and steps below 1 count as 1.
struct ViewMapping {
    int zoom = 1;
    IntPoint origin;
    int stepX = 1;
    int stepY = 1;

    IntPoint ViewToDisplay(IntPoint view) const;
    IntPoint DisplayToImage(IntPoint display) const;
    IntPoint ViewToImage(IntPoint view) const { return DisplayToImage(ViewToDisplay(view)); }
    // The way back, used to place the marker: (image / step - origin) * zoom.
    IntPoint ImageToView(IntPoint image) const;
    // Display pixel of an image point: image / step.
    IntPoint ImageToDisplay(IntPoint image) const;
};

// Part of the display bitmap drawn over the whole W x H view area at zoom z above 1:
// top-left centre - (W / (2z), H / (2z)), size (W / z, H / z).
IntRect ZoomSource(IntPoint centre, int width, int height, int zoom);

// One zoom step of the overview. Inward doubles the factor up to 16; outward halves it
// down to 1, where the origin becomes (0, 0). Otherwise the centre is held inside the
// display and the origin is the top-left of the zoomed area around it.
struct ZoomState {
    int zoom = 1;
    IntPoint centre{10, 10};
    IntPoint origin;
};
struct ZoomStepResult {
    ZoomState state;
    bool changed = false;    // the factor changed
    bool backToOne = false;  // an outward step reached factor 1
};
ZoomStepResult ZoomStep(const ZoomState& state, int width, int height, bool zoomIn);

// The display size a load will choose (the document's sizing rule): the smallest step k
// with cols / k below the window width, step 1 for images narrower than the window or
// shorter than the previous display height, and step 1 at full resolution. Lets the
// view refuse a display too large to hold before any row is allocated.
struct DisplaySize {
    long long width = 0;
    long long height = 0;
    int step = 1;
};
DisplaySize PredictDisplaySize(int windowWidth, int previousHeight, long long cols, long long rows, bool fullRes);

// The crop rectangle, in image pixels, of the area of interest drawn in view
// coordinates: left = stepX x aoi.left / zoom plus the zoom origin in image pixels,
// right = aoi.width x stepX / zoom + left (multiplication before division), the same
// for top and bottom; then held inside the cols x rows image.
IntRect CropRectangle(const IntRect& aoi, const ViewMapping& mapping, long long cols, long long rows);

}  // namespace sky::display
