#pragma once
// A document template: which view a document window of the program shows. Both
// templates of the program make the same document and child frame; they differ in
// the view (overview or full-resolution).
#include <functional>
#include <string>

class CChildFrame;
class CMainFrame;
class CSkyloomDoc;

namespace platform {
class CScrollView;
}

class CMultiDocTemplate {
public:
    using ViewFactory = std::function<platform::CScrollView*()>;

    // Fields of the template string, in order.
    enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };

    CMultiDocTemplate(int resource, ViewFactory makeView);

    // A new document window (child frame and view) on the document inside the main
    // frame, not shown yet; null when it cannot be made.
    CChildFrame* CreateNewFrame(CMainFrame& mainFrame, CSkyloomDoc* doc, CChildFrame* other);
    // Gives the view its initial update, then shows and activates the frame.
    void InitialUpdateFrame(CMainFrame& mainFrame, CChildFrame* frame, bool makeVisible = true);
    // The two halves of InitialUpdateFrame, for an opening that may refuse its file
    // in between.
    void InitialUpdate(CChildFrame* frame);
    void ShowFrame(CMainFrame& mainFrame, CChildFrame* frame, bool makeVisible = true);

    std::string GetDocString(DocStringIndex index) const;

    int m_nIDResource;

private:
    ViewFactory m_makeView;
};
