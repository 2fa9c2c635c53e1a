#include "FullResRender.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

namespace fullres {

namespace {

bool BandInTable(int band, int bandCount) { return band >= 0 && band < bandCount; }

std::string Format(const char* fmt, auto... args) {
    char text[256];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

// Whole-number value of a read-out, held inside the int range.
int WholeNumber(double v) {
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

}  // namespace

bool ScaleValuesToDisplay(const WindowBuffers& rows, double* bandMin, double* bandMax, int bandCount,
                          const DisplayBands& bands, int bits, const raster::ShownSamples& shown) {
    const int b[3] = {bands.red, bands.green, bands.blue};
    if (!rows.rgb || !rows.raw || rows.size <= 0 || !bandMin || !bandMax) return false;
    for (int k : b)
        if (!BandInTable(k, bandCount)) return false;
    if (bits <= 16) {
        for (int k : b)
            if (bandMax[k] > 4096.0) bandMax[k] = std::ldexp(1.0, bits < 0 ? 0 : bits);
        for (int k : b)
            if (bandMax[k] < 0.0) bandMin[k] = 0.0;
    }
    double lo[3], span[3];
    for (int c = 0; c < 3; ++c) {
        lo[c] = static_cast<float>(bandMin[b[c]]);
        span[c] = static_cast<float>(bandMax[b[c]] - bandMin[b[c]]);
    }
    for (int y = 0; y < rows.size; ++y) sky::display::ScaleValueRow(rows.raw[y], rows.size, lo, span, rows.rgb[y], shown);
    return true;
}

QImage RenderWindow(const WindowBuffers& rows, bool showStretched, bool valuesFilled,
                    const sky::display::RenderSettings& settings, const sky::display::RenderTables& tables) {
    QImage bitmap(rows.size, rows.size, QImage::Format_RGB32);
    if (bitmap.isNull() || !rows.rgb) return bitmap;
    for (int y = 0; y < rows.size; ++y) {
        sky::display::RenderRow row;
        row.display = rows.rgb[y];
        row.shown = showStretched && rows.stretched ? rows.stretched[y] : rows.rgb[y];
        row.values = valuesFilled && rows.raw ? rows.raw[y] : nullptr;
        row.width = rows.size;
        sky::display::RenderDisplayRow(row, settings, tables, reinterpret_cast<std::uint32_t*>(bitmap.scanLine(y)));
    }
    return bitmap;
}

std::string CoordinateText(const CoordinateInfo& info, int ix, int iy, bool moving) {
    const bool geo = moving ? sky::readout::IsGeoreferenced(info.caption, info.units, info.topLeftX)
                            : (info.caption == "mrz" && info.units == 1) ||
                                  strcasecmp(info.caption.c_str(), "tif") == 0;
    return sky::readout::CoordinateText(geo, info.coordMode, ix, iy, info.frame);
}

NumericGrids ComputeNumericGrids(const WindowBuffers& rows, bool valuesFilled, const QImage& bitmap, int col, int row,
                                 bool enhanced, bool raw, int bits) {
    NumericGrids grids;
    const int lastRow = std::min(rows.filledRows, std::min(rows.size, bitmap.height()));
    const int lastCol = std::min(rows.filledCols, std::min(rows.size, bitmap.width()));
    if (row - 2 < 0 || col - 1 < 0 || row + 2 >= lastRow || col + 1 >= lastCol) return grids;
    if (!enhanced && !raw) return grids;
    for (int r = row - 2; r <= row + 2; ++r)
        for (int k = col - 1; k <= col + 1; ++k) {
            const QRgb shown = bitmap.pixel(k, r);
            const int rgb[3] = {qRed(shown), qGreen(shown), qBlue(shown)};
            for (int c = 0; c < 3; ++c) {
                std::string text;
                if (enhanced) {
                    text = Format("%3d", rgb[c]);
                } else {
                    const double v = valuesFilled && rows.raw ? rows.raw[r][3 * k + c] : rows.rgb[r][3 * k + c];
                    text = bits <= 16 ? Format("%3d", WholeNumber(v)) : Format("%f", v);
                }
                if (r == row && k == col) text = "(" + text + ")";
                grids.cells[c][r - row + 2][k - col + 1] = text;
            }
        }
    grids.filled = true;
    return grids;
}

}  // namespace fullres
