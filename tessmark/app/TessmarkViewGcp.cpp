// The image view's GCP work: picking by mouse and keys, prediction, GCP Collection,
// Accept and Load Gcp Data; then Rectify, Register and the band combination.
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkView.h"
#include "tessmark/gui/MosaicDlg.h"

#include "platform/core/Messages.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/RectifyCommands.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kNoReference = "Reference Image Does not exist";
constexpr const char* kNoUncorrected = "Uncorrected Image Does not exist";

// Builds the status-bar text for a pick, giving the full-resolution point as row (its y) and then
// column (its x). Any role other than the corrected one reads as "Uncorrected", so only the two
// picking roles should reach it.
QString PickText(int role, platform::CPoint full) {
    return QString(role == CTessmarkDoc::kCorrected ? "Corrected image -> Row -> %1, Col -> %2"
                                                    : "Uncorrected image -> Row -> %1, Col -> %2")
        .arg(full.y)
        .arg(full.x);
}

}  // namespace

// Tests against the reduced display (view rows and columns, not full-resolution pixels), as the
// half-open ranges [0, cols) and [0, rows). With no image open it is always false.
bool CTessmarkView::InsideDisplay(QPoint p) const {
    const tessmark::IImageFile* image = Image();
    return image && p.x() >= 0 && p.y() >= 0 && p.x() < image->GetViewCols() && p.y() < image->GetViewRows();
}

// Only raises the flag, once both halves of a GCP are picked. Each half may come from a different
// image's view. FinishAccepted lowers it again.
void CTessmarkView::SetPairFlag() {
    auto& state = State();
    if (state.referencePicked && state.uncorrectedPicked) state.pairPicked = true;
}

// Asks the fit for the uncorrected point that matches a master pick. All documents redraw their
// markers only when a prediction was made.
void CTessmarkView::PredictUncorrected(platform::CPoint reference) {
    if (tessmark::PredictUncorrected(State(), reference)) m_app.UpdateEveryDocument(tessmark::HINT_MARKER);
}

// Writes the pick into the half of the current GCP that matches this document's role. The picked
// flag rises even when there is no current GCP. Mouse picks pass fillColumnRow so a master pick
// predicts its partner; arrow-key steps pass false and predict nothing.
void CTessmarkView::PickAt(platform::CPoint full, bool fillColumnRow) {
    CTessmarkDoc* doc = GetDocument();
    auto& state = State();
    const int role = doc->m_role;
    if (role == CTessmarkDoc::kCorrected) {
        if (state.currentGcp) state.currentGcp->m_reference = full;
        if (fillColumnRow) PredictUncorrected(full);
        state.referencePicked = true;
    } else if (role == CTessmarkDoc::kUncorrected) {
        if (state.currentGcp) state.currentGcp->m_uncorrected = full;
        state.uncorrectedPicked = true;
    }
    // Pane 1 of the main window's status bar shows only picks from the two image roles.
    if ((role == CTessmarkDoc::kCorrected || role == CTessmarkDoc::kUncorrected) && m_app.m_pMainWnd)
        m_app.m_pMainWnd->SetPaneText(1, PickText(role, full).toStdString());
    m_app.ShowPickInDialog();
}

void CTessmarkView::OnLButtonDown(QPoint p) {
    tessmark::IImageFile* image = Image();
    if (!image || m_app.IsBusy()) return;
    // The scroll offset turns the window point into a display point q, and the sampling steps
    // scale q to full resolution. With steps 4 and scroll (0,100), window point (10,20) gives
    // q=(10,120) and full=(40,480).
    const QPoint q = p + GetScrollPosition();
    image->m_viewSize = {q.x(), q.y()};
    if (InsideDisplay(p)) {
        m_marker = q;
        image->m_viewPoint = {q.x(), q.y()};
        const platform::CPoint full{q.x() * image->m_colStep, q.y() * image->m_rowStep};
        // A vertex of the mosaic while the mosaic dialog adds them: nothing else.
        if (GetDocument()->m_role == CTessmarkDoc::kCorrected && m_app.MosaicDlg().TakeClick(full)) return;
        image->m_overviewCentre = full;
        PickAt(full, true);
        DrawGcpMarker();
        // The flag and hint make the document's other views, such as its overview, move their
        // marker. This view is the sender, so it is skipped: it drew its own marker just above.
        GetDocument()->m_overviewMarkerFlag = 1;
        GetDocument()->UpdateAllViews(this, tessmark::HINT_MARKER);
        // Dragging is tracked only when the press landed inside the display.
        m_buttonDown = true;
    }
    // Runs even for a click outside the display, because the other image's view may have completed
    // the pair.
    SetPairFlag();
}

