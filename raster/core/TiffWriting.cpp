/*
 * Decides how writers create and lay out GeoTIFF outputs, and moves their rows to disk. ImageBytes
 * sizes the samples, and TiffWriteMode compares that size with a process-wide limit that
 * ScopedClassicTiffLimit can swap for its lifetime. Once a file's image tags are set, the strip
 * and ExtraSamples helpers fill in the layout tags. CTiffRowWriter, built after them, reads those
 * tags back to choose between raw one-row strips, scanlines, or gathering bands of rows into
 * tiles. CWriteBehind counts the bytes written and starts write-out of the file each time a set
 * amount has built up.
 */
#include "TiffWriting.h"

#include <fcntl.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <limits>

namespace raster {

namespace {
// Target size of one strip, 1 MiB; BoundedRowsPerStrip divides it by the row size.
constexpr std::uint64_t kStripBytes = std::uint64_t(1) << 20;
constexpr std::uint64_t kClassicSampleBytes = 4200000000ull;
// Process-wide limit, read by TiffWriteMode and swapped by ScopedClassicTiffLimit.
std::atomic<std::uint64_t> classicSampleBytes{kClassicSampleBytes};
}  // namespace

std::uint64_t ImageBytes(std::uint64_t columns, std::uint64_t rows, std::uint64_t samples, std::uint64_t bitsPerSample) {
    // Each product of two factors below 2^64 fits 128 bits; past 64 the count stops.
    using Wide = unsigned __int128;
    constexpr Wide most = std::numeric_limits<std::uint64_t>::max();
    // Whole bytes per row of one sample, rounded up: 3 columns of 12 bits are 36 bits, and (36 +
    // 7) / 8 = 5 bytes; times 10 rows and 2 samples this gives 100.
    Wide bytes = std::min((Wide(columns) * bitsPerSample + 7) / 8, most);
    for (const std::uint64_t factor : {rows, samples}) bytes = std::min(bytes * factor, most);
    return std::uint64_t(bytes);
}

const char* TiffWriteMode(std::uint64_t sampleBytes) {
    // The comparison is strict, so samples of exactly the limit still get a classic TIFF.
    return sampleBytes > classicSampleBytes.load(std::memory_order_relaxed) ? "w8" : "w";
}

ScopedClassicTiffLimit::ScopedClassicTiffLimit(std::uint64_t sampleBytes)
    : m_before(classicSampleBytes.exchange(sampleBytes)) {}

ScopedClassicTiffLimit::~ScopedClassicTiffLimit() { classicSampleBytes.store(m_before); }

std::uint32_t BoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted) {
    // With no request, libtiff picks the rows.
    if (wanted == 0) return TIFFDefaultStripSize(tif, 0);
    const auto scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
    // For example, 4000-byte rows give 1048576 / 4000 = 262 rows. A row above 1 MiB gives 0, which
    // is raised to 1. A row size of 0 leaves the request unbounded.
    const std::uint64_t most = std::max<std::uint64_t>(1, scanline ? kStripBytes / scanline : wanted);
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, most));
}

void SetBoundedRowsPerStrip(TIFF* tif, std::uint32_t wanted) {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, BoundedRowsPerStrip(tif, wanted));
}

int ColourChannels(std::uint16_t photometric) {
    switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB: return 3;
    case PHOTOMETRIC_SEPARATED: return 4;
    // Every other interpretation, such as grey or palette, counts as one channel.
    default: return 1;
    }
}

void SetExtraSamples(TIFF* tif, std::uint16_t photometric, std::uint16_t samples,
                     const std::vector<std::uint16_t>& kinds) {
    // For example, RGB with 4 samples leaves 1 extra sample.
    const int extra = int(samples) - ColourChannels(photometric);
    if (extra <= 0) return;
    std::vector<std::uint16_t> set = kinds;
    // Kinds of the wrong count are replaced whole, never padded or cut.
    if (set.size() != std::size_t(extra)) set.assign(std::size_t(extra), EXTRASAMPLE_UNSPECIFIED);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra), set.data());
}

std::vector<std::uint16_t> ReadExtraSamples(TIFF* tif) {
    std::uint16_t count = 0;
    std::uint16_t* kinds = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || !kinds) return {};
    // Copied, so the result does not point into the file's tag storage.
    return std::vector<std::uint16_t>(kinds, kinds + count);
}

