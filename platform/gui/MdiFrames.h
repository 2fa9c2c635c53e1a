#pragma once
// The document windows of a multi-document main window: the active one, all of them
// in creation order and those of one document, leaving out windows that are
// closing. Frame is the program's QMdiSubWindow class with IsClosing() and
// GetActiveDocument(). Also what every such window does with its view: the client
// around it, showing, and letting the view go.
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <vector>

namespace platform {

template <class Frame>
Frame* ActiveMdiFrame(const QMdiArea* area) {
    if (!area) return nullptr;
    auto* current = qobject_cast<Frame*>(area->currentSubWindow());
    if (current && !current->IsClosing()) return current;
    const auto history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* frame = qobject_cast<Frame*>(*it);
        if (frame && !frame->IsClosing()) return frame;
    }
    return nullptr;
}

template <class Frame>
std::vector<Frame*> MdiFrames(const QMdiArea* area) {
    std::vector<Frame*> frames;
    if (!area) return frames;
    for (QMdiSubWindow* window : area->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<Frame*>(window);
        if (frame && !frame->IsClosing()) frames.push_back(frame);
    }
    return frames;
}

template <class Frame, class Document>
std::vector<Frame*> MdiFramesOf(const QMdiArea* area, const Document* doc) {
    std::vector<Frame*> frames;
    for (Frame* frame : MdiFrames<Frame>(area))
        if (doc && frame->GetActiveDocument() == doc) frames.push_back(frame);
    return frames;
}

// The client of a document window: a main window in widget form around the view, so
// tool bars dock beside it; the view takes the keys for it.
inline QMainWindow* SetMdiFrameClient(QMdiSubWindow* frame, QWidget* view) {
    auto* inner = new QMainWindow(nullptr, Qt::Widget);
    inner->setCentralWidget(view);
    inner->setFocusProxy(view);
    frame->setWidget(inner);
    return inner;
}

// The view leaves its document, once (`closing` records it): the view is told first,
// then the document is let go.
template <class View, class Document>
void DetachMdiView(bool& closing, View* view, Document*& doc) {
    if (closing) return;
    closing = true;
    if (view) {
        view->OnDestroy();
        if (doc) doc->RemoveView(view);
    }
    doc = nullptr;
}

// Shows a document window, makes it the active one and gives its view the keys.
template <class Frame>
void ActivateMdiFrame(QMdiArea* area, Frame* frame) {
    frame->show();
    area->setActiveSubWindow(frame);
    if (auto* view = frame->GetActiveView()) view->setFocus();
}

// Takes a document window out of the area: its view leaves the document first, and
// the window is deleted when control returns to the event loop.
template <class Frame>
void RemoveMdiFrame(QMdiArea* area, Frame* frame) {
    if (!frame) return;
    frame->DestroyView();
    area->removeSubWindow(frame);
    frame->hide();
    frame->deleteLater();
}

}  // namespace platform
