#include "SkyloomChildServices.h"

#include "FullResRender.h"
#include "Hints.h"
#include "SkyloomChild.h"
#include "SkyloomGlobals.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/vector/Layers.h"

namespace fullres::services {

NumericValuesState NumericValues(const CSkyloomDoc&) { return {}; }

bool ShowNumericValues(CSkyloomDoc&, const NumericValuesContent&, const fullres::NumericGrids&) { return false; }

void AddGrabbedPixel(CSkyloomDoc&, float, float, float) {}

int LayerCount(const CSkyloomDoc& doc) { return doc.m_pLayers ? doc.m_pLayers->m_nLayers : 0; }

CLayers* Layers(CSkyloomDoc& doc) { return doc.m_pLayers.get(); }

// The vector properties dialog chooses the active layer; until it is part of the
// program no layer is active.
VectorQuery QueryActiveLayer(CSkyloomDoc&, int, int, bool) { return VectorQuery::NoActiveLayer; }

bool ShowBrightContrast(CSkyloomChild& view) {
    CBrightContrast& dlg = *view.m_pBrightContrast;
    if (!dlg.HasWindow()) {
        dlg.Create();
        dlg.setWindowTitle(QString::fromStdString("Bright/Contrast : " + g_strOpenTitle));
    }
    dlg.m_pOwner = &view;
    dlg.m_nBrightness = view.m_brightness;
    dlg.m_nContrast = view.m_contrast;
    dlg.OnInitDialog();
    dlg.show();
    dlg.raise();
    return true;
}

void BrightContrastValues(const CSkyloomChild& view, int& brightness, int& contrast) {
    brightness = view.m_pBrightContrast->m_nBrightness;
    contrast = view.m_pBrightContrast->m_nContrast;
}

void PrepareStretch(CSkyloomChild& view) {
    CHistoWorking& engine = view.m_histoWorking;
    engine.m_nRows = view.m_size;
    engine.m_nCols = view.m_size;
    engine.m_ppUnstretched = view.m_ppRgbRows.data();
    engine.m_ppRaw = view.m_bValueRows ? view.m_ppFloatRows.data() : nullptr;
    engine.m_ppDisplay = view.m_ppStretchedRows.data();
    engine.m_pOwner = &view;
}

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

void CloseStretchSheet(CSkyloomChild& view) {
    view.m_histoWorking.ShowWindow(false);
    view.m_histoWorking.DestroyWindow();
}

}  // namespace fullres::services
