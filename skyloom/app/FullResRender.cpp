/*
 * Implements the full-resolution view's pure steps. ScaleValuesToDisplay turns the raw float rows
 * of the three displayed bands into display bytes. RenderWindow turns the display rows, or the
 * stretched rows, into a 32-bit bitmap one row at a time. CoordinateText chooses the georeference
 * rule for the coordinate read-out. The first two steps share one WindowBuffers: the display rows
 * that RenderWindow reads are the ones scaling writes.
 */
#include "FullResRender.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <strings.h>

namespace fullres {

namespace {

// Guards the bandMin/bandMax indexing below: a band number counts only if it names one of the
// bandCount entries.
bool BandInTable(int band, int bandCount) { return band >= 0 && band < bandCount; }

}  // namespace

bool ScaleValuesToDisplay(const WindowBuffers& rows, double* bandMin, double* bandMax, int bandCount,
                          const DisplayBands& bands, int bits, const sky::display::SampleForm& form,
                          const raster::ShownSamples& shown) {
    const int b[3] = {bands.red, bands.green, bands.blue};
    if (!rows.rgb || !rows.raw || rows.size <= 0 || !bandMin || !bandMax) return false;
    for (int k : b)
        if (!BandInTable(k, bandCount)) return false;
    // Only the three displayed bands' entries change. For example, a maximum above 4096 at 12 bits
    // becomes 4096, and a negative bits value gives 1.
    if (form.StretchFromZero(bits)) {
        for (int k : b)
            if (bandMax[k] > 4096.0) bandMax[k] = std::ldexp(1.0, bits < 0 ? 0 : bits);
        for (int k : b)
            if (bandMax[k] < 0.0) bandMin[k] = 0.0;
    }
    double lo[3], span[3];
    // Unrounded, so that a band's largest value reaches 255 however wide its range.
    for (int c = 0; c < 3; ++c) {
        lo[c] = bandMin[b[c]];
        span[c] = bandMax[b[c]] - bandMin[b[c]];
    }
    // A value of -1 means the whole square; larger values are capped at size. For example, size
    // 512 with filledCols 300 scales 300 columns of each row and blanks the other 212.
    const int filledRows = rows.filledRows < 0 ? rows.size : std::min(rows.filledRows, rows.size);
    const int filledCols = rows.filledCols < 0 ? rows.size : std::min(rows.filledCols, rows.size);
    for (int y = 0; y < rows.size; ++y) {
        // Rows past the filled ones scale no columns, so the fill below blanks them entirely.
        const int cols = y < filledRows ? filledCols : 0;
        sky::display::ScaleValueRow(rows.raw[y], cols, lo, span, rows.rgb[y], shown);
        // Three bytes per pixel: the bytes from 3*cols up to 3*size are cleared, so unfilled
        // pixels show black instead of a scaled raw 0.
        std::fill(rows.rgb[y] + 3 * cols, rows.rgb[y] + 3 * rows.size, std::uint8_t{0});
    }
    return true;
}

QImage RenderWindow(const WindowBuffers& rows, bool showStretched, bool valuesFilled,
                    const sky::display::RenderSettings& settings, const sky::display::RenderTables& tables) {
    QImage bitmap(rows.size, rows.size, QImage::Format_RGB32);
    // A null image (for example size 0) or missing display rows returns the bitmap unrendered.
    if (bitmap.isNull() || !rows.rgb) return bitmap;
    for (int y = 0; y < rows.size; ++y) {
        sky::display::RenderRow row;
        row.display = rows.rgb[y];
        // The stretched rows stand in only when they are asked for and present; the display rows
        // still go in as `display`.
        row.shown = showStretched && rows.stretched ? rows.stretched[y] : rows.rgb[y];
        // A null values row tells the row renderer that no raw values are available.
        row.values = valuesFilled && rows.raw ? rows.raw[y] : nullptr;
        row.width = rows.size;
        // Format_RGB32 holds one 32-bit word per pixel, so each scan line is written as uint32
        // words.
        sky::display::RenderDisplayRow(row, settings, tables, reinterpret_cast<std::uint32_t*>(bitmap.scanLine(y)));
    }
    return bitmap;
}

std::string CoordinateText(const CoordinateInfo& info, int ix, int iy, bool moving) {
    // On a click the caption must equal "mrz" exactly, but "tif" matches in any case.
    const bool geo = moving ? sky::readout::IsGeoreferenced(info.caption, info.units, info.topLeftX)
                            : (info.caption == "mrz" && info.units == 1) ||
                                  strcasecmp(info.caption.c_str(), "tif") == 0;
    return sky::readout::CoordinateText(geo, info.coordMode, ix, iy, info.frame);
}

}  // namespace fullres
