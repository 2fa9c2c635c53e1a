#pragma once
// Whole image rows of a GeoTIFF, whatever its organisation: strips or tiles, samples
// of a pixel together or one plane per band. Rows come plane by plane (one plane in
// all when the samples are together), top to bottom, which is the order libtiff
// decodes them in; only the rows asked for are read.
#include "raster/core/TiffSamples.h"
#include "raster/core/TiffStriles.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct tiff TIFF;

namespace raster {

struct TiffLayout {
    std::uint32_t cols = 0;
    std::uint32_t rows = 0;
    std::uint16_t bands = 1;
    std::uint16_t bits = 0;
    std::uint16_t format = 1;
    std::uint16_t planar = 1;
    bool tiled = false;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    std::optional<SampleKind> kind;  // nothing when the samples cannot be taken

    // Tags of the file's current directory; absent tags take TIFF's defaults.
    static TiffLayout Read(TIFF* tif);
    bool Separate() const { return planar == 2 && bands > 1; }
    int Planes() const { return Separate() ? bands : 1; }
    std::size_t SamplesPerRow() const { return std::size_t(cols) * (Separate() ? 1 : bands); }
    // libtiff's scanline (or tile) holds exactly the samples walked here: false for
    // packed or subsampled data, which a walk of whole samples would overrun.
    bool UnitsFit(TIFF* tif) const;
    // Bytes a walk holds at most: one scanline; or a row of tiles as full-width rows
    // and the tile copied into them, only the tile when it spans the image's width
    // (its rows are served from it).
    std::uint64_t WalkBytes() const;
    // The file can back the buffers a walk sizes by its tags: a strip or a tile
    // (BufferBackedByFile), and what a row of tiles holds (WalkBytes), none beyond the
    // cap of any buffer; and it is not damaged in a way that shows before any read (a
    // table of strips or tiles shorter than the image, or a compressed one too small
    // for its codec to expand to its samples). The image as a whole is not weighed against the file: codecs
    // such as ZSTD, LZMA and LERC, and the tiles a sparse file leaves out, hold far more
    // than any ratio allows.
    bool BackedBy(TIFF* tif) const;
};

// Whether one strip or tile of the file can decode to a buffer of this many bytes that
// its tags ask for: stored as it is, it must lie in the file; compressed by a codec
// with a bound (PackBits, LZW, deflate, JPEG), it cannot expand beyond what that codec
// makes of the whole file; by any other, it stays under the cap of any buffer. Small
// buffers always pass, so a damaged file still shows what it holds; a few hundred bytes
// of tags never make the reader allocate gigabytes.
bool BufferBackedByFile(TIFF* tif, std::uint64_t bytes);

// Why a walk of the file would be refused (no sample kind, sizes that do not fit, more
// than the file can back), in words for the user; "" when it can be walked.
std::string WalkRefusal(TIFF* tif, const TiffLayout& layout);
// Why a reader that holds a decoded strip, or row of tiles, of every plane at once
// cannot read the file: together they are more than BlockBudget(). Rows asked in any
// order hold a strip of every plane; tiled planes taking turns hold a row of tiles of
// every plane. Samples stored as they are are read in place and need nothing held.
// "" when they fit; else the layout, what it needs and the budget, in words.
std::string KeptBlocksProblem(TIFF* tif, const TiffLayout& layout);
// What such a reader holds: a decoded strip, or row of tiles, of every plane (0 for
// samples stored as they are).
std::uint64_t KeptBlocksBytes(TIFF* tif, const TiffLayout& layout);

// Called with the plane, the image row and its samples (SamplesPerRow() of them, of
// the layout's kind); returns false to stop.
using RowVisitor = std::function<bool(int plane, std::uint32_t row, const std::uint8_t* samples)>;
using RowFilter = std::function<bool(std::uint32_t row)>;

enum class RowsResult { Done, Stopped, ReadError, Refused };

// With stopOnReadError unset, a row or tile that cannot be read is passed on as zeros
// and the walk goes on; the result is then ReadError. Refused: the layout has no sample
// kind, its sizes do not fit, or the file cannot back the buffers its tags ask for.
RowsResult VisitTiffRows(TIFF* tif, const TiffLayout& layout, const RowFilter& need, const RowVisitor& visit,
                         bool stopOnReadError);
// The same walk over rows [first, end) only: a caller that wants a few rows pays for
// those, not for a pass over every row before them.
struct RowSpan {
    std::uint32_t first = 0;
    std::uint32_t end = UINT32_MAX;
};
RowsResult VisitTiffRows(TIFF* tif, const TiffLayout& layout, RowSpan span, const RowFilter& need,
                         const RowVisitor& visit, bool stopOnReadError);

// Why the file cannot be the image its tags claim, whatever its samples: a sample
// layout no file holds (no band, no bits or more than 64 a sample, JPEG data of other
// than 8 or 12 bits), or strips or tiles larger than the file can back (the rule of
// BufferBackedByFile, counted in bits). "" when the claim can stand. Asked before any
// buffer is sized by the tags, so that a few bytes of tags never size one.
std::string ClaimedImageProblem(TIFF* tif, const TiffLayout& layout);

// One row of tiles of a plane as full-width rows, for the readers above and below.
// Its memory is taken at the first read and is never filled before a decode writes it
// (the system gives pages only when they are written): a tile that fails to decode
// costs no more than its stored bytes. A tile that spans the image's width is decoded
// straight into the rows, which are served from it: it is decoded once and not copied.
// The rows of a tile that failed are served as zeros; those of a tile as wide as the
// image that the file leaves out are one row of its fill, with no buffer of the tile.
class CTiffTileRows {
public:
    CTiffTileRows(const TiffLayout& layout, std::size_t rowBytes);
    // Decodes the row of tiles of `plane` whose first image row is `top`; false when a
    // tile of it cannot be read (the others are read all the same). `scratch` holds
    // one tile where the tiles are narrower than the image; it is shared by the rows
    // of tiles of a reader and allocated here when first needed.
    bool Read(CTiffStriles& striles, std::unique_ptr<std::uint8_t[]>& scratch, int plane, std::uint32_t top);
    // Image row `row` of the row of tiles read last; valid until the next Read.
    const std::uint8_t* Row(std::uint32_t row);
    // The row of tiles read last is of this plane and holds this image row.
    bool Holds(int plane, std::uint32_t row) const;
    bool AllRead() const { return m_failed.empty(); }
    // Bytes it holds once read (the scratch tile not counted).
    std::uint64_t Bytes() const { return std::uint64_t(m_stride) * m_layout.tileLength; }

private:
    TiffLayout m_layout;
    std::size_t m_rowBytes;
    std::size_t m_pixelBytes;
    bool m_oneAcross;
    std::size_t m_stride;  // bytes from one row to the next: the tile's, with one tile across
    int m_plane = -1;
    std::uint32_t m_top = UINT32_MAX;
    std::unique_ptr<std::uint8_t[]> m_rows;
    std::vector<std::uint32_t> m_failed;  // first columns of the tiles that failed
    std::unique_ptr<std::uint8_t[]> m_row;  // a row with zeros where tiles failed, or of fill
    bool m_left = false;  // the one tile across is left out of the file: every row is m_row
};

class CTiffPlaneRows;

// Rows one at a time, each with the samples of a pixel together (the planes of a
// band-separate file gathered into `pixels`, which holds cols * bands samples). Rows
// are read as CTiffPlaneRows reads them, in the order the caller gives.
class CTiffRowReader {
public:
    // With `path`, the planes of a compressed band-separate file decode through handles
    // of their own (CTiffPlaneRows).
    CTiffRowReader(TIFF* tif, const TiffLayout& layout, ReadOrder order = ReadOrder::Forward,
                   const std::string& path = {});
    ~CTiffRowReader();
    // False when the layout has no sample kind, its sizes do not fit, the file cannot
    // back the buffers its tags ask for, or the order needs more kept than may be;
    // Problem() says why.
    bool Usable() const { return m_usable; }
    const std::string& Problem() const { return m_problem; }
    // False when the row is outside the image or cannot be read.
    bool Read(std::uint32_t row, std::uint8_t* pixels);

private:
    TiffLayout m_layout;
    bool m_usable = false;
    std::string m_problem;
    std::size_t m_rowBytes = 0;
    std::unique_ptr<CTiffPlaneRows> m_planes;
    std::vector<std::uint8_t> m_scratch;
};

// One row through a reader of its own: sequential reads of a compressed strip still
// go on from where the previous call left the file, so a loop over the rows is linear;
// a row of tiles is decoded per call. Loops over many rows keep a CTiffRowReader.
bool ReadTiffRow(TIFF* tif, const TiffLayout& layout, std::uint32_t row, std::uint8_t* pixels);

// The first image row (of any plane) whose strip or tile lies beyond the end of the
// file, as in a file cut short, or is missing from a table shorter than the image
// needs; nothing when the file holds every strip and tile (those a sparse file leaves
// out, without bytes but in its table, count as held).
std::optional<std::uint32_t> FirstMissingRow(TIFF* tif, const TiffLayout& layout);
// The same per plane (a band of a band-sequential file, else the one plane).
std::vector<std::optional<std::uint32_t>> FirstMissingRows(TIFF* tif, const TiffLayout& layout);
// The rows a file cut short has lost, for a message: "rows 7 to 12" (from the first to
// the last row whose strip or tile it does not hold), or by band for a band-sequential
// file: "rows 200 to 352 of band 2 and rows 1 to 352 of bands 3 to 6". Empty when the
// file holds every strip and tile.
std::string MissingRowsText(TIFF* tif, const TiffLayout& layout);
// Those rows as the reason of a message, from the first row lost: "the file is cut
// short: rows 231 to 352 lie beyond its end" ("tiles of rows ..." for tiles). Empty
// when it holds every strip and tile.
std::string CutShortText(TIFF* tif, const TiffLayout& layout);

// Rows of a file kept open, asked for one plane and one row at a time, as a program
// reads its scene while the user works. The reads are the walk's own: the same checks
// before anything is allocated (Usable), compressed strips decoded from their start,
// compressed tiles a row of tiles at a time, one held for each plane. Uncompressed
// strips and tiles are read in place: of tiles only the row's own slices, so that a
// reader holds no more than a row whatever the image's width. Every plane keeps its
// place, so each plane read front to back costs one row a row, however the planes take
// turns. Strips are kept by the rule of CTiffStriles. A file whose rows of tiles of
// every plane, or (told that rows come in any order) whose strips of every plane,
// cannot all be held is refused before anything is read (KeptBlocksProblem).
class CTiffPlaneRows {
public:
    // With `path`, each plane of a compressed band-separate file decodes through a
    // handle of its own; without it the planes take turns on `tif`, which the caller
    // keeps open for the reader's lifetime.
    explicit CTiffPlaneRows(TIFF* tif, const std::string& path = {}, ReadOrder order = ReadOrder::Forward);
    ~CTiffPlaneRows();
    CTiffPlaneRows(const CTiffPlaneRows&) = delete;
    CTiffPlaneRows& operator=(const CTiffPlaneRows&) = delete;

