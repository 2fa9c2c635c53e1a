/*
 * Shows one document's overview as a zoomable scroll view and makes it the place where
 * full-resolution points are picked. BuildOverview renders the overview into m_bitmap through
 * RenderDisplay. The render uses the mounted look-up tables, brightness and contrast, substitutes
 * the mosaic preview rows in the master, and burns in any vector layers. OnDraw then paints that
 * bitmap and draws the mosaic polygon, GCP crosses and marker on top. Clicks, drags and arrow keys
 * become full-resolution points through the zoom and the overview rectangle. PickAt writes those
 * points into the current GCP of the TessmarkState shared through the app and tells the other
 * views with HINT_MARKER. Stretch and brightness tools report back through SendMessage and
 * PostMessage.
 */
#include "tessmark/app/ImgOverview.h"

#include "tessmark/app/MainFrm.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"
#include "tessmark/app/ViewRender.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "platform/gui/Desktop.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/vector/Layers.h"
#include "tessmark/core/DisplayLut.h"
#include "tessmark/core/MosaicPolygon.h"
#include "tessmark/core/MosaicPreview.h"
#include "tessmark/core/PolyFit.h"
#include "tessmark/core/TessmarkConstants.h"
#include "tessmark/core/TiffImages.h"
#include "tessmark/gui/MosaicDlg.h"
#include "tessmark/gui/TessmarkSheet.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace tessmark::app;

namespace {

// Any role other than kCorrected reads as uncorrected, though PickAt only calls this for the two
// GCP roles. Row is y and column x, so full (x=300, y=120) gives "Row -> 120, Col -> 300".
QString PickText(int role, platform::CPoint full) {
    return QString(role == CTessmarkDoc::kCorrected ? "Corrected image -> Row -> %1, Col -> %2"
                                                    : "Uncorrected image -> Row -> %1, Col -> %2")
        .arg(full.y)
        .arg(full.x);
}

// Null when the image is not a CTiffImages; the preview and stretch paths then fall back or return
// early.
tessmark::CTiffImages* Tiff(tessmark::IImageFile* image) { return dynamic_cast<tessmark::CTiffImages*>(image); }

}  // namespace

// The marker starts at the centre of the child view size in the shared state, so 400x400 gives
// (200,200), and m_prevMarker starts equal to it. Commands are mapped once, here.
CImgOverview::CImgOverview(CTessmarkApp& app) : m_pHisto(std::make_unique<tessmark::CHistoWorking>()), m_app(app) {
    const auto& state = app.m_state;
    m_marker = QPoint(state.childViewWidth / 2, state.childViewHeight / 2);
    m_prevMarker = m_marker;
    setObjectName("CImgOverview");
    viewport()->setCursor(Qt::CrossCursor);
    MapCommands();
}

CImgOverview::~CImgOverview() = default;

// Null when there is no document or it is not a CTessmarkDoc; Image() and the handlers check for
// that.
CTessmarkDoc* CImgOverview::GetDocument() const { return dynamic_cast<CTessmarkDoc*>(platform::CView::GetDocument()); }

tessmark::IImageFile* CImgOverview::Image() const {
    CTessmarkDoc* doc = GetDocument();
    return doc ? doc->Image() : nullptr;
}

// This state is the app's single instance, shared by every window. It holds the GCP list, the
// current GCP, the picked flags, the mosaic and the view sizes.
tessmark::TessmarkState& CImgOverview::State() const { return m_app.m_state; }

