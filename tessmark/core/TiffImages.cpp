/*
 * Reads TIFF and GeoTIFF files for Tessmark through libtiff. ReadHeader opens the file and takes
 * its layout, sizes and georeference; StoreImage then reads a sampled copy of the whole image into
 * the main view's buffers, and StoreView reads the overview's rectangle at full resolution, using
 * sizes StoreImage set. Both reads go through Walk, which takes the three shown bands of each
 * wanted row as floats and widens per-band minimum and maximum, and ScaleToBytes, which maps those
 * floats to 0 to 255. Tile rows decoded during a step stay in m_stepRows until EndStep, and a
 * failed read closes the file.
 */
#include "tessmark/core/TiffImages.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/RegularFile.h"
#include "raster/core/TiffStriles.h"

#include <tiffio.h>
#include <xtiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <new>

namespace tessmark {
namespace {

// Band statistics start with 500 slots and grow in ReadHeader for files with more; maxima start
// far below and minima far above any usual sample.
constexpr std::size_t kStatBands = 500;
constexpr double kNoMaximum = -1e16;
constexpr double kNoMinimum = 1e16;

// Rows of `cols` pixels of three values each.
template <class T>
std::vector<std::vector<T>> PixelRows(int rows, int cols) {
    // Negative sizes give no rows; 2 rows of 4 pixels give 2 vectors of 12 zeros.
    return std::vector<std::vector<T>>(static_cast<std::size_t>(std::max(rows, 0)),
                                       std::vector<T>(static_cast<std::size_t>(std::max(cols, 0)) * 3, T{}));
}

template <class T>
void Free(std::vector<T>& rows) {
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<T>().swap(rows);
}

// Model X and Y of the first tie point and the pixel scale, when both tags are there.
bool ReadGeoreference(TIFF* tif, double& x, double& y, double& sizeX, double& sizeY) {
    std::uint16_t tieCount = 0, scaleCount = 0;
    double* tie = nullptr;
    double* scale = nullptr;
    // GeoTIFF tie points come as sextuples (I, J, K, X, Y, Z), so entries 3 and 4 are the model X
    // and Y of the first one.
    if (!TIFFGetField(tif, TIFFTAG_GEOTIEPOINTS, &tieCount, &tie) || !tie || tieCount < 6) return false;
    if (!TIFFGetField(tif, TIFFTAG_GEOPIXELSCALE, &scaleCount, &scale) || !scale || scaleCount < 2) return false;
    x = tie[3];
    y = tie[4];
    sizeX = scale[0];
    sizeY = scale[1];
    // A zero scale in either direction sets both sizes to 1.
    if (sizeX == 0.0 || sizeY == 0.0) sizeX = sizeY = 1.0;
    return true;
}

// Sizes above INT_MAX become 0, which ReadHeader's size check then reports.
int ToInt(std::uint32_t v) { return v > static_cast<std::uint32_t>(INT_MAX) ? 0 : static_cast<int>(v); }

// Why the walk cannot hold the layout's rows (or row of tiles and a tile) within what
// reading one file may hold, or empty when it can.
std::string WalkTooLarge(const raster::TiffLayout& l) {
    if (!l.kind) return "its samples are of no kind this program reads";
    const std::uint64_t need = l.WalkBytes();
    if (need <= raster::BlockBudget()) return {};
    // The text names the unit read at once: a whole row of tiles when tiled, else one row.
    const std::string unit = l.tiled ? "a row of its " + std::to_string(l.tileWidth) + " x " +
                                           std::to_string(l.tileLength) + " tiles"
                                     : "one of its rows";
    return "reading " + unit + " takes " + raster::OverBudgetText(need, "reading one file may hold");
}

}  // namespace

CTiffImages::CTiffImages(TessmarkState& state)
    : IImageFile(state),
      m_imageMax(kStatBands, kNoMaximum),
      m_imageMin(kStatBands, kNoMinimum),
      m_imageRange(kStatBands, 0.0),
      m_overviewMax(kStatBands, kNoMaximum),
      m_overviewMin(kStatBands, kNoMinimum),
      m_overviewRange(kStatBands, 0.0) {}

CTiffImages::~CTiffImages() {
    DeleteOverview();
    DeleteImage();
}

bool CTiffImages::ReadHeader() {
    // Held tile rows and the open file are dropped first, so a failed open leaves nothing open.
    EndStep();
    m_tif.reset();
    // The error count is taken before opening so the detail can tell of errors raised since.
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(m_file.Path(), "r");
    if (!tif) {
        const bool regular = raster::IsRegularFile(m_file.Path());
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             raster::TiffFailureDetail(m_file.Path(), errors, regular ? "not a TIFF file" : "not a regular file"));
        return false;
    }
    // Keys that cannot be read are left out, as GDAL leaves them: the image still opens.
    std::string keysDropped;
    if (!raster::NewGtifOrNoKeys(tif.get(), keysDropped)) {
        platform::MessageBox(msg::kTiffGtifNew, kAppTitle, platform::MB_OK,
                             raster::TiffFailureDetail(m_file.Path(), errors, "its GeoKeys cannot be read"));
        return false;
    }
    if (!keysDropped.empty())
        platform::MessageBox(msg::kTiffGtifNew, kAppTitle, platform::MB_OK | platform::MB_ICONEXCLAMATION,
                             m_file.Path() + ": " + keysDropped + ". The image is read without its GeoKeys.");
    m_layout = raster::TiffLayout::Read(tif.get());
    m_tiffCols = ToInt(m_layout.cols);
    m_tiffRows = ToInt(m_layout.rows);
    m_tiffBitsPerSample = m_layout.bits;
    m_tiffSamplesPerPixel = m_layout.bands;
    m_planarConfig = m_layout.planar;
    // 12 bits take 2 bytes, 32 take 4.
    m_bytesPerSample = m_layout.bits <= 8 ? 1 : m_layout.bits <= 16 ? 2 : 4;
    SetRows(m_tiffRows);
    SetCols(m_tiffCols);
    m_bands = m_layout.bands;
    m_bitsPerSample = m_layout.bits;
    // Statistics vectors only grow, to one slot per band.
    for (auto* v : {&m_imageMax, &m_overviewMax})
        if (v->size() < m_layout.bands) v->resize(m_layout.bands, kNoMaximum);
    for (auto* v : {&m_imageMin, &m_overviewMin})
        if (v->size() < m_layout.bands) v->resize(m_layout.bands, kNoMinimum);
    for (auto* v : {&m_imageRange, &m_overviewRange})
        if (v->size() < m_layout.bands) v->resize(m_layout.bands, 0.0);