    const TiffLayout& Layout() const { return m_layout; }
    // The samples fit whole units, the file can back what the tags claim and the order
    // what it needs kept; nothing is read from a file that is not usable. Problem()
    // says why not.
    bool Usable() const { return m_usable; }
    const std::string& Problem() const { return m_problem; }
    // Bytes of one row of one plane.
    std::size_t RowBytes() const { return m_rowBytes; }
    // Row `row` of plane `plane` into `samples` (RowBytes() bytes); false when it (or
    // a tile of it) cannot be read, whose samples are then zeros.
    bool Read(int plane, std::uint32_t row, std::uint8_t* samples);
    // The strips it keeps are counted in `kept` with what else one walk of the file
    // holds, all weighed against the one budget.
    void ShareKept(const KeptBytes& kept);

private:
    bool ReadRawTileRow(int plane, std::uint32_t row, std::uint8_t* out);
    bool ReadRawSlice(std::uint32_t tile, std::uint64_t within, std::size_t width, std::uint8_t* slice);

    struct Strips;
    struct Tiles;
    TIFF* m_tif = nullptr;
    TiffLayout m_layout;
    bool m_usable = false;
    std::string m_problem;
    std::size_t m_rowBytes = 0;
    std::unique_ptr<Strips> m_strips;
    std::unique_ptr<Tiles> m_tiles;
    bool m_rawTiles = false;  // uncompressed tiles: a row is read in slices, no tile kept
};

}  // namespace raster