void CImgOverview::MapCommands() {
    MapCommand(ID_ZOOM_NORMAL, [this] { OnZoom(1); });
    MapCommand(ID_ZOOM_2X, [this] { OnZoom(2); });
    MapCommand(ID_ZOOM_4X, [this] { OnZoom(4); });
    MapCommand(ID_ZOOM_8X, [this] { OnZoom(8); });
    // Maps the dropdown to an empty handler, so the command finds a handler in this view without
    // acting.
    MapCommand(ID_ZOOM_DROPDOWN, [] {});
    MapCommand(ID_COLOR_PALETTE, [this] { OnCursorColour(); });
    MapCommand(ID_BRIGHT_CONTRAST, [this] { OnBrightContrastCommand(); });
    MapCommand(ID_LOAD_FULL_RES, [this] { OnLoadFullRes(); });
    MapCommand(ID_GCP_COLLECTION, [this] { OnCollectGcps(); });
    MapCommand(ID_ACCEPT_GCP, [this] { OnAcceptGcp(); });
    // Accept follows pairPicked, which PickAt sets once both halves of a pair are picked.
    MapUpdate(ID_ACCEPT_GCP, [this](platform::CCmdUI& ui) { ui.Enable(State().pairPicked); });
    MapCommand(ID_MOSAIC, [this] { OnMosaic(); });
    // Rectify and Register act on the documents by their roles, from either window.
    MapCommand(ID_RECTIFY, [this] {
        if (CTessmarkView* view = ImageView()) view->OnRectify();
    });
    MapCommand(ID_REGISTER, [this] {
        if (CTessmarkView* view = ImageView()) view->OnRegister();
    });
    MapCommand(ID_PRE_REGISTRATION, [this] { PreRegistration(); });
    MapCommand(ID_MOUNT_LUT, [this] { OnMountLut(); });
    MapCommand(ID_STRETCH_RAW, [this] { OnStretch(tessmark::STRETCH_RAW); });
    MapCommand(ID_STRETCH_LINEAR, [this] { OnStretch(tessmark::STRETCH_LINEAR); });
    MapCommand(ID_STRETCH_ROOT, [this] { OnStretch(tessmark::STRETCH_ROOT); });
    MapCommand(ID_STRETCH_EQUALISE, [this] { OnStretch(tessmark::STRETCH_EQUALISE); });
    // Mode 0 opens the custom stretch sheet instead of applying a preset; see OnStretch.
    MapCommand(ID_STRETCH_CUSTOM, [this] { OnStretch(0); });
}

// ---------------------------------------------------------------- display

void CImgOverview::OnInitialUpdate() {
    tessmark::IImageFile* image = Image();
    // Without an image nothing is sized, read or drawn.
    if (!image) return;
    // The extent is set before StoreView reads the overview; BuildOverview sets it again from what
    // the read leaves.
    SetScrollSizes(QSize(image->m_overviewCols, image->m_overviewRows));
    image->StoreView();
    BuildOverview();
    DrawMarker();
    // The loading window the image's store opened ends with its last display.
    image->m_progress.DestroyWindow();
}

void CImgOverview::OnDestroy() {
    m_bitmap = QImage();
    // The histogram window is destroyed before its owner is released; the brightness/contrast
    // dialog is only released.
    if (m_pHisto) m_pHisto->DestroyWindow();
    m_pHisto.reset();
    m_pBrightContrast.reset();
    // The GCP session ends with the master's or the uncorrected image's document, not
    // with one of its windows.
    if (tessmark::IImageFile* image = Image()) image->DeleteOverview();
}

bool CImgOverview::PreviewShown() const {
    const CTessmarkDoc* doc = GetDocument();
    // The preview replaces the overview only in the master (corrected) document and only once a
    // mosaic area is defined.
    return doc && State().mosaicDefined && doc->m_role == CTessmarkDoc::kCorrected;
}

std::array<std::uint8_t, 3> CImgOverview::SourcePixel(int r, int c) const {
    tessmark::IImageFile* image = Image();
    // A TIFF image supplies its pre-registration overview rows, and other formats use m_preview as
    // filled by PaintMosaicPreview. When there are no rows, or RowPixel yields nothing for (r,c),
    // the plain overview pixel is used.
    if (PreviewShown()) {
        const tessmark::ByteRows* rows = nullptr;
        if (auto* tiff = Tiff(image)) rows = &tiff->m_preRegOverview;
        else if (!m_preview.empty()) rows = &m_preview;
        if (rows)
            if (const auto rgb = RowPixel(*rows, r, c)) return *rgb;
    }
    return image->OverviewPixel(r, c);
}

void CImgOverview::BuildOverview() {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    if (!image || !doc) return;
    platform::WaitCursor wait;
    // Negative overview sizes clamp to 0, giving an empty render instead of a negative-sized one.
    const int cols = std::max(image->m_overviewCols, 0), rows = std::max(image->m_overviewRows, 0);
    const tessmark::DisplayLut tables = tessmark::LutOf(State());
    // The tables apply only when this document has one mounted. Brightness and contrast always
    // pass through, neutral at 0 and 1.0 until the dialog changes them.
    m_bitmap = RenderDisplay(*image, rows, cols, palette().color(QPalette::Window),
                             doc->m_lutMounted != 0 ? &tables : nullptr, m_contrast, m_brightness,
                             [this](int r, int c) { return SourcePixel(r, c); });
    // Layers are drawn into the bitmap itself, so they scroll and zoom with the image. GCP crosses
    // are painted over it in OnDraw.
    if (doc->Layers().m_nLayers > 0) {
        QPainter dc(&m_bitmap);
        DrawLayers(dc);
    }
    // Clearing the flag stops OnDraw from reading the overview again on the next paint.
    image->m_firstOverview = 0;
    SetScrollSizes(QSize(cols, rows));
}

