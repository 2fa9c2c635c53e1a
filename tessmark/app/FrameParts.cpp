#include "tessmark/app/FrameParts.h"

#include "tessmark/app/TessmarkArt.h"
#include "tessmark/app/TessmarkDoc.h"

#include "platform/gui/ScrollView.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QToolBar>

namespace tessmark::app {

QMainWindow* HostView(QMdiSubWindow& frame, CTessmarkDoc* doc, platform::CScrollView* view) {
    frame.setAttribute(Qt::WA_DeleteOnClose);
    frame.setWindowIcon(AppIcon());
    auto* inner = new QMainWindow(nullptr, Qt::Widget);
    inner->setCentralWidget(view);
    inner->setFocusProxy(view);
    frame.setWidget(inner);
    if (doc) doc->AddView(view);
    return inner;
}

QToolBar* AddFrameToolBar(QMainWindow* inner, int resource, Qt::ToolBarArea area) {
    auto* bar = new QToolBar(inner);
    bar->setObjectName(QString::number(resource));
    bar->setIconSize(QSize(20, 18));
    inner->addToolBar(area, bar);
    return bar;
}

void LeaveDocument(bool& closing, CTessmarkDoc*& doc, platform::CScrollView* view) {
    if (closing) return;
    closing = true;
    if (view) {
        view->OnDestroy();
        if (doc) doc->RemoveView(view);
    }
    doc = nullptr;
}

}  // namespace tessmark::app
