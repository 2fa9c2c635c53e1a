#pragma once
// The pure steps of the full-resolution view's picture and read-outs: raw values
// scaled into display bytes, the bitmap rendered through brightness, contrast and the
// document's colour tables, and the status-bar texts.
#include "skyloom/app/DisplayRender.h"
#include "skyloom/app/Readout.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>

namespace fullres {

// The rows of one window: `size` rows of `size` pixels, three channels a pixel.
struct WindowBuffers {
    int size = 0;
    // Rows and columns that hold the window's pixels (an image narrower than the
    // square buffers fills only some of them); -1: all.
    int filledRows = -1;
    int filledCols = -1;
    std::uint8_t* const* rgb = nullptr;        // display rows
    std::uint8_t* const* stretched = nullptr;  // stretched rows
    float* const* raw = nullptr;               // values of the displayed bands
};

struct DisplayBands {
    int red = 0, green = 1, blue = 2;
    bool OneBand() const { return red == green && green == blue; }
};

// Rescales the raw rows into the display rows between each displayed band's range.
// For unsigned integers of up to 16 bits a maximum above 4096 becomes 2^bits and a
// band without any value seen (maximum below 0) gets the minimum 0; signed and wider
// samples keep their ranges. False when the rows are missing or a band lies outside
// the range tables. Values `shown` does not count show 0, and so do the buffers'
// pixels that hold none of the window's (their raw value 0 may lie mid-range).
bool ScaleValuesToDisplay(const WindowBuffers& rows, double* bandMin, double* bandMax, int bandCount,
                          const DisplayBands& bands, int bits, const sky::display::SampleForm& form,
                          const raster::ShownSamples& shown = {});

// Renders the window's bitmap: stretched rows while a stretch is shown, else the
// display rows; `valuesFilled` tells whether the raw rows hold the bands' values.
QImage RenderWindow(const WindowBuffers& rows, bool showStretched, bool valuesFilled,
                    const sky::display::RenderSettings& settings, const sky::display::RenderTables& tables);

// What the coordinate read-out needs of the document.
struct CoordinateInfo {
    std::string caption;    // the view's caption: the extension text
    int units = 0;          // m_units of the first image record
    double topLeftX = 0.0;  // m_topLeftX of the first image record
    int coordMode = 0;      // 11024 image, 11025 map coordinates
    sky::readout::MapFrame frame;
};

// Pane 1. After a click (`moving` false) a ".mrz" image counts as georeferenced when
// its units are 1, and a GeoTIFF whatever the case of its extension; while the mouse
// moves the overview's rule holds (Readout.h).
std::string CoordinateText(const CoordinateInfo& info, int ix, int iy, bool moving);

// Pane 2 after a click.
constexpr const char* kChannelLabel = "Channel R: G: B: ";

}  // namespace fullres
