#pragma once
// The classifier program: its application object (start-up, the recent-file list,
// About, a new document, print set-up) and its main frame (menu, tool bar,
// accelerator keys, the view). Commands travel view, document, frame, application.
#include "platform/core/CommandTarget.h"

#include <QMainWindow>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CTrialsortApp;
class CTrialsortDoc;
class CTrialsortView;
class QPrinter;

namespace platform {
class CommandActions;
}

class CMainFrame : public QMainWindow, public platform::CCmdTarget {
    Q_OBJECT
public:
    explicit CMainFrame(CTrialsortApp& app);
    ~CMainFrame() override;

    // Window, tool bar, menu and keys around the view.
    bool LoadFrame(CTrialsortView* view);
    platform::CommandRoute GetCommandRoute() const;
    platform::CommandActions& Commands() { return *m_commands; }
    QToolBar* ToolBar() const { return m_toolBar; }

signals:
    void frameClosed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateToolBar();
    void BuildMenus();

    CTrialsortApp& m_app;
    CTrialsortView* m_view = nullptr;
    platform::CommandActions* m_commands = nullptr;
    QToolBar* m_toolBar = nullptr;
};

class CTrialsortApp : public QObject, public platform::CCmdTarget {
    Q_OBJECT
public:
    static constexpr const char* kProfileName = "Sortwell";
    static constexpr const char* kAppTitle = "Classification";

    CTrialsortApp();
    ~CTrialsortApp() override;

    // args: the command line after the program name; false ends the program.
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance(int code = 0);

    void OnAppAbout();
    void OnFileNew();
    void OnFilePrintSetup();
    void OnAppExit();
    void OnUpdateFrameTitle();
    void AddToRecentFileList(const std::string& path);
    const std::vector<std::string>& RecentFiles() const { return m_recentFiles; }

    CMainFrame* m_pMainWnd = nullptr;
    std::unique_ptr<CTrialsortDoc> m_document;
    CTrialsortView* m_view = nullptr;

private:
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::vector<std::string> m_recentFiles;
};

CTrialsortApp* AfxGetApp();
// Printer settings shared by Print Setup and the view's printing.
QPrinter& SortwellPrinter();