void CTessmarkView::OnMouseMove(QPoint p) {
    // While the button is held, each move is handled as a fresh press, so a drag keeps re-picking
    // under a hidden cursor.
    if (m_buttonDown) {
        viewport()->setCursor(Qt::BlankCursor);
        OnLButtonDown(p);
    } else {
        viewport()->setCursor(Qt::CrossCursor);
    }
}

void CTessmarkView::OnLButtonUp() {
    m_buttonDown = false;
    viewport()->setCursor(Qt::CrossCursor);
}

void CTessmarkView::OnKeyDown(int key) {
    tessmark::IImageFile* image = Image();
    if (!image || m_app.IsBusy()) return;
    // Each arrow moves the marker by one sampling step. Left and Up stop only when the coordinate
    // is exactly zero, so with colStep 4 a marker at x=2 goes to -2. There it is outside the
    // display and nothing is picked, though the view still repaints. Other keys return without
    // repainting.
    switch (key) {
    case Qt::Key_Left:
        if (m_marker.x() != 0) m_marker.rx() -= image->m_colStep;
        break;
    case Qt::Key_Up:
        if (m_marker.y() != 0) m_marker.ry() -= image->m_rowStep;
        break;
    case Qt::Key_Right:
        if (m_marker.x() < image->GetViewCols()) m_marker.rx() += image->m_colStep;
        break;
    case Qt::Key_Down:
        if (m_marker.y() < image->GetViewRows()) m_marker.ry() += image->m_rowStep;
        break;
    default: return;
    }
    if (InsideDisplay(m_marker)) {
        const platform::CPoint full{m_marker.x() * image->m_colStep, m_marker.y() * image->m_rowStep};
        image->m_overviewCentre = full;
        // Key steps do not predict the uncorrected point.
        PickAt(full, false);
        DrawGcpMarker();
        CTessmarkDoc* doc = GetDocument();
        doc->m_overviewMarkerFlag = 1;
        doc->UpdateAllViews(this, tessmark::HINT_MARKER);
    }
    Invalidate();
    SetPairFlag();
}

void CTessmarkView::OnCollectGcps() {
    auto& state = State();
    // Works only in an open GCP session and when the app is not busy. The master is checked before
    // the uncorrected image, so its message wins when both are missing.
    if (!state.gcpSessionOpen || m_app.IsBusy()) return;
    if (!state.correctedOpen) {
        platform::AfxMessageBox(kNoReference);
        return;
    }
    if (!state.uncorrectedOpen) {
        platform::AfxMessageBox(kNoUncorrected);
        return;
    }
    CPointInfoDlg& dlg = m_app.PointInfoDlg();
    dlg.ShowWindow();
    dlg.FillHiddenLists();
    // The point picked so far.
    m_app.ShowPickInDialog();
    // The next id is one past the last GCP's id, so a last id of 7 gives 8; an empty list starts
    // at 1.
    dlg.SetNextId(state.gcpList.empty() ? 1 : state.gcpList.back().m_id + 1);
}

void CTessmarkView::OnAcceptGcp() {
    auto& state = State();
    if (m_app.IsBusy()) return;
    // When the point dialog has a check point selected and it is still in the list, Accept turns
    // it into a highlighted GCP, marks the list unsaved and stops there. No new pair is accepted
    // on this path.
    if (m_app.PointInfoShown()) {
        if (const auto id = m_app.PointInfoDlg().TakeSelectedCheckPoint()) {
            const auto it = std::find_if(state.gcpList.begin(), state.gcpList.end(),
                                         [&](const tessmark::CGcpData& g) { return g.m_id == *id; });
            if (it != state.gcpList.end()) {
                it->m_checkPoint = 0;
                it->m_highlight = 1;
                state.gcpsUnsaved = true;
                m_app.UpdateEveryDocument(tessmark::HINT_MARKER);
                return;
            }
        }
    }
    if (!state.pairPicked || !tessmark::AcceptCurrentGcp(state)) return;
    // The dialog offers the second order only from six GCPs on.
    if (state.gcpList.size() >= 6 && m_app.PointInfoShown()) m_app.PointInfoDlg().SetSecondOrderAvailable(true);
    FinishAccepted();
}

