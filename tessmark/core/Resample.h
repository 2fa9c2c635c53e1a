#pragma once
// The one mapping behind rectification, registration and the mosaic preview: a master
// position (column, line) goes through the inverse polynomial to a position of the
// uncorrected image, which is kept in single precision, turned into the (line, pixel)
// index of the nearest pixel centre and accepted inside the image. Also the forward
// mapping of the image's corners that sizes the output, the area registration may
// write (the mosaic polygon by the winding rule, tested at pixel centres), and what
// the positions of a grid can reach.
#include "platform/core/Geometry.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/TessmarkState.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tessmark {

struct Polynomial {
    Coefficients x{};
    Coefficients y{};
    int order = 1;

    // The state's inverse pair (master to uncorrected) or forward pair, of the
    // chosen order.
    static Polynomial Inverse(const TessmarkState& state);
    static Polynomial Forward(const TessmarkState& state);
    // X and Y at (x, y), each kept in single precision.
    std::pair<float, float> Map(double px, double py) const {
        return {static_cast<float>(EvaluatePolynomial(x, order, px, py)),
                static_cast<float>(EvaluatePolynomial(y, order, px, py))};
    }
};

// The index of the pixel whose centre lies nearest to a mapped value (floor after
// adding 0.5, as gdalwarp samples), whatever the format: a GCP names a pixel, so the
// polynomial maps pixel to pixel. Nothing when the value is no number or beyond any
// image.
std::optional<int> ToIndex(float value);

struct SourcePixel {
    int line = 0;
    int pixel = 0;
    bool operator==(const SourcePixel&) const = default;
};

// Master position to the uncorrected image's pixel: accepted when
// 0 <= line < rows and 0 <= pixel < cols.
class SourceMapping {
public:
    SourceMapping(const Polynomial& poly, int rows, int cols) : m_poly(poly), m_rows(rows), m_cols(cols) {}
    std::optional<SourcePixel> operator()(int x, int y) const;
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    const Polynomial& Poly() const { return m_poly; }

private:
    Polynomial m_poly;
    int m_rows;
    int m_cols;
};

// Positions x0 + i * stepX (i < cols) of the lines y0 + j * stepY (j < rows): the master
// positions an inverse mapping takes, or the pixels of an image mapped forward.
struct PositionGrid {
    int x0 = 0, y0 = 0;
    int cols = 0, rows = 0;
    int stepX = 1, stepY = 1;
};

// Lines [l0, l1] and columns [c0, c1] of an image; none when l0 > l1 or c0 > c1.
struct PixelBox {
    int l0 = 0, l1 = -1, c0 = 0, c1 = -1;
    bool Empty() const { return l0 > l1 || c0 > c1; }
};
// The pixels of a rows x cols target that grid positions [i0, i1) x [j0, j1) may reach
// through a polynomial, as the one mapping takes them, less `shift`: the range of its
// values at the corners, widened for a second order by how far it bends away from the
// straight line between two corners along the edges (which bounds a second order
// exactly), and by the single-precision rounding of the values between the corners.
// Never less than the mapping reaches. All of the target when the values are no number.
PixelBox GridReach(const Polynomial& poly, const PositionGrid& grid, int i0, int i1, int j0, int j1,
                   platform::CPoint shift, int rows, int cols);

// The lines of a target image of targetRows x targetCols that the lines of a grid
// reach through a polynomial, as the one mapping takes them (nearest pixel, less
// `shift`, inside the target): of any two neighbouring grid lines together, the most
// target lines from the first to the last they reach and the most blocks of
// `blockLines` lines (from line 0) those lie in. A cache that holds that many blocks
// reads none of them again for each grid line. Found on a lattice of at most 64K cells
// (1024 down at most), each taken with all it can reach (GridReach), so never less
// than the mapping reaches and a cell's worth more at most.
struct LineSpan {
    int lines = 0;
    int blocks = 0;
};
LineSpan ReachedLines(const Polynomial& poly, const PositionGrid& grid, platform::CPoint shift, int targetRows,
                      int targetCols, int blockLines);

// The four corners of an image of `rows` x `cols` mapped forward at (0, 0), (cols, 0),
// (cols, rows), (0, rows), in single precision, truncated toward zero and clamped to
// at least 0; then the smallest and the largest column and line.
struct CornerRecord {
    using Points = std::array<platform::CPoint, 6>;
    Points points{};  // P0, P1, P2, P3, Pmin, Pmax
    int Width() const { return points[5].x - points[4].x; }
    int Height() const { return points[5].y - points[4].y; }
    platform::CPoint Origin() const { return points[4]; }
};
CornerRecord MapCorners(const Polynomial& forward, int rows, int cols);

// Where registration may write in the master: inside the mosaic polygon (winding
// rule, pixel centres) when one is defined, else the master positions
// 0 <= column < cols, 0 <= line < rows of the uncorrected image's size.
class RegisterArea {
public:
    RegisterArea(const TessmarkState& state, int rows, int cols);
    // Runs of columns [first, last) of master line `line` inside the area, clipped
    // to [x0, x1).
    std::vector<std::pair<int, int>> Spans(int line, int x0, int x1) const;
    bool Contains(int col, int line) const;
    // A rectangle [left, right) x [top, bottom) that holds every position Contains
    // accepts.
    platform::CRect Bounds() const;

private:
    bool m_polygon = false;
    std::vector<platform::Ring> m_rings;
    int m_rows = 0, m_cols = 0;
};

// Where sample (band, column) of a line lies, in samples from the line's start.
struct LineLayout {
    std::size_t bandStride = 0;
    std::size_t colStride = 1;
    std::size_t At(int band, std::int64_t col) const {
        return static_cast<std::size_t>(band) * bandStride + static_cast<std::size_t>(col) * colStride;
    }
    // Band-interleaved by line (each band's columns in turn) or by pixel.
    static LineLayout ByLine(int cols) { return {static_cast<std::size_t>(cols), 1}; }
    static LineLayout ByPixel(int bands) { return {1, static_cast<std::size_t>(bands)}; }
};

}  // namespace tessmark
