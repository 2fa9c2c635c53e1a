#include "SkyloomChild.h"

CSkyloomChild::CSkyloomChild() { setObjectName("CSkyloomChild"); }

CSkyloomChild::~CSkyloomChild() = default;

CSkyloomDoc* CSkyloomChild::GetDocument() const {
    return static_cast<CSkyloomDoc*>(platform::CView::GetDocument());
}
