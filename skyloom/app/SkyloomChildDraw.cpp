// The full-resolution view's picture: the bitmap built from its rows, painting at its
// zoom with the marker and the tracker, the mouse and keys, and the read-outs.
#include "SkyloomChild.h"

#include "FullResRender.h"
#include "Hints.h"
#include "LayerFrames.h"
#include "ViewMapping.h"
#include "MainFrm.h"
#include "Skyloom.h"
#include "SkyloomChildServices.h"
#include "SkyloomDocCommands.h"
#include "SkyloomGlobals.h"
#include "SkyloomIds.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/enhance/NumericCells.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <algorithm>
#include <array>

namespace {

// Width and height are taken from the CRect, so its right and bottom become the first column and
// row past the rectangle. ToCRect reverses this exactly.
QRect ToQRect(const platform::CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
platform::CRect ToCRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

}  // namespace

// Bundles the zoom, the origin and the window read. Every conversion between image, view and
// buffer coordinates goes through this value.
fullres::ViewPlacement CSkyloomChild::Placement() const {
    fullres::ViewPlacement p;
    p.zoom = m_zoom;
    p.origin = {m_zoomRect.left, m_zoomRect.top};
    p.window = m_window;
    return p;
}

// Logical points are device points plus the scroll offset; ToDevice subtracts it.
QPoint CSkyloomChild::ToLogical(QPoint device) const { return device + GetScrollPosition(); }
QPoint CSkyloomChild::ToDevice(QPoint logical) const { return logical - GetScrollPosition(); }

bool CSkyloomChild::BufferHolds(platform::CPoint q) const {
    // At an image edge the window read can be smaller than m_size. With a 300-pixel-wide window
    // and m_size 500, x = 350 lies beyond the pixels read and is refused. Both row tables must
    // also reach row y.
    return q.x >= 0 && q.y >= 0 && q.x < std::min(m_size, m_window.Width()) &&
           q.y < std::min(m_size, m_window.Height()) && q.y < m_ppRgbRows.Count() && q.y < m_ppFloatRows.Count();
}

sky::display::SampleForm CSkyloomChild::SampleFormOf() const {
    // Without a document the form is taken for 8-bit samples.
    return sky::display::SampleForm::Of(m_kind, m_pDoc ? m_pDoc->m_display.bits : 8);
}

double CSkyloomChild::ReadoutValue(int x, int y, int c) const {
    // The rows hold three channels per pixel side by side: x = 10, c = 2 reads element 32.
    const std::size_t at = 3 * static_cast<std::size_t>(x) + c;
    // Rows that are not value rows hold the display byte itself, and that byte is the read-out.
    if (!m_bValueRows) return m_ppRgbRows[y][at];
    // The exact word is used only where the table has that row and column. Otherwise the float
    // value alone is shown.
    const std::uint32_t* exact =
        y < m_ppExactRows.Count() && at < m_ppExactRows.Length() ? m_ppExactRows[y] + at : nullptr;
    return sky::readout::ReadoutValue(m_ppFloatRows[y][at], exact, SampleFormOf().isSigned);
}

void CSkyloomChild::StatusText(int pane, const std::string& text) {
    // Without a document command object the text is dropped.
    if (CSkyloomDocCommands* commands = CSkyloomDocCommands::Of(m_pDoc)) commands->SetStatusText(pane, text);
}

// ---------------------------------------------------------------- bitmap

bool CSkyloomChild::ScaleValuesToDisplay() {
    fullres::WindowBuffers rows;
    // A size of 0 tells the scaler that the tables are incomplete; either table short of m_size
    // rows causes this.
    rows.size = m_ppRgbRows.Count() == m_size && m_ppFloatRows.Count() == m_size ? m_size : 0;
    // Only the filled part, the window read, is scaled, which can be less than m_size at an image
    // edge.
    rows.filledRows = m_window.Height();
    rows.filledCols = m_window.Width();
    rows.rgb = m_ppRgbRows.data();
    rows.raw = m_ppFloatRows.data();
    const fullres::DisplayBands bands{m_pDoc->m_redBand, m_pDoc->m_greenBand, m_pDoc->m_blueBand};
    // Bands that stretch from zero keep their own range. The others are first widened to the
    // document's ranges.
    if (!SampleFormOf().StretchFromZero(m_pDoc->m_display.bits)) TakeBandRanges(bands);
    if (!fullres::ScaleValuesToDisplay(rows, m_bandMin, m_bandMax, fullres::kMaxBands, bands, m_pDoc->m_display.bits,
                                       SampleFormOf(), m_shown)) {
        platform::AfxMessageBox("Error Creating Buffered Image");
        return false;
    }
    return true;
}

// A band stretched from its minimum is stretched over the range the overview found
// for it, widened by what this window holds beyond that, so that a value shows the
// same grey in every window of the document.
void CSkyloomChild::TakeBandRanges(const fullres::DisplayBands& bands) {
    const CDisplayImageInfo& d = m_pDoc->m_display;
    for (int b : {bands.red, bands.green, bands.blue}) {
        // A band outside either array, or one with an empty document range (minimum above
        // maximum), keeps this window's range unchanged.
        if (b < 0 || b >= fullres::kMaxBands || b >= DOC_MAX_BANDS || d.minValue[b] > d.maxValue[b]) continue;
        // Ranges only grow. A window range of 20..180 against a document range of 0..250 becomes
        // 0..250, while 0..300 against 0..250 stays 0..300.
        m_bandMin[b] = std::min(m_bandMin[b], d.minValue[b]);
        m_bandMax[b] = std::max(m_bandMax[b], d.maxValue[b]);
    }
}

int CSkyloomChild::BuildDisplay() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return -1;
    // The document is marked as having a full-resolution view open before the rows are checked.
    m_pDoc->m_state.bFullResOpen = 1;
    platform::WaitCursor wait;
    if (m_size <= 0 || m_ppRgbRows.Count() != m_size) {
        platform::AfxMessageBox("Error Creating Buffered Image");
        return -1;
    }
    // Windows whose readers wrote their own display bytes keep them.
    if (m_bScaleValues && !ScaleValuesToDisplay()) return -1;

