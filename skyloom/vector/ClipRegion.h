#pragma once
// The area a polygon layer cuts an image to, on the image's own pixel grid. Each
// record's rings combine by the even-odd rule (a hole stays out, also when a record
// holds several outer rings), and the records' areas are united. A pixel is inside
// when its centre is; a centre exactly on an edge counts as inside on the left and
// upper edges of an area and outside on the right and lower ones.
//
// Rows are answered as sorted, disjoint spans of columns, from the ring crossings of
// the row's centre line: no per-pixel test and no mask of the image is kept. Asking
// rows in increasing order costs only the edges that meet each row.
#include "skyloom/vector/ShapeRecord.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace clip {

// World (map) coordinates to pixel coordinates, from a GeoTIFF's first tie point
// (raster I, J at model X, Y) and its pixel scale: column = I + (x - X) / scaleX,
// row = J + (Y - y) / scaleY.
struct GridMapping {
    double tieI = 0, tieJ = 0, tieX = 0, tieY = 0;
    double scaleX = 1, scaleY = 1;
    bool Usable() const;
};

using Span = std::pair<int, int>;  // columns [first, second)

class ClipRegion {
public:
    // Adds one record's rings in world coordinates; false when it has no part with
    // three or more vertices.
    bool AddRecord(const shp::ShapeRecord& record);
    bool Empty() const { return m_rings.empty(); }

    // Places the region on an image of cols x rows pixels; false when the mapping
    // cannot be used.
    bool SetGrid(const GridMapping& mapping, int cols, int rows);

    // The spans of the pixels kept in a row of the grid.
    const std::vector<Span>& Spans(int row);
    bool Contains(int col, int row);

private:
    struct Ring {
        int record;
        std::vector<std::pair<double, double>> points;  // world coordinates
    };
    struct Edge {
        int record;
        double yTop, yBottom;  // pixel rows, yTop < yBottom
        double xAtTop, slope;  // column at yTop; columns per row
        int firstRow;          // first row whose centre is on the edge
    };
    void BuildEdges(const GridMapping& m);
    void Advance(int row);

    std::vector<Ring> m_rings;
    int m_records = 0;
    int m_cols = 0, m_rows = 0;
    std::vector<Edge> m_edges;       // sorted by firstRow
    std::size_t m_nextEdge = 0;      // first edge not yet active
    std::vector<std::size_t> m_active;
    int m_row = -1;
    std::vector<Span> m_spans;
    std::vector<std::pair<int, double>> m_crossings;  // record, column
};

}  // namespace clip
