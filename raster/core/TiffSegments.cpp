/*
 * Reads a window of one plane: a run of columns across one or more image rows, taken straight from
 * the strips or tiles that hold it rather than as whole rows. The constructor refuses what a walk
 * would refuse, and for compressed files also what needs more kept than the budget; Read and
 * ReadRows then return false. Locate maps a row, column and plane to a strip or tile and a byte
 * offset in its decoded form. Uncompressed segments are read from the file with pread. Compressed
 * ones are copied out of whole decoded strips or tiles that Decoded keeps in a cache held to
 * m_keepBytes, dropping the least recently used first.
 */
#include "TiffSegments.h"

#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace raster {

CTiffSegmentReader::CTiffSegmentReader(TIFF* tif, const TiffLayout& layout)
    : m_tif(tif), m_layout(layout), m_striles(tif) {
    // Refused for the reasons a walk would be refused, with WalkRefusal giving them in words; the
    // reader then stays unusable.
    if (!tif || !layout.UnitsFit(tif) || !layout.BackedBy(tif)) {
        m_problem = WalkRefusal(tif, layout);
        return;
    }
    m_sampleBytes = BytesOf(*layout.kind);
    // Band-separate planes hold one sample a pixel and interleaved ones every band's: for example,
    // 3 bands of 2 bytes give 6 bytes a pixel.
    m_pixelBytes = std::uint64_t(layout.Separate() ? 1 : layout.bands) * m_sampleBytes;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    m_raw = compression == COMPRESSION_NONE;
    if (!layout.tiled) {
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &m_rowsPerStrip);
        // An absent RowsPerStrip reads as TIFF's default, far above any image's rows. The clamp
        // brings it down to the rows, so one strip spans the image, and keeps it at least 1 so the
        // divisions in Locate never divide by zero.
        m_rowsPerStrip = std::clamp<std::uint32_t>(m_rowsPerStrip, 1, layout.rows);
    }
    // Uncompressed data is read in place and needs nothing kept, so only compressed files are
    // weighed against the budget.
    if (!m_raw) m_problem = KeptBlocksProblem(tif, layout);
    m_usable = m_problem.empty();
    // Segments of a row come from a strip or a row of tiles of each plane: those are
    // kept, and a little more for windows that go back over rows.
    const std::uint64_t unit = layout.tiled ? std::uint64_t(TIFFTileSize64(tif))
                                            : std::uint64_t(m_rowsPerStrip) * layout.cols * m_pixelBytes;
    const std::uint64_t across = layout.tiled ? (layout.cols + layout.tileWidth - 1) / layout.tileWidth : 1;
    // The cache holds a strip or a row of tiles of every plane, but never less than 64 MiB, nor
    // more than the budget (or 64 MiB when the budget is smaller). For example, tiles of 256 KiB,
    // 4 across and 3 planes need 3 MiB, which is raised to 64 MiB.
    m_keepBytes = std::clamp<std::uint64_t>(unit * across * std::uint64_t(layout.Planes()), std::uint64_t(64) << 20,
                                            std::max<std::uint64_t>(BlockBudget(), std::uint64_t(64) << 20));
}

CTiffSegmentReader::Place CTiffSegmentReader::Locate(std::uint32_t row, std::uint32_t x, int plane) const {
    Place p;
    const TiffLayout& l = m_layout;
    if (!l.tiled) {
        // Strips are numbered plane by plane, each plane with the same count.
        const std::uint32_t perPlane = (l.rows + m_rowsPerStrip - 1) / m_rowsPerStrip;
        p.strile = std::uint32_t(plane) * perPlane + row / m_rowsPerStrip;
        p.at = (std::uint64_t(row % m_rowsPerStrip) * l.cols + x) * m_pixelBytes;
        // The segment runs to the end of the image row, which lies whole in one strip.
        p.columns = l.cols - x;
        return p;
    }
    const std::uint32_t across = (l.cols + l.tileWidth - 1) / l.tileWidth;
    const std::uint32_t down = (l.rows + l.tileLength - 1) / l.tileLength;
    const std::uint32_t tx = x / l.tileWidth;
    // Tiles are numbered plane by plane, then by row of tiles, then across.
    p.strile = std::uint32_t(plane) * across * down + (row / l.tileLength) * across + tx;
    p.at = (std::uint64_t(row % l.tileLength) * l.tileWidth + (x - tx * l.tileWidth)) * m_pixelBytes;
    // Runs to the tile's right edge, which for the last tile can lie past the image; callers cut
    // it to the width asked for. For example, with tiles 256 wide and x = 300: tile 1, 44 columns
    // into it, 212 columns to its edge.
    p.columns = (tx + 1) * l.tileWidth - x;
    return p;
}

