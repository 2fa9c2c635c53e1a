// The GeoTIFF class's rectification and registration: the source read through libtiff
// in blocks, the samples of a pixel together (rows of uncompressed strips in parts at
// their place, tiles whole, compressed strips in whole lines); the output a new GeoTIFF
// written line by line.
#include "platform/core/Messages.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"
#include "raster/core/TiffWriting.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tessmark {
namespace {

// Strips of at most this many rows are decoded whole, one at a time.
constexpr std::uint32_t kWholeStripRows = 64;
// The output is handed to the disk every this many bytes.
constexpr std::size_t kFlushBytes = std::size_t(32) << 20;

void SetGeoreference(TIFF* out, const MapGrid& g, platform::CPoint origin) {
    double tie[6] = {0, 0, 0, g.upperLeftX + origin.x * g.pixelSizeX, g.upperLeftY - origin.y * g.pixelSizeY, 0};
    double scale[3] = {g.pixelSizeX, g.pixelSizeY, 0};
    TIFFSetField(out, TIFFTAG_GEOTIEPOINTS, 6, tie);
    TIFFSetField(out, TIFFTAG_GEOPIXELSCALE, 3, scale);
}

// The master's GeoKeys, when the master is a GeoTIFF that has them.
void CopyMasterKeys(const std::string& masterPath, GTIF* out) {
    if (masterPath.empty()) return;
    raster::TiffPtr master = raster::OpenTiff(masterPath, "r");
    if (!master) return;
    raster::GtifPtr keys = raster::NewGtif(master.get());
    if (keys) raster::CopyGeoKeys(keys.get(), out);
}

}  // namespace

// A source line may be held whole (a block of whole lines, a row of tiles as wide as
// the image); what a turn holds besides is weighed by the walk's plan.
CTiffImages::SourceRefusal CTiffImages::RectifyRefusal() const {
    if (!m_layout.kind || !m_layout.UnitsFit(m_tif.get()))
        return {msg::kTiffDataType, raster::WalkRefusal(m_tif.get(), m_layout)};
    const std::uint64_t line = std::uint64_t(m_layout.cols) * m_layout.bands * raster::BytesOf(*m_layout.kind);
    if (line > raster::BlockBudget())
        return {msg::kTiffDataType,
                "one of its lines takes " + raster::OverBudgetText(line, "reading one file may hold")};
    if (ReadsRowsInPlace() && !m_layout.Separate()) return {};
    if (!m_layout.BackedBy(m_tif.get())) return {msg::kTiffRectifyError, raster::WalkRefusal(m_tif.get(), m_layout)};
    // Rows of tiles of every band are held whenever tiles are read as rows.
    if (ReadsRowsOfTiles())
        if (std::string why = raster::KeptBlocksProblem(m_tif.get(), m_layout); !why.empty())
            return {msg::kTiffRectifyError, why};
    return {};
}

bool CTiffImages::SourceReadable() {
    if (!m_tif) {
        NotOpen(msg::kTiffOpen);
        return false;
    }
    const SourceRefusal refusal = RectifyRefusal();
    if (refusal.why.empty()) return true;
    platform::MessageBox(refusal.message, kAppTitle, platform::MB_OK, m_path + ": " + refusal.why);
    return false;
}

bool CTiffImages::ReadsRowsInPlace() const {
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_COMPRESSION, &compression);
    return !m_layout.tiled && compression == COMPRESSION_NONE && raster::CTiffStriles(m_tif.get()).ReadsRowsInPlace();
}

bool CTiffImages::ReadsRowsOfTiles() const { return m_layout.tiled && m_layout.tileWidth >= m_layout.cols; }

namespace {

// Rows of uncompressed strips, read in parts at their place in the file: a part of
// a row for a block, or across blocks side by side.
struct RowParts {
    std::shared_ptr<raster::CTiffStriles> striles;
    raster::TiffLayout l;
    std::size_t w = 1, pixel = 1;
    std::vector<std::uint8_t> part;
    std::vector<const std::uint8_t*> planes;