void CImgOverview::DrawLayers(QPainter& dc) {
    tessmark::IImageFile* image = Image();
    CLayers& layers = GetDocument()->Layers();
    const platform::CRect& rect = image->m_overviewRect;
    layers.m_nViewWidth = image->m_overviewCols;
    layers.m_nViewHeight = image->m_overviewRows;
    // The origin is the map coordinate of the bitmap's top-left pixel: the zoom offset plus the
    // overview rectangle's corner, in pixels, scaled by the pixel size from the image's upper-left
    // corner. Map Y falls as rows grow, hence the subtraction: upper-left Y 5000, row 100 and
    // pixel size 10 give 4000.
    layers.m_dOriginX = (m_zoom.offset.left + rect.left) * image->m_pixelSizeX + image->m_upperLeftX;
    layers.m_dOriginY = image->m_upperLeftY - (m_zoom.offset.top + rect.top) * image->m_pixelSizeY;
    layers.m_dPixelSizeX = image->m_pixelSizeX;
    layers.m_dPixelSizeY = image->m_pixelSizeY;
    layers.m_dSpanX = image->m_overviewCols;
    layers.m_dSpanY = image->m_overviewRows;
    layers.DrawLayers(dc);
}

void CImgOverview::OnDraw(QPainter& dc) {
    tessmark::IImageFile* image = Image();
    if (!image) return;
    // While the loading window is up its operation is reading this image and runs the
    // pending events, this paint among them: reading the overview here would read it
    // again inside that read, and inside a paint. The operation draws it when done.
    if (image->m_firstOverview && (image->m_colStep != 1 || image->m_rowStep != 1) && !image->m_progress.Exists()) {
        image->StoreView();
        image->EndStep();
        BuildOverview();
    }
    // Nothing is painted until BuildOverview has rendered a bitmap.
    if (m_bitmap.isNull()) return;
    const int w = State().childViewWidth, h = State().childViewHeight;
    // At zoom 1 the bitmap is drawn unscaled; above it, the source rectangle from ZoomSource is
    // stretched over the whole w x h child view.
    if (m_zoom.zoom <= 1) {
        dc.drawImage(QPoint(0, 0), m_bitmap);
    } else {
        const platform::CRect s = tessmark::ZoomSource(m_zoom, w, h);
        dc.drawImage(QRect(0, 0, w, h), m_bitmap, QRect(s.left, s.top, s.right - s.left, s.bottom - s.top));
    }
    DrawOverlays(dc);
}

QPoint CImgOverview::ToWindow(platform::CPoint full) const {
    const tessmark::IImageFile* image = Image();
    // Maps a full-resolution point through the zoom and the overview rectangle to window pixels;
    // callers must have an image.
    const platform::CPoint p = tessmark::ImageToOverview(full, m_zoom, image->m_overviewRect);
    return {p.x, p.y};
}

