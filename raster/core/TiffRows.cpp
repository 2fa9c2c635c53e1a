#include "TiffRows.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace raster {

namespace {

// Buffers up to this size are taken on trust.
constexpr std::uint64_t kTrustedBytes = std::uint64_t(64) << 20;
// More than deflate (about 1032:1), LZW (about 1400:1) or PackBits (64:1) can expand.
constexpr std::uint64_t kMaxExpansion = 4096;
// Whole images up to this cost are walked whatever their file.
constexpr std::uint64_t kTrustedImageBytes = std::uint64_t(8) << 20;

std::uint64_t FileBytes(TIFF* tif) {
    struct stat st {};
    if (::fstat(TIFFFileno(tif), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

bool BufferBackedByFile(TIFF* tif, std::uint64_t bytes) {
    if (!tif) return false;
    if (bytes <= kTrustedBytes) return true;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const std::uint64_t file = FileBytes(tif);
    if (compression == COMPRESSION_NONE) return bytes <= file;
    return file > 0 && bytes / kMaxExpansion <= file;
}

TiffLayout TiffLayout::Read(TIFF* tif) {
    TiffLayout l;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.cols);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.bands);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    l.tiled = TIFFIsTiled(tif) != 0;
    if (l.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &l.tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &l.tileLength);
    }
    l.kind = SampleKindOf(l.bits, l.format);
    return l;
}

bool TiffLayout::UnitsFit(TIFF* tif) const {
    if (!kind || cols == 0 || rows == 0 || bands == 0) return false;
    const std::uint64_t pixelBytes = std::uint64_t(Separate() ? 1 : bands) * BytesOf(*kind);
    if (!tiled) return static_cast<std::uint64_t>(TIFFScanlineSize64(tif)) == cols * pixelBytes;
    return tileWidth > 0 && tileLength > 0 &&
           static_cast<std::uint64_t>(TIFFTileSize64(tif)) == std::uint64_t(tileWidth) * tileLength * pixelBytes;
}

std::uint64_t TiffLayout::WalkCost() const {
    if (!kind) return 0;
    const std::uint64_t row = std::max<std::uint64_t>(std::uint64_t(SamplesPerRow()) * BytesOf(*kind), 64);
    std::uint64_t cost = 0;
    if (__builtin_mul_overflow(row, std::uint64_t(rows), &cost) ||
        __builtin_mul_overflow(cost, std::uint64_t(Planes()), &cost))
        return UINT64_MAX;
    return cost;
}

bool TiffLayout::BackedBy(TIFF* tif) const {
    if (!BufferBackedByFile(tif, WalkBytes(tif))) return false;
    const std::uint64_t cost = WalkCost();
    return cost <= kTrustedImageBytes || cost / kMaxExpansion <= FileBytes(tif);
}

std::uint64_t TiffLayout::WalkBytes(TIFF* tif) const {
    if (!kind) return 0;
    const std::uint64_t rowBytes = std::uint64_t(SamplesPerRow()) * BytesOf(*kind);
    if (!tiled) return rowBytes;
    const auto tile = static_cast<std::uint64_t>(TIFFTileSize64(tif));
    return std::max(tile, rowBytes * tileLength);
}

std::string WalkRefusal(TIFF* tif, const TiffLayout& l) {
    if (!tif) return "it is not a TIFF file";
    if (!l.kind) return "its samples are not 8, 16 or 32-bit numbers (" + std::to_string(l.bits) + " bits)";
    if (!l.UnitsFit(tif)) return "its rows or tiles do not hold whole samples";
    if (l.BackedBy(tif)) return {};
    return "its tags claim " + std::to_string(l.rows) + " rows of " + std::to_string(l.cols) + " columns and " +
           std::to_string(l.bands) + " bands (" + std::to_string(l.WalkBytes(tif)) + " bytes to hold at once, " +
           std::to_string(l.WalkCost()) + " to read), more than its " + std::to_string(FileBytes(tif)) +
           " bytes can hold";
}

namespace {

struct Walk {
    TIFF* tif;
    const TiffLayout& layout;
    const RowFilter& need;
    const RowVisitor& visit;
    bool stopOnReadError;
    std::size_t rowBytes;
    bool readError = false;
    bool sequential = false;
    std::uint32_t rowsPerStrip = 1;

    // False when the walk must end; result() tells why.
    bool failedRead() {
        readError = true;
        return !stopOnReadError;
    }

    // Compressed strips decode only from their start: the rows of a strip before a
    // wanted one are decoded too (into the same buffer), never skipped.
    bool readRow(std::uint32_t r, int plane, std::uint32_t& nextInStrip, std::vector<std::uint8_t>& row) {
        const auto p = static_cast<std::uint16_t>(plane);
        if (sequential) {
            const std::uint32_t stripStart = r - r % rowsPerStrip;
            for (std::uint32_t q = std::max(stripStart, nextInStrip); q < r; ++q)
                if (TIFFReadScanline(tif, row.data(), q, p) < 0) return false;
        }
        nextInStrip = r + 1;
        return TIFFReadScanline(tif, row.data(), r, p) >= 0;
    }

