/*
 * Builds and runs the main window. Construction maps this frame's commands, and LoadFrame then
 * creates the central MDI area, the tool bar, the status panes, both menu bars and the
 * accelerators, and starts an idle timer. Commands follow the route from GetCommandRoute: the
 * active view, its document's command target, the child frame, this frame, then the application.
 * When child frames are activated, added or removed, the menu bar switches between the no-document
 * and document menus, and the read-out panes are blanked if the active document changed. Views
 * report through SetPaneText and StepStatusProgress, and WM_OPEN_FULL_RES requests are queued back
 * onto the event loop.
 */
#include "MainFrm.h"

#include "ChildFrm.h"
#include "DocTemplate.h"
#include "Skyloom.h"
#include "SkyloomArt.h"
#include "SkyloomCommands.h"
#include "SkyloomDocCommands.h"
#include "SkyloomIds.h"
#include "SkyloomMenus.h"
#include "Splash.h"

#include "platform/core/Messages.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/MdiFrames.h"
#include "platform/gui/MenuBuilder.h"
#include "platform/gui/GuiServices.h"
#include "platform/gui/ScrollView.h"
#include "skyloom/app/Hints.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWhatsThis>

#include <algorithm>

namespace {

// Status-bar panes after the message pane: indicator id, the text that sizes it and
// the longest value it must show whole (the values pane stretches into the room left).
struct PaneDef {
    int id;
    const char* text;
    bool shown;  // the lock-key panes stay blank: their key states are not readable
    const char* longest;
};
// Order matters: entry i becomes status pane i + 1, so ClearReadouts and kValuesPane (2) reach
// this table with the pane number minus one.
const PaneDef kPanes[] = {
    {ID_INDICATOR_POSITION, "X:                       Y:                                 ", true,
     "X : -9999999.999999  Y : -9999999.999999"},
    {ID_INDICATOR_VALUES, "R:            G:                B:         ", true, ""},
    {ID_INDICATOR_EXTRA, "                                                               ", true, ""},
    {ID_INDICATOR_CAPS, "CAP", false, ""},
    {ID_INDICATOR_NUM, "NUM", false, ""},
    {ID_INDICATOR_SCRL, "SCRL", false, ""},
};

// The Window menu lists and maps at most nine child windows, ids AFX_IDM_FIRST_MDICHILD to
// AFX_IDM_FIRST_MDICHILD + 8. A tenth window gets no entry.
constexpr int kWindowListSize = 9;

}  // namespace

// The actions ask for the route through the lambda at each dispatch, so a command always follows
// whichever child is active at that moment. The idle timer is connected here but only started by
// LoadFrame.
CMainFrame::CMainFrame(CSkyloomApp& app) : m_app(app) {
    setObjectName("CMainFrame");
    m_commands = new platform::CommandActions(this, [this] { return GetCommandRoute(); });
    m_idle = new QTimer(this);
    connect(m_idle, &QTimer::timeout, this, &CMainFrame::OnIdle);
    MapCommands();
}

CMainFrame::~CMainFrame() = default;

// PreCreateWindow must come first: UpdateCommandUI and the idle timer reach m_mdiArea through
// MDIGetActive. If a bar fails, this returns false before the title is set or the timer started.
bool CMainFrame::LoadFrame() {
    PreCreateWindow();
    if (OnCreate() != 0) return false;
    setWindowTitle(QString::fromStdString(m_strTitle));
    setWindowIcon(sky::app::AppIcon());
    UpdateCommandUI();
    m_idle->start(kIdleInterval);
    return true;
}

void CMainFrame::ShowMaximized() {
    showMaximized();
    // Checked after 300 ms so the window manager gets its chance first. If the window is flagged
    // maximised but its frame is smaller than the available area in either dimension, it takes
    // that area and the flag is set again.
    QTimer::singleShot(300, this, [this] {
        QScreen* screen = this->screen();
        if (!screen || !isMaximized()) return;
        const QRect area = screen->availableGeometry();
        if (frameGeometry().width() < area.width() || frameGeometry().height() < area.height()) {
            setGeometry(area);
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    });
}

void CMainFrame::PreCreateWindow() {
    setGeometry(10, 10, 400, 400);
    setAcceptDrops(true);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MDIClient");
    setCentralWidget(m_mdiArea);
    // Switching child windows changes the command route, the caption and possibly the document
    // whose values the read-out panes show.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] {
        OnUpdateFrameTitle();
        UpdateCommandUI();
        FollowActiveDocument();
    });
}

