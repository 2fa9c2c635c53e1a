#pragma once
// Strips and tiles as the file stores them, read through one handle.
//
// A strip or tile the file does not store (byte count 0, as GDAL leaves the empty
// blocks of a sparse file) reads as the declared no-data value, 0 where none is
// declared, as GDAL reads it. A compressed one whose stored bytes cannot expand to
// what it must hold (PackBits, LZW, deflate and JPEG have such a bound) is damaged and
// is not decoded, and neither is one whose bytes do not lie within the file (libtiff's
// sums of an offset near 2^63 wrap and write outside its buffers).
//
// Decoded blocks are kept by one rule, in every reader:
//   - a row of a strip stored as it is (no compression) is read at its own place in
//     the file, in any order, whatever plane was read before: nothing is kept;
//   - compressed strips decode only front to back from their start. Read forward, a
//     strip's scanlines are decoded in turn and nothing is kept: another pass starts
//     the strip again from its first row, which costs no more than the pass before;
//   - read in any other order (upwards, rows jumping within a strip, planes taking
//     turns on one handle), a strip is decoded whole the first time one of its rows is
//     asked, and kept, one strip a plane, while its rows are asked. A reader told the
//     order is forward keeps a strip only once it sees a row asked again that it would
//     otherwise decode again from the strip's start;
//   - tiles, and strips of codecs that may decode less than a block, are decoded whole;
//   - a strip whose decode a scanline at a time warns (damaged data the codec went on
//     through, such as a PackBits run crossing the end of a row) is decoded whole from
//     that row on, as every other reader and GDAL decode it, so that it reads alike
//     whatever the reader;
//   - what is kept for the rows of one file, all planes together, stays within
//     BlockBudget(). A file whose blocks the order needs at once do not fit is
//     refused before any read (KeptBlocksProblem), and a read that would need more is
//     refused with the same words: a block is never decoded again for every row.
// A strip that failed at a row fails at once from that row on instead of being
// decoded again up to it each time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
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

// Samples read straight from the file (stored as they are) made what libtiff makes of
// them: each byte's bits reversed where the file's fill order is not the handle's, the
// samples of `sampleBytes` turned into the host's byte order.
void AsLibtiffReadsThem(TIFF* tif, void* buffer, std::size_t bytes, std::size_t sampleBytes);

// Scanlines libtiff has decoded for the readers of this thread, and whole strips or
// tiles: what an order of reads costs, told without timing it.
std::uint64_t ScanlinesDecoded();
std::uint64_t BlocksDecoded();

// What the strips and tiles decoded and held for the rows of one file may take, all
// planes together, and the most one strip, tile or row of tiles may claim: a quarter of
// the machine's memory (or of the memory its control group may use), never less than
// 512 MB. Every reader weighs what it would hold against this one figure.
std::uint64_t BlockBudget();
// Sets the budget while it lives, for tests and fuzzing, then gives back the one before.
class ScopedBlockBudget {
public:
    explicit ScopedBlockBudget(std::uint64_t bytes);
    ~ScopedBlockBudget();
    ScopedBlockBudget(const ScopedBlockBudget&) = delete;
    ScopedBlockBudget& operator=(const ScopedBlockBudget&) = delete;

private:
    std::uint64_t m_before;
};
// The budget for a message: "6016 MB (a quarter of this machine's memory)".
std::string BlockBudgetText();
// Bytes for a message, in the budget's unit, rounded up: "6029 MB".
std::string MegabytesText(std::uint64_t bytes);
// `bytes` weighed against the budget, both in MB: "6029 MB, more than the 6016 MB (a
// quarter of this machine's memory) that " + `what` ("reading one file may hold").
std::string OverBudgetText(std::uint64_t bytes, const std::string& what);

// The order a reader is asked rows in: each plane top to bottom (passes may start
// again from the top), or any.
enum class ReadOrder { Forward, Any };

// Bytes held by the strips kept for one file's rows, shared by the readers of its planes.
using KeptBytes = std::shared_ptr<std::uint64_t>;

class CTiffStriles {
public:
    explicit CTiffStriles(TIFF* tif);
    ~CTiffStriles();
    CTiffStriles(const CTiffStriles&) = delete;
    CTiffStriles& operator=(const CTiffStriles&) = delete;

    TIFF* Handle() const { return m_tif; }
    // The file stores bytes for this strip or tile; else it reads as no-data when its
    // table lists it, and fails when the table is too short to list it.
    bool Stored(std::uint32_t strile) const;
    // Fills a buffer with what a strip or tile that is not stored reads as.
    void Fill(void* buffer, std::size_t bytes) const;

