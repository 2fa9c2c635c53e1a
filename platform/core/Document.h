#pragma once
// Documents and the views on them, without any window: a document keeps its path,
// title and views, and passes update hints between them. Hints carry no data: a
// view reads what it needs from the document.
#include <string>
#include <vector>

namespace platform {

class CDocument;

class CView {
public:
    virtual ~CView();
    // Called for every view of the document but the sender.
    virtual void OnUpdate(CView* sender, long hint) = 0;
    CDocument* GetDocument() const { return m_document; }

private:
    friend class CDocument;
    CDocument* m_document = nullptr;
};

class CDocument {
public:
    CDocument() = default;
    virtual ~CDocument();
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    void AddView(CView* view);
    void RemoveView(CView* view);
    const std::vector<CView*>& views() const { return m_views; }

    // Sends the hint to every view but the sender, in the order they were added.
    void UpdateAllViews(CView* sender, long hint = 0);

    const std::string& GetPathName() const { return m_pathName; }
    virtual void SetPathName(const std::string& path) { m_pathName = path; }
    const std::string& GetTitle() const { return m_title; }
    virtual void SetTitle(const std::string& title) { m_title = title; }
    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

private:
    std::vector<CView*> m_views;
    std::string m_pathName;
    std::string m_title;
    bool m_modified = false;
};

}  // namespace platform