int CMainFrame::OnCreate() {
    // Returns -1 on the first bar that fails and 0 otherwise; LoadFrame treats any nonzero result
    // as failure.
    if (!CreateToolBar()) {
        qDebug("Failed to create toolbar\n");
        return -1;
    }
    if (!CreateStatusBar()) {
        qDebug("Failed to create status bar\n");
        return -1;
    }
    BuildMenus();
    for (const auto& accelerator : sky::app::AcceleratorTable())
        m_commands->AddAccelerator(QKeySequence(QString::fromStdString(accelerator.keys)), accelerator.id);
    CSplashWnd::ShowSplashScreen(this);
    return 0;
}

bool CMainFrame::CreateToolBar() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_wndToolBar->setIconSize(QSize(32, 32));
    m_wndToolBar->setMovable(false);
    m_wndToolBar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    // Each button becomes an action of the shared command table, so a click runs through the same
    // route as the matching menu item. An id that FindCommand does not know gets empty text and no
    // tip.
    for (const auto& button : sky::app::ToolBarButtons(IDR_MAINFRAME)) {
        const sky::app::CommandEntry* entry = sky::app::FindCommand(button.id);
        // A button without a tip shows none: Qt would fall back to the action's text.
        const bool hasTip = entry && *entry->tip;
        QAction* action = m_commands->CreateAction(button.id, hasTip ? entry->text : "", m_wndToolBar);
        action->setObjectName(QString::number(button.id));
        action->setIcon(sky::app::ButtonIcon(button.id, 32));
        if (hasTip) action->setToolTip(QString::fromUtf8(entry->tip));
        m_wndToolBar->addAction(action);
    }
    return true;
}

bool CMainFrame::CreateStatusBar() {
    m_wndStatusBar = new QStatusBar(this);
    m_wndStatusBar->setObjectName(QString::number(AFX_IDW_STATUS_BAR));
    m_wndStatusBar->setSizeGripEnabled(false);
    setStatusBar(m_wndStatusBar);
    // The stretching message label is pushed first, so an index into m_panes equals the pane
    // number.
    auto* message = new QLabel(m_wndStatusBar);
    message->setObjectName("0");
    m_wndStatusBar->addWidget(message, 1);
    m_panes.push_back(message);
    for (const PaneDef& paneDef : kPanes) {
        auto* pane = new QLabel(m_wndStatusBar);
        pane->setObjectName(QString::number(paneDef.id));
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        platform::fitPaneTo(pane, QString::fromUtf8(paneDef.longest));
        // Width is the larger of two values: the sample text plus 8 pixels, and the minimum width
        // the pane has after fitPaneTo with its longest value.
        const int width = std::max(pane->fontMetrics().horizontalAdvance(QString::fromUtf8(paneDef.text)) + 8,
                                   pane->minimumWidth());
        // The lock-key panes get no text but still take their width.
        if (paneDef.shown) pane->setText(QString::fromUtf8(paneDef.text));
        // Pane 2 stretches with the window; the others keep the width of their text.
        if (paneDef.id == ID_INDICATOR_VALUES) {
            pane->setMinimumWidth(width);
            m_wndStatusBar->addWidget(pane, 1);
        } else {
            pane->setFixedWidth(width);
            m_wndStatusBar->addWidget(pane, 0);
        }
        m_panes.push_back(pane);
    }
    return true;
}

void CMainFrame::BuildMenus() {
    // Both menu bars are built once here; ShowMenu later only swaps between them. A popup holding
    // the first recent-file entry or Cascade is rebuilt on each opening, because its entries
    // depend on the state at that moment.
    for (int resource : {IDR_MAINFRAME, IDR_SKYLOOMTYPE}) {
        for (const sky::app::MenuItem& popup : sky::app::MenuBar(resource)) {
            QMenu* menu = sky::app::BuildMenu(popup, *m_commands, this);
            const auto actions = menu->actions();
            const auto has = [&](int id) {
                return std::any_of(actions.begin(), actions.end(),
                                   [&](QAction* a) { return m_commands->IdOf(a) == id; });
            };
            if (has(ID_FILE_MRU_FILE1))
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshRecentFiles(menu); });
            if (has(ID_WINDOW_CASCADE))
                connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshWindowList(menu); });
            m_menuBars[resource].push_back(menu);
        }
    }
    // m_currentMenu starts at 0, so this first call always fills the bar.
    ShowMenu(IDR_MAINFRAME);
}

void CMainFrame::ShowMenu(int resource) {
    // The early return keeps repeated OnFramesChanged calls from clearing and refilling the bar.
    // The popups stay in m_menuBars for the next switch.
    if (m_currentMenu == resource) return;
    menuBar()->clear();
    for (QMenu* menu : m_menuBars[resource]) menuBar()->addMenu(menu);
    m_currentMenu = resource;
}

