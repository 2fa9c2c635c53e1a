#pragma once
// What the image frame and the overview frame do alike: host the view under an
// inner main window (for the tool bar), add the tool bar, and let the view leave
// its document once.
#include <Qt>

class CTessmarkDoc;
class QMainWindow;
class QMdiSubWindow;
class QToolBar;
namespace platform {
class CScrollView;
}

namespace tessmark::app {

// Puts the view into the frame and joins it to the document; returns the inner window.
QMainWindow* HostView(QMdiSubWindow& frame, CTessmarkDoc* doc, platform::CScrollView* view);
// An empty tool bar of the given resource, docked in the inner window.
QToolBar* AddFrameToolBar(QMainWindow* inner, int resource, Qt::ToolBarArea area);
// The view's OnDestroy and its leaving the document, done only the first time.
void LeaveDocument(bool& closing, CTessmarkDoc*& doc, platform::CScrollView* view);

}  // namespace tessmark::app