void CImgOverview::DrawOverlays(QPainter& dc) const {
    CTessmarkDoc* doc = GetDocument();
    if (!doc || !Image()) return;
    const auto& state = State();
    const int role = doc->m_role;
    // Documents that are neither master nor uncorrected show only the marker cross, with no
    // polygon or GCPs.
    if (role != CTessmarkDoc::kCorrected && role != CTessmarkDoc::kUncorrected) {
        dc.setPen(m_cursorColour);
        dc.drawText(m_marker - QPoint(4, -4), "+");
        return;
    }
    // The polygon runs from vertex 0 to mosaicLast, capped at kMosaicVertices - 1, the array's
    // last index. Each role draws its own vertex set.
    if ((state.mosaicEditing || state.mosaicDefined) && state.mosaicLast > 0) {
        dc.setPen(QPen(QColor(255, 255, 0), 1));
        const auto& pts = role == CTessmarkDoc::kCorrected ? state.mosaicMasterPts : state.mosaicUncorrPts;
        const int last = std::min(state.mosaicLast, tessmark::kMosaicVertices - 1);
        for (int i = 1; i <= last; ++i)
            dc.drawLine(ToWindow(pts[std::size_t(i - 1)]), ToWindow(pts[std::size_t(i)]));
    }
    const auto text = [&dc](QPoint at, const QString& s, const QColor& colour) {
        dc.setPen(colour);
        dc.drawText(QRect(at, QSize(200, 40)), Qt::AlignLeft | Qt::AlignTop, s);
    };
    for (const auto& gcp : state.gcpList) {
        const QPoint at = ToWindow(role == CTessmarkDoc::kCorrected ? gcp.m_reference : gcp.m_uncorrected);
        // Check points are blue, highlighted points light blue, and the rest use the cursor
        // colour; the check-point test wins when both flags are set.
        const QColor colour = gcp.m_checkPoint == 1 ? QColor(0, 0, 255)
                              : gcp.m_highlight == 1 ? QColor(0, 200, 255)
                                                     : m_cursorColour;
        text(at - QPoint(4, 8), "+", colour);
        // The id is drawn 6 pixels left of and 4 above the cross.
        text(at - QPoint(10, 12), QString::number(gcp.m_id), colour);
    }
    // The marker is drawn last, over the GCP crosses.
    text(m_marker - QPoint(4, 8), "+", m_cursorColour);
}

void CImgOverview::DrawMarker() {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    if (!image || !doc) return;
    // The image view of the same document reads the prediction flag too: it stays.
    m_marker = ToWindow(ShownPoint());
    doc->m_overviewMarkerFlag = 0;
    // The previous marker is kept equal to the new one after every move.
    m_prevMarker = m_marker;
    Invalidate();
}

void CImgOverview::OnUpdate(platform::CView*, long hint) {
    tessmark::IImageFile* image = Image();
    switch (hint) {
    case tessmark::HINT_MARKER:
    // Hint 101 is handled the same as HINT_MARKER.
    case 101: DrawMarker(); break;
    case tessmark::HINT_REBUILD:
        // A rebuild returns to zoom 1 and clears the stored offset. It then falls through so the
        // preview and the bitmap are rebuilt as for vectors.
        tessmark::ZoomNormal(m_zoom);
        if (image) image->m_overviewOffset = {};
        [[fallthrough]];
    case tessmark::HINT_VECTORS:
        if (State().mosaicDefined) PaintMosaicPreview();
        BuildOverview();
        Invalidate();
        break;
    case tessmark::HINT_LUT_CHANGED:
        // A table change marks this document's table as mounted, so BuildOverview applies it.
        if (CTessmarkDoc* doc = GetDocument()) doc->m_lutMounted = 1;
        BuildOverview();
        Invalidate();
        break;
    // The preview hint runs PreRegistration, which repaints every overview of the master.
    case tessmark::HINT_PREVIEW: PreRegistration(); break;
    default: Invalidate(); break;
    }
}

// ---------------------------------------------------------------- mosaic preview

void CImgOverview::PaintMosaicPreview() {
    CTessmarkDoc* doc = GetDocument();
    // Only the master renders a preview. It uses the first uncorrected document with an image in
    // Documents() order and then stops.
    if (!doc || doc->m_role != CTessmarkDoc::kCorrected || !doc->Image()) return;
    for (CTessmarkDoc* other : m_app.Documents()) {
        if (other->m_role != CTessmarkDoc::kUncorrected || !other->Image()) continue;
        platform::WaitCursor wait;
        doc->Image()->PreviewMosaic(tessmark::PREVIEW_OVERVIEW, *other->Image(), doc->m_lutMounted != 0, m_preview);
        return;
    }
}

void CImgOverview::PreRegistration() {
    CTessmarkDoc* master = nullptr;
    // With several corrected documents, the last in Documents() order is taken as master.
    for (CTessmarkDoc* doc : m_app.Documents())
        if (doc->m_role == CTessmarkDoc::kCorrected) master = doc;
    if (!master) return;
    if (!State().mosaicDefined) {
        platform::MessageBox(tessmark::msg::kNoMosaicArea, tessmark::kAppTitle, platform::MB_ICONINFORMATION);
        return;
    }
    // Only the master's overview windows are rebuilt here. HINT_PREVIEW_SHOWN then goes to every
    // view of the master.
    for (platform::CView* view : master->views())
        if (auto* overview = dynamic_cast<CImgOverview*>(view)) {
            overview->PaintMosaicPreview();
            overview->BuildOverview();
            overview->Invalidate();
        }
    // Clearing the first-overview flag keeps OnDraw from reading the overview again over the
    // preview.
    if (master->Image()) master->Image()->m_firstOverview = 0;
    master->UpdateAllViews(nullptr, tessmark::HINT_PREVIEW_SHOWN);
}

