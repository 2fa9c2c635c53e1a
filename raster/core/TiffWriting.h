#pragma once
// How every GeoTIFF writer of the suite opens its output: one rule for classic TIFF or
// BigTIFF. Tags every writer sets, so that its output streams to disk and reads back
// cleanly: strips of bounded size (without RowsPerStrip libtiff makes the
// whole image one strip and holds it in memory until the file closes), and
// ExtraSamples for the samples beyond the photometric interpretation's colour
// channels (without it readers warn that the counts do not match).
#include <cstdint>
#include <vector>

typedef struct tiff TIFF;

namespace raster {

// The bytes an image's samples take uncompressed: each row of each sample whole bytes,
// as libtiff stores them; the largest count when that passes 64 bits.
std::uint64_t ImageBytes(std::uint64_t columns, std::uint64_t rows, std::uint64_t samples, std::uint64_t bitsPerSample);

// The mode every writer creates its TIFF with: "w8", a BigTIFF, when its samples take
// more than a classic TIFF's 4 GiB can hold beside its tags and strip or tile tables,
// else "w". The limit is GDAL's (BIGTIFF=IF_NEEDED): 4.2e9 bytes of samples, which
// leaves 95 MB for the rest. A compressed output is judged by its samples
// uncompressed: how far they shrink is known only once they are written.
const char* TiffWriteMode(std::uint64_t sampleBytes);
// The classic limit set while it lives, so that tests see small outputs become
// BigTIFF; then gives back the one before.
class ScopedClassicTiffLimit {
public:
    explicit ScopedClassicTiffLimit(std::uint64_t sampleBytes);
    ~ScopedClassicTiffLimit();
    ScopedClassicTiffLimit(const ScopedClassicTiffLimit&) = delete;
    ScopedClassicTiffLimit& operator=(const ScopedClassicTiffLimit&) = delete;

private:
    std::uint64_t m_before;
};

// Rows of one strip of at most about 1 MB: libtiff's default strip size when nothing
// is asked, else the rows asked for, fewer when such a strip would be larger. Call once
// ImageWidth, SamplesPerPixel, BitsPerSample and PlanarConfiguration are set.
std::uint32_t BoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted = 0);
void SetBoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted = 0);

// Colour channels that a photometric interpretation takes from each pixel.
int ColourChannels(std::uint16_t photometric);

// Sets ExtraSamples for the samples beyond the colour channels: the kinds given when
// there are as many of them as extra samples, else "unspecified" for each. Sets
// nothing when there are none.
void SetExtraSamples(TIFF* tif, std::uint16_t photometric, std::uint16_t samples,
                     const std::vector<std::uint16_t>& kinds = {});
// The ExtraSamples kinds of a file, empty when it has none.
std::vector<std::uint16_t> ReadExtraSamples(TIFF* tif);

// Whole rows into a file open for writing, strips or tiles alike: a stripped file
// takes each row as a scanline, a tiled one gathers a band of rows as tall as a tile
// and writes it as tiles once the band is full. Rows come top to bottom, plane after
// plane; a row holds the samples of one plane (all samples of a pixel when they lie
// together), pixelBytes a pixel. Set every tag first.
class CTiffRowWriter {
public:
    CTiffRowWriter(TIFF* tif, std::size_t pixelBytes);
    bool Write(std::uint32_t row, const std::uint8_t* pixels, std::uint16_t plane = 0);

private:
    bool WriteTileRow(std::uint32_t y0, std::uint16_t plane);

    TIFF* m_tif;
    std::size_t m_pixelBytes;
    std::uint32_t m_width = 0, m_height = 0, m_tileWidth = 0, m_tileLength = 0;
    bool m_tiled = false;
    // Strips of one row stored as they are: each row goes to the file from the
    // caller's bytes, not through a copy in libtiff's buffer.
    bool m_rowStrips = false;
    std::int64_t m_rowBytes = 0;
    std::vector<std::uint8_t> m_band, m_tile;
};

// Hands what is written to the disk every `every` bytes while the caller goes on
// resampling or decoding, so that the flush before an output takes its name has
// little left to wait for.
class CWriteBehind {
public:
    CWriteBehind(TIFF* tif, std::uint64_t every) : m_tif(tif), m_every(every) {}
    void Written(std::uint64_t bytes);

private:
    TIFF* m_tif;
    std::uint64_t m_every, m_unflushed = 0;
};

}  // namespace raster
