// The marker, the mouse and arrow keys, the status-bar read-out, the area-of-interest
// tracker, zoom and the full-resolution windows.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "skyloom/app/Hints.h"
#include "skyloom/app/Readout.h"
#include "skyloom/app/SkyloomChildServices.h"
#include "skyloom/app/SkyloomIds.h"
#include "skyloom/app/ViewMapping.h"
#include "skyloom/enhance/DepthProfile.h"
#include "skyloom/enhance/NumericValues.h"
#include "skyloom/enhance/PixelGrabber.h"

#include "skyloom/app/MainFrm.h"
#include "skyloom/app/Skyloom.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

// The view's coordinate mode is passed straight into the read-out functions, so both sets of
// constants must agree.
static_assert(sky::readout::kCoordsImage == COORDS_IMAGE && sky::readout::kCoordsGeocoded == COORDS_GEOCODED);

namespace {

// The overview's context menu "Full Resolution".
constexpr int kContextMenu = 156;

// The mapping is built fresh on each use from the current zoom, the zoom rectangle's top-left and
// the display steps, because any of them may have changed since the last use.
sky::display::ViewMapping MappingOf(const CSkyloomDoc& doc, const QRect& zoomRect) {
    return {doc.m_state.zoom, {zoomRect.left(), zoomRect.top()}, doc.m_display.stepX, doc.m_display.stepY};
}

bool Inside(const platform::CRect& r, QPoint p) { return r.PtInRect({p.x(), p.y()}); }

}  // namespace

void CSkyloomView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonDown(MK_LBUTTON, event->position().toPoint());
}

void CSkyloomView::mouseMoveEvent(QMouseEvent* event) {
    // While the tracker is being dragged, each move reshapes it and repaints. No read-out is
    // written until the drag ends.
    if (m_tracker.Tracking()) {
        m_tracker.Move(event->position().toPoint());
        Invalidate();
        return;
    }
    OnMouseMove(0, event->position().toPoint());
}

void CSkyloomView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    viewport()->setCursor(Qt::CrossCursor);
    if (!m_tracker.Tracking()) return;
    // When End accepts a rectangle, the rectangle is kept in logical coordinates, because the
    // tracker works in device coordinates.
    if (m_tracker.End(event->position().toPoint())) {
        m_aoiRect = QRect(DeviceToLogical(m_tracker.m_rect.topLeft()), m_tracker.m_rect.size());
        Invalidate();
    }
    // The rest of the click uses the point saved at the press, not the release point. It runs
    // whether or not End accepted a rectangle.
    FinishClick(m_trackPoint);
}

void CSkyloomView::mouseDoubleClickEvent(QMouseEvent*) {}

void CSkyloomView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // The arrows move the marker; they do not scroll.
        OnKeyDown(key);
        return;
    }
    platform::CScrollView::keyPressEvent(event);
}

void CSkyloomView::focusInEvent(QFocusEvent* event) {
    platform::CScrollView::focusInEvent(event);
    // m_bHasFocus gates the status-bar read-outs in OnMouseMove and UpdateMarker.
    m_bHasFocus = true;
}

void CSkyloomView::focusOutEvent(QFocusEvent* event) {
    m_bHasFocus = false;
    platform::CScrollView::focusOutEvent(event);
}

void CSkyloomView::contextMenuEvent(QContextMenuEvent* event) {
    if (CMainFrame* frame = AfxGetMainWnd()) frame->TrackPopupMenu(kContextMenu, event->globalPos());
}

void CSkyloomView::OnLButtonDown(unsigned, QPoint point) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    viewport()->setCursor(Qt::CrossCursor);
    const QPoint p = DeviceToLogical(point);
    // A click outside the drawn image, as DrawImage last set it, is ignored entirely.
    if (!Inside(doc.m_state.rcImage, p)) return;
    // At zoom 1, the click becomes the zoom centre, so the next zoom-in centres on it.
    if (doc.m_state.zoom == 1) m_zoomCentre = p;
    const sky::display::IntPoint image = MappingOf(doc, m_zoomRect).ViewToImage({p.x(), p.y()});
    doc.m_state.ptClick = {image.x, image.y};
    UpdateMarker();
    const sky::display::IntPoint d = MappingOf(doc, m_zoomRect).ImageToDisplay(image);
    // A pixel is grabbed only when the clicked display position lies inside the rows. The grabbed
    // values are the raw value rows, not the shown bytes.
    if (RowsHold(doc) && d.x >= 0 && d.y >= 0 && d.x < doc.m_displayWidth && d.y < doc.m_displayHeight) {
        const float* v = doc.m_ppFloatRows[d.y] + 3 * d.x;
        AddGrabbedPixel(doc, v[0], v[1], v[2]);
    }
    // The tracker is dragged only while it is shown; the rest of the click waits
    // for the drag to end.
    if (doc.m_bTracker && m_tracker.Begin(point)) {
        m_trackPoint = p;
        return;
    }
    FinishClick(p);
}

