/*
 * Hosts the full-resolution window: the strip's current picture fills the top and the tool strip
 * sits along the bottom. Window points map to block pixels through the strip's zoom and view
 * origin, then to scene pixels through the block origin. A left click shows pixel values, or adds
 * polygon vertices while the training tools dialog traces. A right click, or a release in
 * trace-and-close, closes the polygon; WriteArea appends the enclosed pixels to the sample file,
 * and an area stored becomes a fill tied to the picture's generation. A resize that still fits the
 * box reloads and redraws the block.
 */
#include "FullResWnd.h"

#include "FullResToolDlg.h"
#include "SceneImage.h"
#include "SortwellGlobals.h"
#include "TrainingToolsDlg.h"

#include "classifier/core/TrainingArea.h"
#include "platform/core/Messages.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// Pen colour of trace lines and fill outlines.
const QColor kTracePen(255, 255, 10);

// The system's cross cursor as the click mark: inverts what is under it.
void DrawCross(QPainter& painter, QPoint at) {
    // XOR drawing keeps the cross visible on any colour; the arms run from 2 to 10 pixels out,
    // leaving the centre pixel uncovered.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(at.x() - 10, at.y(), at.x() - 2, at.y());
    painter.drawLine(at.x() + 2, at.y(), at.x() + 10, at.y());
    painter.drawLine(at.x(), at.y() - 10, at.x(), at.y() - 2);
    painter.drawLine(at.x(), at.y() + 2, at.x(), at.y() + 10);
    painter.restore();
}

QPoint ToQ(platform::CPoint p) { return {p.x, p.y}; }

}  // namespace

// A separate top-level window whose parent is the view; the view is kept for repaints.
CFullResWnd::CFullResWnd(QWidget* view) : QWidget(view, Qt::Window), m_view(view) {
    setObjectName("CFullResWnd");
    setWindowTitle("Full Resolution Window");
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_tool = new CFullResToolDlg(this);
    m_tool->setObjectName("CFullResToolDlg");
    // The strip keeps all its buttons, whatever the width of the image above it.
    setMinimumWidth(m_tool->minimumSizeHint().width() + 2 * m_margin);
    // m_width and m_height hold the last window size accepted, which OnSize falls back to.
    resize(m_width, m_height);
    LayOutToolStrip();
    m_tool->show();
}

int CFullResWnd::BlockWidth() const { return BlockWidthFor(width()); }

// The block is as wide as the window unless fewer scene columns lie right of the box. Example:
// 1000 columns, g_boxLeft 100 and step 8 leave room for 200, so a 600-wide window gives 200.
// Without a scene, or with no room, the window width is used.
int CFullResWnd::BlockWidthFor(int windowWidth) const {
    if (!m_scene) return windowWidth;
    const std::int64_t s = std::max<int>(g_displayStep, 1);
    // The box's block starts s pixels in per displayed pixel.
    const std::int64_t room = std::int64_t(m_scene->m_columns) - g_boxLeft * s;
    return room > 0 ? int(std::min<std::int64_t>(windowWidth, room)) : windowWidth;
}

int CFullResWnd::BlockHeight() const { return BlockHeightFor(height()); }

// The block height is the client height minus the strip space, never below 0.
int CFullResWnd::BlockHeightFor(int windowHeight) const { return std::max(windowHeight - StripSpace(), 0); }

// The strip height plus one margin.
int CFullResWnd::StripSpace() const { return CFullResToolDlg::kHeight + m_margin; }

void CFullResWnd::LayOutToolStrip() {
    // The strip sits at the bottom, inset by the margin on both sides and below.
    m_tool->setGeometry(m_margin, height() - m_margin - CFullResToolDlg::kHeight,
                        std::max(width() - 2 * m_margin, 0), CFullResToolDlg::kHeight);
}

// Example: zoom 4, origin (450, 0) and click (100, 40) give block pixel (475, 10). Unzoomed, the
// point is unchanged.
platform::CPoint CFullResWnd::BlockPoint(QPoint window) const {
    const int z = m_tool->m_zoom;
    if (z == 0) return {window.x(), window.y()};
    return {window.x() / z + m_tool->m_viewOriginX, window.y() / z + m_tool->m_viewOriginY};
}

