/*
 * Shows one document's image in a scrolling view and lets the user pick GCP positions on it.
 * `OnInitialUpdate` titles the document by its role and calls `BuildDisplay`. `BuildDisplay`
 * renders the image into `m_bitmap` with the optional lookup table, contrast and brightness, and
 * paints the vector layers onto that bitmap. `OnDraw` copies the bitmap and `DrawOverlays` adds
 * the mosaic, the GCP crosses with their ids, and the marker. Document hints arrive in `OnUpdate`,
 * which picks between rebuilding the bitmap, repainting, moving the marker or storing a view at
 * the marker. Picking state is shared through `m_app.m_state`: the constructor clears it,
 * `HINT_RELOAD_AT_MARKER` sets the reference or uncorrected pick, and `pairPicked` enables Accept.
 */
#include "tessmark/app/TessmarkView.h"

#include "tessmark/app/ChildFrm.h"
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/ViewRender.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/vector/Layers.h"
#include "tessmark/core/DisplayLut.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/TessmarkStretch.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

using namespace tessmark::app;

CTessmarkView::CTessmarkView(CTessmarkApp& app) : m_app(app) {
    auto& state = app.m_state;
    // The marker starts in the middle of the main view size held in the shared state.
    m_marker = QPoint(state.mainViewWidth / 2, state.mainViewHeight / 2);
    m_prevMarker = m_marker;
    // A new view has nothing picked: Accept waits for both points.
    state.referencePicked = false;
    state.uncorrectedPicked = false;
    state.pairPicked = false;
    setObjectName("CTessmarkView");
    viewport()->setCursor(Qt::CrossCursor);
    MapCommands();
}

CTessmarkView::~CTessmarkView() {
    // The histogram window, when one exists, goes with the view.
    if (m_histo) m_histo->DestroyWindow();
}

// Null when the document is not a `CTessmarkDoc`; callers check before use.
CTessmarkDoc* CTessmarkView::GetDocument() const { return dynamic_cast<CTessmarkDoc*>(platform::CView::GetDocument()); }

tessmark::IImageFile* CTessmarkView::Image() const {
    CTessmarkDoc* doc = GetDocument();
    return doc ? doc->Image() : nullptr;
}

tessmark::TessmarkState& CTessmarkView::State() const { return m_app.m_state; }

