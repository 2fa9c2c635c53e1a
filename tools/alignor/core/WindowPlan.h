#pragma once
// Which input lines a block of 64 output rows needs. A first pass evaluates the
// inverse model along every output row and keeps, per block, the lowest and highest
// input line; the window that holds the input lines is sized once from the widest
// block, so memory does not grow with the image.
#include "tools/alignor/core/PolyModel.h"

#include <cstdint>
#include <vector>

namespace alignor {

constexpr int kBlockRows = 64;

// The output grid as the engines walk it.
struct OutputGrid {
    double ulx = 0.0, uly = 0.0;
    double px = 0.0, py = 0.0;
    int pixels = 0, lines = 0;
    bool mapOriented = true;

    // Centre of column c and of row r in output units: rows run south on a map and
    // down the reference image otherwise.
    double ColumnX(int c) const { return ulx + px / 2.0 + c * px; }
    double RowY(int r) const { return mapOriented ? uly - py / 2.0 - r * py : uly + py / 2.0 + r * py; }
};

struct BlockLines {
    int lowest = 0;   // smallest kept input line of the block's rows
    int highest = 0;  // largest
};

struct WindowPlan {
    std::vector<BlockLines> blocks;  // one per 64 output rows, the last maybe shorter
    int capacity = 0;                // lines: the widest block's span + 5
};

// Input lines along each row come from the first, middle and last column centres
// (and, for a second-order model, the row's turning point between them), clamped to
// [0, input rows] and truncated.
WindowPlan PlanWindow(const PolyModel& inverse, const OutputGrid& grid, int inputRows);

// The input lines [first, end) a block reads for a rule: lowest - 1 (not below 0) up
// to and including highest + 1 (highest + 2 for cubic), not past the image.
struct LineRange {
    int first = 0, end = 0;
};
LineRange BlockRange(const BlockLines& block, int method, int inputRows);

}  // namespace alignor