    const CSkyloomDoc& doc = *m_pDoc;
    const fullres::DisplayBands bands{doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    sky::display::RenderSettings settings;
    settings.brightness = m_brightness;
    settings.contrast = m_contrast;
    // Pseudo-colour and the colour ramp apply only when one band is shown.
    settings.pseudoColor = doc.m_bPseudoColor == 1 && bands.OneBand();
    settings.colorRamp = doc.m_bColorRampLut != 0 && bands.OneBand();
    sky::display::RenderTables tables;
    for (int c = 0; c < 3; ++c) tables.pseudo[c] = doc.m_pseudoColorLut[c];
    tables.ramp[0] = doc.m_lutRed;
    tables.ramp[1] = doc.m_lutGreen;
    tables.ramp[2] = doc.m_lutBlue;

    fullres::WindowBuffers rows;
    rows.size = m_size;
    rows.rgb = m_ppRgbRows.data();
    // The stretched and raw tables are passed only when complete; an incomplete table goes in as
    // null.
    rows.stretched = m_ppStretchedRows.Count() == m_size ? m_ppStretchedRows.data() : nullptr;
    rows.raw = m_ppFloatRows.Count() == m_size ? m_ppFloatRows.data() : nullptr;
    // The stretched rows are used only while a stretch sheet is open and the window is loaded.
    m_pMemDC = fullres::RenderWindow(rows, m_bStretchActive && m_bLoaded, m_bValueRows, settings, tables);
    // The scroll area is the window read, not m_size, so scrolling never shows the unread part of
    // the buffer.
    SetScrollSizes(QSize(m_window.Width(), m_window.Height()));
    UpdateMarker();
    return 0;
}

// ---------------------------------------------------------------- painting

bool CSkyloomChild::IsPrinting(const QPainter& dc) const {
    return dc.device() && dc.device()->devType() == QInternal::Printer;
}

void CSkyloomChild::DrawImage(QPainter& dc) {
    // At zoom 1 the bitmap is drawn unscaled. Zoomed, ZoomSource picks a part around m_zoomCentre
    // and that part fills the m_size square.
    if (m_zoom <= 1) {
        dc.drawImage(QPoint(0, 0), m_pMemDC);
    } else {
        const sky::display::IntRect src = sky::display::ZoomSource({m_zoomCentre.x, m_zoomCentre.y}, m_size, m_size, m_zoom);
        dc.drawImage(QRect(0, 0, m_size, m_size), m_pMemDC, QRect(src.left, src.top, src.width(), src.height()));
    }
    // Runs on every draw: on screen it only records the DPI; printed, it draws the scaled page.
    PrintImage(dc);
}

void CSkyloomChild::DrawMarker(QPainter& dc, platform::CPoint at, int m) {
    dc.setPen(QColor(platform::GetRValue(m_pDoc->m_state.markerColor), platform::GetGValue(m_pDoc->m_state.markerColor),
                     platform::GetBValue(m_pDoc->m_state.markerColor)));
    dc.setBackgroundMode(Qt::TransparentMode);
    // At zoom 1 the "+" is centred in a box 2m on a side around the point. Zoomed, a smaller box
    // starts at the point itself.
    const QRect box = m_zoom == 1 ? QRect(at.x - m, at.y - m, 2 * m, 2 * m) : QRect(at.x, at.y, m / 4, m / 2);
    // No clipping, so the glyph is drawn even when the box is smaller than the text.
    dc.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, "+");
}

