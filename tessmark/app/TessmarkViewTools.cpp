// The image view's Save As, look-up-table, stretch and mosaic commands.
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"
#include "tessmark/app/ViewRender.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "tessmark/core/DisplayLut.h"
#include "tessmark/core/MosaicPolygon.h"
#include "tessmark/core/MosaicPreview.h"
#include "tessmark/core/SaveAsMrz.h"
#include "tessmark/core/TessmarkConstants.h"
#include "tessmark/core/TessmarkStretch.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/gui/Lut.h"
#include "tessmark/gui/MosaicDlg.h"
#include "tessmark/gui/TessmarkSheet.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <filesystem>

using namespace tessmark::app;

namespace {

// Null for any image that is not a TIFF image. The stretch and preview code then falls back to the
// generic image.
tessmark::CTiffImages* Tiff(tessmark::IImageFile* image) { return dynamic_cast<tessmark::CTiffImages*>(image); }

}  // namespace

void CTessmarkView::MapToolCommands() {
    MapCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    MapCommand(ID_MOUNT_LUT, [this] { OnMountLut(); });
    MapCommand(ID_UNMOUNT_LUT, [this] { OnUnmountLut(); });
    MapCommand(ID_CREATE_LUT, [this] { OnCreateLut(); });
    MapCommand(ID_STRETCH_RAW, [this] { OnStretch(tessmark::STRETCH_RAW); });
    MapCommand(ID_STRETCH_LINEAR, [this] { OnStretch(tessmark::STRETCH_LINEAR); });
    MapCommand(ID_STRETCH_ROOT, [this] { OnStretch(tessmark::STRETCH_ROOT); });
    MapCommand(ID_STRETCH_EQUALISE, [this] { OnStretch(tessmark::STRETCH_EQUALISE); });
    // Mode 0 opens the stretch sheet for the user instead of applying a fixed stretch.
    MapCommand(ID_STRETCH_CUSTOM, [this] { OnStretch(0); });
    MapCommand(ID_MOSAIC, [this] { OnMosaic(); });
    MapCommand(ID_DELETE_LINE, [this] { OnDeleteLine(); });
    MapCommand(ID_COMPLETE_MOSAIC, [this] { OnCompleteMosaic(); });
    MapCommand(ID_DESELECT_MOSAIC, [this] { OnDeselectMosaic(); });
    MapCommand(ID_PRE_REGISTRATION, [this] { OnPreRegistration(); });
}

// ---------------------------------------------------------------- Save As

void CTessmarkView::OnFileSaveAs() {
    CTessmarkDoc* doc = GetDocument();
    if (!doc || m_app.IsBusy()) return;
    // Only TIFF and Z9 are told apart; every other format saves as Other.
    const tessmark::SaveAsSource kind = doc->m_format == CTessmarkDoc::Format::Tiff ? tessmark::SaveAsSource::Tiff
                                        : doc->m_format == CTessmarkDoc::Format::Z9 ? tessmark::SaveAsSource::Z9
                                                                                    : tessmark::SaveAsSource::Other;
    CTessmarkApp::Busy busy(m_app);
    tessmark::SaveImageAsMrz(State(), doc->GetPathName(), kind);
}

// ---------------------------------------------------------------- look-up tables

void CTessmarkView::OnMountLut() {
    // Nothing changes when the user cancels or mounting fails.
    if (!ChooseAndMountLut(State())) return;
    // The document's overview shows the same table at once, not at its next rebuild.
    GetDocument()->UpdateAllViews(nullptr, tessmark::HINT_LUT_CHANGED);
}

void CTessmarkView::OnUnmountLut() {
    // This view rebuilds itself first; the hint then rebuilds the document's other views.
    GetDocument()->m_lutMounted = 0;
    BuildDisplay();
    GetDocument()->UpdateAllViews(nullptr, tessmark::HINT_REBUILD);
}

void CTessmarkView::OnCreateLut() {
    CLut dialog(State());
    // The table goes beside the image it was made for, not where the program started.
    if (const CTessmarkDoc* doc = GetDocument(); doc && !doc->GetPathName().empty())
        dialog.m_lutPath = (std::filesystem::path(doc->GetPathName()).parent_path() / tessmark::kTessmarkLutName).string();
    // The change is posted to the main window, so it is handled after this callback returns.
    dialog.m_onLutChanged = [this] {
        if (m_app.m_pMainWnd) m_app.m_pMainWnd->PostMessage(tessmark::WM_LUT_CHANGED);
    };
    dialog.exec();
}

