// Crop of a GeoTIFF in strips or tiles into a new GeoTIFF: the samples are copied
// unchanged, bit for bit, whatever their width and wherever the rectangle lies.
#include "skyloom/formats/FileFormatsCrop.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <geotiffio.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace {

// The rectangle inside the image: left and top inclusive, right and bottom exclusive.
struct CropBox {
    // After ClipToImage these hold left < right <= image columns and top < bottom <= image rows,
    // so width() and height() are never zero.
    std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
    // Unsigned subtraction, valid only because ClipToImage guarantees right > left; a hand-built
    // box with right < left would wrap to a huge width.
    std::uint32_t width() const { return right - left; }
    std::uint32_t height() const { return bottom - top; }
};

// Widens every coordinate to 64 bits so negative rectangle edges and large column counts compare
// without overflow. Example: rect (-5, 10, 300, 50) on a 200 x 100 image gives left 0, top 10,
// right 200, bottom 50, so the box is 200 x 40.
std::optional<CropBox> ClipToImage(const platform::CRect& r, std::uint32_t cols, std::uint32_t rows) {
    const std::int64_t left = std::max<std::int64_t>(r.left, 0), top = std::max<std::int64_t>(r.top, 0);
    const std::int64_t right = std::min<std::int64_t>(r.right, cols);
    const std::int64_t bottom = std::min<std::int64_t>(r.bottom, rows);
    // A rectangle that is empty or lies wholly outside the image clips to nothing. Example: left
    // 250 on a 200-column image leaves left 250 >= right 200, so the result is nullopt.
    if (left >= right || top >= bottom) return std::nullopt;
    return CropBox{static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right),
                   static_cast<std::uint32_t>(bottom)};
}

// Copies n bits from bit s of src to bit d of dst, most significant bit first, as
// libtiff hands out samples narrower than a byte.
void CopyBits(const std::uint8_t* src, std::uint64_t s, std::uint8_t* dst, std::uint64_t d, std::uint64_t n) {
    // Fast path: when source offset, destination offset and length are all whole bytes (as with
    // 8-, 16- or 32-bit samples at any column), the run is one memcpy.
    if (s % 8 == 0 && d % 8 == 0 && n % 8 == 0) {
        std::memcpy(dst + d / 8, src + s / 8, n / 8);
        return;
    }
    // Slow path for sub-byte samples. Example: 4-bit single-band pixels with left 3 give s = 12,
    // which is not byte-aligned, so each bit is moved on its own.
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t from = s + i, to = d + i;
        // Bit k of a byte is counted from the top (0x80 >> k), matching the most-significant-first
        // order named above.
        const int bit = (src[from / 8] >> (7 - from % 8)) & 1;
        const auto mask = static_cast<std::uint8_t>(0x80u >> (to % 8));
        // Only the target bit is set or cleared, so bits already placed in the same byte by an
        // earlier run survive. CopyTileRow depends on this when two source tiles meet inside one
        // output byte.
        dst[to / 8] = static_cast<std::uint8_t>(bit ? dst[to / 8] | mask : dst[to / 8] & ~mask);
    }
}

// Passes each char through unsigned char, because std::tolower with a negative char value is
// undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Hides and destroys the progress window however the copy ends.
class ProgressRun {
public:
    // Must be constructed only after the progress window is created, because the destructor always
    // hides and destroys it.
    explicit ProgressRun(platform::IProgress& p) : m_p(p) {}
    ~ProgressRun() { End(); }
    ProgressRun(const ProgressRun&) = delete;
    ProgressRun& operator=(const ProgressRun&) = delete;
    // Idempotent: Run calls End before showing its result boxes so the window is gone first, and
    // the destructor's later call then does nothing.
    void End() {
        if (m_ended) return;
        m_ended = true;
        m_p.Hide();
        m_p.DestroyWindow();
    }

private:
    platform::IProgress& m_p;
    bool m_ended = false;
};