    m_upperLeftX = m_upperLeftY = m_lowerRightX = m_lowerRightY = 0.0;
    // Without a georeference the corners stay 0 and the pixel size 1.
    m_pixelSizeX = m_pixelSizeY = 1.0;
    m_georeferenced = ReadGeoreference(tif.get(), m_upperLeftX, m_upperLeftY, m_pixelSizeX, m_pixelSizeY);
    if (m_georeferenced) {
        // The shared origin changes only for a georeferenced file, so it keeps that of the last
        // one read.
        m_state.tiffOriginX = m_upperLeftX;
        m_state.tiffOriginY = m_upperLeftY;
    }
    m_shown = raster::ShownSamples::Of(tif.get(), m_layout);
    // The handle is kept even when the size check below fails.
    m_tif = std::move(tif);
    m_path = m_file.Path();
    if (m_tiffRows >= 1 && m_tiffCols >= 1 && m_bands >= 1) return true;
    platform::MessageBox(msg::kTiffIrregular, kAppTitle, platform::MB_OK,
                         m_path + ": its tags give " + std::to_string(m_tiffRows) + " rows, " +
                             std::to_string(m_tiffCols) + " columns and " + std::to_string(m_bands) + " bands");
    return false;
}

void CTiffImages::FailRead(const char* message, unsigned errorsBefore) {
    // The reader's own refusal of the file's sizes, when it refused them, says why.
    const std::string refused = m_tif ? raster::WalkRefusal(m_tif.get(), m_layout) : std::string();
    platform::MessageBox(message, kAppTitle, platform::MB_OK,
                         raster::TiffFailureDetail(m_path, errorsBefore,
                                                   refused.empty() ? "a row could not be read" : refused));
    // With the file closed, StoreImage and StoreView report it through NotOpen until ReadHeader
    // runs again.
    EndStep();
    m_tif.reset();
}

