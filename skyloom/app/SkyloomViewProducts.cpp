// The overview's product commands (the weather-satellite loader, the import to ".mrz",
// region statistics), the ocean-colour legend and the class signatures of four-band
// GeoTIFFs.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/app/LegendWindow.h"
#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/enhance/ClassNumberDlg.h"
#include "skyloom/enhance/ClassSignature.h"
#include "skyloom/products/ImageRegion.h"
#include "skyloom/products/LegendTable.h"

#include <algorithm>
#include <climits>

namespace {

// Compares by exact, case-sensitive string equality; an empty list gives false.
bool IsOneOf(const std::string& s, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* item) { return s == item; });
}

// Products whose import the File menu offers.
bool IsImportable(const std::string& ext) { return IsOneOf(ext, {"t-4", "t-3", "pan", "zeq"}); }

// Rows of display bytes and values with no band range: shown as they are.
constexpr sky::display::LoaderOutput kBytesAsLoaded{true, false};

}  // namespace

void CSkyloomView::MapProductCommands() {
    // Wraps a document rule into an update handler: the command is disabled whenever the view has
    // no document, and otherwise enabled only when the rule holds for it.
    auto whenLoaded = [this](auto rule) {
        return [this, rule](platform::CCmdUI& ui) {
            const CSkyloomDoc* doc = GetDocument();
            ui.Enable(doc && rule(*doc));
        };
    };
    // Mode 0 loads the product into the view and mode 1 converts it to a file; both are enabled
    // only for the extension "avh".
    MapCommand(ID_NOAA_DISPLAY, [this] { OnNoaaLoad(0); });
    MapCommand(ID_NOAA_CONVERT, [this] { OnNoaaLoad(1); });
    for (int id : {ID_NOAA_DISPLAY, ID_NOAA_CONVERT})
        MapUpdate(id, whenLoaded([](const CSkyloomDoc& doc) { return doc.m_strExtension == "avh"; }));
    MapCommand(ID_IMPORT_TO_MRZ, [this] { OnImportToMrz(); });
    MapUpdate(ID_IMPORT_TO_MRZ, whenLoaded([](const CSkyloomDoc& doc) { return IsImportable(doc.m_strExtension); }));
    MapCommand(ID_REGION_STATISTICS, [this] { OnRegionStatistics(); });
    // bImageLoaded must be exactly 1, so any other value disables the command, as it does for
    // adding classes.
    MapUpdate(ID_REGION_STATISTICS, whenLoaded([](const CSkyloomDoc& doc) {
                  return products::IsMeasuredProduct(doc.m_strExtension) && doc.m_bTracker && doc.m_state.bImageLoaded == 1;
              }));
    MapCommand(ID_SHOW_LEGEND, [this] { OnShowLegend(); });
    // Tested against the window text rather than the document's extension, as the legend command
    // itself does.
    MapUpdate(ID_SHOW_LEGEND, [this](platform::CCmdUI& ui) { ui.Enable(GetWindowText() == "tif"); });
    // A GeoTIFF qualifies only when the window text is "tif" and the display has at least four
    // bands.
    auto fourBandTiff = [this](const CSkyloomDoc& doc) { return GetWindowText() == "tif" && doc.m_display.bands >= 4; };
    MapCommand(ID_ADD_CLASS_FROM_AOI, [this] { OnAddClassFromAoi(); });
    MapUpdate(ID_ADD_CLASS_FROM_AOI, whenLoaded([this, fourBandTiff](const CSkyloomDoc& doc) {
                  // With no signature set yet, the count is taken as zero, so adding stays enabled
                  // until kMaxClasses classes exist.
                  const int classes = m_pClassSignatures ? m_pClassSignatures->ClassCount() : 0;
                  return fourBandTiff(doc) && doc.m_bTracker && doc.m_state.bImageLoaded == 1 &&
                         classes < CClassSignature::kMaxClasses;
              }));
    MapCommand(ID_CLASSIFY_SIGNATURES, [this] { OnClassifySignatures(); });
    // Classifying needs at least one gathered class.
    MapUpdate(ID_CLASSIFY_SIGNATURES, whenLoaded([this, fourBandTiff](const CSkyloomDoc& doc) {
                  return fourBandTiff(doc) && m_pClassSignatures && m_pClassSignatures->ClassCount() > 0;
              }));
}