    RowsResult strips() {
        std::uint16_t compression = COMPRESSION_NONE;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.rows);
        sequential = compression != COMPRESSION_NONE;
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int p = 0; p < layout.Planes(); ++p) {
            std::uint32_t nextInStrip = 0;
            for (std::uint32_t r = 0; r < layout.rows; ++r) {
                if (need && !need(r)) continue;
                if (!readRow(r, p, nextInStrip, row)) {
                    if (!failedRead()) return RowsResult::ReadError;
                    std::fill(row.begin(), row.end(), 0);  // never the previous row again
                    nextInStrip = 0;
                }
                if (!visit(p, r, row.data())) return RowsResult::Stopped;
            }
        }
        return readError ? RowsResult::ReadError : RowsResult::Done;
    }

    bool anyNeeded(std::uint32_t y0, std::uint32_t y1) const {
        if (!need) return true;
        for (std::uint32_t r = y0; r < y1; ++r)
            if (need(r)) return true;
        return false;
    }

    // One row of tiles of one plane, copied into full-width rows.
    bool readTileRow(int plane, std::uint32_t y0, std::vector<std::uint8_t>& tile, std::vector<std::uint8_t>& band) {
        const std::size_t pixelBytes = rowBytes / layout.cols;
        const std::size_t tileRowBytes = layout.tileWidth * pixelBytes;
        const std::uint32_t height = std::min(layout.tileLength, layout.rows - y0);
        for (std::uint32_t x0 = 0; x0 < layout.cols; x0 += layout.tileWidth) {
            if (TIFFReadTile(tif, tile.data(), x0, y0, 0, static_cast<std::uint16_t>(plane)) < 0) {
                if (!failedRead()) return false;
                std::fill(tile.begin(), tile.end(), 0);
            }
            const std::size_t width = std::min(layout.tileWidth, layout.cols - x0) * pixelBytes;
            for (std::uint32_t j = 0; j < height; ++j)
                std::memcpy(band.data() + j * rowBytes + x0 * pixelBytes, tile.data() + j * tileRowBytes, width);
        }
        return true;
    }

    RowsResult tiles() {
        const std::uint64_t tileBytes = std::uint64_t(layout.tileWidth) * layout.tileLength * (rowBytes / layout.cols);
        std::vector<std::uint8_t> tile(tileBytes, 0);
        std::vector<std::uint8_t> band(rowBytes * layout.tileLength, 0);
        for (int p = 0; p < layout.Planes(); ++p)
            for (std::uint32_t y0 = 0; y0 < layout.rows; y0 += layout.tileLength) {
                const std::uint32_t y1 = std::min(y0 + layout.tileLength, layout.rows);
                if (!anyNeeded(y0, y1)) continue;
                if (!readTileRow(p, y0, tile, band)) return RowsResult::ReadError;
                for (std::uint32_t r = y0; r < y1; ++r)
                    if ((!need || need(r)) && !visit(p, r, band.data() + (r - y0) * rowBytes))
                        return RowsResult::Stopped;
            }
        return readError ? RowsResult::ReadError : RowsResult::Done;
    }
};

}  // namespace

RowsResult VisitTiffRows(TIFF* tif, const TiffLayout& layout, const RowFilter& need, const RowVisitor& visit,
                         bool stopOnReadError) {
    if (!tif || !layout.UnitsFit(tif) || !layout.BackedBy(tif)) return RowsResult::Refused;
    const std::size_t rowBytes = layout.SamplesPerRow() * BytesOf(*layout.kind);
    Walk walk{tif, layout, need, visit, stopOnReadError, rowBytes};
    return layout.tiled ? walk.tiles() : walk.strips();
}

bool FitsFileSize(const TiffLayout& layout, std::uint64_t fileBytes) {
    if (!layout.kind) return false;
    constexpr std::uint64_t kRatio = 4096, kSmallest = 1u << 20;
    const std::uint64_t limit = std::max(fileBytes, kSmallest / kRatio) * kRatio;
    const std::uint64_t rowBytes = std::uint64_t(layout.cols) * layout.bands * BytesOf(*layout.kind);
    return rowBytes <= limit && (rowBytes == 0 || layout.rows <= limit / rowBytes);
}

bool ReadTiffRow(TIFF* tif, const TiffLayout& layout, std::uint32_t row, std::uint8_t* pixels) {
    if (!layout.kind || row >= layout.rows) return false;
    const std::size_t bytes = BytesOf(*layout.kind);
    const int planes = layout.Planes();
    const RowsResult result = VisitTiffRows(
        tif, layout, [row](std::uint32_t r) { return r == row; },
        [&](int plane, std::uint32_t, const std::uint8_t* samples) {
            if (planes == 1) {
                std::memcpy(pixels, samples, layout.SamplesPerRow() * bytes);
            } else {
                for (std::uint32_t c = 0; c < layout.cols; ++c)
                    std::memcpy(pixels + (std::size_t(c) * layout.bands + plane) * bytes, samples + c * bytes, bytes);
            }
            return plane + 1 < planes;  // the last plane's row ends the walk
        },
        true);
    return result == RowsResult::Stopped;
}

}  // namespace raster
