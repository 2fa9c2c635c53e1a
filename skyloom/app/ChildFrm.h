#pragma once
// The frame of every document window, of both templates: the view, and a tool bar
// docked at the bottom whose three drop-down buttons open small popup menus.
#include "platform/core/CommandTarget.h"
#include "platform/gui/ScrollView.h"

#include <QMdiSubWindow>
#include <QPointer>

class CSkyloomDoc;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;

class CChildFrame : public QMdiSubWindow, public platform::CCmdTarget {
    Q_OBJECT
public:
    // Takes the view; the view joins the document.
    CChildFrame(CSkyloomDoc* doc, platform::CScrollView* view);
    ~CChildFrame() override;

    // Builds the tool bar; false when it cannot be built (no document window then).
    bool OnCreate();

    platform::CScrollView* GetActiveView() const { return m_view; }
    CSkyloomDoc* GetActiveDocument() const { return m_doc; }
    QToolBar* ToolBar() const { return m_wndToolBar; }
    QToolButton* ToolButton(int id) const;

    // The drop-down arrow of a tool-bar button: its popup, below the button.
    void OnDropDown(int id);
    // The popup a drop-down button shows, or null.
    QMenu* DropDownMenu(int id) const;

    // Caption: the document's title, numbered when the document has several windows.
    void OnUpdateFrameTitle();

    // The view leaves its document (it is told first); the frame then only waits to go.
    void DestroyView();
    bool IsClosing() const { return m_closing; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MapCommands();
    void AddToolButton(int id, int dropDown);

    CSkyloomDoc* m_doc;
    QPointer<platform::CScrollView> m_view;
    QMainWindow* m_inner = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    bool m_closing = false;
};
