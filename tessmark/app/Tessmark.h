#pragma once
// The application object of the rectification program: start-up, the program-wide
// state, the open documents and their roles, the Open commands, the recent files,
// the GCP information window, and the hooks the later windows fill (overview,
// brightness and contrast). It is the last target of the command
// road.
#include "platform/core/CommandTarget.h"
#include "platform/core/RecentFileList.h"
#include "tessmark/core/TessmarkState.h"

#include <QObject>
#include <QRect>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CChildFrame;
class CMainFrame;
class CMosaicDlg;
class CPointInfoDlg;
class CTessmarkDoc;
class CTessmarkView;
class QPrinter;

// The band question of an opening or a band combination.
struct BandsRequest {
    int rows = 0, cols = 0, bands = 0;
    int red = 1, green = 2, blue = 3;
};
struct BandsAnswer {
    int red = 1, green = 1, blue = 1;
};

class CTessmarkApp : public QObject, public platform::CCmdTarget {
    Q_OBJECT
public:
    static constexpr const char* kProfileName = "Tessmark";

    CTessmarkApp();
    ~CTessmarkApp() override;
    CTessmarkApp(const CTessmarkApp&) = delete;
    CTessmarkApp& operator=(const CTessmarkApp&) = delete;

    // Main window, templates, command line (a file named there opens with role 0
    // unless a request is pending). False when the main window cannot be made or the
    // named file does not open.
    bool InitInstance(const std::vector<std::string>& args);
    int ExitInstance(int code = 0);

    // Opens a file as a document with its image window; the document of the same path
    // is activated instead. Null when refused.
    CTessmarkDoc* OpenDocumentFile(const std::string& path);
    // One more image window on the document (New Window).
    CChildFrame* NewWindow(CTessmarkDoc* doc);
    void CloseDocument(CTessmarkDoc* doc);
    void CloseAllDocuments();
    // Closing the uncorrected image drops the GCP list: GCPs never saved are saved,
    // discarded or kept open as the user answers. False: the document stays.
    bool MayCloseDocument(const CTessmarkDoc* doc);
    // The same question before every document closes (the program ends).
    bool MayCloseAllDocuments();
    std::vector<CTessmarkDoc*> Documents() const;
    // Every view of every open document, document by document.
    std::vector<CTessmarkView*> Views() const;
    // Hint to every view of every document.
    void UpdateEveryDocument(long hint = 100);

    // Commands.
    void OnOpenCorrected();
    void OnOpenUncorrected();
    void OnFileOpen();
    void OnAppAbout();
    void OnFilePrintSetup();
    void OnOpenRecentFile(int id);
    void OnAppExit();

    QPrinter& Printer();
    CPointInfoDlg& PointInfoDlg();
    // The program's one mosaic dialog; its window is made on the first Mosaic command.
    CMosaicDlg& MosaicDlg();
    bool PointInfoShown() const;
    // Where the image windows and overviews of the documents in these roles are on the
    // screen (shown ones only).
    std::vector<QRect> WindowsOf(std::initializer_list<int> roles) const;
    // The GCP being picked in the GCP information window: the reference point's map
    // position on the master's grid, the uncorrected point's line and pixel; a side
    // not picked yet stays empty.
    void ShowPickInDialog();

    // An image operation runs: commands, picks and keys are refused until it ends;
    // only repaints go on while its progress window pumps events.
    class Busy {
    public:
        explicit Busy(CTessmarkApp& app) : m_app(app) { ++m_app.m_busy; }
        ~Busy() { --m_app.m_busy; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        CTessmarkApp& m_app;
    };
    bool IsBusy() const { return m_busy > 0; }


    tessmark::TessmarkState m_state;
    std::string m_initialFolder;
    CMainFrame* m_pMainWnd = nullptr;
    platform::CRecentFileList m_recentFileList{4};

    // Answers the band question of an opening and of the band combination; by default
    // the band dialog. Nothing on Cancel.
    std::function<std::optional<BandsAnswer>(const BandsRequest&)> m_askBands;
    // Opens the overview window on a document (message 0x406); unset: nothing opens.
    std::function<void(CTessmarkDoc&)> m_openOverview;
    // Shows the brightness and contrast window of a view (command 32847); unset: the
    // command stays greyed.
    std::function<void(CTessmarkView&)> m_showBrightContrast;

private:
    void MapCommands();
    void RunOpenDialog();

    std::vector<std::unique_ptr<CTessmarkDoc>> m_documents;
    std::unique_ptr<CMainFrame> m_mainFrame;
    std::unique_ptr<CPointInfoDlg> m_pointInfoDlg;
    std::unique_ptr<CMosaicDlg> m_mosaicDlg;
    std::unique_ptr<QPrinter> m_printer;
    int m_busy = 0;
};

// The running application and its main frame (null before and after).
CTessmarkApp* AfxGetApp();
CMainFrame* AfxGetMainWnd();
