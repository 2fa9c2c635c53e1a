#include "TiffRows.h"

#include "raster/core/TiffHandles.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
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

namespace {

// A handle's place in the strips of one plane: a compressed strip decodes only front
// to back from its start, so the row a handle decodes next is worth knowing.
struct StripCursor {
    TIFF* tif = nullptr;
    int plane = -1;
    std::uint32_t next = UINT32_MAX;
};

// Row r of a plane through a cursor. With compressed strips the rows of r's strip
// before it are decoded first (into the same buffer), unless the cursor stands among
// them already; rows are never skipped.
bool ReadStripRow(StripCursor& c, bool sequential, std::uint32_t rowsPerStrip, int plane, std::uint32_t r,
                  std::uint8_t* row) {
    const auto p = static_cast<std::uint16_t>(plane);
    if (c.plane != plane) {
        c.plane = plane;
        c.next = UINT32_MAX;
    }
    if (sequential && r != c.next) {
        const std::uint32_t start = r - r % rowsPerStrip;
        const std::uint32_t from = c.next > start && c.next < r ? c.next : start;
        for (std::uint32_t q = from; q < r; ++q)
            if (TIFFReadScanline(c.tif, row, q, p) < 0) {
                c.next = UINT32_MAX;
                return false;
            }
    }
    const bool read = TIFFReadScanline(c.tif, row, r, p) >= 0;
    c.next = read ? r + 1 : UINT32_MAX;
    return read;
}

bool Sequential(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return compression != COMPRESSION_NONE;
}

std::uint32_t RowsPerStrip(TIFF* tif, const TiffLayout& layout) {
    std::uint32_t rows = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return std::clamp<std::uint32_t>(rows, 1, std::max<std::uint32_t>(layout.rows, 1));
}

// The row of tiles of a plane that starts at row y0, copied into full-width rows
// (`band` holds tileLength rows of rowBytes). A tile that cannot be read leaves zeros
// in its place and the result false; the other tiles are read all the same.
bool ReadTileRow(TIFF* tif, const TiffLayout& layout, std::size_t rowBytes, int plane, std::uint32_t y0,
                 std::vector<std::uint8_t>& tile, std::uint8_t* band) {
    const std::size_t pixelBytes = rowBytes / layout.cols;
    const std::size_t tileRowBytes = layout.tileWidth * pixelBytes;
    const std::uint32_t height = std::min(layout.tileLength, layout.rows - y0);
    bool all = true;
    for (std::uint32_t x0 = 0; x0 < layout.cols; x0 += layout.tileWidth) {
        if (TIFFReadTile(tif, tile.data(), x0, y0, 0, static_cast<std::uint16_t>(plane)) < 0) {
            all = false;
            std::fill(tile.begin(), tile.end(), 0);
        }
        const std::size_t width = std::min(layout.tileWidth, layout.cols - x0) * pixelBytes;
        for (std::uint32_t j = 0; j < height; ++j)
            std::memcpy(band + j * rowBytes + x0 * pixelBytes, tile.data() + j * tileRowBytes, width);
        if (x0 > UINT32_MAX - layout.tileWidth) break;
    }
    return all;
}

std::size_t RowBytesOf(const TiffLayout& layout) {
    return layout.kind ? layout.SamplesPerRow() * BytesOf(*layout.kind) : 0;
}

std::uint64_t TileBytesOf(const TiffLayout& layout, std::size_t rowBytes) {
    return std::uint64_t(layout.tileWidth) * layout.tileLength * (rowBytes / layout.cols);
}

struct Walk {
    TIFF* tif;
    const TiffLayout& layout;
    const RowFilter& need;
    const RowVisitor& visit;
    bool stopOnReadError;
    std::size_t rowBytes;
    bool readError = false;

    // False when the walk must end; result() tells why.
    bool failedRead() {
        readError = true;
        return !stopOnReadError;
    }

    RowsResult strips() {
        const bool sequential = Sequential(tif);
        const std::uint32_t rowsPerStrip = RowsPerStrip(tif, layout);
        std::vector<std::uint8_t> row(rowBytes, 0);
        StripCursor cursor{tif};
        for (int p = 0; p < layout.Planes(); ++p)
            for (std::uint32_t r = 0; r < layout.rows; ++r) {
                if (need && !need(r)) continue;
                if (!ReadStripRow(cursor, sequential, rowsPerStrip, p, r, row.data())) {
                    if (!failedRead()) return RowsResult::ReadError;
                    std::fill(row.begin(), row.end(), 0);  // never the previous row again
                }
                if (!visit(p, r, row.data())) return RowsResult::Stopped;
            }
        return readError ? RowsResult::ReadError : RowsResult::Done;
    }

    bool anyNeeded(std::uint32_t y0, std::uint32_t y1) const {
        if (!need) return true;
        for (std::uint32_t r = y0; r < y1; ++r)
            if (need(r)) return true;
        return false;
    }