// The steps of a click that follow the tracker.
void CSkyloomView::FinishClick(QPoint p) {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    // The other views are told that the marker moved; this view, as the sender, is left out.
    doc->UpdateAllViews(this, HINT_MARKER_MOVED);
    if (doc->m_pNumericValues && doc->m_pNumericValues->m_bShown) ShowNumericValues();
    if (doc->m_pDepthProfile && doc->m_pDepthProfile->m_bActive) RefreshDepthProfile();
    using fullres::services::VectorQuery;
    if (fullres::services::LayerCount(*doc) > 0 &&
        fullres::services::QueryActiveLayer(*doc, p.x(), p.y(), true) == VectorQuery::Queried)
        doc->UpdateAllViews(nullptr, HINT_VECTOR_QUERY);
}

void CSkyloomView::UpdateMarker() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    const platform::CPoint click = doc.m_state.ptClick;
    const sky::display::IntPoint v = MappingOf(doc, m_zoomRect).ImageToView({click.x, click.y});
    const QPoint p(v.x, v.y);
    // If the clicked image pixel maps outside the drawn image, the marker stays where it was and
    // nothing is repainted.
    if (!Inside(doc.m_state.rcImage, p)) return;
    m_markerHalfSize = 10;
    const int m = m_markerHalfSize;
    // rcMarker records the old marker's box before m_marker is replaced.
    doc.m_state.rcMarker = {m_marker.x() - m, m_marker.y() - m, m_marker.x() + m, m_marker.y() + m};
    // Erase the old marker and have the next paint draw the new one.
    viewport()->update(QRect(LogicalToDevice(m_marker - QPoint(m, m)), QSize(2 * m, 2 * m)));
    // Two repaints are needed: one erases the old cross and the other draws the new one. Both
    // regions are converted to device coordinates for the viewport.
    viewport()->update(QRect(LogicalToDevice(p - QPoint(m, m)), QSize(2 * m, 2 * m)));
    doc.m_state.ptMarker = {p.x(), p.y()};
    m_marker = p;
    if (m_bHasFocus) {
        const sky::display::IntPoint d = MappingOf(doc, m_zoomRect).ImageToDisplay({click.x, click.y});
        WriteReadout(QPoint(click.x, click.y), QPoint(d.x, d.y), "Channels 1: 2: 3: ");
    }
}

void CSkyloomView::OnMouseMove(unsigned, QPoint point) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    viewport()->setCursor(Qt::CrossCursor);
    const QPoint p = DeviceToLogical(point);
    if (!Inside(doc.m_state.rcImage, p) || !m_bHasFocus) return;
    const sky::display::ViewMapping map = MappingOf(doc, m_zoomRect);
    // A move maps view to display to image, while a click maps view to image to display. Each
    // read-out therefore gets both points from one mapping.
    const sky::display::IntPoint d = map.ViewToDisplay({p.x(), p.y()});
    const sky::display::IntPoint image = map.DisplayToImage(d);
    WriteReadout(QPoint(image.x, image.y), QPoint(d.x, d.y), "Channels R: G: B: ");
    // Over the middle of a shown tracker, the cursor shows that a drag will move it.
    const bool overTracker = doc.m_bTracker && m_tracker.HitTest(point) == CAoiTracker::hitMiddle;
    viewport()->setCursor(overTracker ? Qt::SizeAllCursor : Qt::CrossCursor);
}

// Pane 1 the coordinates of the image pixel, pane 2 the label, or the values when a
// switch of the Numeric Values window is on.
void CSkyloomView::WriteReadout(QPoint image, QPoint display, const std::string& label) {
    CSkyloomDoc& doc = *m_pDoc;
    const CImageInfo& info = doc.m_image[0];
    const bool geo = sky::readout::IsGeoreferenced(GetWindowText(), info.m_units, info.m_topLeftX);
    const sky::readout::MapFrame frame{doc.m_display.originX, doc.m_display.originY, doc.m_display.pixelSizeX,
                                       doc.m_display.pixelSizeY};
    SetStatusText(1, sky::readout::CoordinateText(geo, doc.m_coordMode, image.x(), image.y(), frame));
    const CNumericValues* numeric = doc.m_pNumericValues.get();
    const bool rawOn = numeric && numeric->m_bRaw, enhancedOn = numeric && numeric->m_bEnhanced;
    sky::readout::PixelValues values;
    // ReadoutValue indexes the value rows without its own bounds check, so the display point and
    // the row count are checked here first.
    const bool inRows = display.x() >= 0 && display.y() >= 0 && display.x() < doc.m_displayWidth &&
                        display.y() < doc.m_displayHeight && display.y() < doc.m_ppFloatRows.Count();
    if (inRows) {
        values.bands[0] = doc.m_redBand + 1;
        values.bands[1] = doc.m_greenBand + 1;
        values.bands[2] = doc.m_blueBand + 1;
        for (int c = 0; c < 3; ++c) values.raw[c] = ReadoutValue(display.x(), display.y(), c);
        // The bitmap is always at display size, whatever the zoom, so display coordinates index it
        // directly.
        if (m_pMemDC && m_pMemDC->valid(display)) {
            const QRgb px = m_pMemDC->pixel(display);
            values.shown[0] = qRed(px);
            values.shown[1] = qGreen(px);
            values.shown[2] = qBlue(px);
        }
    }
    // Values are shown only when a Numeric Values switch is on and the point lies on the rows;
    // otherwise the label stands alone.
    SetStatusText(2, sky::readout::ValuesText(label, rawOn && inRows, enhancedOn && inRows, SampleFormOf().integer,
                                              values));
}