// Adds the block origin; without a scene the block point is returned unchanged.
platform::CPoint CFullResWnd::ScenePixel(platform::CPoint block) const {
    if (!m_scene) return block;
    return {block.x + int(m_tool->BlockColumn()), block.y + int(m_tool->BlockRow())};
}

// The loaded block, or under zoom the visible part of it, from the same rectangle Present crops.
QRect CFullResWnd::ShownBlock() const {
    const QRect block(QPoint(0, 0), m_tool->LoadedSize());
    const int z = m_tool->m_zoom;
    if (z == 0) return block;
    return block.intersected(
        QRect(m_tool->m_viewOriginX, m_tool->m_viewOriginY, std::max(m_tool->m_width / z, 1), std::max(m_tool->m_height / z, 1)));
}

// Tracing needs the dialog and either of its trace modes on.
bool CFullResWnd::Tracing() const { return m_dlg && (m_dlg->m_tracePolygon || m_dlg->m_traceAndClose); }

// ---------------------------------------------------------------- mouse

void CFullResWnd::OnLButtonDown(QPoint point) {
    // Right of a narrow scene lies only the window's background: a click there reads
    // nothing, but a trace may pass the image's edge (the area stops at it).
    if (!m_scene || (point.x() >= BlockWidth() && !Tracing())) return;
    // The click is stored in the sample file first, with negative coordinates raised to 0.
    const platform::CPoint block = BlockPoint(point);
    const platform::CPoint scene = ScenePixel(block);
    m_scene->m_sampleFile.m_pointX = static_cast<std::uint32_t>(std::max(scene.x, 0));
    m_scene->m_sampleFile.m_pointY = static_cast<std::uint32_t>(std::max(scene.y, 0));
    if (!Tracing()) {
        Click(block, scene, point);
        return;
    }
    // At the vertex limit the trace is dropped instead of growing.
    if (m_vertexCount >= kMaxVertices) {
        TooManyPoints(true);
        return;
    }
    AddVertex(point);
}

void CFullResWnd::Click(platform::CPoint block, platform::CPoint scene, QPoint point) {
    // The click point becomes the zoom centre for the next zoom and the place of the cross mark.
    m_tool->m_zoomCentreX = point.x();
    m_tool->m_zoomCentreY = point.y();
    m_tool->m_centreMarked = true;
    update();
    // The status text is shown only for pixels with non-negative scene coordinates.
    if (m_statusBar && scene.x >= 0 && scene.y >= 0)
        m_statusBar->setText(QString::fromStdString(m_scene->GetStatusText(std::uint32_t(scene.x), std::uint32_t(scene.y))));
    if (block.x < 0 || block.y < 0) return;
    // Centred on the scene pixel under the click: the values are centred on
    // column * s + offset - 1.
    m_scene->ShowNumericValues(0, std::uint32_t(scene.x) + 1, 0, std::uint32_t(scene.y) + 1, m_tool->m_red,
                               m_tool->m_green, m_tool->m_blue);
}

void CFullResWnd::AddVertex(QPoint point) {
    // Busy blocks the strip's stretching, zooming and spinning until the trace ends. The first
    // vertex resets the lists and shrinks both boxes to its point.
    m_tool->m_busy = true;
    const platform::CPoint block = BlockPoint(point);
    if (m_vertexCount == 0) {
        m_blockPoints.clear();
        m_windowPoints.clear();
        m_firstPoint = m_lastPoint = {point.x(), point.y()};
        const platform::CPoint scene = ScenePixel(block);
        m_blockBox[0] = m_blockBox[2] = block.x;
        m_blockBox[1] = m_blockBox[3] = block.y;
        m_sceneBox[0] = m_sceneBox[2] = scene.x;
        m_sceneBox[1] = m_sceneBox[3] = scene.y;
    }
    // Block points feed the area written; window points feed the drawn trace.
    m_blockPoints.push_back(block);
    m_windowPoints.push_back({point.x(), point.y()});
    ++m_vertexCount;
    m_lastPoint = {point.x(), point.y()};
    ExtendBoxes(point);
    update();
}

