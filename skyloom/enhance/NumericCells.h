#pragma once
// The 5 x 3 neighbourhood of the Numeric Values window around one display pixel:
// the text of every cell of the red, green and blue grids, raw band values or the
// displayed levels. Cells whose pixel lies outside the display stay empty.
#include <array>
#include <functional>
#include <string>

namespace numvals {

constexpr int kGridRows = 5;
constexpr int kGridCols = 3;
constexpr int kColumnTwips = 1016;

struct Neighbourhood {
    bool any = false;  // at least one cell holds a value
    std::string cells[3][kGridRows][kGridCols];  // channel, row, column
};

// What the cells are read from: `width` x `height` display pixels, the raw value of
// channel c of a pixel, and its shown colour.
struct DisplaySource {
    int width = 0;
    int height = 0;
    std::function<double(int x, int y, int c)> raw;
    std::function<std::array<int, 3>(int x, int y)> shown;
    bool integers = true;  // the samples are integers (else reals)
};

// Cells around display pixel (x, y): the levels when `enhanced`, else the raw values
// (RawText); the centre between "(" and ")".
Neighbourhood ComputeCells(const DisplaySource& source, int x, int y, bool enhanced);

// A raw value as every read-out writes it: an integer sample cut to an integer, in
// full and at least three characters wide ("%3d"); a real one with "%f". A value
// that no 64-bit integer holds reads 0.
std::string RawText(double v, bool integer);

// " Band : %d" of a 0-based band.
std::string BandLabel(int band);
// "X: %d Y: %d".
std::string PositionText(int x, int y);
// Prefix followed by the right-most 15 characters of the title.
std::string CaptionWithTitle(const std::string& prefix, const std::string& title);

}  // namespace numvals