void CSkyloomView::OnKeyDown(int key) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const int z = m_pDoc->m_state.zoom;
    // The marker moves in device coordinates by the zoom factor. For example, at zoom 4, Left
    // takes x from 100 to 96. The move is then replayed as a click, so every effect of a click
    // follows.
    QPoint p = LogicalToDevice(m_marker);
    switch (key) {
    case Qt::Key_Left: if (p.x() > 0) p.rx() -= z; break;
    case Qt::Key_Up: if (p.y() > 0) p.ry() -= z; break;
    case Qt::Key_Right: if (p.x() < m_pDoc->m_displayWidth) p.rx() += z; break;
    case Qt::Key_Down: if (p.y() < m_pDoc->m_displayHeight) p.ry() += z; break;
    default: return;
    }
    OnLButtonDown(MK_LBUTTON, p);
}

// ---- Zoom

void CSkyloomView::Zoom(bool zoomIn) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    const sky::display::ZoomState state{doc.m_state.zoom, {m_zoomCentre.x(), m_zoomCentre.y()},
                                        {m_zoomRect.left(), m_zoomRect.top()}};
    const sky::display::ZoomStepResult r = sky::display::ZoomStep(state, doc.m_displayWidth, doc.m_displayHeight, zoomIn);
    // A zoom-in that changes nothing stops here, while a zoom-out always goes on.
    if (zoomIn && !r.changed) return;
    doc.m_state.zoom = r.state.zoom;
    m_zoomCentre = QPoint(r.state.centre.x, r.state.centre.y);
    m_zoomRect.moveTopLeft(QPoint(r.state.origin.x, r.state.origin.y));
    UpdateMarker();
    // Back at zoom 1, the bitmap is rebuilt so that the layers are burnt into it again.
    if (r.backToOne) {
        BuildDisplay();
        return;
    }
    // With layers present, a rebuild above zoom 1 removes the layers burnt in at zoom 1, since
    // painting now draws them over the picture.
    if (fullres::services::LayerCount(doc) > 0) BuildDisplay();
    Invalidate();
}

void CSkyloomView::OnZoomIn() { Zoom(true); }

void CSkyloomView::OnZoomOut(int id) {
    // Ids other than ID_ZOOM_OUT take a single step out. ID_ZOOM_OUT steps out and, once zoom 1 is
    // reached, resets the zoom origin and the marker.
    if (id != ID_ZOOM_OUT) {
        Zoom(false);
        return;
    }
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    if (m_pDoc->m_state.zoom > 1) {
        Zoom(false);
        Invalidate();
    }
    if (m_pDoc->m_state.zoom == 1) {
        m_zoomRect.moveTopLeft(QPoint(0, 0));
        UpdateMarker();
        Invalidate();
    }
}

void CSkyloomView::OnZoomNormal() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    m_pDoc->m_state.zoom = 1;
    m_zoomRect.moveTopLeft(QPoint(0, 0));
    UpdateMarker();
    Invalidate();
}

// ---- Full-resolution windows

void CSkyloomView::OnViewFullRes() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    CSkyloomDoc& doc = *m_pDoc;
    doc.m_state.strPath = doc.GetTitle();
    doc.m_state.strFullResTitle = GetWindowText();
    // The window is centred on the clicked image pixel, which must lie on the image.
    // (The marker's view point is not asked: on an image smaller than the view it was
    // first placed at, it may stand off the picture until the first click.)
    const platform::CPoint click = doc.m_state.ptClick;
    // The clicked pixel is checked against the full image's columns and rows, not the display
    // size.
    if (click.x < 0 || click.y < 0 || std::uint32_t(click.x) >= doc.m_display.cols ||
        std::uint32_t(click.y) >= doc.m_display.rows)
        return;
    // A new window opens when none is open or when one is forced. Otherwise only the loaded flag
    // is cleared.
    if (doc.m_state.bImageLoaded == 1 && (doc.m_state.bFullResOpen == 0 || m_bForceNewFullRes == 1)) {
        PostOpenFullRes();
        doc.m_state.bFullResOpen = 1;
        ++doc.m_state.fullResCount;
    } else {
        doc.m_state.bFullResLoaded = 0;
    }
}

void CSkyloomView::OnViewFullResAoi() {
    // This forces a new full-resolution window even when one is already open.
    m_bForceNewFullRes = 1;
    OnViewFullRes();
}

void CSkyloomView::OnRefreshFullRes() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    // A new window is forced only when none is open. All views are then told to reload.
    m_bForceNewFullRes = m_pDoc->m_state.bFullResOpen ? 0 : 1;
    OnViewFullRes();
    m_pDoc->UpdateAllViews(nullptr, HINT_FULL_RES_RELOAD);
}
