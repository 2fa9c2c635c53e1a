#include "SkyloomDocObjects.h"

#include "LoadToolDlg.h"
#include "SkyloomChild.h"
#include "SkyloomView.h"

#include "skyloom/doc/SkyloomDoc.h"
#include "skyloom/vector/Layers.h"
#include "skyloom/vector/gui/VectorAttributes.h"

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
        doc.m_pLoadTool.adopt(new CLoadToolDlg);
    });
}
