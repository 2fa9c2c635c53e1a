/*
 * Keeps a two-way link between documents and views: the document lists its views, and each view
 * points back to its document. AddView and RemoveView keep both sides in step, and each destructor
 * unlinks the other side. The file-written handler sits in a function-local static that
 * fileWritten calls.
 */
#include "Document.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

FileWrittenHandler& fileWrittenHandler() {
    static FileWrittenHandler handler;
    return handler;
}

}  // namespace

void setFileWrittenHandler(FileWrittenHandler handler) { fileWrittenHandler() = std::move(handler); }

void fileWritten(const std::string& path, const CDocument* displayFrom) {
    if (!path.empty() && fileWrittenHandler()) fileWrittenHandler()(path, displayFrom);
}

CView::~CView() {
    if (m_document) m_document->RemoveView(this);
}

CDocument::~CDocument() {
    // Only the back-pointers are cleared, so views outlive the document without touching it.
    for (CView* v : m_views) v->m_document = nullptr;
}

void CDocument::AddView(CView* view) {
    // A null view, or one already listed, is ignored.
    if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
    // A view can belong to one document only, so it leaves its previous one first.
    if (view->m_document) view->m_document->RemoveView(view);
    m_views.push_back(view);
    view->m_document = this;
}

void CDocument::RemoveView(CView* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_document = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, long hint) {
    // A view may close another while handling a hint: walk a copy, skip the gone.
    const std::vector<CView*> snapshot = m_views;
    for (CView* v : snapshot) {
        if (v == sender) continue;
        // Skips views removed by an earlier OnUpdate during this walk.
        if (std::find(m_views.begin(), m_views.end(), v) == m_views.end()) continue;
        v->OnUpdate(sender, hint);
    }
}

}  // namespace platform