QMenu* CMainFrame::MenuBarPopup(int resource, const QString& title) const {
    auto it = m_menuBars.find(resource);
    if (it == m_menuBars.end()) return nullptr;
    for (QMenu* menu : it->second)
        if (menu->title() == title) return menu;
    return nullptr;
}

void CMainFrame::MapCommands() {
    MapCommand(ID_VIEW_TOOLBAR, [this] { m_wndToolBar->setVisible(!m_wndToolBar->isVisible()); });
    // isVisibleTo(this) reports the bar's own visibility flag even while the main window itself is
    // hidden.
    MapUpdate(ID_VIEW_TOOLBAR, [this](platform::CCmdUI& ui) { ui.SetCheck(m_wndToolBar->isVisibleTo(this)); });
    MapCommand(ID_VIEW_STATUS_BAR, [this] { m_wndStatusBar->setVisible(!m_wndStatusBar->isVisible()); });
    MapUpdate(ID_VIEW_STATUS_BAR,
              [this](platform::CCmdUI& ui) { ui.SetCheck(m_wndStatusBar->isVisibleTo(this)); });
    MapCommand(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
    MapCommand(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
    MapCommand(ID_WINDOW_ARRANGE, [this] { OnWindowArrange(); });
    // Cascade, Tile and Arrange are disabled while no child window is active.
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE})
        MapUpdate(id, [this](platform::CCmdUI& ui) { ui.Enable(MDIGetActive() != nullptr); });
    // The framework's help: the program's help page; context help asks for a window.
    for (int id : {ID_HELP_FINDER, ID_DEFAULT_HELP, ID_HELP}) MapCommand(id, [] { StartHelpPage(); });
    MapCommand(ID_CONTEXT_HELP, [] { QWhatsThis::enterWhatsThisMode(); });
    // Entry n activates the n-th frame in ChildFrames order, the same order RefreshWindowList
    // numbers them in. Only the entry of the active frame is checked, and entries past the frame
    // count stay unchecked.
    MapCommandRange(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + kWindowListSize - 1,
                    [this](int id) { ActivateByIndex(id - AFX_IDM_FIRST_MDICHILD); });
    MapUpdateRange(AFX_IDM_FIRST_MDICHILD, AFX_IDM_FIRST_MDICHILD + kWindowListSize - 1,
                   [this](platform::CCmdUI& ui) {
                       const auto frames = ChildFrames();
                       const auto index = static_cast<std::size_t>(ui.m_nID - AFX_IDM_FIRST_MDICHILD);
                       ui.SetCheck(index < frames.size() && frames[index] == MDIGetActive() ? 1 : 0);
                   });
}

CChildFrame* CMainFrame::MDIGetActive() const { return platform::ActiveMdiFrame<CChildFrame>(m_mdiArea); }

std::vector<CChildFrame*> CMainFrame::ChildFrames() const { return platform::MdiFrames<CChildFrame>(m_mdiArea); }

std::vector<CChildFrame*> CMainFrame::FramesOf(const CSkyloomDoc* doc) const {
    return platform::MdiFramesOf<CChildFrame>(m_mdiArea, doc);
}

CChildFrame* CMainFrame::AddChildFrame(CChildFrame* frame) {
    m_mdiArea->addSubWindow(frame);
    frame->setGeometry(1, 1, 400, 400);
    return frame;
}

void CMainFrame::ActivateFrame(CChildFrame* frame) {
    platform::ActivateMdiFrame(m_mdiArea, frame);
    OnFramesChanged();
}

void CMainFrame::RemoveChildFrame(CChildFrame* frame) { platform::RemoveMdiFrame(m_mdiArea, frame); }

void CMainFrame::OnFramesChanged() {
    // The document menu stays as long as one child remains; closing the last window returns to
    // IDR_MAINFRAME. Child captions are refreshed before the main one.
    ShowMenu(ChildFrames().empty() ? IDR_MAINFRAME : IDR_SKYLOOMTYPE);
    for (CChildFrame* frame : ChildFrames()) frame->OnUpdateFrameTitle();
    OnUpdateFrameTitle();
    UpdateCommandUI();
    FollowActiveDocument();
}

void CMainFrame::FollowActiveDocument() {
    const CChildFrame* active = MDIGetActive();
    const CSkyloomDoc* doc = active ? active->GetActiveDocument() : nullptr;
    // Only the pointer is compared. Switching between two windows of the same document keeps the
    // read-outs; a different document, or none, blanks them.
    if (doc == m_readoutDoc) return;
    m_readoutDoc = doc;
    ClearReadouts();
}

