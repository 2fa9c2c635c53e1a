/*
 * Forwards the full-resolution view's requests to the document's numeric values dialog, pixel
 * grabber, vector layers and vector properties dialog, and to the view's own brightness and
 * contrast dialog and stretch engine. An absent document dialog or layer list is reported as an
 * empty state, 0, null or false rather than touched. The stretch functions share the view's
 * CHistoWorking engine: OpenStretchSheet runs PrepareStretch and must precede ApplyStretch, which
 * fails until the engine has a sheet.
 */
#include "SkyloomChildServices.h"

#include "FullResRender.h"
#include "Hints.h"
#include "SkyloomChild.h"
#include "SkyloomGlobals.h"

#include "platform/gui/Desktop.h"
#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/enhance/PixelGrabber.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorProps.h"

namespace fullres::services {

// With no dialog every switch reads false, so callers get the same state as a dialog with all
// switches off.
NumericValuesState NumericValues(const CSkyloomDoc& doc) {
    const CNumericValues* dlg = doc.m_pNumericValues.get();
    if (!dlg) return {};
    // The dialog keeps its switches as ints; any non-zero value counts as on, and its shown flag
    // fills the created field.
    return {dlg->m_bRaw != 0, dlg->m_bEnhanced != 0, dlg->m_bShown != 0};
}

// Copies the caption, the three band labels, the position text and the neighbourhood grid into the
// dialog's own content, then lets the dialog fill itself against this document.
bool ShowNumericValues(CSkyloomDoc& doc, const NumericValuesContent& content, const numvals::Neighbourhood& cells) {
    CNumericValues* dlg = doc.m_pNumericValues.get();
    if (!dlg) return false;
    CNumericValues::Content shown;
    shown.caption = content.caption;
    for (int c = 0; c < 3; ++c) shown.bandLabels[c] = content.bandLabels[c];
    shown.position = content.position;
    shown.cells = cells;
    dlg->Fill(&doc, shown);
    return true;
}

// The global qualifier picks the outer function; unqualified, the name would also find this
// wrapper.
void AddGrabbedPixel(CSkyloomDoc& doc, float red, float green, float blue) {
    ::AddGrabbedPixel(doc, red, green, blue);
}

// Reads the count straight from the list, so it is 0 both when the list is missing and when it is
// empty.
int LayerCount(const CSkyloomDoc& doc) { return doc.m_pLayers ? doc.m_pLayers->m_nLayers : 0; }

CLayers* Layers(CSkyloomDoc& doc) { return doc.m_pLayers.get(); }

// A missing properties dialog and a dialog with no active layer both give NoActiveLayer; QueryAt
// is reached only after both checks pass.
VectorQuery QueryActiveLayer(CSkyloomDoc& doc, int x, int y, bool onlyInQueryMode) {
    CVectorProps* props = doc.m_pVectorProps.get();
    CShape* layer = props ? props->ActiveLayer() : nullptr;
    if (!layer) return VectorQuery::NoActiveLayer;
    if (onlyInQueryMode && !layer->m_bQueryMode) return VectorQuery::QueryOff;
    props->QueryAt(x, y, 0);
    return VectorQuery::Queried;
}

// m_pBrightContrast must be non-null, since it is dereferenced unchecked. The window is created
// only once. The view's current values are copied in before OnInitDialog, so the dialog opens
// showing them. Without a document, the caption uses g_strOpenTitle.
bool ShowBrightContrast(CSkyloomChild& view) {
    CBrightContrast& dlg = *view.m_pBrightContrast;
    if (!dlg.HasWindow()) dlg.Create();
    const CSkyloomDoc* doc = view.GetDocument();
    dlg.setWindowTitle(QString::fromStdString("Bright/Contrast : " + (doc ? doc->m_strImageTitle : g_strOpenTitle)));
    dlg.m_pOwner = &view;
    dlg.m_nBrightness = view.m_brightness;
    dlg.m_nContrast = view.m_contrast;
    dlg.OnInitDialog();
    platform::showToolWindow(&dlg);
    return true;
}

// Reads the dialog's values, not the view's, so it returns what the user set there.
void BrightContrastValues(const CSkyloomChild& view, int& brightness, int& contrast) {
    brightness = view.m_pBrightContrast->m_nBrightness;
    contrast = view.m_pBrightContrast->m_nContrast;
}

// Stores raw pointers into the view's row vectors. Run it again after any of those vectors
// reallocates, or the engine keeps stale pointers. The raw rows stay null unless the view holds
// value rows.
void PrepareStretch(CSkyloomChild& view) {
    CHistoWorking& engine = view.m_histoWorking;
    engine.m_nRows = view.m_size;
    engine.m_nCols = view.m_size;
    engine.m_ppUnstretched = view.m_ppRgbRows.data();
    engine.m_ppRaw = view.m_bValueRows ? view.m_ppFloatRows.data() : nullptr;
    engine.m_shown = view.m_shown;
    engine.m_ppDisplay = view.m_ppStretchedRows.data();
    engine.m_pOwner = &view;
}

// Fails only without a document. The engine is rebound to the view's buffers before the sheet
// opens, and completion is reported to the view as WM_CHILD_STRETCH_DONE.
bool OpenStretchSheet(CSkyloomChild& view) {
    CSkyloomDoc* doc = view.GetDocument();
    if (!doc) return false;
    PrepareStretch(view);
    CHistoWorking& engine = view.m_histoWorking;
    engine.m_pDoc = doc;
    engine.m_strLutFile = doc->m_strLutFile;
    engine.m_nNotifyMessage = WM_CHILD_STRETCH_DONE;
    engine.OpenStretchSheet();
    return true;
}

// Fails while no sheet is open. Passing kSheetMode leaves the sheet's own mode in place.
bool ApplyStretch(CSkyloomChild& view, int mode) {
    CHistoWorking& engine = view.m_histoWorking;
    if (!engine.m_pSheet) return false;
    if (mode != kSheetMode) engine.m_pSheet->m_nMode = mode;
    engine.ApplyStretch();
    return true;
}

bool StretchMinMax(CSkyloomChild& view) {
    view.m_histoWorking.StretchMinMax();
    return true;
}

bool LoadLut(CSkyloomChild& view) {
    view.m_histoWorking.LoadLut();
    return true;
}

bool SaveLut(CSkyloomChild& view) {
    view.m_histoWorking.SaveLut();
    return true;
}

// Hides the window before destroying it.
void CloseStretchSheet(CSkyloomChild& view) {
    view.m_histoWorking.ShowWindow(false);
    view.m_histoWorking.DestroyWindow();
}

}  // namespace fullres::services