bool CTiffSegmentReader::ReadRaw(const Place& p, std::uint8_t* out) {
    const std::uint64_t bytes = std::uint64_t(p.columns) * m_pixelBytes;
    int err = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(m_tif, p.strile, &err);
    if (err) return false;
    const std::uint64_t count = TIFFGetStrileByteCountWithErr(m_tif, p.strile, &err);
    // A strip or tile with no bytes fails when Unlisted says so; otherwise it is read as the fill.
    if (!err && count == 0) {
        if (m_striles.Unlisted(p.strile)) return false;
        m_striles.Fill(out, std::size_t(bytes));
        return true;
    }
    // The segment lies within the strip's bytes, and they within the file.
    if (err || p.at + bytes > count || !m_striles.InFile(p.strile)) return false;
    std::uint64_t done = 0;
    // pread may return less than asked, so it is repeated until the segment is whole; an end of
    // file or an error fails the read.
    while (done < bytes) {
        const ssize_t got = ::pread(TIFFFileno(m_tif), out + done, std::size_t(bytes - done), off_t(offset + p.at + done));
        if (got <= 0) return false;
        done += std::uint64_t(got);
    }
    AsLibtiffReadsThem(m_tif, out, std::size_t(bytes), std::size_t(m_sampleBytes));
    return true;
}

// A call costs about as much as copying a few pages, and the span stays a small buffer.
std::uint64_t CTiffSegmentReader::RunsInOneRead(std::uint64_t step, std::uint64_t bytes) {
    constexpr std::uint64_t kGapBytes = 8192;
    // One row a read when the gap between rows exceeds 8 KiB or the row alone fills the span
    // buffer; otherwise as many rows as fit in kSpanBytes. For example, with a step of 4096 and
    // 1024 bytes a row, the gap is 3072, giving 1 + (kSpanBytes - 1024) / 4096 rows.
    return step - bytes > kGapBytes || bytes >= kSpanBytes ? 1 : 1 + (kSpanBytes - bytes) / step;
}

// `lines` rows of one strip or tile, `step` bytes apart in it, from the row at p.
bool CTiffSegmentReader::ReadRawRows(const Place& p, std::uint32_t lines, std::uint64_t step, std::uint8_t* out,
                                     std::size_t stride) {
    if (lines == 1) return ReadRaw(p, out);
    // With more than one line, the count comes from RunsInOneRead, which keeps span within
    // kSpanBytes.
    const std::uint64_t bytes = std::uint64_t(p.columns) * m_pixelBytes, span = (lines - 1) * step + bytes;
    int err = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(m_tif, p.strile, &err);
    const std::uint64_t count = err ? 0 : TIFFGetStrileByteCountWithErr(m_tif, p.strile, &err);
    // A strip left out or cut short: row by row, so that those it holds are read as alone.
    if (err || count == 0 || p.at + span > count) {
        for (std::uint32_t k = 0; k < lines; ++k) {
            Place row = p;
            row.at += k * step;
            if (!ReadRaw(row, out + k * stride)) return false;
        }
        return true;
    }
    if (!m_striles.InFile(p.strile)) return false;
    if (!m_span) m_span.reset(new std::uint8_t[kSpanBytes]);  // not filled: only what is read is touched
    std::uint64_t done = 0;
    while (done < span) {
        // One read takes the rows together with the gaps between them.
        const ssize_t got = ::pread(TIFFFileno(m_tif), m_span.get() + done, std::size_t(span - done), off_t(offset + p.at + done));
        if (got <= 0) return false;
        done += std::uint64_t(got);
    }
    // Each row is cut from the span at its step and placed at its stride in out.
    for (std::uint32_t k = 0; k < lines; ++k) {
        std::uint8_t* row = out + k * stride;
        std::memcpy(row, m_span.get() + k * step, std::size_t(bytes));
        AsLibtiffReadsThem(m_tif, row, std::size_t(bytes), std::size_t(m_sampleBytes));
    }
    return true;
}