void CSkyloomChild::OnDraw(QPainter& dc) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const bool printing = IsPrinting(dc);
    if (!printing) {
        // Outside the scrolled image the view is black.
        const QRegion outside = QRegion(QRect(GetScrollPosition(), GetClientSize())) - QRect(QPoint(0, 0), GetTotalSize());
        for (const QRect& r : outside) dc.fillRect(r, Qt::black);
    }
    // The read resizes the scroll area, which a paint in progress must not see: it
    // runs as soon as this paint is over and then paints again.
    if (!printing && (m_bLoaded == 0 || m_pDoc->m_state.bFullResLoaded == 0) && m_bHasFocus && !m_bReadFailed)
        QueueRead();
    // The image is drawn only when both the document and this view report a finished read.
    if (m_pDoc->m_state.bFullResLoaded != 1 || m_bLoaded != 1) return;

    DrawImage(dc);
    // The half size is set again for the current zoom before the marker is drawn.
    m_markerHalfSize = fullres::MarkerHalfSize(m_zoom, true);
    DrawMarker(dc, m_marker, m_markerHalfSize);
    // Screen paints draw the layers at the zoom; a print gets them in PrintImage instead, at print
    // scale.
    if (!printing && fullres::services::LayerCount(*m_pDoc) > 0)
        sky::layers::Draw(*m_pDoc, dc,
                          sky::layers::FullResView(*m_pDoc, m_size, m_window, m_zoom,
                                                   {m_zoomRect.left, m_zoomRect.top}),
                          false);
    if (m_pDoc->m_bTracker && !printing) {
        // The tracker takes m_aoiRect on every paint, so it draws wherever the last drag left it.
        m_tracker.m_rect = ToQRect(m_aoiRect);
        m_tracker.Draw(dc, QColor(platform::GetRValue(m_pDoc->m_state.markerColor),
                                  platform::GetGValue(m_pDoc->m_state.markerColor),
                                  platform::GetBValue(m_pDoc->m_state.markerColor)));
    }
}

void CSkyloomChild::QueueRead() {
    // At most one read is queued: repeated paints before it runs add nothing.
    if (m_bReadPending) return;
    m_bReadPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Still pending while it runs: a message box it shows runs the event loop,
            // and a paint then must not start the read a second time.
            LoadWindow();
            m_bReadPending = false;
            // The finished read, or its failure, is painted at once.
            Invalidate();
        },
        Qt::QueuedConnection);
}

