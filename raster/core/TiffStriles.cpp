#include "TiffStriles.h"

#include "raster/core/NoDataTag.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffSamples.h"
#include "raster/core/ZeroedMemory.h"

#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace raster {

std::uint64_t MostExpansion(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return 1;
    // PackBits packs at most 128 bytes into 2, deflate about 1032 into 1, LZW at most
    // about 2700 into 1 and JPEG a few hundred: 4096 leaves room for every encoder.
    case COMPRESSION_PACKBITS:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_JPEG: return 4096;
    // Old-style JPEG may keep its tables and data outside the byte counts.
    default: return 0;
    }
}

std::string CodecName(std::uint16_t compression) {
    switch (compression) {
    case COMPRESSION_NONE: return "no compression";
    case COMPRESSION_PACKBITS: return "PackBits";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return "deflate";
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return "JPEG";
    case COMPRESSION_ZSTD: return "ZSTD";
    case COMPRESSION_LZMA: return "LZMA";
    case COMPRESSION_LERC: return "LERC";
    case COMPRESSION_WEBP: return "WebP";
    default: return "compression " + std::to_string(compression);
    }
}

StrileTables ListedStrileTables(TIFF* tif) {
    StrileTables tables;
    const int fd = tif ? TIFFFileno(tif) : -1;
    if (fd < 0) return tables;
    const bool big = TIFFIsBigTIFF(tif) != 0;
    const bool bigEndian = (TIFFIsByteSwapped(tif) != 0) == (std::endian::native == std::endian::little);
    const auto number = [bigEndian](const std::uint8_t* p, int bytes) {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | p[bigEndian ? i : bytes - 1 - i];
        return v;
    };
    const std::uint64_t dir = TIFFCurrentDirOffset(tif);
    std::uint8_t head[8];
    const int countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    if (::pread(fd, head, std::size_t(countBytes), off_t(dir)) != countBytes) return tables;
    const std::uint64_t entries = number(head, countBytes);
    if (entries == 0 || entries > 4096) return tables;
    std::vector<std::uint8_t> table(std::size_t(entries) * std::size_t(entryBytes));
    if (::pread(fd, table.data(), table.size(), off_t(dir + std::uint64_t(countBytes))) != ssize_t(table.size()))
        return tables;
    const bool tiled = TIFFIsTiled(tif) != 0;
    const std::uint64_t offsets = tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
    const std::uint64_t byteCounts = tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
    for (std::size_t e = 0; e < table.size(); e += std::size_t(entryBytes)) {
        const std::uint64_t tag = number(&table[e], 2);
        if (tag == offsets && !tables.offsets) tables.offsets = number(&table[e + 4], big ? 8 : 4);
        if (tag == byteCounts && !tables.byteCounts) tables.byteCounts = number(&table[e + 4], big ? 8 : 4);
    }
    return tables;
}

std::optional<std::uint64_t> ListedStriles(TIFF* tif) {
    const StrileTables tables = ListedStrileTables(tif);
    if (tables.offsets && tables.byteCounts) return std::min(*tables.offsets, *tables.byteCounts);
    return tables.offsets;
}

std::uint64_t TiffFileBytes(TIFF* tif) {
    if (!tif) return 0;
    // A file open for reading keeps the size it was first found to have, with its
    // handle: every strip and tile reader checks against it, and one is made per row
    // read at times, so asking the system each time cost a stat a row.
    static const char* const kHeld = "raster.file.bytes";
    const bool reading = (TIFFGetMode(tif) & O_ACCMODE) == O_RDONLY;
    if (void* held = reading ? TIFFGetClientInfo(tif, kHeld) : nullptr)
        return std::uint64_t(reinterpret_cast<std::uintptr_t>(held) - 1);
    const TIFFSizeProc size = TIFFGetSizeProc(tif);
    const std::uint64_t bytes = size ? std::uint64_t(size(TIFFClientdata(tif))) : 0;
    if (reading) TIFFSetClientInfo(tif, reinterpret_cast<void*>(std::uintptr_t(bytes) + 1), kHeld);
    return bytes;
}