void CTessmarkView::MapCommands() {
    MapCommand(ID_GCP_COLLECTION, [this] { OnCollectGcps(); });
    MapCommand(ID_ACCEPT_GCP, [this] { OnAcceptGcp(); });
    MapUpdate(ID_ACCEPT_GCP, [this](platform::CCmdUI& ui) { ui.Enable(State().pairPicked); });
    MapCommand(ID_COLOR_PALETTE, [this] { OnCursorColour(); });
    MapCommand(ID_BRIGHT_CONTRAST, [this] {
        if (m_app.m_showBrightContrast) m_app.m_showBrightContrast(*this);
    });
    MapUpdate(ID_BRIGHT_CONTRAST, [this](platform::CCmdUI& ui) { ui.Enable(bool(m_app.m_showBrightContrast)); });
    MapCommand(ID_RECTIFY, [this] { OnRectify(); });
    MapCommand(ID_REGISTER, [this] { OnRegister(); });
    MapCommand(ID_CHOOSE_BANDS, [this] { OnChooseBands(); });
    // ".pct" and ".grd" images show fixed bands: there is nothing to choose.
    MapUpdate(ID_CHOOSE_BANDS, [this](platform::CCmdUI& ui) { ui.Enable(HasBandChoice()); });
    MapCommand(ID_LOAD_GCP_DATA, [this] { OnLoadGcpData(); });
    // Print and direct print both show the print dialog; only preview differs.
    MapCommand(ID_FILE_PRINT, [this] { Print(false); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { Print(false); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { Print(true); });
    MapToolCommands();
}

void CTessmarkView::OnInitialUpdate() {
    CTessmarkDoc* doc = GetDocument();
    tessmark::IImageFile* image = Image();
    if (!doc || !image) return;
    const std::string& path = doc->GetPathName();
    // The extension as typed, without its point: ".z9" has two letters, not three.
    const std::size_t point = path.find_last_of("./");
    const std::string tail = point != std::string::npos && path[point] == '.' ? path.substr(point + 1) : std::string();
    // The first window titles the document by its role.
    const bool first = doc->views().size() <= 1;
    if (first && doc->m_role == CTessmarkDoc::kCorrected)
        doc->SetTitle("Corrected Image  :  " + doc->GetTitle() + "." + tail + "  ");
    else if (first && doc->m_role == CTessmarkDoc::kUncorrected)
        doc->SetTitle("UnCorrected Image  :  " + doc->GetTitle() + "." + tail + "  ");
    else if (first && !tail.empty())
        // An image opened for viewing: "unc_q2.z9" and "unc_q2.pct" stay apart.
        doc->SetTitle(doc->GetTitle() + "." + tail);
    // Set provisionally here; `BuildDisplay` replaces it with the size derived from the
    // subsampling steps.
    SetScrollSizes(QSize(image->GetViewCols(), image->GetViewRows()));
    BuildDisplay();
    // Marks the view as rendered; `OnDestroy` and `DrawGcpMarker` behave differently before this
    // is set.
    m_initialized = true;
}

void CTessmarkView::OnDestroy() {
    // A window whose file was refused never joined the session; a further window of
    // a document leaves the session to the first.
    CTessmarkDoc* doc = GetDocument();
    if (!m_initialized || (doc && doc->views().size() > 1)) return;
    // Only the master and the uncorrected image take part in the GCP session.
    if (doc && (doc->m_role == CTessmarkDoc::kCorrected || doc->m_role == CTessmarkDoc::kUncorrected)) {
        auto& state = State();
        // Leaving the session also drops the ready fit and hides the GCP window.
        state.gcpSessionOpen = false;
        state.fitReady = false;
        if (m_app.PointInfoShown()) m_app.PointInfoDlg().hide();
    }
    if (tessmark::IImageFile* image = Image()) {
        // The file and image data are released, while the document keeps its reader object until
        // it closes.
        image->m_file.Close();
        image->DeleteImage();
    }
    m_bitmap = QImage();
}

void CTessmarkView::BuildDisplay() {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    if (!image || !doc) return;
    platform::WaitCursor wait;
    // Negative view sizes are clamped to zero before rendering.
    const int cols = std::max(image->GetViewCols(), 0), rows = std::max(image->GetViewRows(), 0);
    // The tables are built each time from the shared state but used only once `HINT_LUT_CHANGED`
    // has set `m_lutMounted`.
    const tessmark::DisplayLut tables = tessmark::LutOf(State());
    m_bitmap = RenderDisplay(*image, rows, cols, palette().color(QPalette::Window),
                             doc->m_lutMounted != 0 ? &tables : nullptr, m_contrast, m_brightness,
                             [this](int r, int c) { return DisplayPixel(r, c); });
    // Layers are painted into the bitmap itself, so they scroll with the image and appear in
    // print.
    if (doc->Layers().m_nLayers > 0) {
        QPainter dc(&m_bitmap);
        DrawLayers(dc);
    }
    // With 1000 view columns and a column step of 4, the scroll width is 1000 - 250 = 750; steps
    // below 1 count as 1.
    SetScrollSizes(QSize(cols - cols / std::max(image->m_colStep, 1), rows - rows / std::max(image->m_rowStep, 1)));
}

void CTessmarkView::DrawLayers(QPainter& dc) {
    tessmark::IImageFile* image = Image();
    CLayers& layers = GetDocument()->Layers();
    // The layers receive the view size, the ground origin, the span in pixels and the pixel size,
    // so their coordinates map onto this image.
    layers.m_nViewWidth = image->GetViewCols();
    layers.m_nViewHeight = image->GetViewRows();
    layers.m_dOriginX = image->m_upperLeftX;
    layers.m_dOriginY = image->m_upperLeftY;
    layers.m_dSpanX = image->GetCols();
    layers.m_dSpanY = image->GetRows();
    layers.m_dPixelSizeX = image->m_pixelSizeX;
    layers.m_dPixelSizeY = image->m_pixelSizeY;
    layers.DrawLayers(dc);
}

void CTessmarkView::OnDraw(QPainter& dc) {
    tessmark::IImageFile* image = Image();
    if (!image || m_bitmap.isNull()) return;
    // Only the part of the bitmap covering the subsampled image is drawn: 2000 columns at step 4
    // gives 500 pixels.
    const int w = image->GetCols() / std::max(image->m_colStep, 1);
    const int h = image->GetRows() / std::max(image->m_rowStep, 1);
    dc.drawImage(QPoint(0, 0), m_bitmap, QRect(0, 0, w, h));
    DrawOverlays(dc);
}

void CTessmarkView::DrawOverlays(QPainter& dc) const {
    CTessmarkDoc* doc = GetDocument();
    tessmark::IImageFile* image = Image();
    if (!doc || !image) return;
    const auto text = [&dc](QPoint at, const QString& s, const QColor& colour) {
        dc.setPen(colour);
        dc.drawText(QRect(at, QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, s);
    };
    const int cs = std::max(image->m_colStep, 1), rs = std::max(image->m_rowStep, 1);
    DrawMosaic(dc);
    if (doc->m_role == CTessmarkDoc::kCorrected || doc->m_role == CTessmarkDoc::kUncorrected) {
        for (const auto& gcp : State().gcpList) {
            // The master shows each GCP's reference position, and the uncorrected image shows its
            // uncorrected position, both divided by the steps.
            const platform::CPoint full = doc->m_role == CTessmarkDoc::kCorrected ? gcp.m_reference : gcp.m_uncorrected;
            const QPoint at(full.x / cs, full.y / rs);
            // Check points are blue, highlighted points light blue, and all others use the cursor
            // colour.
            const QColor colour = gcp.m_checkPoint == 1 ? QColor(0, 0, 255)
                                  : gcp.m_highlight == 1 ? QColor(0, 200, 255)
                                                         : m_cursorColour;
            // The "+" is offset to centre on the point, and the id is placed up and to its left.
            text(at - QPoint(4, 8), "+", colour);
            text(at - QPoint(10, 10), QString::number(gcp.m_id), colour);
        }
    }
    // The marker is drawn in every role, including view-only images.
    text(m_marker - QPoint(4, 8), "+", m_cursorColour);
}

void CTessmarkView::DrawGcpMarker() {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    if (!image || !doc) return;
    const auto& state = State();
    const int cs = std::max(image->m_colStep, 1), rs = std::max(image->m_rowStep, 1);
    QPoint marker(image->m_overviewCentre.x / cs, image->m_overviewCentre.y / rs);
    // On the uncorrected image with a prediction made, the marker jumps to the predicted point of
    // the current GCP.
    if (doc->m_role == CTessmarkDoc::kUncorrected && state.gcpPredicted && state.currentGcp)
        marker = QPoint(state.currentGcp->m_uncorrected.x / cs, state.currentGcp->m_uncorrected.y / rs);
    // Before the first rendering the marker sits in the middle of the overview.
    m_marker = m_initialized ? marker : QPoint(image->m_overviewCols / 2, image->m_overviewRows / 2);
    m_prevMarker = m_marker;
    Invalidate();
}

void CTessmarkView::OnUpdate(platform::CView*, long hint) {
    switch (hint) {
    case tessmark::HINT_MARKER: DrawGcpMarker(); break;
    case tessmark::HINT_REBUILD:
    case tessmark::HINT_VECTORS:
        BuildDisplay();
        Invalidate();
        DrawGcpMarker();
        break;
    case tessmark::HINT_PREVIEW_SHOWN:
    case tessmark::HINT_REPAINT: Invalidate(); break;
    case tessmark::HINT_GCP_COLLECTION: OnCollectGcps(); break;
    // This hint is ignored, whereas the default case repaints and moves the marker.
    case 131: break;
    case tessmark::HINT_PREVIEW: OnPreRegistration(); break;
    case tessmark::HINT_LUT_CHANGED:
        // The flag stays set afterwards, so every later rebuild uses the lookup table.
        if (CTessmarkDoc* doc = GetDocument()) doc->m_lutMounted = 1;
        BuildDisplay();
        Invalidate();
        DrawGcpMarker();
        break;
    case tessmark::HINT_RELOAD_AT_MARKER:
        if (tessmark::IImageFile* image = Image()) {
            // The view point is recorded even when the marker lies outside the display.
            image->m_viewPoint = {m_marker.x(), m_marker.y()};
            if (InsideDisplay(m_marker)) {
                (GetDocument()->m_role == CTessmarkDoc::kCorrected ? State().referencePicked
                                                                    : State().uncorrectedPicked) = true;
                image->m_firstOverview = 1;
                image->StoreView();
                image->EndStep();
            }
            SetPairFlag();
            // The other views rebuild, while this one only repaints and moves its marker.
            GetDocument()->UpdateAllViews(this, tessmark::HINT_REBUILD);
            GetDocument()->m_overviewMarkerFlag = 1;
        }
        Invalidate();
        DrawGcpMarker();
        break;
    default:
        Invalidate();
        DrawGcpMarker();
        break;
    }
}

long CTessmarkView::OnVectorRedraw(std::intptr_t, std::intptr_t) {
    if (CTessmarkDoc* doc = GetDocument()) {
        // Passes itself as the sender and then runs its own `HINT_VECTORS` update directly; it
        // returns 0 whether or not there is a document.
        doc->UpdateAllViews(this, tessmark::HINT_VECTORS);
        OnUpdate(this, tessmark::HINT_VECTORS);
    }
    return 0;
}

void CTessmarkView::OnBrightContrast(int brightnessValue, int contrastValue) {
    // A brightness slider at 127 gives no offset and 200 gives +73; a contrast of 150 gives a
    // factor of 1.5.
    m_brightness = static_cast<float>(brightnessValue - 127);
    m_contrast = static_cast<float>(contrastValue) / 100.0f;
    BuildDisplay();
    Invalidate();
}

void CTessmarkView::OnCursorColour() {
    // Nothing changes when the colour dialog is cancelled.
    if (const auto colour = platform::ChooseColor()) {
        m_cursorColour = QColor(platform::GetRValue(*colour), platform::GetGValue(*colour), platform::GetBValue(*colour));
        DrawGcpMarker();
    }
}

void CTessmarkView::Print(bool preview) {
    QPrinter& printer = m_app.Printer();
    // Printing draws through `OnDraw`, so the output holds the bitmap with its layers and
    // overlays.
    const auto render = [this](QPrinter* target) {
        QPainter dc(target);
        OnDraw(dc);
    };
    if (preview) {
        // The preview calls the renderer each time it asks for pages; direct printing renders only
        // when the dialog is accepted.
        QPrintPreviewDialog dialog(&printer, this);
        connect(&dialog, &QPrintPreviewDialog::paintRequested, this, render);
        dialog.exec();
        return;
    }
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) render(&printer);
}

void CTessmarkView::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts a pick; other buttons are ignored.
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
}

void CTessmarkView::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

void CTessmarkView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

void CTessmarkView::keyPressEvent(QKeyEvent* event) { OnKeyDown(event->key()); }