    // Lines [top, top + lines) of columns [left, left + cols), split among blocks that
    // start at the columns in `starts` (the first at `left`).
    bool Read(int top, int lines, int left, int cols, const std::vector<int>& starts, std::uint8_t* const* outs,
              const std::size_t* strides, std::uint8_t* const* lineRead) {
        const std::size_t blocks = starts.size();
        const auto widthOf = [&](std::size_t i) { return (i + 1 < blocks ? starts[i + 1] : left + cols) - starts[i]; };
        bool all = true;
        for (int j = 0; j < lines; ++j) {
            const std::uint32_t row = std::uint32_t(top + j);
            bool read = true;
            if (!l.Separate()) {
                // One block: straight into its line.
                std::uint8_t* into = outs[0] + std::size_t(j) * strides[0];
                if (blocks > 1) part.resize(std::size_t(cols) * pixel), into = part.data();
                read = striles->ReadRowPart(into, row, 0, std::size_t(left) * pixel, std::size_t(cols) * pixel);
                for (std::size_t i = 0; read && blocks > 1 && i < blocks; ++i)
                    std::memcpy(outs[i] + std::size_t(j) * strides[i], part.data() + std::size_t(starts[i] - left) * pixel,
                                std::size_t(widthOf(i)) * pixel);
            } else {
                // Every plane's part, then the samples of each pixel together.
                const std::size_t planeBytes = std::size_t(cols) * w;
                part.resize(planeBytes * std::size_t(l.Planes()));
                for (int p = 0; p < l.Planes() && read; ++p)
                    read = striles->ReadRowPart(part.data() + std::size_t(p) * planeBytes, row, std::uint16_t(p),
                                                std::size_t(left) * w, planeBytes);
                for (std::size_t i = 0; read && i < blocks; ++i) {
                    planes.resize(std::size_t(l.Planes()));
                    for (int p = 0; p < l.Planes(); ++p)
                        planes[std::size_t(p)] = part.data() + std::size_t(p) * planeBytes + std::size_t(starts[i] - left) * w;
                    PutBands(planes.data(), l.Planes(), widthOf(i), l.bands, int(w), outs[i] + std::size_t(j) * strides[i]);
                }
            }
            for (std::size_t i = 0; i < blocks; ++i) lineRead[i][j] = read;
            all = all && read;
        }
        return all;
    }
};

void RowPartReaders(TIFF* tif, const raster::TiffLayout& l, BlockSource& s) {
    auto parts = std::make_shared<RowParts>();
    parts->striles = std::make_shared<raster::CTiffStriles>(tif);
    parts->l = l;
    parts->w = raster::BytesOf(*l.kind);
    parts->pixel = parts->w * l.bands;
    s.read = [parts, starts = std::vector<int>(1)](const SourceRect& r, std::uint8_t* out, std::size_t stride,
                                                   std::uint8_t* lineRead) mutable {
        starts[0] = r.left;
        return parts->Read(r.top, r.lines, r.left, r.cols, starts, &out, &stride, &lineRead);
    };
    s.readAcross = [parts, starts = std::vector<int>()](const std::vector<SourceRect>& rects, std::uint8_t* const* outs,
                                                       const std::size_t* strides, std::uint8_t* const* lineRead) mutable {
        starts.clear();
        for (const SourceRect& r : rects) starts.push_back(r.left);
        const SourceRect& first = rects.front();
        const int cols = rects.back().left + rects.back().cols - first.left;
        return parts->Read(first.top, first.lines, first.left, cols, starts, outs, strides, lineRead);
    };
}

// Tiles decoded one at a time into blocks of whole tiles.
BlockSource::Reader TileReader(TIFF* tif, const raster::TiffLayout& l) {
    auto striles = std::make_shared<raster::CTiffStriles>(tif);
    const std::size_t w = raster::BytesOf(*l.kind), pixel = w * l.bands;
    const std::size_t tileRow = std::size_t(l.tileWidth) * (l.Separate() ? w : pixel);
    return [striles, l, w, pixel, tileRow, tile = std::vector<std::uint8_t>()](const SourceRect& r, std::uint8_t* out,
                                                                              std::size_t stride, std::uint8_t* lineRead) mutable {
        tile.resize(tileRow * l.tileLength);
        std::fill_n(lineRead, r.lines, std::uint8_t{1});
        bool all = true;
        for (int y = r.top; y < r.top + r.lines; y += int(l.tileLength))
            for (int x = r.left; x < r.left + r.cols; x += int(l.tileWidth)) {
                const int height = std::min(int(l.tileLength), r.top + r.lines - y);
                const int width = std::min(int(l.tileWidth), r.left + r.cols - x);
                for (int p = 0; p < l.Planes(); ++p) {
                    if (!striles->ReadTile(tile.data(), std::uint32_t(x), std::uint32_t(y), std::uint16_t(p))) {
                        std::fill_n(lineRead + (y - r.top), height, std::uint8_t{0});
                        all = false;
                        continue;
                    }
                    for (int j = 0; j < height; ++j) {
                        std::uint8_t* into = out + std::size_t(y - r.top + j) * stride + std::size_t(x - r.left) * pixel;
                        const std::uint8_t* from = tile.data() + std::size_t(j) * tileRow;
                        if (l.Separate()) PutBand(from, width, l.bands, p, int(w), into);
                        else std::memcpy(into, from, std::size_t(width) * pixel);
                    }
                }
            }
        return all;
    };
}

// Whole lines through the suite's row reader (compressed strips, decoded from the top
// and kept only when asked out of order; rows of tiles as wide as the image), made
// at the first read.
BlockSource::Reader LineReader(TIFF* tif, const std::string& path, const raster::TiffLayout& l,
                               const raster::KeptBytes& account) {
    auto rows = std::make_shared<std::unique_ptr<raster::CTiffPlaneRows>>();
    const std::size_t w = raster::BytesOf(*l.kind);
    return [tif, path, account, rows, l, w, plane = std::vector<std::uint8_t>()](
               const SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) mutable {
        if (!*rows) {
            *rows = std::make_unique<raster::CTiffPlaneRows>(tif, path, raster::ReadOrder::Forward);
            (*rows)->ShareKept(account);
        }
        raster::CTiffPlaneRows& reader = **rows;
        std::fill_n(lineRead, r.lines, std::uint8_t{1});
        bool all = reader.Usable();
        // A few planes at a time, line by line: a line of each, then the samples of
        // each pixel of the few together.
        constexpr int kFew = 4;
        const std::size_t rowBytes = reader.RowBytes();
        plane.resize(rowBytes * std::size_t(std::min(l.Planes(), kFew)));
        const std::uint8_t* planes[kFew];
        for (int g = 0; g < l.Planes(); g += kFew) {
            const int few = std::min(kFew, l.Planes() - g);
            for (int k = 0; k < few; ++k) planes[k] = plane.data() + std::size_t(k) * rowBytes;
            for (int j = 0; j < r.lines; ++j) {
                std::uint8_t* line = out + std::size_t(j) * stride;
                bool read = lineRead[j];
                for (int k = 0; k < few && read; ++k)
                    read = reader.Read(g + k, std::uint32_t(r.top + j), l.Separate() ? plane.data() + std::size_t(k) * rowBytes : line);
                if (read && l.Separate()) PutBands(planes, few, r.cols, l.bands, int(w), line + std::size_t(g) * w);
                lineRead[j] = read;
                all = all && read;
            }
        }
        return all;
    };
}

// Compressed strips of a few rows, a block a whole number of them, each decoded whole
// through a handle of its own (libtiff then decodes at its fastest). A strip that
// cannot be decoded whole is read again a row at a time through `rows` and tells only
// what that tells, so that its rows before the damage are still served, as every
// reader serves them.
BlockSource::Reader StripReader(TIFF* tif, const std::string& path, const raster::TiffLayout& l,
                                BlockSource::Reader rows) {
    struct Strips {
        raster::TiffPtr own;
        std::unique_ptr<raster::CTiffStriles> striles;
        std::vector<std::uint8_t> strip;
        bool opened = false;
    };
    auto strips = std::make_shared<Strips>();
    std::uint32_t perStrip = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = std::clamp<std::uint32_t>(perStrip, 1, std::max<std::uint32_t>(l.rows, 1));
    const std::uint32_t stripsPerPlane = (l.rows + perStrip - 1) / perStrip;
    const std::size_t w = raster::BytesOf(*l.kind), planeRow = l.SamplesPerRow() * w, pixel = w * l.bands;
    const tdir_t directory = TIFFCurrentDirectory(tif);
    return [strips, path, directory, rows, l, perStrip, stripsPerPlane, w, planeRow, pixel](
               const SourceRect& r, std::uint8_t* out, std::size_t stride, std::uint8_t* lineRead) {
        Strips& s = *strips;
        if (!s.opened) {
            s.opened = true;
            s.own = raster::OpenTiff(path, "r");
            if (s.own && (directory == 0 || TIFFSetDirectory(s.own.get(), directory)))
                s.striles = std::make_unique<raster::CTiffStriles>(s.own.get());
        }
        std::fill_n(lineRead, r.lines, std::uint8_t{1});
        bool all = true;
        for (std::uint32_t first = std::uint32_t(r.top); first < std::uint32_t(r.top + r.lines); first += perStrip) {
            const std::uint32_t count = std::min(perStrip, l.rows - first);
            s.strip.resize(std::size_t(perStrip) * planeRow);
            bool whole = s.striles != nullptr;
            for (int p = 0; p < l.Planes() && whole; ++p) {
                const raster::CTiffMessageMark mark;
                const std::int64_t bytes = std::int64_t(count * planeRow);
                const std::uint32_t strile = std::uint32_t(p) * stripsPerPlane + first / perStrip;
                whole = s.striles->ReadEncoded(strile, s.strip.data(), bytes) == bytes;
                if (!whole) {
                    mark.TakeBack();
                    break;
                }
                for (std::uint32_t j = 0; j < count; ++j) {
                    std::uint8_t* line = out + std::size_t(first - std::uint32_t(r.top) + j) * stride;
                    const std::uint8_t* from = s.strip.data() + std::size_t(j) * planeRow;
                    if (l.Separate()) PutBand(from, r.cols, l.bands, p, int(w), line);
                    else std::memcpy(line, from, std::size_t(r.cols) * pixel);
                }
            }
            if (whole) continue;
            const int at = int(first) - r.top;
            all = rows({int(first), 0, int(count), r.cols}, out + std::size_t(at) * stride, stride, lineRead + at) && all;
        }
        return all;
    };
}

}  // namespace