// ---------------------------------------------------------------- picking

void CImgOverview::OnLButtonDown(QPoint p) {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    // Clicks and drags are ignored while an image operation runs.
    if (!image || !doc || m_app.IsBusy()) return;
    // The window point plus the scroll position is the bitmap pixel. It becomes the stored
    // full-resolution centre even when it lies outside the bitmap.
    const QPoint q = p + GetScrollPosition();
    image->m_overviewCentre = tessmark::OverviewToImage({q.x(), q.y()}, m_zoom, image->m_overviewRect);
    const platform::CPoint full = image->m_overviewCentre;
    // In the master, the mosaic dialog may take the click as a vertex; then nothing is picked and
    // no drag starts.
    if (doc->m_role == CTessmarkDoc::kCorrected && m_app.MosaicDlg().TakeClick(full)) return;
    m_buttonDown = true;
    // Dragging starts even outside the bitmap, but only points within 0..cols-1 and 0..rows-1 are
    // picked, so with 400 columns x=400 is rejected.
    if (q.x() < 0 || q.y() < 0 || q.x() > image->m_overviewCols - 1 || q.y() > image->m_overviewRows - 1) return;
    PickAt(full, true);
}

void CImgOverview::PickAt(platform::CPoint full, bool predict) {
    CTessmarkDoc* doc = GetDocument();
    auto& state = State();
    // The master fills the reference half of the current GCP and the uncorrected document fills
    // the uncorrected half. The picked flag is set even when there is no current GCP.
    if (doc->m_role == CTessmarkDoc::kCorrected) {
        if (state.currentGcp) state.currentGcp->m_reference = full;
        state.referencePicked = true;
        // A successful prediction makes every document move its marker, so the uncorrected window
        // shows the predicted point.
        if (predict && tessmark::PredictUncorrected(state, full)) m_app.UpdateEveryDocument(tessmark::HINT_MARKER);
    } else if (doc->m_role == CTessmarkDoc::kUncorrected) {
        if (state.currentGcp) state.currentGcp->m_uncorrected = full;
        // Uncorrected picks always update every document, before the uncorrected flag is set.
        m_app.UpdateEveryDocument(tessmark::HINT_MARKER);
        state.uncorrectedPicked = true;
    }
    if ((doc->m_role == CTessmarkDoc::kCorrected || doc->m_role == CTessmarkDoc::kUncorrected) && m_app.m_pMainWnd)
        m_app.m_pMainWnd->SetPaneText(1, PickText(doc->m_role, full).toStdString());
    m_app.ShowPickInDialog();
    // The pair flag is set once both flags hold, in either order, and is never cleared here.
    if (state.referencePicked && state.uncorrectedPicked) state.pairPicked = true;
    // The cross shows the point recorded, at every zoom.
    DrawMarker();
    // This window has already redrawn, so it is the sender and the document's other views follow.
    doc->UpdateAllViews(this, tessmark::HINT_MARKER);
}

platform::CPoint CImgOverview::ShownPoint() const {
    const tessmark::IImageFile* image = Image();
    const CTessmarkDoc* doc = GetDocument();
    const auto& state = State();
    // In the uncorrected document a prediction for the current GCP is shown instead of the last
    // click. Without an image the origin is returned.
    if (doc && doc->m_role == CTessmarkDoc::kUncorrected && state.gcpPredicted && state.currentGcp)
        return state.currentGcp->m_uncorrected;
    return image ? image->m_overviewCentre : platform::CPoint{};
}

void CImgOverview::OnMouseMove(QPoint p) {
    // While the left button is held, each move picks again at the new point with the cursor
    // hidden.
    if (m_buttonDown) {
        viewport()->setCursor(Qt::BlankCursor);
        OnLButtonDown(p);
    } else {
        viewport()->setCursor(Qt::CrossCursor);
    }
}

void CImgOverview::OnLButtonUp() {
    m_buttonDown = false;
    viewport()->setCursor(Qt::CrossCursor);
}

