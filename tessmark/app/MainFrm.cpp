/*
 * Implements the program's MDI main window. It builds the tool bar, the status bar, both menu sets
 * and the accelerators, and routes every command through GetCommandRoute. That route tries the
 * point information dialog, then the active frame's view, document and frame, then this window and
 * the app. A 250 ms timer and each sub-window activation refresh the command states. Posted
 * messages open an overview or announce a look-up-table change through the event queue. It also
 * places new child frames, swaps menus as frames come and go, applies environment settings, loads
 * and saves GCP files, and refuses to close while busy or when documents will not close.
 */
#include "tessmark/app/MainFrm.h"

#include "tessmark/app/ChildFrm.h"
#include "tessmark/app/ImgOverview.h"
#include "tessmark/app/ViewChildFrm.h"
#include "tessmark/app/Dialogs.h"
#include "tessmark/app/PointInfoDlg.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkArt.h"
#include "tessmark/app/TessmarkCommands.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"

#include "platform/core/Messages.h"
#include "platform/gui/CommandActions.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/MdiFrames.h"
#include "platform/gui/MenuBuilder.h"
#include "tessmark/core/GcpFiles.h"
#include "tessmark/core/TessmarkConstants.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace tessmark::app;

namespace {

constexpr const char* kCommandFailed = "Command failed.";
constexpr const char* kMemoryIntensive = "Size may be memory intensive. \n Continuing ...!";
constexpr int kIdleInterval = 250;

}  // namespace

CMainFrame::CMainFrame(CTessmarkApp& app) : m_app(app) {
    setObjectName("CMainFrame");
    // The actions ask for the route at dispatch time, so commands follow whichever window is
    // active then.
    m_commands = new platform::CommandActions(this, [this] { return GetCommandRoute(); });
    m_idle = new QTimer(this);
    // Each timer tick refreshes the enabled and checked state of every command.
    connect(m_idle, &QTimer::timeout, this, [this] { UpdateCommandUI(); });
    MapCommands();
}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame() {
    setGeometry(10, 10, 800, 600);
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName("MDIClient");
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateCommandUI(); });
    // The bars are created before the menus, and a failure aborts the frame.
    if (!CreateToolBar() || !CreateStatusBar()) return false;
    BuildMenus();
    // Each accelerator's key string is parsed as a Qt key sequence and bound to its command id.
    for (const auto& accelerator : AcceleratorTable())
        m_commands->AddAccelerator(QKeySequence(QString::fromUtf8(accelerator.keys)), accelerator.id);
    setWindowTitle(kTitle);
    setWindowIcon(AppIcon());
    UpdateCommandUI();
    m_idle->start(kIdleInterval);
    return true;
}

void CMainFrame::ShowMaximized() {
    showMaximized();
    // A bare X server honours no maximise request: take the work area ourselves.
    QTimer::singleShot(300, this, [this] {
        const QRect area = platform::availableArea(this);
        // Geometry is forced only when the frame came out smaller than the available area in
        // either direction.
        if (frameGeometry().width() < area.width() || frameGeometry().height() < area.height()) setGeometry(area);
    });
}

bool CMainFrame::CreateToolBar() {
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QString::number(IDR_MAINFRAME));
    m_wndToolBar->setIconSize(QSize(28, 27));
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    for (int id : ToolBarButtons(IDR_MAINFRAME)) {
        const CommandEntry* entry = FindCommand(id);
        // Buttons with no command entry get empty text; a tip is set only when the entry has a
        // non-empty one.
        QAction* action = m_commands->CreateAction(id, QString::fromUtf8(entry ? entry->text : ""), m_wndToolBar);
        action->setObjectName(QString::number(id));
        action->setIcon(ButtonIcon(id, 28, 27));
        if (entry && *entry->tip) action->setToolTip(QString::fromUtf8(entry->tip));
        m_wndToolBar->addAction(action);
    }
    return true;
}

