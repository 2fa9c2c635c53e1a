#include "tools/alignor/core/WindowPlan.h"

#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace alignor {

namespace {

int KeptLine(const PolyModel& m, double x, double y, int inputRows) {
    double u = 0.0, v = 0.0;
    m.Evaluate(x, y, &u, &v);
    if (std::isnan(v)) v = 0.0;
    return TruncateToInt(std::clamp(v, 0.0, double(inputRows)));
}

// The row's x where the input line turns, for a second-order model: v is quadratic
// in x along a row, with its extreme at -(Q1 + Q3·y) / (2·Q4).
bool TurningX(const PolyModel& m, double y, double* x) {
    if (m.terms != 6 || m.Q[4] == 0.0) return false;
    *x = -(m.Q[1] + m.Q[3] * y) / (2.0 * m.Q[4]);
    return std::isfinite(*x);
}

}  // namespace

WindowPlan PlanWindow(const PolyModel& m, const OutputGrid& g, int inputRows) {
    WindowPlan plan;
    if (g.lines <= 0 || g.pixels <= 0) return plan;
    const double first = g.ColumnX(0), middle = g.ColumnX(g.pixels / 2), last = g.ColumnX(g.pixels - 1);
    int widest = 0;
    for (int r0 = 0; r0 < g.lines; r0 += kBlockRows) {
        BlockLines b{inputRows, 0};
        for (int r = r0; r < std::min(r0 + kBlockRows, g.lines); ++r) {
            const double y = g.RowY(r);
            for (double x : {first, middle, last}) {
                const int line = KeptLine(m, x, y, inputRows);
                b.lowest = std::min(b.lowest, line), b.highest = std::max(b.highest, line);
            }
            double turn = 0.0;
            if (TurningX(m, y, &turn) && turn > first && turn < last) {
                const int line = KeptLine(m, turn, y, inputRows);
                b.lowest = std::min(b.lowest, line), b.highest = std::max(b.highest, line);
            }
        }
        plan.blocks.push_back(b);
        widest = std::max(widest, std::abs((b.highest + 1) - (b.lowest - 1)));
    }
    plan.capacity = widest + 5;
    return plan;
}

LineRange BlockRange(const BlockLines& b, int method, int inputRows) {
    const int top = std::min(b.highest + 1, inputRows);
    const int bottom = std::max(b.lowest - 1, 0);
    // Nearest rounds up to the next line, bilinear reads the line below, cubic two.
    const int below = method == kCubic ? 2 : 1;
    return {bottom, std::min(top + below, inputRows)};
}

}  // namespace alignor
