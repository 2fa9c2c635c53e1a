#include "tools/alignor/core/RegistrationEngine.h"

#include "raster/core/GeoKeyCopy.h"
#include "raster/core/RegularFile.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffStriles.h"
#include "raster/core/TiffWriting.h"
#include "tools/alignor/core/BlockSources.h"
#include "tools/alignor/core/Resampling.h"
#include "tools/alignor/core/TextNumbers.h"

#include <geotiff.h>
#include <geovalues.h>
#include <tiffio.h>
#include <xtiffio.h>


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

// Output bytes after which the disk is asked to start writing.
constexpr std::uint64_t kFlushBytes = std::uint64_t(32) << 20;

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
        m_behind.emplace(t, kFlushBytes);
        m_rowBytes = std::uint64_t(job.grid.pixels) * std::uint64_t(bands) * std::uint64_t(bits / 8);
        return ok && m_keys;
    }
    GTIF* Keys() { return m_keys.get(); }
    bool WriteRow(const void* row, int r) {
        if (!m_writer->Write(std::uint32_t(r), static_cast<const std::uint8_t*>(row))) return false;
        m_behind->Written(m_rowBytes);
        return true;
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
    std::optional<raster::CWriteBehind> m_behind;
    std::uint64_t m_rowBytes = 0;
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

// Output rows from the window: every band of every pixel, 0 where the rule cannot
// sample or the clip leaves the pixel out. The samples a rule reads mostly lie in the
// tile the pixel before read from, which is kept at hand.
template <class T, class O>
class Resampler {
public:
    Resampler(const RegistrationJob& job, const InputImage& in, const TileWindow<T>& window)
        : m_job(job), m_in(in), m_window(window), m_layout(window.Layout()) {}

    // Output row r over columns [first, end), into the row's pixels `out`.
    void Row(int r, int first, int end, O* out) {
        m_cursor = {};  // the window may have changed since the last row
        if (m_job.method == kNearest) RowBy<kNearest>(r, first, end, out);
        else if (m_job.method == kBilinear) RowBy<kBilinear>(r, first, end, out);
        else RowBy<kCubic>(r, first, end, out);
    }

private:
    template <int kMethod>
    void RowBy(int r, int first, int end, O* out) {
        const OutputGrid& g = m_job.grid;
        const double y = g.RowY(r);
        const bool clip = !m_job.clip.empty();
        for (int c = first; c < end; ++c) {
            const double x = g.ColumnX(c);
            if (clip && !platform::pointInRing(m_job.clip, std::trunc(x), std::trunc(y))) continue;
            double u = 0.0, v = 0.0;
            m_job.inverse.Evaluate(x, y, &u, &v);
            if (!Inside(kMethod, u, v, m_in.cols, m_in.rows)) continue;
            O* px = out + std::size_t(c) * m_in.bands;
            if constexpr (kMethod == kNearest) Nearest(u, v, px);
            else if constexpr (kMethod == kBilinear) Bilinear(u, v, px);
            else Cubic(u, v, px);
        }
    }

    // The cursor's tile holds lines [line, line + reach) x columns [col, col + reach).
    bool Reach(int line, int col, int reach) {
        return m_cursor.Covers(line, col, reach) || (m_window.Find(line, col, m_cursor) && m_cursor.Covers(line, col, reach));
    }

    void Nearest(double u, double v, O* px) {
        const int col = RoundPixel(u) + m_in.prefix, line = RoundPixel(v);
        if (!Reach(line, col, 1)) return;
        const T* s = m_cursor.At(line, col, m_layout);
        const int bands = m_in.bands;  // in hand: a store to px may alias any field
        const std::size_t step = m_layout.band;
        for (int b = 0; b < bands; ++b, s += step) {
            if constexpr (std::is_same_v<T, O>) px[b] = *s;  // the same value Store gives
            else px[b] = Store<O>(double(*s));
        }
    }

    // Band 0 of one window sample of an input line and record column, found alone: a
    // rule's samples that lie in more than one tile. The engine's plan holds every
    // one a rule reads; null for one it would not.
    const T* Find(int line, int col) const {
        typename TileWindow<T>::Cursor c;
        return m_window.Find(line, col, c) ? c.At(line, col, m_layout) : nullptr;
    }
    static double Value(const T* s, std::size_t band) { return s ? double(s[band]) : 0.0; }
    // The four samples of a line from record column col on, found alone: mostly one
    // tile holds all four, and a sample found is the same however it is found.
    void FindLine(int line, int col, const T* out[4]) const {
        typename TileWindow<T>::Cursor t;
        if (m_window.Find(line, col, t) && col + 4 <= t.col1) {
            const T* s = t.At(line, col, m_layout);
            for (int i = 0; i < 4; ++i) out[i] = s + std::size_t(i) * m_layout.pixel;
            return;
        }
        for (int i = 0; i < 4; ++i) out[i] = Find(line, col + i);
    }

    // Bilinear and cubic take points at least a pixel inside the image, whose floor
    // truncation gives.
    void Bilinear(double u, double v, O* px) {
        const int cu = int(u), rv = int(v);
        const int c = cu + m_in.prefix, r = rv;
        const double a = u - double(cu), bb = v - double(rv);
        if (!Reach(r, c, 2)) {
            const T *s00 = Find(r, c), *s01 = Find(r, c + 1), *s10 = Find(r + 1, c), *s11 = Find(r + 1, c + 1);
            for (int b = 0; b < m_in.bands; ++b) {
                const std::size_t k = std::size_t(b) * m_layout.band;
                const double value = Value(s00, k) * (1 - a) * (1 - bb) + Value(s01, k) * a * (1 - bb) +
                                     Value(s10, k) * (1 - a) * bb + Value(s11, k) * a * bb;
                px[b] = Store<O>(value);
            }
            return;
        }
        const T* s = m_cursor.At(r, c, m_layout);
        // Samples of a pixel together: the bands in one go, as wide as the processor takes them.
        if (m_layout.band == 1) BilinearBands<1>(s, a, bb, px);
        else BilinearBands<0>(s, a, bb, px);
    }

    // Every band's bilinear value from the samples at s and beside it; kBand the step
    // from band to band when it is known beforehand.
    template <std::size_t kBand>
    void BilinearBands(const T* s, double a, double bb, O* px) const {
        const std::size_t step = kBand ? kBand : m_layout.band, right = m_layout.pixel, down = m_layout.line;
        const double ra = 1 - a, rb = 1 - bb;
        const int bands = m_in.bands;
        for (int b = 0; b < bands; ++b) {
            const T* p = s + std::size_t(b) * step;
            const double value = double(p[0]) * ra * rb + double(p[right]) * a * rb + double(p[down]) * ra * bb +
                                 double(p[down + right]) * a * bb;
            px[b] = Store<O>(value);
        }
    }

    void Cubic(double u, double v, O* px) {
        const int cu = int(u), rv = int(v);
        const int c = cu + m_in.prefix, r = rv;
        double wu[4], wv[4];
        CubicWeights(u - double(cu), wu);
        CubicWeights(v - double(rv), wv);
        const bool near = Reach(r - 1, c - 1, 4);
        const std::size_t right = m_layout.pixel, down = m_layout.line, step = m_layout.band;
        const T* origin = near ? m_cursor.At(r - 1, c - 1, m_layout) : nullptr;
        const T* apart[4][4] = {};
        for (int j = 0; j < 4 && !near; ++j) FindLine(r - 1 + j, c - 1, apart[j]);
        const int bands = m_in.bands;
        for (int b = 0; b < bands; ++b) {
            double value = 0.0;
            if (near) {
                const T* s = origin + std::size_t(b) * step;
                for (int j = 0; j < 4; ++j, s += down) {
                    const double line = wu[0] * double(s[0]) + wu[1] * double(s[right]) + wu[2] * double(s[2 * right]) +
                                        wu[3] * double(s[3 * right]);
                    value += wv[j] * line;
                }
            } else {
                const std::size_t k = std::size_t(b) * step;
                for (int j = 0; j < 4; ++j) {
                    const double line = wu[0] * Value(apart[j][0], k) + wu[1] * Value(apart[j][1], k) +
                                        wu[2] * Value(apart[j][2], k) + wu[3] * Value(apart[j][3], k);
                    value += wv[j] * line;
                }
            }
            px[b] = Store<O>(value);
        }
    }

    const RegistrationJob& m_job;
    const InputImage& m_in;
    const TileWindow<T>& m_window;
    const TileLayout& m_layout;
    typename TileWindow<T>::Cursor m_cursor;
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
    static constexpr std::size_t kRunChunks = 8;

public:
    Engine(const RegistrationJob& job, platform::IProgress& progress) : m_job(job), m_progress(progress) {}

    EngineResult Run() {
        OpenedSource<T> opened = OpenSource<T>(m_job);
        if (!opened.source) return Failed(opened.message, opened.detail);
        m_in = opened.image;
        m_sourceBytes = opened.source->BufferBytes();
        const TileGrid grid = Tiles(*opened.source);
        if (FixedBytes(grid) > Limit()) return Failed(NoMemory(grid, 0, 0));
        const WindowPlan plan = PlanWindow({m_job.inverse, m_job.grid, grid, m_in.prefix, m_in.cols, m_job.method});
        const TileLayout layout = opened.source->Layout(grid.tileLines, grid.tileColumns);
        TileWindow<T> window(plan, layout, Limit() - FixedBytes(grid));
        if (auto m = Reserve(plan, window); !m.empty()) return Failed(m);
        if (m_job.keys == KeyChoice::Copied && (!raster::IsRegularFile(m_job.referencePath) || !raster::OpenTiff(m_job.referencePath, "r")))
            return Failed("Reference File " + m_job.referencePath + " Doesnt Exist", TiffOpenProblem(m_job.referencePath));
        const unsigned errors = raster::TiffErrorCount();
        raster::CSafeOutput out(m_job.outputPath);
        RegisteredTiff tiff;
        if (!out.IsOpen() || !tiff.Open(out.WritePath(), m_job, m_in.bands, int(sizeof(O) * 8), std::is_same_v<O, float>) ||
            !WriteKeys(m_job, tiff.Keys()))
            return Failed("Output File " + m_job.outputPath + " cannot be created", Why(m_job.outputPath, out, errors));
        if (auto m = WriteRows(plan, window, *opened.source, tiff); !m.empty())
            return Failed(m, m_readFailed ? Why(m_in.path, errors) : Why(m_job.outputPath, out, errors));
        if (!tiff.Close() || !out.Commit())
            return Failed("Unable to write the output file " + m_job.outputPath, Why(m_job.outputPath, out, errors));
        return {true, {}, {}};
    }

private:
    // All the registration holds: the window's tiles, its tables and the rows in hand.
    std::uint64_t Limit() const { return m_job.windowLimit ? m_job.windowLimit : raster::BlockBudget(); }

    // The file's own strips or tiles where only whole ones can be decoded, else tiles
    // shaped for the turn.
    TileGrid Tiles(const BlockSource<T>& source) const {
        if (auto file = source.FileTiles()) return *file;
        const TileShape shape = TileShapeFor(m_job.inverse, m_job.grid, m_in.rows, m_in.recordLength);
        TileGrid grid;
        grid.lines = m_in.rows, grid.recordLength = m_in.recordLength;
        grid.tileLines = shape.lines, grid.tileColumns = shape.columns;
        return grid;
    }

    // What the registration holds beside the tiles: the plan's table of last uses, the
    // window's tables of the tiles held (every row's, at the most), the block of output
    // rows with the strip the writer fills (a row or more), and what the source reads
    // at once.
    std::uint64_t FixedBytes(const TileGrid& grid) const {
        const std::uint64_t rowBytes = std::uint64_t(m_job.grid.pixels) * std::uint64_t(m_in.bands) * sizeof(O);
        return grid.Count() * (sizeof(std::uint32_t) + sizeof(void*)) + std::uint64_t(grid.Rows()) * sizeof(void*) +
               rowBytes * (kBlockRows + 1) + m_sourceBytes;
    }

    // The tiles one chunk needs, beside what is held anyway, must fit.
    std::string Reserve(const WindowPlan& plan, TileWindow<T>& window) {
        const TileGrid& grid = plan.geometry.grid;
        const auto tileBytes = Bytes(plan.chunkTiles, window.TileBytes(), 1);
        if (!tileBytes || *tileBytes > Limit() - FixedBytes(grid)) return NoMemory(grid, plan.chunkTiles, tileBytes.value_or(~0ull));
        if (window.Allocate()) {
            try {
                m_block.assign(std::size_t(m_job.grid.pixels) * m_in.bands * kBlockRows, O{});
                return {};
            } catch (const std::bad_alloc&) {
            }
        }
        return "Not enough memory for the registration";
    }

    // What the input read at once (when known) and the rest need, beside the budget.
    std::string NoMemory(const TileGrid& grid, std::uint64_t tiles, std::uint64_t tileBytes) const {
        const std::uint64_t bytes = tileBytes + std::min(FixedBytes(grid), ~std::uint64_t(0) - tileBytes);
        const std::string what = tiles ? "the input it reads at once (" + std::to_string(tiles) + " tiles of " +
                                             std::to_string(grid.tileLines) + " lines and " +
                                             std::to_string(grid.tileColumns) + " samples), its tables"
                                       : "the tables of the input's tiles";
        return "Not enough memory for the registration: " + what + " and the output rows in hand need " +
               std::to_string((bytes >> 20) + ((bytes & 0xFFFFF) != 0)) + " MB, more than the " +
               (m_job.windowLimit ? std::to_string(m_job.windowLimit >> 20) + " MB" : raster::BlockBudgetText()) +
               " that one registration may hold";
    }

    std::string WriteRows(const WindowPlan& plan, TileWindow<T>& window, BlockSource<T>& source, RegisteredTiff& tiff) {
        Resampler<T, O> resampler(m_job, m_in, window);
        const std::size_t rowSamples = std::size_t(m_job.grid.pixels) * m_in.bands;
        m_progress.SetRange(0, m_job.grid.lines);
        for (int block = 0; block < plan.geometry.Blocks(); ++block) {
            const int top = block * kBlockRows, rows = std::min(kBlockRows, m_job.grid.lines - top);
            const std::vector<ChunkTiles> chunks = plan.geometry.BlockTiles(block);
            std::fill(m_block.begin(), m_block.end(), O{});
            bool whole = false;
            if (!window.Load(block, chunks, source, &whole)) return ReadFailed(window);
            // Runs of neighbouring chunks when the block holds all it needs, else one
            // chunk at a time, each held while it is resampled. The block's rows take
            // turns over a run, so that the input a run reads is still at hand in the
            // processor's cache for the next row.
            for (std::size_t k = 0; k < chunks.size();) {
                std::size_t end = k + 1;
                while (whole && end < chunks.size() && end - k < kRunChunks && chunks[end].first == chunks[end - 1].end) ++end;
                if (!whole && !window.Hold(chunks[k].tiles, source)) return ReadFailed(window);
                for (int r = 0; r < rows; ++r)
                    resampler.Row(top + r, chunks[k].first, chunks[end - 1].end, m_block.data() + r * rowSamples);
                k = end;
            }
            for (int r = 0; r < rows; ++r) {
                if (!tiff.WriteRow(m_block.data() + r * rowSamples, top + r))
                    return "Unable to write the output file " + m_job.outputPath;
                m_progress.SetPos(top + r);
            }
        }
        return {};
    }

    std::string ReadFailed(const TileWindow<T>& window) {
        if (window.OutOfMemory()) return "Not enough memory for the registration";
        m_readFailed = true;
        return "Unable to read the input file " + m_in.path;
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
    std::uint64_t m_sourceBytes = 0;  // what the source holds while it reads
    std::vector<O> m_block;  // kBlockRows output rows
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
