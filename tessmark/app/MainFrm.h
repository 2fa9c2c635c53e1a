#pragma once
// The main window of the rectification program: the image windows inside it, tool
// bar 128, the status bar (two message panes and three key indicators), the menu
// bar of the current state, the accelerator keys, the program's posted messages and
// the GCP file commands. It also builds the command road: GCP information window,
// active view, its document, the child frame, this frame, the application.
#include "platform/core/CommandTarget.h"

#include <QMainWindow>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CChildFrame;
class CTessmarkApp;
class CTessmarkDoc;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;

namespace platform {
class CommandActions;
}

class CMainFrame : public QMainWindow, public platform::CCmdTarget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Vantorel : GCP Collection & Rectification";

    explicit CMainFrame(CTessmarkApp& app);
    ~CMainFrame() override;

    // Bars, menus and keys; false when a bar cannot be made.
    bool LoadFrame();
    void ShowMaximized();

    QMdiArea* MdiArea() const { return m_mdiArea; }
    CChildFrame* MDIGetActive() const;
    std::vector<CChildFrame*> ChildFrames() const;
    std::vector<CChildFrame*> FramesOf(const CTessmarkDoc* doc) const;
    // Places a new image window by the pending role and adds it.
    CChildFrame* AddChildFrame(CChildFrame* frame);
    void ActivateFrame(CChildFrame* frame);
    void RemoveChildFrame(CChildFrame* frame);
    void OnFramesChanged();

    platform::CommandRoute GetCommandRoute() const;
    platform::CommandActions& Commands() { return *m_commands; }
    void UpdateCommandUI();

    // Messages 0x406 (overview on the active document) and 0x4A1 (look-up tables
    // changed), handled when control returns to the event loop.
    void PostMessage(unsigned message, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    long OnOpenOverview(std::intptr_t wParam, std::intptr_t lParam);
    long OnLutChanged(std::intptr_t wParam, std::intptr_t lParam);

    void OnEnvironmentSettings();
    // Loads a ".gcp" file into the list: 1 loaded, 0 empty or cancelled, -1 not now.
    int OnLoadGcpData();
    void OnSaveGcpData();
    void OnSaveGcpText();

    // Status bar panes 0 and 1.
    void SetPaneText(int pane, const std::string& text);
    QString PaneText(int pane) const;
    QToolBar* ToolBar() const { return m_wndToolBar; }
    int CurrentMenu() const { return m_currentMenu; }

signals:
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool CreateToolBar();
    bool CreateStatusBar();
    void BuildMenus();
    void ShowMenu(int resource);
    void MapCommands();
    void RefreshRecentFiles(QMenu* fileMenu);

    CTessmarkApp& m_app;
    QMdiArea* m_mdiArea = nullptr;
    platform::CommandActions* m_commands = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    std::vector<QLabel*> m_panes;
    std::map<int, std::vector<QMenu*>> m_menuBars;
    std::map<QMenu*, std::vector<QAction*>> m_recentEntries;
    int m_currentMenu = 0;
    QTimer* m_idle = nullptr;
};
