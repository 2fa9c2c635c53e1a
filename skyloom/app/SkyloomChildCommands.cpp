// Commands of the full-resolution view: zoom, crop, coordinate mode, copy, bands,
// brightness and contrast, the stretch notifications, and printing.
#include "SkyloomChild.h"

#include "Hints.h"
#include "LayerFrames.h"
#include "MainFrm.h"
#include "Skyloom.h"
#include "SkyloomChildServices.h"
#include "SkyloomDocCommands.h"
#include "SkyloomGlobals.h"
#include "SkyloomIds.h"
#include "ViewMapping.h"
#include "ViewPrinting.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/core/System.h"
#include "platform/gui/Desktop.h"
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/products/ImageRegion.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPrinter>

#include <cmath>
#include <utility>


// Each command id is bound to its handler here, and several ids share one handler (the two filter
// ids and both pairs of zoom ids). The MapUpdate lambdas only set a menu item's enabled or checked
// state; they do not run the command.
void CSkyloomChild::MapCommands() {
    MapCommand(ID_FIT_TO_WINDOW, [this] { OnFitToWindow(); });
    MapCommand(ID_NUMERIC_VALUES, [this] { OnNumericValues(); });
    MapCommand(ID_COLOR_TOOLS, [this] { OnColorTools(); });
    MapCommand(ID_DATA_PROFILE, [this] { OnDataProfile(); });
    for (int id : {ID_FILTERS, ID_FILTERS_ALT}) MapCommand(id, [this] { OnFilters(); });
    for (int id : {ID_ZOOM_IN, ID_CHILD_ZOOM_IN}) MapCommand(id, [this] { OnZoomIn(); });
    for (int id : {ID_ZOOM_OUT, ID_CHILD_ZOOM_OUT}) MapCommand(id, [this] { OnZoomOut(); });
    MapCommand(ID_CHILD_ZOOM_NORMAL, [this] { OnZoomNormal(); });
    MapCommand(ID_CROP, [this] { OnCrop(); });
    MapCommand(ID_REGION_STATISTICS, [this] { OnRegionStatistics(); });
    // This is the same test OnRegionStatistics makes before it measures anything: a document, the
    // tracker on, and an extension that products::IsMeasuredProduct accepts.
    MapUpdate(ID_REGION_STATISTICS, [this](platform::CCmdUI& ui) {
        const CSkyloomDoc* doc = GetDocument();
        ui.Enable(doc && doc->m_bTracker && products::IsMeasuredProduct(doc->m_strExtension));
    });
    MapCommand(ID_IMAGE_COORDS, [this] { OnImageCoords(); });
    MapCommand(ID_GEOCODED_COORDS, [this] { OnGeocodedCoords(); });
    // Both check marks are read from the one m_coordMode field, which OnImageCoords and
    // OnGeocodedCoords set. Without a document, neither item is checked.
    MapUpdate(ID_IMAGE_COORDS, [this](platform::CCmdUI& ui) {
        ui.SetCheck(GetDocument() && GetDocument()->m_coordMode == COORDS_IMAGE ? 1 : 0);
    });
    MapUpdate(ID_GEOCODED_COORDS, [this](platform::CCmdUI& ui) {
        ui.SetCheck(GetDocument() && GetDocument()->m_coordMode == COORDS_GEOCODED ? 1 : 0);
    });
    MapCommand(ID_RUN_STATISTICS, [this] { OnRunStatistics(); });
    MapCommand(ID_CHOOSE_COORDS, [] {});
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    MapCommand(ID_CHANGE_BANDS, [this] { OnChangeBands(); });
    MapCommand(ID_EDIT_COPY, [this] { OnEditCopy(); });
    MapCommand(ID_BRIGHT_CONTRAST, [this] { OnBrightContrast(); });
    MapCommand(ID_CUSTOM_LUT, [this] { OnCreateLut(); });
    MapUpdate(ID_CUSTOM_LUT, [](platform::CCmdUI&) {});
    // Pairs each stretch menu id with the stretch mode that OnStretch passes on to the stretch
    // engine.
    const std::pair<int, int> modes[] = {{ID_STRETCH_RAW, stretch::STRETCH_RAW},
                                         {ID_STRETCH_LINEAR, stretch::STRETCH_LINEAR},
                                         {ID_STRETCH_LOG, stretch::STRETCH_LOG},
                                         {ID_STRETCH_ROOT, stretch::STRETCH_ROOT},
                                         {ID_STRETCH_HISTEQ, stretch::STRETCH_HISTEQ}};
    // The init-capture copies each mode into its own lambda. A structured binding cannot be
    // captured directly before C++20, and copying keeps every lambda's mode after the loop has
    // ended.
    for (const auto& [id, mode] : modes) MapCommand(id, [this, mode = mode] { OnStretch(mode); });
    MapCommand(ID_STRETCH_CUSTOM, [this] { OnStretchCustom(); });
    MapCommand(ID_LOAD_LUT, [this] { OnLoadLut(); });
    MapCommand(ID_SAVE_LUT, [this] { OnSaveLut(); });
    // Save LUT is enabled only while a stretch sheet is open: OnCreateLut sets m_bStretchActive
    // and OnHistoClosed clears it.
    MapUpdate(ID_SAVE_LUT, [this](platform::CCmdUI& ui) { ui.Enable(m_bStretchActive); });
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

// ---------------------------------------------------------------- view commands

void CSkyloomChild::OnFitToWindow() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    // The other views are told first, and this view is left out as the sender.
    doc->UpdateAllViews(this, HINT_VIEW_FULL_RES);
    // Clearing both flags makes the next paint of the focused view call QueueRead (see OnDraw). A
    // read that failed earlier is therefore tried again.
    m_bLoaded = 0;
    m_bReadFailed = false;
    Invalidate();
}