std::string CTiffImages::BandsProblem() const {
    // Band numbers are 1-based: band 4 of a 3-band image is refused, and so is 0.
    for (int b : {m_redBand, m_greenBand, m_blueBand})
        if (b < 1 || b > m_bands)
            return m_path + ": band " + std::to_string(b) + " is not in this image of " + std::to_string(m_bands) +
                   " bands";
    return {};
}

void CTiffImages::NotOpen(const char* message) const {
    platform::MessageBox(message, kAppTitle, platform::MB_OK,
                         (m_path.empty() ? std::string("no file") : m_path) +
                             ": the file is no longer open (a read failed before, or it was rectified)");
}

raster::RowsResult CTiffImages::ReadValues(FloatRows& values, const Window& w, Stats stats) {
    try {
        return Walk(values, w, stats);
    } catch (const std::bad_alloc&) {
        return raster::RowsResult::ReadError;
    }
}

raster::RowsResult CTiffImages::Walk(FloatRows& values, const Window& w, Stats stats) {
    const int bands[3] = {m_redBand, m_greenBand, m_blueBand};
    const bool separate = m_layout.Separate();
    // Separate planes hold one sample per pixel, interleaved rows one per band.
    const std::size_t perPixel = separate ? 1 : m_layout.bands;
    auto need = [&](std::uint32_t r) {
        // A row is wanted when it lies on the window's step: firstRow 0, step 4 and 3 rows want
        // rows 0, 4 and 8.
        const std::int64_t d = std::int64_t(r) - w.firstRow;
        return d >= 0 && d % w.step == 0 && d / w.step < w.rows;
    };
    return raster::WithSampleType(*m_layout.kind, [&](auto tag) {
        using T = decltype(tag);
        const raster::RowVisitor visit = [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
            // Row r lands at index (r − firstRow) / step, row 8 giving 2 in that example.
            auto& out = values[static_cast<std::size_t>((std::int64_t(r) - w.firstRow) / w.step)];
            for (int j = 0; j < w.cols; ++j) {
                const std::int64_t c = w.firstCol + std::int64_t(j) * w.step;
                // Columns outside the image are skipped and keep the values already there.
                if (c < 0 || c >= m_tiffCols) continue;
                for (int k = 0; k < 3; ++k) {
                    const int b = bands[k] - 1;
                    if (separate && plane != b) continue;
                    // Interleaved, band 3 of 4 bands at column 10 is sample 10 × 4 + 2 = 42; a
                    // separate plane uses 10.
                    const std::size_t at = static_cast<std::size_t>(c) * perPixel + (separate ? 0 : b);
                    const float v = static_cast<float>(raster::LoadSample<T>(samples, at));
                    out[static_cast<std::size_t>(j) * 3 + k] = v;
                    // Statistics are kept per band, not per channel, so a band shown twice widens
                    // one slot.
                    m_shown.Widen(v, stats.min[b], stats.max[b]);
                }
            }
            return true;
        };
        // Held tile rows are used first, then a scanline reader for strips, then VisitTiffRows
        // with the row test above.
        if (raster::CTiffPlaneRows* rows = StepRows()) return ReadWindow(*rows, w, visit);
        if (!m_layout.tiled) {
            // Strips stream a scanline at a time and hold nothing: a reader of this walk.
            raster::CTiffPlaneRows rows(m_tif.get());
            if (rows.Usable()) return ReadWindow(rows, w, visit);
        }
        return raster::VisitTiffRows(m_tif.get(), m_layout, need, visit, true);
    });
}

raster::CTiffPlaneRows* CTiffImages::StepRows() {
    // Tiles decode whole: the rows of tiles decoded are kept for the step's next walks
    // when those of every plane fit the budget (the reader refuses them otherwise).
    if (!m_stepRows && m_layout.tiled) {
        auto rows = std::make_unique<raster::CTiffPlaneRows>(m_tif.get());
        if (rows->Usable()) m_stepRows = std::move(rows);
    }
    return m_stepRows.get();
}

