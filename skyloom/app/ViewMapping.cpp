/*
 * Converts integer coordinates between view, display and image pixels, and computes the overview's
 * zoom steps, predicted display size and crop rectangle. Every zoom factor and step is clamped to
 * at least 1 before it is used as a divisor. ZoomStep returns a new state, leaving its input
 * untouched. PredictDisplaySize and CropRectangle work in 64-bit values so that large images do
 * not overflow the products.
 */
#include "ViewMapping.h"

#include <algorithm>
#include <cstdint>

namespace sky::display {

namespace {
// Zero or negative factors become 1, so no division by zero can occur.
int AtLeastOne(int v) { return v < 1 ? 1 : v; }
}  // namespace

IntPoint ViewMapping::ViewToDisplay(IntPoint view) const {
    const int z = AtLeastOne(zoom);
    // Example: view (10,7) at zoom 4 with origin (5,2) gives (2+5, 1+2) = (7,3); negative view
    // values truncate toward zero.
    return {view.x / z + origin.x, view.y / z + origin.y};
}

IntPoint ViewMapping::DisplayToImage(IntPoint display) const {
    return {display.x * AtLeastOne(stepX), display.y * AtLeastOne(stepY)};
}

IntPoint ViewMapping::ImageToDisplay(IntPoint image) const {
    return {image.x / AtLeastOne(stepX), image.y / AtLeastOne(stepY)};
}

IntPoint ViewMapping::ImageToView(IntPoint image) const {
    const int z = AtLeastOne(zoom);
    const IntPoint d = ImageToDisplay(image);
    // The round trip loses precision: image x 37 at step 4 becomes display 9, and with origin 5
    // and zoom 2 that gives view 8.
    return {(d.x - origin.x) * z, (d.y - origin.y) * z};
}

IntRect ZoomSource(IntPoint centre, int width, int height, int zoom) {
    const int z = AtLeastOne(zoom);
    // Example: centre (100,80), 400 x 300, zoom 4 gives left 50 and top 80-37=43, then right 150
    // and bottom 118.
    const int left = centre.x - width / (2 * z);
    const int top = centre.y - height / (2 * z);
    return {left, top, left + width / z, top + height / z};
}

ZoomStepResult ZoomStep(const ZoomState& state, int width, int height, bool zoomIn) {
    ZoomStepResult result{state, false, false};
    ZoomState& s = result.state;
    if (zoomIn) {
        // At 16 or more the state is returned unchanged with changed false.
        if (s.zoom >= 16) return result;
        s.zoom = AtLeastOne(s.zoom) * 2;
        result.changed = true;
    } else {
        if (s.zoom > 1) {
            s.zoom /= 2;
            result.changed = true;
        }
        // Also reached when the factor was already 1, which gives backToOne true with changed
        // false.
        if (s.zoom <= 1) {
            s.zoom = 1;
            s.origin = {0, 0};
            result.backToOne = true;
            return result;
        }
    }
    const int halfW = width / (2 * s.zoom);
    const int halfH = height / (2 * s.zoom);
    // Example: width 400 at zoom 2 gives halfW 100, so centre x 350 is moved to 300 and origin x
    // becomes 200.
    if (s.centre.x + halfW > width) s.centre.x = width - halfW;
    if (s.centre.x - halfW < 0) s.centre.x = halfW;
    if (s.centre.y + halfH > height) s.centre.y = height - halfH;
    if (s.centre.y - halfH < 0) s.centre.y = halfH;
    s.origin = {s.centre.x - halfW, s.centre.y - halfH};
    return result;
}

DisplaySize PredictDisplaySize(int windowWidth, int previousHeight, long long cols, long long rows, bool fullRes) {
    const long long width = windowWidth < 1 ? 1 : windowWidth;
    if (fullRes || cols < width || rows < previousHeight) return {cols, rows, 1};
    // Example: cols 5000 in a 1000-wide window gives k 6 and width 833; cols 4000 gives k 5 and
    // width 800, below the window.
    long long k = cols / width + 1;
    if (k > 65535) k = 65535;
    return {cols / k, rows / k, static_cast<int>(k)};
}

IntRect CropRectangle(const IntRect& aoi, const ViewMapping& mapping, long long cols, long long rows) {
    const long long z = mapping.zoom < 1 ? 1 : mapping.zoom;
    const long long sx = mapping.stepX < 1 ? 1 : mapping.stepX;
    const long long sy = mapping.stepY < 1 ? 1 : mapping.stepY;
    // Multiplying before dividing: aoi.left 30 with step 3 at zoom 4 gives 90/4 = 22, plus 3 times
    // origin x.
    const long long left = sx * aoi.left / z + sx * mapping.origin.x;
    const long long top = sy * aoi.top / z + sy * mapping.origin.y;
    const long long right = aoi.width() * sx / z + left;
    const long long bottom = aoi.height() * sy / z + top;
    auto hold = [](long long v, long long top) {
        // Each value is held in 0..limit, with the limit itself capped so that the cast to int
        // stays in range.
        top = std::min<long long>(top, INT32_MAX);
        return static_cast<int>(v < 0 ? 0 : v > top ? top : v);
    };
    return {hold(left, cols), hold(top, rows), hold(right, cols), hold(bottom, rows)};
}

}  // namespace sky::display
