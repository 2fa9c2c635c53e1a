#include "tools/alignor/core/RegistrationEngine.h"

#include "raster/core/GeoKeyCopy.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffWriting.h"
#include "tools/alignor/core/BlockSources.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"

#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace alignor {

EngineKind ChooseEngine(bool hasReference, int bits) {
    if (!hasReference) return EngineKind::ToProjection;
    return bits == 32 ? EngineKind::Float : EngineKind::Reference;
}

KeyChoice ChooseKeys(EngineKind engine, const ReferenceGeo* reference, bool mapOriented) {
    switch (engine) {
    case EngineKind::ToProjection: return KeyChoice::Projection;
    case EngineKind::Float: return reference && reference->HasModelType() ? KeyChoice::Projection : KeyChoice::Pixel;
    default: return mapOriented ? KeyChoice::Copied : KeyChoice::Pixel;
    }
}

namespace {

// Tiles read ahead of their first use, when a source reads whole lines only.
constexpr std::uint64_t kKeptTilesBytes = std::uint64_t(32) << 20;

std::uint64_t DefaultWindowLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0) return 1ull << 30;
    return std::uint64_t(pages) * std::uint64_t(size) / 2;
}

std::string GridProblem(const RegistrationJob& job) {
    const OutputGrid& g = job.grid;
    const bool usable = g.pixels >= 1 && g.lines >= 1 && std::isfinite(g.px) && std::isfinite(g.py) && g.px > 0 &&
                        g.py > 0 && std::isfinite(g.ulx) && std::isfinite(g.uly);
    if (!usable) return "The output grid is empty: Pixels, Lines and both Pixel Sizes must be above 0";
    if (!job.inverse.Computed()) return "No model can be computed from the GCPs of this table";
    if (job.method < kNearest || job.method > kCubic) return "Unknown resampling method";
    if (job.engine == EngineKind::ToProjection && job.input.kind != InputKind::Product)
        return "Registration onto a map projection reads product imagery (.T-3) only.\n"
               "The TIFF input " + job.input.path + " needs a GCP table with a reference image";
    if (job.engine == EngineKind::Float && job.input.kind != InputKind::Tiff)
        return "Input File " + job.input.path + " is not a 32-bit TIFF";
    return {};
}

std::optional<std::uint64_t> Bytes(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t ab = 0, abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) return std::nullopt;
    return abc;
}

// The registered GeoTIFF: samples of a pixel together, no compression, minimum is
// black, the grid's tie point and pixel scale, and its keys.
class RegisteredTiff {
public:
    bool Open(const std::string& path, const RegistrationJob& job, int bands, int bits, bool real) {
        const std::uint64_t bytes =
            raster::ImageBytes(std::uint32_t(job.grid.pixels), std::uint32_t(job.grid.lines), bands, bits);
        m_tif = raster::OpenTiff(path, raster::TiffWriteMode(bytes));
        if (!m_tif) return false;
        TIFF* t = m_tif.get();
        bool ok = TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(job.grid.lines)) &&
                  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(job.grid.pixels)) &&
                  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(bands)) &&
                  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits)) &&
                  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
                  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        if (real) ok = ok && TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
        // Bands past the first are not colours: readers then take all of them as grey.
        if (bands > 1) raster::SetExtraSamples(t, PHOTOMETRIC_MINISBLACK, std::uint16_t(bands));
        // Strips of bounded size: libtiff writes each when it is full instead of
        // holding the whole image until the file closes.
        raster::SetBoundedRowsPerStrip(t);
        double tie[6] = {0, 0, 0, job.grid.ulx, job.grid.uly, 0};
        double scale[3] = {job.grid.px, job.grid.py, 0};
        ok = ok && TIFFSetField(t, TIFFTAG_GEOTIEPOINTS, 6, tie) && TIFFSetField(t, TIFFTAG_GEOPIXELSCALE, 3, scale);
        m_keys = raster::NewGtif(t);
        m_writer.emplace(t, std::size_t(bands) * std::size_t(bits / 8));
        return ok && m_keys;
    }
    GTIF* Keys() { return m_keys.get(); }
    bool WriteRow(const void* row, int r) {
        return m_writer->Write(std::uint32_t(r), static_cast<const std::uint8_t*>(row));
    }
    // Keys and directory written and the file closed without a library error.
    bool Close() {
        const unsigned errors = raster::TiffErrorCount();
        bool ok = raster::FlushGeoTiff(m_tif.get(), m_keys.get());
        m_keys.reset();
        m_tif.reset();
        return ok && raster::TiffErrorCount() == errors;
    }