sky::display::LoaderOutput CSkyloomView::RowsLeftByLoader() const {
    // What ShowLoadedRows remembered wins; otherwise the output is derived from the window text
    // and the first image's data type and interleave, and with no document it is the default
    // value.
    if (m_loaderOutput) return *m_loaderOutput;
    const CSkyloomDoc* doc = GetDocument();
    if (!doc) return {};
    return sky::display::LoaderOutputFor(GetWindowText(), doc->m_image[0].m_dataType, doc->m_image[0].m_interleave);
}

// After a loader outside the load dispatch filled the rows: mark the image loaded and show it.
void CSkyloomView::ShowLoadedRows(const sky::display::LoaderOutput& left) {
    // Uses m_pDoc, not GetDocument, so the caller must have set it first, as both loaders here do.
    CSkyloomDoc& doc = *m_pDoc;
    m_loaderOutput = left;
    // New rows are shown unstretched, as after the Load Tool: a shown sheet closes.
    doc.m_bPseudoColor = 0;
    m_histoWorking.DestroyWindow();
    m_bStretchActive = false;
    doc.m_state.bImageLoaded = 1;
    BuildDisplay();
    Invalidate();
    SetWindowText(doc.m_strExtension);
}

// ---- Products

void CSkyloomView::OnNoaaLoad(int mode) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    m_fileFormats.m_pDoc = &doc;
    if (mode == 0) {
        // The memory check guards the display mode only; conversion writes a file and shows
        // nothing.
        if (!DisplayFitsMemory()) return;
        // Only a result of 1 shows the rows; any other result leaves the view as it was.
        if (m_fileFormats.LoadNoaaProduct(doc.m_strImagePath, 0) == 1) ShowLoadedRows(kBytesAsLoaded);
        return;
    }
    // On failure the document keeps its old path; only a successful conversion switches it to the
    // output file.
    if (m_fileFormats.LoadNoaaProduct(doc.m_strImagePath, 1) != 1) return;
    // The GeoTIFF written is opened in this document, as the Yes road of opening does;
    // other windows showing it show it as it now is.
    platform::fileWritten(doc.m_strOutputPath);
    doc.m_strImagePath = doc.m_strOutputPath;
    doc.m_strExtension = m_utilities.GetExtension(doc.m_strImagePath);
    doc.m_state.strPath = doc.m_strImagePath;
    doc.SetPathName(doc.m_strImagePath);
    // Cleared so that OpenImage treats the new path as not yet loaded.
    doc.m_state.bImageLoaded = 0;
    OpenImage();
}

void CSkyloomView::OnImportProduct() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    m_fileFormats.m_pDoc = m_pDoc;
    // Mode 0 fills the display rows; the menu command below uses mode 1, which only writes the
    // ".mrz" file.
    if (m_fileFormats.ImportProductToMrz(m_pDoc->m_strImagePath, 0) == 1) ShowLoadedRows(kBytesAsLoaded);
}

void CSkyloomView::OnImportToMrz() {
    m_pDoc = GetDocument();
    // The extension is checked again because the command can arrive without its update rule having
    // run.
    if (!m_pDoc || !IsImportable(m_pDoc->m_strExtension)) return;
    m_fileFormats.m_pDoc = m_pDoc;
    m_fileFormats.ImportProductToMrz(m_pDoc->m_strImagePath, 1);
}

