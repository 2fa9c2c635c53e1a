/*
 * Turns one grab into the grid's cell texts, and turns the grid's rows back into the .pgb text.
 * GrabRow and RemarkFor build a row's cells when a pixel is grabbed. FormatPgb later parses those
 * cells again, so a cell that was edited or left blank is written as its leading number, or 0.
 */
#include "PgbFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pgb {

namespace {

std::string Printf(const char* format, double v) {
    char text[512];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string IntText(long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld", v);
    return text;
}

// The C library's conversions, as a text cell is read: leading number, else 0.
long ToInt(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }
double ToReal(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Takes the whole part toward zero, so -3.7 gives -3. NaN and infinities give 0, and values beyond
// the 32-bit range are pinned to its ends.
long WholePart(float v) {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(double(v));
    if (t > 2147483647.0) return 2147483647L;
    if (t < -2147483648.0) return -2147483648L;
    return static_cast<long>(t);
}

}  // namespace

std::string RemarkFor(bool classBox, int classSelection) {
    static const char* const kClasses[] = {"GV", "YV", "WS", "DS"};
    if (!classBox) return "DN";
    // A selection outside 0..3, such as -1 with nothing chosen, gives an empty remark.
    if (classSelection < 0 || classSelection > 3) return "";
    return kClasses[classSelection];
}

GrabbedRow GrabRow(int x, int y, const std::string& remark, const float values[3], int bits) {
    GrabbedRow row{IntText(x), IntText(y), remark, {}, {}, {}};
    std::string* cells[3] = {&row.red, &row.green, &row.blue};
    // Above 16 bits a value of 0.25 becomes "0.250000"; otherwise 200.9 becomes "200".
    for (int i = 0; i < 3; ++i) *cells[i] = bits > 16 ? Printf("%f", values[i]) : IntText(WholePart(values[i]));
    return row;
}

std::string SerialText(int serial) { return IntText(serial); }

std::string FormatPgb(const std::string& imagePath, const std::vector<GrabbedRow>& rows, bool floatValues) {
    std::string text = imagePath + " \n";
    int index = 0;
    for (const GrabbedRow& row : rows) {
        // Rows are numbered by their position in the vector, not by any serial shown in the grid.
        text += IntText(++index) + " " + IntText(ToInt(row.x)) + " " + IntText(ToInt(row.y)) + " " + row.remark + " ";
        for (const std::string* cell : {&row.red, &row.green, &row.blue})
            text += (floatValues ? Printf("%f", ToReal(*cell)) : IntText(ToInt(*cell))) + " ";
        text += "\n";
    }
    return text;
}

}  // namespace pgb