private:
    raster::TiffPtr m_tif;
    raster::GtifPtr m_keys;
    std::optional<raster::CTiffRowWriter> m_writer;
};

bool WritePixelKeys(GTIF* keys) {
    return GTIFKeySet(keys, GTModelTypeGeoKey, TYPE_SHORT, 1, KvUserDefined) &&
           GTIFKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea) &&
           GTIFKeySet(keys, GTCitationGeoKey, TYPE_ASCII, 0, kPixelCitation);
}

template <class O>
O Store(double v) {
    if constexpr (std::is_same_v<O, float>) {
        return float(v);
    } else {
        const double top = double(std::numeric_limits<O>::max());
        if (!(v > 0.0)) return 0;
        return v >= top ? std::numeric_limits<O>::max() : O(v);
    }
}

// One output row from the window: every band of every pixel, 0 where the rule cannot
// sample or the clip leaves the pixel out.
template <class T, class O>
class RowResampler {
public:
    RowResampler(const RegistrationJob& job, const InputImage& in, const TileWindow<T>& window)
        : m_job(job), m_in(in), m_window(window) {}

    void Row(int r, O* out) const {
        const OutputGrid& g = m_job.grid;
        const double y = g.RowY(r);
        std::fill(out, out + std::size_t(g.pixels) * m_in.bands, O{});
        for (int c = 0; c < g.pixels; ++c) {
            const double x = g.ColumnX(c);
            if (!m_job.clip.empty() && !platform::pointInRing(m_job.clip, std::trunc(x), std::trunc(y))) continue;
            double u = 0.0, v = 0.0;
            m_job.inverse.Evaluate(x, y, &u, &v);
            if (!Inside(m_job.method, u, v, m_in.cols, m_in.rows)) continue;
            O* px = out + std::size_t(c) * m_in.bands;
            if (m_job.method == kNearest) Nearest(u, v, px);
            else if (m_job.method == kBilinear) Bilinear(u, v, px);
            else Cubic(u, v, px);
        }
    }

private:
    void Nearest(double u, double v, O* px) const {
        const int col = RoundPixel(u), line = RoundPixel(v);
        if (col >= m_in.cols || line >= m_in.rows) return;
        const T* s = m_window.Sample(line, col + m_in.prefix);
        if (!s) return;
        for (int b = 0; b < m_in.bands; ++b, s += kTileColumns) {
            if constexpr (std::is_same_v<T, O>) px[b] = *s;  // the same value Store gives
            else px[b] = Store<O>(double(*s));
        }
    }

    // The window sample of an input line and record column; the engine's plan holds
    // every one a rule reads.
    double At(int line, int band, int col) const {
        const T* s = m_window.Sample(line, band, col);
        return s ? double(*s) : 0.0;
    }

    void Bilinear(double u, double v, O* px) const {
        const int c = int(std::floor(u)) + m_in.prefix, r = int(std::floor(v));
        const double a = u - std::floor(u), bb = v - std::floor(v);
        for (int b = 0; b < m_in.bands; ++b) {
            const double value = At(r, b, c) * (1 - a) * (1 - bb) + At(r, b, c + 1) * a * (1 - bb) +
                                 At(r + 1, b, c) * (1 - a) * bb + At(r + 1, b, c + 1) * a * bb;
            px[b] = Store<O>(value);
        }
    }

