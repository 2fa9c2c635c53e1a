/*
 * Handles the view's menu commands and mouse input: it opens a scene, hands it to the task
 * windows, draws the reduced image with its overlays, moves the full-resolution box and prints.
 * Opening a file sets m_loaded and clears m_drawn. The next paint then schedules DrawScene once,
 * which loads and draws the imagery and sets m_drawn. Most commands do nothing until both flags
 * hold (Ready). The box lives in the g_box* globals, and its left and top are copied into
 * m_scene->m_boxX/m_boxY before the tool strip's LoadFullRes. The task windows are created on the
 * first OnInitialUpdate only, and AttachScene points them at each new scene.
 */
#include "TrialsortView.h"

#include "FullResToolDlg.h"
#include "FullResWnd.h"
#include "SceneImage.h"
#include "SmallDialogs.h"
#include "Sortwell.h"
#include "SortwellGlobals.h"
#include "SortwellIds.h"
#include "SortwellServices.h"
#include "TrainingToolsDlg.h"

#include "classifier/core/SampleRecords.h"
#include "classifier/gui/BandsSelectionDlg.h"
#include "classifier/gui/PreviewDlg.h"
#include "platform/core/Messages.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/GuiServices.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Grey filled over the client area while no scene is loaded or drawn.
const QColor kPlaceholder(120, 120, 120);
// Pen colour of the box outline, which is drawn 2 pixels wide with no fill.
const QColor kBoxPen(255, 255, 10);
// The starting full-resolution block in screen pixels. AttachScene divides it by the display step
// to size the box in reduced pixels: step 3 gives a box of 150 x 133.
constexpr int kImageAreaWidth = 450;
constexpr int kImageAreaHeight = 400;
// Pixels between the bottom of the main window and the top of the training tools in their
// preferred place.
constexpr int kTrainingGap = 20;

// The system's cross cursor drawn as an image: it inverts the pixels under it.
void DrawCross(QPainter& painter, QPoint at) {
    // Saving and restoring keeps the XOR mode and white pen from reaching anything painted after
    // the cross.
    painter.save();
    // XOR with white inverts each pixel the lines cover, so the cross stays visible on any colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    // Four arms, each 9 pixels long, leave the centre pixel and its two neighbours on each axis
    // untouched.
    painter.drawLine(at.x() - 10, at.y(), at.x() - 2, at.y());
    painter.drawLine(at.x() + 2, at.y(), at.x() + 10, at.y());
    painter.drawLine(at.x(), at.y() - 10, at.x(), at.y() - 2);
    painter.drawLine(at.x(), at.y() + 2, at.x(), at.y() + 10);
    painter.restore();
}

}  // namespace

