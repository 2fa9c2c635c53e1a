// CreateBlank, Rectify and RegisterImage of the five image classes, over the one
// mapping (Resample.h) and the loops and files of RectifyFiles.h.
#include "platform/core/Messages.h"
#include "raster/core/CFormat.h"
#include "raster/core/GeoKeyCopy.h"
#include "raster/core/TiffHandles.h"
#include "tessmark/core/AsciiImages.h"
#include "tessmark/core/MrzImages.h"
#include "tessmark/core/RawImages.h"
#include "tessmark/core/RectifyFiles.h"
#include "tessmark/core/TiffImages.h"

#include <tiffio.h>

#include <cstring>

namespace tessmark {
namespace {

constexpr int kRawHeader = 5000;
constexpr std::size_t kCornerField = 300;
constexpr std::size_t kCornerFieldLength = 50;

// The 5000-byte header of a ".z9" or ".pct" output: the sizes as decimal text and, at
// 300, the map position of the first corner (fixed map units per pixel from the
// origin of the GeoTIFF read last).
std::string SizeHeader(const TessmarkState& state, int rows, int cols, const CornerPoints& corners) {
    std::string h(kRawHeader, '\0');
    const std::string r = std::to_string(rows), c = std::to_string(cols);
    std::memcpy(h.data(), r.data(), std::min<std::size_t>(r.size(), 5));
    std::memcpy(h.data() + 5, c.data(), std::min<std::size_t>(c.size(), 5));
    const double x = (corners[0].x - 1) * kMapPixelSize + state.tiffOriginX;
    const double y = (corners[0].y - 1) * kMapPixelSize + state.tiffOriginY;
    const std::string field = raster::CFormat("%f, %f ", {x, y});
    std::memcpy(h.data() + kCornerField, field.data(), std::min(field.size(), kCornerFieldLength - 1));
    return h;
}

void Cancelled(IImageFile& image) { image.m_progress.DestroyWindow(); }

// Beside a rectification's failure: the output and why, when writing it failed.
std::string WriteDetail(const std::string& path, const OutputFile& file) {
    return file.Error().empty() ? std::string() : raster::WriteFailureDetail(path, file.Error());
}

// The Save dialog of a rectification output: never the image itself nor another
// open image.
std::optional<std::string> AskRectifyOutput(IImageFile& image, const char* filter, const char* ext, bool titleOnly) {
    return AskOutputPath(
        image.State(), filter,
        [ext, titleOnly](const std::string& p) { return titleOnly ? TitleWithExtension(p, ext) : WithExtension(p, ext); },
        {}, {image.m_file.Path()});
}

// A fixed output name that would replace one of `inputs`: refused, nothing written.
bool RefusedOver(IImageFile& image, const std::string& path, std::vector<std::string> inputs) {
    inputs.push_back(image.m_file.Path());
    if (!raster::RefuseOutputOverInput(path, inputs)) return false;
    Cancelled(image);
    return true;
}

// Writes the pending header and the inverse mapping of a band-interleaved-by-line
// source into m_outputPath, band-interleaved by line as well.
bool RectifyBil(IImageFile& image, const BilLayout& src, const std::string& header, int rows, int cols,
                const char* failure) {
    TessmarkState& state = image.State();
    const SourceMapping map(Polynomial::Inverse(state), int(src.rows), int(src.cols));
    const BilLayout out{kRawHeader, rows, cols, src.bands, src.sampleBytes, false};
    // Read where it lies, the source's blocks may always be read again: never refused.
    const BlockSource source = BilBlocks(image.m_file, src);
    const WalkPlan plan = PlanWalk(map, RectifyGrid(image.m_outputOrigin, rows, cols), source, out.LineBytes());
    const RectifyJob job{map, source, plan, LineLayout::ByLine(cols), rows, cols, image.m_outputOrigin, out.LineBytes()};
    OutputFile file(image.m_outputPath);
    bool ok = file.IsOpen() && file.WriteAt(0, header.data(), header.size());
    if (!file.IsOpen()) {
        platform::MessageBox(msg::kCreateBlankError, kAppTitle, platform::MB_OK,
                             raster::WriteFailureDetail(image.m_outputPath, file.Error()));
        Cancelled(image);
        return false;
    }
    ok = ok && RunInverseMapping(image, job, [&](int i, const std::uint8_t* bytes) {
             return file.WriteAt(out.headerSize + std::uint64_t(i) * out.LineBytes(), bytes, out.LineBytes());
         });
    ok = ok && file.Commit();
    if (!ok) platform::MessageBox(failure, kAppTitle, platform::MB_OK, WriteDetail(image.m_outputPath, file));
    Cancelled(image);
    return ok;
}

// The existing ".pct" file the forward mapping writes into, or nothing after a
// message (none without `failure`).
std::optional<BilLayout> PctLayoutOf(const std::string& path, const char* failure) {
    RawFile file;
    char size[10] = {};
    if (file.Open(path)) file.ReadAt(0, size, sizeof size);
    const BilLayout l{kRawHeader, ParseSizeField(size, 5), ParseSizeField(size + 5, 5), 3, 1, false};
    if (!file.IsOpen() || l.rows < 1 || l.cols < 1 || file.Size() < l.FileBytes()) {
        if (!failure) return std::nullopt;
        // The text names neither the file nor the reason: the detail does.
        const std::string reason = !file.IsOpen()                ? file.Error()
                                   : l.rows < 1 || l.cols < 1 ? "its header holds no line and column count"
                                                                : "it is shorter than its header's lines and columns";
        platform::MessageBox(failure, kAppTitle, platform::MB_OK, path + ": " + reason);
        return std::nullopt;
    }
    return l;
}

bool ForwardInto(IImageFile& image, const std::string& path, const std::string& header, const BilLayout& layout,
                 platform::CPoint shift, int divisor, const char* failure) {
    const Polynomial forward = Polynomial::Forward(image.State());
    const CachePlan plan = PlanOutputCache(forward, image.GetRows(), image.GetCols(), shift, layout);
    if (!plan.Fits()) {
        platform::MessageBox(failure, kAppTitle, platform::MB_OK, image.m_file.Path() + ": " + plan.Problem());
        Cancelled(image);
        return false;
    }
    OutputFile file(path, header.empty() ? path : std::string());
    bool ok = file.IsOpen();
    if (ok && !header.empty()) {
        // A new file: header and a blank raster.
        const std::uint8_t zero = 0;
        ok = file.WriteAt(0, header.data(), header.size()) && file.WriteAt(layout.FileBytes() - 1, &zero, 1);
    }
    ok = ok && RunForwardMapping(image, forward, shift, file, layout, divisor, plan.Budget());
    ok = ok && file.Commit();
    if (!ok) platform::MessageBox(failure, kAppTitle, platform::MB_OK, WriteDetail(path, file));
    Cancelled(image);
    return ok;
}

}  // namespace

bool IImageFile::MappingFits(const PositionGrid& grid, bool registering) {
    RegisterSource s;
    // A class that is not read through the inverse mapping holds no source lines.
    if (!RegistrationSource(s)) return true;
    const SourceMapping map(Polynomial::Inverse(m_state), GetRows(), GetCols());
    const WalkPlan plan = PlanSourceWalk(s, map, grid, std::size_t(grid.cols) * s.source.PixelBytes());
    if (plan.Fits()) return true;
    platform::MessageBox(registering ? s.failure : s.rectifyFailure, kAppTitle, platform::MB_OK,
                         m_file.Path() + ": " + plan.Problem());
    return false;
}

// ---- ".mrz" ------------------------------------------------------------------------

MapGrid CMrzImages::Grid() const { return {true, m_upperLeftX, m_upperLeftY, m_pixelSizeX, m_pixelSizeY, {}}; }

bool CMrzImages::CreateBlank(int rows, int cols, const CornerPoints& corners) {
    m_outputOrigin = corners[4];
    const auto path = AskRectifyOutput(*this, msg::kMrzFilter, ".mrz", false);
    if (!path) {
        Cancelled(*this);
        return false;
    }
    m_outputPath = *path;
    CMrzHeaderRecord h = m_header;
    h.m_rows = rows;
    h.m_cols = cols;
    // The corners on the master's map grid (a master without one counts in pixels).
    const MapGrid g = m_masterGrid.known ? m_masterGrid : MapGrid{};
    h.m_mapCoords[0] = g.upperLeftX + corners[4].x * g.pixelSizeX;
    h.m_mapCoords[1] = g.upperLeftY - corners[4].y * g.pixelSizeY;
    h.m_mapCoords[2] = g.upperLeftX + corners[5].x * g.pixelSizeX;
    h.m_mapCoords[3] = g.upperLeftY - corners[5].y * g.pixelSizeY;
    h.m_pixelSizeX = g.pixelSizeX;
    h.m_pixelSizeY = g.pixelSizeY;
    MrzHeaderBytes bytes{};
    FormatMrzHeaderRecord(h, bytes);
    m_pendingHeader.assign(bytes.data(), bytes.size());
    return Rectify(rows, cols);
}

bool CMrzImages::Rectify(int rows, int cols) {
    if (m_outputPath.empty() || m_pendingHeader.empty()) return false;
    return RectifyBil(*this, Layout(), std::exchange(m_pendingHeader, {}), rows, cols, msg::kRectifying);
}

bool CMrzImages::RegistrationSource(RegisterSource& s) {
    s = {BilBlocks(m_file, Layout()), true, msg::kTransform, {}, msg::kRectifying};
    return true;
}

bool CMrzImages::RegisterImage(int rows, int cols, int x0, int y0) {
    RegisterSource s;
    RegistrationSource(s);
    return RegisterInto(*this, s, rows, cols, x0, y0);
}

// ---- ".z9" -------------------------------------------------------------------------

bool CZ9Images::CreateBlank(int rows, int cols, const CornerPoints& corners) {
    m_outputOrigin = corners[4];
    const auto path = AskRectifyOutput(*this, msg::kZ9Filter, ".z9", true);
    if (!path) {
        Cancelled(*this);
        return false;
    }
    m_outputPath = *path;
    m_pendingHeader = SizeHeader(m_state, rows, cols, corners);
    return Rectify(rows, cols);
}

bool CZ9Images::Rectify(int rows, int cols) {
    if (m_outputPath.empty() || m_pendingHeader.empty()) return false;
    return RectifyBil(*this, Layout(), std::exchange(m_pendingHeader, {}), rows, cols, msg::kRectifying);
}

bool CZ9Images::RegisterImage(int rows, int cols, int x0, int y0) {
    platform::MessageBox(m_state.correctedPath, kAppTitle);
    RegisterSource s;
    RegistrationSource(s);
    return RegisterInto(*this, s, rows, cols, x0, y0);
}

bool CZ9Images::RegistrationSource(RegisterSource& s) {
    s = {BilBlocks(m_file, Layout()), false, msg::kTransformError, {}, msg::kRectifying};
    return true;
}

// ---- ".pct" ------------------------------------------------------------------------

bool CPctImages::CreateBlank(int rows, int cols, const CornerPoints& corners) {
    m_outputPath = WorkingFile(m_state, msg::kPctRectifyName);
    if (RefusedOver(*this, m_outputPath, OpenInputs(m_state))) return false;
    m_pendingHeader = SizeHeader(m_state, rows, cols, corners);
    return Rectify(rows, cols);
}

bool CPctImages::Rectify(int rows, int cols) {
    if (m_outputPath.empty() || m_pendingHeader.empty()) return false;
    const BilLayout out{kRawHeader, rows, cols, 3, 1, false};
    return ForwardInto(*this, m_outputPath, std::exchange(m_pendingHeader, {}), out, m_outputCorner, 70,
                       msg::kTransform);
}

// The forward mapping holds output lines: those one line of the image reaches.
bool CPctImages::MappingFits(const PositionGrid& grid, bool registering) {
    std::optional<BilLayout> out = BilLayout{kRawHeader, grid.rows, grid.cols, 3, 1, false};
    platform::CPoint shift{grid.x0, grid.y0};
    if (registering) {
        // Into "file.pct" as it is; one that cannot be used is told by RegisterImage.
        out = PctLayoutOf(WorkingFile(m_state, msg::kPctRegisterName), nullptr);
        shift = {0, 0};
    }
    if (!out) return true;
    const CachePlan plan = PlanOutputCache(Polynomial::Forward(m_state), GetRows(), GetCols(), shift, *out);
    if (plan.Fits()) return true;
    platform::MessageBox(registering ? msg::kPctRegister : msg::kTransform, kAppTitle, platform::MB_OK,
                         m_file.Path() + ": " + plan.Problem());
    return false;
}

bool CPctImages::RegisterImage(int, int, int, int) {
    m_outputPath = WorkingFile(m_state, msg::kPctRegisterName);
    // Burning into the file that is registered would lose it.
    if (RefusedOver(*this, m_outputPath, {})) return false;
    const auto layout = PctLayoutOf(m_outputPath, msg::kPctRegister);
    if (!layout) {
        Cancelled(*this);
        return false;
    }
    return ForwardInto(*this, m_outputPath, {}, *layout, {0, 0}, 100, msg::kPctRegister);
}

// ---- ".grd" ------------------------------------------------------------------------

bool CASCIIImages::CreateBlank(int, int, const CornerPoints&) {
    m_progress.DestroyWindow();
    return true;
}

// ---- GeoTIFF -----------------------------------------------------------------------

MapGrid CTiffImages::Grid() const {
    if (!m_georeferenced) return {};
    return {true, m_upperLeftX, m_upperLeftY, m_pixelSizeX, m_pixelSizeY, m_file.Path()};
}

bool CTiffImages::CreateBlank(int rows, int cols, const CornerPoints& corners) {
    m_outputOrigin = corners[4];
    const auto path = AskRectifyOutput(*this, msg::kTifFilter, ".tif", false);
    if (!path) {
        Cancelled(*this);
        return false;
    }
    m_outputPath = *path;
    return Rectify(rows, cols);
}

}  // namespace tessmark
