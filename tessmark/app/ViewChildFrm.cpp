/*
 * Puts an image's overview in its own MDI child frame: the frame's tool bar buttons pass their
 * command ids to the overview, and a drop-down button offers zoom choices. InstallOverviewHooks
 * fills two app hooks. One opens such a frame under the document's image window, shrinks it onto
 * the overview and keeps it in the work area. The other shows an image view's brightness and
 * contrast dialog, kept in a holder parented to that view and found again by object name, so
 * repeated shows reuse one dialog. CloseOverviews deletes a document's frames after they leave the
 * document.
 */
#include "tessmark/app/ViewChildFrm.h"

#include "tessmark/app/ChildFrm.h"
#include "tessmark/app/FrameParts.h"
#include "tessmark/app/ImgOverview.h"
#include "tessmark/app/MainFrm.h"
#include "tessmark/app/Tessmark.h"
#include "tessmark/app/TessmarkArt.h"
#include "tessmark/app/TessmarkCommands.h"
#include "tessmark/app/TessmarkDoc.h"
#include "tessmark/app/TessmarkIds.h"
#include "tessmark/app/TessmarkView.h"

#include "platform/core/MessageWindow.h"
#include "platform/gui/Desktop.h"
#include "skyloom/enhance/BrightContrast.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>


using namespace tessmark::app;

CViewChildFrm::CViewChildFrm(CTessmarkDoc* doc, CImgOverview* view) : m_doc(doc), m_view(view) {
    // The view is hosted in an inner main window, so the tool bar can be added to it.
    m_inner = HostView(*this, m_doc, view);
}

CViewChildFrm::~CViewChildFrm() { DestroyView(); }

bool CViewChildFrm::OnCreate() {
    m_wndToolBar = AddFrameToolBar(m_inner, IDR_OVERVIEW_TOOLBAR, Qt::TopToolBarArea);
    for (int id : ToolBarButtons(IDR_OVERVIEW_TOOLBAR)) {
        const CommandEntry* entry = FindCommand(id);
        // A button with no entry in the command table gets empty text. The object name keeps the
        // command id.
        auto* action = new QAction(ButtonIcon(id, 20, 18), QString::fromUtf8(entry ? entry->text : ""), m_wndToolBar);
        action->setObjectName(QString::number(id));
        if (entry && *entry->tip) action->setToolTip(QString::fromUtf8(entry->tip));
        connect(action, &QAction::triggered, this, [this, id] {
            // The QPointer makes a click after the view is gone do nothing.
            if (m_view) m_view->OnCmdMsg(id);
        });
        if (id == ID_ZOOM_DROPDOWN) {
            // The drop-down arrow shows the zoom menu (138).
            auto* button = new QToolButton(m_wndToolBar);
            button->setDefaultAction(action);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            auto* menu = new QMenu(button);
            for (auto [text, zoom] : {std::pair{"&Normal", int(ID_ZOOM_NORMAL)}, std::pair{"2X", int(ID_ZOOM_2X)},
                                      std::pair{"4X", int(ID_ZOOM_4X)}, std::pair{"8X", int(ID_ZOOM_8X)}}) {
                QAction* item = menu->addAction(text);
                item->setObjectName(QString::number(zoom));
                connect(item, &QAction::triggered, this, [this, zoom = zoom] {
                    if (m_view) m_view->OnCmdMsg(zoom);
                });
            }
            button->setMenu(menu);
            m_wndToolBar->addWidget(button);
            continue;
        }
        m_wndToolBar->addAction(action);
    }
    return true;
}

// Reached from the destructor, from closing and from CloseOverviews, with m_closing passed along
// each time.
void CViewChildFrm::DestroyView() { LeaveDocument(m_closing, m_doc, m_view.data()); }

void CViewChildFrm::closeEvent(QCloseEvent* event) {
    DestroyView();
    QMdiSubWindow::closeEvent(event);
}

namespace {

// Brings the brightness and contrast dialog's message to the image view it serves.
class BrightContrastOwner : public platform::IMessageWindow {
public:
    // The dialog reports to this owner. Each brightness and contrast message hands its two slider
    // values to the view, and does nothing once the view is gone.
    explicit BrightContrastOwner(CTessmarkView* view) : m_view(view), m_dialog(this) {}
    long SendMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        if (message == tessmark::WM_BRIGHT_CONTRAST && m_view)
            m_view->OnBrightContrast(m_dialog.m_nBrightness, m_dialog.m_nContrast);
        return 0;
    }
    void PostMessage(unsigned message, std::uintptr_t w, std::intptr_t l) override {
        // Deferred onto the dialog's context, so it is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, &m_dialog, [this, message, w, l] { SendMessage(message, w, l); });
    }
    void Invalidate() override {}
    CBrightContrast& Dialog() { return m_dialog; }

private:
    QPointer<CTessmarkView> m_view;
    CBrightContrast m_dialog;
};