CTrialsortView::CTrialsortView() {
    setObjectName("CTrialsortView");
    viewport()->setCursor(Qt::CrossCursor);
    // Each command id is routed to its handler; File Open comes here with an empty path, so the
    // dialog browses.
    MapCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    MapCommand(ID_ENABLE_FULL_RESOLUTION, [this] { OnEnableFullResolution(); });
    MapCommand(ID_DISABLE_FULL_RESOLUTION, [this] { OnDisableFullResolution(); });
    MapCommand(ID_RAW, [this] { OnRaw(); });
    MapCommand(ID_LINEAR, [this] { OnLinear(); });
    MapCommand(ID_ROOT, [this] { OnRoot(); });
    MapCommand(ID_EQUALIZED, [this] { OnEqualized(); });
    MapCommand(ID_CUSTOM, [this] { OnCustom(); });
    MapCommand(ID_SHOW_SAMPLES, [this] { OnShowSamples(); });
    MapCommand(ID_SHOW_TASK_WINDOWS, [this] { OnShowTaskWindows(); });
    MapCommand(ID_DADOVIDED_MATRIX, [this] { OnDadovidedMatrix(); });
    MapCommand(ID_CHANGE_BANDS, [this] { OnChangeBands(); });
    MapCommand(ID_SHOW_VALUES, [this] { OnShowValues(); });
    MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
    MapCommand(ID_FILE_PRINT_DIRECT, [this] { OnFilePrintDirect(); });
    MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

CTrialsortView::~CTrialsortView() {
    // The windows that point at the scene go first.
    delete m_fullResWindow;
    m_fullResWindow = nullptr;
    m_scene.reset();
}

// Null when the view's document is not a CTrialsortDoc; DrawScene checks for that.
CTrialsortDoc* CTrialsortView::GetDocument() const {
    return dynamic_cast<CTrialsortDoc*>(platform::CView::GetDocument());
}

// Null until CreateTaskWindows has run.
CFullResToolDlg* CTrialsortView::ToolStrip() const { return m_fullResWindow ? m_fullResWindow->m_tool : nullptr; }

QRect CTrialsortView::ScreenRect() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

// ---------------------------------------------------------------- start-up

void CTrialsortView::OnInitialUpdate() {
    // One pixel of scroll area until FitToScene sets the size of the drawn image.
    SetScrollSizes(QSize(1, 1));
    // A new document runs this again: the windows are made once.
    if (m_fullResWindow) return;
    CreateTaskWindows();
    CreateStatusBar();
}

void CTrialsortView::CreateTaskWindows() {
    m_fullResWindow = new CFullResWnd(this);
    // The training dialog is a child of the full-resolution window, and the preview is a child of
    // the training dialog.
    m_trainingDlg = new CTrainingToolsDlg(m_fullResWindow);
    m_previewDlg = new CPreviewDlg(m_trainingDlg);
    m_fullResWindow->m_dlg = m_trainingDlg;
    // The tool strip and the training dialog are given the same preview window and point at each
    // other's parts; AttachScene later gives all of them the scene.
    m_fullResWindow->m_tool->m_preview = m_previewDlg;
    m_trainingDlg->m_preview = m_previewDlg;
    m_trainingDlg->m_tool = m_fullResWindow->m_tool;
    connect(m_trainingDlg, &CTrainingToolsDlg::areasRemoved, m_fullResWindow, &CFullResWnd::DropRemovedAreas);
    // Sample overlays are re-read from the file only when they are shown; otherwise nothing is
    // redrawn.
    connect(m_trainingDlg, &CTrainingToolsDlg::areasRemoved, this, [this] {
        if (m_samplesShown) DrawOverlays();
    });
}

void CTrialsortView::CreateStatusBar() {
    auto* frame = qobject_cast<QMainWindow*>(window());
    // Without a QMainWindow there is no status bar, and m_statusPane stays null; every write to it
    // checks for that.
    if (!frame) return;
    m_statusBar = new QStatusBar(frame);
    m_statusBar->setObjectName(QString::number(ID_STATUS_BAR));
    m_statusPane = new QLabel(m_statusBar);
    m_statusPane->setObjectName("0");
    m_statusBar->addWidget(m_statusPane, 1);
    frame->setStatusBar(m_statusBar);
    // The training window writes its position read-out into the same pane.
    m_fullResWindow->m_statusBar = m_statusPane;
}

// ---------------------------------------------------------------- drawing

void CTrialsortView::OnDraw(QPainter& dc) {
    // Painting on a printer goes only through PrintImage; every other path below is screen
    // painting.
    const bool printing = dc.device() && dc.device()->devType() == QInternal::Printer;
    if (printing) {
        PrintImage(dc);
        return;
    }
    if (!m_loaded || !m_drawn) {
        dc.fillRect(QRect(GetScrollPosition(), GetClientSize()), kPlaceholder);
        // m_firstDrawAsked allows one scheduled draw per scene, even if several paints arrive
        // before the timer fires.
        if (m_loaded && !m_firstDrawAsked) {
            // The scene is read outside the paint event, whose progress window
            // would otherwise paint into it.
            m_firstDrawAsked = true;
            QTimer::singleShot(0, this, [this] { DrawScene(); });
        }
        return;
    }
    // The window colour shows wherever the image is smaller than the client area.
    dc.fillRect(QRect(GetScrollPosition(), GetClientSize()), palette().window());
    // SamplesOnBlack paints no image, only the sample pixels on black.
    if (m_presentation == Presentation::SamplesOnBlack) {
        dc.fillRect(QRect(GetScrollPosition(), GetClientSize()), Qt::black);
        // Each sample is one display pixel in its class colour.
        for (const SamplePixel& p : m_samplePixels) dc.fillRect(QRect(p.at, QSize(1, 1)), QColor(p.color));
        return;
    }
    m_scene->Paint(dc);
    // ImageOnly returns before the samples, the box and the cross are painted.
    if (m_presentation == Presentation::ImageOnly) return;
    if (m_samplesShown)
        for (const SamplePixel& p : m_samplePixels) dc.fillRect(QRect(p.at, QSize(1, 1)), QColor(p.color));
    if (g_boxShown) {
        // The box size is read again from the tool strip on each paint, so the outline follows a
        // change of the block size.
        UpdateBoxSize();
        dc.setPen(QPen(kBoxPen, 2));
        dc.setBrush(Qt::NoBrush);
        // The first corner is repeated to close the outline.
        dc.drawPolyline(QPolygon({{g_boxLeft, g_boxTop},
                                  {g_boxRight, g_boxTop},
                                  {g_boxRight, g_boxBottom},
                                  {g_boxLeft, g_boxBottom},
                                  {g_boxLeft, g_boxTop}}));
    }
    // The cross goes last, over the samples and the box.
    if (m_crossShown) DrawCross(dc, m_crossPoint);
}

void CTrialsortView::DrawScene() {
    // Set here too, so that a direct call also stops the timer's later call from drawing again.
    m_firstDrawAsked = true;
    if (!m_loaded || m_drawn || !m_scene) return;
    m_crossShown = false;
    const std::uint16_t photometric = m_scene->m_input.m_photometric;
    // Only photometric values up to 3 are loaded and drawn. Any other value leaves m_drawn false,
    // so the view stays grey and every Ready-guarded command does nothing, yet the title below is
    // still set.
    if (photometric <= 3) {
        m_scene->LoadImagery(viewport());
        m_scene->DrawLinear(viewport());
        m_drawn = true;
        FitToScene();
    }
    if (CTrialsortDoc* doc = GetDocument()) {
        doc->SetTitle(m_scene->m_input.m_path);
        if (CTrialsortApp* app = AfxGetApp()) app->OnUpdateFrameTitle();
    }
    Invalidate();
}

void CTrialsortView::FitToScene() {
    const classifier::DisplaySize display = m_scene->Display();
    // The display size is unsigned 32-bit; clamping it to INT_MAX keeps the QSize dimensions
    // non-negative.
    const QSize image(int(std::min<std::uint32_t>(display.width, INT_MAX)),
                      int(std::min<std::uint32_t>(display.height, INT_MAX)));
    SetScrollSizes(image);
    ScrollToPosition({0, 0});
    QWidget* frame = window();
    // A view that is its own top-level window is not resized.
    if (frame == this) return;
    // How far the image exceeds the client area on each axis, never below zero. An 800 x 600 image
    // in a 700 x 650 client gives 100 x 0, so the frame is asked to grow by 100 pixels in width.
    const QSize lacking = (image - platform::viewClientSize(this)).expandedTo(QSize(0, 0));
    if (lacking.width() > 0 || lacking.height() > 0) platform::fitToSize(frame, frame->size() + lacking);
}

void CTrialsortView::UpdateBoxSize() {
    const CFullResToolDlg* tool = ToolStrip();
    if (!tool || !m_scene) return;
    // Keeps the box's left and top and takes its width and height from the tool strip's block.
    SetBox(m_scene->Box(), g_boxLeft, g_boxTop, tool->m_width, tool->m_height);
}

void CTrialsortView::DrawOverlays() {
    // Any overlay redraw returns to Normal, which leaves the right-click presentations.
    m_presentation = Presentation::Normal;
    if (m_samplesShown) PlotSamples();
    Invalidate();
}

void CTrialsortView::PlotSamples() {
    // Cleared first, so a closed sample file leaves no old pixels behind.
    m_samplePixels.clear();
    if (!m_scene || !m_scene->m_sampleFile.m_open) return;
    std::FILE* file = m_scene->m_sampleFile.GetFile();
    const std::uint16_t bands = classifier::ReadBandCount(file);
    // A step of at least 1 keeps a zero g_displayStep from dividing by zero.
    const int s = std::max<int>(g_displayStep, 1);
    classifier::WalkSampleAreas(file, bands, [&](const classifier::SampleArea& area) {
        // The class colour is taken from the low 8 bits of each channel in the area's record.
        const QRgb colour = qRgb(area.record.red & 0xFF, area.record.green & 0xFF, area.record.blue & 0xFF);
        classifier::ReadSamples(file, bands, area.record.pixelCount,
                                [&](std::uint32_t column, std::uint32_t row, const std::uint16_t*) {
                                    // Full-resolution positions are reduced by the display step:
                                    // with step 4, column 4099 and row 10 become display pixel
                                    // (1024, 2). Samples that fall on the same display pixel are
                                    // each pushed.
                                    m_samplePixels.push_back({QPoint(int(column / s), int(row / s)), colour});
                                });
        return true;
    });
}

// ---------------------------------------------------------------- opening

void CTrialsortView::OnFileOpen(const std::string& path) {
    COpenImageDlg dlg(this);
    // The dialog starts with fitting to the window chosen.
    dlg.m_fit = true;
    // A given path is taken as the browse button takes one; if it cannot be, nothing opens.
    if (!path.empty() && !dlg.ChooseFile(path)) return;
    dlg.DoModal();
    if (!dlg.m_accepted) return;
    auto scene = std::make_unique<CGeoTiffScene>();
    scene->m_input.m_path = dlg.m_filePath;
    // If the file cannot be opened or its header read, the scene already open stays as it is.
    if (!scene->m_input.Open() || !scene->m_input.ReadHeader()) return;
    const CGeoTiffFile& input = scene->m_input;
    const int bands = input.m_samplesPerPixel;
    // Bands typed for a path typed: only now is it known whether the file has them.
    if (const std::string beyond = BandBeyondImage(dlg.m_bands, unsigned(bands)); !beyond.empty()) {
        platform::AfxMessageBox("Bands not selected", platform::MB_OK, beyond);
        return;
    }
    // 16-bit samples get a 16-bit buffer and any other depth an 8-bit one; the preview buffer is
    // always 8-bit.
    if (input.m_bitsPerSample == 16) scene->m_buffer = std::make_unique<Buffer16>();
    else scene->m_buffer = std::make_unique<Buffer8>();
    scene->m_previewBuffer = std::make_unique<Buffer8>();
    // Band counts are narrowed to 8 and 16 bits for the buffers and the band dialog.
    scene->m_buffer->m_values = static_cast<std::uint8_t>(bands);
    scene->m_previewBuffer->m_values = static_cast<std::uint8_t>(bands);
    scene->m_bandsDlg->m_sourceBands = static_cast<std::int16_t>(bands);
    scene->m_bandsDlg->m_bands.assign(bands, 0);
    scene->m_originX = input.m_originX;
    scene->m_originY = input.m_originY;
    scene->m_bandCount = static_cast<std::uint16_t>(bands);
    scene->m_rows = input.m_rows;
    scene->m_columns = input.m_columns;
    if (dlg.m_fit) {
        const QSize client = GetClientSize();
        // The client size is stored in 16-bit globals, clamped to 0..65535, while FitStep receives
        // the unclamped size.
        g_viewWidth = static_cast<std::uint16_t>(std::clamp(client.width(), 0, 65535));
        g_viewHeight = static_cast<std::uint16_t>(std::clamp(client.height(), 0, 65535));
        g_displayStep = classifier::FitStep(input.m_rows, input.m_columns, client.width(), client.height());
    } else {
        // Without fitting, the step comes from the reduction chosen in the dialog.
        g_displayStep = classifier::ReductionStep(dlg.m_reduction);
    }
    // The dialog's bands are 1-based and the scene's are 0-based: band 1 becomes index 0.
    const std::uint8_t display[3] = {std::uint8_t(dlg.m_bands.red - 1), std::uint8_t(dlg.m_bands.green - 1),
                                     std::uint8_t(dlg.m_bands.blue - 1)};
    // Display and statistics bands start out the same.
    for (int c = 0; c < 3; ++c) scene->m_displayBands[c] = scene->m_statisticsBands[c] = display[c];
    // The scene opened before goes now, after every window has let go of it.
    std::unique_ptr<CGeoTiffScene> previous = std::move(m_scene);
    m_scene = std::move(scene);
    // The new scene is loaded but not drawn, and its draw has not been asked for, so the next
    // paint schedules DrawScene.
    m_drawn = false;
    m_firstDrawAsked = false;
    m_loaded = true;
    g_boxShown = false;
    m_tasksLaidOut = false;
    m_crossShown = false;
    m_samplesShown = false;
    m_imageShown = true;
    m_presentation = Presentation::Normal;
    m_samplePixels.clear();
    // Task windows must be laid out again, and no overlays or cross are carried over from the last
    // scene.
    if (m_statusPane) m_statusPane->clear();  // the read-out was of the scene before
    AttachScene();
    previous.reset();
    // Only a scene that was opened is added to the recent files.
    if (CTrialsortApp* app = AfxGetApp()) app->AddToRecentFileList(m_scene->m_input.m_path);
    Invalidate();
    m_scene->m_numericDlg->Create(this);
}

void CTrialsortView::AttachScene() {
    // The box restarts at the top-left corner with the image-area size in reduced pixels: step 2
    // gives 225 x 200.
    const int s = std::max<int>(g_displayStep, 1);
    g_boxLeft = g_boxTop = 0;
    g_boxWidth = static_cast<std::int16_t>(kImageAreaWidth / s);
    g_boxHeight = static_cast<std::int16_t>(kImageAreaHeight / s);
    g_boxRight = g_boxWidth;
    g_boxBottom = g_boxHeight;
    // Full resolution and the preview stay off until the box is enabled again.
    g_fullResolutionOn = false;
    g_previewShowing = false;
    // Before the task windows exist, only the box globals are reset.
    if (!m_fullResWindow) return;
    CFullResToolDlg* tool = m_fullResWindow->m_tool;
    m_fullResWindow->m_shown = false;
    m_fullResWindow->hide();
    m_trainingDlg->hide();
    m_previewDlg->hide();
    m_fullResWindow->m_scene = m_scene.get();
    tool->m_scene = m_scene.get();
    m_trainingDlg->m_scene = m_scene.get();
    m_fullResWindow->resize(kImageAreaWidth, kImageAreaWidth);
    tool->m_width = kImageAreaWidth;
    tool->m_height = kImageAreaHeight;
    // The tool strip drops the last scene's statistics and takes the new display bands, mode 1 and
    // an unzoomed view.
    tool->FreeStatistics();
    tool->m_bandCount = static_cast<std::uint8_t>(m_scene->m_bandCount);
    tool->m_red = m_scene->m_displayBands[0];
    tool->m_green = m_scene->m_displayBands[1];
    tool->m_blue = m_scene->m_displayBands[2];
    tool->m_mode = 1;
    tool->InitBands();
    tool->ResetZoom();
    // The preview's band chooser is sized to the new band count, with every entry 0.
    m_trainingDlg->m_previewBands->m_sourceBands = static_cast<std::int16_t>(m_scene->m_bandCount);
    m_trainingDlg->m_previewBands->m_bands.assign(m_scene->m_bandCount, 0);
    m_trainingDlg->Reset();
}

// ---------------------------------------------------------------- stretches and bands

void CTrialsortView::Stretch(void (CGeoTiffScene::*draw)(QWidget*)) {
    // Each stretch first redraws the scene bitmap with its enhancement, then the overlays; nothing
    // happens before Ready.
    if (!Ready()) return;
    (m_scene.get()->*draw)(viewport());
    DrawOverlays();
}

void CTrialsortView::OnRaw() { Stretch(&CGeoTiffScene::DrawRaw); }
void CTrialsortView::OnLinear() { Stretch(&CGeoTiffScene::DrawLinear); }
void CTrialsortView::OnRoot() { Stretch(&CGeoTiffScene::DrawLogarithmic); }
void CTrialsortView::OnEqualized() { Stretch(&CGeoTiffScene::DrawEqualized); }
void CTrialsortView::OnCustom() { Stretch(&CGeoTiffScene::CustomEnhancement); }

void CTrialsortView::OnChangeBands() {
    if (!Ready()) return;
    m_changeBands.m_bandCount = static_cast<std::uint8_t>(m_scene->m_bandCount);
    // The dialog shows the statistics bands 1-based.
    m_changeBands.m_bands.red = m_scene->m_statisticsBands[0] + 1u;
    m_changeBands.m_bands.green = m_scene->m_statisticsBands[1] + 1u;
    m_changeBands.m_bands.blue = m_scene->m_statisticsBands[2] + 1u;
    m_changeBands.DoModal();
    if (!m_changeBands.m_accepted) return;
    const std::uint32_t chosen[3] = {m_changeBands.m_bands.red, m_changeBands.m_bands.green,
                                     m_changeBands.m_bands.blue};
    for (int c = 0; c < 3; ++c) {
        // A chosen band is capped at the band count, then made 0-based: with 3 bands, choosing 5
        // gives index 2.
        const auto band = static_cast<std::uint8_t>(std::min<std::uint32_t>(chosen[c], m_scene->m_bandCount) - 1);
        m_scene->m_statisticsBands[c] = m_scene->m_displayBands[c] = band;
    }
    m_scene->Redraw(viewport());
    DrawOverlays();
    // The training window shows the same bands.
    if (CFullResToolDlg* tool = ToolStrip())
        tool->SetBands(m_scene->m_displayBands[0], m_scene->m_displayBands[1], m_scene->m_displayBands[2]);
}

void CTrialsortView::OnShowValues() {
    if (!Ready()) return;
    for (int c = 0; c < 3; ++c)
        m_scene->m_numericDlg->Label(c)->setText(QString("%1 %2").arg("Band ").arg(m_scene->m_displayBands[c] + 1));
    platform::showToolWindow(m_scene->m_numericDlg.get());
}

void CTrialsortView::OnDadovidedMatrix() {
    // The companion program needs the open sample file and is given its path.
    if (!m_loaded || !m_scene || !m_scene->m_sampleFile.m_open) return sortwell::TellNoSampleFile();
    sortwell::StartCompanion("dadovided", m_scene->m_sampleFile.GetPath());
}

// ---------------------------------------------------------------- box and task windows

void CTrialsortView::OnEnableFullResolution() {
    // Needs a drawn scene and the task windows.
    if (!Ready() || !m_fullResWindow) return;
    CFullResToolDlg* tool = m_fullResWindow->m_tool;
    g_boxShown = true;
    // A scene smaller than the block: the block and the box take its size.
    const classifier::FullResBox box = m_scene->Box();
    // The block is cut down to the scene where the scene is smaller, and the tool strip takes the
    // result.
    const classifier::DisplaySize block = box.BlockSize(tool->m_width, tool->m_height);
    tool->m_width = static_cast<std::uint16_t>(block.width);
    tool->m_height = static_cast<std::uint16_t>(block.height);
    SetBox(box, g_boxLeft, g_boxTop, block.width, block.height);
    // Does nothing when the windows are already laid out for this scene.
    LayOutTaskWindows();
    // The scene takes the box position before LoadFullRes reads the block.
    m_scene->m_boxX = g_boxLeft;
    m_scene->m_boxY = g_boxTop;
    tool->LoadFullRes();
    tool->DrawMode();
    DrawOverlays();
}

void CTrialsortView::OnDisableFullResolution() {
    // Only the outline is hidden; the task windows stay as they are.
    if (!Ready() || !g_boxShown) return;
    g_boxShown = false;
    Invalidate();
}

void CTrialsortView::LayOutTaskWindows(int gap) {
    // Runs once per scene; OnFileOpen clears m_tasksLaidOut, and so does a drag ending while the
    // window is hidden.
    if (m_tasksLaidOut || !m_fullResWindow) return;
    CFullResWnd& window = *m_fullResWindow;
    CFullResToolDlg& tool = *window.m_tool;
    const QRect view = ScreenRect();
    window.m_shown = false;
    window.setEnabled(true);
    // The window goes to the right of the view, gap pixels apart, at the top of the screen, sized
    // to the block plus its strip.
    window.setGeometry(view.right() + 1 + gap, 0, tool.m_width, tool.m_height + window.StripSpace());
    platform::keepOnScreen(&window);
    window.show();
    window.LayOutToolStrip();
    tool.show();
    // The block size is then read back from the window as laid out, and the preview is sized to
    // match.
    tool.m_width = static_cast<std::uint16_t>(window.BlockWidth());
    tool.m_height = static_cast<std::uint16_t>(window.BlockHeight());
    window.m_width = static_cast<std::uint16_t>(window.width());
    window.m_height = static_cast<std::uint16_t>(window.height());
    m_trainingDlg->SetPreviewSize(tool.m_width, tool.m_height);
    PlaceTrainingTools(view);
    m_trainingDlg->setEnabled(true);
    m_trainingDlg->show();
    m_tasksLaidOut = true;
    // m_shown is set only once the layout is finished.
    window.m_shown = true;
    g_fullResolutionOn = true;
}

// Below the main window at the view's right end, on the screen and clear of the
// status bar (the position read-out) and of the full-resolution window with its strip;
// clear of the view too where the screen has room for that. A small screen must show
// them all whole.
void CTrialsortView::PlaceTrainingTools(const QRect& view) {
    // A window never shown takes its layout's size when it first shows: take it now.
    if (!m_trainingDlg->testAttribute(Qt::WA_Resized)) m_trainingDlg->adjustSize();
    const QSize own = platform::frameRect(m_trainingDlg).size();
    const QRect main = platform::frameRect(window());
    // Preferred place: right edge on the view's right edge, kTrainingGap pixels below the main
    // window.
    const QRect preferred(QPoint(view.right() + 1 - own.width(), main.bottom() + 1 + kTrainingGap), own);
    const QRect full = platform::frameRect(m_fullResWindow);
    const QRect status = StatusBarRect();
    const QRect area = platform::availableArea(this);
    // Tried clear of the status bar, the full-resolution window and the view first, then without
    // the view.
    std::optional<QRect> place = platform::placeClearOfAll(preferred, {status, full, view}, area);
    if (!place) place = platform::placeClearOfAll(preferred, {status, full}, area);
    // A window just shown has no frame yet: the one assumed for it may touch this one.
    if (!place) place = platform::placeClearOfAll(preferred, {status}, area);
    // If no place clear of the status bar is found, the last try stays clear only of the
    // full-resolution window.
    m_trainingDlg->move((place ? *place : platform::placeClear(preferred, full, area)).topLeft());
}

QRect CTrialsortView::StatusBarRect() const {
    if (!m_statusBar || !m_statusBar->isVisible()) return {};
    return QRect(m_statusBar->mapToGlobal(QPoint(0, 0)), m_statusBar->size());
}

void CTrialsortView::OnShowTaskWindows() {
    // Shows the task windows again, only while the box is shown.
    if (!g_boxShown || !m_fullResWindow) return;
    // A view with no screen assumes a 1024 x 768 one.
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect(0, 0, 1024, 768);
    QSize own = m_trainingDlg->size();
    // An oversized dialog is shrunk: on a screen 768 high, a dialog 750 high (780 with the 30
    // added) becomes 698.
    if (own.width() > screen.width()) own.setWidth(screen.width() - 100);
    if (own.height() + 30 > screen.height()) own.setHeight(screen.height() - 70);
    m_trainingDlg->resize(own);
    const QRect view = ScreenRect();
    CFullResWnd& window = *m_fullResWindow;
    window.m_shown = false;
    // The full-resolution window goes 3 pixels to the right of the view, at the top of the screen.
    window.move(view.right() + 3, 0);
    platform::keepOnScreen(&window);
    platform::showToolWindow(&window);
    window.LayOutToolStrip();
    window.m_tool->show();
    PlaceTrainingTools(view);
    platform::showToolWindow(m_trainingDlg);
    // The preview comes back only if it was on.
    if (m_trainingDlg->m_previewOn) {
        m_previewDlg->Place();
        m_previewDlg->show();
    }
    window.m_shown = true;
    g_fullResolutionOn = true;
}

// ---------------------------------------------------------------- samples

void CTrialsortView::OnShowSamples() {
    if (!m_loaded || !m_scene || !m_scene->m_sampleFile.m_open) return sortwell::TellNoSampleFile();
    // Turning samples off also hides the cross; turning them on leaves the cross as it was.
    if (m_samplesShown) {
        m_crossShown = false;
        m_samplesShown = false;
    } else {
        m_samplesShown = true;
    }
    DrawOverlays();
}

// ---------------------------------------------------------------- mouse

bool CTrialsortView::InsideBox(QPoint p) const {
    // The comparisons are strict, so a press on the outline itself starts no drag.
    return p.x() > g_boxLeft && p.x() < g_boxRight && p.y() > g_boxTop && p.y() < g_boxBottom;
}

void CTrialsortView::OnLButtonDown(QPoint point) {
    if (!(m_loaded || m_drawn) || !m_scene) return;
    // A press inside the box starts a drag and still sets the cross below when it falls on the
    // image.
    if (g_boxShown && InsideBox(point)) {
        g_boxDragging = true;
        UpdateBoxSize();
        viewport()->setCursor(Qt::SizeAllCursor);
    }
    const classifier::DisplaySize display = m_scene->Display();
    // Outside the displayed image there is no cross and no read-out, but a drag begun above goes
    // on.
    if (point.x() < 0 || point.y() < 0 || std::uint32_t(point.x()) >= display.width ||
        std::uint32_t(point.y()) >= display.height)
        return;
    m_crossPoint = point;
    m_crossShown = true;
    // FormatPosition fills m_positionText from the display position and the step.
    m_scene->m_input.FormatPosition(std::uint32_t(point.x()), std::uint32_t(point.y()), g_displayStep);
    if (m_statusPane) m_statusPane->setText(QString::fromStdString(m_scene->m_input.m_positionText));
    // The values are centred on column x * s + offset - 1 and row y * s + offset - 1;
    // offsets 1 put the centre on the pixel the status bar names.
    m_scene->ShowNumericValues(std::uint32_t(point.x()), 1, std::uint32_t(point.y()), 1,
                               m_scene->m_displayBands[0], m_scene->m_displayBands[1], m_scene->m_displayBands[2]);
    Invalidate();
}

void CTrialsortView::OnMouseMove(QPoint point) {
    // Moves matter only while dragging the box.
    if (!(m_loaded || m_drawn) || !m_scene || !g_boxDragging) return;
    const CFullResToolDlg* tool = ToolStrip();
    if (!tool) return;
    viewport()->setCursor(Qt::SizeAllCursor);
    // The box goes as near to the point as the image lets it: pushed past an edge it
    // stays on that edge, so that the last rows and columns can be reached.
    SetBox(m_scene->Box(), point.x(), point.y(), tool->m_width, tool->m_height);
    Invalidate();
}

void CTrialsortView::OnLButtonUp(QPoint) {
    if (!(m_loaded || m_drawn) || !m_scene || !m_fullResWindow) return;
    CFullResToolDlg* tool = m_fullResWindow->m_tool;
    viewport()->setCursor(Qt::CrossCursor);
    if (g_boxDragging) {
        g_boxDragging = false;
        // If the first drag ends before full resolution was enabled, the task windows are laid out
        // here, 1 pixel from the view.
        if (!m_fullResWindow->m_shown) {
            m_tasksLaidOut = false;
            LayOutTaskWindows(1);
        }
        // The block is reloaded only after a drag; a plain click only redraws the samples and the
        // preview.
        m_scene->m_boxX = g_boxLeft;
        m_scene->m_boxY = g_boxTop;
        tool->LoadFullRes();
        tool->DrawMode();
    }
    if (tool->m_showSamples) tool->DrawSamples();
    DrawOverlays();
    if (m_trainingDlg->m_previewOn) {
        m_trainingDlg->RefreshPreview();
        // Zoom 0 is skipped, which avoids dividing by zero. Otherwise the preview copies the
        // visible part of the block, at least 1 x 1: a 450 x 400 block at zoom 2 gives 225 x 200
        // from the view origin.
        if (tool->m_zoom != 0)
            m_previewDlg->CopyBitmap(QRect(tool->m_viewOriginX, tool->m_viewOriginY,
                                           std::max(tool->m_width / tool->m_zoom, 1),
                                           std::max(tool->m_height / tool->m_zoom, 1)));
    } else if (!g_previewSourcePath.empty()) {
        // With the preview off but a classified source path set, the preview is made from that
        // path instead.
        m_scene->PreviewClassified(g_previewSourcePath, m_previewDlg, tool->m_width, tool->m_height);
    }
}

void CTrialsortView::OnRButtonDown(QPoint) {
    // Right clicks act only while samples are shown.
    if (!(m_loaded || m_drawn) || !m_samplesShown) return;
    // Alternates between SamplesOnBlack, with the sample list rebuilt first, and ImageOnly;
    // DrawOverlays returns the view to Normal.
    if (m_imageShown) {
        PlotSamples();
        m_presentation = Presentation::SamplesOnBlack;
        m_imageShown = false;
    } else {
        m_presentation = Presentation::ImageOnly;
        m_crossShown = false;
        m_imageShown = true;
    }
    Invalidate();
}

void CTrialsortView::mousePressEvent(QMouseEvent* event) {
    // Adding the scroll position turns widget coordinates into image coordinates.
    const QPoint p = event->position().toPoint() + GetScrollPosition();
    if (event->button() == Qt::LeftButton) OnLButtonDown(p);
    else if (event->button() == Qt::RightButton) OnRButtonDown(p);
}

void CTrialsortView::mouseMoveEvent(QMouseEvent* event) {
    OnMouseMove(event->position().toPoint() + GetScrollPosition());
}

void CTrialsortView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) OnLButtonUp(event->position().toPoint() + GetScrollPosition());
}