raster::RowsResult CTiffImages::ReadWindow(raster::CTiffPlaneRows& rows, const Window& w,
                                           const raster::RowVisitor& visit) {
    std::vector<std::uint8_t> samples(rows.RowBytes());
    for (int p = 0; p < m_layout.Planes(); ++p) {
        // Of separate planes only those of the three shown bands are read; interleaved planes are
        // always read.
        const bool shown = !m_layout.Separate() || p == m_redBand - 1 || p == m_greenBand - 1 || p == m_blueBand - 1;
        for (int i = 0; shown && i < w.rows; ++i) {
            const std::int64_t r = w.firstRow + std::int64_t(i) * w.step;
            // Rows outside the image are skipped, not failed.
            if (r < 0 || r >= std::int64_t(m_layout.rows)) continue;
            if (!rows.Read(p, std::uint32_t(r), samples.data())) return raster::RowsResult::ReadError;
            if (!visit(p, std::uint32_t(r), samples.data())) return raster::RowsResult::Stopped;
        }
    }
    return raster::RowsResult::Done;
}

void CTiffImages::EndStep() { m_stepRows.reset(); }

// Signed and 32-bit float samples are scaled from their smallest value seen.
bool CTiffImages::ShownFromSmallest() const {
    return m_layout.kind && (raster::IsSignedInteger(*m_layout.kind) || *m_layout.kind == raster::SampleKind::Float32);
}