void CTessmarkView::FinishAccepted() {
    auto& state = State();
    // The fit is redone at the chosen order, and the picked and predicted flags are cleared so the
    // next GCP starts from nothing. pairPicked is cleared only after the marker is drawn.
    tessmark::RefitChosenOrder(state);
    state.referencePicked = false;
    state.uncorrectedPicked = false;
    state.gcpPredicted = false;
    GetDocument()->RefreshGcpGrid();
    if (m_app.PointInfoShown()) m_app.PointInfoDlg().SetNextId(state.nextGcpId);
    m_app.ShowPickInDialog();
    DrawGcpMarker();
    state.pairPicked = false;
    m_app.UpdateEveryDocument(tessmark::HINT_MARKER);
}

void CTessmarkView::OnLoadGcpData() {
    if (!State().gcpSessionOpen || !m_app.PointInfoShown() || !m_app.m_pMainWnd) return;
    // The refit and refresh follow only when the main frame's load answers 1.
    if (m_app.m_pMainWnd->OnLoadGcpData() != 1) return;
    FinishAccepted();
}

void CTessmarkView::OnRectify() {
    if (m_app.IsBusy()) return;
    CTessmarkApp::Busy busy(m_app);
    const tessmark::IImageFile* master = nullptr;
    // The master is the last corrected document in the list, and it may be null.
    for (CTessmarkDoc* doc : m_app.Documents())
        if (doc->m_role == CTessmarkDoc::kCorrected) master = doc->Image();
    // Without a fit, NotCollected handles the state instead and nothing is rectified. The busy
    // guard is already held.
    if (!State().fitReady) {
        tessmark::NotCollected(State());
        return;
    }
    // Every uncorrected document with an image is rectified against the same master.
    for (CTessmarkDoc* doc : m_app.Documents())
        if (doc->m_role == CTessmarkDoc::kUncorrected && doc->Image()) tessmark::RunRectify(State(), *doc->Image(), master);
}

void CTessmarkView::OnRegister() {
    // Without a fit it returns silently, unlike Rectify.
    if (m_app.IsBusy() || !State().fitReady) return;
    CTessmarkApp::Busy busy(m_app);
    CTessmarkDoc* masterDoc = nullptr;
    for (CTessmarkDoc* doc : m_app.Documents())
        if (doc->m_role == CTessmarkDoc::kCorrected) masterDoc = doc;
    for (CTessmarkDoc* doc : m_app.Documents()) {
        if (doc->m_role != CTessmarkDoc::kUncorrected || !doc->Image()) continue;
        // The master's views are rebuilt after each registration that succeeds, and only when a
        // master exists.
        if (tessmark::RunRegister(State(), *doc->Image(), masterDoc ? masterDoc->Image() : nullptr) && masterDoc)
            masterDoc->UpdateAllViews(nullptr, tessmark::HINT_REBUILD);
    }
}

bool CTessmarkView::HasBandChoice() const {
    const CTessmarkDoc* doc = GetDocument();
    if (!doc) return false;
    const auto f = doc->m_format;
    return f == CTessmarkDoc::Format::Z9 || f == CTessmarkDoc::Format::Mrz || f == CTessmarkDoc::Format::Tiff;
}

void CTessmarkView::OnChooseBands() {
    CTessmarkDoc* doc = GetDocument();
    tessmark::IImageFile* image = Image();
    if (!doc || !image || m_app.IsBusy() || !HasBandChoice()) return;
    // The file is reopened and its header reread before asking, so the band dialog sees the file's
    // own bands. If the user cancels, the image stays as it was.
    if (!image->OpenImageFile(doc->GetPathName()) || !image->ReadHeader()) return;
    if (!doc->AskDisplayBands()) return;
    CTessmarkApp::Busy busy(m_app);
    image->DeleteImage();
    image->StoreImage();
    image->StoreView();
    image->EndStep();
    // The image is rebuilt in the order delete, store, store view, end step. The mounted look-up
    // table is dropped, then every view rebuilds.
    doc->m_lutMounted = 0;
    doc->UpdateAllViews(nullptr, tessmark::HINT_REBUILD);
    // The raw classes' store opened the loading window; the views are rebuilt now.
    image->m_progress.DestroyWindow();
}
