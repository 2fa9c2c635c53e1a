#pragma once
// Strips and tiles as the file stores them, read through one handle.
//
// A strip or tile the file does not store (byte count 0, as GDAL leaves the empty
// blocks of a sparse file) reads as the declared no-data value, 0 where none is
// declared, as GDAL reads it. A compressed one whose stored bytes cannot expand to
// what it must hold (PackBits, LZW, deflate and JPEG have such a bound) is damaged and
// is not decoded, and neither is one whose bytes do not lie within the file (libtiff's
// sums of an offset near 2^63 wrap and write outside its buffers). Compressed strips
// decode only front to back from their start: a scanline is reached by decoding the
// rows before it, and a strip that failed at a row fails at once from that row on
// instead of being decoded again up to it each time. Rows asked upwards are kept as
// they are decoded, so that a strip read bottom to top is decoded once, not once a row.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct tiff TIFF;

namespace raster {

// Bytes of samples that one stored byte of the codec can decode to at most, with room
// to spare; 0 for codecs without a bound worth using (ZSTD, LZMA, LERC, WebP...), and
// 1 for data stored as it is.
std::uint64_t MostExpansion(std::uint16_t compression);
// The codec's name for a message ("deflate", "ZSTD", "compression 34712").
std::string CodecName(std::uint16_t compression);

// How many entries the current directory's tables of strips or tiles hold, as the file
// holds them: libtiff lengthens a table shorter than the image needs with entries of
// no bytes, which are not a sparse file's empty blocks but rows the file never had.
// Nothing for a table that cannot be read or that the directory lacks (libtiff then
// counts the bytes itself).
struct StrileTables {
    std::optional<std::uint64_t> offsets;
    std::optional<std::uint64_t> byteCounts;
};
StrileTables ListedStrileTables(TIFF* tif);
// How many strips or tiles both tables list; nothing when the offsets cannot be read.
std::optional<std::uint64_t> ListedStriles(TIFF* tif);
// The size of the open file in bytes, 0 when it cannot be told. A file open for
// reading is asked once: its handle keeps the size.
std::uint64_t TiffFileBytes(TIFF* tif);

// Scanlines libtiff has decoded for the readers of this thread: what an order of reads
// costs, told without timing it.
std::uint64_t ScanlinesDecoded();

class CTiffStriles {
public:
    explicit CTiffStriles(TIFF* tif);

    TIFF* Handle() const { return m_tif; }
    // The file stores bytes for this strip or tile; else it reads as no-data when its
    // table lists it, and fails when the table is too short to list it.
    bool Stored(std::uint32_t strile) const;
    // Fills a buffer with what a strip or tile that is not stored reads as.
    void Fill(void* buffer, std::size_t bytes) const;

    // Scanline `row` of `plane` into `buffer` (TIFFScanlineSize bytes), as
    // TIFFReadScanline reads it; false when it cannot be read. A read above the row
    // read before it (of the same plane), or of a strip's last row first, keeps the rows
    // of the strip decoded on the way, and those after them while the reads go on from
    // there: one strip at a time, and only one the file can back (BufferBackedByFile).
    bool ReadScanline(void* buffer, std::uint32_t row, std::uint16_t plane);
    // Rows are kept only of strips of at most this many bytes (readers of the planes
    // of one file share the cap of a buffer).
    void KeepAtMost(std::uint64_t bytes) { m_keepAtMost = bytes; }
    // The tile holding pixel (x, y) of `plane` (TIFFTileSize bytes), as TIFFReadTile.
    bool ReadTile(void* buffer, std::uint32_t x, std::uint32_t y, std::uint16_t plane);
    // Strip or tile `strile` whole, as TIFFReadEncodedStrip or TIFFReadEncodedTile: the
    // bytes decoded, or -1.
    std::int64_t ReadEncoded(std::uint32_t strile, void* buffer, std::int64_t size);

