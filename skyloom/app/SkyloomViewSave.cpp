// Save As of the overview: the writer chosen by the image's extension and the type
// of the file chosen.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "skyloom/app/SaveAsPlan.h"

void CSkyloomView::OnFileSaveAs() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const std::string source = m_pDoc->m_strImagePath;
    const std::string sourceExt = GetWindowText();
    sky::saving::SaveDialogSetup setup;
    if (!sky::saving::SaveDialogFor(sourceExt, setup)) {
        platform::AfxMessageBox(sky::saving::kCannotSave);
        return;
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Save;
    request.defaultExt = setup.defaultExt;
    request.initialName = setup.initialName;
    request.filter = setup.filter;
    const std::optional<std::string> chosen = platform::GetSaveFileName(request);
    if (!chosen) return;
    const sky::saving::SavePlan plan = sky::saving::PlanSaveAs(sourceExt, *chosen);
    if (!plan.refusal.empty()) {
        platform::AfxMessageBox(plan.refusal);
        return;
    }
    m_fileFormats.m_pDoc = m_pDoc;
    using sky::saving::SaveWriter;
    switch (plan.writer) {
    case SaveWriter::GeoTiffWithLut: m_fileFormats.SaveGeoTiffWithLut(source, plan.destination); break;
    case SaveWriter::GeoTiffToMrz: m_fileFormats.ImportGeoTiffToMrz(source, plan.destination); break;
    case SaveWriter::MrzToGeoTiff: m_fileFormats.ExportMrzToGeoTiff(source, plan.destination); break;
    case SaveWriter::MrzToMrz: m_fileFormats.SaveAsMrz(source, plan.destination); break;
    case SaveWriter::MrzToBmp: m_fileFormats.ExportBmp(plan.destination); break;
    case SaveWriter::None: break;
    }
    // Saved onto the open file: the document shows the file as saved, its display
    // (table, brightness and contrast) being in the samples now.
    ReopenIfReplaced(m_pDoc);
}

// Burn Lut writes the image through Save As, whose GeoTIFF branch burns the table in.
void CSkyloomView::OnBurnLut() { OnFileSaveAs(); }
