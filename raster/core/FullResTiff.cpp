// The GeoTIFF readers of a full-resolution window: whole scanlines of the window's
// rows from a file in strips, or only the tiles that touch the window. Both store the
// values of the displayed bands in the raw rows and gather the band ranges.
#include "FullResReaders.h"
#include "FullResReadersImpl.h"

#include "platform/core/Progress.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStriles.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace fullres {

namespace {

const char* const kOpenFailure = "failure in makegeo\n";
const char* const kNotImplemented = "NotImplemented";

struct TiffFreer {
    void operator()(void* p) const { _TIFFfree(p); }
};
using TiffBuffer = std::unique_ptr<std::uint8_t, TiffFreer>;

TiffBuffer AllocTiff(tmsize_t size) {
    return TiffBuffer(size > 0 ? static_cast<std::uint8_t*>(_TIFFmalloc(size)) : nullptr);
}

// Layout of the samples, from the file itself.
struct Layout {
    int width = 0, length = 0;
    int samples = 0;      // samples per pixel
    int bytes = 0;        // bytes of one sample: 1, 2 or 4
    int planar = PLANARCONFIG_CONTIG;
    raster::SampleKind kind = raster::SampleKind::UInt8;
};

// The file's layout, or false when its samples are of no kind the overview reads.
bool ReadLayout(const raster::TiffLayout& t, Layout& l) {
    if (!t.kind) return false;
    l.kind = *t.kind;
    l.bytes = raster::BytesOf(*t.kind);
    l.width = static_cast<int>(t.cols);
    l.length = static_cast<int>(t.rows);
    l.samples = t.bands;
    l.planar = t.planar;
    return l.width > 0 && l.length > 0;
}

// One sample, taken by the file's sample format as the overview takes it, so that
// signed elevations and their no-data read the same in both.
double Sample(const std::uint8_t* data, std::int64_t index, raster::SampleKind kind) {
    return raster::WithSampleType(kind, [&](auto t) {
        return static_cast<double>(raster::LoadSample<decltype(t)>(data, static_cast<std::size_t>(index)));
    });
}

// Channel k of output pixel (j, i): the raw row takes the value as a float, the exact
// row (when there is one) as it is.
void Put(const Target& dst, int j, int i, int k, double v) {
    dst.rawRows[j][3 * i + k] = static_cast<float>(v);
    if (dst.exactRows) dst.exactRows[j][3 * i + k] = raster::ExactWord(v);
}

// The three displayed bands of the pixel whose first sample is at `at`. The ranges
// take the samples as they are, as the overview's do, not as a float rounds them.
void PutPixel(const std::uint8_t* data, std::int64_t at, const Layout& l, const Source& src, const Target& dst, int j,
              int i) {
    const double red = Sample(data, at + src.redBand, l.kind);
    const double green = Sample(data, at + src.greenBand, l.kind);
    const double blue = Sample(data, at + src.blueBand, l.kind);
    Put(dst, j, i, 0, red);
    Put(dst, j, i, 1, green);
    Put(dst, j, i, 2, blue);
    dst.ranges.UpdateRgbBandRange(red, green, blue, src.redBand, src.greenBand, src.blueBand);
}

// The path and why the file's layout is not read, for a refusal's detail.
std::string Why(const Source& src, TIFF* tif, const raster::TiffLayout& tags) {
    const std::string why = raster::WalkRefusal(tif, tags);
    return src.path + ": " + (why.empty() ? "its samples are not laid out as full-resolution windows read them" : why);
}

// Opens the file and checks that the window and the displayed bands fit it.
raster::TiffPtr OpenChecked(const Source& src, Target& dst, Layout& layout, int& result) {
    result = -1;
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(src.path, "r");
    if (!tif) {
        detail::Refuse(kOpenFailure, raster::TiffOpenFailureDetail(src.path, errors));
        return nullptr;
    }
    const raster::TiffLayout tags = raster::TiffLayout::Read(tif.get());
    if (!ReadLayout(tags, layout)) {
        detail::Refuse(kNotImplemented, Why(src, tif.get(), tags));
        return nullptr;
    }
    if (!detail::TargetFits(dst, layout.width, layout.length)) return nullptr;
    if (!detail::DisplayBandsIn(src, layout.samples)) {
        detail::Refuse(kBadBandMessage);
        return nullptr;
    }
    dst.ranges.shown = raster::ShownSamples::Of(tif.get(), tags);
    dst.kind = tags.kind;
    result = 1;
    return tif;
}

void Progress(const Target& dst, int row) {
    if (dst.progress) dst.progress(dst.window.bottom, row);
}

// A strip or tile that could not be read: the file and the decoder's reason.
int Unread(const Source& src, unsigned errorsBefore) {
    return detail::Refuse(kOpenFailure, raster::ReadFailureDetail(src.path, raster::ReadFailureReason(src.path, 0, errorsBefore)));
}

int ReadContiguous(raster::CTiffStriles& striles, const Layout& l, const Source& src, Target& dst, std::uint8_t* line) {
    const int s = l.samples;
    const unsigned errors = raster::TiffErrorCount();
    for (int j = 0; j < WindowRows(dst); ++j) {
        platform::WaitCursor wait;
        const int row = dst.window.top + j;
        if (!striles.ReadScanline(line, static_cast<std::uint32_t>(row), 0)) return Unread(src, errors);
        for (int i = 0; i < WindowCols(dst); ++i)
            PutPixel(line, static_cast<std::int64_t>(dst.window.left + i) * s, l, src, dst, j, i);
        Progress(dst, row);
    }
    return 1;
}

// One plane per band; only the planes of the displayed bands are read.
int ReadSeparate(raster::CTiffStriles& striles, const Layout& l, const Source& src, Target& dst, std::uint8_t* line) {
    const int shown[3] = {src.redBand, src.greenBand, src.blueBand};
    const unsigned errors = raster::TiffErrorCount();
    for (int g = 0; g < l.samples; ++g) {
        if (g != shown[0] && g != shown[1] && g != shown[2]) continue;
        for (int j = 0; j < WindowRows(dst); ++j) {
            platform::WaitCursor wait;
            const int row = dst.window.top + j;
            if (!striles.ReadScanline(line, static_cast<std::uint32_t>(row), static_cast<std::uint16_t>(g)))
                return Unread(src, errors);
            for (int i = 0; i < WindowCols(dst); ++i) {
                const double v = Sample(line, dst.window.left + i, l.kind);
                for (int k = 0; k < 3; ++k)
                    if (shown[k] == g) Put(dst, j, i, k, v);
                dst.ranges.UpdateBandRange(v, g);
            }
            Progress(dst, row);
        }
    }
    return 1;
}

}  // namespace

