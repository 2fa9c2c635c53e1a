// Rendering of the display rows into the memory bitmap, and painting.
#include "SkyloomView.h"

#include "platform/core/Messages.h"
#include "platform/core/Progress.h"
#include "skyloom/app/DisplayRender.h"
#include "skyloom/app/LayerFrames.h"
#include "skyloom/app/Readout.h"
#include "skyloom/app/SkyloomChildServices.h"
#include "skyloom/app/ViewMapping.h"
#include "skyloom/app/ViewPrinting.h"
#include "skyloom/app/Skyloom.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QRegion>

#include <cmath>
#include <limits>

namespace {

bool BandInRange(int band) { return band >= 0 && band < DOC_MAX_BANDS; }

}  // namespace

bool CSkyloomView::RowsHold(const CSkyloomDoc& doc) {
    const std::size_t bytes = static_cast<std::size_t>(doc.m_displayWidth) * 3;
    return doc.m_displayWidth >= 0 && doc.m_displayHeight >= 0 && doc.m_ppRgbRows.Count() >= doc.m_displayHeight &&
           doc.m_ppSavedRows.Count() >= doc.m_displayHeight && doc.m_ppFloatRows.Count() >= doc.m_displayHeight &&
           (doc.m_displayHeight == 0 || (doc.m_ppRgbRows.Length() >= bytes && doc.m_ppSavedRows.Length() >= bytes &&
                                         doc.m_ppFloatRows.Length() >= bytes));
}

int CSkyloomView::BuildDisplay() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return -1;
    CSkyloomDoc& doc = *m_pDoc;
    platform::WaitCursor wait;
    const int w = std::max(doc.m_displayWidth, 0), h = std::max(doc.m_displayHeight, 0);
    m_pMemDC = std::make_unique<QImage>(w, h, QImage::Format_RGB32);
    if (m_pMemDC->isNull() && w > 0 && h > 0) {
        m_pMemDC.reset();
        platform::AfxMessageBox("Error Creating Buffered Image");
        return -1;
    }
    m_pMemDC->fill(Qt::black);
    SetScrollSizes(QSize(w, h));
    if (doc.m_state.bImageLoaded == 0) return -1;
    if (!ScaleValuesToDisplay()) return -1;

    RenderBitmap();
    // Only the window the user works in takes the focus: a view rebuilt for a tool
    // of another window would otherwise become the active window, and the next
    // command would go to it.
    if (IsActiveDocumentWindow()) setFocus();
    return 0;
}

