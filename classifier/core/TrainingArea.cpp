/*
 * Turns a traced polygon into runs of block pixels and reads the scene values under them.
 * PolygonRuns scans each block row at the height of the pixel centres, and PixelCount totals the
 * runs. ReadAreaSamples walks the runs through a SceneRows reader into records that point into one
 * shared value array.
 */
#include "TrainingArea.h"

#include <algorithm>

namespace classifier {

std::vector<PixelRun> PolygonRuns(const std::vector<platform::CPoint>& vertices, int x0, int y0, int x1, int y1) {
    std::vector<PixelRun> runs;
    // Fewer than three vertices, an empty box, or a box wholly left of or above the block gives no
    // runs.
    if (vertices.size() < 3 || x1 < x0 || y1 < y0 || x1 < 0 || y1 < 0) return runs;
    platform::Ring ring;
    for (const platform::CPoint& p : vertices) ring.push_back({double(p.x), double(p.y)});
    const std::vector<platform::Ring> rings{ring};
    for (int y = std::max(y0, 0); y <= y1; ++y) {
        // Crossings are taken on the row's centre line; spans are bounded by x1 + 1, the column
        // after the box.
        const auto spans = platform::evenOddPixelSpans(platform::rowCrossings(rings, y + 0.5), x1 + 1);
        for (const auto& [first, last] : spans) {
            // Spans are cut to start at x0: a span [2, 9) in a box from x0 = 5 gives the run [5,
            // 9).
            const int a = std::max(first, x0);
            if (a < last) runs.push_back({y, a, last});
        }
    }
    return runs;
}

std::uint64_t PixelCount(const std::vector<PixelRun>& runs) {
    std::uint64_t n = 0;
    for (const PixelRun& r : runs) n += std::uint64_t(r.last - r.first);
    return n;
}

AreaSamples ReadAreaSamples(const SceneRows& scene, Buffer& buffer, const std::vector<PixelRun>& runs,
                            std::int64_t offsetX, std::int64_t offsetY) {
    AreaSamples area;
    const int bands = scene.bands;
    const int planes = std::max(scene.planes, 1);
    if (bands <= 0 || !scene.read) return area;
    buffer.m_values = static_cast<std::uint8_t>(bands);
    buffer.m_lineCount = static_cast<std::uint8_t>(planes);
    buffer.Alloc(planes > 1 ? scene.columns : std::size_t(scene.columns) * bands);
    const std::int64_t stride = bands - planes + 1;
    std::vector<unsigned short> v(bands);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    std::int64_t lastRow = -1;
    for (const PixelRun& run : runs) {
        const std::int64_t row = run.y + offsetY;
        if (row < 0 || row >= std::int64_t(scene.rows)) continue;
        // Runs come row by row, so a row's lines are read once for all of its runs.
        if (row != lastRow) {
            for (int j = 0; j < planes; ++j)
                scene.read(j, static_cast<std::uint32_t>(row), buffer.GetBufferAddress(static_cast<short>(j)));
            lastRow = row;
        }
        for (int x = run.first; x < run.last; ++x) {
            const std::int64_t column = x + offsetX;
            if (column < 0 || column >= std::int64_t(scene.columns)) continue;
            buffer.m_offset = static_cast<std::uint32_t>(column * stride);
            buffer.GetValORG(v.data());
            area.values.insert(area.values.end(), v.begin(), v.end());
            places.emplace_back(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
        }
    }
    buffer.Delete();
    // Value pointers are set only after every value is appended, since growing the vector moves
    // its data; a copy of the AreaSamples still points into the original's values.
    area.records.resize(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        area.records[i].column = places[i].first;
        area.records[i].row = places[i].second;
        area.records[i].values = area.values.data() + i * bands;
    }
    return area;
}

}  // namespace classifier
