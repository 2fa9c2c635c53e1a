#pragma once
// What the two display programs do differently with the same layer list and layers,
// in one record: Skyloom's form and the older form that Tessmark carries.
#include "skyloom/vector/AttributesWindow.h"

#include <functional>
#include <memory>

namespace platform {
class CDocument;
}

struct LayerVariant {
    // Display size of a new list, in pixels.
    int defaultViewSize = 600;
    // Layers take the list's image path (the source of polygon extraction).
    bool keepsImagePath = true;
    // The list hands its sampling steps to the layers before drawing.
    bool handsSteps = true;
    // Lines take the colour scheme; otherwise they are drawn in the outline pen.
    bool schemeColoursLines = true;

    // Asks the document's first view to redraw the layers; installed by the program.
    std::function<void(platform::CDocument*)> redraw;
    // Makes a layer's attribute window object (not yet its window).
    std::function<std::unique_ptr<IAttributesWindow>()> attributesWindow;

    static LayerVariant Skyloom() { return {}; }
    static LayerVariant Tessmark() {
        LayerVariant v;
        v.defaultViewSize = 700;
        v.keepsImagePath = false;
        v.handsSteps = false;
        v.schemeColoursLines = false;
        return v;
    }
};