// One-shot crop: Run drives every step in order, from checks on the source through the output tags
// to the pixel copy, close and commit, and the members carry state between those steps.
class GeoTiffCrop {
public:
    explicit GeoTiffCrop(CFileFormats& formats) : m_formats(formats), m_doc(*formats.m_pDoc) {}
    std::int32_t Run(const platform::CRect& rect, GeoTiffCropEntry entry);

private:
    bool OpenSource(GeoTiffCropEntry entry);
    // A single-sample image with PLANARCONFIG_SEPARATE is laid out like a contiguous one, so it is
    // treated as contiguous.
    bool SeparatePlanes() const { return m_src.m_planarConfig == PLANARCONFIG_SEPARATE && m_src.m_samplesPerPixel > 1; }
    std::string SeparateTilesText() const;
    std::uint64_t OutputBytes() const;
    bool EnoughSpace() const;
    std::optional<std::string> AskOutputPath() const;
    bool OpenOutput(const std::string& path);
    void WriteTags();
    void WriteGeoreference(std::vector<double> ties, const std::vector<double>& scale);
    bool CopyStrips();
    bool CopyTiles();
    bool CopyTileRow(std::uint32_t outY, std::uint16_t plane, std::vector<std::uint8_t>& srcTile,
                     std::vector<std::uint8_t>& outTiles);
    // Marks that the source, not the output, failed, so Run builds a read-failure detail. It
    // returns false so copy loops can write "return SourceFailed();".
    bool SourceFailed() {
        m_readFailed = true;
        return false;
    }

    CFileFormats& m_formats;
    CSkyloomDoc& m_doc;
    CTiffStructure m_src;
    CTiffStructure m_dst;
    CropBox m_box;
    std::uint64_t m_bitsPerPixel = 0;  // of one pixel in one plane
    // Set only by CopyTiles and used by CopyTileRow; strips use a local CTiffStriles instead.
    std::unique_ptr<raster::CTiffStriles> m_striles;  // the source's tiles
    bool m_readFailed = false;  // the copy stopped at a strip or tile of the source
};

