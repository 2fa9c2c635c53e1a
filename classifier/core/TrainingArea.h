#pragma once
// A traced training area: which pixels of the block under the training window a
// polygon takes, and their values in the scene.
//
// The rule is the suite's one point-in-area rule (platform/core/Geometry.h): a block
// pixel (x, y) belongs to the area when its centre (x + 0.5, y + 0.5) lies inside the
// polygon by the even-odd rule, with half-open edges (left and top edges in, right
// and bottom edges out), so two areas traced along a shared edge never share a pixel.
// A polygon of fewer than three vertices holds no pixel.
#include "classifier/core/Buffer.h"
#include "classifier/core/SampleRecords.h"
#include "classifier/core/SceneDisplay.h"
#include "platform/core/Geometry.h"

#include <cstdint>
#include <vector>

namespace classifier {

// Pixels [first, last) of block row y.
struct PixelRun {
    int y = 0;
    int first = 0;
    int last = 0;
    bool operator==(const PixelRun&) const = default;
};

// The pixels of the polygon inside the box [x0, x1] x [y0, y1] (both ends included;
// the box is that of the traced points), row by row from the top, left to right.
// Pixels left of or above the block (negative coordinates) are never taken.
std::vector<PixelRun> PolygonRuns(const std::vector<platform::CPoint>& vertices, int x0, int y0, int x1, int y1);
std::uint64_t PixelCount(const std::vector<PixelRun>& runs);

// Pixel records of an area and the values they point to.
struct AreaSamples {
    std::vector<SampleRecord> records;
    std::vector<std::uint16_t> values;  // bands per record, in record order
};

// The scene's values of the block pixels of the runs, the block's pixel (x, y) being
// scene pixel (x + offsetX, y + offsetY). Each scene row is read once through the
// buffer's line buffers; pixels outside the scene are left out.
AreaSamples ReadAreaSamples(const SceneRows& scene, Buffer& buffer, const std::vector<PixelRun>& runs,
                            std::int64_t offsetX, std::int64_t offsetY);

}  // namespace classifier