    void Cubic(double u, double v, O* px) const {
        const int c = int(std::floor(u)) + m_in.prefix, r = int(std::floor(v));
        double wu[4], wv[4];
        CubicWeights(u - std::floor(u), wu);
        CubicWeights(v - std::floor(v), wv);
        for (int b = 0; b < m_in.bands; ++b) {
            double value = 0.0;
            for (int j = 0; j < 4; ++j) {
                const int l = r - 1 + j;
                const double line = wu[0] * At(l, b, c - 1) + wu[1] * At(l, b, c) + wu[2] * At(l, b, c + 1) +
                                    wu[3] * At(l, b, c + 2);
                value += wv[j] * line;
            }
            px[b] = Store<O>(value);
        }
    }

    const RegistrationJob& m_job;
    const InputImage& m_in;
    const TileWindow<T>& m_window;
};

EngineResult Failed(std::string message, std::string detail = {}) { return {false, std::move(message), std::move(detail)}; }

bool WriteKeys(const RegistrationJob& job, GTIF* keys) {
    switch (job.keys) {
    case KeyChoice::Projection: return WriteProjectionKeys(keys, job.projection);
    case KeyChoice::Pixel: return WritePixelKeys(keys);
    default: {
        raster::TiffPtr ref = raster::OpenTiff(job.referencePath, "r");
        raster::GtifPtr refKeys = raster::NewGtif(ref.get());
        return refKeys && raster::CopyGeoKeys(refKeys.get(), keys);
    }
    }
}

// Opens the window's source for the engine's sample type.
template <class T>
OpenedSource<T> OpenSource(const RegistrationJob& job) {
    if (job.engine == EngineKind::ToProjection) {
        if constexpr (std::is_same_v<T, std::uint8_t>) return OpenProductSource<T>(job.input);
    }
    if (job.input.kind == InputKind::Tiff) return OpenTiffSource<T>(job.input);
    if constexpr (std::is_same_v<T, float>) return {nullptr, job.input, "Input File is not a TIFF", {}};
    else return OpenProductSource<T>(job.input);
}

template <class T, class O>
class Engine {
public:
    Engine(const RegistrationJob& job, platform::IProgress& progress) : m_job(job), m_progress(progress) {}

    EngineResult Run() {
        OpenedSource<T> opened = OpenSource<T>(m_job);
        if (!opened.source) return Failed(opened.message, opened.detail);
        m_in = opened.image;
        const WindowPlan plan =
            PlanWindow({m_job.inverse, m_job.grid, {m_in.rows, m_in.recordLength}, m_in.prefix, m_in.cols, m_job.method});
        TileWindow<T> window(plan, m_in.bands, KeepBytes());
        if (auto m = Reserve(plan, window); !m.empty()) return Failed(m);
        if (m_job.keys == KeyChoice::Copied && (!raster::IsRegularFile(m_job.referencePath) || !raster::OpenTiff(m_job.referencePath, "r")))
            return Failed("Reference File " + m_job.referencePath + " Doesnt Exist", TiffOpenProblem(m_job.referencePath));
        const unsigned errors = raster::TiffErrorCount();
        raster::CSafeOutput out(m_job.outputPath);
        RegisteredTiff tiff;
        if (!out.IsOpen() || !tiff.Open(out.WritePath(), m_job, m_in.bands, int(sizeof(O) * 8), std::is_same_v<O, float>) ||
            !WriteKeys(m_job, tiff.Keys()))
            return Failed("Output File " + m_job.outputPath + " cannot be created", Why(m_job.outputPath, out, errors));
        if (auto m = WriteRows(window, *opened.source, tiff); !m.empty())
            return Failed(m, m_readFailed ? Why(m_in.path, errors) : Why(m_job.outputPath, out, errors));
        if (!tiff.Close() || !out.Commit())
            return Failed("Unable to write the output file " + m_job.outputPath, Why(m_job.outputPath, out, errors));
        return {true, {}, {}};
    }

private:
    std::uint64_t Limit() const { return m_job.windowLimit ? m_job.windowLimit : DefaultWindowLimit(); }
    // What the window may hold beyond the block in hand, to spare reading lines again.
    std::uint64_t KeepBytes() const { return std::min<std::uint64_t>(Limit(), kKeptTilesBytes); }