void CSkyloomChild::resizeEvent(QResizeEvent* event) {
    platform::CScrollView::resizeEvent(event);
    CSkyloomDoc* doc = GetDocument();
    if (!doc || m_bLoaded != 1 || doc->m_state.bFullResLoaded != 1) return;
    // The window a read at this client size would take: only a larger one is read; a
    // smaller client keeps what it has and scrolls.
    const fullres::WindowGeometry g = WindowForClient(*doc);
    // Example: a window of 500 x 500 and a client that now needs 700 x 500 queues a read; a
    // smaller client queues none.
    if (g.window.Width() > m_window.Width() || g.window.Height() > m_window.Height()) QueueRead();
}

void CSkyloomChild::InvalidateMarkerBox(platform::CPoint at, int m) {
    // The box starts m left of and above the marker and is 3m wide and 2m high, padded by 2
    // pixels, which covers the drawn "+" at either zoom.
    const QRect box(ToDevice(QPoint(at.x - m, at.y - m)), QSize(3 * m, 2 * m));
    viewport()->update(box.adjusted(-2, -2, 2, 2));
}

// ---------------------------------------------------------------- marker and read-out

void CSkyloomChild::UpdateMarker() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const fullres::ViewPlacement place = Placement();
    // p is where the click shows in the view, and q is where its pixel lies in the row buffers.
    const platform::CPoint p = place.ImageToView(m_pDoc->m_state.ptClick);
    const platform::CPoint q = place.ImageToBuffer(m_pDoc->m_state.ptClick);
    // A click point not shown in the view leaves the marker and the status bar unchanged.
    if (!m_viewRect.PtInRect(p)) return;

    const int m = fullres::MarkerHalfSize(m_zoom, false);
    m_markerHalfSize = m;
    // Both the old and the new marker boxes are repainted, so the previous "+" disappears.
    InvalidateMarkerBox(m_marker, m);
    m_marker = p;
    InvalidateMarkerBox(m_marker, m);
    // Only the focused view writes the status bar.
    if (!m_bHasFocus) return;

    const CImageInfo& info = m_pDoc->m_image[0];
    fullres::CoordinateInfo coords;
    coords.caption = windowTitle().toStdString();
    coords.units = info.m_units;
    coords.topLeftX = info.m_topLeftX;
    coords.coordMode = m_pDoc->m_coordMode;
    coords.frame = {m_pDoc->m_display.originX, m_pDoc->m_display.originY, m_pDoc->m_display.pixelSizeX,
                    m_pDoc->m_display.pixelSizeY};
    // Pane 1 gets the click's coordinates; false marks them as the click rather than the mouse
    // position (OnMouseMove passes true).
    StatusText(1, fullres::CoordinateText(coords, m_pDoc->m_state.ptClick.x, m_pDoc->m_state.ptClick.y, false));
    // Until this window's read is done its values are not there: the label stands
    // alone beside the coordinates rather than another pixel's values, and the read
    // writes them when it ends.
    if (!m_pDoc->m_state.bFullResLoaded || m_bLoaded != 1) {
        StatusText(2, fullres::kChannelLabel);
        return;
    }

    const fullres::services::NumericValuesState numeric = fullres::services::NumericValues(*m_pDoc);
    sky::readout::PixelValues values;
    // Band numbers are shown counting from 1.
    values.bands[0] = m_pDoc->m_redBand + 1;
    values.bands[1] = m_pDoc->m_greenBand + 1;
    values.bands[2] = m_pDoc->m_blueBand + 1;
    // Outside the pixels read nothing is read: the label stays alone.
    const bool inside = BufferHolds(q) && q.x < m_pMemDC.width() && q.y < m_pMemDC.height();
    if (inside) {
        for (int c = 0; c < 3; ++c) values.raw[c] = ReadoutValue(q.x, q.y, c);
        const QRgb shown = m_pMemDC.pixel(q.x, q.y);
        values.shown[0] = qRed(shown);
        values.shown[1] = qGreen(shown);
        values.shown[2] = qBlue(shown);
    }
    // Raw and enhanced values appear only inside the pixels read, and only when the numeric-values
    // settings ask for them.
    StatusText(2, sky::readout::ValuesText(fullres::kChannelLabel, inside && numeric.raw, inside && numeric.enhanced,
                                           SampleFormOf().integer, values));
}

