#include "TiffRowReader.h"

#include <tiffio.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace raster {

namespace {

// Decoded strips of a band-separate file held at once, one per plane, stay below this;
// larger strips are decoded row by row instead. Compressed strips cannot be entered in
// the middle, so up to the larger bound they are held all the same: decoding them row
// by row would decode a strip again for every row of every plane.
constexpr std::uint64_t kHeldStripBytes = std::uint64_t(64) << 20;
constexpr std::uint64_t kHeldCompressedStripBytes = std::uint64_t(512) << 20;
// A row of tiles of every plane, and a tile, stay below this, or the file is refused.
constexpr std::uint64_t kHeldTileBytes = std::uint64_t(256) << 20;

std::uint64_t FileBytes(TIFF* tif) {
    struct stat st {};
    if (::fstat(TIFFFileno(tif), &st) != 0 || st.st_size < 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// Every strip or tile the directory lists lies inside the file: a file cut short
// (a copy stopped early, a full disk) is refused before any row is read. Each strip or
// tile takes an offset and a byte count in the file itself, so a file cannot list more
// of them than it has bytes.
enum class Striles { InFile, TooMany, PastTheEnd };
Striles CheckStriles(TIFF* tif, bool tiled, std::uint64_t fileBytes) {
    const std::uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count > fileBytes) return Striles::TooMany;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        const std::uint64_t bytes = TIFFGetStrileByteCount(tif, index);
        const std::uint64_t offset = TIFFGetStrileOffset(tif, index);
        if (bytes > 0 && (offset > fileBytes || bytes > fileBytes - offset)) return Striles::PastTheEnd;
    }
    return Striles::InFile;
}

}  // namespace

bool CTiffRowReader::Open(TIFF* tif) {
    *this = CTiffRowReader();
    if (!tif) return false;
    m_tif = tif;
    m_layout = TiffLayout::Read(tif);
    m_problem = CheckFile();
    if (!m_problem.empty()) {
        m_tif = nullptr;
        return false;
    }
    m_rowBytes = m_layout.SamplesPerRow() * std::size_t(BytesOf(*m_layout.kind));
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_compressed = compression != COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
    m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, m_layout.rows);
    const std::uint64_t planes = std::uint64_t(m_layout.Planes());
    if (m_layout.tiled) {
        m_blocks = true;
        m_blockHeight = m_layout.tileLength;
        m_tile.resize(std::size_t(TIFFTileSize64(tif)));
    } else {
        // libtiff keeps one strip decoding at a time: planes read in turn would decode
        // each strip again for every row, so each plane keeps its own.
        const std::uint64_t held = std::uint64_t(m_rowBytes) * m_rowsPerStrip * planes;
        m_blocks = planes > 1 && BufferBackedByFile(tif, held) &&
                   (held <= kHeldStripBytes || (m_compressed && held <= kHeldCompressedStripBytes));
        m_blockHeight = m_rowsPerStrip;
    }
    m_held.assign(std::size_t(planes), Block{});
    m_row.assign(m_rowBytes, 0);
    return true;
}

std::string CTiffRowReader::CheckFile() {
    const TiffLayout& l = m_layout;
    if (l.cols == 0 || l.rows == 0) return "it holds no image";
    if (!l.kind) return "its samples are of a kind that is not read (" + std::to_string(l.bits) + " bits, format " +
                        std::to_string(l.format) + ")";
    if (!l.UnitsFit(m_tif)) return "its samples are packed, subsampled or of an unknown organisation";
    const std::uint64_t fileBytes = FileBytes(m_tif);
    const Striles striles = CheckStriles(m_tif, l.tiled, fileBytes);
    if (striles == Striles::PastTheEnd) return "the file is cut short: its image data run past its end";
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &compression);
    const double imageBytes = double(l.SamplesPerRow()) * BytesOf(*l.kind) * l.rows * l.Planes();
    if (striles == Striles::TooMany || !l.BackedBy(m_tif) ||
        (compression == COMPRESSION_NONE && imageBytes > double(fileBytes)))
        return "its size tags claim more image data than the file holds";
    if (l.tiled) {
        const std::uint64_t band = std::uint64_t(l.SamplesPerRow()) * BytesOf(*l.kind) * l.tileLength * l.Planes();
        if (band > kHeldTileBytes || std::uint64_t(TIFFTileSize64(m_tif)) > kHeldTileBytes)
            return "its tiles are too large to read";
    }
    return {};
}