void CImgOverview::OnRButtonDown() {
    if (const tessmark::IImageFile* image = Image()) {
        // The last pick is converted with a default-constructed zoom and becomes the zoom centre.
        const platform::CPoint at = tessmark::ImageToOverview(image->m_overviewCentre, {}, image->m_overviewRect);
        m_zoom.centre = at;
    }
}

void CImgOverview::OnKeyDown(int key) {
    tessmark::IImageFile* image = Image();
    CTessmarkDoc* doc = GetDocument();
    if (!image || !doc || m_app.IsBusy()) return;
    tessmark::ArrowKey arrow;
    switch (key) {
    case Qt::Key_Left: arrow = tessmark::ARROW_LEFT; break;
    case Qt::Key_Up: arrow = tessmark::ARROW_UP; break;
    case Qt::Key_Right: arrow = tessmark::ARROW_RIGHT; break;
    case Qt::Key_Down: arrow = tessmark::ARROW_DOWN; break;
    default: return;
    }
    // The keys move the point the cross shows and pick it, as a click there would
    // (without a new prediction, as in the image window).
    const auto next = tessmark::ArrowPick(ShownPoint(), arrow, m_zoom, image->m_overviewRect, image->m_overviewCols,
                                          image->m_overviewRows);
    // When ArrowPick returns no point the key does nothing.
    if (!next) return;
    image->m_overviewCentre = *next;
    PickAt(*next, false);
}

// ---------------------------------------------------------------- commands

void CImgOverview::OnZoom(int factor) {
    tessmark::IImageFile* image = Image();
    if (!image) return;
    // A factor of 1 or less returns to normal; larger factors zoom within the child view size.
    if (factor <= 1) tessmark::ZoomNormal(m_zoom);
    else tessmark::ZoomBy(m_zoom, factor, State().childViewWidth, State().childViewHeight);
    // The image keeps the zoom offset; HINT_REBUILD clears it again.
    image->m_overviewOffset = m_zoom.offset;
    DrawMarker();
}

void CImgOverview::OnCursorColour() {
    if (const auto colour = platform::ChooseColor()) {
        // A cancelled colour choice leaves the colour and flag unchanged.
        m_cursorColour = QColor(platform::GetRValue(*colour), platform::GetGValue(*colour), platform::GetBValue(*colour));
        if (CTessmarkDoc* doc = GetDocument()) doc->m_overviewMarkerFlag = 1;
        Invalidate();
    }
}

void CImgOverview::OnBrightContrastCommand() {
    // The dialog object is made once per window and reused by later commands.
    if (!m_pBrightContrast) m_pBrightContrast = std::make_unique<CBrightContrast>(this);
    m_pBrightContrast->Create();
    platform::showToolWindow(m_pBrightContrast.get());
}

void CImgOverview::OnBrightContrast(int brightnessValue, int contrastValue) {
    // Brightness is centred on 127, so 200 gives +73. Contrast is a percentage, so 150 gives 1.5.
    m_brightness = static_cast<float>(brightnessValue - 127);
    m_contrast = static_cast<float>(contrastValue) / 100.0f;
    BuildOverview();
    Invalidate();
}

void CImgOverview::OnLoadFullRes() {
    // This window is passed as sender, so the document's other views act on the reload hint.
    if (CTessmarkDoc* doc = GetDocument()) doc->UpdateAllViews(this, tessmark::HINT_RELOAD_AT_MARKER);
}

void CImgOverview::OnCollectGcps() {
    if (CTessmarkDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr, tessmark::HINT_GCP_COLLECTION);
}

// Falls back to the app's first image view when this document has none, so Rectify and Register
// work from any overview. Returns null when there are no image views.
CTessmarkView* CImgOverview::ImageView() const {
    if (CTessmarkDoc* doc = GetDocument())
        for (platform::CView* view : doc->views())
            if (auto* image = dynamic_cast<CTessmarkView*>(view)) return image;
    const auto views = m_app.Views();
    return views.empty() ? nullptr : views.front();
}

// The image view's Accept, which this window shares.
void CImgOverview::OnAcceptGcp() {
    // Only the first image view in the app accepts. With no views, only the marker is redrawn.
    for (CTessmarkView* view : m_app.Views()) {
        view->OnAcceptGcp();
        break;
    }
    DrawMarker();
}

