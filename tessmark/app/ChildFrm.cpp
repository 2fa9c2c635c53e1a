/*
 * The frame of a document window. It hosts the view inside an inner main window and docks a tool
 * bar at the bottom, whose actions come from the main frame's command set. The frame shrinks
 * itself to fit the view's display, putting this off until the frame is shown. A close request is
 * refused while the application is busy. Closing the document's last frame closes the whole
 * document through the application. Any other close takes the view out of the document and tells
 * the main frame that its frame list changed.
 */
#include "tessmark/app/ChildFrm.h"

#include "tessmark/app/FrameParts.h"
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkArt.h"
#include "tessmark/app/TessmarkCommands.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"

#include "platform/gui/CommandActions.h"

#include <QAction>
#include <QCloseEvent>
#include <QShowEvent>
#include <QMainWindow>
#include <QToolBar>

using namespace tessmark::app;

CChildFrame::CChildFrame(CTessmarkDoc* doc, CTessmarkView* view) : m_doc(doc), m_view(view) {
    m_inner = HostView(*this, m_doc, view);
}

CChildFrame::~CChildFrame() { DestroyView(); }

// Fails without a main frame, since the actions are made from its command set. A button with no
// command entry gets empty text and no tool tip.
bool CChildFrame::OnCreate() {
    CMainFrame* mainFrame = AfxGetMainWnd();
    if (!mainFrame) return false;
    m_wndToolBar = AddFrameToolBar(m_inner, IDR_CHILD_TOOLBAR, Qt::BottomToolBarArea);
    for (int id : ToolBarButtons(IDR_CHILD_TOOLBAR)) {
        const CommandEntry* entry = FindCommand(id);
        QAction* action = mainFrame->Commands().CreateAction(id, QString::fromUtf8(entry ? entry->text : ""), m_wndToolBar);
        action->setObjectName(QString::number(id));
        action->setIcon(ButtonIcon(id, 20, 18));
        if (entry && *entry->tip) action->setToolTip(QString::fromUtf8(entry->tip));
        m_wndToolBar->addAction(action);
    }
    return true;
}

// The uncorrected case wins when both are pending. A pending master beside a view 800 wide opens
// at 820.
int CChildFrame::PlacedLeft(bool pendingCorrected, bool pendingUncorrected, int mainViewWidth, int fallback) {
    int left = fallback;
    if (pendingCorrected) left = mainViewWidth + 20;
    if (pendingUncorrected) left = 0;
    return left;
}

// Only shrinks, never grows. For example, with a frame of 700×500 and a viewport of 660×420, the
// chrome is 40×80, so a display of 600×400 asks for 640×480 and gets it.
void CChildFrame::FitToView(QSize display) {
    if (!m_view) return;
    if (!isVisible()) {
        m_pendingFit = display;
        return;
    }
    // The frame around the view: borders, caption and tool bar.
    const QSize chrome = size() - m_view->viewport()->size();
    const QSize wanted = display + chrome;
    resize(std::min(width(), wanted.width()), std::min(height(), wanted.height()));
}

void CChildFrame::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    // The pending size is cleared before the call, so one show applies it once.
    if (!m_pendingFit) return;
    const QSize display = *m_pendingFit;
    m_pendingFit.reset();
    FitToView(display);
}

void CChildFrame::OnUpdateFrameTitle() {
    if (!m_doc) return;
    const QString title = QString::fromStdString(m_doc->GetTitle());
    if (windowTitle() != title) setWindowTitle(title);
}

void CChildFrame::DestroyView() { LeaveDocument(m_closing, m_doc, m_view.data()); }

// During the frame's own teardown the close goes through with no checks.
void CChildFrame::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    CTessmarkApp* app = AfxGetApp();
    if (app && app->IsBusy()) {
        event->ignore();
        return;
    }
    // The last window of a document closes the document, and with it this window.
    if (m_doc && app && AfxGetMainWnd() && AfxGetMainWnd()->FramesOf(m_doc).size() <= 1) {
        event->ignore();
        if (app->MayCloseDocument(m_doc)) app->CloseDocument(m_doc);
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted()) return;
    DestroyView();
    if (CMainFrame* mainFrame = AfxGetMainWnd()) mainFrame->OnFramesChanged();
}
