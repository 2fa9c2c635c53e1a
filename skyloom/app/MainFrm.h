#pragma once
// The main window: the document windows inside it, the main tool bar, the status bar
// (whose progress bar the full-resolution view borrows), the menu bar of the current
// state, the accelerator keys, dropped files, and full-resolution windows on request.
// It also builds the command road: active view, its document, the child frame, this
// frame, the application.
#include "platform/core/CommandTarget.h"

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CChildFrame;
class CSkyloomApp;
class CSkyloomDoc;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QStatusBar;
class QTimer;
class QToolBar;

namespace platform {
class CommandActions;
}

class CMainFrame : public QMainWindow, public platform::CCmdTarget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "VANTOREL : Viewer Interface";
    static constexpr int kIdleInterval = 250;

    explicit CMainFrame(CSkyloomApp& app);
    ~CMainFrame() override;

    // Window placement, bars, menus and keys; false when a bar cannot be created.
    bool LoadFrame();
    // Shows the window maximised. Without a window manager to honour that (a bare X
    // server), the window is given the screen's whole work area itself.
    void ShowMaximized();

    // Document windows.
    QMdiArea* MdiArea() const { return m_mdiArea; }
    CChildFrame* MDIGetActive() const;
    std::vector<CChildFrame*> ChildFrames() const;
    std::vector<CChildFrame*> FramesOf(const CSkyloomDoc* doc) const;
    CChildFrame* AddChildFrame(CChildFrame* frame);
    void ActivateFrame(CChildFrame* frame);
    // Takes the frame out of the window; it is deleted when control returns to the loop.
    void RemoveChildFrame(CChildFrame* frame);
    // After windows came or went: menu bar, captions, command states.
    void OnFramesChanged();

    // The command road in force and the actions bound to it.
    platform::CommandRoute GetCommandRoute() const;
    platform::CommandActions& Commands() { return *m_commands; }
    void UpdateCommandUI();

    // The program's window messages; only WM_OPEN_FULL_RES (0x405) is known here.
    // Posted: handled when control returns to the event loop.
    void PostMessage(unsigned message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    // WM_OPEN_FULL_RES: a full-resolution window on the active document. 0, or 1
    // after "Command failed.".
    long OnNewFrameForDocument(std::intptr_t wParam, std::intptr_t lParam);

    // Status bar: pane 0 messages, panes 1 to 3 the views' read-outs.
    void SetPaneText(int pane, const std::string& text);
    // Panes 1 to 3 back to their blank texts.
    void ClearReadouts();
    QString PaneText(int pane) const;
    QLabel* Pane(int pane) const;
    // The progress bar over pane 0: created at the first step, removed at upper - 1.
    void StepStatusProgress(int upper, int pos);

    // Context menus 156 and 130 of the views.
    QMenu* ContextMenu(int resource);
    void TrackPopupMenu(int resource, const QPoint& globalPos);

    // The menu bar shown (128 or 129).
    int CurrentMenu() const { return m_currentMenu; }
    QMenu* MenuBarPopup(int resource, const QString& title) const;

    void OnUpdateFrameTitle();

signals:
    // The main window was closed: the program ends.
    void frameClosed();

public:
    QStatusBar* m_wndStatusBar = nullptr;
    QProgressBar* m_wndProgress = nullptr;
    int m_progressState = 0;
    QToolBar* m_wndToolBar = nullptr;
    std::string m_strTitle = kTitle;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    static constexpr int kValuesPane = 2;
    void WidenValuesPane(QLabel& pane, const QString& text);
    void PreCreateWindow();
    int OnCreate();
    bool CreateToolBar();
    bool CreateStatusBar();
    void BuildMenus();
    void ShowMenu(int resource);
    void MapCommands();
    void OnIdle();
    // Another document active (or none): the read-out panes go back to blank, so they
    // never show one document's values over another's window.
    void FollowActiveDocument();
    void RefreshRecentFiles(QMenu* fileMenu);
    void RefreshWindowList(QMenu* windowMenu);
    void OnWindowArrange();
    void ActivateByIndex(int index);

    CSkyloomApp& m_app;
    QMdiArea* m_mdiArea = nullptr;
    platform::CommandActions* m_commands = nullptr;
    std::vector<QLabel*> m_panes;
    std::map<int, std::vector<QMenu*>> m_menuBars;
    std::map<int, QMenu*> m_contextMenus;
    std::map<QMenu*, std::vector<QAction*>> m_dynamicEntries;
    int m_currentMenu = 0;
    QTimer* m_idle = nullptr;
    const CSkyloomDoc* m_readoutDoc = nullptr;  // the document the read-outs came from
};
