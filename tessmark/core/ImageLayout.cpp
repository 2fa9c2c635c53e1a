/*
 * Pure sizing arithmetic for the displays, with no state. The two reductions pick a sampling step
 * that brings a file down to the main window size. ShownByAxis and SampledCount count what a step
 * actually yields. PlaceOverview turns a display point back into full-resolution file coordinates
 * and fits the overview window inside the file, clamping its 64-bit intermediates back to int.
 */
#include "tessmark/core/ImageLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace tessmark {
namespace {

// Ceiling division in 64 bits so that a + b - 1 cannot overflow: 1000 over 400 gives 3. A divisor
// of zero or below returns a unchanged.
int CeilDiv(int a, int b) { return b > 0 ? static_cast<int>((std::int64_t(a) + b - 1) / b) : a; }

int ClampInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

Reduction ReduceByAspect(int rows, int cols, int mainSize, int childSize) {
    Reduction r;
    r.viewRows = rows;
    r.viewCols = cols;
    r.overviewRows = std::min(rows, childSize);
    r.overviewCols = std::min(cols, childSize);
    if (rows <= mainSize && cols <= mainSize) return r;
    int step = 1;
    if (rows > mainSize && rows > cols) {
        // The ratio is an integer quotient taken before the float conversion. 3000 rows by 1000
        // columns in a 500 window gives ratio 3, step 6 and 166 columns, while 1500 by 1000 gives
        // ratio 1.
        const float ratio = static_cast<float>(rows / std::max(cols, 1));
        r.viewRows = mainSize;
        step = CeilDiv(rows, mainSize);
        r.viewCols = static_cast<int>(static_cast<float>(r.viewRows) / ratio);
    } else {
        const float ratio = static_cast<float>(cols / std::max(rows, 1));
        r.viewCols = mainSize;
        step = CeilDiv(cols, mainSize);
        r.viewRows = static_cast<int>(std::ceil(static_cast<float>(r.viewCols) / ratio));
    }
    // A strip far thinner than the window still shows one pixel across.
    r.viewRows = std::max(r.viewRows, 1);
    r.viewCols = std::max(r.viewCols, 1);
    r.rowStep = r.colStep = std::max(step, 1);
    return r;
}

Reduction ReduceByAxis(int rows, int cols, int mainSize) {
    Reduction r;
    r.viewRows = rows;
    r.viewCols = cols;
    if (rows > mainSize) {
        r.viewRows = mainSize;
        // For 1200 rows in a 500 window the step is 3 and the buffer has 500 rows, though only
        // 1200 / 3 = 400 of them are shown.
        r.rowStep = std::max(CeilDiv(rows, mainSize), 1);
    }
    if (cols > mainSize) {
        r.viewCols = mainSize;
        r.colStep = std::max(CeilDiv(cols, mainSize), 1);
    }
    return r;
}

int ShownByAxis(int buffer, int size, int step) { return std::min(buffer, size / std::max(step, 1)); }

int SampledCount(int size, int step, int limit) {
    if (size <= 0 || limit <= 0) return 0;
    // A size of 10 at step 3 samples 0, 3, 6 and 9, so the count is four before the limit applies.
    return std::min(CeilDiv(size, std::max(step, 1)), limit);
}

OverviewPlacement PlaceOverview(platform::CPoint viewPoint, int colStep, int rowStep, int overviewCols,
                                int overviewRows, int fileCols, int fileRows) {
    OverviewPlacement p;
    // Display point (10, 20) at steps of 4 gives the centre (40, 80); the products are taken in 64
    // bits.
    const std::int64_t cx = std::int64_t(viewPoint.x) * colStep;
    const std::int64_t cy = std::int64_t(viewPoint.y) * rowStep;
    p.centre = {ClampInt(cx), ClampInt(cy)};
    std::int64_t left = cx - overviewCols / 2, top = cy - overviewRows / 2;
    std::int64_t right = cx + overviewCols / 2, bottom = cy + overviewRows / 2;
    // With a 200-wide window and centre column 40, left would be -60. Left then becomes 1, and
    // clip.left records the 40 columns from the centre to the file edge.
    if (left < 0) {
        left = 1;
        p.clip.left = ClampInt(cx);
        p.clipped = true;
    }
    if (top < 0) {
        top = 1;
        p.clip.top = ClampInt(cy);
        p.clipped = true;
    }
    if (right > fileCols) {
        left -= right - fileCols;
        right = fileCols;
        p.clip.right = ClampInt(fileCols - cx);
        p.clipped = true;
    }
    if (bottom > fileRows) {
        top -= bottom - fileRows;
        bottom = fileRows;
        p.clip.bottom = ClampInt(fileRows - cy);
        p.clipped = true;
    }
    p.rect = {ClampInt(left), ClampInt(top), ClampInt(right), ClampInt(bottom)};
    return p;
}

}  // namespace tessmark
