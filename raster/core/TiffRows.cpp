#include "TiffRows.h"

#include "raster/core/TiffHandles.h"

#include <tiffio.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace raster {

namespace {

// Buffers up to this size are taken on trust, whatever the file. No buffer is larger
// than BlockBudget(): the readers hold a strip's row or a tile, and the full-width rows
// of a row of tiles, never the image.
constexpr std::uint64_t kTrustedBytes = std::uint64_t(64) << 20;

std::uint16_t CompressionOf(TIFF* tif) {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return compression;
}

std::uint32_t RowsPerStripOf(TIFF* tif, std::uint32_t rows) {
    std::uint32_t rowsPerStrip = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    return std::clamp<std::uint32_t>(rowsPerStrip, 1, std::max<std::uint32_t>(rows, 1));
}

std::string SizeText(long double bytes) {
    char text[40];
    std::snprintf(text, sizeof text, "%.0Lf", bytes);
    return text;
}

// Bytes beyond any budget are told as its largest figure: still more than it.
std::uint64_t Capped(long double bytes) {
    return bytes < 0x1p64L ? static_cast<std::uint64_t>(bytes) : UINT64_MAX;
}

// A buffer decoded from one strip or tile, weighed against what may hold it: its size
// in the unit of that ("83886080 bytes", "600 MB"), and why it cannot come from this
// file, "" when it can.
struct UnitClaim {
    std::string size;
    std::string why;
};

// Weighed against the most the codec expands the whole file to, then against the budget.
UnitClaim UnitProblem(TIFF* tif, long double bytes) {
    if (bytes <= kTrustedBytes) return {};
    const std::uint16_t compression = CompressionOf(tif);
    const std::uint64_t expansion = MostExpansion(compression);
    const std::uint64_t file = TiffFileBytes(tif);
    if (expansion != 0 && bytes / expansion > file) {
        const std::string codec = compression == COMPRESSION_NONE ? "" : " with " + CodecName(compression);
        return {SizeText(bytes) + " bytes", "more than its " + std::to_string(file) + " bytes can hold" + codec};
    }
    if (bytes > BlockBudget())
        return {MegabytesText(Capped(bytes)), "more than the " + BlockBudgetText() + " that a strip or tile may take"};
    return {};
}

// The bytes one strip or one tile decodes to, counted in bits for samples of any width.
long double UnitBytes(TIFF* tif, const TiffLayout& l, int bits) {
    const long double pixelBits = static_cast<long double>(l.Separate() ? 1 : l.bands) * bits;
    if (l.tiled) return std::ceil(static_cast<long double>(l.tileWidth) * pixelBits / 8) * l.tileLength;
    return std::ceil(static_cast<long double>(l.cols) * pixelBits / 8) * RowsPerStripOf(tif, l.rows);
}

std::string UnitText(TIFF* tif, const TiffLayout& l) {
    if (l.tiled) return "tiles of " + std::to_string(l.tileWidth) + " x " + std::to_string(l.tileLength) + " pixels";
    const std::uint32_t rows = RowsPerStripOf(tif, l.rows);
    return (rows == 1 ? std::string("rows of ") : "strips of " + std::to_string(rows) + " rows of ") +
           std::to_string(l.cols) + " pixels";
}

// Why the buffers a walk of the layout sizes cannot be taken from the file; "" when
// they can.
std::string BuffersProblem(TIFF* tif, const TiffLayout& l, int bits) {
    const long double unit = UnitBytes(tif, l, bits);
    if (const UnitClaim claim = UnitProblem(tif, unit); !claim.why.empty())
        return "its tags claim " + UnitText(tif, l) + " of " + std::to_string(l.Separate() ? 1 : l.bands) +
               (!l.Separate() && l.bands != 1 ? " bands of " : " band of ") + std::to_string(bits) +
               (bits == 1 ? " bit (" : " bits (") + claim.size + " each), " + claim.why;
    if (l.tiled && l.tileWidth < l.cols) {
        // The rows of a row of tiles and the tile copied into them are held together.
        const long double band = std::ceil(static_cast<long double>(l.SamplesPerRow()) * bits / 8) * l.tileLength;
        if (band + unit > BlockBudget())
            return "its tags claim rows of " + std::to_string(l.cols) + " pixels in tiles " +
                   std::to_string(l.tileLength) + " rows high; a row of tiles with a tile beside it takes " +
                   OverBudgetText(Capped(band + unit), "a row of tiles may take");
    }
    // A codec with a bound cannot fill a strip or tile from fewer bytes than that: the
    // file is damaged. Only an image beyond that bound for the whole file can hold one,
    // so only then are the strips and tiles looked at one by one.
    const std::uint16_t compression = CompressionOf(tif);
    const std::uint64_t expansion = MostExpansion(compression);
    const long double image = std::ceil(static_cast<long double>(l.SamplesPerRow()) * bits / 8) * l.rows * l.Planes();
    if (expansion > 1 && image / expansion > TiffFileBytes(tif))
        if (const std::string why = CTiffStriles(tif).FirstWithTooFewBytes(); !why.empty())
            return "its " + why + " with " + CodecName(compression);
    // libtiff lengthens a table of offsets or of byte counts shorter than the image with
    // entries of nothing: the image would be read as empty blocks the file never had.
    // (A single plain strip it cuts into many of its own has a place for each, and byte
    // counts it works out itself are never 0.) The directory is read again only when
    // the last entry has no place or no bytes.
    const std::uint32_t needed = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (needed == 0 || (TIFFGetStrileOffset(tif, needed - 1) != 0 && TIFFGetStrileByteCount(tif, needed - 1) != 0))
        return {};
    const StrileTables listed = ListedStrileTables(tif);
    const std::string kind = l.tiled ? " tile" : " strip";
    // Bands stored apart need blocks of their own: a count of planes the file cannot back
    // shows here, and is named.
    const std::string needs = (l.Separate() ? " where its " + std::to_string(l.bands) + " bands, stored apart, need "
                                            : std::string(" where its size needs ")) +
                              std::to_string(needed);
    if (listed.offsets && *listed.offsets < needed && TIFFGetStrileOffset(tif, std::uint32_t(*listed.offsets)) == 0)
        return "its tags list " + std::to_string(*listed.offsets) + kind + (*listed.offsets == 1 ? "" : "s") + needs;
    if (listed.byteCounts && *listed.byteCounts < needed &&
        TIFFGetStrileByteCount(tif, std::uint32_t(*listed.byteCounts)) == 0)
        return "its tags list " + std::to_string(*listed.byteCounts) + kind +
               (*listed.byteCounts == 1 ? " byte count" : " byte counts") + needs;
    return {};
}

}  // namespace