const std::uint8_t* CTiffRowReader::Row(std::uint32_t row, int plane) {
    if (!m_tif || row >= m_layout.rows || plane < 0 || plane >= m_layout.Planes()) return nullptr;
    return m_blocks ? BlockRow(row, plane) : ScanlineRow(row, plane);
}

bool CTiffRowReader::ReadPixels(std::uint32_t row, std::uint8_t* pixels) {
    if (!m_tif) return false;
    const int planes = m_layout.Planes();
    const std::size_t bytes = std::size_t(BytesOf(*m_layout.kind));
    for (int p = 0; p < planes; ++p) {
        const std::uint8_t* samples = Row(row, p);
        if (!samples) return false;
        if (planes == 1) {
            std::memcpy(pixels, samples, m_rowBytes);
            break;
        }
        for (std::uint32_t c = 0; c < m_layout.cols; ++c)
            std::memcpy(pixels + (std::size_t(c) * planes + std::size_t(p)) * bytes, samples + c * bytes, bytes);
    }
    return true;
}

const std::uint8_t* CTiffRowReader::BlockRow(std::uint32_t row, int plane) {
    const std::uint32_t top = row - row % m_blockHeight;
    Block& held = m_held[std::size_t(plane)];
    if (held.top != top) {
        held.top = UINT32_MAX;
        held.bytes.resize(m_rowBytes * m_blockHeight);
        const bool filled = m_layout.tiled ? FillTileRow(top, plane, held.bytes) : FillStrip(top, plane, held.bytes);
        if (!filled) return nullptr;
        held.top = top;
    }
    return held.bytes.data() + std::size_t(row - top) * m_rowBytes;
}

bool CTiffRowReader::FillTileRow(std::uint32_t top, int plane, std::vector<std::uint8_t>& band) {
    const std::size_t pixelBytes = m_rowBytes / m_layout.cols;
    const std::size_t tileRowBytes = m_layout.tileWidth * pixelBytes;
    const std::uint32_t height = std::min(m_layout.tileLength, m_layout.rows - top);
    for (std::uint32_t x0 = 0; x0 < m_layout.cols; x0 += m_layout.tileWidth) {
        if (TIFFReadTile(m_tif, m_tile.data(), x0, top, 0, static_cast<std::uint16_t>(plane)) < 0) return false;
        const std::size_t width = std::min(m_layout.tileWidth, m_layout.cols - x0) * pixelBytes;
        for (std::uint32_t j = 0; j < height; ++j)
            std::memcpy(band.data() + j * m_rowBytes + x0 * pixelBytes, m_tile.data() + j * tileRowBytes, width);
    }
    return true;
}

bool CTiffRowReader::FillStrip(std::uint32_t top, int plane, std::vector<std::uint8_t>& rows) {
    const auto want = static_cast<tmsize_t>(std::size_t(std::min(m_blockHeight, m_layout.rows - top)) * m_rowBytes);
    const tstrip_t strip = TIFFComputeStrip(m_tif, top, static_cast<std::uint16_t>(plane));
    m_decoderStrip = UINT32_MAX;  // the strip read below leaves the scanline decoder elsewhere
    return TIFFReadEncodedStrip(m_tif, strip, rows.data(), want) >= want;
}

// Compressed strips decode only from their start and onwards: rows of the strip
// before the one asked for are decoded too (once, when rows come in order).
const std::uint8_t* CTiffRowReader::ScanlineRow(std::uint32_t row, int plane) {
    const auto p = static_cast<std::uint16_t>(plane);
    if (m_compressed) {
        const std::uint32_t strip = TIFFComputeStrip(m_tif, row, p);
        std::uint32_t from = row - row % m_rowsPerStrip;
        if (strip == m_decoderStrip && m_decoderNext > from && m_decoderNext <= row) from = m_decoderNext;
        m_decoderStrip = UINT32_MAX;
        for (std::uint32_t q = from; q < row; ++q)
            if (TIFFReadScanline(m_tif, m_row.data(), q, p) < 0) return nullptr;
        if (TIFFReadScanline(m_tif, m_row.data(), row, p) < 0) return nullptr;
        m_decoderStrip = strip;
        m_decoderNext = row + 1;
        return m_row.data();
    }
    return TIFFReadScanline(m_tif, m_row.data(), row, p) < 0 ? nullptr : m_row.data();
}

}  // namespace raster
