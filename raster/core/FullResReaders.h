#pragma once
// Readers of a full-resolution window: each reads the rows and columns of one square
// window straight from an image file into rows that the caller has allocated, and
// shows its own messages. They return 1 when the rows are filled and -1 when they
// refused the file or failed; a failure never leaves a black picture behind a 1.
//
// Two kinds: the GeoTIFF readers store the values of the three displayed bands in the
// raw rows and fold them into the per-band ranges (the display bytes are derived from
// them afterwards); the BMP, JPEG and ".mrz" readers compute the display bytes
// themselves (the float ".mrz" reader also keeps the raw values).
#include "platform/core/Geometry.h"
#include "raster/core/ShownSamples.h"
#include "raster/core/TiffSamples.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fullres {

constexpr int kMaxBands = 500;
// Initial per-band ranges: nothing seen yet.
constexpr double kNoMinimum = 9999999999990000.0;
constexpr double kNoMaximum = -9999999999900000.0;

// The running minimum and maximum of every band over the values that count (no
// NaN, nor the file's declared no-data value).
struct BandRanges {
    double* min = nullptr;  // kMaxBands entries
    double* max = nullptr;
    raster::ShownSamples shown;

    // A band outside 0 .. kMaxBands - 1 is not recorded.
    void UpdateBandRange(double value, int band) const;
    // Minima of the red, green and blue bands first, then their maxima.
    void UpdateRgbBandRange(double red, double green, double blue, int redBand, int greenBand,
                            int blueBand) const;
};

// What the document says about the image being read.
struct Source {
    std::string path;       // the file every reader opens
    std::string extension;  // the document's lower-case extension
    int cols = 0;
    int rows = 0;
    int bands = 0;
    int bits = 8;
    int redBand = 0;  // 0-based bands shown in red, green and blue
    int greenBand = 1;
    int blueBand = 2;
    // From the first image record, for the ".mrz" readers.
    int bitsPerPixel = 8;
    std::string sensor;
    double statMax = 0.0;  // m_stats[0]
    double statMin = 0.0;  // m_stats[1]
    const std::int32_t* classColour = nullptr;  // packed red, green, blue
    int classColourCount = 0;
};

// Where a reader writes: `size` rows of `size` pixels, three channels a pixel.
struct Target {
    platform::CRect window;  // image area read: columns left .. right - 1, rows top .. bottom - 1
    int size = 0;
    std::uint8_t* const* rgbRows = nullptr;  // display rows, red, green, blue
    float* const* rawRows = nullptr;         // values of the red, green and blue bands
    // Optional: the same values exactly, for samples a float rounds (32-bit integers),
    // as raster::ExactWord keeps them; the GeoTIFF readers fill them when given.
    std::uint32_t* const* exactRows = nullptr;
    BandRanges ranges;
    // Status-bar progress: upper bound of the range and position.
    std::function<void(int upper, int pos)> progress;

    // Set by the reader: the raw rows hold the displayed bands' values, and the
    // ranges were gathered, so the display bytes are to be derived from the raw rows.
    bool valueRows = false;
    bool rangesGathered = false;
    // Set by the GeoTIFF readers: the sample format of the file's bands.
    std::optional<raster::SampleKind> kind;
};

// Every displayed band must exist in the file; the message that says it does not.
extern const char* const kBadBandMessage;

int ReadGeoTiff(const Source& src, Target& dst);
int ReadTiledGeoTiff(const Source& src, Target& dst);
int ReadBmp(const Source& src, Target& dst);
int ReadJpeg(const Source& src, Target& dst);
int ReadMrz8(const Source& src, Target& dst);
int ReadMrz16(const Source& src, Target& dst);
int ReadMrzFloat(const Source& src, Target& dst);
int ReadMrzThematic(const Source& src, Target& dst);

// Rows and columns of the window that a reader fills: never more than `size`, never
// outside the image.
int WindowRows(const Target& dst);
int WindowCols(const Target& dst);

}  // namespace fullres