// ---------------------------------------------------------------- stretch

bool CTessmarkView::PrepareStretch() {
    auto* tiff = Tiff(Image());
    // Stretching needs a TIFF image with a work buffer.
    if (!tiff || tiff->m_imageWork.empty()) return false;
    const int rows = tiff->GetViewRows(), cols = tiff->GetViewCols();
    // The source is the mosaic bytes while a preview stands over a defined mosaic outside the
    // uncorrected image, and the image bytes otherwise. So the row pointers are relinked on every
    // call, since the source can switch between calls.
    const bool preview = m_previewShown && State().mosaicDefined && GetDocument()->m_role != CTessmarkDoc::kUncorrected;
    const tessmark::ByteRows& source = preview ? tiff->m_imageMosaic : tiff->m_imageBytes;
    // Both the source and the work buffer need at least the view's row count, for example 512 rows
    // each for a 512-row view.
    if (rows < 1 || int(source.size()) < rows || int(tiff->m_imageWork.size()) < rows) return false;
    // The histogram is made once and kept for later stretches.
    if (!m_histo) m_histo = std::make_unique<tessmark::CHistoWorking>();
    LinkStretchRows(*m_histo, source, tiff->m_imageWork, rows, cols, m_srcRows, m_dstRows);
    return true;
}

// The sheet calls this back: it copies the work rows into the bitmap at the histogram's size.
// Until a stretch has begun it does nothing.
void CTessmarkView::PaintStretched() {
    auto* tiff = Tiff(Image());
    if (!m_stretchActive || !tiff || !m_histo) return;
    platform::WaitCursor wait;
    PaintWorkRows(m_bitmap, tiff->m_imageWork, m_histo->m_rows, m_histo->m_cols);
    Invalidate();
}

void CTessmarkView::OnStretch(int mode) {
    CTessmarkDoc* doc = GetDocument();
    if (!doc) return;
    // The sheet opens the first time any stretch is asked for, or again on every mode-0 request.
    // If PrepareStretch fails, nothing opens.
    if (mode == 0 || !m_stretchActive) {
        if (!PrepareStretch()) return;
        if (!m_stretchState) m_stretchState = std::make_unique<tessmark::StretchDocState>();
        OpenStretchSheet(*m_histo, *m_stretchState, doc->GetTitle(),
                         doc->m_lutFileName, [this] { PaintStretched(); },
                         this, this);
        m_stretchActive = true;
    }
    // Mode 0 leaves the sheet to the user. A fixed mode, for example Linear chosen before the
    // sheet existed, first opens the sheet and then sets the mode and applies it on freshly linked
    // rows.
    if (mode == 0 || !PrepareStretch() || !m_histo->m_pSheet) return;
    m_histo->m_pSheet->m_nMode = mode;
    m_histo->ApplyStretch();
}

long CTessmarkView::SendMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    // Does nothing before a histogram exists. Apply recomputes the min/max stretch and Options
    // re-applies the current one, each after relinking the rows. It always answers 0.
    if (!m_histo) return 0;
    if (message == tessmark::WM_HISTO_APPLY && PrepareStretch()) m_histo->StretchMinMax();
    if (message == tessmark::WM_STRETCH_OPTIONS && PrepareStretch()) m_histo->ApplyStretch();
    return 0;
}

void CTessmarkView::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // A zero-delay single shot runs the message from the event loop. Qt drops it if the view is
    // destroyed first.
    QTimer::singleShot(0, this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); });
}

// ---------------------------------------------------------------- mosaic

void CTessmarkView::OnMosaic() {
    auto& state = State();
    // A mosaic needs at least four GCPs. The dialog shows only in an open GCP session.
    if (state.gcpList.size() <= 3) return;
    tessmark::StartMosaic(state);
    if (state.gcpSessionOpen) m_app.MosaicDlg().ShowFor(GetDocument());
}

void CTessmarkView::OnDeleteLine() {
    if (!State().fitReady) return;
    // The line chosen in the mosaic window, as its DELETE LINE does; else the last one.
    const int chosen = m_app.MosaicDlg().ChosenVertex();
    if (!(chosen >= 0 ? tessmark::DeleteMosaicVertexAt(State(), chosen) : tessmark::DeleteMosaicVertex(State())))
        return;
    m_app.MosaicDlg().RefreshList();
    GetDocument()->UpdateAllViews(nullptr, tessmark::HINT_GCP_LIST);
}

