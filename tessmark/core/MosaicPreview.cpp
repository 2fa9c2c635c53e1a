#include "tessmark/core/MosaicPreview.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffStriles.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessmark {
namespace {

struct DisplayGrid {
    int rows = 0, cols = 0;
    platform::CPoint origin;
    int stepX = 1, stepY = 1;
};

DisplayGrid GridOf(const IImageFile& image, int target) {
    if (target == PREVIEW_OVERVIEW)
        return {image.m_overviewRows, image.m_overviewCols, {image.m_overviewRect.left, image.m_overviewRect.top}, 1, 1};
    return {image.GetViewRows(), image.GetViewCols(), {0, 0}, image.m_colStep, image.m_rowStep};
}

std::array<std::uint8_t, 3> ThroughLut(const TessmarkState& state, std::array<std::uint8_t, 3> rgb) {
    return {state.lutRed[rgb[0]], state.lutGreen[rgb[1]], state.lutBlue[rgb[2]]};
}

}  // namespace

std::uint8_t SampleHighByte(const std::uint8_t* sample, int bytes) {
    if (bytes == 1) return sample[0];
    if (bytes == 2) return sample[1];
    float v;
    std::memcpy(&v, sample, sizeof v);
    return static_cast<std::uint8_t>(v >= 255.0f ? 255.0f : v > 0.0f ? v : 0.0f);
}

bool PaintPreview(const IImageFile& master, int target, IImageFile& other, const PreviewPick& pick,
                  const PreviewOwn& own, ByteRows& out) {
    const TessmarkState& state = master.State();
    const DisplayGrid g = GridOf(master, target);
    out.assign(std::size_t(std::max(g.rows, 0)), std::vector<std::uint8_t>(std::size_t(std::max(g.cols, 0)) * 3));
    RegisterSource s;
    if (!other.RegistrationSource(s)) return false;
    const SourceMapping map(Polynomial::Inverse(state), other.GetRows(), other.GetCols());
    const RegisterArea area(state, other.GetRows(), other.GetCols());
    // Registration writes within the forward-mapped corners of the uncorrected image.
    const CornerRecord box = MapCorners(Polynomial::Forward(state), other.GetRows(), other.GetCols());
    const platform::CPoint lo = box.points[4], hi = box.points[5];
    if (!state.mosaicDefined) {
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.cols; ++c) {
                const std::array<std::uint8_t, 3> rgb = own(r, c);
                std::copy(rgb.begin(), rgb.end(), out[std::size_t(r)].data() + 3 * c);
            }
        return true;
    }
    // The source blocks a band of display rows reaches are held, within the budget:
    // beyond it a block is read again rather than refused, as a preview may.
    BlockSource source = s.source;
    source.rereadable = true;
    const PositionGrid grid{g.origin.x, g.origin.y, g.cols, g.rows, g.stepX, g.stepY};
    const WalkPlan plan = PlanWalk(map, grid, source, std::size_t(std::max(g.cols, 0)) * 3);
    SourceWalk walk(map, grid, source, plan);
    for (int r0 = 0; r0 < g.rows; r0 += walk.BandRows()) {
        const int n = std::min(walk.BandRows(), g.rows - r0);
        const auto inside = [&](int k, int c) {
            const int x = g.origin.x + c * g.stepX, y = g.origin.y + (r0 + k) * g.stepY;
            return x >= lo.x && x < hi.x && y >= lo.y && y < hi.y && area.Contains(x, y);
        };
        const bool read = walk.Visit(r0, n, inside, [&](int k, int c, const std::uint8_t* pixel) {
            const std::array<std::uint8_t, 3> rgb = pixel ? pick(pixel) : own(r0 + k, c);
            std::copy(rgb.begin(), rgb.end(), out[std::size_t(r0 + k)].data() + 3 * c);
        });
        if (!read) return false;
    }
    return true;
}

namespace {

// The raw classes paint: the chosen bands' samples by their high byte, then the
// state's tables when the master's look-up-table flag is set.
bool PaintRaw(const IImageFile& master, int target, IImageFile& other, std::array<int, 3> bands, bool useLut,
              ByteRows& canvas) {
    RegisterSource s;
    if (!other.RegistrationSource(s)) return false;
    for (int& b : bands) b = std::clamp(b - 1, 0, s.source.bands - 1);
    const int w = s.source.sampleBytes;
    const PreviewPick pick = [&](const std::uint8_t* pixel) {
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k) rgb[k] = SampleHighByte(pixel + bands[k] * w, w);
        return rgb;
    };
    const PreviewOwn own = [&](int r, int c) {
        return target == PREVIEW_OVERVIEW ? master.OverviewPixel(r, c) : master.ImagePixel(r, c);
    };
    if (!PaintPreview(master, target, other, pick, own, canvas)) return false;
    if (useLut)
        for (auto& row : canvas)
            for (std::size_t i = 0; i + 2 < row.size(); i += 3) {
                const auto rgb = ThroughLut(master.State(), {row[i], row[i + 1], row[i + 2]});
                std::copy(rgb.begin(), rgb.end(), row.begin() + std::ptrdiff_t(i));
            }
    return true;
}

}  // namespace