void CImgOverview::OnMosaic() {
    auto& state = State();
    // The mosaic needs a fitted transformation. StartMosaic runs either way, but the dialog opens
    // only while a GCP session is open.
    if (!state.fitReady) return;
    tessmark::StartMosaic(state);
    if (state.gcpSessionOpen) m_app.MosaicDlg().ShowFor(GetDocument());
}

void CImgOverview::OnMountLut() {
    // A cancelled or failed selection leaves the views untouched.
    if (!ChooseAndMountLut(State())) return;
    // The document's image window shows the same table at once, not at its next rebuild.
    if (CTessmarkDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr, tessmark::HINT_LUT_CHANGED);
}

// ---------------------------------------------------------------- stretch

bool CImgOverview::PrepareStretch() {
    // Stretching needs a TIFF image with work rows. The source is the pre-registration overview
    // while the preview shows, else the plain overview bytes. Both must hold at least rows rows
    // before LinkStretchRows points m_srcRows and m_dstRows at them.
    auto* tiff = Tiff(Image());
    if (!tiff || tiff->m_overviewWork.empty()) return false;
    const int rows = tiff->m_overviewRows, cols = tiff->m_overviewCols;
    const tessmark::ByteRows& source = PreviewShown() ? tiff->m_preRegOverview : tiff->m_overviewBytes;
    if (int(source.size()) < rows || int(tiff->m_overviewWork.size()) < rows) return false;
    LinkStretchRows(*m_pHisto, source, tiff->m_overviewWork, rows, cols, m_srcRows, m_dstRows);
    return true;
}

void CImgOverview::OpenStretchSheet() {
    CTessmarkDoc* doc = GetDocument();
    if (!doc || !PrepareStretch()) return;
    tessmark::app::OpenStretchSheet(*m_pHisto, m_stretchState, doc->GetTitle(),
                                    doc->m_lutFileName,
                                    [this] { PaintStretched(); }, this, this);
    m_stretchActive = true;
}

void CImgOverview::OnStretch(int mode) {
    // Mode 0 opens the sheet and applies nothing. A preset mode first opens the sheet when none is
    // active, then sets the mode and applies it.
    if (mode == 0 || !m_stretchActive) OpenStretchSheet();
    if (mode == 0 || !m_stretchActive || !PrepareStretch() || !m_pHisto->m_pSheet) return;
    m_pHisto->m_pSheet->m_nMode = mode;
    m_pHisto->ApplyStretch();
}

void CImgOverview::PaintStretched() {
    auto* tiff = Tiff(Image());
    if (!m_stretchActive || !tiff) return;
    platform::WaitCursor wait;
    // The stretched rows overwrite the bitmap directly. A later BuildOverview renders from the
    // overview again, not from the work rows.
    PaintWorkRows(m_bitmap, tiff->m_overviewWork, m_pHisto->m_rows, m_pHisto->m_cols);
    Invalidate();
}

// Handles the brightness dialog's and the stretch sheet's messages; others are ignored, and every
// message returns 0.
long CImgOverview::SendMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    switch (message) {
    case tessmark::WM_BRIGHT_CONTRAST:
        if (m_pBrightContrast) OnBrightContrast(m_pBrightContrast->m_nBrightness, m_pBrightContrast->m_nContrast);
        break;
    case tessmark::WM_HISTO_APPLY:
        if (PrepareStretch()) m_pHisto->StretchMinMax();
        break;
    case tessmark::WM_STRETCH_OPTIONS:
        if (PrepareStretch()) m_pHisto->ApplyStretch();
        break;
    default: break;
    }
    return 0;
}

void CImgOverview::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // The send is deferred to the event loop by a zero-delay timer tied to this window, so it does
    // not run once the window is destroyed.
    QTimer::singleShot(0, this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); });
}

// ---------------------------------------------------------------- events

void CImgOverview::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(event->position().toPoint());
    else if (event->button() == Qt::RightButton) OnRButtonDown();
}

void CImgOverview::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

void CImgOverview::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp();
}

void CImgOverview::keyPressEvent(QKeyEvent* event) { OnKeyDown(event->key()); }

void CImgOverview::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // The menu offers the same four zoom factors as the zoom commands.
    for (auto [text, factor] : {std::pair{"&Normal", 1}, std::pair{"2X", 2}, std::pair{"4X", 4}, std::pair{"8X", 8}})
        menu.addAction(text, this, [this, factor = factor] { OnZoom(factor); });
    menu.exec(event->globalPos());
}
