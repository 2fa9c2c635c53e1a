#pragma once
// The full-resolution view: the view of the second document template. Each one
// shows a square part of the document's image at one view pixel per image pixel.
#include "platform/gui/ScrollView.h"
#include "skyloom/doc/SkyloomDoc.h"

class CSkyloomChild : public platform::CScrollView {
    Q_OBJECT
public:
    CSkyloomChild();
    ~CSkyloomChild() override;

    // The view's document, always a CSkyloomDoc (null before the view joins one).
    CSkyloomDoc* GetDocument() const;
};
