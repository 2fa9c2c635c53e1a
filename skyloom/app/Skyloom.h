#pragma once
// The application object of the main display program: start-up, the two document
// templates, the open documents, the recent-file list, and the commands that need no
// document (File Open, About, the help page, the ocean-colour processing program).
// It is the last target of the command road.
#include "CommandLine.h"

#include "platform/core/CommandTarget.h"
#include "platform/core/RecentFileList.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CChildFrame;
class CMainFrame;
class CMultiDocTemplate;
class CSkyloomDoc;
class CSkyloomDocCommands;
class QPrinter;

class CSkyloomApp : public QObject, public platform::CCmdTarget {
    Q_OBJECT
public:
    enum class StartResult {
        Running,  // the main window is up; run the event loop
        Ended,    // nothing more to do (a switch that needs no window); exit normally
        Failed,   // the main window could not be created
    };

    // Profile application name; the organisation is "VANTOREL".
    static constexpr const char* kProfileName = "Skyloom";

    CSkyloomApp();
    ~CSkyloomApp() override;
    CSkyloomApp(const CSkyloomApp&) = delete;
    CSkyloomApp& operator=(const CSkyloomApp&) = delete;

    // args: the command line after the program name.
    StartResult InitInstance(const std::vector<std::string>& args);
    int ExitInstance(int code = 0);

    // Every document is opened here: File Open, the recent-file list, dropped files.
    CSkyloomDoc* OpenDocumentFile(const std::string& path);
    // Closes the document's dialogs and windows, then the document.
    void CloseDocument(CSkyloomDoc* doc);
    void CloseAllDocuments();
    std::vector<CSkyloomDoc*> Documents() const;
    CSkyloomDocCommands* DocCommands(const CSkyloomDoc* doc) const;
    void AddToRecentFileList(const std::string& path);

    // Commands of the message map.
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnProcessTqmData();
    // The "Natural Color Processing" dialog, modal.
    void OnNaturalColor();
    void OnHelp();
    void OnOpenRecentFile(int id);
    void OnAppExit();

    // Printer settings shared by Print Setup and the views' printing.
    QPrinter& Printer();

    CMainFrame* m_pMainWnd = nullptr;
    // First template: document, child frame and overview view; it opens files.
    std::unique_ptr<CMultiDocTemplate> m_pDocTemplate;
    // Second template: the same with the full-resolution view; it only makes frames.
    std::unique_ptr<CMultiDocTemplate> m_pFullResTemplate;
    platform::CRecentFileList m_recentFileList{4};
    CCommandLineInfo m_cmdInfo;

protected:
    // Every event passes here first: the splash window may consume it.
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    struct OpenDocument;
    void MapCommands();
    bool ProcessShellCommand(const CCommandLineInfo& info);
    bool PrintFromCommandLine(const CCommandLineInfo& info);
    OpenDocument* Find(const CSkyloomDoc* doc) const;

    std::vector<std::unique_ptr<OpenDocument>> m_documents;
    // The document being opened: the one in hand for the dialogs its opening shows,
    // before its window is the active one.
    const CSkyloomDoc* m_pOpening = nullptr;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<QPrinter> m_printer;
    bool m_filterInstalled = false;
};

// The running application and its main frame (null before and after).
CSkyloomApp* AfxGetApp();
CMainFrame* AfxGetMainWnd();

// Opens help/start.htm of the install directory with the desktop's browser; a missing
// page or a desktop that cannot open it is named in a message.
void StartHelpPage();
// Starts the ocean-colour processing program tidemill of the install directory, else
// the one PATH finds, without waiting; false after a message naming it when it is not
// there or does not start.
bool StartTidemill();
