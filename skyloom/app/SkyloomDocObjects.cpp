#include "SkyloomDocObjects.h"

#include "LoadToolDlg.h"
#include "SkyloomChild.h"
#include "SkyloomView.h"
#include "Hints.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/enhance/PixelGrabber.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorAttributes.h"
#include "skyloom/vector/gui/VectorProps.h"

namespace {

// A layer's redraw request reaches the document's first view, as message 1094 would.
void SendVectorRedraw(platform::CDocument* doc) {
    if (!doc || doc->views().empty()) return;
    platform::CView* first = doc->views().front();
    if (auto* view = dynamic_cast<CSkyloomView*>(first))
        view->OnVectorRedraw(1, 0);
    else if (auto* child = dynamic_cast<CSkyloomChild*>(first))
        child->OnVectorRedraw();
}

// The dialog's redraw request: message 1094 to the document's first view.
void SendToFirstView(platform::CDocument* doc, unsigned message, std::uintptr_t, std::intptr_t) {
    if (message == WM_VECTOR_REDRAW) SendVectorRedraw(doc);
}

VectorPropsVariant SkyloomVectorProps() {
    VectorPropsVariant v = VectorPropsVariant::Skyloom();
    v.sendToFirstView = SendToFirstView;
    return v;
}

LayerVariant SkyloomLayers() {
    LayerVariant v = LayerVariant::Skyloom();
    v.redraw = SendVectorRedraw;
    v.attributesWindow = [] { return std::make_unique<CVectorAttributes>(); };
    return v;
}

}  // namespace

void InstallDocumentObjects() {
    // In creation order: layer list, vector properties, data profile, pixel grabber,
    // Load Tool, numeric values. Each joins here once its class is part of the program.
    CSkyloomDoc::SetOwnedObjectsFactory([](CSkyloomDoc& doc) {
        doc.m_pLayers.adopt(new CLayers(SkyloomLayers()));
        doc.m_pVectorProps.adopt(new CVectorProps(SkyloomVectorProps()));
        doc.m_pDepthProfile.adopt(new CDepthProfile);
        doc.m_pPixelGrabber.adopt(new CPixelGrabber);
        doc.m_pLoadTool.adopt(new CLoadToolDlg);
        doc.m_pNumericValues.adopt(new CNumericValues(&doc));
    });
}
