#pragma once
// Segments of TIFF rows, whatever the file's organisation, reading only what they cover.
// A reader that samples windows of a large image (registration, rectification) takes
// each segment once instead of whole rows again and again:
//   - uncompressed strips and tiles are read straight from their bytes in the file,
//     so a segment costs only its own bytes;
//   - compressed strips and tiles are decoded whole, each once while it is kept: the
//     last ones decoded are kept for the next segments, 64 MB of them, or a strip or a
//     row of tiles of every plane where that is more. A file whose strips or rows of
//     tiles of every plane are more than all a reader may keep (BlockBudget()) is
//     refused before any read.
// Sizes and offsets are checked against the file before anything is read.
#include "raster/core/TiffRows.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct tiff TIFF;

namespace raster {

class CTiffSegmentReader {
public:
    // The file stays the caller's and must outlive the reader.
    CTiffSegmentReader(TIFF* tif, const TiffLayout& layout);

    // The layout can be read this way: a sample kind, whole samples, buffers the file
    // can back and blocks it can keep; Problem() says why not.
    bool Usable() const { return m_usable; }
    const std::string& Problem() const { return m_problem; }
    // A segment costs only its bytes (uncompressed data): callers need read no more than
    // they use.
    bool SegmentsCheap() const { return m_raw; }

    // Samples of `row`, columns [x, x + width), of `plane` (always 0 when the samples
    // of a pixel lie together; the segment then holds every sample of each pixel) into
    // `out`, in the host's byte order. False on a read error or a segment outside the
    // image.
    bool Read(std::uint32_t row, std::uint32_t x, std::uint32_t width, int plane, std::uint8_t* out);
    // Rows [row, row + lines) of the same columns, row k into out + k * stride bytes, as
    // Read gives them. Uncompressed rows that lie close together in one strip or tile
    // are read in one call: a narrow window of many rows, or a plane of its own, costs
    // a few calls instead of one a row.
    bool ReadRows(std::uint32_t row, std::uint32_t lines, std::uint32_t x, std::uint32_t width, int plane,
                  std::uint8_t* out, std::size_t stride);
    // The most ReadRows holds beside what it fills.
    static constexpr std::uint64_t kSpanBytes = std::uint64_t(64) << 10;
    // How many runs of `bytes` bytes, `step` bytes apart in a file, one read of at most
    // kSpanBytes takes: all that fit when at most two pages lie between them, else one.
    static std::uint64_t RunsInOneRead(std::uint64_t step, std::uint64_t bytes);

private:
    // One strip or tile: its index, and where the segment's row and first column lie in it.
    struct Place {
        std::uint32_t strile = 0;
        std::uint64_t at = 0;  // bytes from the strile's start
        std::uint32_t columns = 0;  // of the segment that lie in this strile
    };
    // One decoded strip or tile: `size` bytes decoded in a buffer of `held`.
    struct Unit {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
        std::size_t held = 0;
    };
    Place Locate(std::uint32_t row, std::uint32_t x, int plane) const;
    bool ReadRaw(const Place& p, std::uint8_t* out);
    bool ReadRawRows(const Place& p, std::uint32_t lines, std::uint64_t step, std::uint8_t* out, std::size_t stride);
    const Unit* Decoded(std::uint32_t strile);

    TIFF* m_tif;
    TiffLayout m_layout;
    CTiffStriles m_striles;
    bool m_usable = false;
    std::string m_problem;
    bool m_raw = false;
    int m_sampleBytes = 1;
    std::uint64_t m_pixelBytes = 1;  // of one plane
    std::uint32_t m_rowsPerStrip = 1;
    std::uint64_t m_keepBytes = 0;
    std::unique_ptr<std::uint8_t[]> m_span;  // rows read in one call, gaps and all

    // Decoded strips or tiles, the most recent first.
    std::list<std::uint32_t> m_recent;
    std::unordered_map<std::uint32_t, Unit> m_decoded;
    std::uint64_t m_decodedBytes = 0;
};

}  // namespace raster
