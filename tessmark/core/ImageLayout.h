#pragma once
// The rules that size an image's displays: how a file is reduced to fit the main
// window, and where the full-resolution overview window lies around a point.
#include "platform/core/Geometry.h"

namespace tessmark {

struct Reduction {
    int viewRows = 0;  // rows and columns of the image buffer
    int viewCols = 0;
    int rowStep = 1;  // one image pixel stands for rowStep rows and colStep columns
    int colStep = 1;
    int overviewRows = 0;
    int overviewCols = 0;
};

// One step for both sides, chosen by the larger side that exceeds the main window
// size; the other side follows the integer aspect ratio. The overview is at most the
// child window size.
Reduction ReduceByAspect(int rows, int cols, int mainSize, int childSize);
// Each side reduced by itself to the main window size. The view sizes are those of
// the buffer; what is shown is ShownByAxis of them.
Reduction ReduceByAxis(int rows, int cols, int mainSize);
// The shown size of one side of an axis reduction: min(buffer, size / step).
int ShownByAxis(int buffer, int size, int step);
// Samples 0, step, 2 step ... below size, at most limit of them.
int SampledCount(int size, int step, int limit);

struct OverviewPlacement {
    platform::CPoint centre;  // full-resolution column and row
    platform::CRect rect;     // left, top, right, bottom in file coordinates
    platform::CRect clip;     // distance from the centre to each edge the window was moved off
    bool clipped = false;
};

// The overview window of the given size around a display point: the centre is the
// point times the steps; a side that would leave the file is moved back inside (left
// and top then become 1, right and bottom the file's columns and rows).
OverviewPlacement PlaceOverview(platform::CPoint viewPoint, int colStep, int rowStep, int overviewCols,
                                int overviewRows, int fileCols, int fileRows);

}  // namespace tessmark