// Grows the block and scene boxes, held as min x, min y, max x, max y, to take in the point.
// Closing calls it for the final point, which is never a vertex.
void CFullResWnd::ExtendBoxes(QPoint point) {
    const platform::CPoint block = BlockPoint(point);
    const platform::CPoint scene = ScenePixel(block);
    m_blockBox[0] = std::min(m_blockBox[0], block.x);
    m_blockBox[1] = std::min(m_blockBox[1], block.y);
    m_blockBox[2] = std::max(m_blockBox[2], block.x);
    m_blockBox[3] = std::max(m_blockBox[3], block.y);
    m_sceneBox[0] = std::min(m_sceneBox[0], scene.x);
    m_sceneBox[1] = std::min(m_sceneBox[1], scene.y);
    m_sceneBox[2] = std::max(m_sceneBox[2], scene.x);
    m_sceneBox[3] = std::max(m_sceneBox[3], scene.y);
}

// Drops the trace, switches the dialog's trace off and clears busy.
void CFullResWnd::TooManyPoints(bool tracePolygon) {
    platform::MessageBox(kTooManyPoints, "Information", platform::MB_OK);
    m_vertexCount = 0;
    m_blockPoints.clear();
    m_windowPoints.clear();
    if (m_dlg) m_dlg->SwitchTraceOff(tracePolygon);
    m_tool->m_busy = false;
    update();
}

void CFullResWnd::OnMouseMove(QPoint point) {
    // Only in trace-and-close after the first vertex (busy set) does every move add a vertex.
    if (!m_dlg || !m_dlg->m_traceAndClose || !m_tool->m_busy) return;
    if (m_vertexCount >= kMaxVertices) {
        TooManyPoints(false);
        return;
    }
    AddVertex(point);
}

void CFullResWnd::OnLButtonUp(QPoint point) {
    // A release closes the polygon only when vertices exist.
    if (m_dlg && m_dlg->m_traceAndClose && m_vertexCount > 0) {
        ExtendBoxes(point);
        ClosePolygon(false);
    }
}

void CFullResWnd::OnRButtonDown(QPoint point) {
    if (m_dlg && m_dlg->m_tracePolygon && m_vertexCount > 0) {
        ExtendBoxes(point);
        ClosePolygon(true);
    }
}

void CFullResWnd::ClosePolygon(bool tracePolygon) {
    // The sample number advances even when nothing is stored.
    ++m_sampleNumber;
    // Only an area stored is filled on the window: what is drawn is what is stored.
    if (WriteArea()) {
        QPolygon outline;
        for (const platform::CPoint& p : m_windowPoints) outline << ToQ(p);
        // Without the dialog the colour is 0.
        const platform::COLORREF colour = m_dlg ? m_dlg->m_currentColor : 0;
        // The fill keeps the generation, so it disappears with the next picture. Its value and
        // sample number match it to a stored area in DropRemovedAreas.
        m_fills.push_back({outline,
                           QColor(platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour)),
                           m_tool->Generation(), m_dlg ? m_dlg->m_currentValue : std::uint16_t(0), m_sampleNumber});
    }
    EndTrace();
    if (m_dlg) m_dlg->SwitchTraceOff(tracePolygon);
    m_tool->m_busy = false;
    update();
}

// Collects the value and sample-number pairs stored in the sample file and removes fills with no
// match; with no file open, every fill goes.
void CFullResWnd::DropRemovedAreas() {
    std::set<std::pair<std::uint16_t, std::uint16_t>> stored;
    if (m_scene && m_scene->m_sampleFile.m_open) {
        std::FILE* file = m_scene->m_sampleFile.GetFile();
        classifier::WalkSampleAreas(file, classifier::ReadBandCount(file), [&](const classifier::SampleArea& area) {
            stored.insert({area.record.value, area.record.sampleNumber});
            return true;
        });
    }
    std::erase_if(m_fills, [&](const Fill& f) { return !stored.count({f.value, f.sampleNumber}); });
    // The sample marks are rebuilt if shown.
    if (m_tool->m_showSamples) m_tool->DrawSamples();
    update();
}