// Every refusal before the output is opened returns -1 after its own message box. Once copying
// starts, the result is 1 whether or not the write or commit succeeds.
std::int32_t GeoTiffCrop::Run(const platform::CRect& rect, GeoTiffCropEntry entry) {
    // The comparison is case-insensitive but exact: "TIF" passes, while ".tiff" is refused for the
    // Image entry. The Tiled entry skips this check entirely.
    if (entry == GeoTiffCropEntry::Image && lower(m_doc.m_strExtension) != "tif") {
        platform::AfxMessageBox(kMsgCropNotSupported);
        return -1;
    }
    if (!OpenSource(entry)) return -1;
    const auto box = ClipToImage(rect, m_src.m_cols, m_src.m_rows);
    if (!box) {
        platform::AfxMessageBox("AOI is Invalid");
        return -1;
    }
    m_box = *box;
    TIFF* in = m_src.m_tif.get();
    // The unit is one tile for tiled sources and one scanline for stripped ones, and is checked
    // against what the file can actually back before any buffer of that size is allocated.
    const auto unit = static_cast<std::uint64_t>(m_src.m_tiled ? TIFFTileSize64(in) : TIFFScanlineSize64(in));
    if (!raster::BufferBackedByFile(in, unit) || !raster::TiffLayout::Read(in).BackedBy(in)) {
        // The layout is read again only to word the refusal; an empty reason falls back to the
        // generic text.
        const std::string why = raster::WalkRefusal(in, raster::TiffLayout::Read(in));
        platform::AfxMessageBox("Not Supported", platform::MB_OK,
                                m_doc.m_strImagePath + ": " +
                                    (why.empty() ? "its strips or tiles are larger than the file can hold" : why));
        return -1;
    }
    // Bits of one pixel within one plane. Example: 3 samples of 16 bits is 48 when contiguous, and
    // 16 when the planes are separate.
    m_bitsPerPixel = std::uint64_t{m_src.m_bitsPerSample} * (SeparatePlanes() ? 1 : m_src.m_samplesPerPixel);
    // Tiled sources with separate planes are refused because CopyTiles copies plane 0 only.
    if (m_src.m_tiled && SeparatePlanes()) {
        platform::AfxMessageBox("To be implemented ", platform::MB_OK,
                                m_doc.m_strImagePath + ": " + SeparateTilesText());
        return -1;
    }
    // Only the Image entry asks about disk space, and the user may still go on when space looks
    // low.
    if (entry == GeoTiffCropEntry::Image && !EnoughSpace()) return -1;
    const auto path = AskOutputPath();
    if (!path) return -1;
    raster::CSafeOutput out(*path);  // onto the open source too: it is replaced only when complete
    // Nothing has been written yet, so a failure here returns -1 like the earlier refusals.
    if (!out.IsOpen()) {
        platform::AfxMessageBox("Error Opening Geotiff File\n", platform::MB_OK, raster::WriteFailureDetail(*path, out.Error()));
        return -1;
    }
    // The TIFF is created at WritePath; Commit later moves it to FinalPath.
    if (!OpenOutput(out.WritePath())) return -1;
    WriteTags();

    // SetRange takes an int, so the row count is capped at INT32_MAX. The copy loops apply the
    // same cap.
    platform::IProgress& progress = *m_formats.m_pProgress;
    progress.SetCaption("Progress Monitor");
    progress.Create();
    // Created right after Create, so every later return hides and destroys the window.
    ProgressRun run(progress);
    progress.SetStatus("Saving to tif format ....");
    progress.SetRange(0, static_cast<int>(std::min<std::uint32_t>(m_src.m_rows, INT32_MAX)));
    progress.SetStep(1);
    bool copied = false;
    // The libtiff error count and errno are captured before the copy so the failure detail
    // reflects only what this copy caused.
    const unsigned errors = raster::TiffErrorCount();
    errno = 0;
    try {
        platform::WaitCursor wait;
        copied = m_src.m_tiled ? CopyTiles() : CopyStrips();
    } catch (const std::bad_alloc&) {
        copied = false;
    }
    // errno is taken before the files are closed, because closing can overwrite it.
    int error = copied ? 0 : errno;
    // Of a source cut short, the first row it lost, not the strip the copy stopped at.
    const std::string cut = m_readFailed ? raster::CutShortText(in, raster::TiffLayout::Read(in)) : std::string();
    // The source is closed before the output, and both are closed whatever the outcome.
    m_src.Close();
    const bool closed = m_dst.Close();
    // The close's errno replaces the copy's only when the copy itself succeeded, so the first
    // failure is the one reported.
    if (!closed && copied) error = errno;
    run.End();
    if (!copied || !closed) {
        // The old text for both; the detail says which file failed: the source for a
        // strip or tile it cannot give, else the crop.
        const std::string& source = m_doc.m_strImagePath;
        const std::string why = !cut.empty()    ? cut
                                : m_readFailed ? raster::ReadFailureReason(source, error, errors)
                                               : std::string();
        const std::string detail = m_readFailed ? raster::ReadFailureDetail(source, why)
                                                : raster::WriteFailureDetail(*path, error, errors);
        platform::AfxMessageBox("Unable to Write to Disk", platform::MB_OK, detail);
        return 1;
    }
    // m_writtenPath was cleared in CropGeoTiff, so it is set only when the finished file reaches
    // its final path.
    if (!out.Commit())
        platform::AfxMessageBox("Error in creating outputfile : 1014", platform::MB_OK | platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(*path, out.Error()));
    else
        m_formats.m_writtenPath = out.FinalPath();
    return 1;
}

