#pragma once
// The document windows of a multi-document main window: the active one, all of them
// in creation order and those of one document, leaving out windows that are
// closing. Frame is the program's QMdiSubWindow class with IsClosing() and
// GetActiveDocument().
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

}  // namespace platform
