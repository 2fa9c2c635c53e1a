// Polygon image extraction: a copy of the layer's source GeoTIFF in which every pixel
// outside the layer's polygons is 0. The region lies on the source's own pixel grid
// (its tie point and pixel scale), so the cut does not depend on any drawing; rows
// are streamed one at a time from strips or tiles and zeroed span by span; the
// output goes through a temporary file beside the destination, so the source
// survives every failure, also when it is the destination.
#include "Shape.h"

#include "ClipRegion.h"
#include "ShpHandle.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "raster/core/NoDataTag.h"
#include "raster/core/SafeReplace.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/TiffWriting.h"

#include <tiffio.h>

#include <algorithm>
#include <cerrno>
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


}  // namespace

std::string CShape::ExtractImage() {
    if (ShapeType() != shp::kPolygon) {
        platform::AfxMessageBox("Operation is applicable only for polygons");
        return {};
    }
    // A hidden layer extracts nothing: say so before a file name is asked for.
    if (m_bVisible == 0) {
        platform::AfxMessageBox("The layer is hidden: show it (Visible) to extract the image under it.");
        return {};
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.title = "Save Extracted Image";
    request.initialName = "output.tif";
    request.filter = "(*.tif)|*.tif|";
    const auto output = platform::GetSaveFileName(request);
    if (!output) return {};
    if (!BuildClipRegion()) {
        platform::AfxMessageBox("Unable to clip");
        return {};
    }
    return WriteClippedImage(m_strImagePath, *output) ? *output : std::string();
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
    // Strips or tiles of whole 8, 16 or 32-bit samples, as far as the file backs them.
    const raster::TiffLayout layout = raster::TiffLayout::Read(src.m_tif.get());
    if (const std::string why = raster::WalkRefusal(src.m_tif.get(), layout); !why.empty()) {
        platform::AfxMessageBox("Unsupported in this version\n" + source + ": " + why);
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
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK, raster::WriteFailureDetail(output, out.Error()));
        return false;
    }
    CTiffStructure dst;
    if (!dst.OpenForWrite(out.WritePath(), src)) return false;
    raster::CopyNoData(src.m_tif.get(), dst.m_tif.get());
    errno = 0;
    if (!CopyClippedRows(src, dst) || !dst.Close()) {
        const int error = errno;  // the reason of the failed write, before anything else sets it
        src.Close();
        dst.Close();
        platform::AfxMessageBox(kWriteFailed, platform::MB_OK,
                                raster::WriteFailureDetail(output, error, raster::TiffErrorCount()));
        return false;
    }
    src.Close();
    if (!out.Commit()) {
        platform::AfxMessageBox("Error in creating outputfile : 1014", platform::MB_ICONEXCLAMATION,
                                raster::WriteFailureDetail(output, out.Error()));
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
    const raster::TiffLayout layout = raster::TiffLayout::Read(in);
    if (!layout.kind) return false;
    const int cols = static_cast<int>(layout.cols);
    const std::size_t pixelBytes = std::size_t(raster::BytesOf(*layout.kind)) * (layout.Separate() ? 1 : layout.bands);
    std::vector<std::uint8_t> line(pixelBytes * layout.cols);
    raster::CTiffRowWriter writer(dst.m_tif.get(), pixelBytes);

    m_pProgress = platform::makeProgress();
    m_pProgress->SetCaption("Progress Monitor");
    m_pProgress->Create();
    m_pProgress->SetStatus("Saving to tif format ....");
    m_pProgress->SetStep(1);
    platform::WaitCursor wait;
    m_pProgress->SetRange(0, static_cast<int>(layout.rows) * layout.Planes());
    // Rows come plane after plane, top to bottom, from strips or tiles alike.
    bool written = true;
    const raster::RowsResult walked = raster::VisitTiffRows(
        in, layout, nullptr,
        [&](int plane, std::uint32_t y, const std::uint8_t* samples) {
            std::memcpy(line.data(), samples, line.size());
            ZeroOutside(line.data(), cols, pixelBytes, m_pClipRegion->Spans(static_cast<int>(y)));
            written = writer.Write(y, line.data(), static_cast<std::uint16_t>(plane));
            m_pProgress->StepIt();
            return written;
        },
        true);
    m_pProgress->Hide();
    m_pProgress->DestroyWindow();
    m_pProgress.reset();
    return written && walked == raster::RowsResult::Done;
}
