/*
 * Creates and shows document frames. CreateNewFrame makes a view from the factory, wraps it in a
 * child frame, builds the tool bar and hands the frame to the main window. InitialUpdateFrame then
 * prepares the view before activating the frame and setting its title.
 */
#include "DocTemplate.h"

#include "ChildFrm.h"
#include "MainFrm.h"

#include "platform/gui/ScrollView.h"
#include "skyloom/doc/SkyloomDoc.h"

#include <QMdiArea>

#include <memory>
#include <sstream>
#include <vector>

namespace {

// Template string 129, fields separated by "\n".
constexpr const char* kTemplateString =
    "Skyloom\n\nSkyloom\n\n.mrz,*.t-3,*.tif\nSkyloom.Document\nSkyloom Document";

}  // namespace

CMultiDocTemplate::CMultiDocTemplate(int resource, ViewFactory makeView)
    : m_nIDResource(resource), m_makeView(std::move(makeView)) {}

std::string CMultiDocTemplate::GetDocString(DocStringIndex index) const {
    std::vector<std::string> fields;
    std::istringstream in(kTemplateString);
    std::string field;
    while (std::getline(in, field, '\n')) fields.push_back(field);
    return static_cast<std::size_t>(index) < fields.size() ? fields[index] : std::string();
}

CChildFrame* CMultiDocTemplate::CreateNewFrame(CMainFrame& mainFrame, CSkyloomDoc* doc, CChildFrame*) {
    if (!doc || !m_makeView) return nullptr;
    std::unique_ptr<platform::CScrollView> view(m_makeView());
    if (!view) return nullptr;
    auto frame = std::make_unique<CChildFrame>(doc, view.release());
    // A frame whose tool bar cannot be built is destroyed here by its unique_ptr, and null is
    // returned.
    if (!frame->OnCreate()) return nullptr;
    return mainFrame.AddChildFrame(frame.release());
}

void CMultiDocTemplate::InitialUpdateFrame(CMainFrame& mainFrame, CChildFrame* frame, bool makeVisible) {
    if (!frame) return;
    // The view is prepared before the frame is activated.
    InitialUpdate(frame);
    ShowFrame(mainFrame, frame, makeVisible);
}

void CMultiDocTemplate::InitialUpdate(CChildFrame* frame) {
    if (!frame) return;
    if (platform::CScrollView* view = frame->GetActiveView()) view->OnInitialUpdate();
}

void CMultiDocTemplate::ShowFrame(CMainFrame& mainFrame, CChildFrame* frame, bool makeVisible) {
    if (!frame) return;
    if (makeVisible) mainFrame.ActivateFrame(frame);
    frame->OnUpdateFrameTitle();
}