void CFullResWnd::EndTrace() {
    m_blockPoints.clear();
    m_windowPoints.clear();
    m_vertexCount = 0;
}

bool CFullResWnd::WriteArea() {
    if (!m_scene || !m_dlg || !m_scene->m_buffer) return false;
    // The polygon is cut at the edges of the part of the block shown, which end at
    // the image's at the latest.
    const QRect shown = ShownBlock();
    // The polygon's box is cut to the shown part of the block before its runs are computed.
    const auto runs = classifier::PolygonRuns(
        m_blockPoints, std::max(m_blockBox[0], shown.left()), std::max(m_blockBox[1], shown.top()),
        std::min(m_blockBox[2], shown.right()), std::min(m_blockBox[3], shown.bottom()));
    // An area with no pixels reports a message and stores nothing.
    if (classifier::PixelCount(runs) == 0) return NothingStored();
    classifier::SceneRows rows;
    rows.columns = m_scene->m_columns;
    rows.rows = m_scene->m_rows;
    rows.bands = m_scene->GetBandCount();
    rows.planes = m_scene->GetPlaneCount();
    rows.read = [this](int plane, std::uint32_t row, void* line) {
        m_scene->SetCurrentSample(static_cast<std::uint8_t>(plane));
        m_scene->ReadLine(line, row);
    };
    // The scene pixel of the block's top-left corner anchors the runs.
    const platform::CPoint origin = ScenePixel({0, 0});
    const classifier::AreaSamples samples = classifier::ReadAreaSamples(rows, *m_scene->m_buffer, runs, origin.x, origin.y);
    if (samples.records.empty()) return NothingStored();
    SampleClassRecord record;
    // The box of the traced points, which lie on pixel corners: its right and bottom
    // edges are those of the last pixels in. Cut at the image's edges the same way.
    const auto within = [](int v, std::uint32_t size) {
        // Clamps to 0 through size: -3 gives 0, and size + 5 gives size.
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, size));
    };
    record.columnMin = within(m_sceneBox[0], rows.columns);
    record.rowMin = within(m_sceneBox[1], rows.rows);
    record.columnMax = within(m_sceneBox[2], rows.columns);
    record.rowMax = within(m_sceneBox[3], rows.rows);
    record.red = static_cast<std::uint16_t>(platform::GetRValue(m_dlg->m_currentColor));
    record.green = static_cast<std::uint16_t>(platform::GetGValue(m_dlg->m_currentColor));
    record.blue = static_cast<std::uint16_t>(platform::GetBValue(m_dlg->m_currentColor));
    record.value = m_dlg->m_currentValue;
    record.sampleNumber = m_sampleNumber;
    std::memcpy(record.name, m_dlg->m_currentName, sizeof record.name);
    // Reports whether the append succeeded.
    return m_scene->m_sampleFile.AppendArea(record, samples.records, static_cast<std::uint16_t>(rows.bands));
}

bool CFullResWnd::NothingStored() {
    platform::MessageBox(kNoPixel, "Information", platform::MB_OK);
    return false;
}

// ---------------------------------------------------------------- window

void CFullResWnd::OnSize(int width, int height) {
    // Ignored while the window is hidden or there is no scene.
    if (!m_shown || !m_scene) return;
    // The block is the client area above the strip.
    if (!m_scene->Box().Fits(g_boxLeft, g_boxTop, std::uint32_t(BlockWidthFor(width)),
                             std::uint32_t(BlockHeightFor(height)))) {
        // Back to the last size that fits, where the window stands now.
        setGeometry(QRect(geometry().topLeft(), QSize(m_width, m_height)));
        return;
    }
    LayOutToolStrip();
    // The accepted size is remembered for the next refusal, and the block size goes to the strip.
    m_width = static_cast<std::uint16_t>(width);
    m_height = static_cast<std::uint16_t>(height);
    m_tool->m_width = static_cast<std::uint16_t>(BlockWidth());
    m_tool->m_height = static_cast<std::uint16_t>(BlockHeight());
    if (m_dlg) m_dlg->SetPreviewSize(BlockWidth(), BlockHeight());
    // The block grew or shrank: it is read again before it is drawn.
    m_tool->LoadFullRes();
    m_tool->DrawMode();
    if (m_tool->m_showSamples) m_tool->DrawSamples();
    // Moves the box in the scene to the new block size.
    SetBox(m_scene->Box(), g_boxLeft, g_boxTop, m_tool->m_width, m_tool->m_height);
    if (m_view) m_view->update();
    FollowPreview();
}