// Why a tiled source with one plane a band is not cropped.
std::string GeoTiffCrop::SeparateTilesText() const {
    // Builds the refusal detail for tiled, separate-plane sources from the layout's band count and
    // tile size.
    const raster::TiffLayout l = raster::TiffLayout::Read(m_src.m_tif.get());
    return "it stores its " + std::to_string(l.bands) + " bands apart, each in tiles of " + std::to_string(l.tileWidth) +
           " x " + std::to_string(l.tileLength) +
           " pixels; a crop copies tiles only of a file that keeps the samples of a pixel together, and strips of "
           "either kind";
}

// The entry changes only the wording of the GTIFNew failure message. On that failure the TIFF
// handle is released so nothing stays open.
bool GeoTiffCrop::OpenSource(GeoTiffCropEntry entry) {
    const std::string& path = m_doc.m_strImagePath;
    const unsigned errors = raster::TiffErrorCount();
    m_src.m_tif = raster::OpenTiff(path, "r");
    if (!m_src.m_tif) {
        const std::string problem = raster::FileProblem(path);
        platform::AfxMessageBox("Error Opening Geotiff File: reading\n", platform::MB_OK,
                                problem.empty() ? raster::TiffFailureDetail(path, errors, "it is not a TIFF file")
                                                : path + ": " + problem);
        return false;
    }
    m_src.m_gtif = raster::NewGtifOrNoKeys(m_src.m_tif.get(), m_src.m_keysDropped);
    if (!m_src.m_gtif) {
        platform::AfxMessageBox(entry == GeoTiffCropEntry::Image
                                    ? "failed in GTIFNew : reading\n"
                                    : "failed in GTIFNew : Unable to get Georeferecing information\n");
        m_src.m_tif.reset();
        return false;
    }
    m_src.m_path = path;
    // The result comes from reading tags and keys; no message is shown here when that fails.
    return m_src.ReadTagsAndKeys(m_src.m_tif.get(), m_src.m_gtif.get());
}

// 64-bit: large scenes overflow 32 bits long before the disk is full.
std::uint64_t GeoTiffCrop::OutputBytes() const {
    // Counts every sample of a pixel in each row and rounds the row up to whole bytes. Example:
    // 1000 columns of 3 x 8 bits over 500 rows is 3000 bytes x 500 = 1,500,000.
    const std::uint64_t rowBits = std::uint64_t{m_src.m_bitsPerSample} * m_src.m_samplesPerPixel * m_box.width();
    return (rowBits + 7) / 8 * m_box.height();
}

bool GeoTiffCrop::EnoughSpace() const {
    // Only an explicit No stops the crop; any other answer to the low-space box continues.
    if (m_formats.m_utilities.HasEnoughDiskSpace(m_doc.m_strImagePath, OutputBytes())) return true;
    return platform::AfxMessageBox("Disk space Appears to be low. \n Do you want to continue ?", platform::MB_YESNO) !=
           platform::IDNO;
}

std::optional<std::string> GeoTiffCrop::AskOutputPath() const {
    platform::FileDialogRequest request;
    request.title = "Save Cropped File";
    request.filter = "(*.tif)|*.tif|(*.*)|*.*|";
    request.initialName = m_doc.m_strImagePath;
    auto path = platform::GetSaveFileName(request);
    // A cancelled dialog gives nullopt. A name without an extension gets ".tif"; a name with any
    // other extension is kept as typed.
    if (path && m_formats.m_utilities.GetExtension(*path).empty()) *path += ".tif";
    return path;
}

bool GeoTiffCrop::OpenOutput(const std::string& path) {
    const unsigned errors = raster::TiffErrorCount();
    // The write mode depends on the expected output size, so large crops open differently from
    // small ones.
    m_dst.m_tif = raster::OpenTiff(path, raster::TiffWriteMode(OutputBytes()));
    if (!m_dst.m_tif) {
        platform::AfxMessageBox("Error Opening Geotiff File\n", platform::MB_OK,
                                raster::TiffFailureDetail(path, errors, "the TIFF file cannot be created"));
        return false;
    }
    m_dst.m_gtif = raster::NewGtif(m_dst.m_tif.get());
    if (!m_dst.m_gtif) {
        platform::AfxMessageBox("failed in GTIFNew\n");
        m_dst.m_tif.reset();
        return false;
    }
    m_dst.m_path = path;
    m_dst.m_writing = true;
    return true;
}