int ReadGeoTiff(const Source& src, Target& dst) {
    {
        const unsigned errors = raster::TiffErrorCount();
        raster::TiffPtr probe = raster::OpenTiff(src.path, "r");
        if (!probe) return detail::Refuse(kOpenFailure, raster::TiffOpenFailureDetail(src.path, errors));
        if (TIFFIsTiled(probe.get())) {
            probe.reset();
            return ReadTiledGeoTiff(src, dst);
        }
    }
    Layout l;
    int result = -1;
    raster::TiffPtr tif = OpenChecked(src, dst, l, result);
    if (!tif) return result;

    const tmsize_t lineSize = TIFFScanlineSize(tif.get());
    const std::int64_t needed = static_cast<std::int64_t>(l.width) * l.bytes *
                                (l.planar == PLANARCONFIG_CONTIG ? l.samples : 1);
    if (lineSize < needed || !raster::BufferBackedByFile(tif.get(), std::uint64_t(lineSize)))
        return detail::Refuse(kNotImplemented, Why(src, tif.get(), raster::TiffLayout::Read(tif.get())));
    TiffBuffer line = AllocTiff(lineSize);
    if (!line) return detail::Refuse(kNotImplemented, src.path + ": the memory for a row cannot be had");

    raster::CTiffStriles striles(tif.get());
    if (l.planar == PLANARCONFIG_CONTIG) result = ReadContiguous(striles, l, src, dst, line.get());
    else if (l.planar == PLANARCONFIG_SEPARATE) result = ReadSeparate(striles, l, src, dst, line.get());
    else result = detail::Refuse(kNotImplemented, src.path + ": its planar configuration is of no known kind");
    dst.valueRows = dst.rangesGathered = result == 1;
    return result;
}

namespace {

// Copies the pixels of one tile that lies in the window.
void TakeTile(const std::uint8_t* tile, int f, int g, int tw, int tl, const Layout& l, const Source& src,
              Target& dst) {
    const platform::CRect& w = dst.window;
    for (int row = std::max(f, w.top); row < std::min(f + tl, w.bottom); ++row) {
        const int j = row - w.top;
        if (j >= dst.size) break;
        for (int col = std::max(g, w.left); col < std::min(g + tw, w.right); ++col) {
            const int i = col - w.left;
            if (i >= dst.size) break;
            PutPixel(tile, (static_cast<std::int64_t>(row - f) * tw + (col - g)) * l.samples, l, src, dst, j, i);
        }
    }
}

}  // namespace

int ReadTiledGeoTiff(const Source& src, Target& dst) {
    Layout l;
    int result = -1;
    raster::TiffPtr tif = OpenChecked(src, dst, l, result);
    if (!tif) return result;
    std::uint32_t tw = 0, tl = 0;
    TIFFGetField(tif.get(), TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif.get(), TIFFTAG_TILELENGTH, &tl);
    if (l.planar != PLANARCONFIG_CONTIG || tw == 0 || tl == 0)
        return detail::Refuse(kNotImplemented, src.path + ": its tiles hold one plane a band; full-resolution windows "
                                                          "read tiles that hold the samples of a pixel together");

    const tmsize_t tileSize = TIFFTileSize(tif.get());
    if (tileSize < static_cast<std::int64_t>(tw) * tl * l.samples * l.bytes ||
        !raster::BufferBackedByFile(tif.get(), std::uint64_t(tileSize)))
        return detail::Refuse(kNotImplemented, Why(src, tif.get(), raster::TiffLayout::Read(tif.get())));
    TiffBuffer tile = AllocTiff(tileSize);
    if (!tile) return detail::Refuse(kNotImplemented, src.path + ": the memory for a tile cannot be had");

    raster::CTiffStriles striles(tif.get());
    const unsigned errors = raster::TiffErrorCount();
    const platform::CRect& w = dst.window;
    const int lastRow = w.top + WindowRows(dst);
    const int lastCol = w.left + WindowCols(dst);
    for (std::int64_t f = (w.top / tl) * tl; f < lastRow; f += tl) {
        platform::WaitCursor wait;
        for (std::int64_t g = (w.left / tw) * tw; g < lastCol; g += tw) {
            if (!striles.ReadTile(tile.get(), static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(f), 0))
                return Unread(src, errors);
            TakeTile(tile.get(), static_cast<int>(f), static_cast<int>(g), static_cast<int>(tw),
                     static_cast<int>(tl), l, src, dst);
        }
        Progress(dst, static_cast<int>(std::min<std::int64_t>(f + tl, lastRow)) - 1);
    }
    dst.valueRows = dst.rangesGathered = true;
    return 1;
}

}  // namespace fullres