// Keeps a view's dialog as long as the view.
class BrightContrastHolder : public QObject {
public:
    // Parented to the view, so Qt deletes the holder and its dialog along with the view.
    explicit BrightContrastHolder(CTessmarkView& view) : QObject(&view), owner(&view) {
        setObjectName("BrightContrastHolder");
    }
    BrightContrastOwner owner;
};

}  // namespace

void InstallOverviewHooks(CTessmarkApp& app) {
    app.m_openOverview = [&app](CTessmarkDoc& doc) {
        if (!app.m_pMainWnd || !doc.Image()) return;
        auto* view = new CImgOverview(app);
        auto* frame = new CViewChildFrm(&doc, view);
        frame->OnCreate();
        frame->setWindowTitle(QString::fromStdString(doc.GetTitle()));
        // The image window stays the active one: its commands keep their road.
        QMdiArea* area = app.m_pMainWnd->MdiArea();
        // The active window is remembered so it can be made active again after the frame is added.
        QMdiSubWindow* active = area->activeSubWindow();
        area->addSubWindow(frame);
        const auto& state = app.m_state;
        frame->resize(state.childViewWidth + 40, state.childViewHeight + 80);
        // Under the document's image window: the image windows of the master and the
        // uncorrected image sit side by side, so beside one would cover the other.
        const auto images = app.m_pMainWnd->FramesOf(&doc);
        if (!images.empty()) frame->move(images.front()->geometry().left(), images.front()->geometry().bottom() + 4);
        frame->show();
        view->OnInitialUpdate();
        // The frame shrinks onto the overview.
        const QSize chrome = frame->size() - view->viewport()->size();
        // The frame wants the overview plus its chrome: an overview of 256x200 with 20x60 of
        // chrome wants 276x260. It is widened to fit the tool bar, and the min calls only ever
        // shrink it.
        QSize wanted = QSize(doc.Image()->m_overviewCols, doc.Image()->m_overviewRows) + chrome;
        // Wide enough for the tool bar's buttons.
        wanted.setWidth(std::max(wanted.width(), frame->ToolBar()->sizeHint().width() + 16));
        frame->resize(std::min(frame->width(), wanted.width()), std::min(frame->height(), wanted.height()));
        // On a small screen the room under the image window is short: the overview
        // takes what there is, never less than its tool bar and a strip of picture,
        // and stays inside the work area.
        const QRect room = area->viewport()->rect();
        QRect placed = frame->geometry();
        const int least = chrome.height() + 40;
        // Only a bottom past the work area is pulled up, never above top plus least. With top 650,
        // bottom 900, room bottom 700 and least 100, the bottom becomes 749, and keptInside then
        // moves the frame back into the room.
        if (placed.bottom() > room.bottom()) placed.setBottom(std::max(room.bottom(), placed.top() + least - 1));
        frame->setGeometry(platform::keptInside(placed, room));
        if (active) area->setActiveSubWindow(active);
    };
    app.m_showBrightContrast = [](CTessmarkView& view) {
        // The holder is looked up by object name, so each view gets one dialog however often it is
        // shown.
        auto* holder = dynamic_cast<BrightContrastHolder*>(view.findChild<QObject*>("BrightContrastHolder"));
        if (!holder) holder = new BrightContrastHolder(view);
        CBrightContrast& dialog = holder->owner.Dialog();
        dialog.Create();
        platform::showToolWindow(&dialog);
    };
}

void CloseOverviews(CTessmarkApp& app, CTessmarkDoc* doc) {
    if (!app.m_pMainWnd || !app.m_pMainWnd->MdiArea()) return;
    for (QMdiSubWindow* w : app.m_pMainWnd->MdiArea()->subWindowList()) {
        auto* frame = dynamic_cast<CViewChildFrm*>(w);
        // Only frames on the closing document are touched. Each leaves the document before being
        // deleted outright.
        if (!frame || frame->GetActiveDocument() != doc) continue;
        frame->DestroyView();
        delete frame;
    }
}