void CMainFrame::ClearReadouts() {
    // Position, values and extra panes get back their kPanes sample text. The size guard skips
    // panes that do not exist yet.
    for (std::size_t i = 0; i < 3 && i + 1 < m_panes.size(); ++i)
        SetPaneText(int(i) + 1, kPanes[i].shown ? kPanes[i].text : "");
}

// The first target in the list gets the first chance at a command. Without an active child, only
// this frame and the application take part.
platform::CommandRoute CMainFrame::GetCommandRoute() const {
    std::vector<platform::CCmdTarget*> targets;
    if (CChildFrame* child = MDIGetActive()) {
        targets.push_back(child->GetActiveView());
        targets.push_back(m_app.DocCommands(child->GetActiveDocument()));
        targets.push_back(child);
    }
    targets.push_back(const_cast<CMainFrame*>(this));
    targets.push_back(&m_app);
    return platform::CommandRoute(std::move(targets));
}

void CMainFrame::UpdateCommandUI() { m_commands->UpdateAll(); }

// Runs every kIdleInterval (250) milliseconds once LoadFrame has started the timer.
void CMainFrame::OnIdle() {
    UpdateCommandUI();
    for (CChildFrame* frame : ChildFrames()) frame->OnUpdateFrameTitle();
    OnUpdateFrameTitle();
}

void CMainFrame::OnUpdateFrameTitle() {
    CChildFrame* active = MDIGetActive();
    // A maximised document window puts its caption into the main caption itself.
    if (active && active->isMaximized()) return;
    QString title = QString::fromStdString(m_strTitle);
    if (active && active->GetActiveDocument())
        title += " - " + QString::fromStdString(active->GetActiveDocument()->GetTitle());
    // The title is only set when it changed, so the idle ticks do not retitle the window
    // needlessly.
    if (windowTitle() != title) setWindowTitle(title);
}

void CMainFrame::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    // Any other message is dropped. The queued call runs after the current handler returns, and
    // wParam and lParam reach a handler that ignores them.
    if (message != WM_OPEN_FULL_RES) return;
    QMetaObject::invokeMethod(
        this, [this, wParam, lParam] { OnNewFrameForDocument(wParam, lParam); }, Qt::QueuedConnection);
}

long CMainFrame::OnNewFrameForDocument(std::intptr_t, std::intptr_t) {
    CChildFrame* active = MDIGetActive();
    CSkyloomDoc* doc = active ? active->GetActiveDocument() : nullptr;
    if (!doc) {
        qDebug("Warning: no active document for window new");
        platform::AfxMessageBox("Command failed.");
        return 1;
    }
    // The new frame shows the active document through the full-resolution template. Without a
    // template or a frame, it returns 1 after the message box.
    CChildFrame* frame =
        m_app.m_pFullResTemplate ? m_app.m_pFullResTemplate->CreateNewFrame(*this, doc, active) : nullptr;
    if (!frame) {
        qDebug("Warning: fail to create new frame");
        platform::AfxMessageBox("Command failed.");
        return 1;
    }
    m_app.m_pFullResTemplate->InitialUpdateFrame(*this, frame);
    return 0;
}

QLabel* CMainFrame::Pane(int pane) const {
    if (pane < 0 || pane >= static_cast<int>(m_panes.size())) return nullptr;
    return m_panes[pane];
}

void CMainFrame::SetPaneText(int pane, const std::string& text) {
    if (QLabel* label = Pane(pane)) {
        const QString shown = QString::fromStdString(text);
        // The values pane is widened before the text goes in. repaint paints at once, so the text
        // shows even while a long task keeps the event loop busy.
        if (pane == kValuesPane) WidenValuesPane(*label, shown);
        label->setText(shown);
        label->repaint();
    }
}

// Band values of wide samples (six decimals of three reals) may not fit the values
// pane: it widens to show them whole, into the room the message pane can spare, so the
// window is never pushed wider than it is.
void CMainFrame::WidenValuesPane(QLabel& pane, const QString& text) {
    // Example: pane 200 wide needs 260; the message pane is 300 wide with a size hint of 120, so
    // spare is 180 and the width is min(260, 380) = 260. With spare 30 it would be 230. The
    // minimum is only ever raised, so the pane never shrinks back.
    const int needed = platform::paneWidthFor(&pane, text);
    if (needed <= pane.width()) return;
    const QLabel* message = Pane(0);
    const int spare = message ? std::max(0, message->width() - message->minimumSizeHint().width()) : 0;
    const int width = std::min(needed, pane.width() + spare);
    if (width > pane.minimumWidth()) pane.setMinimumWidth(width);
}