namespace {

QMdiSubWindow* DocumentWindowOf(const QWidget* view) {
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

}  // namespace

bool CSkyloomView::IsActiveDocumentWindow() const {
    QMdiSubWindow* sub = DocumentWindowOf(this);
    return !sub || !sub->mdiArea() || sub->mdiArea()->currentSubWindow() == sub;
}

void CSkyloomView::BringDocumentWindowForward() {
    QMdiSubWindow* sub = DocumentWindowOf(this);
    if (sub && sub->mdiArea() && sub->mdiArea()->currentSubWindow() != sub) sub->mdiArea()->setActiveSubWindow(sub);
}

// Every displayed pixel into the bitmap: the stretched rows while a stretch is shown,
// else the display rows, through brightness, contrast and the colour tables.
void CSkyloomView::RenderBitmap() {
    CSkyloomDoc& doc = *m_pDoc;
    const int w = std::max(doc.m_displayWidth, 0), h = std::max(doc.m_displayHeight, 0);
    if (!m_pMemDC || m_pMemDC->width() != w || m_pMemDC->height() != h || !RowsHold(doc)) return;
    const bool oneBand = doc.m_redBand == doc.m_greenBand && doc.m_greenBand == doc.m_blueBand;
    sky::display::RenderSettings settings{m_brightness, m_contrast, doc.m_bPseudoColor == 1 && oneBand,
                                          doc.m_bColorRampLut != 0 && oneBand};
    sky::display::RenderTables tables;
    const std::int32_t* ramps[3] = {doc.m_lutRed, doc.m_lutGreen, doc.m_lutBlue};
    for (int c = 0; c < 3; ++c) {
        tables.pseudo[c] = doc.m_pseudoColorLut[c];
        tables.ramp[c] = ramps[c];
        tables.recordLut[c] = doc.m_displayLut[c];
    }
    const bool values = HasValueRows();
    for (int i = 0; i < h; ++i) {
        sky::display::RenderRow row;
        row.display = doc.m_ppRgbRows[i];
        row.shown = m_bStretchActive ? doc.m_ppSavedRows[i] : doc.m_ppRgbRows[i];
        row.values = values ? doc.m_ppFloatRows[i] : nullptr;
        row.width = w;
        sky::display::RenderDisplayRow(row, settings, tables, reinterpret_cast<std::uint32_t*>(m_pMemDC->scanLine(i)));
        doc.m_state.bImageLoaded = 1;
    }
    // Unzoomed, the layers are burnt into the bitmap; zoomed, painting draws them.
    if (fullres::services::LayerCount(doc) > 0 && doc.m_state.zoom < 2) {
        QPainter dc(m_pMemDC.get());
        sky::layers::Draw(doc, dc, sky::layers::OverviewBitmap(doc), true);
    }
}

// The value rows hold the displayed bands' raw values (GeoTIFF, product imagery, float
// ".mrz" by line); the other loaders leave them unfilled.
bool CSkyloomView::HasValueRows() const {
    return RowsLeftByLoader().valueRows;
}

double CSkyloomView::ReadoutValue(int x, int y, int c) const {
    const CSkyloomDoc& doc = *m_pDoc;
    const std::size_t at = 3 * static_cast<std::size_t>(x) + c;
    const std::uint32_t* exact =
        y < doc.m_ppExactRows.Count() && at < doc.m_ppExactRows.Length() ? doc.m_ppExactRows[y] + at : nullptr;
    return sky::readout::ReadoutValue(doc.m_ppFloatRows[y][at], exact, SampleFormOf().isSigned);
}

sky::display::SampleForm CSkyloomView::SampleFormOf() const {
    return sky::display::SampleForm::Of(m_pDoc->m_display.kind, m_pDoc->m_display.bits);
}

// Rescales the value rows into display bytes for the loaders that gather band ranges
// (GeoTIFF, product imagery); the other loaders' display bytes are shown as they left
// them. False, after its message, when the rows or bands do not fit the display.
bool CSkyloomView::ScaleValuesToDisplay() {
    CSkyloomDoc& doc = *m_pDoc;
    const int bands[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    if (!RowsHold(doc) || !BandInRange(bands[0]) || !BandInRange(bands[1]) || !BandInRange(bands[2])) {
        platform::AfxMessageBox("Error Creating Buffered Image");
        return false;
    }
    const sky::display::LoaderOutput loaded = RowsLeftByLoader();
    if (!loaded.ranges) {
        // The loader's own display bytes stay; the logarithmic stretch still needs the
        // limits of the values it kept.
        if (loaded.valueRows) ComputeLogStretch(false);
        return true;
    }
    return ScaleFromRanges();
}

bool CSkyloomView::ScaleFromRanges() {
    CSkyloomDoc& doc = *m_pDoc;
    CDisplayImageInfo& d = doc.m_display;
    const int bands[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    if (SampleFormOf().StretchFromZero(d.bits)) {
        const double top = std::ldexp(1.0, d.bits);
        for (int b : bands)
            if (d.maxValue[b] > 4096.0) d.maxValue[b] = top;
        for (int b : bands) d.minValue[b] = 0.0;
    }
    double lo[3], span[3];
    for (int c = 0; c < 3; ++c) {
        d.range[bands[c]] = static_cast<float>(d.maxValue[bands[c]] - d.minValue[bands[c]]);
        lo[c] = d.minValue[bands[c]];
        // Unrounded, so that a band's largest value reaches 255 however wide its range.
        span[c] = d.maxValue[bands[c]] - d.minValue[bands[c]];
    }
    for (int i = 0; i < doc.m_displayHeight; ++i)
        sky::display::ScaleValueRow(doc.m_ppFloatRows[i], doc.m_displayWidth, lo, span, doc.m_ppRgbRows[i], d.shown);
    ComputeLogStretch(true);
    return true;
}

// The six limits of the logarithmic stretch: each channel's band range, with minima of
// 0 or below replaced by the smallest positive value shown. Without gathered ranges
// (the ".mrz" loaders) the values shown give both limits. Bands that every other
// stretch takes from their minimum (signed, 32-bit integers, reals) take the curve from
// it too: their limits and values are counted from the band's minimum, so that a band
// at or below 0 gets the curve an unsigned band gets over its range. Samples that take
// no place in the stretch (no data, NaN) are left out.
void CSkyloomView::ComputeLogStretch(bool fromRanges) {
    CSkyloomDoc& doc = *m_pDoc;
    const CDisplayImageInfo& d = doc.m_display;
    const int bands[3] = {doc.m_redBand, doc.m_greenBand, doc.m_blueBand};
    const bool fromMinimum = !SampleFormOf().StretchFromZero(d.bits);
    double* origin = doc.m_logOrigin;
    if (fromMinimum && !fromRanges) SmallestShown(origin);
    for (int c = 0; c < 3; ++c)
        if (!fromMinimum || fromRanges) origin[c] = fromMinimum ? d.minValue[bands[c]] : 0.0;
    float* limits = doc.m_logStretch;
    for (int c = 0; c < 3; ++c) {
        limits[2 * c] = fromRanges ? static_cast<float>(d.minValue[bands[c]] - origin[c]) : 0.0f;
        limits[2 * c + 1] = fromRanges ? static_cast<float>(d.maxValue[bands[c]] - origin[c]) : 0.0f;
    }
    if (limits[0] > 0 && limits[2] > 0 && limits[4] > 0) return;
    for (int c = 0; c < 3; ++c) {
        if (limits[2 * c] <= 0) limits[2 * c] = 1.0e15f;
        limits[2 * c + 1] = -1.0e15f;
    }
    for (int i = 0; i < doc.m_displayHeight; ++i) {
        const float* row = doc.m_ppFloatRows[i];
        for (int j = 0; j < doc.m_displayWidth; ++j)
            for (int c = 0; c < 3; ++c) {
                if (!d.shown.Counts(row[3 * j + c])) continue;
                const float v = static_cast<float>(row[3 * j + c] - origin[c]);
                if (!(v > 0)) continue;
                if (v < limits[2 * c]) limits[2 * c] = v;
                if (v > limits[2 * c + 1]) limits[2 * c + 1] = v;
            }
    }
}

// The smallest value of each channel that the display shows and the stretch takes (0
// when there is none), in one pass over the rows.
void CSkyloomView::SmallestShown(double smallest[3]) const {
    const CSkyloomDoc& doc = *m_pDoc;
    double lo[3], hi[3];
    for (int c = 0; c < 3; ++c) lo[c] = std::numeric_limits<double>::infinity(), hi[c] = -lo[c];
    for (int i = 0; i < doc.m_displayHeight; ++i) {
        const float* row = doc.m_ppFloatRows[i];
        for (int j = 0; j < doc.m_displayWidth; ++j)
            for (int c = 0; c < 3; ++c) doc.m_display.shown.Widen(row[3 * j + c], lo[c], hi[c]);
    }
    for (int c = 0; c < 3; ++c) smallest[c] = lo[c] <= hi[c] ? lo[c] : 0.0;
}

void CSkyloomView::OnDraw(QPainter& dc) {
    if (dc.device() && dc.device()->devType() != QInternal::Printer) {
        // Outside the scrolled image the view is black.
        const QRegion outside =
            QRegion(QRect(GetScrollPosition(), GetClientSize())) - QRect(QPoint(0, 0), GetTotalSize());
        for (const QRect& r : outside) dc.fillRect(r, Qt::black);
    }
    m_pDoc = GetDocument();
    if (!m_pDoc || m_pDoc->m_state.bImageLoaded != 1) return;
    CSkyloomDoc& doc = *m_pDoc;
    DrawImage(dc);
    viewport()->setCursor(Qt::CrossCursor);
    const platform::COLORREF c = doc.m_state.markerColor;
    dc.setPen(QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
    const int m = m_markerHalfSize;
    dc.drawText(QRect(m_marker.x() - m, m_marker.y() - m, 2 * m, 2 * m), Qt::AlignHCenter | Qt::AlignTop, "+");
    DrawLayersOver(dc);
    if (doc.m_bTracker) {
        m_tracker.m_rect = m_tracker.Tracking() ? m_tracker.m_rect : QRect(LogicalToDevice(m_aoiRect.topLeft()), m_aoiRect.size());
        dc.save();
        dc.translate(GetScrollPosition());  // the tracker works in device coordinates
        m_tracker.Draw(dc, QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)));
        dc.restore();
    }
}

// Above zoom 1 the layers are drawn over the zoomed picture. A print holds the whole
// bitmap, so a zoomed view prints its layers over the whole image.
void CSkyloomView::DrawLayersOver(QPainter& dc) {
    CSkyloomDoc& doc = *m_pDoc;
    const int z = doc.m_state.zoom;
    if (fullres::services::LayerCount(doc) <= 0 || z < 2) return;
    const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
    const sky::layers::LayerFrame frame =
        printing ? sky::layers::OverviewPrinted(doc, m_printSize.width(), m_printSize.height())
                 : sky::layers::OverviewZoomed(doc, z, {m_zoomRect.left(), m_zoomRect.top()});
    sky::layers::Draw(doc, dc, frame, true);
}

int CSkyloomView::DrawImage(QPainter& dc) {
    CSkyloomDoc& doc = *m_pDoc;
    if (doc.m_state.bImageLoaded == 0 || !m_pMemDC) return -1;
    const int w = doc.m_displayWidth, h = doc.m_displayHeight;
    doc.m_state.szDrawn = {w, h};
    // Points are accepted where the image is drawn, whatever the scroll position.
    const platform::CPoint o = doc.m_state.ptDrawOrigin;
    doc.m_display.rcDisplay = {o.x, o.y, o.x + w, o.y + h};
    doc.m_state.rcImage = doc.m_display.rcDisplay;
    const int z = doc.m_state.zoom;
    if (z == 1) {
        dc.drawImage(QPoint(0, 0), *m_pMemDC);
    } else if (z > 1) {
        const sky::display::IntRect src =
            sky::display::ZoomSource({m_zoomCentre.x(), m_zoomCentre.y()}, w, h, z);
        dc.drawImage(QRect(0, 0, w, h), *m_pMemDC, QRect(src.left, src.top, src.width(), src.height()));
    }
    PrintImage(dc);
    return 0;
}

void CSkyloomView::PrintImage(QPainter& dc) {
    QPaintDevice* device = dc.device();
    if (!device || !m_pMemDC) return;
    const bool printing = device->devType() == QInternal::Printer;
    if (!printing) {
        m_screenDpi = QSize(device->logicalDpiX(), device->logicalDpiY());
        return;
    }
    m_printerDpi = QSize(device->logicalDpiX(), device->logicalDpiY());
    const double sx = m_screenDpi.width() > 0 ? m_screenDpi.width() : 96;
    const double sy = m_screenDpi.height() > 0 ? m_screenDpi.height() : 96;
    const int fx = static_cast<int>(std::ceil(m_printerDpi.width() / sx));
    const int fy = static_cast<int>(std::ceil(m_printerDpi.height() / sy));
    m_printSize = QSize(m_pDoc->m_displayWidth * fx, m_pDoc->m_displayHeight * fy);
    dc.drawImage(QRect(QPoint(0, 0), m_printSize), *m_pMemDC);
}

void CSkyloomView::OnNaturalColor() {
    m_pDoc = GetDocument();
    if (!m_pDoc) return;
    m_pDoc->m_bNaturalColor = m_pDoc->m_bNaturalColor ? 0 : 1;
    BuildDisplay();
    Invalidate();
}

// ---- Printing

bool CSkyloomView::OnPreparePrinting(QPrinter& printer) { return sky::printing::AskPrinter(this, printer); }

void CSkyloomView::OnPrint(QPrinter& printer) {
    sky::printing::PrintPage(printer, [this](QPainter& dc) { OnDraw(dc); });
}

void CSkyloomView::OnFilePrint() {
    CSkyloomApp* app = AfxGetApp();
    if (!app || !OnPreparePrinting(app->Printer())) return;
    OnPrint(app->Printer());
}

void CSkyloomView::OnFilePrintDirect() {
    if (CSkyloomApp* app = AfxGetApp()) OnPrint(app->Printer());
}

void CSkyloomView::OnFilePrintPreview() {
    if (CSkyloomApp* app = AfxGetApp())
        sky::printing::ShowPreview(this, app->Printer(), [this](QPainter& dc) { OnDraw(dc); });
}