bool BufferBackedByFile(TIFF* tif, std::uint64_t bytes) {
    return tif && UnitProblem(tif, static_cast<long double>(bytes)).why.empty();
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

bool TiffLayout::BackedBy(TIFF* tif) const {
    return tif && BuffersProblem(tif, *this, kind ? BytesOf(*kind) * 8 : bits).empty();
}

std::uint64_t TiffLayout::WalkBytes() const {
    if (!kind) return 0;
    const std::uint64_t pixelBytes = std::uint64_t(Separate() ? 1 : bands) * BytesOf(*kind);
    const std::uint64_t rowBytes = std::uint64_t(cols) * pixelBytes;
    if (!tiled) return rowBytes;
    const std::uint64_t tile = std::uint64_t(tileWidth) * tileLength * pixelBytes;
    return tileWidth < cols ? rowBytes * tileLength + tile : tile;
}

std::string WalkRefusal(TIFF* tif, const TiffLayout& l) {
    if (!tif) return "it is not a TIFF file";
    if (!l.kind)
        return "its samples are " + SampleFormatText(l.bits, l.format) +
               ", not 8-, 16- or 32-bit integers or 32-bit reals";
    if (!l.UnitsFit(tif)) return "its rows or tiles do not hold whole samples";
    return BuffersProblem(tif, l, BytesOf(*l.kind) * 8);
}

namespace {

long double KeptBytesOf(TIFF* tif, const TiffLayout& l) {
    const std::uint16_t compression = tif ? CompressionOf(tif) : COMPRESSION_NONE;
    // Samples stored as they are are read at their place in the file: nothing is held.
    if (!tif || !l.kind || (compression == COMPRESSION_NONE && TIFFFileno(tif) >= 0)) return 0;
    const long double across = l.tiled && l.tileWidth ? std::ceil(static_cast<long double>(l.cols) / l.tileWidth) : 1;
    return UnitBytes(tif, l, BytesOf(*l.kind) * 8) * across * l.Planes();
}

}  // namespace

std::uint64_t KeptBlocksBytes(TIFF* tif, const TiffLayout& l) {
    return std::uint64_t(std::min<long double>(KeptBytesOf(tif, l), static_cast<long double>(UINT64_MAX / 2)));
}

std::string KeptBlocksProblem(TIFF* tif, const TiffLayout& l) {
    const long double all = KeptBytesOf(tif, l);
    if (all <= BlockBudget()) return {};
    const std::uint16_t compression = CompressionOf(tif);
    const int planes = l.Planes();
    std::string text = planes == 1 ? "it is stored in " : "it stores its " + std::to_string(planes) + " bands apart, each in ";
    text += CodecName(compression) + " " + UnitText(tif, l);
    if (l.tiled) text += ", " + SizeText(std::ceil(static_cast<long double>(l.cols) / l.tileWidth)) + " across";
    const std::string unit = l.tiled ? "a row of tiles" : planes == 1 ? "a whole strip" : "a strip";
    return text + "; read as this program reads it, " + unit + (planes == 1 ? "" : " of every band") +
           " is held decoded at once, " + OverBudgetText(Capped(all), "reading one file may hold");
}

CTiffTileRows::CTiffTileRows(const TiffLayout& layout, std::size_t rowBytes)
    : m_layout(layout),
      m_rowBytes(rowBytes),
      m_pixelBytes(rowBytes / std::max<std::uint32_t>(layout.cols, 1)),
      m_oneAcross(layout.tileWidth >= layout.cols),
      m_stride(m_oneAcross ? std::size_t(layout.tileWidth) * m_pixelBytes : rowBytes) {}

bool CTiffTileRows::Holds(int plane, std::uint32_t row) const {
    return m_plane == plane && m_top != UINT32_MAX && row >= m_top && row - m_top < m_layout.tileLength;
}

bool CTiffTileRows::Read(CTiffStriles& striles, std::unique_ptr<std::uint8_t[]>& scratch, int plane,
                         std::uint32_t top) {
    const TiffLayout& l = m_layout;
    m_plane = plane;
    m_top = top;
    m_failed.clear();
    m_left = false;
    const auto p = static_cast<std::uint16_t>(plane);
    if (m_oneAcross) {
        // A tile the file leaves out is one row of fill, whatever its size: reading its
        // rows from a buffer of the whole tile would bring every page of it in.
        const std::uint32_t tile = TIFFComputeTile(striles.Handle(), 0, top, 0, p);
        if (!striles.Stored(tile) && !striles.Unlisted(tile)) {
            if (!m_row) m_row.reset(new std::uint8_t[m_rowBytes]);
            striles.Fill(m_row.get(), m_rowBytes);
            m_left = true;
            return true;
        }
        if (!m_rows) m_rows.reset(new std::uint8_t[Bytes()]);
        if (!striles.ReadTile(m_rows.get(), 0, top, p)) m_failed.push_back(0);
        return AllRead();
    }
    if (!m_rows) m_rows.reset(new std::uint8_t[Bytes()]);
    const std::size_t tileRowBytes = std::size_t(l.tileWidth) * m_pixelBytes;
    if (!scratch) scratch.reset(new std::uint8_t[tileRowBytes * l.tileLength]);
    const std::uint32_t height = std::min(l.tileLength, l.rows - top);
    for (std::uint32_t x0 = 0; x0 < l.cols; x0 += l.tileWidth) {
        if (striles.ReadTile(scratch.get(), x0, top, p)) {
            const std::size_t width = std::min(l.tileWidth, l.cols - x0) * m_pixelBytes;
            for (std::uint32_t j = 0; j < height; ++j)
                std::memcpy(m_rows.get() + j * m_stride + x0 * m_pixelBytes, scratch.get() + j * tileRowBytes, width);
        } else {
            m_failed.push_back(x0);
        }
        if (x0 > UINT32_MAX - l.tileWidth) break;
    }
    return AllRead();
}

const std::uint8_t* CTiffTileRows::Row(std::uint32_t row) {
    if (m_left) return m_row.get();
    const std::uint8_t* held = m_rows.get() + std::size_t(row - m_top) * m_stride;
    if (AllRead()) return held;
    // Zeros where a tile failed: its place in the rows was never written.
    if (!m_row) m_row.reset(new std::uint8_t[m_rowBytes]);
    std::memset(m_row.get(), 0, m_rowBytes);
    if (m_oneAcross) return m_row.get();
    std::size_t next = 0;
    for (std::uint32_t x0 = 0; x0 < m_layout.cols; x0 += m_layout.tileWidth) {
        const bool failed = next < m_failed.size() && m_failed[next] == x0;
        next += failed;
        const std::size_t at = std::size_t(x0) * m_pixelBytes;
        const std::size_t width = std::min(m_layout.tileWidth, m_layout.cols - x0) * m_pixelBytes;
        if (!failed) std::memcpy(m_row.get() + at, held + at, width);
        if (x0 > UINT32_MAX - m_layout.tileWidth) break;
    }
    return m_row.get();
}

namespace {

std::size_t RowBytesOf(const TiffLayout& layout) {
    return layout.kind ? layout.SamplesPerRow() * BytesOf(*layout.kind) : 0;
}

struct Walk {
    TIFF* tif;
    const TiffLayout& layout;
    const RowFilter& need;
    const RowVisitor& visit;
    bool stopOnReadError;
    std::size_t rowBytes;
    RowSpan span;
    CTiffStriles striles{tif};
    bool readError = false;

    // False when the walk must end; result() tells why.
    bool failedRead() {
        readError = true;
        return !stopOnReadError;
    }

    RowsResult strips() {
        std::vector<std::uint8_t> row(rowBytes, 0);
        const std::uint32_t end = std::min(span.end, layout.rows);
        for (int p = 0; p < layout.Planes(); ++p) {
            for (std::uint32_t r = span.first; r < end; ++r) {
                if (need && !need(r)) continue;
                if (!striles.ReadScanline(row.data(), r, static_cast<std::uint16_t>(p))) {
                    if (!failedRead()) return RowsResult::ReadError;
                    std::fill(row.begin(), row.end(), 0);  // never the previous row again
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

    RowsResult tiles() {
        CTiffTileRows band(layout, rowBytes);
        std::unique_ptr<std::uint8_t[]> tile;
        for (int p = 0; p < layout.Planes(); ++p)
            for (std::uint32_t y0 = span.first - span.first % layout.tileLength; y0 < std::min(span.end, layout.rows);
                 y0 += layout.tileLength) {
                const std::uint32_t y1 = std::min({y0 + layout.tileLength, layout.rows, span.end});
                const std::uint32_t from = std::max(y0, span.first);
                if (!anyNeeded(from, y1)) continue;
                if (!band.Read(striles, tile, p, y0) && !failedRead()) return RowsResult::ReadError;
                for (std::uint32_t r = from; r < y1; ++r)
                    if ((!need || need(r)) && !visit(p, r, band.Row(r)))
                        return RowsResult::Stopped;
                if (y0 > UINT32_MAX - layout.tileLength) break;
            }
        return readError ? RowsResult::ReadError : RowsResult::Done;
    }
};

}  // namespace

RowsResult VisitTiffRows(TIFF* tif, const TiffLayout& layout, const RowFilter& need, const RowVisitor& visit,
                         bool stopOnReadError) {
    return VisitTiffRows(tif, layout, RowSpan{}, need, visit, stopOnReadError);
}

RowsResult VisitTiffRows(TIFF* tif, const TiffLayout& layout, RowSpan span, const RowFilter& need,
                         const RowVisitor& visit, bool stopOnReadError) {
    if (!tif || !layout.UnitsFit(tif) || !layout.BackedBy(tif)) return RowsResult::Refused;
    Walk walk{tif, layout, need, visit, stopOnReadError, RowBytesOf(layout), span};
    if (walk.span.first >= std::min(walk.span.end, layout.rows)) return RowsResult::Done;
    return layout.tiled ? walk.tiles() : walk.strips();
}

std::string ClaimedImageProblem(TIFF* tif, const TiffLayout& l) {
    if (!tif) return "it is not a TIFF file";
    const std::string bits = std::to_string(l.bits) + (l.bits == 1 ? " bit" : " bits");
    if (l.bands == 0) return "its tags claim no band";
    if (l.bits == 0 || l.bits > 64) return "its tags claim " + bits + " a sample; a sample has 1 to 64";
    const std::uint16_t compression = CompressionOf(tif);
    if ((compression == COMPRESSION_JPEG || compression == COMPRESSION_OJPEG) && l.bits != 8 && l.bits != 12)
        return "its tags claim JPEG data of " + bits + " a sample; JPEG data have 8 or 12";
    return BuffersProblem(tif, l, l.bits);
}

CTiffRowReader::CTiffRowReader(TIFF* tif, const TiffLayout& layout, ReadOrder order, const std::string& path)
    : m_layout(layout) {
    // The buffers must be backed by the file; the whole image need not be, as a row
    // costs at most its strip or its row of tiles and the caller says how many it reads.
    m_usable = tif && layout.UnitsFit(tif) && layout.BackedBy(tif);
    if (!m_usable) {
        m_problem = WalkRefusal(tif, layout);
        return;
    }
    m_rowBytes = layout.SamplesPerRow() * BytesOf(*layout.kind);
    m_planes = std::make_unique<CTiffPlaneRows>(tif, path, order);
    m_usable = m_planes->Usable();
    m_problem = m_planes->Problem();
}

CTiffRowReader::~CTiffRowReader() = default;

namespace {

// A plane's row of samples put among every pixel's samples, sample by sample as
// whole words.
template <class T>
void Gather(const std::uint8_t* plane, std::uint8_t* pixels, std::uint32_t cols, std::size_t bands, int p) {
    for (std::uint32_t c = 0; c < cols; ++c) StoreSample(pixels, std::size_t(c) * bands + std::size_t(p), LoadSample<T>(plane, c));
}

}  // namespace

bool CTiffRowReader::Read(std::uint32_t row, std::uint8_t* pixels) {
    if (!m_usable || row >= m_layout.rows) return false;
    const int planes = m_layout.Planes();
    if (planes == 1) return m_planes->Read(0, row, pixels);
    m_scratch.resize(m_rowBytes);
    for (int p = 0; p < planes; ++p) {
        if (!m_planes->Read(p, row, m_scratch.data())) return false;
        const std::uint8_t* plane = m_scratch.data();
        switch (BytesOf(*m_layout.kind)) {
        case 1: Gather<std::uint8_t>(plane, pixels, m_layout.cols, m_layout.bands, p); break;
        case 2: Gather<std::uint16_t>(plane, pixels, m_layout.cols, m_layout.bands, p); break;
        default: Gather<std::uint32_t>(plane, pixels, m_layout.cols, m_layout.bands, p); break;
        }
    }
    return true;
}

bool ReadTiffRow(TIFF* tif, const TiffLayout& layout, std::uint32_t row, std::uint8_t* pixels) {
    return CTiffRowReader(tif, layout).Read(row, pixels);
}

namespace {

// Per plane, the first image row and the end of the last row whose strip or tile the
// file does not hold.
struct MissingSpan {
    std::uint32_t first = 0, end = 0;
    bool operator==(const MissingSpan&) const = default;
};

std::vector<std::optional<MissingSpan>> MissingSpans(TIFF* tif, const TiffLayout& layout) {
    const int planes = std::max(layout.Planes(), 1);
    std::vector<std::optional<MissingSpan>> spans(static_cast<std::size_t>(planes));
    if (!tif || layout.rows == 0 || layout.cols == 0) return spans;
    const std::uint64_t file = TiffFileBytes(tif);
    const std::uint32_t count = layout.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::uint32_t perPlane = std::max<std::uint32_t>(count / planes, 1);
    const std::uint32_t across =
        layout.tiled && layout.tileWidth ? (layout.cols + layout.tileWidth - 1) / layout.tileWidth : 1;
    const std::uint32_t height = layout.tiled ? layout.tileLength : RowsPerStripOf(tif, layout.rows);
    std::optional<std::uint64_t> listed;  // read at the first strip or tile without bytes or place
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint64_t bytes = TIFFGetStrileByteCount(tif, s);
        const std::uint64_t offset = TIFFGetStrileOffset(tif, s);
        std::uint64_t end = 0;
        if ((bytes == 0 || offset == 0) && !listed) listed = ListedStriles(tif).value_or(UINT64_MAX);
        // Without bytes, one the tables list is an empty block of a sparse file; one they
        // do not list was never in the file.
        const bool unlisted = (bytes == 0 || offset == 0) && s >= *listed;
        if (!unlisted && (bytes == 0 || (!__builtin_add_overflow(offset, bytes, &end) && end <= file))) continue;
        const std::uint64_t row = std::uint64_t((s % perPlane) / across) * height;
        if (row >= layout.rows) continue;
        const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(row + height, layout.rows));
        auto& span = spans[std::min<std::size_t>(s / perPlane, spans.size() - 1)];
        if (!span) span = MissingSpan{static_cast<std::uint32_t>(row), last};
        span->first = std::min(span->first, static_cast<std::uint32_t>(row));
        span->end = std::max(span->end, last);
    }
    return spans;
}

}  // namespace

std::vector<std::optional<std::uint32_t>> FirstMissingRows(TIFF* tif, const TiffLayout& layout) {
    std::vector<std::optional<std::uint32_t>> first;
    for (const auto& span : MissingSpans(tif, layout))
        first.push_back(span ? std::optional<std::uint32_t>(span->first) : std::nullopt);
    return first;
}

std::optional<std::uint32_t> FirstMissingRow(TIFF* tif, const TiffLayout& layout) {
    std::optional<std::uint32_t> first;
    for (const auto& row : FirstMissingRows(tif, layout))
        if (row && (!first || *row < *first)) first = row;
    return first;
}

std::string MissingRowsText(TIFF* tif, const TiffLayout& layout) {
    const auto missing = MissingSpans(tif, layout);
    const auto rows = [](const MissingSpan& span) {
        return "rows " + std::to_string(std::uint64_t(span.first) + 1) + " to " + std::to_string(span.end);
    };
    if (missing.size() == 1) return missing[0] ? rows(*missing[0]) : std::string();
    // Runs of bands that lost the same rows, in band order.
    std::string text;
    for (std::size_t b = 0; b < missing.size();) {
        std::size_t end = b + 1;
        if (missing[b])
            while (end < missing.size() && missing[end] == missing[b]) ++end;
        if (missing[b]) {
            if (!text.empty()) text += " and ";
            text += rows(*missing[b]) + (end - b == 1 ? " of band " + std::to_string(b + 1)
                                                     : " of bands " + std::to_string(b + 1) + " to " +
                                                           std::to_string(end));
        }
        b = end;
    }
    return text;
}

std::string CutShortText(TIFF* tif, const TiffLayout& layout) {
    const std::string missing = MissingRowsText(tif, layout);
    if (missing.empty()) return missing;
    // Of tiles, those rows may be whole in part.
    return "the file is cut short: " + std::string(layout.tiled ? "tiles of " : "") + missing + " lie beyond its end";
}

namespace {

// What a libtiff handle holds besides its tables: its codec's state and up to a strip of
// stored bytes read ahead.
constexpr std::uint64_t kHandleBytes = std::uint64_t(1) << 20;

// Handles a reader may open on one file: half the descriptors the process may have.
int MostHandles() {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return 512;
    return int(std::min<rlim_t>(files.rlim_cur / 2, 4096));
}

// A band-separate file of compressed strips whose planes take turns: on a handle of its
// own, each plane decodes its strips front to back and nothing is kept; on one handle,
// a decoded strip of every plane is kept. Every handle holds the whole tables of every
// plane's strips (an offset and a byte count of 8 bytes each, whatever the file stores),
// so a handle a plane is taken only where a strip is larger than a handle: what a read
// holds never grows with the square of the band count.
bool HandleAPlane(TIFF* tif, const TiffLayout& l) {
    if (l.Planes() < 2 || CompressionOf(tif) == COMPRESSION_NONE || l.Planes() > MostHandles()) return false;
    const std::uint64_t tables = std::uint64_t(TIFFNumberOfStrips(tif)) * 16;
    return std::uint64_t(TIFFStripSize64(tif)) > tables + kHandleBytes;
}

}  // namespace

struct CTiffPlaneRows::Strips {
    std::string path;  // set when the planes past the first get handles of their own
    tdir_t directory = 0;
    ReadOrder order = ReadOrder::Forward;
    KeptBytes kept = std::make_shared<std::uint64_t>(0);
    // Per plane, opened when the plane is first read; one that cannot be opened reads
    // through the first plane's, which knows where it stands on the shared handle.
    std::vector<TiffPtr> own;
    std::vector<std::unique_ptr<CTiffStriles>> readers;

    CTiffStriles& Add(std::size_t plane, TIFF* tif) {
        readers[plane] = std::make_unique<CTiffStriles>(tif);
        readers[plane]->SetOrder(order);
        readers[plane]->ShareKept(kept);
        return *readers[plane];
    }

    CTiffStriles& For(int plane) {
        const auto p = std::size_t(plane);
        if (readers[p]) return *readers[p];
        if (!path.empty()) {
            TiffPtr handle = OpenTiff(path, "r");
            if (handle && (directory == 0 || TIFFSetDirectory(handle.get(), directory))) {
                own[p] = std::move(handle);
                return Add(p, own[p].get());
            }
            path.clear();
        }
        return *readers[0];
    }
};

// The row of tiles last read of each plane, so that planes taking turns never decode
// one again. One that failed is held all the same: its rows fail, told again without
// a decode each.
struct CTiffPlaneRows::Tiles {
    explicit Tiles(TIFF* tif) : striles(tif) {}
    CTiffStriles striles;
    std::vector<CTiffTileRows> held;
    std::unique_ptr<std::uint8_t[]> tile;
};

CTiffPlaneRows::CTiffPlaneRows(TIFF* tif, const std::string& path, ReadOrder order) : m_tif(tif) {
    if (!tif) return;
    m_layout = TiffLayout::Read(tif);
    m_usable = m_layout.UnitsFit(tif) && m_layout.BackedBy(tif);
    if (!m_usable) {
        m_problem = WalkRefusal(tif, m_layout);
        return;
    }
    // Rows asked in any order hold a strip of every plane; tiles, a row of tiles of every plane.
    if (order == ReadOrder::Any || m_layout.tiled) m_problem = KeptBlocksProblem(tif, m_layout);
    if (!m_problem.empty()) {
        m_usable = false;
        return;
    }
    m_rowBytes = RowBytesOf(m_layout);
    const int planes = m_layout.Planes();
    if (m_layout.tiled) {
        m_tiles = std::make_unique<Tiles>(tif);
        m_rawTiles = CompressionOf(tif) == COMPRESSION_NONE && TIFFFileno(tif) >= 0;
        for (int p = 0; !m_rawTiles && p < planes; ++p) m_tiles->held.emplace_back(m_layout, m_rowBytes);
        return;
    }
    m_strips = std::make_unique<Strips>();
    m_strips->order = order;
    m_strips->own.resize(std::size_t(planes));
    m_strips->readers.resize(std::size_t(planes));
    m_strips->Add(0, tif);
    if (!path.empty() && HandleAPlane(tif, m_layout)) {
        m_strips->path = path;
        m_strips->directory = TIFFCurrentDirectory(tif);
    }
}

CTiffPlaneRows::~CTiffPlaneRows() = default;

void CTiffPlaneRows::ShareKept(const KeptBytes& kept) {
    if (m_strips) {
        m_strips->kept = kept;  // and so the readers of planes not read yet
        for (const auto& reader : m_strips->readers)
            if (reader) reader->ShareKept(kept);
    }
    if (m_tiles) m_tiles->striles.ShareKept(kept);
}

bool CTiffPlaneRows::Read(int plane, std::uint32_t row, std::uint8_t* samples) {
    if (!m_usable || plane < 0 || plane >= m_layout.Planes() || row >= m_layout.rows) {
        if (m_rowBytes) std::memset(samples, 0, m_rowBytes);
        return false;
    }
    if (!m_tiles) {
        CTiffStriles& reader = m_strips->For(plane);
        if (reader.ReadScanline(samples, row, static_cast<std::uint16_t>(plane))) return true;
        std::memset(samples, 0, m_rowBytes);
        return false;
    }
    if (m_rawTiles) return ReadRawTileRow(plane, row, samples);
    CTiffTileRows& held = m_tiles->held[std::size_t(plane)];
    if (!held.Holds(plane, row))
        held.Read(m_tiles->striles, m_tiles->tile, plane, row - row % m_layout.tileLength);
    else if (!held.AllRead())
        m_tiles->striles.TellAgain();
    std::memcpy(samples, held.Row(row), m_rowBytes);
    return held.AllRead();
}

// A tile's slice of a row: `width` bytes from `within` the tile's stored bytes.
bool CTiffPlaneRows::ReadRawSlice(std::uint32_t tile, std::uint64_t within, std::size_t width, std::uint8_t* slice) {
    CTiffStriles& striles = m_tiles->striles;
    const std::uint64_t start = TIFFGetStrileOffset(m_tif, tile);
    const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, tile);
    if (stored == 0) {
        if (striles.Unlisted(tile)) return false;
        striles.Fill(slice, width);
        return true;
    }
    // A tile that does not hold this row's slice, or lies beyond the file, is damaged.
    if (start == 0 || within + width > stored || !striles.InFile(tile)) return false;
    if (::pread(TIFFFileno(m_tif), slice, width, off_t(start + within)) != ssize_t(width)) return false;
    AsLibtiffReadsThem(m_tif, slice, width, std::size_t(BytesOf(*m_layout.kind)));
    return true;
}

// A slice that cannot be read is zeros, as a tile that fails to decode; the others are
// read all the same.
bool CTiffPlaneRows::ReadRawTileRow(int plane, std::uint32_t row, std::uint8_t* out) {
    const std::size_t pixelBytes = m_rowBytes / m_layout.cols;
    const std::uint64_t within = std::uint64_t(row % m_layout.tileLength) * m_layout.tileWidth * pixelBytes;
    bool all = true;
    for (std::uint32_t x0 = 0; x0 < m_layout.cols; x0 += m_layout.tileWidth) {
        const std::uint32_t tile = TIFFComputeTile(m_tif, x0, row, 0, static_cast<std::uint16_t>(plane));
        const std::size_t width = std::min(m_layout.tileWidth, m_layout.cols - x0) * pixelBytes;
        std::uint8_t* slice = out + std::size_t(x0) * pixelBytes;
        if (!ReadRawSlice(tile, within, width, slice)) {
            std::memset(slice, 0, width);
            all = false;
        }
        if (x0 > UINT32_MAX - m_layout.tileWidth) break;
    }
    return all;
}

}  // namespace raster
