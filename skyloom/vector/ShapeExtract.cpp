// Polygon image extraction: a copy of the layer's source GeoTIFF in which every pixel
// outside the layer's polygons is 0. The region lies on the source's own pixel grid
// (its tie point and pixel scale), so the cut does not depend on any drawing; rows
// are streamed one scanline at a time and zeroed span by span; the output goes
// through a temporary file beside the destination, so the source survives every
// failure, also when it is the destination.
#include "Shape.h"

#include "ClipRegion.h"
#include "ShpHandle.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kWriteFailed = "Unable to Write to Disk";

// The pixel grid of the source: its first tie point and pixel scale.
std::optional<clip::GridMapping> GridOf(const CTiffStructure& tiff) {
    if (tiff.m_tiePoints.size() < 6 || tiff.m_pixelScale.size() < 2) return std::nullopt;
    clip::GridMapping m{tiff.m_tiePoints[0], tiff.m_tiePoints[1], tiff.m_tiePoints[3], tiff.m_tiePoints[4],
                        tiff.m_pixelScale[0], tiff.m_pixelScale[1]};
    if (!m.Usable()) return std::nullopt;
    return m;
}

// Zeroes the pixels of a row outside the spans.
void ZeroOutside(std::uint8_t* row, int cols, std::size_t pixelBytes, const std::vector<clip::Span>& spans) {
    int from = 0;
    for (const clip::Span& s : spans) {
        if (s.first > from) std::memset(row + from * pixelBytes, 0, (s.first - from) * pixelBytes);
        from = s.second;
    }
    if (cols > from) std::memset(row + from * pixelBytes, 0, (cols - from) * pixelBytes);
}

// Sources the cut can copy sample for sample: stripped, whole 8, 16 or 32-bit samples.
bool Copyable(const CTiffStructure& src) {
    const raster::TiffLayout layout = raster::TiffLayout::Read(src.m_tif.get());
    return layout.kind.has_value() && layout.UnitsFit(src.m_tif.get());
}

}  // namespace