bool CMainFrame::CreateStatusBar() {
    auto* bar = new QStatusBar(this);
    setStatusBar(bar);
    for (int i = 0; i < 2; ++i) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(QString("pane%1").arg(i));
        // Pane 0 stretches; pane 1, which shows the overview's pick text, is at least 320 wide.
        pane->setMinimumWidth(i == 1 ? 320 : 0);
        bar->addWidget(pane, i == 0 ? 1 : 0);
        m_panes.push_back(pane);
    }
    // The lock-key indicators stay blank: their key states are not readable here.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* pane = new QLabel(bar);
        pane->setObjectName(indicator);
        // Each indicator is as wide as its label plus 8 pixels, though it is never filled.
        pane->setFixedWidth(pane->fontMetrics().horizontalAdvance(indicator) + 8);
        bar->addPermanentWidget(pane);
    }
    return true;
}

void CMainFrame::BuildMenus() {
    // Both menu sets are built up front, one for no document and one once a frame exists, so
    // ShowMenu only swaps them.
    for (int resource : {int(IDR_MAINFRAME), int(IDR_TESSMARKTYPE)}) {
        for (const platform::MenuItem& popup : MenuBar(resource)) {
            QMenu* menu = platform::BuildMenu(popup, *m_commands, this);
            // A popup holding the first recent-file entry rebuilds its list each time it is about
            // to open.
            const bool hasRecent = std::any_of(popup.items.begin(), popup.items.end(),
                                               [](const platform::MenuItem& i) { return i.id == ID_FILE_MRU_FILE1; });
            if (hasRecent) connect(menu, &QMenu::aboutToShow, this, [this, menu] { RefreshRecentFiles(menu); });
            m_menuBars[resource].push_back(menu);
        }
    }
    ShowMenu(IDR_MAINFRAME);
}

void CMainFrame::ShowMenu(int resource) {
    // Asking for the set already shown does nothing, so the bar is not cleared and refilled.
    if (m_currentMenu == resource) return;
    menuBar()->clear();
    for (QMenu* menu : m_menuBars[resource]) menuBar()->addMenu(menu);
    m_currentMenu = resource;
}

void CMainFrame::RefreshRecentFiles(QMenu* fileMenu) {
    if (!platform::RefreshRecentFiles(fileMenu, *m_commands, m_app.m_recentFileList, ID_FILE_MRU_FILE1,
                                      m_recentEntries[fileMenu]))
        return;
    // Command states are refreshed only when platform::RefreshRecentFiles returns true.
    UpdateCommandUI();
}