// The command brings the window to the front; clicks only refresh it.
void CSkyloomChild::OnNumericValues() {
    // ShowNumericValues returns 0 only when it had a loaded document to fill the values from. Only
    // then is the tool window brought forward.
    if (ShowNumericValues() == 0) platform::showToolWindow(m_pDoc->m_pNumericValues.get());
}

void CSkyloomChild::OnColorTools() {
    if (CSkyloomDoc* doc = GetDocument()) doc->UpdateAllViews(this, HINT_COLOR_TOOLS);
}

void CSkyloomChild::OnDataProfile() {
    if (CSkyloomDoc* doc = GetDocument()) doc->UpdateAllViews(this, HINT_DATA_PROFILE);
}

void CSkyloomChild::OnFilters() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    if (doc->m_state.bImageLoaded) {
        doc->UpdateAllViews(nullptr, HINT_SHOW_FILTERS);
        return;
    }
    // A new dialog replaces any earlier one, and the unique_ptr destroys the old one.
    m_pFilterDlg = std::make_unique<CFilterDialog>();
    m_pFilterDlg->m_pDoc = doc;
    // The rows are handed over through a callback, so the dialog reads them when it uses them
    // rather than when it is created. It gets an empty AoiRows when nothing is loaded or when the
    // table does not hold exactly m_size rows.
    m_pFilterDlg->m_ppAoiRows = [this] {
        CFilterDialog::AoiRows aoi;
        if (m_bLoaded && m_size > 0 && m_ppRgbRows.Count() == m_size) aoi = {m_ppRgbRows.data(), m_size};
        return aoi;
    };
    m_pFilterDlg->Create();
    platform::showToolWindow(m_pFilterDlg.get());
}

// Windows whose display bytes come from their values keep the filtered bytes here.
void CSkyloomChild::ShowFilteredRows() {
    if (!m_bLoaded || m_size <= 0 || m_ppRgbRows.Count() != m_size) return;
    // Scaling is switched off for this one build. Otherwise BuildDisplay would recompute the
    // display bytes from the raw values and overwrite the filtered bytes. The flag is restored
    // afterwards, so later builds scale again.
    const bool scale = m_bScaleValues;
    m_bScaleValues = false;
    BuildDisplay();
    m_bScaleValues = scale;
    Invalidate();
}

long CSkyloomChild::OnVectorRedraw() {
    CSkyloomDoc* doc = GetDocument();
    // The layers-changed hint goes to all views only when the overview's image is not loaded.
    if (doc && doc->m_state.bImageLoaded == 0) doc->UpdateAllViews(nullptr, HINT_LAYERS_CHANGED);
    return 0;
}

// ---------------------------------------------------------------- zoom