void CTessmarkView::OnCompleteMosaic() {
    if (!State().fitReady || !tessmark::CloseMosaic(State())) return;
    m_app.MosaicDlg().RefreshList();
    GetDocument()->UpdateAllViews(nullptr, tessmark::HINT_MARKER);
}

void CTessmarkView::OnDeselectMosaic() {
    auto& state = State();
    if (!state.fitReady) return;
    // The vertex count drops to 0 and the preview is hidden. The other views rebuild, then this
    // one.
    state.mosaicDefined = false;
    state.mosaicEditing = false;
    state.mosaicLast = 0;
    m_previewShown = false;
    GetDocument()->UpdateAllViews(nullptr, tessmark::HINT_REBUILD);
    BuildDisplay();
    Invalidate();
}

void CTessmarkView::OnPreRegistration() {
    for (CTessmarkDoc* doc : m_app.Documents()) {
        if (doc->m_role != CTessmarkDoc::kCorrected) continue;
        // Without a mosaic area it shows the message and stops at the first master found.
        if (!State().mosaicDefined) {
            platform::MessageBox(tessmark::msg::kNoMosaicArea, tessmark::kAppTitle, platform::MB_ICONINFORMATION);
            return;
        }
        for (platform::CView* view : doc->views())
            if (auto* v = dynamic_cast<CTessmarkView*>(view)) v->BuildRegistrationPreview();
        doc->UpdateAllViews(nullptr, tessmark::HINT_PREVIEW_SHOWN);
    }
}

void CTessmarkView::BuildRegistrationPreview() {
    CTessmarkDoc* doc = GetDocument();
    if (!doc || doc->m_role != CTessmarkDoc::kCorrected || !Image()) return;
    platform::WaitCursor wait;
    // Only the first uncorrected document with an image is used. Whether the preview shows follows
    // what PreviewMosaic returns.
    for (CTessmarkDoc* other : m_app.Documents()) {
        if (other->m_role != CTessmarkDoc::kUncorrected || !other->Image()) continue;
        m_previewShown = Image()->PreviewMosaic(tessmark::PREVIEW_IMAGE, *other->Image(), false, m_preview);
        break;
    }
    BuildDisplay();
    Invalidate();
}

std::array<std::uint8_t, 3> CTessmarkView::DisplayPixel(int r, int c) const {
    tessmark::IImageFile* image = Image();
    const CTessmarkDoc* doc = GetDocument();
    if (m_previewShown && State().mosaicDefined && doc && doc->m_role == CTessmarkDoc::kCorrected) {
        const tessmark::ByteRows* rows = &m_preview;
        // A TIFF master reads its preview from its own mosaic bytes rather than m_preview.
        if (auto* tiff = Tiff(image)) rows = &tiff->m_imageMosaic;
        // When RowPixel yields nothing, the plain image pixel is shown.
        if (const auto rgb = RowPixel(*rows, r, c)) return *rgb;
    }
    return image->ImagePixel(r, c);
}

void CTessmarkView::DrawMosaic(QPainter& dc) const {
    const CTessmarkDoc* doc = GetDocument();
    const tessmark::IImageFile* image = Image();
    const auto& state = State();
    // A vertex count of 0 or less means there is no segment to draw.
    if (!doc || !image || !(state.mosaicEditing || state.mosaicDefined) || state.mosaicLast <= 0) return;
    if (doc->m_role != CTessmarkDoc::kCorrected && doc->m_role != CTessmarkDoc::kUncorrected) return;
    const auto& pts = doc->m_role == CTessmarkDoc::kCorrected ? state.mosaicMasterPts : state.mosaicUncorrPts;
    // Vertices are full-resolution, so they are divided by the steps, each kept at least 1 so the
    // division never divides by zero. With steps 4 and 2, vertex (400,800) lands at (100,400).
    const int cs = std::max(image->m_colStep, 1), rs = std::max(image->m_rowStep, 1);
    dc.setPen(QPen(QColor(255, 255, 0), 1));
    // last is clamped so that i, and the pair of vertices it indexes, stay inside the vertex
    // array.
    const int last = std::min(state.mosaicLast, tessmark::kMosaicVertices - 1);
    for (int i = 1; i <= last; ++i) {
        const auto& a = pts[std::size_t(i - 1)];
        const auto& b = pts[std::size_t(i)];
        dc.drawLine(QPoint(a.x / cs, a.y / rs), QPoint(b.x / cs, b.y / rs));
    }
}