// The source's tags, colour map and GeoKeys, at the crop's size and uncompressed.
void GeoTiffCrop::WriteTags() {
    // Starts from the source's tags, then overrides size, compression and strip rows for the crop.
    m_dst.ReadTagsAndKeys(m_src.m_tif.get(), m_src.m_gtif.get());
    m_dst.m_cols = m_box.width();
    m_dst.m_rows = m_box.height();
    m_dst.m_compression = COMPRESSION_NONE;
    m_dst.m_rowsPerStrip = 0;
    // Tie points and pixel scale are taken out and cleared before WriteTagsAndKeys runs.
    // WriteGeoreference then writes them shifted to the crop.
    std::vector<double> ties = std::move(m_dst.m_tiePoints), scale = std::move(m_dst.m_pixelScale);
    m_dst.m_tiePoints.clear();
    m_dst.m_pixelScale.clear();
    m_dst.WriteTagsAndKeys(m_dst.m_tif.get(), m_dst.m_gtif.get());
    // GeoKeys are copied directly from the source's GTIF after the generic write.
    m_dst.CopyEveryKey(m_src.m_gtif.get(), m_dst.m_gtif.get());
    raster::CopyNoData(m_src.m_tif.get(), m_dst.m_tif.get());
    WriteGeoreference(std::move(ties), scale);
}

// One tie point with a pixel scale moves to the model point of the crop's corner;
// several tie points (no scale) keep their model points and shift their raster points.
void GeoTiffCrop::WriteGeoreference(std::vector<double> ties, const std::vector<double>& scale) {
    TIFF* tif = m_dst.m_tif.get();
    bool ok = true;
    if (ties.size() >= 6) {
        // Case of one tie point with a scale: model X moves right and model Y moves down. Example:
        // X 500000, Y 4000000, scale 30, left 100, top 200 give X 503000 and Y 3994000.
        if (ties.size() < 12 && scale.size() >= 2) {
            ties[3] += m_box.left * scale[0];
            ties[4] -= m_box.top * scale[1];
        } else {
            // Case of several tie points: each raster point shifts by the crop corner. Example:
            // raster (1000, 500) with left 100 and top 200 becomes (900, 300).
            for (std::size_t i = 0; i + 6 <= ties.size(); i += 6) {
                ties[i] -= m_box.left;
                ties[i + 1] -= m_box.top;
            }
        }
        ok = TIFFSetField(tif, TIFFTAG_GEOTIEPOINTS, static_cast<int>(ties.size()), ties.data()) != 0;
    }
    // The pixel scale is written unchanged; either failed TIFFSetField makes ok false.
    if (!scale.empty())
        ok = TIFFSetField(tif, TIFFTAG_GEOPIXELSCALE, static_cast<int>(scale.size()), scale.data()) != 0 && ok;
    if (ok) return;
    // On failure the document's display georeference falls back to origin 0 and pixel size 1.
    platform::AfxMessageBox("Unable to set Georef info");
    m_doc.m_display.originX = m_doc.m_display.originY = 0.0;
    m_doc.m_display.pixelSizeX = m_doc.m_display.pixelSizeY = 1.0;
}

