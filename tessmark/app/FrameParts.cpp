/*
 * Gives the image frame and the overview frame the steps they share. HostView sets the sub-window
 * to delete itself on close and hands the view to platform::SetMdiFrameClient, which returns the
 * inner window. It then joins the view to the document. AddFrameToolBar docks a tool bar whose
 * object name is its resource number. LeaveDocument forwards the closing flag and the document
 * pointer, both by reference, to platform::DetachMdiView.
 */
#include "tessmark/app/FrameParts.h"

#include "tessmark/app/TessmarkArt.h"
#include "tessmark/app/TessmarkDoc.h"

#include "platform/gui/MdiFrames.h"
#include "platform/gui/ScrollView.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QToolBar>

namespace tessmark::app {

QMainWindow* HostView(QMdiSubWindow& frame, CTessmarkDoc* doc, platform::CScrollView* view) {
    frame.setAttribute(Qt::WA_DeleteOnClose);
    frame.setWindowIcon(AppIcon());
    QMainWindow* inner = platform::SetMdiFrameClient(&frame, view);
    // A null document leaves the view unattached; the inner window is still returned.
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
    platform::DetachMdiView(closing, view, doc);
}

}  // namespace tessmark::app
