#pragma once
// Documents and the views on them, without any window: a document keeps its path,
// title and views, and passes update hints between them. Hints carry no data: a
// view reads what it needs from the document.
#include <functional>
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

// A command wrote a file, new or over an old one. The program's handler shows the file
// again in every window that shows it, so no window goes on showing (or reading
// values of) what the file held before. `displayFrom`: the document whose display
// settings the writer burnt into the file, or null; that one shows the file as saved,
// without applying them a second time.
//
//     platform::setFileWrittenHandler([](const std::string& path, const CDocument* from) { ... });
//     platform::fileWritten(output);  // after the output is complete
using FileWrittenHandler = std::function<void(const std::string& path, const CDocument* displayFrom)>;
void setFileWrittenHandler(FileWrittenHandler handler);
// Nothing happens without a handler, or for an empty path.
void fileWritten(const std::string& path, const CDocument* displayFrom = nullptr);

}  // namespace platform