    // A strip or tile without bytes that the file's table does not list: told as an
    // error, as libtiff's own are.
    bool Unlisted(std::uint32_t strile);
    // The stored bytes of a strip or tile lie within the file (an offset plus a byte
    // count summed without wrapping); else false, and why told as libtiff's own errors
    // are, naming the strip or tile, its rows, its offset and bytes and the file's size.
    bool InFile(std::uint32_t strile);
    // Why a stored strip or tile cannot be decoded by a codec with a bound: its bytes
    // are too few for its samples ("" when they can hold them, or the codec has none).
    std::string TooFewBytes(std::uint32_t strile) const;
    // The same for the first such strip or tile of the file; "" when there is none.
    std::string FirstWithTooFewBytes() const;
    // Tells the last failure again, as libtiff's own errors are told, for a caller that
    // serves rows of a failed strip or tile it keeps instead of decoding it again.
    void TellAgain() const;

private:
    std::uint32_t StripOf(std::uint32_t row, std::uint16_t plane) const;
    // "strip 3 (rows 97 to 128)", "tile 5 (rows 33 to 64, columns 1 to 32 of band 2)".
    std::string Named(std::uint32_t strile) const;
    // Keeps a failure found before any decode, and tells it.
    void Refused(std::uint32_t strile, const std::string& why);
    // Bytes of samples the strip or tile holds.
    std::uint64_t DecodedBytes(std::uint32_t strile) const;
    // False, and why told as libtiff's own errors are, when the strile was found
    // damaged before or its stored bytes cannot expand to what it must hold.
    bool Decodable(std::uint32_t strile, std::uint32_t row);
    void Failed(std::uint32_t strile, std::uint32_t row);
    // A JPEG strip or tile may hold a smaller picture than its block: libtiff decodes
    // the picture alone, reports success and leaves the rest of the buffer as it was.
    // So the buffer is cleared before a JPEG decode, and the rest reads as 0, as GDAL
    // reads it, whatever the buffer held. Every other codec writes its whole block or
    // fails, and costs no clear.
    void ClearForDecode(void* buffer, std::uint64_t bytes) const;
    bool DecodeRow(void* buffer, std::uint32_t row, std::uint16_t plane);
    // The rows of one compressed strip from its first on, in pieces taken as rows are
    // written into them; rows are served only once a decode wrote them.
    struct KeptRows {
        std::uint32_t strip = UINT32_MAX;
        std::uint32_t end = 0;  // image rows from the strip's first up to here are held
        std::size_t rowBytes = 0;
        std::size_t rowsPerPiece = 1;
        std::vector<std::unique_ptr<std::uint8_t[]>> pieces;
        std::uint8_t* Row(std::uint32_t index);  // the strip's index-th row
    };
    bool Keepable(std::uint32_t strip) const;

    TIFF* m_tif;
    bool m_tiled = false;
    bool m_compressed = false;
    bool m_oldJpeg = false;
    bool m_pictures = false;  // JPEG, old or new: each block holds a picture of its own size
    std::uint64_t m_expansion = 1;
    std::uint32_t m_rows = 0;
    std::uint32_t m_rowsPerStrip = 1;
    std::uint32_t m_stripsPerPlane = 1;
    std::uint32_t m_cols = 0;
    std::uint32_t m_tileWidth = 1;
    std::uint32_t m_tileLength = 1;
    std::uint16_t m_planes = 1;
    std::uint64_t m_fileBytes = 0;
    mutable bool m_fillKnown = false;
    mutable std::vector<std::uint8_t> m_fill;  // one sample of the no-data value; empty: zeros
    bool m_restart = false;  // a decode failed: the decoder's place is unknown, start the strip afresh
    // Strip or tile -> its first row that failed (0 for a tile), and why.
    std::unordered_map<std::uint32_t, std::uint32_t> m_failedFrom;
    std::string m_failure;
    std::optional<std::uint64_t> m_listed;  // read when first needed
    KeptRows m_kept;
    std::uint64_t m_keepAtMost = UINT64_MAX;
    std::uint32_t m_lastRow = UINT32_MAX;  // of the read before; UINT32_MAX: none yet
    std::uint16_t m_lastPlane = 0;
};

}  // namespace raster