void CShape::ExtractImage() {
    if (ShapeType() != shp::kPolygon) {
        platform::AfxMessageBox("Operation is applicable only for polygons");
        return;
    }
    // A hidden layer extracts nothing: say so before a file name is asked for.
    if (m_bVisible == 0) {
        platform::AfxMessageBox("The layer is hidden: show it (Visible) to extract the image under it.");
        return;
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save Extracted Image";
    request.initialName = "output.tif";
    request.filter = "(*.tif)|*.tif|";
    const auto output = platform::GetSaveFileName(request);
    if (!output) return;
    if (!BuildClipRegion()) {
        platform::AfxMessageBox("Unable to clip");
        return;
    }
    WriteClippedImage(m_strImagePath, *output);
}

bool CShape::BuildClipRegion() {
    m_pClipRegion = std::make_unique<clip::ClipRegion>();
    if (!m_pShp) {
        platform::AfxMessageBox("Unable to Initialize Clip Bounds");
        return false;
    }
    for (int i = 0; i < m_pShp->m_nRecords; ++i) {
        const std::unique_ptr<shp::ShapeRecord> record = m_pShp->ReadObject(i);
        if (!record) {
            platform::AfxMessageBox("Unable to Initialize Clip Bounds");
            return false;
        }
        if (!MakeRecordRegion(*m_pClipRegion, *record)) {
            platform::AfxMessageBox("Unable to Initialize clip region");
            return false;
        }
    }
    if (m_pClipRegion->Empty()) {
        platform::AfxMessageBox("Unable to Initialize Clip Bounds: Mem Overflow");
        return false;
    }
    return true;
}

bool CShape::MakeRecordRegion(clip::ClipRegion& region, const shp::ShapeRecord& record) {
    return record.Parts() > 0 && region.AddRecord(record);
}

bool CShape::IsInsideClip(int column, int row) { return m_pClipRegion && m_pClipRegion->Contains(column, row); }

bool CShape::WriteClippedImage(const std::string& source, const std::string& output) {
    if (m_bVisible == 0 || m_szPath.empty() || m_szOpenMode.empty() || !m_pShp || ShapeType() != shp::kPolygon ||
        !m_pClipRegion)
        return false;
    CTiffStructure src;
    if (!src.OpenForRead(source)) return false;
    if (src.m_tiled || !Copyable(src)) {
        platform::AfxMessageBox("Unsupported in this version");
        return false;
    }
    const auto grid = GridOf(src);
    if (!grid || !m_pClipRegion->SetGrid(*grid, static_cast<int>(src.m_cols), static_cast<int>(src.m_rows))) {
        platform::AfxMessageBox("Unable to Initialize Clip Bounds");
        return false;
    }
    if (!MeetsGrid(*grid, static_cast<int>(src.m_cols), static_cast<int>(src.m_rows))) {
        platform::AfxMessageBox("The layer lies outside the image: there is nothing to extract.", platform::MB_OK,
                                m_strPath + " does not meet " + source);
        return false;
    }
    raster::CSafeOutput out(output);
    if (!out.IsOpen()) {
        platform::AfxMessageBox(kWriteFailed);
        return false;
    }
    CTiffStructure dst;
    if (!dst.OpenForWrite(out.WritePath(), src)) return false;
    if (!CopyClippedRows(src, dst) || !dst.Close()) {
        src.Close();
        dst.Close();
        platform::AfxMessageBox(kWriteFailed);
        return false;
    }
    src.Close();
    if (!out.Commit()) {
        platform::AfxMessageBox("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Whether the layer's bounds reach the image's pixels at all.
bool CShape::MeetsGrid(const clip::GridMapping& grid, int cols, int rows) const {
    if (!m_pShp) return false;
    const double c0 = grid.tieI + (m_pShp->m_minBound[0] - grid.tieX) / grid.scaleX;
    const double c1 = grid.tieI + (m_pShp->m_maxBound[0] - grid.tieX) / grid.scaleX;
    const double r0 = grid.tieJ + (grid.tieY - m_pShp->m_maxBound[1]) / grid.scaleY;
    const double r1 = grid.tieJ + (grid.tieY - m_pShp->m_minBound[1]) / grid.scaleY;
    return std::max(c0, c1) >= 0 && std::min(c0, c1) <= cols && std::max(r0, r1) >= 0 && std::min(r0, r1) <= rows;
}

bool CShape::CopyClippedRows(CTiffStructure& src, CTiffStructure& dst) {
    TIFF* in = src.m_tif.get();
    TIFF* outTif = dst.m_tif.get();
    const int rows = static_cast<int>(src.m_rows), cols = static_cast<int>(src.m_cols);
    const int n = src.m_samplesPerPixel;
    const bool planes = src.m_planarConfig == PLANARCONFIG_SEPARATE && n > 1;
    const std::size_t sampleBytes = src.m_bitsPerSample / 8;
    const std::size_t pixelBytes = planes ? sampleBytes : sampleBytes * n;
    const tmsize_t lineBytes = TIFFScanlineSize(in);
    if (lineBytes <= 0 || std::size_t(lineBytes) < pixelBytes * cols) return false;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));

    m_pProgress = platform::makeProgress();
    m_pProgress->SetCaption("Progress Monitor");
    m_pProgress->Create();
    m_pProgress->SetStatus("Saving to tif format ....");
    m_pProgress->SetStep(1);
    platform::WaitCursor wait;
    const int planeCount = planes ? n : 1;
    m_pProgress->SetRange(0, rows * planeCount);
    bool ok = true;
    for (int k = 0; ok && k < planeCount; ++k) {
        for (int y = 0; ok && y < rows; ++y) {
            ok = TIFFReadScanline(in, line.data(), y, static_cast<std::uint16_t>(k)) >= 0;
            if (!ok) break;
            ZeroOutside(line.data(), cols, pixelBytes, m_pClipRegion->Spans(y));
            ok = TIFFWriteScanline(outTif, line.data(), y, static_cast<std::uint16_t>(k)) >= 0;
            m_pProgress->StepIt();
        }
    }
    m_pProgress->Hide();
    m_pProgress->DestroyWindow();
    m_pProgress.reset();
    return ok;
}