namespace {

// One sample of `value` in the file's sample kind, as GDAL converts a no-data value:
// rounded and held within the type's range; nothing for zeros.
std::vector<std::uint8_t> SampleOf(double value, SampleKind kind) {
    std::vector<std::uint8_t> bytes;
    WithSampleType(kind, [&](auto tag) {
        using T = decltype(tag);
        T v{};
        if constexpr (std::is_floating_point_v<T>) {
            v = static_cast<T>(value);
        } else if (!std::isnan(value)) {
            const double low = double(std::numeric_limits<T>::lowest());
            const double high = double(std::numeric_limits<T>::max());
            v = static_cast<T>(std::clamp(std::round(value), low, high));
        }
        bytes.resize(sizeof(T));
        std::memcpy(bytes.data(), &v, sizeof(T));
    });
    if (std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; })) bytes.clear();
    return bytes;
}

}  // namespace

CTiffStriles::CTiffStriles(TIFF* tif) : m_tif(tif) {
    if (!tif) return;
    m_tiled = TIFFIsTiled(tif) != 0;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_compressed = compression != COMPRESSION_NONE;
    m_oldJpeg = compression == COMPRESSION_OJPEG;
    m_pictures = m_oldJpeg || compression == COMPRESSION_JPEG;
    m_expansion = MostExpansion(compression);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &m_rows);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, std::max<std::uint32_t>(m_rows, 1));
    m_stripsPerPlane = m_rows / m_rowsPerStrip + (m_rows % m_rowsPerStrip != 0);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &m_cols);
    if (m_tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &m_tileWidth);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &m_tileLength);
        m_tileWidth = std::max<std::uint32_t>(m_tileWidth, 1);
        m_tileLength = std::max<std::uint32_t>(m_tileLength, 1);
    }
    std::uint16_t planar = PLANARCONFIG_CONTIG, bands = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &bands);
    m_planes = planar == PLANARCONFIG_SEPARATE ? std::max<std::uint16_t>(bands, 1) : 1;
    m_fileBytes = TiffFileBytes(tif);
}

bool CTiffStriles::Stored(std::uint32_t strile) const {
    // Old-style JPEG may find its data through its own tags, whatever the byte counts.
    return m_oldJpeg || TIFFGetStrileByteCount(m_tif, strile) != 0;
}

bool CTiffStriles::Unlisted(std::uint32_t strile) {
    if (!m_listed) m_listed = ListedStriles(m_tif).value_or(UINT64_MAX);
    if (strile < *m_listed) return false;
    m_failure = std::string(TIFFFileName(m_tif)) + ": " + (m_tiled ? "tile " : "strip ") + std::to_string(strile) +
                " is not in the file's table of " + std::to_string(*m_listed);
    TellAgain();
    return true;
}

void CTiffStriles::Fill(void* buffer, std::size_t bytes) const {
    if (!m_fillKnown) {
        // Read when first needed: most files store every strip and tile.
        std::uint16_t bits = 0, format = 1;
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &format);
        const std::optional<double> noData = ReadNoData(m_tif);
        if (const auto kind = SampleKindOf(bits, format); kind && noData) m_fill = SampleOf(*noData, *kind);
        m_fillKnown = true;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    if (m_fill.empty()) {
        ZeroBytes(out, bytes);  // a large tile a sparse file leaves out costs nothing
        return;
    }
    const std::size_t n = m_fill.size();
    const std::size_t whole = bytes - bytes % n;
    for (std::size_t i = 0; i < whole; i += n) std::memcpy(out + i, m_fill.data(), n);
    std::memset(out + whole, 0, bytes - whole);
}

std::uint32_t CTiffStriles::StripOf(std::uint32_t row, std::uint16_t plane) const {
    return std::uint32_t(plane) * m_stripsPerPlane + row / m_rowsPerStrip;
}