void CSkyloomChild::Zoom(bool zoomIn) {
    // The zoom, the centre and the origin (the top-left of m_zoomRect) are packed into one state
    // for ZoomStep, which returns the next state for an m_size x m_size view.
    sky::display::ZoomState state;
    state.zoom = m_zoom;
    state.centre = {m_zoomCentre.x, m_zoomCentre.y};
    state.origin = {m_zoomRect.left, m_zoomRect.top};
    const sky::display::ZoomStepResult step = sky::display::ZoomStep(state, m_size, m_size, zoomIn);
    // A zoom in that changes nothing returns without a repaint. A zoom out always goes on to
    // update the marker and repaint.
    if (zoomIn && !step.changed) return;
    m_zoom = step.state.zoom;
    m_zoomCentre = {step.state.centre.x, step.state.centre.y};
    // Only the left and top of m_zoomRect change; these two are the origin that Placement passes
    // on.
    m_zoomRect.left = step.state.origin.x;
    m_zoomRect.top = step.state.origin.y;
    // The bitmap is rebuilt only when the step does not return to zoom 1 and the document has
    // layers.
    if (!step.backToOne) {
        CSkyloomDoc* doc = GetDocument();
        if (doc && fullres::services::LayerCount(*doc) > 0) BuildDisplay();
    }
    UpdateMarker();
    Invalidate();
}

void CSkyloomChild::OnZoomIn() { Zoom(true); }
void CSkyloomChild::OnZoomOut() { Zoom(false); }

void CSkyloomChild::OnZoomNormal() {
    // m_zoomCentre is left as it is; only the zoom and the origin go back to their defaults.
    m_zoom = 1;
    m_zoomRect.left = m_zoomRect.top = 0;
    CSkyloomDoc* doc = GetDocument();
    if (doc && fullres::services::LayerCount(*doc) > 0) BuildDisplay();
    UpdateMarker();
    Invalidate();
}

// ---------------------------------------------------------------- crop and modes

void CSkyloomChild::OnCrop() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    // Crop mode applies only to "tif" and product extensions. For those, it is switched on when
    // the tracker is on. For any other extension it is switched off.
    if (doc->m_strExtension != "tif" && !m_utilities.IsProductExtension(doc->m_strExtension)) doc->m_bAoiMode = 0;
    else if (doc->m_bTracker) doc->m_bAoiMode = 1;
    // Without crop mode or a tracker, the document's command object explains why nothing is
    // cropped, when that object exists.
    if (!doc->m_bAoiMode || !doc->m_bTracker) {
        if (const CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(doc)) commands->SayWhyNoCrop();
        return;
    }
    // The AOI is mapped through the current placement into image pixels and limited to the image
    // size. The document's unsigned counts are clamped before the cast to int, so 4294967295
    // columns become 2147483647 instead of turning negative.
    const platform::CRect rect = fullres::CropRectangle(
        m_aoiRect, Placement(), static_cast<int>(std::min<std::uint32_t>(doc->m_display.cols, INT32_MAX)),
        static_cast<int>(std::min<std::uint32_t>(doc->m_display.rows, INT32_MAX)));
    // A rectangle wholly outside the image has nothing to crop.
    if (!rect.IsRectEmpty()) {
        // The crop is recorded in the document; the hint lets the view that owns the product
        // reader cut it out.
        doc->m_productRect = rect;
        doc->UpdateAllViews(nullptr, HINT_CROP);
    }
    // Crop mode is switched off after every attempt that got this far, whether or not anything was
    // cropped.
    doc->m_bAoiMode = 0;
}

// The area of interest, converted as the crop converts it, is measured by the overview,
// which holds the product's reader.
void CSkyloomChild::OnRegionStatistics() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc || !doc->m_bTracker || !products::IsMeasuredProduct(doc->m_strExtension)) return;
    // Uses the same conversion and clamping as OnCrop, so the statistics cover exactly the pixels
    // a crop would take.
    doc->m_productRect = fullres::CropRectangle(
        m_aoiRect, Placement(), static_cast<int>(std::min<std::uint32_t>(doc->m_display.cols, INT32_MAX)),
        static_cast<int>(std::min<std::uint32_t>(doc->m_display.rows, INT32_MAX)));
    doc->UpdateAllViews(nullptr, HINT_REGION_STATS);
}