    // Scanline `row` of `plane` into `buffer` (TIFFScanlineSize bytes), as
    // TIFFReadScanline reads it; false when it cannot be read. Strips are kept as the
    // header says, by the order given here.
    bool ReadScanline(void* buffer, std::uint32_t row, std::uint16_t plane);
    // Rows of strips stored as they are are read at their place in the file (not for
    // samples that libtiff would make something else of).
    bool ReadsRowsInPlace() const { return m_rawRows; }
    // Bytes [first, first + bytes) of row `row` of `plane`, as ReadScanline reads them
    // (`first` a whole number of samples in): only a row read in place is read in part.
    bool ReadRowPart(void* buffer, std::uint32_t row, std::uint16_t plane, std::uint64_t first, std::size_t bytes);
    void SetOrder(ReadOrder order) { m_keepStrips = m_keepStrips || order == ReadOrder::Any; }
    // Readers of the planes of one file count what they keep together.
    void ShareKept(KeptBytes kept) { m_keptBytes = std::move(kept); }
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
    // The strip or tile failed from its first row: a read of it whole fails at once,
    // told again, before any buffer is taken for it.
    bool FailedWhole(std::uint32_t strile) const;

private:
    std::uint32_t StripOf(std::uint32_t row, std::uint16_t plane) const;
    // "strip 3 (rows 97 to 128)", "tile 5 (rows 33 to 64, columns 1 to 32 of band 2)".
    std::string Named(std::uint32_t strile) const;
    // Keeps a failure found before any decode, and tells it.
    void Refused(std::uint32_t strile, const std::string& why, std::uint32_t row = 0);
    // Bytes of samples the strip or tile holds.
    std::uint64_t DecodedBytes(std::uint32_t strile) const;
    // False, and why told as libtiff's own errors are, when the strile was found
    // damaged before or its stored bytes cannot expand to what it must hold.
    bool Decodable(std::uint32_t strile, std::uint32_t row);
    void Failed(std::uint32_t strile, std::uint32_t row);
    // Some codecs report success having written less than the block: a JPEG block may
    // hold a smaller picture (libtiff decodes the picture alone), JBIG decodes what its
    // stream holds and only warns. So the buffer is cleared before such a decode, and
    // the rest reads as 0, as GDAL reads it, whatever the buffer held. Such a strip is
    // decoded whole, unless it is a JPEG strip whose picture covers it: a JPEG strip
    // holding fewer rows fails scanline by scanline past them. The codecs known to
    // write the whole block or fail (none, PackBits, LZW, deflate, ZSTD, LZMA, LERC,
    // WebP) cost no clear.
    void ClearForDecode(void* buffer, std::uint64_t bytes) const;
    bool DecodeRow(void* buffer, std::uint32_t row, std::uint16_t plane);
    // A row of a strip stored as it is, read at its place in the file: `bytes` of it
    // from `first` (all of it when `bytes` is 0).
    bool ReadRawRow(void* buffer, std::uint32_t row, std::uint32_t strip, std::uint64_t first = 0,
                    std::size_t bytes = 0);
    // A strip decoded whole and kept while its plane's rows are asked.
    struct KeptStrip {
        std::uint32_t strip = UINT32_MAX;
        std::uint32_t top = 0;
        std::uint32_t failedFrom = UINT32_MAX;  // rows from here failed
        std::size_t bytes = 0;
        std::unique_ptr<std::uint8_t[]> rows;
    };
    bool Keep(KeptStrip& kept, std::uint32_t strip, std::uint16_t plane);
    // Takes the memory for the strip's rows within the budget; false, told, when it
    // does not fit.
    bool Hold(KeptStrip& kept, std::uint32_t strip);
    // Decodes the kept strip whole; rows from `failedFrom` fail when that fails.
    void DecodeWhole(KeptStrip& kept, std::uint32_t failedFrom);
    // A row read a scanline at a time warned: the strip is decoded whole, kept, and
    // the row served from it.
    bool AfterWarning(KeptStrip& kept, void* buffer, std::uint32_t strip, std::uint32_t row);
    void NoteDecodedWhole(std::uint32_t strip) const;
    // libtiff's place on the handle is in this strip, which was decoded whole: its rows
    // cannot be decoded a scanline at a time until the handle leaves it.
    bool PlaceLost(std::uint32_t strip) const;
    bool Streamed(std::uint32_t strip, std::uint32_t row, std::uint16_t plane) const;
    bool PictureFillsStrip(std::uint32_t strip) const;
    bool PictureFills(std::uint32_t strip, std::uint16_t plane);
    std::string JbigClaim(std::uint32_t strile) const;
    std::size_t StoredHead(std::uint32_t strile, std::uint8_t* head, std::size_t bytes) const;
    void Release(KeptStrip& kept);

    TIFF* m_tif;
    bool m_tiled = false;
    bool m_compressed = false;
    bool m_oldJpeg = false;
    bool m_jpeg = false;
    bool m_jbig = false;
    bool m_shortDecodes = false;  // the codec may decode less than a block and report success
    bool m_rawRows = false;  // rows of uncompressed strips are read straight from the file
    bool m_warned = false;  // the last scanline decode warned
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
    bool m_keepStrips = false;
    KeptBytes m_keptBytes = std::make_shared<std::uint64_t>(0);
    std::vector<KeptStrip> m_kept;  // one a plane
    // Per plane, the strip read last; UINT32_MAX: none yet.
    std::vector<std::uint32_t> m_lastStrip;
    std::vector<std::pair<std::uint32_t, bool>> m_pictures;  // per plane, a strip and whether its picture fills it
    std::vector<std::uint8_t> m_partRow;  // a whole row, for a part of a row not read in place
};

}  // namespace raster
