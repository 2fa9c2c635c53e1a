/*
 * Builds the text shown in the Numeric Values grids. ComputeCells visits rows y-2..y+2 and columns
 * x-1..x+1 around a display pixel and stores each pixel's three channel texts at
 * [channel][p-y+2][q-x+1], which puts the centre at [2][1]. Raw values are formatted by RawText
 * and displayed levels by LevelText. The small helpers build the band label, position and caption
 * strings.
 */
#include "NumericCells.h"

#include <cmath>
#include <cstdio>

namespace numvals {

std::string RawText(double v, bool integer) {
    // With "%f", the largest finite double prints as 309 integer digits plus a sign, a point and
    // six decimals, which fits in 400 bytes.
    char text[400];
    if (integer) {
        const double whole = std::trunc(v);
        // The bounds are -2^63 and 2^63. Converting a double outside them to long long is
        // undefined behaviour, so such a value prints as 0.
        const bool held = whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
        std::snprintf(text, sizeof text, "%3lld", held ? static_cast<long long>(whole) : 0LL);
    } else {
        std::snprintf(text, sizeof text, "%f", v);
    }
    return text;
}

namespace {

std::string LevelText(int level) {
    char text[16];
    std::snprintf(text, sizeof text, "%3d", level);
    return text;
}

}  // namespace

Neighbourhood ComputeCells(const DisplaySource& source, int x, int y, bool enhanced) {
    Neighbourhood n;
    // When the accessor for the chosen mode is empty, the result has `any` false and every cell
    // empty.
    if (!enhanced && !source.raw) return n;
    if (enhanced && !source.shown) return n;
    for (int p = y - 2; p <= y + 2; ++p)
        for (int q = x - 1; q <= x + 1; ++q) {
            // Pixels off the display leave their cells empty. For example, x=0 leaves grid column
            // 0 blank, and y=1 leaves grid row 0 blank.
            if (p < 0 || q < 0 || p >= source.height || q >= source.width) continue;
            std::array<int, 3> levels{};
            if (enhanced) levels = source.shown(q, p);
            for (int c = 0; c < 3; ++c) {
                std::string text = enhanced ? LevelText(levels[c]) : RawText(source.raw(q, p, c), source.integers);
                if (p == y && q == x) text = "(" + text + ")";
                n.cells[c][p - y + 2][q - x + 1] = text;
            }
            n.any = true;
        }
    return n;
}

std::string BandLabel(int band) { return " Band : " + std::to_string(band + 1); }

std::string PositionText(int x, int y) { return "X: " + std::to_string(x) + " Y: " + std::to_string(y); }

std::string CaptionWithTitle(const std::string& prefix, const std::string& title) {
    // Example: a 20-character title keeps characters 6 to 20, the right-most 15.
    return prefix + (title.size() > 15 ? title.substr(title.size() - 15) : title);
}

}  // namespace numvals
