/*
 * Turns polygon shape records into a mask over a pixel grid and reports, for each grid row, the
 * column spans whose pixel centres lie inside. AddRecord collects rings tagged by record. SetGrid
 * maps them through a tie point and scale into grid coordinates, builds their non-horizontal edges
 * sorted by first row, and resets the row scan. Spans walks rows with an active-edge list, which
 * Advance extends as rows increase and restarts when an earlier row is asked for. Edges are built
 * only in SetGrid, so rings added afterwards take part only after SetGrid is called again.
 */
#include "ClipRegion.h"

#include <algorithm>
#include <cmath>

namespace clip {

// BuildEdges divides by both scales, so they must be finite and non-zero.
bool GridMapping::Usable() const {
    return std::isfinite(tieI) && std::isfinite(tieJ) && std::isfinite(tieX) && std::isfinite(tieY) &&
           std::isfinite(scaleX) && std::isfinite(scaleY) && scaleX != 0 && scaleY != 0;
}

// Part bounds are clamped to the vertex array, and parts with fewer than 3 vertices are skipped.
// The record index advances only when a ring was kept, so the record tags stay dense.
bool ClipRegion::AddRecord(const shp::ShapeRecord& record) {
    bool added = false;
    for (int p = 0; p < record.Parts(); ++p) {
        const int begin = std::max(0, record.PartBegin(p));
        const int end = std::min(record.PartEnd(p), record.vertexCount);
        if (end - begin < 3) continue;
        Ring ring{m_records, {}};
        for (int i = begin; i < end; ++i) ring.points.emplace_back(record.x[i], record.y[i]);
        m_rings.push_back(std::move(ring));
        added = true;
    }
    if (added) ++m_records;
    return added;
}

bool ClipRegion::SetGrid(const GridMapping& mapping, int cols, int rows) {
    if (!mapping.Usable() || cols < 0 || rows < 0) return false;
    m_cols = cols;
    m_rows = rows;
    BuildEdges(mapping);
    m_nextEdge = 0;
    m_active.clear();
    m_row = -1;
    return true;
}

void ClipRegion::BuildEdges(const GridMapping& m) {
    m_edges.clear();
    for (const Ring& ring : m_rings) {
        const std::size_t n = ring.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Rings are closed whether or not the file repeats the first vertex.
            const auto& a = ring.points[i];
            const auto& b = ring.points[(i + 1) % n];
            // Column = tieI + (x - tieX) / scaleX. Rows run opposite to map y: row = tieJ + (tieY
            // - y) / scaleY. For example, tieI 0, tieX 100 and scaleX 10 map x = 125 to column
            // 2.5.
            const double ax = m.tieI + (a.first - m.tieX) / m.scaleX, ay = m.tieJ + (m.tieY - a.second) / m.scaleY;
            const double bx = m.tieI + (b.first - m.tieX) / m.scaleX, by = m.tieJ + (m.tieY - b.second) / m.scaleY;
            // The negated test also drops edges whose ends compare as NaN.
            if (!(ay != by) || !std::isfinite(ax + ay + bx + by)) continue;  // horizontal edges cross no centre line
            Edge e;
            e.record = ring.record;
            const bool down = ay < by;
            e.yTop = down ? ay : by;
            e.yBottom = down ? by : ay;
            e.xAtTop = down ? ax : bx;
            // slope is the change in column per row, measured from the edge's upper end.
            e.slope = ((down ? bx : ax) - e.xAtTop) / (e.yBottom - e.yTop);
            // Centre line of row r is r + 0.5; an edge holds it for yTop <= r + 0.5 < yBottom.
            const double first = std::ceil(e.yTop - 0.5);
            if (first >= m_rows || e.yBottom - 0.5 <= 0) continue;
            e.firstRow = static_cast<int>(std::max(first, 0.0));
            m_edges.push_back(e);
        }
    }
    // Sorting by first row lets Advance take edges in one forward pass.
    std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.firstRow < b.firstRow; });
}

// Going back restarts the scan from the first edge. Going forward, even across skipped rows, adds
// the edges that have begun and drops those whose bottom is at or above this row's centre.
void ClipRegion::Advance(int row) {
    if (row < m_row) {
        m_nextEdge = 0;
        m_active.clear();
    }
    m_row = row;
    while (m_nextEdge < m_edges.size() && m_edges[m_nextEdge].firstRow <= row) m_active.push_back(m_nextEdge++);
    const double centre = row + 0.5;
    std::erase_if(m_active, [&](std::size_t i) { return !(centre < m_edges[i].yBottom); });
}

const std::vector<Span>& ClipRegion::Spans(int row) {
    m_spans.clear();
    if (row < 0 || row >= m_rows) return m_spans;
    Advance(row);
    const double centre = row + 0.5;
    m_crossings.clear();
    for (std::size_t i : m_active) {
        const Edge& e = m_edges[i];
        // The crossing's column is found by moving from the edge's top along its slope to the
        // centre line.
        if (e.yTop <= centre) m_crossings.emplace_back(e.record, e.xAtTop + (centre - e.yTop) * e.slope);
    }
    // Pairs sort by record and then by column, so each record's crossings are adjacent and in
    // order.
    std::sort(m_crossings.begin(), m_crossings.end());
    // Pairs of crossings of one record bound its inside (even-odd); a pixel is kept
    // when its centre c + 0.5 lies in [left, right).
    std::vector<Span> pieces;
    for (std::size_t i = 0; i + 1 < m_crossings.size(); i += 2) {
        if (m_crossings[i].first != m_crossings[i + 1].first) {
            // Together with the += 2 this moves on by one crossing, so pairing restarts from the
            // unmatched one.
            --i;  // an odd crossing count (a ring cut by the grid's limits): realign
            continue;
        }
        // ceil(x - 0.5) is the first column whose centre is at or right of x: a crossing at 2.4
        // gives 2, and one at 2.6 gives 3. Both ends are clamped to the grid's columns.
        const double l = std::ceil(m_crossings[i].second - 0.5), r = std::ceil(m_crossings[i + 1].second - 0.5);
        const int first = static_cast<int>(std::clamp(l, 0.0, double(m_cols)));
        const int last = static_cast<int>(std::clamp(r, 0.0, double(m_cols)));
        if (first < last) pieces.emplace_back(first, last);
    }
    // Overlapping or touching pieces from different records are merged: (1, 4), (3, 6) and (6, 8)
    // become (1, 8).
    std::sort(pieces.begin(), pieces.end());
    for (const Span& s : pieces) {
        if (!m_spans.empty() && s.first <= m_spans.back().second)
            m_spans.back().second = std::max(m_spans.back().second, s.second);
        else
            m_spans.push_back(s);
    }
    return m_spans;
}

// Rebuilds the row's spans on each call, so asking for rows in increasing order avoids restarting
// the edge scan.
bool ClipRegion::Contains(int col, int row) {
    for (const Span& s : Spans(row))
        if (col >= s.first && col < s.second) return true;
    return false;
}

}  // namespace clip
