/*
 * Builds the window of one document view. The constructor places the view in an inner main window,
 * joins it to the document and maps the tool-bar toggle; OnCreate must follow to build the bottom
 * tool bar from the button list. Buttons and their actions are named by command id, which is how
 * ToolButton finds them later, and drop-down buttons carry a popup that DropDownPlacer positions
 * on every opening. Closing the last frame of a document hands the close to the application;
 * closing any other frame detaches its view and tells the main frame.
 */
#include "ChildFrm.h"

#include "MainFrm.h"
#include "Skyloom.h"
#include "SkyloomArt.h"
#include "SkyloomCommands.h"
#include "SkyloomIds.h"
#include "SkyloomMenus.h"

#include "platform/gui/CommandActions.h"
#include "platform/gui/Desktop.h"
#include "platform/gui/MdiFrames.h"
#include "platform/gui/ScrollView.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Puts a drop-down popup right-aligned under its button each time it opens; above it
// where the screen ends below the button (a maximized window's tool bar), and always on
// the screen, so that every entry can be reached.
class DropDownPlacer : public QObject {
public:
    // Parented to the menu, so it is deleted with it; the button is held through QPointer, so a
    // deleted button stops the placing.
    DropDownPlacer(QToolButton* button, QMenu* menu) : QObject(menu), m_button(button) {
        menu->installEventFilter(this);
    }

    static QPoint Position(const QToolButton* button, const QMenu* menu) {
        const QRect r(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QSize size = menu->sizeHint();
        const QRect area = platform::availableArea(button);
        // Right edges are aligned, just under the button: a 24-pixel-wide button at global x 300
        // with a 150-wide menu puts the menu's left edge at 174.
        QRect at(QPoint(r.right() + 1 - size.width(), r.bottom() + 1), size);
        // The menu is flipped above the button only when all of it fits between the area's top and
        // the button; otherwise it stays below.
        if (at.bottom() > area.bottom() && r.top() - size.height() >= area.top()) at.moveBottom(r.top() - 1);
        return platform::keptInside(at, area).topLeft();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && m_button) {
            auto* menu = static_cast<QMenu*>(watched);
            menu->move(Position(m_button, menu));
        }
        // Never consumes the event, so the menu still shows.
        return false;
    }

private:
    QPointer<QToolButton> m_button;
};

}  // namespace

CChildFrame::CChildFrame(CSkyloomDoc* doc, platform::CScrollView* view) : m_doc(doc), m_view(view) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(sky::app::AppIcon());
    m_inner = platform::SetMdiFrameClient(this, view);
    m_inner->setObjectName("ChildFrameClient");
    if (m_doc) m_doc->AddView(view);
    MapCommands();
}

CChildFrame::~CChildFrame() { DestroyView(); }

void CChildFrame::MapCommands() {
    MapCommand(ID_VIEW_TOOLBAR, [this] {
        if (m_wndToolBar) m_wndToolBar->setVisible(!m_wndToolBar->isVisible());
    });
    MapUpdate(ID_VIEW_TOOLBAR, [this](platform::CCmdUI& ui) {
        // With no tool bar, the command passes on to the next target.
        if (!m_wndToolBar) {
            ui.ContinueRouting();
            return;
        }
        // isVisibleTo the inner window gives the tool bar's own setting even while the frame is
        // hidden.
        ui.SetCheck(m_wndToolBar->isVisibleTo(m_inner) ? 1 : 0);
    });
}

bool CChildFrame::OnCreate() {
    CMainFrame* mainFrame = AfxGetMainWnd();
    // AddToolButton reaches the command table through the main window, so nothing is built without
    // it.
    if (!mainFrame) {
        qDebug("Failed to create toolbar\n");
        return false;
    }
    m_wndToolBar = new QToolBar(m_inner);
    m_wndToolBar->setObjectName(QString::number(AFX_IDW_TOOLBAR));
    m_wndToolBar->setIconSize(QSize(16, 16));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(true);
    m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_inner->addToolBar(Qt::BottomToolBarArea, m_wndToolBar);
    for (const auto& button : sky::app::ToolBarButtons(IDR_CHILD_TOOLBAR)) AddToolButton(button.id, button.dropDown);
    return true;
}

void CChildFrame::AddToolButton(int id, int dropDown) {
    platform::CommandActions& commands = AfxGetMainWnd()->Commands();
    const sky::app::CommandEntry* entry = sky::app::FindCommand(id);
    QAction* action = commands.CreateAction(id, entry ? entry->text : "", m_wndToolBar);
    action->setIcon(sky::app::ButtonIcon(id, 16));
    if (entry) action->setToolTip(QString::fromUtf8(entry->tip));
    action->setObjectName(QString::number(id));
    // Plain buttons are bare actions; drop-downs get a button whose body runs the action and whose
    // arrow opens the menu.
    if (!dropDown) {
        m_wndToolBar->addAction(action);
        return;
    }
    auto* button = new QToolButton(m_wndToolBar);
    button->setObjectName(QString::number(id));
    button->setDefaultAction(action);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    QMenu* menu = sky::app::BuildMenu(sky::app::PopupMenu(dropDown), commands, button);
    menu->setObjectName(QString::number(dropDown));
    button->setMenu(menu);
    new DropDownPlacer(button, menu);
    m_wndToolBar->addWidget(button);
}

QToolButton* CChildFrame::ToolButton(int id) const {
    if (!m_wndToolBar) return nullptr;
    const QString name = QString::number(id);
    // Buttons the tool bar made for plain actions carry no name of their own, so the name of their
    // default action is checked too.
    for (QToolButton* b : m_wndToolBar->findChildren<QToolButton*>()) {
        if (b->objectName() == name) return b;
        if (b->defaultAction() && b->defaultAction()->objectName() == name) return b;
    }
    return nullptr;
}

QMenu* CChildFrame::DropDownMenu(int id) const {
    QToolButton* button = ToolButton(id);
    return button ? button->menu() : nullptr;
}

void CChildFrame::OnDropDown(int id) {
    QToolButton* button = ToolButton(id);
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu) return;
    menu->popup(DropDownPlacer::Position(button, menu));
}

void CChildFrame::OnUpdateFrameTitle() {
    if (!m_doc) return;
    QString title = QString::fromStdString(m_doc->GetTitle());
    if (CMainFrame* mainFrame = AfxGetMainWnd()) {
        const auto frames = mainFrame->FramesOf(m_doc);
        if (frames.size() > 1) {
            // With three frames on a document titled "scene", the second frame is titled
            // "scene:2"; a lone frame gets the bare title.
            const auto it = std::find(frames.begin(), frames.end(), this);
            if (it != frames.end()) title += ":" + QString::number(it - frames.begin() + 1);
        }
    }
    if (windowTitle() != title) setWindowTitle(title);
}

void CChildFrame::DestroyView() { platform::DetachMdiView(m_closing, m_view.data(), m_doc); }

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A frame whose close is already under way accepts at once.
    if (m_closing) {
        event->accept();
        return;
    }
    CSkyloomApp* app = AfxGetApp();
    CMainFrame* mainFrame = AfxGetMainWnd();
    // The last window of a document closes the document, and with it this window.
    if (m_doc && app && mainFrame && mainFrame->FramesOf(m_doc).size() <= 1) {
        event->ignore();
        app->CloseDocument(m_doc);
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // A refused close leaves the view attached.
    if (!event->isAccepted()) return;
    DestroyView();
    if (mainFrame) mainFrame->OnFramesChanged();
}