CTiffRowWriter::CTiffRowWriter(TIFF* tif, std::size_t pixelBytes) : m_tif(tif), m_pixelBytes(pixelBytes) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_height);
    m_tiled = TIFFIsTiled(tif) != 0;
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
        // One band spans the full width and one tile's height; the tile buffer holds a single
        // tile.
        m_band.assign(std::size_t(m_width) * m_tileLength * pixelBytes, 0);
        m_tile.assign(std::size_t(m_tileWidth) * m_tileLength * pixelBytes, 0);
        return;
    }
    // libtiff writes such a strip straight from the bytes it is given, where they need
    // no change on the way (the file's byte and bit order are the machine's).
    std::uint32_t rowsPerStrip = 0;
    std::uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
    m_rowBytes = std::int64_t(TIFFScanlineSize64(tif));
    // Raw one-row strips are used only when the bytes go out unchanged: one row per strip, no
    // compression, the default fill order, the machine's byte order and a known row size.
    m_rowStrips = rowsPerStrip == 1 && compression == COMPRESSION_NONE && fillOrder == FILLORDER_MSB2LSB &&
                  !TIFFIsByteSwapped(tif) && m_rowBytes > 0;
}

bool CTiffRowWriter::Write(std::uint32_t row, const std::uint8_t* pixels, std::uint16_t plane) {
    if (m_rowStrips && row < m_height)
        return TIFFWriteEncodedStrip(m_tif, TIFFComputeStrip(m_tif, row, plane), const_cast<std::uint8_t*>(pixels),
                                     m_rowBytes) == m_rowBytes;
    if (!m_tiled) return TIFFWriteScanline(m_tif, const_cast<std::uint8_t*>(pixels), row, plane) == 1;
    if (m_tileLength == 0 || m_tileWidth == 0) return false;
    const std::size_t rowBytes = std::size_t(m_width) * m_pixelBytes;
    // The row goes to its place in the band; with tiles 256 tall, row 300 lands at band row 44.
    std::copy(pixels, pixels + rowBytes, m_band.begin() + std::ptrdiff_t(row % m_tileLength * rowBytes));
    // With a height of 600 and tiles 256 tall, rows 255, 511 and 599 close bands, and the last
    // band starts at y0 512.
    const bool lastOfTiles = (row + 1) % m_tileLength == 0 || row + 1 == m_height;
    return !lastOfTiles || WriteTileRow(row - row % m_tileLength, plane);
}

bool CTiffRowWriter::WriteTileRow(std::uint32_t y0, std::uint16_t plane) {
    // The last band may be shorter: 600 - 512 = 88 rows.
    const std::uint32_t height = std::min(m_tileLength, m_height - y0);
    const std::size_t rowBytes = std::size_t(m_width) * m_pixelBytes;
    const std::size_t tileRowBytes = std::size_t(m_tileWidth) * m_pixelBytes;
    for (std::uint32_t x0 = 0; x0 < m_width; x0 += m_tileWidth) {
        // Zeroed each time, so the unused right or bottom part of an edge tile is written as
        // zeros.
        std::fill(m_tile.begin(), m_tile.end(), 0);
        // For example, a width of 1000 with tiles 256 wide leaves the tile at x0 768 with 232
        // pixels.
        const std::size_t bytes = std::size_t(std::min(m_tileWidth, m_width - x0)) * m_pixelBytes;
        for (std::uint32_t j = 0; j < height; ++j)
            std::copy_n(m_band.begin() + std::ptrdiff_t(j * rowBytes + x0 * m_pixelBytes), bytes,
                        m_tile.begin() + std::ptrdiff_t(j * tileRowBytes));
        if (TIFFWriteTile(m_tif, m_tile.data(), x0, y0, 0, plane) < 0) return false;
    }
    return true;
}

void CWriteBehind::Written(std::uint64_t bytes) {
    if ((m_unflushed += bytes) < m_every) return;
    ::sync_file_range(TIFFFileno(m_tif), 0, 0, SYNC_FILE_RANGE_WRITE);
    m_unflushed = 0;
}

}  // namespace raster