int CSkyloomChild::ShowNumericValues() {
    m_pDoc = GetDocument();
    // Returns -1 without a document or before the document's read; otherwise 0, even when no cells
    // were filled.
    if (!m_pDoc || m_pDoc->m_state.bFullResLoaded == 0) return -1;
    const fullres::services::NumericValuesState numeric = fullres::services::NumericValues(*m_pDoc);
    const platform::CPoint q = Placement().ImageToBuffer(m_pDoc->m_state.ptClick);

    // The cells around the click that lie on pixels read; those beyond the window's
    // edge stay empty.
    numvals::DisplaySource source;
    const bool rows = m_ppRgbRows.Count() == m_size && m_ppFloatRows.Count() == m_size;
    // The cells are limited to the smallest of m_size, the window and the bitmap. They have zero
    // size when either row table is incomplete.
    source.width = rows ? std::min({m_size, m_window.Width(), m_pMemDC.width()}) : 0;
    source.height = rows ? std::min({m_size, m_window.Height(), m_pMemDC.height()}) : 0;
    source.integers = SampleFormOf().integer;
    source.raw = [this](int x, int y, int c) { return ReadoutValue(x, y, c); };
    source.shown = [this](int x, int y) {
        const QRgb px = m_pMemDC.pixel(x, y);
        return std::array<int, 3>{qRed(px), qGreen(px), qBlue(px)};
    };
    numvals::Neighbourhood cells;
    // With neither raw nor enhanced values asked for, no cells are computed and the window shows
    // only its labels.
    if (numeric.enhanced || numeric.raw) cells = numvals::ComputeCells(source, q.x, q.y, numeric.enhanced);

    fullres::services::NumericValuesContent content;
    content.caption = numvals::CaptionWithTitle(" NumVals : ", g_strOpenTitle);
    const int bands[3] = {m_pDoc->m_redBand, m_pDoc->m_greenBand, m_pDoc->m_blueBand};
    for (int c = 0; c < 3; ++c) content.bandLabels[c] = numvals::BandLabel(bands[c]);
    content.position = numvals::PositionText(m_pDoc->m_state.ptClick.x, m_pDoc->m_state.ptClick.y);
    fullres::services::ShowNumericValues(*m_pDoc, content, cells);
    return 0;
}

// ---------------------------------------------------------------- mouse and keys

void CSkyloomChild::mousePressEvent(QMouseEvent* event) {
    // Other buttons are handled by the scroll view.
    if (event->button() != Qt::LeftButton) return platform::CScrollView::mousePressEvent(event);
    const QPoint logical = ToLogical(event->position().toPoint());
    // A press on the area of interest drags it; the click still moves the point.
    CSkyloomDoc* doc = GetDocument();
    // Starting the drag does not replace the click: the point still moves.
    if (doc && doc->m_bTracker) m_tracker.Begin(logical);
    OnLButtonDown(event->position().toPoint());
}

void CSkyloomChild::mouseMoveEvent(QMouseEvent* event) {
    const QPoint logical = ToLogical(event->position().toPoint());
    // During a drag the tracker follows the mouse and the whole view is repainted.
    if (m_tracker.Tracking()) {
        m_tracker.Move(logical);
        Invalidate();
    }
    OnMouseMove(event->position().toPoint());
}

void CSkyloomChild::mouseReleaseEvent(QMouseEvent* event) {
    // The AOI changes only when the drag ends with a new rectangle.
    if (m_tracker.Tracking() && m_tracker.End(ToLogical(event->position().toPoint()))) {
        m_aoiRect = ToCRect(m_tracker.m_rect);
        Invalidate();
    }
    platform::CScrollView::mouseReleaseEvent(event);
}