    // The most the window holds at once, its tables and the output row must fit.
    std::string Reserve(const WindowPlan& plan, TileWindow<T>& window) {
        const auto tileBytes = Bytes(plan.peakTiles, TileWindow<T>::TileBytes(m_in.bands), 1);
        const auto tableBytes = Bytes(plan.geometry.grid.Count(), sizeof(std::uint16_t), 1);
        const auto rowBytes = Bytes(std::uint64_t(m_job.grid.pixels), std::uint64_t(m_in.bands), sizeof(O));
        const bool fits = tileBytes && tableBytes && rowBytes && *tileBytes <= Limit() && *tableBytes <= Limit() &&
                          *rowBytes <= Limit();
        if (fits && window.Allocate()) {
            try {
                m_row.assign(std::size_t(m_job.grid.pixels) * m_in.bands, O{});
                return {};
            } catch (const std::bad_alloc&) {
            }
        }
        const std::uint64_t mb = tileBytes ? *tileBytes >> 20 : std::numeric_limits<std::uint64_t>::max() >> 20;
        return "Not enough memory for the registration: the input it reads at once (" + std::to_string(plan.peakTiles) +
               " tiles of " + std::to_string(kTileLines) + " lines) needs " + std::to_string(mb) + " MB";
    }

    std::string WriteRows(TileWindow<T>& window, BlockSource<T>& source, RegisteredTiff& tiff) {
        const RowResampler<T, O> resampler(m_job, m_in, window);
        m_progress.SetRange(0, m_job.grid.lines);
        for (int r = 0; r < m_job.grid.lines; ++r) {
            if (r % kBlockRows == 0) {
                const int block = r / kBlockRows;
                if (block > 0) window.Release(block - 1);
                if (!window.Load(block, source)) {
                    m_readFailed = true;
                    return "Unable to read the input file " + m_in.path;
                }
            }
            resampler.Row(r, m_row.data());
            if (!tiff.WriteRow(m_row.data(), r)) return "Unable to write the output file " + m_job.outputPath;
            m_progress.SetPos(r);
        }
        return {};
    }

    // The file and why: what libtiff said, or the output's own trouble, or the disk's.
    static std::string Why(const std::string& path, const raster::CSafeOutput& out, unsigned errorsBefore) {
        std::string why = out.Error();
        if (why.empty() && raster::TiffErrorCount() != errorsBefore) why = raster::LastTiffMessage();
        if (why.empty()) why = errno ? std::strerror(errno) : "the disk did not take the data";
        return path + ": " + why;
    }
    static std::string Why(const std::string& path, unsigned errorsBefore) {
        const std::string said = raster::TiffErrorCount() != errorsBefore ? raster::LastTiffMessage() : std::string();
        return path + ": " + (said.empty() ? "it ends before the lines its header describes, or a read failed" : said);
    }

    const RegistrationJob& m_job;
    platform::IProgress& m_progress;
    InputImage m_in;
    std::vector<O> m_row;
    bool m_readFailed = false;
};

}  // namespace

EngineResult Register(const RegistrationJob& job, platform::IProgress& progress) {
    if (auto m = GridProblem(job); !m.empty()) return Failed(m);
    switch (job.engine) {
    case EngineKind::ToProjection: return Engine<std::uint8_t, std::uint8_t>(job, progress).Run();
    case EngineKind::Float: return Engine<float, float>(job, progress).Run();
    default:
        if (job.input.bits == 16) return Engine<std::uint16_t, std::uint16_t>(job, progress).Run();
        return Engine<std::uint8_t, std::uint8_t>(job, progress).Run();
    }
}

}  // namespace alignor