// Keeps the preview below the window, but only while it is on.
void CFullResWnd::FollowPreview() {
    if (!m_dlg || !m_dlg->m_previewOn) return;
    m_dlg->ShowPreviewBelow();
    m_dlg->RefreshPreview();
}

void CFullResWnd::OnKillFocus() {
    // Losing focus mid-trace drops the trace; only trace-and-close is switched off in the dialog.
    if (!m_shown || !Tracing()) return;
    EndTrace();
    if (m_dlg && m_dlg->m_traceAndClose) m_dlg->SwitchTraceOff(false);
    m_tool->m_busy = false;
    update();
}

void CFullResWnd::OnClose() {
    // Hides the strip and window without deleting them and clears the shared shown flags.
    m_shown = false;
    g_fullResolutionOn = false;
    m_tool->hide();
    hide();
    g_boxShown = false;
    if (m_view) m_view->update();
}

void CFullResWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Painting order is the picture, the sample marks, fills of the current generation clipped to
    // the picture, the open trace and the cross.
    const QImage& shown = m_tool->Shown();
    if (!shown.isNull()) painter.drawImage(0, 0, shown);
    const unsigned generation = m_tool->Generation();
    for (const auto& mark : m_tool->SampleMarks()) painter.fillRect(mark.rect, mark.color);
    // Filled areas stop at the picture's edge, as the areas stored stop at the image's.
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), shown.size()));
    for (const Fill& fill : m_fills) {
        // Fills from older pictures are skipped but kept.
        if (fill.generation != generation) continue;
        painter.setPen(QPen(kTracePen, 2));
        painter.setBrush(fill.color);
        // Odd-even filling lets a self-crossing outline leave its overlaps empty.
        painter.drawPolygon(fill.polygon, Qt::OddEvenFill);
    }
    painter.restore();
    if (m_windowPoints.size() > 0) {
        painter.setPen(QPen(kTracePen, 2));
        // The open trace joins consecutive vertices and is not closed.
        for (std::size_t i = 1; i < m_windowPoints.size(); ++i)
            painter.drawLine(ToQ(m_windowPoints[i - 1]), ToQ(m_windowPoints[i]));
    }
    if (m_tool->m_centreMarked) DrawCross(painter, QPoint(m_tool->m_zoomCentreX, m_tool->m_zoomCentreY));
}

void CFullResWnd::resizeEvent(QResizeEvent*) {
    // The strip is laid out even when OnSize returns early.
    LayOutToolStrip();
    OnSize(width(), height());
}

void CFullResWnd::moveEvent(QMoveEvent*) {
    // m_moved is set on every move, and the preview follows while the window is shown.
    m_moved = true;
    if (m_shown) FollowPreview();
}

void CFullResWnd::closeEvent(QCloseEvent* event) {
    OnClose();
    event->accept();
}

void CFullResWnd::focusOutEvent(QFocusEvent*) { OnKillFocus(); }

void CFullResWnd::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Only left and right presses act; other buttons are ignored.
    if (event->button() == Qt::LeftButton) OnLButtonDown(p);
    else if (event->button() == Qt::RightButton) OnRButtonDown(p);
}

// Every move is passed on, and OnMouseMove decides whether it adds a vertex.
void CFullResWnd::mouseMoveEvent(QMouseEvent* event) { OnMouseMove(event->position().toPoint()); }

void CFullResWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint());
}

void CFullResWnd::keyPressEvent(QKeyEvent* event) {
    // Enter does nothing.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    // Other keys get the default QWidget handling.
    QWidget::keyPressEvent(event);
}
