// The overview's filters, wavelet fusion and band ratios.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "skyloom/app/Hints.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/enhance/Wavelet.h"

#include <algorithm>
#include <vector>

// Both filter ids open the same tool window. Wavelet fusion is enabled for a window titled "mrz"
// or once an image is loaded. Band ratio is enabled only for a document whose extension is "mrz".
void CSkyloomView::MapFilterCommands() {
    for (int id : {ID_FILTERS, ID_FILTERS_ALT}) MapCommand(id, [this] { OnFilters(); });
    MapCommand(ID_WAVELET_FUSION, [this] { OnWaveletFusion(); });
    MapUpdate(ID_WAVELET_FUSION, [this](platform::CCmdUI& ui) {
        const CSkyloomDoc* doc = GetDocument();
        ui.Enable(doc && (GetWindowText() == "mrz" || doc->m_state.bImageLoaded != 0));
    });
    MapCommand(ID_BAND_RATIO, [this] { OnBandRatio(); });
    MapUpdate(ID_BAND_RATIO, [this](platform::CCmdUI& ui) {
        const CSkyloomDoc* doc = GetDocument();
        ui.Enable(doc && doc->m_strExtension == "mrz");
    });
}

void CSkyloomView::OnFilters() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    // The filter dialog is created on first use and kept. It is bound to the document current at
    // that moment, and later calls only show it again.
    if (!m_pFilterDlg) {
        m_pFilterDlg = std::make_unique<CFilterDialog>();
        m_pFilterDlg->m_pDoc = m_pDoc;
        m_pFilterDlg->Create();
    }
    platform::showToolWindow(m_pFilterDlg.get());
}

// The shown image from the display rows as they stand; a shown stretch is applied
// to them again.
void CSkyloomView::ShowFilteredRows() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1 || !RowsHold(*m_pDoc)) return;
    // While a stretch is shown, RenderBitmap reads the saved rows, so the stretch is prepared and
    // applied again to follow the changed display rows before they are rendered.
    if (m_bStretchActive && PrepareStretch() && m_histoWorking.m_pSheet) m_histoWorking.ApplyStretch();
    RenderBitmap();
    Invalidate();
}

void CSkyloomView::OnWaveletFusion() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    if (GetWindowText() != "mrz" && doc.m_state.bImageLoaded == 0) return;
    if (doc.m_state.bImageLoaded != 1 || !RowsHold(doc)) return;
    const int w = doc.m_displayWidth, h = doc.m_displayHeight;
    // The fusion works on copies of the first image's display bytes. A cancelled dialog, a failed
    // load or a size mismatch therefore leaves the document's rows as they were.
    std::vector<std::vector<std::uint8_t>> first(static_cast<std::size_t>(h));
    std::vector<std::uint8_t*> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        first[y].assign(doc.m_ppRgbRows[y], doc.m_ppRgbRows[y] + 3 * std::size_t(w));
        rows[y] = first[y].data();
    }
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogKind::Open;
    request.initialName = "*.mrz";
    request.filter = "(*.mrz)|*.mrz|(*.*)|*.*|";
    const auto path = platform::GetOpenFileName(request);
    if (!path) return;
    // The second image is loaded into a document of its own: this one keeps its path.
    auto second = std::make_unique<CSkyloomDoc>();
    second->m_pDisplayWnd = this;
    second->m_strImagePath = *path;
    second->m_strExtension = "mrz";
    second->m_state.bFullResolution = doc.m_state.bFullResolution;
    second->m_redBand = doc.m_redBand;
    second->m_greenBand = doc.m_greenBand;
    second->m_blueBand = doc.m_blueBand;
    CFileFormats formats;
    formats.m_pDoc = second.get();
    // Any result other than 1 from LoadMrz8 ends the command without a message of its own.
    if (formats.LoadMrz8(*path) != 1) return;
    // Both width and height must match exactly. For example, 512×512 against 512×480 is rejected.
    if (second->m_displayWidth != w || second->m_displayHeight != h || second->m_ppRgbRows.Count() < h) {
        platform::AfxMessageBox("The second image must have the display size of the first");
        return;
    }
    platform::AfxMessageBox("Starting inverse DWT");
    wavelet::FuseDisplays(rows.data(), second->m_ppRgbRows.data(), w, h);
    platform::AfxMessageBox("Ready to display (Reconstructed) transformed image!");
    // The fused result is taken from the copies in first and written back over the document's
    // display rows.
    for (int y = 0; y < h; ++y) std::copy(first[y].begin(), first[y].end(), doc.m_ppRgbRows[y]);
    // Redrawing through ShowFilteredRows re-applies an active stretch to the fused rows.
    ShowFilteredRows();
    platform::AfxMessageBox("DWT Synthesis Analysis Completed.");
}

void CSkyloomView::OnBandRatio() {
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_strExtension != "mrz") return;
    m_fileFormats.m_pDoc = m_pDoc;
    // The path is cleared before the band arithmetic runs, so a path left from an earlier run is
    // not carried into this one.
    m_fileFormats.m_writtenPath.clear();
    m_fileFormats.MrzBandArithmetic();
    ReopenIfReplaced();
}
