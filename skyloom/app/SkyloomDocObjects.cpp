#include "SkyloomDocObjects.h"

#include "LoadToolDlg.h"

#include "skyloom/doc/SkyloomDoc.h"

void InstallDocumentObjects() {
    // In creation order: layer list, vector properties, data profile, pixel grabber,
    // Load Tool, numeric values. Each joins here once its class is part of the program.
    CSkyloomDoc::SetOwnedObjectsFactory([](CSkyloomDoc& doc) { doc.m_pLoadTool.adopt(new CLoadToolDlg); });
}
