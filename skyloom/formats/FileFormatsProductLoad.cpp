// The band-interleaved product loader of the format handler: the chosen bands sampled
// down to the display, or every band of the scene (or of the crop area) converted into
// a pixel-interleaved 8-bit GeoTIFF. Band-sequential scenes go to LoadProductBandFiles.
#include "skyloom/formats/FileFormats.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/products/ProductFamily.h"
#include "skyloom/products/ProductFiles.h"
#include "skyloom/formats/ProductLoadSteps.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace products;

namespace {

// Filled by LoadProduct from the display info after the header is read; cols and rows describe the
// whole scene, not the crop area.
struct InterleavedScene {
    std::string path;  // the imagery file as found on disk
    RecordLayout layout;
    int cols = 0, rows = 0, bands = 0;
};

// Reads the records of the given bands of one line; a read error throws, for the
// loader's guard to report.
void readLine(CProductRowReader& reader, std::int64_t line, const std::vector<int>& bands,
              std::vector<std::uint8_t>& buffer, int cols) {
    // Band b's record lands at offset b * cols, so the buffer must hold bands * cols bytes; bands
    // not listed keep what an earlier line left. Example: with 1000 columns, band 2 fills bytes
    // 2000 to 2999.
    for (int b : bands) ReadRecordOrThrow(reader, line, b, buffer.data() + static_cast<std::size_t>(b) * cols);
}

// Returns -1 when the band, open, line-count or allocation check fails, and 1 otherwise; read
// errors throw to LoadProduct's guard.
int displayInterleaved(CFileFormats& formats, CSkyloomDoc& doc, const InterleavedScene& scene) {
    if (!CheckDisplayBands(doc, scene.bands)) return -1;
    CProductRowReader reader;
    if (!reader.Open(scene.path, scene.layout)) {
        platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(scene.path));
        return -1;
    }
    const std::int64_t held = LinesHeld(scene.path, scene.layout);
    if (!CheckLinesForDisplay(doc, held, scene.rows, scene.path) || !formats.AllocDisplayRows(kMsgWriteFailed))
        return -1;
    const int lines = LinesToShow(held, scene.rows);
    const int chosen[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    // A band shown in two channels is read only once: {2, 2, 0} needs bands 2 and 0.
    std::vector<int> needed;
    for (int b : chosen)
        if (std::find(needed.begin(), needed.end(), b) == needed.end()) needed.push_back(b);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scene.bands) * scene.cols);
    // A step of zero would never advance the loops, so both steps are raised to at least 1.
    const int stepX = std::max<int>(doc.m_display.stepX, 1);
    const int stepY = std::max<int>(doc.m_display.stepY, 1);
    ProgressRun progress(formats, "Loading Image " + doc.m_strExtension + " ...", scene.rows);
    platform::WaitCursor wait;
    int d = 0;
    // Source rows 0, stepY, 2·stepY and so on fill display rows 0, 1, 2; the walk stops at the
    // shown lines or at the display height, whichever comes first. Example: stepY 3 reads rows 0,
    // 3, 6 into display rows 0, 1, 2.
    for (int r = 0; r < lines && d < doc.m_displayHeight; r += stepY) {
        {
            readLine(reader, r, needed, buffer, scene.cols);
            std::uint8_t* rgb = doc.m_ppRgbRows[static_cast<std::size_t>(d)];
            float* raw = doc.m_ppFloatRows[static_cast<std::size_t>(d)];
            int e = 0;
            for (int c = 0; c < scene.cols && e < doc.m_displayWidth; c += stepX, ++e) {
                std::uint8_t v[3];
                for (int k = 0; k < 3; ++k) {
                    // Each sample goes to both the 8-bit RGB row and the float row, and the three
                    // values widen the running band ranges.
                    v[k] = buffer[static_cast<std::size_t>(chosen[k]) * scene.cols + c];
                    rgb[3 * e + k] = v[k];
                    raw[3 * e + k] = v[k];
                }
                doc.UpdateRgbBandRange(v[0], v[1], v[2]);
            }
            ++d;
        }
        progress.Pos(r + 1);
    }
    // Progress counts source rows, so it is set to the full scene at the end when sampling skipped
    // the last ones.
    progress.Pos(scene.rows);
    return 1;
}