const CTiffSegmentReader::Unit* CTiffSegmentReader::Decoded(std::uint32_t strile) {
    // A hit moves the strile to the front of the recency list.
    if (auto it = m_decoded.find(strile); it != m_decoded.end()) {
        m_recent.remove(strile);
        m_recent.push_front(strile);
        return &it->second;
    }
    const tmsize_t size = m_layout.tiled ? TIFFTileSize(m_tif) : TIFFStripSize(m_tif);
    // A strile that m_striles reports as FailedWhole is not decoded again.
    if (size <= 0 || m_striles.FailedWhole(strile)) return nullptr;
    // Not filled first: the decode writes what is kept, and a strile that fails to
    // decode costs no more than its few stored bytes.
    Unit unit{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[std::size_t(size)]), 0};
    const std::int64_t got = m_striles.ReadEncoded(strile, unit.bytes.get(), size);
    // A failed decode is not cached.
    if (got < 0) return nullptr;
    unit.size = std::size_t(got);  // the last strip holds only the rows left
    // Least recently used striles are dropped until the new one fits. The loop stops on an empty
    // cache, so a strile larger than the cap is still kept, alone.
    while (!m_recent.empty() && m_decodedBytes + std::uint64_t(size) > m_keepBytes) {
        m_decodedBytes -= m_decoded[m_recent.back()].held;
        m_decoded.erase(m_recent.back());
        m_recent.pop_back();
    }
    // Counted at its full allocation, not at the bytes decoded.
    unit.held = std::size_t(size);
    m_decodedBytes += unit.held;
    m_recent.push_front(strile);
    // The pointer stays good until a later call drops this strile.
    return &(m_decoded[strile] = std::move(unit));
}

bool CTiffSegmentReader::Read(std::uint32_t row, std::uint32_t x, std::uint32_t width, int plane, std::uint8_t* out) {
    // Written as width > cols - x rather than x + width > cols, so the sum cannot wrap.
    if (!m_usable || row >= m_layout.rows || x > m_layout.cols || width > m_layout.cols - x || plane < 0 ||
        plane >= m_layout.Planes())
        return false;
    // Each pass takes the part of the window in one strip or tile: the rest of the row for a
    // strip, up to the right edge for a tile.
    while (width > 0) {
        Place p = Locate(row, x, plane);
        p.columns = std::min(p.columns, width);
        if (m_raw) {
            if (!ReadRaw(p, out)) return false;
        } else {
            const Unit* unit = Decoded(p.strile);
            const std::uint64_t bytes = std::uint64_t(p.columns) * m_pixelBytes;
            // A short last strip decodes to fewer bytes, and a segment past them fails.
            if (!unit || p.at + bytes > unit->size) return false;
            std::memcpy(out, unit->bytes.get() + p.at, std::size_t(bytes));
        }
        out += std::size_t(p.columns * m_pixelBytes);
        x += p.columns;
        width -= p.columns;
    }
    return true;
}

bool CTiffSegmentReader::ReadRows(std::uint32_t row, std::uint32_t lines, std::uint32_t x, std::uint32_t width, int plane,
                                  std::uint8_t* out, std::size_t stride) {
    if (!m_usable || lines > m_layout.rows || row > m_layout.rows - lines || x > m_layout.cols ||
        width > m_layout.cols - x || plane < 0 || plane >= m_layout.Planes())
        return false;
    // Compressed rows go one by one through Read; the cache keeps the decoded strip or tile for
    // the rows that follow.
    if (!m_raw) {
        for (std::uint32_t k = 0; k < lines; ++k)
            if (!Read(row + k, x, width, plane, out + k * stride)) return false;
        return true;
    }
    const TiffLayout& l = m_layout;
    // Rows of a strip or tile lie a row of it apart, `unit` rows to it.
    const std::uint32_t unit = l.tiled ? l.tileLength : m_rowsPerStrip;
    const std::uint64_t step = std::uint64_t(l.tiled ? l.tileWidth : l.cols) * m_pixelBytes;
    for (std::uint32_t done = 0; done < width;) {
        // Columns are taken one tile's width at a time, or the whole window for strips.
        const std::uint32_t columns = std::min(Locate(row, x + done, plane).columns, width - done);
        const std::uint64_t bytes = std::uint64_t(columns) * m_pixelBytes;
        const std::uint64_t together = RunsInOneRead(step, bytes);
        std::uint8_t* dst = out + std::size_t(done) * m_pixelBytes;
        for (std::uint32_t k = 0; k < lines;) {
            Place p = Locate(row + k, x + done, plane);
            p.columns = columns;
            // A batch never crosses into the next strip or row of tiles. For example, with tiles
            // 256 long, row 250 and 20 lines: at most 6 rows, then 14 from the next row of tiles.
            const std::uint32_t inUnit = unit - (row + k) % unit;
            const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>({together, inUnit, lines - k}));
            if (!ReadRawRows(p, n, step, dst + std::size_t(k) * stride, stride)) return false;
            k += n;
        }
        done += columns;
    }
    return true;
}

}  // namespace raster
