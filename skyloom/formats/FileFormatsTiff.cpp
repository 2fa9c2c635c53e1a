// GeoTIFF header and loading for display: the three displayed bands are sampled down
// to the display size into the document's value rows, and the bands' running ranges
// are widened. Strips and tiles, pixel-interleaved and band-separate files all go
// through one row walk; samples of 8, 16 and 32 bits are taken by their sample format.
#include "skyloom/formats/FileFormats.h"

#include "platform/core/Messages.h"
#include "raster/core/TiffHandles.h"
#include "raster/core/TiffRows.h"
#include "raster/core/TiffStructure.h"
#include "raster/core/RunHelpers.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <xtiffio.h>
#include <tiffio.h>

#include <algorithm>
#include <exception>

namespace {

using raster::TiffLayout;

constexpr const char* kUndecodedBlocks = "some of its strips or tiles cannot be decoded";

// Fills the value rows from every sampled row of the file.
class DisplayFill {
public:
    DisplayFill(CSkyloomDoc& doc, const TiffLayout& layout) : m_doc(doc), m_layout(layout) {}

    bool Needed(std::uint32_t row) const {
        const std::uint32_t step = m_doc.m_display.stepY;
        return row % step == 0 && row / step < static_cast<std::uint32_t>(m_doc.m_displayHeight);
    }

    template <class T>
    void Row(int plane, std::uint32_t row, const std::uint8_t* samples) {
        const std::uint32_t d = row / m_doc.m_display.stepY;
        float* out = m_doc.m_ppFloatRows[d];
        // Exact copies for the read-outs, where the float rounds the samples.
        std::uint32_t* exact = m_doc.m_ppExactRows.Count() > int(d) ? m_doc.m_ppExactRows[d] : nullptr;
        auto put = [&](int i, double v) {
            out[i] = float(v);
            if (exact) exact[i] = raster::ExactWord(v);
        };
        const std::uint32_t stepX = m_doc.m_display.stepX;
        const int width = m_doc.m_displayWidth;
        if (!m_layout.Separate()) {
            const int bands = m_layout.bands;
            for (int e = 0; e < width && std::uint32_t(e) * stepX < m_layout.cols; ++e) {
                const std::size_t first = std::size_t(e) * stepX * bands;
                const double r = raster::LoadSample<T>(samples, first + m_doc.m_redBand);
                const double g = raster::LoadSample<T>(samples, first + m_doc.m_greenBand);
                const double b = raster::LoadSample<T>(samples, first + m_doc.m_blueBand);
                put(3 * e, r);
                put(3 * e + 1, g);
                put(3 * e + 2, b);
                m_doc.UpdateRgbBandRange(r, g, b);
            }
            return;
        }
        // One band's plane: it fills every channel that shows it, and every band's
        // range is widened, displayed or not.
        for (int e = 0; e < width && std::uint32_t(e) * stepX < m_layout.cols; ++e) {
            const double v = raster::LoadSample<T>(samples, std::size_t(e) * stepX);
            if (plane == m_doc.m_redBand) put(3 * e, v);
            if (plane == m_doc.m_greenBand) put(3 * e + 1, v);
            if (plane == m_doc.m_blueBand) put(3 * e + 2, v);
            m_doc.UpdateBandRange(v, plane);
        }
    }

private:
    CSkyloomDoc& m_doc;
    const TiffLayout& m_layout;
};

bool DisplayedBandsExist(const CSkyloomDoc& doc, int bands) {
    for (int b : {doc.m_redBand, doc.m_greenBand, doc.m_blueBand})
        if (b < 0 || b >= bands) return false;
    return true;
}

// The message refusing a file, or null when it can be loaded.
const char* WhyNotLoadable(const CSkyloomDoc& doc, const TiffLayout& layout, TIFF* tif) {
    if (!layout.kind) return "Not Supported";
    if (layout.cols == 0 || layout.rows == 0) return "Irregular file size or format";
    if (!layout.UnitsFit(tif) || !layout.BackedBy(tif)) return "Not Supported";
    if (!DisplayedBandsExist(doc, layout.bands)) return "Channel does not Exist";
    return nullptr;
}

// Checks the file, sizes the display and walks the rows. The handles stay with the
// caller, which closes them on every path.
std::int32_t LoadOpenTiff(CFileFormats& ff, TIFF* tif) {
    CSkyloomDoc& doc = *ff.m_pDoc;
    const TiffLayout layout = TiffLayout::Read(tif);
    doc.m_display.cols = layout.cols;
    doc.m_display.rows = layout.rows;
    doc.m_display.bands = layout.bands;
    doc.m_display.bits = layout.bits;
    if (const char* why = WhyNotLoadable(doc, layout, tif)) {
        // Beside a refusal of the file itself: which file, and why.
        const std::string reason = raster::WalkRefusal(tif, layout);
        platform::AfxMessageBox(why, platform::MB_OK,
                                std::string(why) == "Not Supported" && !reason.empty() ? doc.m_strImagePath + ": " + reason
                                                                                       : std::string());
        return -1;
    }
    doc.m_display.shown = raster::ShownSamples::Of(tif, layout);
    doc.m_display.kind = layout.kind;
    doc.ComputeDisplaySize();
    if (!ff.AllocDisplayRows("Error : Corrupt File / Memory Allocation")) return -1;
    if (!raster::FloatHoldsExactly(*layout.kind) &&
        !doc.m_ppExactRows.Allocate(doc.m_displayHeight, std::size_t(std::max(doc.m_displayWidth, 0)) * 3)) {
        doc.FreeDisplayRows();
        platform::AfxMessageBox("Error : Corrupt File / Memory Allocation");
        return -1;
    }
    const std::int64_t rows = layout.rows;
    raster::detail::ProgressRun progress(ff.m_pProgress.get(), "Loading Tiff file ....", rows * layout.Planes());
    doc.SetTitle(doc.m_strImagePath);
    platform::WaitCursor wait;
    DisplayFill fill(doc, layout);
    const unsigned errorsBefore = raster::TiffErrorCount();
    auto result = raster::WithSampleType(*layout.kind, [&](auto tag) {
        using T = decltype(tag);
        return raster::VisitTiffRows(
            tif, layout, [&](std::uint32_t r) { return fill.Needed(r); },
            [&](int plane, std::uint32_t r, const std::uint8_t* samples) {
                fill.Row<T>(plane, r, samples);
                progress.Pos(plane * rows + r + 1);
                return true;
            },
            false);
    });
    doc.SetTitle(doc.m_strImagePath);
    if (result == raster::RowsResult::Refused) {
        platform::AfxMessageBox("Not Supported", platform::MB_OK,
                                doc.m_strImagePath + ": " + raster::WalkRefusal(tif, layout));
        return -1;
    }
    // A damaged file shows what could be read, and says once that it is not all, with
    // the file and what libtiff found wrong; of a file cut short, from the first row
    // lost (the last strip that failed is not where the black begins).
    if (result == raster::RowsResult::ReadError) {
        const std::string cut = raster::CutShortText(tif, layout);
        const std::string& path = doc.m_strImagePath;
        platform::AfxMessageBox(raster::kPartlyUnreadable, platform::MB_OK,
                                !cut.empty() ? path + ": " + cut
                                             : raster::TiffFailureDetail(path, errorsBefore, kUndecodedBlocks));
    }
    return 1;
}

std::int32_t LoadTiff(CFileFormats& ff, const std::string& path, bool handTiledOn) try {
    const unsigned errors = raster::TiffErrorCount();
    raster::TiffPtr tif = raster::OpenTiff(path, "r");
    if (!tif) {
        platform::AfxMessageBox("Unable Opening Geotiff File : \r\n Check for permission\n", platform::MB_OK,
                                raster::TiffOpenFailureDetail(path, errors));
        return -1;
    }
    std::string keysDropped;  // said when the document was opened
    raster::GtifPtr gtif = raster::NewGtifOrNoKeys(tif.get(), keysDropped);
    if (!gtif) {
        platform::AfxMessageBox("failed in GTIFNew\n");
        return -1;
    }
    if (handTiledOn && TIFFIsTiled(tif.get())) {
        gtif.reset();
        tif.reset();
        return ff.LoadTiledGeoTiff(path);
    }
    return LoadOpenTiff(ff, tif.get());
} catch (const std::exception&) {
    platform::AfxMessageBox("Error : Corrupt File / Memory Allocation");
    return -1;
}

// A model transformation with rotation or shear terms places the image at an angle:
// an origin and pixel sizes cannot describe it.
bool IsRotated(TIFF* tif) {
    std::uint16_t count = 0;
    double* m = nullptr;
    if (!tif || !TIFFGetField(tif, TIFFTAG_GEOTRANSMATRIX, &count, &m) || !m || count < 16) return false;
    return m[1] != 0.0 || m[4] != 0.0;
}

}  // namespace