QString CMainFrame::PaneText(int pane) const {
    QLabel* label = Pane(pane);
    return label ? label->text() : QString();
}

void CMainFrame::StepStatusProgress(int upper, int pos) {
    // State 0 means no bar and 1 means a bar is showing; any other state makes the call do
    // nothing. The range is fixed when the bar is created, so a later upper only changes the
    // removal test.
    if (m_progressState == 0) {
        m_wndProgress = new QProgressBar(m_wndStatusBar);
        m_wndProgress->setObjectName(QString::number(IDC_STATUS_PROGRESS));
        m_wndProgress->setTextVisible(false);
        m_wndProgress->setGeometry(Pane(0)->geometry());
        m_wndProgress->setRange(0, std::max(upper, 0));
        m_wndProgress->show();
        m_progressState = 1;
    }
    if (m_progressState != 1) return;
    // The control keeps its position inside its range, as the status bar's did.
    m_wndProgress->setValue(std::clamp(pos, m_wndProgress->minimum(), m_wndProgress->maximum()));
    // Example: with upper 100 the bar is removed once its value reaches 99. With upper 1 or less
    // it is created and removed in the same call.
    if (m_wndProgress->value() >= upper - 1) {
        delete m_wndProgress;
        m_wndProgress = nullptr;
        m_progressState = 0;
    }
}

// Each context menu is built on first request and reused afterwards.
QMenu* CMainFrame::ContextMenu(int resource) {
    auto it = m_contextMenus.find(resource);
    if (it != m_contextMenus.end()) return it->second;
    QMenu* menu = sky::app::BuildMenu(sky::app::PopupMenu(resource), *m_commands, this);
    menu->setObjectName(QString::number(resource));
    m_contextMenus[resource] = menu;
    return menu;
}

void CMainFrame::TrackPopupMenu(int resource, const QPoint& globalPos) {
    ContextMenu(resource)->popup(globalPos);
}

void CMainFrame::RefreshRecentFiles(QMenu* fileMenu) {
    // Command states are refreshed only when the helper returns true.
    if (!platform::RefreshRecentFiles(fileMenu, *m_commands, m_app.m_recentFileList, ID_FILE_MRU_FILE1,
                                      m_dynamicEntries[fileMenu]))
        return;
    UpdateCommandUI();
}

void CMainFrame::RefreshWindowList(QMenu* windowMenu) {
    // Last opening's separator and window entries are deleted first, so each opening lists the
    // current frames. Example: three windows give a separator plus "&1 …", "&2 …", "&3 …".
    for (QAction* action : m_dynamicEntries[windowMenu]) delete action;
    m_dynamicEntries[windowMenu].clear();
    const auto frames = ChildFrames();
    if (frames.empty()) return;
    m_dynamicEntries[windowMenu].push_back(windowMenu->addSeparator());
    for (std::size_t i = 0; i < frames.size() && i < kWindowListSize; ++i) {
        const QString text = QString("&%1 %2").arg(i + 1).arg(frames[i]->windowTitle());
        QAction* action = m_commands->CreateAction(AFX_IDM_FIRST_MDICHILD + static_cast<int>(i), text, windowMenu);
        windowMenu->addAction(action);
        m_dynamicEntries[windowMenu].push_back(action);
    }
    UpdateCommandUI();
}

void CMainFrame::ActivateByIndex(int index) {
    const auto frames = ChildFrames();
    // An index outside the current frames is ignored.
    if (index >= 0 && index < static_cast<int>(frames.size())) ActivateFrame(frames[index]);
}

// Only minimised frames move, left to right along the viewport's bottom edge. Two minimised 160×30
// frames in a 500-high viewport go to (0,470) and (160,470).
void CMainFrame::OnWindowArrange() {
    // Minimised windows line up along the bottom of the client area.
    int x = 0;
    const int bottom = m_mdiArea->viewport()->height();
    for (CChildFrame* frame : ChildFrames()) {
        if (!frame->isMinimized()) continue;
        const QSize size = frame->size();
        frame->move(x, bottom - size.height());
        x += size.width();
    }
}

bool CMainFrame::event(QEvent* event) {
    // Prompts go into pane 0 and leave the other panes in place.
    if (event->type() == QEvent::StatusTip) {
        SetPaneText(0, static_cast<QStatusTipEvent*>(event)->tip().toStdString());
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Documents are closed before the idle timer stops and frameClosed is emitted.
    m_app.CloseAllDocuments();
    m_idle->stop();
    event->accept();
    emit frameClosed();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    activateWindow();
    raise();
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) m_app.OpenDocumentFile(url.toLocalFile().toStdString());
    event->acceptProposedAction();
}