// The conversion of the area of interest that the overview's crop uses: the view
// rectangle through the zoom and the sampling steps into image pixels.
platform::CRect CSkyloomView::AoiImageRect() const {
    const CSkyloomDoc* doc = GetDocument();
    if (!doc) return {};
    // Zoom and steps are floored at 1 so that neither zero divides nor collapses the rectangle,
    // and the arithmetic is in long long so the products cannot overflow int. Example: zoom 2,
    // stepX 3, AOI left 10, zoom origin 5 gives left = 3*10/2 + 3*5 = 30; an AOI width of 20 gives
    // right = 20*3/2 + 30 = 60.
    const long long z = std::max(doc->m_state.zoom, 1);
    const long long sx = std::max<int>(doc->m_display.stepX, 1), sy = std::max<int>(doc->m_display.stepY, 1);
    const long long left = sx * m_aoiRect.left() / z + sx * m_zoomRect.left();
    const long long top = sy * m_aoiRect.top() / z + sy * m_zoomRect.top();
    const long long right = m_aoiRect.width() * sx / z + left;
    const long long bottom = m_aoiRect.height() * sy / z + top;
    // Clamps each edge to between 0 and the band count (columns or rows, capped at INT_MAX), so an
    // AOI past the image edge is cut at it.
    auto hold = [](long long v, long long limit) {
        return static_cast<int>(std::clamp<long long>(v, 0, std::min<long long>(limit, INT_MAX)));
    };
    return {hold(left, doc->m_display.cols), hold(top, doc->m_display.rows), hold(right, doc->m_display.cols),
            hold(bottom, doc->m_display.rows)};
}

void CSkyloomView::OnRegionStatistics() {
    m_pDoc = GetDocument();
    // Statistics need a tracker, since the region is the drawn area of interest.
    if (!m_pDoc || !m_pDoc->m_bTracker) return;
    MeasureRegion(AoiImageRect());
}

void CSkyloomView::MeasureRegion(const platform::CRect& imageRect) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    m_fileFormats.m_pDoc = m_pDoc;
    m_fileFormats.ComputeRegionStats(products::ImageRegion::Rectangle(imageRect));
}

// ---- The ocean-colour legend

void CSkyloomView::OnShowLegend() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc || GetWindowText() != "tif") return;
    // Tied to the main window, so it closes with the program.
    myframe::Open(products::LegendValuePath(doc->GetTitle()), AfxGetMainWnd());
}

// ---- Class signatures

void CSkyloomView::OnAddClassFromAoi() {
    m_pDoc = GetDocument();
    if (!m_pDoc || GetWindowText() != "tif" || !m_pDoc->m_bTracker) return;
    // The signature set is created on the first add and kept for the view's later adds and
    // classification.
    if (!m_pClassSignatures) m_pClassSignatures = std::make_unique<CClassSignature>();
    if (m_pClassSignatures->ClassCount() >= CClassSignature::kMaxClasses) return;
    CClassNumberDlg dlg(this);
    // The proposed number is one past the current count; the dialog may return another.
    dlg.m_nClassNumber = m_pClassSignatures->ClassCount() + 1;
    if (dlg.DoModal() != platform::IDOK) return;
    // Gathered into a separate signature so that a failed gather leaves the stored set unchanged.
    auto gathered = std::make_unique<CClassSignature>();
    gathered->m_classNumber = dlg.GetClassNumber();
    if (!GatherSignature(m_pDoc->m_strImagePath, AoiImageRect(), *gathered)) return;
    // Read before the move, after which gathered no longer holds the signature.
    const std::uint32_t pixels = gathered->m_count;
    m_pClassSignatures->AddClass(std::move(gathered));
    SetStatusText(0, "Class " + std::to_string(dlg.GetClassNumber()) + " : " + std::to_string(pixels) + " pixels");
}

void CSkyloomView::OnClassifySignatures() {
    m_pDoc = GetDocument();
    if (!m_pDoc || !m_pClassSignatures || m_pClassSignatures->ClassCount() == 0) return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.filter = "(*.tif)|*.tif|";
    request.initialName = "*.tif";
    request.defaultExt = "tif";
    auto output = platform::GetSaveFileName(request);
    // A cancelled dialog or an empty name writes nothing.
    if (!output || output->empty()) return;
    auto progress = platform::makeProgress();
    // Other windows are told of the file only when classification returns 1.
    if (m_pClassSignatures->Classify(m_pDoc->m_strImagePath, *output, *progress) == 1) platform::fileWritten(*output);
}