bool CFileFormats::ReadTiffInfo(const std::string& path) {
    CTiffStructure tiff;
    if (!tiff.OpenForRead(path)) return false;
    CDisplayImageInfo& d = m_pDoc->m_display;
    d.cols = tiff.m_cols;
    d.rows = tiff.m_rows;
    d.bits = tiff.m_bitsPerSample;
    d.bands = tiff.m_samplesPerPixel;
    d.originX = tiff.m_topLeftX;
    d.originY = tiff.m_topLeftY;
    d.pixelSizeX = tiff.m_pixelSizeX;
    d.pixelSizeY = tiff.m_pixelSizeY;
    d.kind = raster::SampleKindOf(tiff.m_bitsPerSample, tiff.m_sampleFormat);
    m_pDoc->m_strHeaderText = tiff.m_report;
    m_headerText = tiff.m_report;
    const bool rotated = IsRotated(tiff.m_tif.get());
    // A file whose tags claim strips or tiles it cannot hold is damaged: said so before
    // any display is sized by its claim.
    const std::string claim = raster::ClaimedImageProblem(tiff.m_tif.get(), TiffLayout::Read(tiff.m_tif.get()));
    tiff.Close();
    if (!claim.empty()) {
        platform::AfxMessageBox("Not Supported", platform::MB_OK, path + ": " + claim);
        return false;
    }
    if (!tiff.m_keysDropped.empty() && m_keysDroppedSaid != path) {
        m_keysDroppedSaid = path;
        platform::AfxMessageBox("failed in GTIFNew\n", platform::MB_ICONEXCLAMATION,
                                path + ": " + tiff.m_keysDropped +
                                    ". The image is read without its GeoKeys: it has no map projection here.");
    }
    if (rotated)
        platform::AfxMessageBox("The image is rotated on its map: its rotation is not supported for coordinates, so "
                                "map coordinates of its pixels are not shown.",
                                platform::MB_ICONEXCLAMATION, path + ": the model transformation has rotation terms");
    return true;
}

std::int32_t CFileFormats::LoadGeoTiff(const std::string& path) { return LoadTiff(*this, path, true); }

std::int32_t CFileFormats::LoadTiledGeoTiff(const std::string& path) { return LoadTiff(*this, path, false); }