// The band rows of a line into one pixel-interleaved scanline: one band's row at a
// time, a single band as a whole row.
void interleaveLine(const std::vector<std::uint8_t>& buffer, const InterleavedScene& scene,
                    const ReadArea& area, std::vector<std::uint8_t>& scanline) {
    // Pixel c of band b goes to c * bands + b: with 3 bands, band 1 of pixel 4 lands at 13. The
    // crop starts at area.left in each band row, and scanline must hold bands * width bytes.
    const std::size_t bands = static_cast<std::size_t>(scene.bands);
    const std::size_t cols = static_cast<std::size_t>(scene.cols);
    const std::size_t width = static_cast<std::size_t>(area.Width());
    if (bands == 1) {
        std::memcpy(scanline.data(), buffer.data() + area.left, width);
        return;
    }
    for (std::size_t b = 0; b < bands; ++b) {
        const std::uint8_t* in = buffer.data() + b * cols + static_cast<std::size_t>(area.left);
        std::uint8_t* out = scanline.data() + b;
        for (std::size_t c = 0; c < width; ++c) out[c * bands] = in[c];
    }
}

// Checks that the file holds the area's lines before BeginConversion, opens the imagery only after
// it, and reads every band of each line because the output keeps them all.
int convertInterleaved(CFileFormats& formats, CSkyloomDoc& doc, const InterleavedScene& scene,
                       const ReadArea& area) {
    if (!CheckLinesForConversion(LinesHeld(scene.path, scene.layout), area, scene.path)) return -1;
    CProductTiffWriter writer;
    if (!BeginConversion(formats, doc, writer, area, scene.bands, 1)) return -1;
    CProductRowReader reader;
    if (!reader.Open(scene.path, scene.layout)) {
        platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(scene.path));
        return -1;
    }
    std::vector<int> all(static_cast<std::size_t>(scene.bands));
    for (int b = 0; b < scene.bands; ++b) all[static_cast<std::size_t>(b)] = b;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scene.bands) * scene.cols);
    // Sized to hold both a full writer scanline and bands * width bytes.
    std::vector<std::uint8_t> scanline(static_cast<std::size_t>(
        std::max<std::int64_t>(writer.ScanlineSize(), static_cast<std::int64_t>(scene.bands) * area.Width())));
    ProgressRun progress(formats, "Loading Data on Disk ", scene.rows);
    platform::WaitCursor wait;
    for (int r = area.top; r < area.bottom; ++r) {
        readLine(reader, r, all, buffer, scene.cols);
        interleaveLine(buffer, scene, area, scanline);
        // Output rows are numbered from the top of the area, so source row area.top is written as
        // row 0.
        WriteScanlineOrThrow(writer, scanline.data(), static_cast<std::uint32_t>(r - area.top));
        progress.Pos(r + 1);
    }
    progress.Pos(scene.rows);
    CloseOrThrow(writer);
    return 1;
}

}  // namespace

// Mode 1 converts the scene or crop area; any other mode displays it.
std::int32_t CFileFormats::LoadProduct(const std::string& path, std::int32_t mode) {
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    // The header reader has shown why when it fails.
    if (ReadProductHeader(path) != 1) return -1;
    const ProductFamily* family = FindFamily(doc.m_strExtension);
    if (!family) return -1;
    const std::string interleave = doc.m_productInfo.interleave;
    // Band-sequential scenes are handed off before the display is sized.
    if (interleave == "BSQ") return LoadProductBandFiles(path, mode);
    doc.ComputeDisplaySize();
    doc.m_display.bits = 8;
    // The 16-bit families have loaders of their own.
    if (family->interleavedHeader == 0 || family->sampleBytes != 1) return -1;
    // A pan product is accepted whatever its interleave label; for other products any label but
    // BIL is reported.
    if (interleave != "BIL" && doc.m_strExtension != "pan") {
        ReportInterleave(interleave);
        return -1;
    }
    auto area = ResolveReadArea(doc, mode == 1);
    if (!area) return -1;
    InterleavedScene scene;
    auto found = FindPathNoCase(path);
    if (!found) {
        platform::AfxMessageBox(kMsgNotOpen, platform::MB_OK, raster::OpenFailureDetail(path));
        return -1;
    }
    scene.path = *found;
    scene.cols = static_cast<int>(doc.m_display.cols);
    scene.rows = static_cast<int>(doc.m_display.rows);
    scene.bands = doc.m_display.bands;
    const CProductInfo& p = doc.m_productInfo;
    scene.layout = RecordLayout{family->interleavedHeader, p.recordLength, p.leadRecords, p.prefixBytes,
                                scene.cols, 1, scene.bands};
    // Exceptions from reading, writing or closing become a message, and ReportCaughtFailure's
    // result is returned.
    try {
        return mode == 1 ? convertInterleaved(*this, doc, scene, *area) : displayInterleaved(*this, doc, scene);
    } catch (...) {
        return ReportCaughtFailure(kMsgWriteFailed);
    }
}