void CSkyloomChild::OnImageCoords() {
    if (CSkyloomDoc* doc = GetDocument()) doc->m_coordMode = COORDS_IMAGE;
}

void CSkyloomChild::OnGeocodedCoords() {
    if (CSkyloomDoc* doc = GetDocument()) doc->m_coordMode = COORDS_GEOCODED;
}

void CSkyloomChild::OnRunStatistics() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    // Starts the statistics program, looking first in the install folder and then on the search
    // path. The document's image path is its only argument.
    platform::startProgram("Pixtally.exe", g_strInstallDir, platform::ProgramSearch::FolderThenPath,
                           {doc->m_strImagePath});
}

void CSkyloomChild::OnFileSaveAs() {}

void CSkyloomChild::OnChangeBands() {
    // Band changes are handled by the document's command object; without one, nothing happens.
    if (CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(GetDocument())) commands->OnChangeBands();
}

void CSkyloomChild::OnEditCopy() {
    // Before any read the bitmap is null, and nothing is copied.
    if (m_pMemDC.isNull()) return;
    // copy() gives the clipboard an image of its own, detached from the view's bitmap, which later
    // builds replace.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setImage(m_pMemDC.copy());
}

// ---------------------------------------------------------------- brightness, contrast, stretch

void CSkyloomChild::OnBrightContrast() { fullres::services::ShowBrightContrast(*this); }

long CSkyloomChild::OnBrightContrastChanged() {
    CSkyloomDoc* doc = GetDocument();
    // Values are taken only when the full-resolution flag is exactly 1.
    if (!doc || doc->m_state.bFullResLoaded != 1) {
        platform::AfxMessageBox("Image Data NULL");
        return 0;
    }
    // The service writes the dialog's values into m_brightness and m_contrast. BuildDisplay then
    // applies them through its render settings.
    fullres::services::BrightContrastValues(*this, m_brightness, m_contrast);
    BuildDisplay();
    Invalidate();
    return 0;
}

int CSkyloomChild::PrepareStretch() {
    // The display rows must be copied successfully before the stretch engine is prepared. On
    // failure the engine is not touched and -1 comes back.
    if (CopyDisplayRows() != 1) return -1;
    fullres::services::PrepareStretch(*this);
    return 1;
}

void CSkyloomChild::OnCreateLut() {
    CSkyloomDoc* doc = GetDocument();
    if (!doc || doc->m_state.bFullResLoaded != 1) return;
    if (CopyDisplayRows() != 1) return;
    // m_bStretchActive is set only when the sheet actually opened. OnStretch and OnLoadLut test it
    // again after calling this method.
    if (fullres::services::OpenStretchSheet(*this)) m_bStretchActive = true;
}

void CSkyloomChild::OnStretch(int mode) {
    // A stretch without an open sheet first tries to open one. If that fails (nothing loaded, or
    // the sheet refused), the stretch is dropped.
    if (!m_bStretchActive) OnCreateLut();
    if (!m_bStretchActive) return;
    if (PrepareStretch() == 1 && fullres::services::ApplyStretch(*this, mode)) BuildDisplay();
    BuildDisplay();
}

void CSkyloomChild::OnStretchCustom() { OnCreateLut(); }

void CSkyloomChild::OnLoadLut() {
    if (!m_bStretchActive) OnCreateLut();
    // A LUT is loaded only into an open sheet whose input rows were prepared.
    if (m_bStretchActive && PrepareStretch() == 1) fullres::services::LoadLut(*this);
}

void CSkyloomChild::OnSaveLut() {
    if (m_bStretchActive) fullres::services::SaveLut(*this);
}

long CSkyloomChild::ApplyStretch() {
    if (PrepareStretch() != 1) return 0;
    // The mode is whatever the sheet holds (kSheetMode), not one of the menu modes.
    if (fullres::services::ApplyStretch(*this, fullres::services::kSheetMode)) BuildDisplay();
    return 0;
}

long CSkyloomChild::OnHistoApply() {
    // The stretch engine gets freshly prepared rows before it takes its minimum and maximum.
    if (PrepareStretch() == 1) fullres::services::StretchMinMax(*this);
    return 0;
}