// ---------------------------------------------------------------- printing

void CTrialsortView::PrintImage(QPainter& dc) {
    if (!Ready()) return;
    // The image at the size it has on the screen.
    const double sx = dc.device()->logicalDpiX() / double(std::max(logicalDpiX(), 1));
    const double sy = dc.device()->logicalDpiY() / double(std::max(logicalDpiY(), 1));
    dc.save();
    dc.scale(sx, sy);
    m_scene->Paint(dc);
    dc.restore();
}

void CTrialsortView::OnPrint(QPrinter& printer) {
    QPainter dc;
    // If the painter cannot begin on the printer, nothing is printed.
    if (!dc.begin(&printer)) return;
    // OnDraw sees the printer device and goes to PrintImage.
    OnDraw(dc);
    dc.end();
}

void CTrialsortView::OnFilePrint() {
    QPrintDialog dialog(&SortwellPrinter(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    OnPrint(SortwellPrinter());
}

void CTrialsortView::OnFilePrintDirect() { OnPrint(SortwellPrinter()); }

void CTrialsortView::OnFilePrintPreview() {
    QPrintPreviewDialog preview(&SortwellPrinter(), this);
    // The preview asks for each of its repaints on a printer of its own, which is drawn through
    // the same OnPrint.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { OnPrint(*printer); });
    preview.exec();
}