std::uint64_t CTiffStriles::DecodedBytes(std::uint32_t strile) const {
    if (m_tiled) return std::uint64_t(TIFFTileSize64(m_tif));
    const std::uint32_t top = strile % std::max<std::uint32_t>(m_stripsPerPlane, 1) * m_rowsPerStrip;
    const std::uint32_t rows = top < m_rows ? std::min(m_rowsPerStrip, m_rows - top) : m_rowsPerStrip;
    return std::uint64_t(TIFFVStripSize64(m_tif, rows));
}

std::string CTiffStriles::Named(std::uint32_t strile) const {
    const auto span = [](const char* what, std::uint64_t first, std::uint64_t count, std::uint64_t limit) {
        const std::uint64_t last = std::min(first + count, std::max(limit, first + 1));
        return std::string(what) + " " + std::to_string(first + 1) + " to " + std::to_string(last);
    };
    const std::uint32_t perPlane = std::max<std::uint32_t>(
        m_tiled ? TIFFNumberOfTiles(m_tif) / m_planes : m_stripsPerPlane, 1);
    const std::uint32_t inPlane = strile % perPlane;
    std::string where;
    if (m_tiled) {
        const std::uint32_t across = std::max<std::uint32_t>((m_cols + m_tileWidth - 1) / m_tileWidth, 1);
        where = span("rows", std::uint64_t(inPlane / across) * m_tileLength, m_tileLength, m_rows) + ", " +
                span("columns", std::uint64_t(inPlane % across) * m_tileWidth, m_tileWidth, m_cols);
    } else {
        where = span("rows", std::uint64_t(inPlane) * m_rowsPerStrip, m_rowsPerStrip, m_rows);
    }
    if (m_planes > 1) where += " of band " + std::to_string(strile / perPlane + 1);
    return (m_tiled ? "tile " : "strip ") + std::to_string(strile) + " (" + where + ")";
}

void CTiffStriles::Refused(std::uint32_t strile, const std::string& why) {
    m_failure = std::string(TIFFFileName(m_tif)) + ": " + why;
    m_failedFrom[strile] = 0;
    TIFFErrorExtR(m_tif, "", "%s", m_failure.c_str());
}

bool CTiffStriles::InFile(std::uint32_t strile) {
    const std::uint64_t bytes = TIFFGetStrileByteCount(m_tif, strile);
    const std::uint64_t offset = TIFFGetStrileOffset(m_tif, strile);
    // Offset 0, the header's, is where libtiff places one its table does not list.
    if (offset == 0 && bytes != 0 && Unlisted(strile)) return false;
    std::uint64_t end = 0;
    // Old-style JPEG without byte counts finds its data through its own tags.
    if (bytes == 0 || (!__builtin_add_overflow(offset, bytes, &end) && end <= m_fileBytes)) return true;
    Refused(strile, Named(strile) + " lies beyond the end of the file: " + std::to_string(bytes) +
                        " bytes at offset " + std::to_string(offset) + ", in a file of " +
                        std::to_string(m_fileBytes) + " bytes");
    return false;
}

bool CTiffStriles::Decodable(std::uint32_t strile, std::uint32_t row) {
    if (const auto it = m_failedFrom.find(strile); it != m_failedFrom.end() && row >= it->second) {
        TellAgain();  // as a decode that failed again would tell it
        return false;
    }
    if (!InFile(strile)) return false;
    const std::string why = TooFewBytes(strile);
    if (why.empty()) return true;
    Refused(strile, why);
    return false;
}

std::string CTiffStriles::TooFewBytes(std::uint32_t strile) const {
    if (!m_compressed || m_expansion <= 1) return {};
    const std::uint64_t stored = TIFFGetStrileByteCount(m_tif, strile);
    const std::uint64_t decoded = DecodedBytes(strile);
    if (stored == 0 || decoded / m_expansion <= stored) return {};
    return (m_tiled ? "tile " : "strip ") + std::to_string(strile) + " stores " + std::to_string(stored) +
           " bytes, too few for the " + std::to_string(decoded) + " bytes of samples it must hold";
}

