/*
 * Shows a square window of an image at full resolution around the point clicked in the overview.
 * LoadWindow picks a reader by the document's caption, and for mrz files by data type. RunReader
 * sizes the window from the client area, allocates zero-filled row buffers, and hands the reader a
 * Source built from the document and a Target pointing at those buffers. It then takes back the
 * band ranges and sample kind and builds the display. The view registers itself and its window
 * with the document; on destruction it unregisters and tells the other views.
 */
#include "SkyloomChild.h"

#include "ChildFrm.h"
#include "Hints.h"
#include "LoadToolDlg.h"
#include "MainFrm.h"
#include "Skyloom.h"

#include "platform/core/Messages.h"
#include "skyloom/enhance/BrightContrast.h"
#include "skyloom/enhance/FilterDialog.h"
#include "skyloom/enhance/HistoSheet.h"

#include <QFocusEvent>
#include <QMetaObject>

#include <algorithm>

CSkyloomChild::CSkyloomChild() : m_pBrightContrast(std::make_unique<CBrightContrast>(this)) {
    setObjectName("CSkyloomChild");
    // Each sheet the histogram engine asks for is built with this view and that engine.
    m_histoWorking.SetSheetFactory([this](const std::string& caption, platform::IMessageWindow* owner,
                                          CHistoWorking& engine) {
        return std::make_unique<CHistoSheet>(caption, owner, &engine, this);
    });
    m_pMainWnd = AfxGetMainWnd();
    m_tracker.m_nStyle = CAoiTracker::solidLine | CAoiTracker::hatchedBorder | CAoiTracker::resizeOutside;
    std::fill(std::begin(m_bandMin), std::end(m_bandMin), fullres::kNoMinimum);
    std::fill(std::begin(m_bandMax), std::end(m_bandMax), fullres::kNoMaximum);
    // Tracking on both the view and its viewport delivers mouse moves with no button held.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    MapCommands();
}

CSkyloomChild::~CSkyloomChild() = default;

CSkyloomDoc* CSkyloomChild::GetDocument() const {
    return static_cast<CSkyloomDoc*>(platform::CView::GetDocument());
}

void CSkyloomChild::OnInitialUpdate() {
    platform::CScrollView::OnInitialUpdate();
    // The buffer side is the scroll size until ComputeWindow replaces it with the window's own
    // size.
    SetScrollSizes(QSize(m_size, m_size));
}

void CSkyloomChild::OnDestroy() {
    platform::CScrollView::OnDestroy();
    // The sheet goes with the view; it tells no one.
    m_histoWorking.Cleanup();
    m_histoWorking.m_pSheet.reset();
    // The document's count of full-resolution windows drops by one and it forgets this view if
    // registered; buffers and image are freed before the other views are told, with this one as
    // sender.
    CSkyloomDoc* doc = GetDocument();
    if (doc) {
        doc->m_state.fullResCount -= 1;
        doc->m_state.bFullResOpen = 0;
        if (doc->m_pFullResView == this) doc->m_pFullResView = nullptr;
    }
    FreeBuffers();
    m_pMemDC = QImage();
    if (doc) doc->UpdateAllViews(this, HINT_NONE);
}

void CSkyloomChild::OnSetFocus() { m_bHasFocus = true; }
void CSkyloomChild::OnKillFocus() { m_bHasFocus = false; }

void CSkyloomChild::focusInEvent(QFocusEvent* event) {
    platform::CScrollView::focusInEvent(event);
    OnSetFocus();
    Invalidate();  // a window waiting for its read reads now
}

void CSkyloomChild::focusOutEvent(QFocusEvent* event) {
    platform::CScrollView::focusOutEvent(event);
    OnKillFocus();
}