void CMainFrame::MapCommands() {
    MapCommand(ID_VIEW_TOOLBAR, [this] { m_wndToolBar->setVisible(!m_wndToolBar->isVisible()); });
    MapUpdate(ID_VIEW_TOOLBAR, [this](platform::CCmdUI& ui) { ui.SetCheck(m_wndToolBar->isVisibleTo(this)); });
    MapCommand(ID_VIEW_STATUS_BAR, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    MapUpdate(ID_VIEW_STATUS_BAR, [this](platform::CCmdUI& ui) { ui.SetCheck(statusBar()->isVisibleTo(this)); });
    MapCommand(ID_WINDOW_CASCADE, [this] { m_mdiArea->cascadeSubWindows(); });
    MapCommand(ID_WINDOW_TILE_HORZ, [this] { m_mdiArea->tileSubWindows(); });
    // Arrange tiles the windows, the same as Tile Horizontal.
    MapCommand(ID_WINDOW_ARRANGE, [this] { m_mdiArea->tileSubWindows(); });
    MapCommand(ID_ENVIRONMENT_SETTINGS, [this] { OnEnvironmentSettings(); });
    // The overview opens through a posted message with no document, so OnOpenOverview uses the
    // active frame's document.
    MapCommand(ID_OVERVIEW, [this] { PostMessage(tessmark::WM_OPEN_OVERVIEW); });
    MapCommand(ID_LOAD_GCP_DATA, [this] { OnLoadGcpData(); });
    MapCommand(ID_SAVE_GCP_DATA, [this] { OnSaveGcpData(); });
    MapCommand(ID_SAVE_GCP_TEXT, [this] { OnSaveGcpText(); });
}

CChildFrame* CMainFrame::MDIGetActive() const { return platform::ActiveMdiFrame<CChildFrame>(m_mdiArea); }

std::vector<CChildFrame*> CMainFrame::ChildFrames() const { return platform::MdiFrames<CChildFrame>(m_mdiArea); }

std::vector<CChildFrame*> CMainFrame::FramesOf(const CTessmarkDoc* doc) const {
    return platform::MdiFramesOf<CChildFrame>(m_mdiArea, doc);
}

CChildFrame* CMainFrame::AddChildFrame(CChildFrame* frame) {
    m_mdiArea->addSubWindow(frame);
    const auto& state = m_app.m_state;
    // The cascade fallback is 20 pixels for each frame but one, so 3 frames give 40. PlacedLeft
    // chooses between it and a role-based position.
    const int fallback = 20 * static_cast<int>(ChildFrames().size() - 1);
    const int left = CChildFrame::PlacedLeft(state.pendingCorrected, state.pendingUncorrected, state.mainViewWidth, fallback);
    // The frame is 20 wider and 60 taller than the main view size, so 600 gives 620x660.
    frame->setGeometry(left, 0, state.mainViewWidth + 20, state.mainViewHeight + 60);
    return frame;
}

void CMainFrame::ActivateFrame(CChildFrame* frame) {
    platform::ActivateMdiFrame(m_mdiArea, frame);
    OnFramesChanged();
}

void CMainFrame::RemoveChildFrame(CChildFrame* frame) { platform::RemoveMdiFrame(m_mdiArea, frame); }

void CMainFrame::OnFramesChanged() {
    // The main menu shows when no child frame is left, the document menu otherwise.
    ShowMenu(ChildFrames().empty() ? IDR_MAINFRAME : IDR_TESSMARKTYPE);
    for (CChildFrame* frame : ChildFrames()) frame->OnUpdateFrameTitle();
    UpdateCommandUI();
}

platform::CommandRoute CMainFrame::GetCommandRoute() const {
    // While an image operation runs nothing else starts.
    if (m_app.IsBusy()) return {};
    std::vector<platform::CCmdTarget*> targets;
    if (m_app.PointInfoShown()) targets.push_back(&m_app.PointInfoDlg());
    // Targets are tried in order, the dialog first and the app last. An active overview frame
    // supplies its own view, document and frame; otherwise the active child frame does.
    if (auto* overview = dynamic_cast<CViewChildFrm*>(m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr)) {
        targets.push_back(overview->GetActiveView());
        targets.push_back(overview->GetActiveDocument());
        targets.push_back(overview);
    } else if (CChildFrame* child = MDIGetActive()) {
        targets.push_back(child->GetActiveView());
        targets.push_back(child->GetActiveDocument());
        targets.push_back(child);
    }
    // The route holds non-const targets, hence the cast.
    targets.push_back(const_cast<CMainFrame*>(this));
    targets.push_back(&m_app);
    return platform::CommandRoute(std::move(targets));
}

void CMainFrame::UpdateCommandUI() { m_commands->UpdateAll(); }

void CMainFrame::PostMessage(unsigned message, std::intptr_t wParam, std::intptr_t lParam) {
    QMetaObject::invokeMethod(
        this,
        [this, message, wParam, lParam] {
            // The lambda runs later from the event queue; messages other than these two are
            // dropped.
            if (message == tessmark::WM_OPEN_OVERVIEW) OnOpenOverview(wParam, lParam);
            else if (message == tessmark::WM_LUT_CHANGED) OnLutChanged(wParam, lParam);
        },
        Qt::QueuedConnection);
}

long CMainFrame::OnOpenOverview(std::intptr_t wParam, std::intptr_t) {
    // An opening names its document: while its loading window counts, the message can
    // arrive before the new window is the active one.
    CTessmarkDoc* doc = nullptr;
    for (CTessmarkDoc* open : m_app.Documents())
        if (wParam != 0 && reinterpret_cast<std::intptr_t>(open) == wParam) doc = open;
    if (!doc) {
        CChildFrame* active = MDIGetActive();
        doc = active ? active->GetActiveDocument() : nullptr;
    }
    if (!doc) {
        platform::AfxMessageBox(kCommandFailed);
        return 1;
    }
    // The overview itself is opened by the app's callback, when one is set.
    if (m_app.m_openOverview) m_app.m_openOverview(*doc);
    // Whatever became of the overview, the opening is over: its loading window goes,
    // and what its reads held.
    if (doc->Image()) {
        doc->Image()->m_progress.DestroyWindow();
        doc->Image()->EndStep();
    }
    return 0;
}

long CMainFrame::OnLutChanged(std::intptr_t, std::intptr_t) {
    CChildFrame* active = MDIGetActive();
    CTessmarkDoc* doc = active ? active->GetActiveDocument() : nullptr;
    if (!doc) {
        platform::AfxMessageBox(kCommandFailed);
        return 1;
    }
    doc->UpdateAllViews(nullptr, tessmark::HINT_LUT_CHANGED);
    return 0;
}

void CMainFrame::OnEnvironmentSettings() {
    CEnvironmentDlg dialog(this);
    if (dialog.DoModal() != platform::IDOK) return;
    // Sizes above 800 only warn; they are still applied.
    if (dialog.m_mainSize > 800 || dialog.m_childSize > 800)
        platform::AfxMessageBox(kMemoryIntensive, platform::MB_ICONINFORMATION);
    auto& state = m_app.m_state;
    // Every view is square: width and height take the same size.
    state.mainViewWidth = state.mainViewHeight = dialog.m_mainSize;
    state.childViewWidth = state.childViewHeight = dialog.m_childSize;
}

int CMainFrame::OnLoadGcpData() {
    const bool shown = m_app.PointInfoShown();
    const int loaded = tessmark::LoadGcpData(m_app.m_state, shown);
    // Any result other than 1 from LoadGcpData is returned without touching the views or the
    // dialog.
    if (loaded != 1) return loaded;
    m_app.UpdateEveryDocument(tessmark::HINT_GCP_LIST);
    CPointInfoDlg& dlg = m_app.PointInfoDlg();
    dlg.FillHiddenLists();
    // Fit orders follow the number of non-check GCPs: more than 2 offers first order and more than
    // 5 second. So 4 points offer only first order, which is then selected.
    const int n = tessmark::NonCheckGcpCount(m_app.m_state);
    if (n > 2) dlg.SetFirstOrderAvailable(true);
    if (n > 5) dlg.SetSecondOrderAvailable(true);
    // The next id follows the last listed GCP's id, so 12 gives 13.
    dlg.SetNextId(m_app.m_state.gcpList.back().m_id + 1);
    if (n > 2) {
        dlg.Radio(CPointInfoDlg::IDC_FIRST_ORDER)->setChecked(true);
        dlg.OnFirstOrder();
    }
    dlg.RefreshGrid();
    return 1;
}

void CMainFrame::OnSaveGcpData() { tessmark::SaveGcpData(m_app.m_state); }

void CMainFrame::OnSaveGcpText() { tessmark::SaveGcpText(m_app.m_state); }

void CMainFrame::SetPaneText(int pane, const std::string& text) {
    // Panes outside the two text panes are ignored.
    if (pane >= 0 && pane < static_cast<int>(m_panes.size())) m_panes[pane]->setText(QString::fromStdString(text));
}

QString CMainFrame::PaneText(int pane) const {
    return pane >= 0 && pane < static_cast<int>(m_panes.size()) ? m_panes[pane]->text() : QString();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // Closing is refused while an operation runs or when a document declines to close. Otherwise
    // every document closes, the idle timer stops and frameClosed is emitted.
    if (m_app.IsBusy() || !m_app.MayCloseAllDocuments()) {
        event->ignore();
        return;
    }
    m_app.CloseAllDocuments();
    m_idle->stop();
    event->accept();
    emit frameClosed();
}