std::string CTiffStriles::FirstWithTooFewBytes() const {
    if (!m_compressed || m_expansion <= 1) return {};
    const std::uint32_t count = m_tiled ? TIFFNumberOfTiles(m_tif) : TIFFNumberOfStrips(m_tif);
    for (std::uint32_t s = 0; s < count; ++s)
        if (std::string why = TooFewBytes(s); !why.empty()) return why;
    return {};
}

void CTiffStriles::TellAgain() const {
    if (!m_failure.empty()) TIFFErrorExtR(m_tif, "", "%s", m_failure.c_str());
}

namespace {

// libtiff names its place before it has read any row as row, scanline or column
// 4294967295; that place is left out of its message. True when there was one.
bool WithoutUnsetPlace(std::string& said) {
    bool cut = false;
    for (const char* unset : {" at row 4294967295, col 4294967295", " at scanline 4294967295", " row 4294967295",
                              " scanline 4294967295", " col 4294967295"})
        for (std::size_t at = said.find(unset); at != std::string::npos; at = said.find(unset)) {
            said.erase(at, std::strlen(unset));
            cut = true;
        }
    return cut;
}

}  // namespace

void CTiffStriles::Failed(std::uint32_t strile, std::uint32_t row) {
    auto [it, added] = m_failedFrom.emplace(strile, row);
    if (!added) it->second = std::min(it->second, row);
    // libtiff has told why through the handlers; it is kept to tell it again.
    m_failure = LastTiffMessage();
    if (m_failure.empty()) {
        m_failure = std::string(TIFFFileName(m_tif)) + ": " + Named(strile) + " cannot be decoded";
    } else if (WithoutUnsetPlace(m_failure)) {
        m_failure += " (" + Named(strile) + ")";
        TellAgain();  // the true place is what a caller shows
    }
}

namespace {
thread_local std::uint64_t scanlinesDecoded = 0;
// Rows are kept in pieces of about this size.
constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
}  // namespace

std::uint64_t ScanlinesDecoded() { return scanlinesDecoded; }

void CTiffStriles::ClearForDecode(void* buffer, std::uint64_t bytes) const {
    if (m_pictures) ZeroBytes(buffer, std::size_t(bytes));
}

bool CTiffStriles::DecodeRow(void* buffer, std::uint32_t row, std::uint16_t plane) {
    ++scanlinesDecoded;
    ClearForDecode(buffer, std::uint64_t(TIFFScanlineSize64(m_tif)));
    if (TIFFReadScanline(m_tif, buffer, row, plane) >= 0) return true;
    m_restart = true;  // a failed decode leaves the strip's state unknown
    Failed(StripOf(row, plane), row);
    return false;
}

std::uint8_t* CTiffStriles::KeptRows::Row(std::uint32_t index) {
    std::unique_ptr<std::uint8_t[]>& piece = pieces[index / rowsPerPiece];
    if (!piece) piece.reset(new std::uint8_t[rowsPerPiece * rowBytes]);
    return piece.get() + index % rowsPerPiece * rowBytes;
}

bool CTiffStriles::Keepable(std::uint32_t strip) const {
    const std::uint64_t bytes = DecodedBytes(strip);
    return bytes <= m_keepAtMost && BufferBackedByFile(m_tif, bytes);
}