void CSkyloomChild::OnUpdate(platform::CView*, long hint) {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    // Each hint repaints, rebuilds the display or asks for a new read; unknown hints are ignored.
    switch (hint) {
    case HINT_MARKER_MOVED: UpdateMarker(); break;
    case HINT_NUMERIC_VALUES: ShowNumericValues(); break;
    case HINT_LOAD_BANDS:
        // Bands are taken only while the overview image is not loaded. The load tool numbers them
        // from 1 and the document from 0, so a tool red of 3 makes band 2.
        if (doc->m_state.bImageLoaded == 0 && doc->m_pLoadTool) {
            doc->m_redBand = doc->m_pLoadTool->m_nRed - 1;
            doc->m_greenBand = doc->m_pLoadTool->m_nGreen - 1;
            doc->m_blueBand = doc->m_pLoadTool->m_nBlue - 1;
            m_bLoaded = 0;
            m_bReadFailed = false;
            Invalidate();
        }
        break;
    case HINT_REPAINT:
    case HINT_LAYERS_CHANGED: Invalidate(); break;
    case HINT_VECTOR_PROPS:
    case HINT_COLOR_TABLE:
        BuildDisplay();
        Invalidate();
        break;
    case HINT_FILTERED: ShowFilteredRows(); break;
    case HINT_RELOAD_IMAGE:
    case HINT_FULL_RES_RELOAD:
        // Marks the window unread and clears the failure, so the repaint reads it again; the focus
        // flag is set as a focus change would set it.
        m_bLoaded = 0;
        m_bHasFocus = true;
        m_bReadFailed = false;
        Invalidate();
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- window and buffers

void CSkyloomChild::ComputeWindow() {
    // Registers this view as the document's full-resolution view and copies the window geometry
    // into the document, including the buffer side as the filter source.
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    doc->m_pFullResView = this;
    const fullres::WindowGeometry g = WindowForClient(*doc);
    m_centre = g.centre;
    m_window = g.window;
    m_size = g.size;
    doc->m_state.rcFullRes = m_window;
    m_viewRect = {0, 0, m_size, m_size};
    doc->m_filterSource = m_size;
    // The window may be narrower one way than the square buffers: only its pixels scroll.
    SetScrollSizes(QSize(m_window.Width(), m_window.Height()));
}

fullres::WindowGeometry CSkyloomChild::WindowForClient(const CSkyloomDoc& doc) const {
    const QSize client = GetClientSize();
    // Image sizes above INT32_MAX are clamped before narrowing to int, so huge dimensions never
    // wrap negative.
    return fullres::ComputeWindow(client.width(), client.height(), doc.m_state.ptClick,
                                  static_cast<int>(std::min<std::uint32_t>(doc.m_display.cols, INT32_MAX)),
                                  static_cast<int>(std::min<std::uint32_t>(doc.m_display.rows, INT32_MAX)));
}

bool CSkyloomChild::FreeBuffers() {
    m_ppRgbRows.Free();
    m_ppFloatRows.Free();
    m_ppStretchedRows.Free();
    m_ppExactRows.Free();
    return true;
}

bool CSkyloomChild::AllocateBuffers() {
    FreeBuffers();
    // A negative side counts as zero columns. Each row holds three values per pixel, so a side of
    // 512 gives rows of 1536 values.
    const auto n = static_cast<std::size_t>(std::max(m_size, 0));
    // Every row set starts zero-filled, so no read-out ever shows stale values.
    if (!m_ppRgbRows.Allocate(m_size, 3 * n) || !m_ppStretchedRows.Allocate(m_size, 3 * n) ||
        !m_ppFloatRows.Allocate(m_size, 3 * n))
        return false;
    // Samples a float rounds are kept exactly as well, for the read-outs.
    const CSkyloomDoc* doc = GetDocument();
    // The exact rows are needed only for a tif whose sample kind a float does not hold exactly;
    // otherwise success needs just the three main sets.
    const bool exact = doc && doc->m_state.strFullResTitle == "tif" && doc->m_display.kind &&
                       !raster::FloatHoldsExactly(*doc->m_display.kind);
    return !exact || m_ppExactRows.Allocate(m_size, 3 * n);
}

int CSkyloomChild::CopyDisplayRows() {
    CSkyloomDoc* doc = GetDocument();
    // Returns -1 without a document or before both the document and this view have loaded.
    // Otherwise it copies the colour rows into the stretched rows, no more rows than the colour
    // set holds, and returns 1.
    if (!doc || doc->m_state.bFullResLoaded == 0 || m_bLoaded == 0) return -1;
    const auto n = static_cast<std::size_t>(m_size);
    if (!m_ppStretchedRows.Allocate(m_size, 3 * n)) return -1;
    for (int y = 0; y < m_size && y < m_ppRgbRows.Count(); ++y)
        std::copy(m_ppRgbRows[y], m_ppRgbRows[y] + 3 * n, m_ppStretchedRows[y]);
    return 1;
}

// Both wrap this view's min, max and shown tables in a BandRanges for a single call; the RGB form
// adds the document's current band choices.
void CSkyloomChild::UpdateBandRange(double value, int band) {
    fullres::BandRanges{m_bandMin, m_bandMax, m_shown}.UpdateBandRange(value, band);
}

void CSkyloomChild::UpdateRgbBandRange(double red, double green, double blue) {
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return;
    fullres::BandRanges{m_bandMin, m_bandMax, m_shown}.UpdateRgbBandRange(red, green, blue, doc->m_redBand, doc->m_greenBand,
                                                                  doc->m_blueBand);
}

// ---------------------------------------------------------------- reading

int CSkyloomChild::LoadWindow() {
    // Returns 1 whatever the read gives. Success shows in m_bLoaded and the document's flag,
    // failure in m_bReadFailed.
    CSkyloomDoc* doc = GetDocument();
    if (!doc) return 1;
    const std::string caption = doc->m_state.strFullResTitle;
    setWindowTitle(QString::fromStdString(caption));
    FreeBuffers();

    // tif, jpg and bmp have their own readers, mrz picks by the first image's data type, and any
    // other caption is read as a product file; an mrz type not listed leaves 0 and counts as a
    // failure.
    int result = 0;  // 0: no reader for the caption
    if (caption == "tif") result = ReadGeoTiff();
    else if (caption == "jpg") result = ReadJpeg();
    else if (caption == "bmp") result = ReadBmp();
    else if (caption == "mrz") {
        switch (doc->m_image[0].m_dataType) {
        case MRZ_TYPE_UINT8: result = ReadMrz8(); break;
        case MRZ_TYPE_UINT16: result = ReadMrz16(); break;
        case MRZ_TYPE_FLOAT32: result = ReadMrzFloat(); break;
        case MRZ_TYPE_THEMATIC: result = ReadMrzThematic(); break;
        default: break;
        }
    } else {
        result = ReadProduct();
    }

    if (result == 1) {
        m_bLoaded = 1;
        doc->m_state.bFullResLoaded = 1;
        // A stretch already active is applied to the fresh rows before the marker read-out.
        if (m_bStretchActive) ApplyStretch();
        // The read-out of the point the window is centred on, now that it is read.
        UpdateMarker();
    } else {
        // Failed, or no reader for the caption: the window has nothing to show and
        // goes, once its message has been answered; until then a repaint does not ask
        // for the read again.
        m_bReadFailed = true;
        CloseEmptyWindow();
    }
    return 1;
}

void CSkyloomChild::CloseEmptyWindow() {
    // Climbs the parents to the enclosing child frame; a view not inside one is left open.
    QWidget* w = parentWidget();
    while (w && !qobject_cast<CChildFrame*>(w)) w = w->parentWidget();
    if (!w) return;
    // After the event in progress: the read that failed is still on the stack.
    QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
}

fullres::Source CSkyloomChild::SourceFromDocument() const {
    // Reads through m_pDoc, which RunReader sets first. The sensor name is copied up to its first
    // zero or the field's full length, so an unterminated field still gives a bounded string. The
    // first statistic is the maximum, the second the minimum.
    const CSkyloomDoc& doc = *m_pDoc;
    const CImageInfo& info = doc.m_image[0];
    fullres::Source s;
    s.path = doc.m_state.strPath;
    s.extension = doc.m_strExtension;
    s.cols = static_cast<int>(std::min<std::uint32_t>(doc.m_display.cols, INT32_MAX));
    s.rows = static_cast<int>(std::min<std::uint32_t>(doc.m_display.rows, INT32_MAX));
    s.bands = doc.m_display.bands;
    s.bits = doc.m_display.bits;
    s.redBand = doc.m_redBand;
    s.greenBand = doc.m_greenBand;
    s.blueBand = doc.m_blueBand;
    s.bitsPerPixel = info.m_bitsPerPixel;
    s.sensor = std::string(info.m_sensor, strnlen(info.m_sensor, sizeof info.m_sensor));
    s.statMax = info.m_stats[0];
    s.statMin = info.m_stats[1];
    s.classColour = info.m_classTable.m_classColour;
    s.classColourCount = MRZ_MAX_CLASSES;
    return s;
}

void CSkyloomChild::Progress(int upper, int pos) {
    // Steps the main frame's status progress; nothing happens when there is no main frame.
    if (CMainFrame* frame = AfxGetMainWnd()) frame->StepStatusProgress(upper, pos);
}

// The frame every reader follows: the window around the click point, fresh rows, the
// read itself, then the bitmap and a repaint.
int CSkyloomChild::RunReader(CoreReader read) {
    m_pDoc = GetDocument();
    if (!m_pDoc) return -1;
    ComputeWindow();
    if (!AllocateBuffers()) return -1;
    fullres::Target target;
    target.window = m_window;
    target.size = m_size;
    target.rgbRows = m_ppRgbRows.data();
    target.rawRows = m_ppFloatRows.data();
    // The reader gets exact rows only when AllocateBuffers made all m_size of them; otherwise
    // null.
    target.exactRows = m_ppExactRows.Count() == m_size ? m_ppExactRows.data() : nullptr;
    target.ranges = {m_bandMin, m_bandMax};
    target.progress = [this](int upper, int pos) { Progress(upper, pos); };
    // Any reader result but 1 gives -1, and none of the target's outputs are copied back.
    if (read(SourceFromDocument(), target) != 1) return -1;
    // The reader reports in the target whether value rows and gathered ranges exist, which bands
    // are shown and the sample kind; the display is built from those.
    m_bValueRows = target.valueRows;
    m_bScaleValues = target.rangesGathered;
    m_shown = target.ranges.shown;
    m_kind = target.kind;
    BuildDisplay();
    Invalidate();
    return 1;
}

// Each format's read is its reader run through RunReader.
int CSkyloomChild::ReadGeoTiff() { return RunReader(&fullres::ReadGeoTiff); }
int CSkyloomChild::ReadTiledGeoTiff() { return RunReader(&fullres::ReadTiledGeoTiff); }
int CSkyloomChild::ReadBmp() { return RunReader(&fullres::ReadBmp); }
int CSkyloomChild::ReadJpeg() { return RunReader(&fullres::ReadJpeg); }
int CSkyloomChild::ReadMrz8() { return RunReader(&fullres::ReadMrz8); }
int CSkyloomChild::ReadMrz16() { return RunReader(&fullres::ReadMrz16); }
int CSkyloomChild::ReadMrzFloat() { return RunReader(&fullres::ReadMrzFloat); }
int CSkyloomChild::ReadMrzThematic() { return RunReader(&fullres::ReadMrzThematic); }
