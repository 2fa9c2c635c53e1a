#pragma once
// The pixel grabber's grid and its ".pgb" file: one text line with the image path,
// then one line a grabbed pixel "index X Y remark R G B " (each field followed by a
// blank), every line ended by LF. The k-means program reads the first three numbers.
#include <string>
#include <vector>

namespace pgb {

// The texts of one grid row's cells from column 1 ("X") to column 6 ("B").
struct GrabbedRow {
    std::string x, y, remark, red, green, blue;
};

// The remark a grab writes: with the class box ticked "GV", "YV", "WS" or "DS" for the
// class selected (0..3), otherwise "DN".
std::string RemarkFor(bool classBox, int classSelection);

// The cells of a new grab; values with "%f" when the image has more than 16 bits,
// otherwise their whole parts with "%d".
GrabbedRow GrabRow(int x, int y, const std::string& remark, const float values[3], int bits);
// "%d" of the serial number.
std::string SerialText(int serial);

// The file's text. Rows are numbered 1, 2, 3 ... in order; X and Y are written as
// integers, the band values as reals ("%f") when floatValues is set, else integers.
// A cell that is not a number gives 0.
std::string FormatPgb(const std::string& imagePath, const std::vector<GrabbedRow>& rows, bool floatValues);

}  // namespace pgb