BlockSource CTiffImages::Blocks() {
    BlockSource s;
    s.lines = m_tiffRows;
    s.cols = m_tiffCols;
    s.bands = m_layout.bands;
    s.sampleBytes = raster::BytesOf(*m_layout.kind);
    s.account = std::make_shared<std::uint64_t>(0);
    const std::size_t w = std::size_t(s.sampleBytes);
    if (ReadsRowsInPlace()) {
        // Read where they lie, blocks may be read again at no more cost.
        s.rereadable = true;
        s.InPlaceBlocks(m_layout.Separate() ? w : s.PixelBytes());
        RowPartReaders(m_tif.get(), m_layout, s);
        return s;
    }
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_COMPRESSION, &compression);
    s.rereadable = compression == COMPRESSION_NONE;
    if (m_layout.tiled && !ReadsRowsOfTiles()) {
        // Whole tiles, a few together where they are small.
        const int across = int(std::max<std::uint32_t>(1, (256 + m_layout.tileWidth - 1) / m_layout.tileWidth));
        const int down = int(std::max<std::uint32_t>(1, (64 + m_layout.tileLength - 1) / m_layout.tileLength));
        s.blockCols = int(std::min<std::uint64_t>(std::uint64_t(m_layout.tileWidth) * across, std::uint64_t(s.cols)));
        s.blockLines = int(std::min<std::uint64_t>(std::uint64_t(m_layout.tileLength) * down, std::uint64_t(s.lines)));
        // Blocks start at a tile's edge: whole tiles, unless one block holds the image.
        if (s.blockCols < s.cols) s.blockCols -= s.blockCols % int(m_layout.tileWidth);
        if (s.blockLines < s.lines) s.blockLines -= s.blockLines % int(m_layout.tileLength);
        s.read = TileReader(m_tif.get(), m_layout);
        return s;
    }
    // Whole lines, a block of up to 256 KB of them.
    s.blockCols = s.cols;
    const std::size_t lineBytes = std::max<std::size_t>(s.PixelBytes() * std::size_t(s.cols), 1);
    const std::size_t mostLines = std::size_t(std::min(64, std::max(s.lines, 1)));
    s.blockLines = int(std::clamp<std::size_t>((256u << 10) / lineBytes, 1, mostLines));
    s.read = LineReader(m_tif.get(), m_path, m_layout, s.account);
    std::uint32_t perStrip = 1;
    TIFFGetFieldDefaulted(m_tif.get(), TIFFTAG_ROWSPERSTRIP, &perStrip);
    perStrip = std::clamp<std::uint32_t>(perStrip, 1, m_layout.rows);
    if (!m_layout.tiled && perStrip <= kWholeStripRows) {
        // Strips of a few rows, decoded whole one at a time, in blocks of whole strips.
        s.blockLines = int(perStrip) * std::max(1, s.blockLines / int(perStrip));
        s.keptAlways = std::uint64_t(perStrip) * m_layout.SamplesPerRow() * w;
        s.read = StripReader(m_tif.get(), m_path, m_layout, s.read);
        return s;
    }
    // Taller strips decode from the top a row at a time and are not kept, but a strip
    // of every band is when a turn reads them upwards; tiles as wide as the image are
    // held a row of tiles of every band.
    const std::uint64_t kept = raster::KeptBlocksBytes(m_tif.get(), m_layout);
    (m_layout.tiled ? s.keptAlways : s.keptOutOfOrder) = kept;
    return s;
}