void CTiffImages::ScaleToBytes(const FloatRows& values, ByteRows& bytes, int rows, int cols, Stats stats) {
    const int bands[3] = {m_redBand, m_greenBand, m_blueBand};
    float range[3];
    double minimum[3];
    for (int k = 0; k < 3; ++k) {
        const auto b = static_cast<std::size_t>(bands[k] - 1);
        if (m_layout.bits <= 16 && !ShownFromSmallest()) {
            // Unsigned samples of up to 16 bits scale from 0; a maximum above 4096 becomes the
            // full range of the bits: 5000 in 16-bit data gives 65536, while a 12-bit maximum of
            // 3000 stays.
            if (stats.max[b] > 4096.0) stats.max[b] = std::ldexp(1.0, m_layout.bits);
            stats.min[b] = 0.0;
        }
        stats.range[b] = stats.max[b] - stats.min[b];
        range[k] = static_cast<float>(stats.range[b]);
        minimum[k] = stats.min[b];
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            for (int k = 0; k < 3; ++k) {
                const std::size_t at = static_cast<std::size_t>(j) * 3 + static_cast<std::size_t>(k);
                const float v = values[static_cast<std::size_t>(i)][at];
                // With minimum 0 and range 3000, a sample of 1500 gives 127.5, stored as 127;
                // levels above 255 store 255.
                const double level = (v - minimum[k]) * 255.0 / range[k];
                // A band without range, or a sample that is no data, shows 0.
                const bool shown = range[k] != 0.0f && m_shown.Counts(v) && level > 0.0;
                bytes[static_cast<std::size_t>(i)][at] = shown ? static_cast<std::uint8_t>(std::min(level, 255.0)) : 0;
            }
}

bool CTiffImages::StoreImage() {
    // The image starts a step: nothing held for another is read again.
    EndStep();
    if (!m_tif) {
        NotOpen(msg::kTiffOpen);
        return false;
    }
    platform::WaitCursor wait;
    if (m_tiffRows < 1 || m_tiffCols < 1) {
        platform::MessageBox(msg::kTiffIrregular, kAppTitle);
        return false;
    }
    // The reduction gives the view's size, the steps that sample the file into it, and the
    // overview's size that StoreView later reads.
    const Reduction red = ReduceByAspect(m_tiffRows, m_tiffCols, MainSize(), ChildSize());
    m_viewRows = red.viewRows;
    m_viewCols = red.viewCols;
    m_rowStep = red.rowStep;
    m_colStep = red.colStep;
    m_overviewRows = red.overviewRows;
    m_overviewCols = red.overviewCols;
    try {
        // The previous buffers go first, and all four go again if any allocation fails.
        DeleteImage();
        m_imageBytes = PixelRows<std::uint8_t>(m_viewRows, m_viewCols);
        m_imageValues = PixelRows<float>(m_viewRows, m_viewCols);
        m_imageWork = PixelRows<std::uint8_t>(m_viewRows, m_viewCols);
        m_imageMosaic = PixelRows<std::uint8_t>(m_viewRows, m_viewCols);
    } catch (const std::bad_alloc&) {
        DeleteImage();
        platform::MessageBox(msg::kTiffAlloc, kAppTitle);
        return false;
    }
    // Each refusal from here to the read is found before a row is read, and leaves the file open.
    if (!m_layout.kind || !m_layout.UnitsFit(m_tif.get())) {
        platform::MessageBox(msg::kTiffDataType, kAppTitle, platform::MB_OK,
                             m_path + ": " + raster::WalkRefusal(m_tif.get(), m_layout));
        return false;
    }
    // Sizes the file cannot back (rows or tiles larger than it holds, fewer strips or
    // byte counts than its size needs) are known before any row is read.
    std::string irregular = WalkTooLarge(m_layout);
    if (irregular.empty() && !m_layout.BackedBy(m_tif.get())) irregular = raster::WalkRefusal(m_tif.get(), m_layout);
    if (!irregular.empty()) {
        platform::MessageBox(msg::kTiffIrregular, kAppTitle, platform::MB_OK, m_path + ": " + irregular);
        return false;
    }
    if (const std::string problem = BandsProblem(); !problem.empty()) {
        platform::MessageBox(msg::kTiffMain, kAppTitle, platform::MB_OK, problem);
        return false;
    }
    // The window starts at the first row and column and samples both directions with the row step.
    const Window w{0, 0, m_rowStep, SampledCount(m_tiffRows, m_rowStep, m_viewRows),
                   SampledCount(m_tiffCols, m_colStep, m_viewCols)};
    const unsigned errors = raster::TiffErrorCount();
    if (ReadValues(m_imageValues, w, {m_imageMax, m_imageMin, m_imageRange}) != raster::RowsResult::Done) {
        FailRead(msg::kTiffMain, errors);
        return false;
    }
    // Stored sizes are those actually read, which ScaleToBytes also uses.
    m_storedRows = w.rows;
    m_storedCols = w.cols;
    ScaleToBytes(m_imageValues, m_imageBytes, w.rows, w.cols, {m_imageMax, m_imageMin, m_imageRange});
    return true;
}

bool CTiffImages::StoreView() {
    if (!m_tif) {
        NotOpen(msg::kTiffOpenView);
        return false;
    }
    PlaceOverviewWindow(true);
    try {
        DeleteOverview();
        m_overviewValues = PixelRows<float>(m_overviewRows, m_overviewCols);
        m_overviewBytes = PixelRows<std::uint8_t>(m_overviewRows, m_overviewCols);
        m_preRegOverview = PixelRows<std::uint8_t>(m_overviewRows, m_overviewCols);
        m_overviewWork = PixelRows<std::uint8_t>(m_overviewRows, m_overviewCols);
    } catch (const std::bad_alloc&) {
        DeleteOverview();
        platform::MessageBox(msg::kTiffAlloc, kAppTitle);
        return false;
    }
    const unsigned errors = raster::TiffErrorCount();
    // These checks have no message of their own: FailRead gives the reader's refusal and closes
    // the file.
    if (!m_layout.kind || !m_layout.UnitsFit(m_tif.get()) || !WalkTooLarge(m_layout).empty() ||
        !BandsProblem().empty()) {
        FailRead(msg::kTiffChild, errors);
        return false;
    }
    platform::WaitCursor wait;
    // The overview reads the rectangle's pixels one to one, from its top-left corner.
    const Window w{m_overviewRect.top, m_overviewRect.left, 1, m_overviewRows, m_overviewCols};
    if (ReadValues(m_overviewValues, w, {m_overviewMax, m_overviewMin, m_overviewRange}) != raster::RowsResult::Done) {
        FailRead(msg::kTiffChild, errors);
        return false;
    }
    ScaleToBytes(m_overviewValues, m_overviewBytes, w.rows, w.cols, {m_overviewMax, m_overviewMin, m_overviewRange});
    return true;
}

void CTiffImages::DeleteImage() {
    Free(m_imageBytes);
    Free(m_imageValues);
    Free(m_imageWork);
    Free(m_imageMosaic);
    // Freeing the image also closes m_file.
    m_file.Close();
}

void CTiffImages::DeleteOverview() {
    Free(m_overviewBytes);
    Free(m_overviewValues);
    Free(m_overviewWork);
    Free(m_preRegOverview);
}

}  // namespace tessmark