    RowsResult tiles() {
        std::vector<std::uint8_t> tile(TileBytesOf(layout, rowBytes), 0);
        std::vector<std::uint8_t> band(rowBytes * layout.tileLength, 0);
        for (int p = 0; p < layout.Planes(); ++p)
            for (std::uint32_t y0 = 0; y0 < layout.rows; y0 += layout.tileLength) {
                const std::uint32_t y1 = std::min(y0 + layout.tileLength, layout.rows);
                if (!anyNeeded(y0, y1)) continue;
                if (!ReadTileRow(tif, layout, rowBytes, p, y0, tile, band.data()) && !failedRead())
                    return RowsResult::ReadError;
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
    Walk walk{tif, layout, need, visit, stopOnReadError, RowBytesOf(layout)};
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

std::optional<std::uint32_t> FirstMissingRow(TIFF* tif, const TiffLayout& layout) {
    if (!tif || layout.rows == 0 || layout.cols == 0) return std::nullopt;
    const std::uint64_t file = FileBytes(tif);
    const std::uint32_t count = layout.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const int planes = std::max(layout.Planes(), 1);
    const std::uint32_t perPlane = std::max<std::uint32_t>(count / planes, 1);
    const std::uint32_t across =
        layout.tiled && layout.tileWidth ? (layout.cols + layout.tileWidth - 1) / layout.tileWidth : 1;
    const std::uint32_t height = layout.tiled ? layout.tileLength : RowsPerStrip(tif, layout);
    std::optional<std::uint32_t> first;
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint64_t bytes = TIFFGetStrileByteCount(tif, s);
        std::uint64_t end = 0;
        if (bytes == 0 || (!__builtin_add_overflow(TIFFGetStrileOffset(tif, s), bytes, &end) && end <= file))
            continue;
        const std::uint64_t row = std::uint64_t((s % perPlane) / across) * height;
        if (row >= layout.rows) continue;
        if (!first || row < *first) first = static_cast<std::uint32_t>(row);
    }
    return first;
}

struct CTiffPlaneRows::Strips {
    bool sequential = false;
    std::uint32_t rowsPerStrip = 1;
    std::vector<TiffPtr> own;           // per plane past the first, when opened
    std::vector<StripCursor> cursors;  // per plane, or one shared by all
};

// The rows of tiles last read, per plane while they fit in kHeldTileBytes, else one
// row of tiles shared by the planes in turn.
struct CTiffPlaneRows::Tiles {
    struct Held {
        int plane = -1;
        std::uint32_t top = UINT32_MAX;
        std::vector<std::uint8_t> rows;
    };
    std::vector<Held> held;
    std::vector<std::uint8_t> tile;
};

namespace {
constexpr std::uint64_t kHeldTileBytes = std::uint64_t(64) << 20;
}  // namespace

CTiffPlaneRows::CTiffPlaneRows(TIFF* tif, const std::string& path) : m_tif(tif) {
    if (!tif) return;
    m_layout = TiffLayout::Read(tif);
    m_usable = m_layout.UnitsFit(tif) && m_layout.BackedBy(tif);
    if (!m_usable) return;
    m_rowBytes = RowBytesOf(m_layout);
    const int planes = m_layout.Planes();
    if (m_layout.tiled) {
        m_tiles = std::make_unique<Tiles>();
        const std::uint64_t band = std::uint64_t(m_rowBytes) * m_layout.tileLength;
        const std::uint64_t fit = band ? std::max<std::uint64_t>(kHeldTileBytes / band, 1) : 1;
        m_tiles->held.resize(std::size_t(std::min<std::uint64_t>(planes, fit)));
        return;
    }
    m_strips = std::make_unique<Strips>();
    m_strips->sequential = Sequential(tif);
    m_strips->rowsPerStrip = RowsPerStrip(tif, m_layout);
    const bool ownHandles = m_strips->sequential && planes > 1 && !path.empty();
    m_strips->cursors.push_back(StripCursor{tif});
    for (int p = 1; ownHandles && p < planes; ++p) {
        TiffPtr handle = OpenTiff(path, "r");
        if (!handle) {
            // Planes taking turns on one handle need one cursor, which knows where it stands.
            m_strips->own.clear();
            m_strips->cursors.resize(1);
            break;
        }
        m_strips->cursors.push_back(StripCursor{handle.get()});
        m_strips->own.push_back(std::move(handle));
    }
}

CTiffPlaneRows::~CTiffPlaneRows() = default;

bool CTiffPlaneRows::Read(int plane, std::uint32_t row, std::uint8_t* samples) {
    if (!m_usable || plane < 0 || plane >= m_layout.Planes() || row >= m_layout.rows) {
        if (m_rowBytes) std::memset(samples, 0, m_rowBytes);
        return false;
    }
    if (!m_tiles) {
        StripCursor& cursor = m_strips->cursors[std::size_t(plane) % m_strips->cursors.size()];
        if (ReadStripRow(cursor, m_strips->sequential, m_strips->rowsPerStrip, plane, row, samples)) return true;
        std::memset(samples, 0, m_rowBytes);
        return false;
    }
    Tiles::Held& held = m_tiles->held[std::size_t(plane) % m_tiles->held.size()];
    const std::uint32_t top = row - row % m_layout.tileLength;
    bool read = true;
    if (held.plane != plane || held.top != top) {
        m_tiles->tile.resize(TileBytesOf(m_layout, m_rowBytes));
        held.rows.resize(m_rowBytes * m_layout.tileLength);
        read = ReadTileRow(m_tif, m_layout, m_rowBytes, plane, top, m_tiles->tile, held.rows.data());
        // A row of tiles read in part is read again when asked for, so it is told again.
        held.plane = read ? plane : -1;
        held.top = read ? top : UINT32_MAX;
    }
    std::memcpy(samples, held.rows.data() + std::size_t(row - top) * m_rowBytes, m_rowBytes);
    return read;
}

}  // namespace raster