bool CTiffImages::Rectify(int rows, int cols) {
    if (m_outputPath.empty()) return false;
    if (!SourceReadable()) {
        m_progress.DestroyWindow();
        return false;
    }
    const SourceMapping map(Polynomial::Inverse(m_state), m_tiffRows, m_tiffCols);
    RegisterSource source;
    RegistrationSource(source);
    const int width = raster::BytesOf(*m_layout.kind);
    const std::size_t lineBytes = std::size_t(cols) * m_layout.bands * width;
    const WalkPlan plan = PlanSourceWalk(source, map, RectifyGrid(m_outputOrigin, rows, cols), lineBytes);
    if (!plan.Fits()) {
        platform::MessageBox(msg::kTiffRectifyError, kAppTitle, platform::MB_OK, m_path + ": " + plan.Problem());
        m_progress.DestroyWindow();
        return false;
    }
    raster::CSafeOutput safe(m_outputPath);
    const unsigned openErrors = raster::TiffErrorCount();
    const std::uint64_t bytes = raster::ImageBytes(std::uint32_t(cols), std::uint32_t(rows), m_layout.bands, m_layout.bits);
    raster::TiffPtr out = safe.IsOpen() ? raster::OpenTiff(safe.WritePath(), raster::TiffWriteMode(bytes)) : nullptr;
    if (!out) {
        const std::string why = safe.IsOpen() ? "the file cannot be written" : safe.Error();
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             raster::TiffFailureDetail(m_outputPath, openErrors, why.empty() ? "the folder cannot be written" : why));
        m_progress.DestroyWindow();
        return false;
    }
    m_progress.m_percent = 0;
    raster::GtifPtr keys = raster::NewGtif(out.get());
    if (!keys) {
        platform::MessageBox(msg::kTiffGtifNew, kAppTitle);
        m_progress.DestroyWindow();
        return false;
    }
    TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, std::uint32_t(cols));
    TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, std::uint32_t(rows));
    TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, m_layout.bits);
    TIFFSetField(out.get(), TIFFTAG_SAMPLESPERPIXEL, m_layout.bands);
    TIFFSetField(out.get(), TIFFTAG_SAMPLEFORMAT, m_layout.format);
    TIFFSetField(out.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    // The bands after the first are plain extra samples of a grey image.
    raster::SetExtraSamples(out.get(), PHOTOMETRIC_MINISBLACK, m_layout.bands);
    TIFFSetField(out.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    raster::SetBoundedRowsPerStrip(out.get());
    if (m_masterGrid.known) {
        SetGeoreference(out.get(), m_masterGrid, m_outputOrigin);
        CopyMasterKeys(m_masterGrid.geoTiffPath, keys.get());
    }
    const RectifyJob job{map, source.source, plan, LineLayout::ByPixel(m_layout.bands), rows, cols, m_outputOrigin,
                         lineBytes};
    const unsigned errors = raster::TiffErrorCount();
    raster::CTiffRowWriter writer(out.get(), std::size_t(m_layout.bands) * width);
    bool written = true;
    raster::CWriteBehind behind(out.get(), kFlushBytes);
    errno = 0;
    bool ok = RunInverseMapping(*this, job, [&](int i, const std::uint8_t* bytes) {
        if (!(written = writer.Write(std::uint32_t(i), bytes))) return false;
        behind.Written(lineBytes);
        return true;
    });
    int error = errno;  // the reason of a failed write, before the flush sets its own
    // The loop ends at the first line that fails: a source line it could not read, or
    // an output line it could not write.
    const bool readFailed = !ok && written;
    ok = raster::FlushGeoTiff(out.get(), keys.get()) && ok;
    if (error == 0) error = errno;
    keys.reset();
    out.reset();
    ok = ok && raster::TiffErrorCount() == errors && safe.Commit();
    if (!ok) {
        // Beside the old text: the source and why it could not be read, or the output
        // and why (the system's reason, libtiff's, or the move into place).
        const std::string why =
            !safe.Error().empty() ? safe.Error() : raster::WriteFailureReason(m_outputPath, error, errors);
        const std::string detail = readFailed ? raster::TiffFailureDetail(m_path, errors, "a line of it could not be read")
                                              : raster::WriteFailureDetail(m_outputPath, why);
        platform::MessageBox(msg::kTiffRectifyError, kAppTitle, platform::MB_OK, detail);
    }
    m_progress.DestroyWindow();
    return ok;
}

bool CTiffImages::RegisterImage(int rows, int cols, int x0, int y0) {
    if (!SourceReadable()) {
        m_progress.DestroyWindow();
        return false;
    }
    RegisterSource s;
    RegistrationSource(s);
    return RegisterInto(*this, s, rows, cols, x0, y0);
}

bool CTiffImages::RegistrationSource(RegisterSource& s) {
    // The reads of a rectification are a step of their own.
    EndStep();
    if (!m_tif || !RectifyRefusal().why.empty()) return false;
    s.source = Blocks();
    s.askBands = true;
    s.failure = msg::kTiffRectifyError;
    s.rectifyFailure = msg::kTiffRectifyError;
    s.readFailure = [this, errors = raster::TiffErrorCount()] {
        return raster::TiffFailureDetail(m_path, errors, "a line of it could not be read");
    };
    return true;
}

}  // namespace tessmark