// Rows below the rectangle are not read. Contiguous: one step per source row;
// separate planes: one step per band.
bool GeoTiffCrop::CopyStrips() {
    // Works for contiguous and separate planes alike, copying whole output rows one scanline at a
    // time.
    TIFF* src = m_src.m_tif.get();
    TIFF* dst = m_dst.m_tif.get();
    std::vector<std::uint8_t> in(static_cast<std::size_t>(TIFFScanlineSize64(src)));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(TIFFScanlineSize64(dst)));
    // A zero scanline size on either side counts as a failed copy.
    if (in.empty() || out.empty()) return false;
    platform::IProgress& progress = *m_formats.m_pProgress;
    const int planes = SeparatePlanes() ? m_src.m_samplesPerPixel : 1;
    // Bit offset and length of the rectangle within a row. Example: 4-bit pixels with left 3 and
    // width 10 give first 12 and bits 40.
    const std::uint64_t first = m_box.left * m_bitsPerPixel, bits = m_box.width() * m_bitsPerPixel;
    if (planes == 1) progress.SetPos(static_cast<int>(m_box.top));
    // A compressed strip decodes only from its start: the rows of the top strip that lie
    // above the rectangle are read and dropped.
    std::uint32_t firstRead = m_box.top;
    // Example: 16 rows per strip and top 37 give firstRead 32, so rows 32 to 36 are decoded and
    // dropped. Uncompressed strips start reading at the rectangle's top.
    if (m_src.m_compression != COMPRESSION_NONE) {
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(src, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The defaulted tag can be 0 or larger than the image; clamping to rows treats such a file
        // as one strip and avoids a modulo by zero.
        rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, m_src.m_rows);
        firstRead -= m_box.top % rowsPerStrip;
    }
    raster::CTiffStriles striles(src);
    for (int s = 0; s < planes; ++s) {
        const auto plane = static_cast<std::uint16_t>(s);
        for (std::uint32_t r = firstRead; r < m_box.top; ++r)
            if (!striles.ReadScanline(in.data(), r, plane)) return SourceFailed();
        for (std::uint32_t r = m_box.top; r < m_box.bottom; ++r) {
            if (!striles.ReadScanline(in.data(), r, plane)) return SourceFailed();
            CopyBits(in.data(), first, out.data(), 0, bits);
            // A write failure returns plain false, so Run reports the output file rather than the
            // source.
            if (TIFFWriteScanline(dst, out.data(), r - m_box.top, plane) < 0) return false;
            if (planes == 1) progress.StepIt();
        }
        if (planes > 1) progress.StepIt();
    }
    // Completes the bar, since rows below the rectangle are never visited.
    if (planes == 1) progress.SetPos(static_cast<int>(std::min<std::uint32_t>(m_src.m_rows, INT32_MAX)));
    return true;
}

// The output has the source's tile size. Each row of output tiles is assembled from the
// source tiles it overlaps, so any rectangle is copied pixel for pixel; a source tile is
// read at most twice (once when the rectangle's top is tile-aligned).
bool GeoTiffCrop::CopyTiles() {
    TIFF* src = m_src.m_tif.get();
    // Zero tile dimensions would make the divisions below fail.
    if (m_src.m_tileWidth == 0 || m_src.m_tileLength == 0) return false;
    std::vector<std::uint8_t> srcTile(static_cast<std::size_t>(TIFFTileSize64(src)));
    m_striles = std::make_unique<raster::CTiffStriles>(src);
    const std::uint64_t outTileBytes = static_cast<std::uint64_t>(TIFFTileSize64(m_dst.m_tif.get()));
    // Output tiles across the crop, rounded up. Example: width 300 with 256-pixel tiles gives 2.
    const std::uint64_t across = (m_box.width() + m_src.m_tileWidth - 1) / m_src.m_tileWidth;
    // Holds one whole row of output tiles; it is filled by CopyTileRow and written at the end of
    // each call.
    std::vector<std::uint8_t> outTiles(static_cast<std::size_t>(across * outTileBytes));
    if (srcTile.empty() || outTiles.empty()) return false;
    // Only plane 0 is copied; Run refuses tiled sources with separate planes.
    for (std::uint32_t y = 0; y < m_box.height(); y += m_src.m_tileLength)
        if (!CopyTileRow(y, 0, srcTile, outTiles)) return false;
    return true;
}