// The stretched rows go into the bitmap through the view's own rendering, so its
// brightness and contrast stay applied.
long CSkyloomChild::OnStretchDone() {
    CSkyloomDoc* doc = GetDocument();
    // Nothing is rebuilt without a document, a loaded full-resolution window and a bitmap.
    if (!doc || doc->m_state.bFullResLoaded != 1 || m_pMemDC.isNull()) return 0;
    // The wait cursor stays up for the length of the rebuild and is restored when this scope ends.
    platform::WaitCursor wait;
    BuildDisplay();
    return 0;
}

long CSkyloomChild::OnHistoClosed() {
    fullres::services::CloseStretchSheet(*this);
    // Closing the sheet ends the stretch: later builds use the plain display rows again, and Save
    // LUT is disabled.
    m_bStretchActive = false;
    return 0;
}

// The message parameters are not used. An unknown message returns 0, as every handler does.
long CSkyloomChild::SendMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    switch (message) {
    case WM_CHILD_STRETCH_DONE: return OnStretchDone();
    case WM_HISTO_APPLY: return OnHistoApply();
    case WM_STRETCH_OPTIONS: return ApplyStretch();
    case WM_HISTO_CLOSED: return OnHistoClosed();
    case WM_BRIGHT_CONTRAST: return OnBrightContrastChanged();
    case WM_VECTOR_REDRAW: return OnVectorRedraw();
    default: return 0;
    }
}

// Dropped by the event loop when the view is gone before it runs.
void CSkyloomChild::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The view is the context object of the queued call, so the call runs later from the event
    // loop with the message and parameters copied into the lambda.
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- printing

void CSkyloomChild::PrintImage(QPainter& dc) {
    QPaintDevice* device = dc.device();
    if (!device) return;
    if (!IsPrinting(dc)) {
        // A screen paint only records the screen's DPI; nothing is printed.
        m_screenDpi = QSize(device->logicalDpiX(), device->logicalDpiY());
        return;
    }
    // If the view was never painted on screen, the widget's own DPI stands in for the screen DPI.
    if (m_screenDpi.isEmpty()) m_screenDpi = QSize(logicalDpiX(), logicalDpiY());
    m_printerDpi = QSize(device->logicalDpiX(), device->logicalDpiY());
    const int sx = fullres::PrintScale(m_printerDpi.width(), m_screenDpi.width());
    const int sy = fullres::PrintScale(m_printerDpi.height(), m_screenDpi.height());
    // The printed size is the bitmap side times each scale. With scale 4 and m_size 500, the print
    // covers 2000 x 2000 printer pixels.
    m_printSize = QSize(m_size * sx, m_size * sy);
    dc.drawImage(QRect(QPoint(0, 0), m_printSize), m_pMemDC);
    // The print holds the whole bitmap, whatever the zoom: so do its layers.
    if (m_pDoc && fullres::services::LayerCount(*m_pDoc) > 0)
        sky::layers::Draw(*m_pDoc, dc,
                          sky::layers::FullResPrinted(*m_pDoc, m_size, m_window,
                                                      m_printSize.width(), m_printSize.height()),
                          false);
}

// Returns false when the print dialog is cancelled, and OnFilePrint then stops.
bool CSkyloomChild::OnPreparePrinting(QPrinter& printer) { return sky::printing::AskPrinter(this, printer); }

void CSkyloomChild::OnPrint(QPrinter& printer) {
    // Printing goes through OnDraw. That skips the black margin, the read, the on-screen layers
    // and the tracker, and DrawImage's call to PrintImage draws the scaled page.
    sky::printing::PrintPage(printer, [this](QPainter& dc) { OnDraw(dc); });
}

void CSkyloomChild::OnFilePrint() {
    CSkyloomApp* app = AfxGetApp();
    if (!app || !OnPreparePrinting(app->Printer())) return;
    OnPrint(app->Printer());
}

void CSkyloomChild::OnFilePrintDirect() {
    // Prints with the application printer as it stands, without asking.
    if (CSkyloomApp* app = AfxGetApp()) OnPrint(app->Printer());
}

void CSkyloomChild::OnFilePrintPreview() {
    if (CSkyloomApp* app = AfxGetApp())
        sky::printing::ShowPreview(this, app->Printer(), [this](QPainter& dc) { OnDraw(dc); });
}