bool CTiffStriles::ReadScanline(void* buffer, std::uint32_t row, std::uint16_t plane) {
    const std::uint32_t strip = StripOf(row, plane);
    if (!Stored(strip)) {
        if (Unlisted(strip)) return false;
        Fill(buffer, std::size_t(TIFFScanlineSize64(m_tif)));
        return true;
    }
    const bool upwards = m_lastRow != UINT32_MAX && plane == m_lastPlane && row < m_lastRow;
    m_lastRow = row;
    m_lastPlane = plane;
    const std::uint32_t start = row - row % m_rowsPerStrip;
    if (m_compressed && m_kept.strip == strip && row < m_kept.end) {
        std::memcpy(buffer, m_kept.Row(row - start), m_kept.rowBytes);
        return true;
    }
    if (!Decodable(strip, row)) return false;
    std::uint8_t* into = static_cast<std::uint8_t*>(buffer);
    bool keep = false;
    if (m_compressed) {
        // Where the handle's last read left the strip, when that is at or before the
        // row; else the strip's start. Rows are never skipped.
        std::uint32_t from = start;
        if (!m_restart && TIFFCurrentStrip(m_tif) == strip) {
            const std::uint32_t current = TIFFCurrentRow(m_tif);
            if (current >= start && current <= row) from = current;
        }
        // Rows asked upwards come again: the rows decoded on the way are kept, and so
        // are rows the decoder goes back over. Forward reads keep nothing, unless they
        // go on from the rows kept.
        const bool lastOfStrip =
            std::uint64_t(row) + 1 == std::min<std::uint64_t>(std::uint64_t(start) + m_rowsPerStrip, m_rows);
        const bool again = TIFFCurrentStrip(m_tif) == strip && TIFFCurrentRow(m_tif) > row;
        keep = m_kept.strip == strip && from == m_kept.end;
        if (!keep && from == start && (again || (from < row && (upwards || lastOfStrip))) && Keepable(strip)) {
            if (m_kept.rowBytes == 0) {
                m_kept.rowBytes = std::size_t(TIFFScanlineSize64(m_tif));
                m_kept.rowsPerPiece = std::max<std::size_t>(kPieceBytes / std::max<std::size_t>(m_kept.rowBytes, 1), 1);
                m_kept.pieces.resize((m_rowsPerStrip + m_kept.rowsPerPiece - 1) / m_kept.rowsPerPiece);
            }
            m_kept.strip = strip;
            m_kept.end = start;
            keep = true;
        }
        for (std::uint32_t q = from; q < row; ++q) {
            if (!DecodeRow(keep ? m_kept.Row(q - start) : into, q, plane)) return false;
            if (keep) m_kept.end = q + 1;
        }
        if (keep) into = m_kept.Row(row - start);
    }
    if (!DecodeRow(into, row, plane)) return false;
    m_restart = false;
    if (keep) {
        m_kept.end = row + 1;
        std::memcpy(buffer, into, m_kept.rowBytes);
    }
    return true;
}

bool CTiffStriles::ReadTile(void* buffer, std::uint32_t x, std::uint32_t y, std::uint16_t plane) {
    const std::uint32_t tile = TIFFComputeTile(m_tif, x, y, 0, plane);
    if (!Stored(tile)) {
        if (Unlisted(tile)) return false;
        Fill(buffer, std::size_t(TIFFTileSize64(m_tif)));
        return true;
    }
    if (!Decodable(tile, 0)) return false;
    ClearForDecode(buffer, std::uint64_t(TIFFTileSize64(m_tif)));
    if (TIFFReadTile(m_tif, buffer, x, y, 0, plane) >= 0) return true;
    Failed(tile, 0);
    return false;
}

std::int64_t CTiffStriles::ReadEncoded(std::uint32_t strile, void* buffer, std::int64_t size) {
    if (!Stored(strile)) {
        if (Unlisted(strile)) return -1;
        const std::int64_t bytes = std::min<std::int64_t>(size, std::int64_t(DecodedBytes(strile)));
        Fill(buffer, std::size_t(std::max<std::int64_t>(bytes, 0)));
        return bytes;
    }
    if (!Decodable(strile, 0)) return -1;
    ClearForDecode(buffer, std::min<std::uint64_t>(std::uint64_t(std::max<std::int64_t>(size, 0)), DecodedBytes(strile)));
    const tmsize_t got = m_tiled ? TIFFReadEncodedTile(m_tif, strile, buffer, tmsize_t(size))
                                 : TIFFReadEncodedStrip(m_tif, strile, buffer, tmsize_t(size));
    if (got < 0) Failed(strile, 0);
    return got;
}

}  // namespace raster