void CSkyloomChild::OnLButtonDown(QPoint devicePoint) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const QPoint l = ToLogical(devicePoint);
    const platform::CPoint point{l.x(), l.y()};
    // Points outside m_viewRect are ignored.
    if (!m_viewRect.PtInRect(point)) return;
    const platform::CPoint image = Placement().ViewToImage(point);
    // Points of the view that show no pixel of the image are not clicks on it.
    if (!m_window.PtInRect(image)) return;

    // At zoom 1 the zoom centre follows the click in view coordinates, so the next zoom in centres
    // on it.
    if (m_zoom == 1) m_zoomCentre = point;
    m_pDoc->m_state.ptClick = image;
    UpdateMarker();
    const platform::CPoint q = Placement().ImageToBuffer(image);
    // The grabbed pixel is the three raw float values, taken only inside the pixels read.
    if (BufferHolds(q)) {
        const float* v = m_ppFloatRows[q.y] + 3 * q.x;
        fullres::services::AddGrabbedPixel(*m_pDoc, v[0], v[1], v[2]);
    }
    // The numeric-values window is refilled only once it has been created.
    if (fullres::services::NumericValues(*m_pDoc).created) ShowNumericValues();
    // The active layer is queried with the logical view point, not image coordinates.
    if (fullres::services::LayerCount(*m_pDoc) > 0) fullres::services::QueryActiveLayer(*m_pDoc, l.x(), l.y(), false);
    // The other views are told so they can move their own markers.
    m_pDoc->UpdateAllViews(this, HINT_MARKER_MOVED);
}

void CSkyloomChild::OnMouseMove(QPoint devicePoint) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    const QPoint l = ToLogical(devicePoint);
    const platform::CPoint point{l.x(), l.y()};
    if (!m_viewRect.PtInRect(point)) return;
    const bool overTracker = m_pDoc->m_bTracker && m_tracker.HitTest(l) == CAoiTracker::hitMiddle;
    viewport()->setCursor(overTracker ? Qt::SizeAllCursor : Qt::CrossCursor);
    // The cursor changes in any view, but only the focused view writes the coordinates.
    if (!m_bHasFocus) return;
    const platform::CPoint image = Placement().ViewToImage(point);
    fullres::CoordinateInfo coords;
    coords.caption = windowTitle().toStdString();
    coords.units = m_pDoc->m_image[0].m_units;
    coords.topLeftX = m_pDoc->m_image[0].m_topLeftX;
    coords.coordMode = m_pDoc->m_coordMode;
    coords.frame = {m_pDoc->m_display.originX, m_pDoc->m_display.originY, m_pDoc->m_display.pixelSizeX,
                    m_pDoc->m_display.pixelSizeY};
    StatusText(1, fullres::CoordinateText(coords, image.x, image.y, true));
}

void CSkyloomChild::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    OnKeyDown(key);
    // Arrow keys move the marker; they do not scroll the view as well.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) return;
    platform::CScrollView::keyPressEvent(event);
}

void CSkyloomChild::OnKeyDown(int key) {
    // The marker is stepped in device pixels by the zoom. Left at zoom 2 moves (100, 100) to (98,
    // 100), and no step is taken once the coordinate reaches 0 or m_size.
    QPoint p = ToDevice(QPoint(m_marker.x, m_marker.y));
    switch (key) {
    case Qt::Key_Left:
        if (p.x() > 0) p.rx() -= m_zoom;
        break;
    case Qt::Key_Up:
        if (p.y() > 0) p.ry() -= m_zoom;
        break;
    case Qt::Key_Right:
        if (p.x() < m_size) p.rx() += m_zoom;
        break;
    case Qt::Key_Down:
        if (p.y() < m_size) p.ry() += m_zoom;
        break;
    default: return;
    }
    // The new point goes through the whole click path, so the document's point, the read-outs and
    // the other views all follow.
    OnLButtonDown(p);
}

void CSkyloomChild::contextMenuEvent(QContextMenuEvent* event) { OnContextMenu(event->globalPos()); }

void CSkyloomChild::OnContextMenu(QPoint globalPoint) {
    // Without a main frame, no menu appears.
    if (CMainFrame* frame = AfxGetMainWnd()) frame->TrackPopupMenu(IDR_FULLRES_POPUP, globalPoint);
}