// Fills one row of output tiles, starting at crop row outY, from every source tile it overlaps,
// then writes them all.
bool GeoTiffCrop::CopyTileRow(std::uint32_t outY, std::uint16_t plane, std::vector<std::uint8_t>& srcTile,
                              std::vector<std::uint8_t>& outTiles) {
    const std::uint32_t tw = m_src.m_tileWidth, tl = m_src.m_tileLength;
    // Output tile size recovered from the buffer size divided by the number of tiles across.
    const std::uint64_t outTileBytes = outTiles.size() / ((m_box.width() + tw - 1) / tw);
    // Source rows of this output tile row, clipped at the box bottom. Example: top 100, tile
    // length 256, height 600, outY 512 give y0 612 and y1 700.
    const std::uint32_t y0 = m_box.top + outY, y1 = m_box.top + std::min(outY + tl, m_box.height());
    // Zeroing gives edge tiles zero padding past the rectangle, since the bit-by-bit copy never
    // touches bits it does not set.
    std::fill(outTiles.begin(), outTiles.end(), 0);
    // Starts at the source tile row containing y0. Example: y0 100 and y1 356 with length 256
    // visit rows 0 and 256, so an unaligned top reads each source tile twice across calls.
    for (std::uint32_t ty = y0 / tl * tl; ty < y1; ty += tl) {
        for (std::uint32_t tx = m_box.left / tw * tw; tx < m_box.right; tx += tw) {
            if (!m_striles->ReadTile(srcTile.data(), tx, ty, plane)) return SourceFailed();
            // Columns of this source tile that lie inside the box.
            const std::uint32_t xs = std::max(tx, m_box.left), xe = std::min(tx + tw, m_box.right);
            for (std::uint32_t y = std::max(ty, y0); y < std::min(ty + tl, y1); ++y) {
                for (std::uint32_t x = xs; x < xe;) {
                    const std::uint32_t ox = x - m_box.left, col = ox % tw;
                    // A run stops at an output tile edge, because the box's left need not be
                    // tile-aligned. Example: width 256, left 100, source tile at 256: x 256 to 355
                    // fills output tile 0 columns 156 to 255, and x 356 onward fills tile 1.
                    const std::uint32_t n = std::min(xe - x, tw - col);
                    std::uint8_t* tile = outTiles.data() + (ox / tw) * outTileBytes;
                    // Both offsets are row-major within a tile: the source row is y - ty and the
                    // output row is y - y0.
                    CopyBits(srcTile.data(), (std::uint64_t{y - ty} * tw + (x - tx)) * m_bitsPerPixel, tile,
                             (std::uint64_t{y - y0} * tw + col) * m_bitsPerPixel, n * m_bitsPerPixel);
                    x += n;
                }
            }
        }
    }
    // Output tile i sits at column i x tw and row outY; outY is always a multiple of the tile
    // length.
    for (std::uint64_t i = 0; i * outTileBytes < outTiles.size(); ++i)
        if (TIFFWriteTile(m_dst.m_tif.get(), outTiles.data() + i * outTileBytes, static_cast<std::uint32_t>(i * tw),
                          outY, 0, plane) < 0)
            return false;
    return true;
}

}  // namespace

// Clearing first means m_writtenPath is empty after any refusal or failed commit.
std::int32_t CropGeoTiff(CFileFormats& formats, platform::CRect rect, GeoTiffCropEntry entry) {
    formats.m_writtenPath.clear();
    return GeoTiffCrop(formats).Run(rect, entry);
}

// Skips the extension and disk-space checks, and still crops stripped files.
std::int32_t CFileFormats::CropTiledGeoTiff(platform::CRect rect) {
    return CropGeoTiff(*this, rect, GeoTiffCropEntry::Tiled);
}