// The uncorrected image's own display bands.
bool CMrzImages::PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas) {
    return PaintRaw(*this, target, other, {other.m_redBand, other.m_greenBand, other.m_blueBand}, useLut, canvas);
}

// The master's display bands, which registration fills band for band.
bool CZ9Images::PreviewMosaic(int target, IImageFile& other, bool useLut, ByteRows& canvas) {
    return PaintRaw(*this, target, other, {m_redBand, m_greenBand, m_blueBand}, useLut, canvas);
}

// Writes m_imageMosaic (target 0) or m_preRegOverview (target 1), each sample scaled
// by the uncorrected image's statistics of that target, as its own display is.
bool CTiffImages::PreviewMosaic(int target, IImageFile& other, bool, ByteRows&) {
    auto* tiff = dynamic_cast<CTiffImages*>(&other);
    RegisterSource s;
    if (!tiff || !tiff->RegistrationSource(s)) {
        const std::string why = tiff && tiff->m_tif ? tiff->RectifyRefusal().why : std::string();
        platform::MessageBox(msg::kTiffOpen, kAppTitle, platform::MB_OK,
                             other.m_file.Path() + ": " +
                                 (why.empty() ? "the uncorrected image cannot be read for the preview" : why));
        return false;
    }
    const bool overview = target == PREVIEW_OVERVIEW;
    const auto& min = overview ? tiff->m_overviewMin : tiff->m_imageMin;
    const auto& range = overview ? tiff->m_overviewRange : tiff->m_imageRange;
    // Samples that can lie below 0 are scaled from their band's smallest value in
    // every layout, as the display scales them. Unsigned ones keep their rules: 8-bit
    // samples together unscaled, samples of one plane per band scaled from 0.
    const bool fromSmallest = tiff->ShownFromSmallest(), planes = tiff->m_planarConfig == 2;
    const bool fromZero = planes && !fromSmallest;
    const bool bytes8 = s.source.sampleBytes == 1 && !planes && !fromSmallest;
    const raster::SampleKind kind = *tiff->Layout().kind;
    std::array<int, 3> bands{tiff->m_redBand - 1, tiff->m_greenBand - 1, tiff->m_blueBand - 1};
    for (int& b : bands) b = std::clamp(b, 0, s.source.bands - 1);
    const PreviewPick pick = [&](const std::uint8_t* pixel) {
        std::array<std::uint8_t, 3> rgb{};
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t b = std::size_t(bands[k]);
            const double v = raster::WithSampleType(kind, [&](auto t) {
                return double(raster::LoadSample<decltype(t)>(pixel, std::size_t(bands[k])));
            });
            const double lowest = fromZero || b >= min.size() ? 0.0 : min[b];
            const double span = b < range.size() ? range[b] : 0.0;
            double level = bytes8 ? v - lowest : span > 0 ? (v - lowest) * 255.0 / span : 0.0;
            if (!tiff->m_shown.Counts(v)) level = 0;
            if (!(level > 0)) level = 0;
            rgb[k] = static_cast<std::uint8_t>(std::min(level, 255.0));
        }
        return rgb;
    };
    const PreviewOwn own = [&](int r, int c) { return overview ? OverviewPixel(r, c) : ImagePixel(r, c); };
    ByteRows& into = overview ? m_preRegOverview : m_imageMosaic;
    ByteRows painted;
    const bool ok = PaintPreview(*this, target, other, pick, own, painted);
    if (!ok) {
        platform::MessageBox(overview ? "Over view : Error in read data" : "Viewer view : Error in read data", kAppTitle);
        return false;
    }
    // The mosaic buffers keep their size; the painted rows fill what they cover.
    for (std::size_t r = 0; r < into.size() && r < painted.size(); ++r)
        std::copy_n(painted[r].begin(), std::min(into[r].size(), painted[r].size()), into[r].begin());
    return true;
}

}  // namespace tessmark
